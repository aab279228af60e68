// main_input_host: the host every panel and the input line are given: settings, the login state,
// links and focus, and the window actions the keyboard and the menus share.
#pragma once

#include "text/input_line_host.h"

class game_session;
class link_opener;
struct main_window_parts;
class panel_placer;
class settings_view;
class text_path;
class vorn_mw;

class main_input_host : public input_line_host {
  public:
    main_input_host(vorn_mw& window, main_window_parts& parts, text_path& text,
                    game_session& session, panel_placer& placer, settings_view& settings,
                    link_opener& links)
        : window(window), parts(parts), text(text), session(session), placer(placer),
          settings(settings), links(links) {}

    // panel_host
    int setting_value(setting which) const override;
    bool character_logged_in() const override;
    void open_url(const char* url) override;
    bool transfer_focus_main(wxWindow* window) override;

    // The focus goes back to the input line now and once more on the next tick, after the
    // toolkit has finished with the click that took it away.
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
    bool speech_key(int code, bool ctrl, bool alt, bool shift) override;

  private:
    vorn_mw& window;
    main_window_parts& parts;
    text_path& text;
    game_session& session;
    panel_placer& placer;
    settings_view& settings;
    link_opener& links;
    bool refocus_request = false;
};
