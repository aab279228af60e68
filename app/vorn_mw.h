// vorn_mw: the one main window. Owns the panels, the timers and the game connection.
#pragma once

#include "app/exit_countdown.h"
#include "app/layout.h"
#include "config/config_ui.h"
#include "hud/vorn_frame.h"
#include "util/fixed_string.h"

#include <wx/timer.h>

class vorn_mw : public vorn_frame, public config_ui {
  public:
    static constexpr int main_tick_id = 112;
    static constexpr int ping_timer_id = 113;
    static constexpr int save_timer_id = 114;
    static constexpr int main_tick_ms = 20;
    static constexpr int ping_interval_ms = 15000;
    static constexpr int save_interval_ms = 300000;
    // The browser request buffer: 1023 characters of URL and the terminator.
    static constexpr int url_buffer_size = 1024;

    vorn_mw(const wxString& title, const wxPoint& pos, const wxSize& size);
    ~vorn_mw() override;

    // The process-wide instance, or null before construction and after destruction.
    static vorn_mw* instance() { return the_main_window; }
    static bool constructor_finished() { return constructed; }

    void layout() override;
    // Builds the layout rule's input from the preferences and the panels that exist.
    layout_input gather_layout_input() const;
    const layout_result& last_layout() const { return current_layout; }

    void queue_message(const char* text);
    void open_url(const char* url);
    void system_shutdown_handler();
    bool transfer_focus_main(wxWindow* window);

    void apply_themes(bool rebuild) override;
    void apply_fonts() override;
    void apply_panel_settings() override;

    // Sends "kxping" while playing; the connection code fills it.
    void send_ping();
    // Stores pop-up geometry and saves every configuration.
    void save_configuration();

    int get_login_phase() const { return login_phase; }
    bool status_report_is_due() const { return status_report_due; }

    // What the configuration store asks of the interface. Panels that do not exist yet are
    // left alone.
    void set_menu_check(int menu_id, bool checked) override;
    void repaint() override { Refresh(); }
    void mark_layout_report_due() override { status_report_due = true; }
    bool character_logged_in() const override { return login_phase == 2; }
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
    bool refocus_requested() const { return refocus_request; }

  private:
    void OnTimer(wxTimerEvent& event);
    void OnResize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void repaint_handler(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);

    void main_tick();
    void serve_browser_request();
    void shut_down_now();
    void queue_browser_failure(const char* url);
    // Ends the process at once; the exit countdown's last resort.
    [[noreturn]] static void exit_process_now(int code);
    void focus_input_line();

    static vorn_mw* the_main_window;
    static bool constructed;
    static bool refocus_request;

    wxTimer main_tick_timer;
    wxTimer ping_timer;
    wxTimer save_timer;

    exit_countdown exit;
    int last_client_w = -1, last_client_h = -1;
    int login_phase = 0;
    bool status_report_due = false;
    bool channel_divert = false;
    layout_result current_layout;

    fixed_string pending_message;
    bool pending_message_flag = false;
    char browser_url[url_buffer_size] = {0};
    bool browser_request = false;

    // Set once the panels exist; the input line takes the focus whenever a panel gives it back.
    wxWindow* input_line = nullptr;

    wxDECLARE_EVENT_TABLE();
};
