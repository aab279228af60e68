// vorn_mw: the one main window. It owns the frame, the timers, the background and the exit, and
// wires the collaborators that do the rest: the session, the text path, the panels' host and
// layout, and the settings view.
#pragma once

#include "app/background.h"
#include "app/exit_countdown.h"
#include "app/game_session.h"
#include "app/link_opener.h"
#include "app/main_commands.h"
#include "app/main_input_host.h"
#include "app/main_menu.h"
#include "app/main_panel_commands.h"
#include "app/main_speech.h"
#include "app/main_window_parts.h"
#include "app/modal_dialog_watch.h"
#include "app/panel_placer.h"
#include "app/session_events.h"
#include "app/settings_view.h"
#include "app/text_path.h"
#include "hud/vorn_frame.h"
#include "hud/wx_bitmap_blit.h"
#include "net/command_origin.h"

#include <wx/timer.h>

class audio_engine;

class vorn_mw : public vorn_frame, private exit_request {
  public:
    static constexpr int main_tick_id = 112;
    static constexpr int ping_timer_id = 113;
    static constexpr int save_timer_id = 114;
    static constexpr int main_tick_ms = 20;
    static constexpr int ping_interval_ms = 15000;
    static constexpr int save_interval_ms = 300000;

    // audio is the engine the "Enable Sounds" setting switches (the program's one engine; tests
    // give one over a stand-in device).
    vorn_mw(const wxString& title, const wxPoint& pos, const wxSize& size, audio_engine& audio);
    ~vorn_mw() override;

    // The process-wide instance, or null before construction and after destruction.
    static vorn_mw* instance() { return the_main_window; }
    static bool constructor_finished() { return constructed; }

    // The collaborators.
    main_window_parts& parts() { return panels; }
    main_menu& menu() { return menu_part; }
    text_path& text() { return text_part; }
    game_session& session() { return session_part; }
    session_events& events() { return events_part; }
    panel_placer& placer() { return placer_part; }
    settings_view& settings() { return settings_part; }
    main_input_host& input() { return input_part; }
    link_opener& links() { return links_part; }
    main_speech& speech() { return speech_part; }
    main_commands& commands() { return command_part; }
    main_panel_commands& panel_commands() { return panel_command_part; }
    audio_engine& audio_output() { return audio; }

    // Operations every part of the program knows the main window by.
    void layout() { placer_part.layout(); }
    // Every line that leaves the client as a command passes here.
    void process_command(const char* line, bool echo);
    // A line whose text came from the server (a hint button's command) never runs the client's
    // own commands.
    void process_command(const char* line, bool echo, command_origin origin);
    void process_socket_data(const char* data, int length) {
        text_part.process_socket_data(data, length);
    }
    void process_tagged_data(const char* name, const char* data, int length) {
        text_part.process_tagged_data(name, data, length);
    }
    void socket_connect(int port) { session_part.connect(port); }
    // A ping went out out of turn: the ping timer counts its period from now.
    void restart_ping_timer() { ping_timer.Start(ping_interval_ms); }

    // An exit request: the countdown gives pending output a few ticks, then the window goes.
    void system_shutdown_handler();
    // Stores pop-up geometry and saves every configuration.
    void save_configuration();
    // The background picture for the client size, style and color theme (force: draw it anew).
    void build_background(bool force);

    const exit_countdown& get_exit_countdown() const { return exit; }
    const background_picture& background() const { return back; }
    // Where the logo and its caption were last painted (all 0 before the first paint).
    const layout_rect& logo_rectangle() const { return logo_rect; }

  private:
    // exit_request
    void request_exit() override { system_shutdown_handler(); }

    void OnTimer(wxTimerEvent& event);
    void OnResize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void on_menu(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void repaint_handler(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    // A left button press on the logo opens the game's web site.
    void on_left_down(wxMouseEvent& event);

    void main_tick();
    // Every wake-up of the main loop, the ping timer's included (the tick may rest while nothing
    // happens): the session compares its clocks and watches its connection, and after a sleep
    // the audio stream is checked. True when the session sent a ping.
    bool wake_up();
    // A session manager asked the program to end (SIGTERM, SIGHUP): open modal dialogs are
    // answered Cancel, the innermost one per tick, and the exit goes as "//quit" makes it go.
    void serve_session_end();
    void shut_down_now();
    // Ends the process at once; the exit countdown's last resort.
    [[noreturn]] static void exit_process_now(int code);

    static vorn_mw* the_main_window;
    static bool constructed;

    wxTimer main_tick_timer;
    wxTimer ping_timer;
    wxTimer save_timer;
    exit_countdown exit;
    bool session_end_served = false;
    // The countdown never destroys the window under an open dialog.
    modal_dialog_watch dialogs;
    audio_engine& audio;

    // The collaborators hold references to each other and to the panels; the panels go first
    // when the window does, before the connection and the text path they were wired to.
    session_events events_part;
    text_path text_part{panels, input_part};
    main_speech speech_part{text_part};
    game_session session_part{*this, events_part, text_part, placer_part};
    panel_placer placer_part{*this, session_part};
    settings_view settings_part{*this, panels, placer_part, session_part, audio};
    link_opener links_part{text_part};
    main_input_host input_part{*this,       panels,        text_part, session_part,
                               placer_part, settings_part, links_part};
    // Every command line, and what the server's "config" commands reach.
    main_commands command_part{panels, text_part, session_part, *this, speech_part.control()};
    main_panel_commands panel_command_part{*this};
    // The menu bar's handlers and the confirmation dialogs.
    main_menu menu_part{*this};

    // The patterned picture behind the panels and the logo drawn over it.
    background_picture back;
    bitmap_blitter back_blitter;
    layout_rect logo_rect{0, 0, 0, 0};

    main_window_parts panels;

    wxDECLARE_EVENT_TABLE();
};
