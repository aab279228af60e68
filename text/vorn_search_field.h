// vorn_search_field: the scrollback's search field above the input line: a framed panel holding a
// one-line text field and, beside it, how many matches there are and which one shows.
#pragma once

#include "hud/vorn_embedded_window.h"
#include "text/search_prompt.h"

#include <functional>
#include <string>

class wxTextCtrl;
class wxKeyEvent;
class wxCommandEvent;

class vorn_search_field : public vorn_embedded_window {
  public:
    // The field's name on the accessibility bus, said with the focus.
    static constexpr const char* field_name = "Search the Scrollback";
    // Room kept for the status beside the field, in characters of the text font: "Match 1048576
    // of 1048576" fits with a space to spare.
    static constexpr int status_chars = 26;
    // Pixels between the frame and the field or the status.
    static constexpr int inset = 3;

    // The prompt must outlive the field.
    vorn_search_field(wxWindow* parent, window_host* host, wxWindowID id, search_prompt& prompt);

    wxTextCtrl& field() { return *edit; }
    // The height the panel wants: a line of the text font and its frame.
    int preferred_height() const;
    // The field takes the keyboard, with what was typed before selected so a new query replaces it.
    void take_keyboard();
    // Empties the field without searching (the prompt was closed).
    void clear_field();
    // The prompt's status changed: drawn again.
    void status_changed() { request_repaint(); }

    // Escape in the field; the owner closes the search and gives the keyboard back.
    std::function<void()> escape_pressed;
    // Every key first (speech's keys): true when it was taken.
    std::function<bool(int code, bool ctrl, bool alt, bool shift)> key_first;

    accessible_role accessible_kind() const override { return accessible_role::panel; }
    std::string accessible_description() const override { return prompt.status(); }

    void on_resize(bool buffer_recreated) override;
    void render(vorn_bitmap* target) override;
    void apply_fonts() override;

    // The bound handlers; public so tests can drive them with synthetic events.
    void key_down(wxKeyEvent& event);
    void text_changed(wxCommandEvent& event);

  private:
    int status_width() const;

    search_prompt& prompt;
    wxTextCtrl* edit; // a child window: destroyed with the panel
};
