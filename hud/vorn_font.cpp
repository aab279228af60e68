// vorn_font: rendering the glyph table of a toolkit font.
#include "hud/vorn_font.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdint>
#include <vector>

vorn_font::vorn_font(int point_size, wxFontFamily family, wxFontStyle style, wxFontWeight weight,
                     bool underlined, const wxString& face_name, wxFontEncoding encoding)
    : wxFont(point_size, family, style, weight, underlined, face_name, encoding) {
    build_glyphs();
}

void vorn_font::SetPointSize(int point_size) {
    wxFont::SetPointSize(point_size);
    refresh_glyphs();
}

int vorn_font::GetPointSize() const {
    return wxFont::GetPointSize();
}

int vorn_font::copy_font_attributes(const wxFont& other) {
    SetFaceName(other.GetFaceName());
    SetStyle(other.GetStyle());
    SetUnderlined(other.GetUnderlined());
    SetWeight(other.GetWeight());
    wxFont::SetPointSize(other.GetPointSize());
    return refresh_glyphs();
}

// The description names face, style, weight and size; underlining is kept beside it, as not
// every toolkit port writes it there.
wxString vorn_font::identity() const {
    return GetNativeFontInfoDesc() + (GetUnderlined() ? "|underlined" : "|plain");
}

int vorn_font::refresh_glyphs() {
    // Rendering the three fonts' glyphs takes milliseconds; the login switch re-applies the
    // character's fonts every time, mostly unchanged.
    if (!built_for.empty() && identity() == built_for)
        return 0;
    build_glyphs();
    return 1;
}

void vorn_font::build_glyphs() {
    built_for = identity();
    // Measured on a small scratch picture with this font selected.
    wxBitmap scratch(16, 16, 24);
    wxMemoryDC measure(scratch);
    measure.SetFont(*this);
    table.clear();
    std::vector<uint8_t> coverage;
    for (int code = glyph_table::first_code; code <= glyph_table::last_code; code++) {
        const wxString text((wxUniChar)code);
        wxCoord width = 0, height = 0;
        measure.GetTextExtent(text, &width, &height);
        if (width <= 0 || height <= 0 || width > glyph_table::max_glyph_side ||
            height > glyph_table::max_glyph_side) {
            // Nothing to render: an empty extent stays an empty glyph, an oversized one is
            // refused and leaves the code without a glyph.
            table.set_glyph(code, width < 0 ? 0 : width, height < 0 ? 0 : height, nullptr);
            continue;
        }
        // Opaque white on black through the toolkit's text drawing, so the edges are
        // anti-aliased; any channel then measures the ink, the green one is used.
        wxBitmap picture(width, height, 24);
        {
            wxMemoryDC dc(picture);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetFont(*this);
            dc.SetTextForeground(*wxWHITE);
            dc.SetTextBackground(*wxBLACK);
            dc.DrawText(text, 0, 0);
            dc.SelectObject(wxNullBitmap);
        }
        const wxImage image = picture.ConvertToImage();
        if (!image.IsOk() || image.GetWidth() != width || image.GetHeight() != height) {
            table.set_glyph(code, width, height, nullptr);
            continue;
        }
        const unsigned char* rgb = image.GetData();
        coverage.resize((size_t)width * (size_t)height);
        for (size_t i = 0; i < coverage.size(); i++)
            coverage[i] = rgb[i * 3 + 1];
        table.set_glyph(code, width, height, coverage.data());
    }
    measure.SelectObject(wxNullBitmap);
}

void vorn_font::GetTextExtent(const char* text, int* width, int* height) const {
    table.GetTextExtent(text, width, height);
}

int vorn_font::GetGlyphSize(int code, int* width, int* height) const {
    return table.GetGlyphSize(code, width, height);
}
