// main_input_host: the host every panel and the input line are given: settings, the login state,
// links and focus, and the window actions the keyboard and the menus share.
#pragma once

#include "text/input_line_host.h"

class automap_model;
class channel_model;
class command_sink;
class game_session;
class layout_request;
class link_opener;
class main_speech;
class search_bar;
class menu_marks;
class session_state;
class settings_view;
class text_path;
class vorn_popup_manager;
class wxFrame;

class main_input_host : public input_line_host {
  public:
    // frame: the focus's way home, and repainted after a window action; state: whether a
    // character plays; session: told of every typed line; commands: where typed lines go; text:
    // the main text window, the input line and the client's messages; layout: after a window
    // action; settings: the fonts; marks: the automap's check mark; links: the browser; speech:
    // the keys it takes.
    main_input_host(wxFrame& frame, const session_state& state, game_session& session,
                    command_sink& commands, text_path& text, layout_request& layout,
                    settings_view& settings, menu_marks& marks, link_opener& links,
                    main_speech& speech)
        : frame(frame), state(state), session(session), commands(commands), text(text),
          layout(layout), settings(settings), marks(marks), links(links), speech(speech) {}

    // The panels the keys act on, once they exist.
    void set_channels(channel_model* channel_displays) { channels = channel_displays; }
    void set_automap(automap_model* map) { automap = map; }
    void set_popups(vorn_popup_manager* popup_windows) { popups = popup_windows; }
    // The scrollback's search field: Ctrl+F opens it, and the keyboard comes back to it while it
    // is open.
    void set_search(search_bar* bar) { search = bar; }

    // panel_host
    int setting_value(setting which) const override;
    bool character_logged_in() const override;
    void open_url(const char* url) override;
    bool transfer_focus_main(wxWindow* window) override;

    // The focus goes back to the input line now and once more on the next tick, after the
    // toolkit has finished with the click that took it away; to the search field instead while
    // it is open.
    void focus_input_line();
    bool refocus_requested() const { return refocus_request; }
    // The tick: the second half of transfer_focus_main.
    void serve_refocus_request();

    // input_line_host
    ansi_display_core* main_display() override;
    bool main_has_selection() override;
    void main_drop_selection() override;
    bool channel_held() override;
    void channel_follow() override;
    void channel_drop_selection() override;
    void process_command(const char* line, bool echo) override;
    void begin_client_message() override;
    void write_main_text(const char* text) override;
    void send_to_server(const char* line) override;

    // Window actions the keyboard and the menus share.
    void change_text_font_size(int delta) override;
    void change_channel_height(int delta) override;
    void change_input_height(int delta) override;
    void change_automap_size(int delta) override;
    // The automap on or off: its check mark, the map-size items and the layout follow.
    void toggle_automap() override;
    void show_automap(bool on);
    void toggle_hp_bar() override;
    void toggle_preference(setting which) override;
    void popup_quick_toggle(int n) override;
    void open_scrollback_search() override;
    bool speech_key(int code, bool ctrl, bool alt, bool shift) override;

  private:
    wxFrame& frame;
    const session_state& state;
    game_session& session;
    command_sink& commands;
    text_path& text;
    layout_request& layout;
    settings_view& settings;
    menu_marks& marks;
    link_opener& links;
    main_speech& speech;
    channel_model* channels = nullptr;
    automap_model* automap = nullptr;
    vorn_popup_manager* popups = nullptr;
    search_bar* search = nullptr;
    bool refocus_request = false;
};
