// vorn_font: a toolkit font that renders its printable ASCII glyphs once into a glyph table.
#pragma once

#include "hud/glyph_table.h"

#include <wx/font.h>

// Text drawing never goes through a device context: the software bitmap blends the coverage
// pictures of glyphs(). The table is rebuilt completely whenever the point size changes.
class vorn_font : public wxFont {
  public:
    vorn_font(int point_size, wxFontFamily family, wxFontStyle style, wxFontWeight weight,
              bool underlined = false, const wxString& face_name = wxEmptyString,
              wxFontEncoding encoding = wxFONTENCODING_DEFAULT);
    // Every holder of a font shares the one object (the font dialog edits it in place).
    vorn_font(const vorn_font&) = delete;
    vorn_font& operator=(const vorn_font&) = delete;

    // Sets the size and rebuilds every glyph.
    void SetPointSize(int point_size) override;
    int GetPointSize() const override;
    // Takes face name, style, underlining, weight and finally the point size of other (not its
    // family); the size step rebuilds the glyphs.
    void copy_font_attributes(const wxFont& other);

    // Renders the glyphs of codes 32..126, each exactly the text extent of its character, white
    // on black; the green byte of the rendering becomes the coverage.
    void build_glyphs();
    const glyph_table& glyphs() const { return table; }

    // Measuring on the glyph table, as glyph_table::GetTextExtent and GetGlyphSize.
    void GetTextExtent(const char* text, int* width, int* height) const;
    int GetGlyphSize(int code, int* width, int* height) const;

  private:
    glyph_table table;
};
