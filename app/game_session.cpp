// game_session: a connection's start and end, the login, and the pings the client sends.
#include "app/game_session.h"
#include "util/main_loop_waiting.h"

#include "app/session_events.h"
#include "app/session_state.h"
#include "app/text_path.h"
#include "app/window_roles.h"
#include "build_settings.h"
#include "config/dconfig.h"
#include "text/color_schemes.h"
#include "text/command_history.h"
#include "util/debug_log.h"

#include "util/fixed_string.h"
#include <wx/frame.h>
#include <wx/timer.h>

game_session::game_session(wxFrame& frame, wxTimer& ping_timer, session_state& state,
                           session_events& events, text_path& text, layout_request& layout,
                           client_voice& voice)
    : frame(frame), ping_timer(ping_timer), state(state), events(events), text(text),
      layout(layout), voice(voice),
      link(new game_connection(*this, KESTREL_GAME_HOST, KESTREL_GAME_PORT)),
      watch(new connection_watch(*this, system_session_clock())) {
    ping_watch.Start();
}

game_session::~game_session() = default;

login_phase game_session::phase() const {
    return state.phase();
}

bool game_session::playing() const {
    return state.playing();
}

void game_session::set_login_phase(login_phase new_phase) {
    state.set_phase(new_phase);
}

const char* game_session::identity() const {
    return DConfig::get().get_uuid();
}

void game_session::use_clock(const session_clock& clock) {
    watch.reset(new connection_watch(*this, clock));
}

void game_session::connect(int port) {
    watch->player_took_over();
    link->connect(port, identity());
}

void game_session::close(const char* message) {
    watch->player_took_over();
    link->close(message);
}

void game_session::send_ping() {
    watch->send_ping();
}

bool game_session::reconnect_wanted() const {
    return DConfig::get().get(setting::reconnect_when_lost) != 0;
}

void game_session::say(const std::string& line) {
    say_connection_change(line.c_str(), shown_as::client_line);
}

// A ping went out out of turn: the timer counts its period from now, at the period it has.
void game_session::restart_ping_timer() {
    ping_timer.Start();
}

void game_session::connecting() {
    events.connecting();
    // Text of a diversion the last connection left open must not go to a hidden tab.
    text.router().end_channel_divert();
    // A try of the watch's own was said in its one line.
    if (!watch->trying())
        say_connection_change("Connecting to server...", shown_as::connecting);
}

void game_session::connected() {
    text.reset_decoder();
    watch->connected();
    events.connected();
    text.input_line_phase(history_set_connected, false);
    // On screen the server's greeting shows it; a player who listens hears it.
    say_connection_change("Connected to server.", shown_as::not_shown);
    frame.Refresh();
}

void game_session::received(const char* data, int length) {
    watch->received();
    text.process_socket_data(data, length);
}

bool game_session::others_waiting() {
    return main_loop_has_waiting_events();
}

// Color codes of the client's own messages: attribute 0 normal or 1 bright, color 0x3N.
constexpr int normal_attribute = 0, bright_attribute = 1;
constexpr int white_code = 0x37, yellow_code = 0x33;

void game_session::closed(const char* message, close_reason why) {
    const bool logged_off = state.phase() == login_phase::logged_off;
    // A try that failed with more to come is said by the next one's line.
    const bool quiet =
        why == close_reason::connect_failed && watch->trying() && watch->more_tries_to_come();
    text.reset_decoder();
    state.set_phase(login_phase::not_logged_in);
    frame.SetTitle("Mire Vale");
    events.closed();
    // A connection that ends during password entry never sends the echo back on: the line must
    // not stay invisible.
    text.input_line_phase(history_set_disconnected, true);

    if (!quiet)
        say_connection_change(message, shown_as::closing);

    layout.layout();
    frame.Refresh();
    watch->closed(why, logged_off);
}

void game_session::write_closing_block(const char* message) {
    text.set_ansi_codes(normal_attribute, white_code);
    text.write_main_text("\n\n");
    text.write_main_text(message);
    text.write_main_text("\n\n");
    text.write_main_text("To log in again, type '");
    text.set_ansi_codes(bright_attribute, yellow_code);
    text.write_main_text("connect");
    text.set_ansi_codes(normal_attribute, white_code);
    text.write_main_text("' or use the ");
    text.set_ansi_codes(bright_attribute, yellow_code);
    text.write_main_text("File / Connect");
    text.set_ansi_codes(normal_attribute, white_code);
    text.write_main_text(" menu option.\n");
    text.write_main_text("\n");
}

void game_session::say_connection_change(const char* line, shown_as how) {
    if (!line)
        return;
    vorn_log_if(log_errors, "game_session - %s\n", line);
    switch (how) {
    case shown_as::not_shown:
        break;
    case shown_as::client_line:
        text.begin_client_message();
        text.write_main_text(line);
        text.write_main_text("\n");
        break;
    case shown_as::connecting:
        text.begin_client_message();
        text.write_main_text("\n");
        text.write_main_text(line);
        text.write_main_text("\n");
        break;
    case shown_as::closing:
        write_closing_block(line);
        break;
    }
    voice.say_client_line(line);
}

void game_session::login(const char* name) {
    if (name && *name) {
        frame.SetTitle(wxString("Mire Vale - Player ") + wxString::FromUTF8(name));
        DConfig::get().login(name);
        select_color_scheme(DConfig::get().get(setting::font_colors_setting));
    }
    state.set_phase(login_phase::playing);
    events.logged_in();
    text.input_line_phase(history_set_logged_in, true);
    layout.layout();
    frame.Refresh();
}

void game_session::set_uuid(const char* data) {
    DConfig::get().set_uuid(data);
}

void game_session::ping_answer() {
    const long ms = (long)(ping_watch.TimeInMicro().GetValue() / 1000);
    vorn_log_if(log_verbose, "vorn_mw - ping answered after %ld ms.\n", ms);
    events.ping_answered(ms);
}
