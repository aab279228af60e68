// vorn_font: a toolkit font that renders its printable ASCII glyphs once into a glyph table.
#pragma once

#include "hud/glyph_table.h"

#include <wx/font.h>

// Text drawing never goes through a device context: the software bitmap blends the coverage
// pictures of glyphs(). The table is rebuilt completely whenever face, style, weight, underlining
// or point size change, and only then: glyphs().generation() tells holders whether it did.
class vorn_font : public wxFont {
  public:
    vorn_font(int point_size, wxFontFamily family, wxFontStyle style, wxFontWeight weight,
              bool underlined = false, const wxString& face_name = wxEmptyString,
              wxFontEncoding encoding = wxFONTENCODING_DEFAULT);
    // Every holder of a font shares the one object (the font dialog edits it in place).
    vorn_font(const vorn_font&) = delete;
    vorn_font& operator=(const vorn_font&) = delete;
    ~vorn_font() override;

    // Device pixels per pixel of the screen the windows are on (1 .. vorn_bitmap::max_scale).
    // Above 1, every font's table also holds its glyphs rasterised at that many times its size
    // (glyph_table::set_device_glyphs), so text on the screen is drawn from the font, not
    // magnified; the pixel glyphs, and so every measurement, stay as they are. Setting a new
    // factor rebuilds the device glyphs of every font.
    static void set_device_scale(int scale);
    static int device_scale();

    // Sets the size; the glyphs are rebuilt when the font differs from what they were built for.
    void SetPointSize(int point_size) override;
    int GetPointSize() const override;
    // Takes face name, style, underlining, weight and the point size of other (not its family).
    // 1 when that changed the font and the glyphs were rebuilt, 0 when it already was that font.
    int copy_font_attributes(const wxFont& other);
    // Rebuilds the glyphs when face, style, weight, underlining or size differ from what they were
    // built for (another holder may have edited the font in place). 1 when it rebuilt them.
    int refresh_glyphs();

    // Renders the glyphs of codes 32..126, each exactly the text extent of its character, white
    // on black; the green byte of the rendering becomes the coverage. Always rebuilds.
    void build_glyphs();
    const glyph_table& glyphs() const { return table; }

    // Measuring on the glyph table, as glyph_table::GetTextExtent and GetGlyphSize.
    void GetTextExtent(const char* text, int* width, int* height) const;
    int GetGlyphSize(int code, int* width, int* height) const;

  private:
    // The glyphs at the device scale, each exactly scale times the size of its pixel glyph.
    void build_device_glyphs(int scale);
    // The font's native description with its underlining, as the glyphs were last built for.
    wxString identity() const;

    glyph_table table;
    wxString built_for;
};
