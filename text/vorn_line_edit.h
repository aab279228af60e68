// vorn_line_edit: the input line the player types into, with its keyboard dispatcher, command
// histories, pasting, password entry and mouse wheel.
#pragma once

#include "text/command_history.h"

#include <cstdint>
#include <string>
#include <wx/textctrl.h>

class ansi_display_core;
class input_line_host;
class vorn_font;

// The line the player types into. Everything it asks of the window around it (scrolling the main
// text, submitting, the shortcuts' actions) goes through the host, which must outlive it.
class vorn_line_edit : public wxTextCtrl {
  public:
    // A submitted line is cut to this many characters (and this many bytes of client text).
    static constexpr int max_submit_chars = 4999;
    // Lines the main text window moves per wheel notch over the input line.
    static constexpr int wheel_scroll_lines = 3;

    // The window name is owner_name followed by " input window".
    vorn_line_edit(wxWindow* parent, const wxString& owner_name, input_line_host* host);

    // The history set of a connection phase (history_set_disconnected, _connected, _logged_in).
    void select_history_set(int k);
    // Password entry: typed text black on black, nothing stored, no history browsing.
    void set_hidden_mode();
    void set_normal_mode();
    // White on black in the text font (black on black while hidden).
    void reset_style();
    // After a change of the text font; nothing when the line already shows the font as it is.
    void refresh_font();
    int is_visible_mode() const { return commands.is_visible_mode(); }
    // "//history": the client-message prologue, then the recent commands of the active set.
    void show_history();
    // Remembers a line in the active set. The line edit stores what it shows as UTF-8; plain
    // 8-bit text is shown byte for byte.
    void history_store(const std::string& text);
    // Inserts the primary selection at the caret, or over the selection.
    void manual_clipboard_paste();
    command_history& history() { return commands; }

    // The bound event handlers; public so tests can drive them with synthetic events.
    void key_down(wxKeyEvent& event);
    void key_up(wxKeyEvent& event);
    void on_wheel(wxMouseEvent& event);

  private:
    // The text font and its glyph generation when refresh_font last gave it to the control.
    struct shown_font_state {
        bool set = false;
        const vorn_font* font = nullptr;
        uint64_t generation = 0;
    } shown_font;

    // A key's action in the dispatcher's tables.
    using action = void (*)(vorn_line_edit&);

    bool walking_key(int code, bool ctrl, bool shift, bool repeat);
    bool whole_line_selected_key(int code, bool ctrl, bool shift);
    bool ctrl_key(int code, bool shift);
    void general_key(wxKeyEvent& event, int code);
    bool function_key(int code, const wxKeyEvent& event);

    void submit_line();
    void up_key();
    void down_key();
    // Shows a history entry with the caret at the end.
    void show_text(const std::string& text);
    std::string current_text() const;
    bool caret_at_end() const;
    bool whole_line_selected() const;
    void empty_line();
    void copy_or_break();
    void send_break();
    void send_abort();

    ansi_display_core* main_display() const;
    // The main text window is scrolled back (not following new output).
    bool main_held() const;
    void follow_main_if_held();

    void apply_style(const wxColour& foreground);
    void on_paste(wxClipboardTextEvent& event);
    void on_kill_focus(wxFocusEvent& event);

    input_line_host* host;
    command_history commands;
    int key_held = 0;    // a key-down was seen and not yet its key-up
    int last_ctrl = 0;   // Ctrl state of the previous key-down
    int last_key = -1;   // key code of the previous key-down
    int wheel_total = 0; // wheel rotation not yet turned into scrolling
};
