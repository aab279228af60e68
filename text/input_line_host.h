// What the input line asks of the window around it: the main text window's scrolling, the
// channel window, command submission and the settings its shortcuts change; and what every
// panel asks of its host.
#pragma once

#include "config/panel_host.h"

class ansi_display_core;

class input_line_host : public panel_host {
  public:
    // The main text window's pane; null while it does not exist.
    virtual ansi_display_core* main_display() = 0;
    // The main text window's mouse selection.
    virtual bool main_has_selection() = 0;
    virtual void main_drop_selection() = 0;

    // The channel window: whether its view is held, returning it to the end, dropping its
    // selection. They do nothing while there is no channel window.
    virtual bool channel_held() = 0;
    virtual void channel_follow() = 0;
    virtual void channel_drop_selection() = 0;

    // A submitted line or a generated command (walking, function keys).
    virtual void process_command(const char* line, bool echo) = 0;
    // The client's own messages in the main text window ("//history"): the prologue, then text.
    virtual void begin_client_message() = 0;
    virtual void write_main_text(const char* text) = 0;
    // Raw bytes for the server (break and abort).
    virtual void send_to_server(const char* line) = 0;

    // The keyboard shortcuts' actions; each relays out what it changes.
    virtual void change_text_font_size(int delta) = 0; // never below 3; the main window follows
    virtual void change_channel_height(int delta) = 0; // 10 .. 80
    virtual void change_input_height(int delta) = 0;   // at least 24
    virtual void change_automap_size(int delta) = 0;   // smaller / bigger automap
    virtual void toggle_automap() = 0;
    virtual void toggle_hp_bar() = 0;
    // Ctrl-Shift 2, 4, 5, 7, 8, 9: flips an on/off preference.
    virtual void toggle_preference(setting which) = 0;
    // Ctrl 1 .. 9, 0: quick open or close of pop-up window n (1 .. 10), while logged in.
    virtual void popup_quick_toggle(int n) = 0;
    // Ctrl+F: the scrollback's search field opens above the input line and takes the keyboard.
    virtual void open_scrollback_search() = 0;
    // Every key press is offered to speech first (the silence key, the review and panel keys):
    // true when speech took it, and nothing else happens with it.
    virtual bool speech_key(int code, bool ctrl, bool alt, bool shift) = 0;
};
