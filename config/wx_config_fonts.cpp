// The configuration store's view of the three global fonts: the text font, the button (small)
// font and the large button (panel) font.
#include "config/wx_config_fonts.h"

#include "hud/fonts.h"
#include "hud/vorn_font.h"

#include <wx/font.h>

namespace {

std::string description_of(const wxFont* font) {
    return font ? std::string(font->GetNativeFontInfoDesc().utf8_str()) : std::string();
}

// A description that parses gives the font its face and style; the size is always set. Holders
// of the font pointer see the change, and the glyphs are rebuilt when the font changed.
void apply_to(vorn_font* font, const std::string& description, int size,
              wx_config_fonts::applied_font& last) {
    if (!font)
        return;
    // Every login applies the character's fonts again; parsing the description and comparing
    // the result is already more than an unchanged font needs.
    if (last.font == font && last.generation == font->glyphs().generation() && last.size == size &&
        last.description == description)
        return;
    wxFont parsed;
    if (!description.empty() && parsed.SetNativeFontInfo(wxString::FromUTF8(description.c_str()))) {
        parsed.SetPointSize(size);
        font->copy_font_attributes(parsed);
    } else {
        font->SetPointSize(size);
    }
    last = {font, description, size, font->glyphs().generation()};
}

} // namespace

std::string wx_config_fonts::text_font_description() const {
    return description_of(text_font);
}

int wx_config_fonts::text_font_size() const {
    return text_font ? text_font->GetPointSize() : default_text_point_size;
}

std::string wx_config_fonts::button_font_description() const {
    return description_of(small_font);
}

int wx_config_fonts::button_font_size() const {
    return small_font ? small_font->GetPointSize() : 6;
}

void wx_config_fonts::apply_text_font(const std::string& description, int size) {
    apply_to(text_font, description, size, text_applied);
}

void wx_config_fonts::apply_button_font(const std::string& description, int size) {
    apply_to(small_font, description, size, small_applied);
    apply_to(panel_font, description, size + 2, panel_applied);
}
