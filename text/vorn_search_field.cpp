// The search field's panel: its frame, the text field and the status beside it.
#include "text/vorn_search_field.h"

#include "hud/fonts.h"
#include "hud/vorn_accessible.h"
#include "hud/vorn_font.h"
#include "util/client_text.h"

#include <algorithm>
#include <wx/textctrl.h>

namespace {

// The least height of the panel: the input line's own least height.
constexpr int min_height = 24;
// The status is drawn in the text's normal white.
constexpr vorn_color status_color = {192, 192, 192};

int text_line_height() {
    int h = 0;
    if (text_font)
        text_font->glyphs().GetGlyphSize('M', nullptr, &h);
    return h;
}

} // namespace

vorn_search_field::vorn_search_field(wxWindow* parent, window_host* host, wxWindowID id,
                                     search_prompt& prompt)
    : vorn_embedded_window(parent, host, id, "scrollback search"), prompt(prompt),
      // A text view like the input line's, so it reads and looks the same; Enter never breaks
      // the line (the key handler takes it).
      edit(new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_RICH | wxBORDER_NONE | wxTE_PROCESS_ENTER |
                              wxTE_NO_VSCROLL,
                          wxDefaultValidator, "scrollback search field")) {
    set_accessible_label("Search status");
    accessible_text_field(edit, field_name);
    edit->Bind(wxEVT_KEY_DOWN, &vorn_search_field::key_down, this);
    edit->Bind(wxEVT_TEXT, &vorn_search_field::text_changed, this);
    apply_fonts();
    Hide();
}

int vorn_search_field::preferred_height() const {
    return std::max(min_height, text_line_height() + 2 * inset + 2);
}

int vorn_search_field::status_width() const {
    int w = 0;
    if (text_font)
        text_font->glyphs().GetGlyphSize('M', &w, nullptr);
    return w * status_chars;
}

void vorn_search_field::take_keyboard() {
    edit->SetFocus();
    edit->SelectAll();
}

void vorn_search_field::clear_field() {
    edit->ChangeValue(wxEmptyString);
}

void vorn_search_field::apply_fonts() {
    edit->SetBackgroundColour(*wxBLACK);
    edit->SetForegroundColour(*wxWHITE);
    if (text_font) {
        edit->SetFont(*text_font);
        edit->SetDefaultStyle(wxTextAttr(*wxWHITE, *wxBLACK, *text_font));
    } else {
        edit->SetDefaultStyle(wxTextAttr(*wxWHITE, *wxBLACK));
    }
    on_resize(false);
}

void vorn_search_field::on_resize(bool) {
    const wxSize size = GetClientSize();
    const int w = std::max(size.GetWidth() - 2 * inset - status_width(), 1);
    edit->SetSize(inset, inset, w, std::max(size.GetHeight() - 2 * inset, 1));
    request_repaint();
}

void vorn_search_field::render(vorn_bitmap* target) {
    const int w = target->width();
    const int h = target->height();
    target->Clear(&color_black);
    target->DrawEdges(w, h, edge_left | edge_right | edge_top | edge_bottom, nullptr);
    if (!text_font)
        return;
    const std::string status = prompt.status();
    // Beside the field, where its room ends.
    const int x = w - status_width() + inset;
    target->DrawTextTransparent(text_font->glyphs(), status.c_str(), x,
                                (h - text_line_height()) / 2, &status_color);
}

void vorn_search_field::key_down(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (key_first && key_first(code, event.ControlDown(), event.AltDown(), event.ShiftDown()))
        return;
    switch (code) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (event.ShiftDown())
            prompt.newer();
        else
            prompt.older();
        return;
    case WXK_ESCAPE:
        if (escape_pressed)
            escape_pressed();
        return;
    default:
        break;
    }
    // Ctrl+F again selects the query, so a new one replaces it.
    if (event.ControlDown() && !event.AltDown() && (code == 'F' || code == 'f')) {
        edit->SelectAll();
        return;
    }
    event.Skip();
}

void vorn_search_field::text_changed(wxCommandEvent& event) {
    event.Skip();
    // The buffer may point into the string: the string must outlive it.
    const wxString typed = edit->GetValue();
    const wxScopedCharBuffer utf8 = typed.utf8_str();
    std::string query;
    utf8_to_client_text(utf8.data(), utf8.length(), query);
    prompt.set_query(query);
}
