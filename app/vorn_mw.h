// vorn_mw: the one main window. Owns the panels, the timers and the game connection.
#pragma once

#include "app/background.h"
#include "app/exit_countdown.h"
#include "app/layout.h"
#include "app/main_command_host.h"
#include "app/main_menu.h"
#include "app/main_panel_commands.h"
#include "app/text_router.h"
#include "audio/audio_engine.h"
#include "config/config_ui.h"
#include "hud/vorn_frame.h"
#include "hud/wx_bitmap_blit.h"
#include "net/game_connection.h"
#include "net/stream_decoder.h"
#include "net/tag_dispatcher.h"
#include "net/tag_sinks.h"
#include "text/input_line_host.h"
#include "text/log_export.h"
#include "util/fixed_string.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <wx/stopwatch.h>
#include <wx/timer.h>

class vorn_soundpack;

class vorn_main_window;
class vorn_input_window;
class vorn_status_display;
class vorn_status_bar;
class vorn_automap_display;
class vorn_automap_frame;
class vorn_group_display;
class vorn_button_groups;
class vorn_channel_window;
class vorn_line_edit;
class vorn_popup_manager;
class popup_menu;
class popup_display_finder;

class vorn_mw : public vorn_frame,
                public config_ui,
                private game_connection::listener,
                private decoder_sink,
                private session_tag_sink,
                private input_line_host {
  public:
    static constexpr int main_tick_id = 112;
    static constexpr int ping_timer_id = 113;
    static constexpr int save_timer_id = 114;
    static constexpr int main_tick_ms = 20;
    static constexpr int ping_interval_ms = 15000;
    static constexpr int save_interval_ms = 300000;
    // The browser request buffer: 1023 characters of URL and the terminator.
    static constexpr int url_buffer_size = 1024;
    // Space around the automap where it floats over the main text.
    static constexpr int automap_overlay_margin = 5;

    // audio is the engine the "Enable Sounds" setting switches (the program's one engine; tests
    // give one over a stand-in device).
    vorn_mw(const wxString& title, const wxPoint& pos, const wxSize& size, audio_engine& audio);
    ~vorn_mw() override;

    // The process-wide instance, or null before construction and after destruction.
    static vorn_mw* instance() { return the_main_window; }
    static bool constructor_finished() { return constructed; }

    void layout() override;
    // While the server's panel commands run, a layout request only marks the layout due; the
    // next tick lays out once, however many panels a burst of commands switched.
    void defer_layout(bool deferred) { layout_deferred = deferred; }
    // The layout a deferred request left due, if any (the tick calls it after reading).
    void run_pending_layout();
    // Layouts done since construction.
    long layouts_done() const { return layout_count; }
    // Every panel hears font and theme changes through this list; a panel joins it when the
    // main window creates it.
    void add_panel(panel_hooks* panel) { panels.push_back(panel); }
    // A panel that goes away before the main window (a pop-up) leaves the list first.
    void remove_panel(panel_hooks* panel) {
        panels.erase(std::remove(panels.begin(), panels.end(), panel), panels.end());
    }
    // Builds the layout rule's input from the preferences and the panels that exist.
    layout_input gather_layout_input() const;
    const layout_result& last_layout() const { return current_layout; }

    void queue_message(const char* text);
    void open_url(const char* url) override;
    // Starts the browser at url at once; on success the notice goes into the main text window,
    // on failure the advice to open the link by hand follows on the next tick.
    void open_web_page(const char* url, const char* notice);
    void system_shutdown_handler();
    bool transfer_focus_main(wxWindow* window) override;

    void apply_themes(bool rebuild) override;
    void apply_fonts() override;
    void apply_panel_settings() override;

    // Sends "kxping" while playing.
    void send_ping();
    // Every line that leaves the client as a command passes here.
    void process_command(const char* line, bool echo) override;
    // A line whose text came from the server (a hint button's command) never runs the client's
    // own commands.
    void process_command(const char* line, bool echo, command_origin origin);
    // "//cclear": every channel tab and display goes.
    void clear_channels();
    void socket_connect(int port) { connection->connect(port, identity()); }
    void socket_handler() { connection->poll(identity()); }
    void close_connection(const char* message) { connection->close(message); }
    // A line for the server (the game connection's outgoing buffer).
    void send_to_server(const char* line) override;
    // Received bytes: the stream decoder's entry point.
    void process_socket_data(const char* data, int length);
    // Every tagged message, by name.
    void process_tagged_data(const char* name, const char* data, int length) {
        ::process_tagged_data(name, data, length, sinks);
    }
    // The prologue of every message the client writes into the main text window.
    void begin_client_message() override;
    bool channel_divert_on() const { return router.channel_divert_on(); }
    const text_router& text_routing() const { return router; }
    // Text the client itself shows in the main text window, and its colors.
    void write_main_text(const char* text) override;
    void set_ansi_codes(int attribute, int color_code);
    game_connection& get_connection() { return *connection; }
    // The button rows' flashes, asked for by the server's panel commands.
    void flash_hint_buttons();
    void flash_popup_buttons();
    // "Save Logfile": the file dialog, then save_logfile with the chosen path and format.
    void save_logfile_dialog();
    // Saves the main window's text to path in format and says in the main window how it went.
    void save_logfile(const std::string& path, log_format format);
    // Stores pop-up geometry and saves every configuration.
    void save_configuration();

    login_phase get_login_phase() const { return phase; }
    bool status_report_is_due() const { return status_report_due; }

    // What the configuration store asks of the interface. Panels that do not exist yet are
    // left alone.
    void set_menu_check(int menu_id, bool checked) override;
    void repaint() override;
    void mark_layout_report_due() override { status_report_due = true; }
    bool character_logged_in() const override { return phase == login_phase::playing; }
    int setting_value(setting which) const override;
    void show_status_bar_part(status_bar_part part, bool shown) override;
    void show_status_bar(bool shown) override;
    void set_status_display_switch(status_bar_switch which, bool on) override;
    void show_status_display(bool shown) override;
    void show_main_scrollbar(bool shown) override;
    void hide_group_display() override;
    void enable_channel_window(bool enabled) override;
    void set_automap_size(int size) override;
    void reapply_panels() override;
    int start_audio() override;
    void stop_audio() override;
    const exit_countdown& get_exit_countdown() const { return exit; }
    const background_picture& background() const { return back; }
    // Where the logo and its caption were last painted (all 0 before the first paint).
    const layout_rect& logo_rectangle() const { return logo_rect; }
    // The panels (null before construction finished).
    vorn_main_window* get_main_text_window() const { return main_text_window; }
    vorn_input_window* get_input_window() const { return input_window; }
    vorn_status_display* get_status_display() const { return status_display; }
    vorn_status_bar* get_status_bar() const { return status_bar; }
    vorn_automap_display* get_automap() const { return automap; }
    vorn_automap_frame* get_automap_frame() const { return automap_frame; }
    vorn_group_display* get_group_display() const { return group_display; }
    vorn_button_groups* get_buttons() const { return buttons.get(); }
    vorn_channel_window* get_channel_window() const { return channel_window.get(); }
    vorn_popup_manager* get_popups() const { return popups.get(); }
    bool refocus_requested() const { return refocus_request; }
    main_menu* get_menu() const { return menu.get(); }

    // Window actions the keyboard and the menus share.
    void change_text_font_size(int delta) override;
    void change_automap_size(int delta) override;
    // The automap on or off: its check mark, the map-size items and the layout follow.
    void toggle_automap() override;

  private:
    void OnTimer(wxTimerEvent& event);
    void OnResize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void on_menu(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void repaint_handler(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    // A left button press on the logo opens the game's web site.
    void on_left_down(wxMouseEvent& event);
    // The background picture for the client size, style and color theme (force: draw it anew).
    void build_background(bool force);

    void main_tick();
    void send_layout_report();
    const char* identity() const;

    // game_connection::listener
    void connecting() override;
    void connected() override;
    void received(const char* data, int length) override;
    void closed(const char* message) override;

    // decoder_sink
    void begin_chunk() override;
    void end_chunk() override;
    void text_run(const char* bytes, int length) override;
    void tagged_data(const char* name, const char* data, int length) override {
        process_tagged_data(name, data, length);
    }
    void set_hidden_mode() override;
    void set_normal_mode() override;
    void beep() override;

    // session_tag_sink (in vorn_mw_tags.cpp)
    void login(const char* name) override;
    void set_uuid(const char* data) override;
    void ping_answer() override;
    void set_login_phase(login_phase new_phase) override { phase = new_phase; }
    void serve_browser_request();
    void shut_down_now();
    void queue_browser_failure(const char* url);
    // Ends the process at once; the exit countdown's last resort.
    [[noreturn]] static void exit_process_now(int code);
    void focus_input_line();
    void place_panels();
    // Puts the automap where the settings say: in the main text (embedded layout), beside it, or
    // in its own small window; shows or hides it and that window.
    void place_automap();
    // Puts the group display in the left column or over the main text, as the layout says.
    void place_group_display();
    vorn_line_edit* line_edit() const;

    // input_line_host (in vorn_mw_commands.cpp)
    ansi_display_core* main_display() override;
    bool main_has_selection() override;
    void main_drop_selection() override;
    bool channel_held() override;
    void channel_follow() override;
    void channel_drop_selection() override;
    void change_channel_height(int delta) override;
    void change_input_height(int delta) override;
    void toggle_hp_bar() override;
    void toggle_preference(setting which) override;
    void popup_quick_toggle(int n) override;

    static vorn_mw* the_main_window;
    static bool constructed;
    static bool refocus_request;

    wxTimer main_tick_timer;
    wxTimer ping_timer;
    wxTimer save_timer;

    exit_countdown exit;
    int last_client_w = -1, last_client_h = -1;
    login_phase phase = login_phase::not_logged_in;
    bool status_report_due = false;
    layout_result current_layout;
    bool layout_deferred = false;
    bool layout_pending = false;
    long layout_count = 0;

    fixed_string pending_message;
    bool pending_message_flag = false;
    char browser_url[url_buffer_size] = {0};
    bool browser_request = false;

    audio_engine& audio;
    std::unique_ptr<game_connection> connection;
    stream_decoder decoder;
    // Where text runs go, and the receivers of tagged messages (null: not built yet).
    text_router router;
    tag_sinks sinks;
    // The sound cache: kept for the whole process, since voices in the mixer read its samples.
    vorn_soundpack* soundpack = nullptr;
    // What the command processor reaches.
    main_command_host commands{*this};
    // What the server's "config" commands reach.
    main_panel_commands panel_commands{*this};
    // Every panel, for font and theme changes.
    std::vector<panel_hooks*> panels;
    wxStopWatch ping_watch;
    // The patterned picture behind the panels and the logo drawn over it.
    background_picture back;
    bitmap_blitter back_blitter;
    layout_rect logo_rect{0, 0, 0, 0};

    // The main text window and the input window; the input line takes the focus whenever a
    // panel gives it back.
    vorn_main_window* main_text_window = nullptr;
    vorn_input_window* input_window = nullptr;
    // The bars above the input line and the status bar below it.
    vorn_status_display* status_display = nullptr;
    vorn_status_bar* status_bar = nullptr;
    // The automap panel and the small window that holds it when it is not docked.
    vorn_automap_display* automap = nullptr;
    vorn_automap_frame* automap_frame = nullptr;
    // The group members' names and bars.
    vorn_group_display* group_display = nullptr;
    // The direction pad, hint column and function-key row; the channel window.
    std::unique_ptr<vorn_button_groups> buttons;
    std::unique_ptr<vorn_channel_window> channel_window;
    // The pop-up windows with their bar, the "&Popups" menu they drive, and the router's way to
    // their panes.
    std::unique_ptr<popup_menu> popup_menu_items;
    std::unique_ptr<vorn_popup_manager> popups;
    std::unique_ptr<popup_display_finder> popup_panes;
    // The menu bar's handlers and the confirmation dialogs.
    std::unique_ptr<main_menu> menu;

    wxDECLARE_EVENT_TABLE();
};
