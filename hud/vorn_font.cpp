// vorn_font: rendering the glyph table of a toolkit font.
#include "hud/vorn_font.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "hud/vorn_bitmap.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Every font alive, so that a new device scale reaches all of them; the GUI thread's only.
std::vector<vorn_font*>& all_fonts() {
    static std::vector<vorn_font*> fonts;
    return fonts;
}
int current_device_scale = 1;

// Renders text white on black into a width x height picture (the toolkit's anti-aliasing) and
// keeps its green channel as coverage; false when the toolkit gave a picture of another size.
bool render_coverage(const wxFont& font, const wxString& text, int width, int height,
                     std::vector<uint8_t>* coverage) {
    wxBitmap picture(width, height, 24);
    {
        wxMemoryDC dc(picture);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(*wxWHITE);
        dc.SetTextBackground(*wxBLACK);
        dc.DrawText(text, 0, 0);
        dc.SelectObject(wxNullBitmap);
    }
    const wxImage image = picture.ConvertToImage();
    if (!image.IsOk() || image.GetWidth() != width || image.GetHeight() != height)
        return false;
    const unsigned char* rgb = image.GetData();
    coverage->resize((size_t)width * (size_t)height);
    for (size_t i = 0; i < coverage->size(); i++)
        (*coverage)[i] = rgb[i * 3 + 1];
    return true;
}

} // namespace

vorn_font::vorn_font(int point_size, wxFontFamily family, wxFontStyle style, wxFontWeight weight,
                     bool underlined, const wxString& face_name, wxFontEncoding encoding)
    : wxFont(point_size, family, style, weight, underlined, face_name, encoding) {
    all_fonts().push_back(this);
    build_glyphs();
}

vorn_font::~vorn_font() {
    std::vector<vorn_font*>& fonts = all_fonts();
    fonts.erase(std::remove(fonts.begin(), fonts.end(), this), fonts.end());
}

void vorn_font::set_device_scale(int scale) {
    scale = std::clamp(scale, 1, vorn_bitmap::max_scale);
    if (scale == current_device_scale)
        return;
    current_device_scale = scale;
    for (vorn_font* f : all_fonts())
        f->build_device_glyphs(scale);
}

int vorn_font::device_scale() {
    return current_device_scale;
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
        if (!render_coverage(*this, text, width, height, &coverage)) {
            table.set_glyph(code, width, height, nullptr);
            continue;
        }
        table.set_glyph(code, width, height, coverage.data());
    }
    measure.SelectObject(wxNullBitmap);
    if (current_device_scale > 1)
        build_device_glyphs(current_device_scale);
}

void vorn_font::build_device_glyphs(int scale) {
    if (scale <= 1) {
        table.set_device_glyphs(1, glyph_table());
        return;
    }
    // The font itself at scale times the size, each character drawn into a cell of exactly
    // scale times its pixel glyph, so it lands where the magnified glyph would.
    wxFont large(*this);
    large.SetFractionalPointSize(GetFractionalPointSize() * scale);
    glyph_table device;
    std::vector<uint8_t> coverage;
    for (int code = glyph_table::first_code; code <= glyph_table::last_code; code++) {
        const glyph* g = table.lookup((unsigned char)code);
        if (!g || g->width <= 0 || g->height <= 0 ||
            g->width * scale > glyph_table::max_glyph_side ||
            g->height * scale > glyph_table::max_glyph_side)
            continue;
        const int width = g->width * scale, height = g->height * scale;
        if (render_coverage(large, wxString((wxUniChar)code), width, height, &coverage))
            device.set_glyph(code, width, height, coverage.data());
    }
    table.set_device_glyphs(scale, std::move(device));
}

void vorn_font::GetTextExtent(const char* text, int* width, int* height) const {
    table.GetTextExtent(text, width, height);
}

int vorn_font::GetGlyphSize(int code, int* width, int* height) const {
    return table.GetGlyphSize(code, width, height);
}
