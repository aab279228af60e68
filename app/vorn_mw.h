// vorn_mw: the one main window. It owns the frame, the timers, the background and the exit, and
// builds the collaborators that do the rest in the order they depend on each other, giving each
// only what it uses: the session, the text path, the panels' host and layout, the settings view,
// the commands and the menus. Only the program's start and the tests know it.
#pragma once

#include "app/away_notices.h"
#include "app/exit_countdown.h"
#include "app/game_session.h"
#include "app/layout_reporter.h"
#include "app/link_opener.h"
#include "app/main_background.h"
#include "app/main_commands.h"
#include "app/main_input_host.h"
#include "app/main_menu.h"
#include "app/main_panel_commands.h"
#include "app/main_speech.h"
#include "app/main_window_parts.h"
#include "app/menu_marks.h"
#include "app/modal_dialog_watch.h"
#include "app/panel_placer.h"
#include "app/session_events.h"
#include "app/session_state.h"
#include "app/settings_view.h"
#include "app/text_path.h"
#include "app/tick_pacer.h"
#include "app/window_roles.h"
#include "hud/vorn_frame.h"
#include "net/command_origin.h"

#include <functional>
#include <memory>
#include <wx/timer.h>

class audio_engine;

class vorn_mw : public vorn_frame, private exit_request, private tick_pacer::steps {
  public:
    static constexpr int main_tick_id = 112;
    static constexpr int ping_timer_id = 113;
    static constexpr int save_timer_id = 114;
    // Wakes a resting tick when a step's work falls due at a time (see next_step_due_in_ms).
    static constexpr int wake_timer_id = 115;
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

    // The collaborators, for the program's start and for tests.
    main_window_parts& parts() { return panels; }
    text_path& text() { return text_part; }
    game_session& session() { return session_part; }
    panel_placer& placer() { return placer_part; }
    settings_view& settings() { return settings_part; }
    main_input_host& input() { return input_part; }
    link_opener& links() { return links_part; }
    main_speech& speech() { return speech_part; }
    main_commands& commands() { return command_part; }
    main_menu& menu() { return menu_part; }

    // Operations every test knows the main window by.
    void layout() { placer_part.layout(); }
    // Every line that leaves the client as a command passes here.
    void process_command(const char* line, bool echo) { command_part.process_command(line, echo); }
    // A line whose text came from the server (a hint button's command) never runs the client's
    // own commands.
    void process_command(const char* line, bool echo, command_origin origin) {
        command_part.process_command(line, echo, origin);
    }
    void process_socket_data(const char* data, int length) {
        text_part.process_socket_data(data, length);
    }
    void process_tagged_data(const char* name, const char* data, int length) {
        text_part.process_tagged_data(name, data, length);
    }
    void socket_connect(int port) { session_part.connect(port); }

    // An exit request: the countdown gives pending output a few ticks, then the window goes.
    void system_shutdown_handler();
    // Stores pop-up geometry and saves every configuration.
    void save_configuration();

    // The tick runs every main_tick_ms while a step of it has work, and rests otherwise (see
    // tick_pacer).
    // The first step of the tick that has work now (its name), or null when none has.
    const char* step_with_work() const;
    bool tick_has_work() const { return step_with_work() != nullptr; }
    // How long until a step's work falls due at a time, in milliseconds; -1 when none waits.
    int next_step_due_in_ms() const;
    // For tests and benchmarks: whether the tick's timer runs, the ticks run since construction,
    // and a call after every tick.
    bool ticking() const { return pacer.ticking(); }
    long ticks_run() const { return pacer.ticks_run(); }
    void on_every_tick(std::function<void()> observer) { pacer.on_every_tick(std::move(observer)); }

    const exit_countdown& get_exit_countdown() const { return exit; }
    const background_picture& background() const { return back.picture(); }
    // Where the logo and its caption were last painted (all 0 before the first paint).
    const layout_rect& logo_rectangle() const { return back.logo_rectangle(); }

  private:
    // exit_request
    void request_exit() override { system_shutdown_handler(); }
    // tick_pacer::steps
    void run_steps() override { main_tick(); }
    bool steps_have_work() const override { return tick_has_work(); }
    int steps_due_in_ms() const override { return next_step_due_in_ms(); }
    int socket_descriptor() const override;
    bool socket_wants_write() const override;
    bool may_tick() const override;

    void OnTimer(wxTimerEvent& event);
    void OnIdle(wxIdleEvent& event);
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

    wxTimer ping_timer;
    wxTimer save_timer;
    tick_pacer pacer;
    exit_countdown exit;
    bool session_end_served = false;
    // The countdown never destroys the window under an open dialog.
    modal_dialog_watch dialogs;
    audio_engine& audio;

    // The collaborators, each built from what is declared above it and given only what it uses.
    // The patterned picture behind the panels and the logo drawn over it.
    main_background back{*this};
    menu_marks marks{*this};
    session_state state;
    session_events events;
    text_path text_part{read_setting};
    main_speech speech_part{text_part};
    away_notices notices_part{*this, speech_part.channels()};
    link_opener links_part{text_part};
    panel_placer placer_part{*this, state, back};
    game_session session_part{*this,     ping_timer,  state,      events,
                              text_part, placer_part, speech_part};
    // Every command line, and the report of the panels' settings sent through them.
    main_commands command_part{text_part, session_part, *this, speech_part.control()};
    layout_reporter report{state, events, command_part};
    settings_view settings_part{*this, placer_part,           state, report,
                                audio, speech_part.control(), marks};
    main_input_host input_part{*this,       state,         session_part, command_part, text_part,
                               placer_part, settings_part, marks,        links_part,   speech_part};
    // The menu bar's handlers and the confirmation dialogs.
    main_menu menu_part{*this,         marks,      command_part, *this,      text_part,
                        settings_part, input_part, placer_part,  links_part, speech_part.control()};
    // What the server's "config" commands reach.
    main_panel_commands panel_command_part{placer_part, input_part};

    // The panels, created last (in the constructor) and gone first: the collaborators they were
    // wired to outlive them.
    main_window_parts panels;

    // The character's settings as the text router reads them.
    static int read_setting(setting which);

    wxDECLARE_EVENT_TABLE();
};
