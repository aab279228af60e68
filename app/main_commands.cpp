// main_commands: the commands' pieces over the main text window, the session, the input line and
// the debug log.
#include "app/main_commands.h"

#include "app/command_line.h"
#include "app/game_session.h"
#include "app/scrollback_command.h"
#include "app/speech_control.h"
#include "app/text_path.h"
#include "config/config_directory.h"
#include "config/dconfig.h"
#include "net/game_connection.h"
#include "net/outgoing_buffer.h"
#include "panels/channels/channel_model.h"
#include "text/vorn_line_edit.h"
#include "text/vorn_main_window.h"
#include "text/vorn_text_model.h"
#include "util/debug_log.h"

#include <cstdio>
#include <wx/string.h>

namespace {

// The sizes of the text records, which the fill test lists before the render-list count.
std::string record_sizes_text() {
    // The 256 bytes hold the four labelled lines. %5d pads each size to at least five columns so
    // the numbers line up; a size of 48 prints as "   48". snprintf cuts the text short rather
    // than writing past buf.
    char buf[256];
    snprintf(buf, sizeof buf,
             "size of vorn_textctrl_chunk %5d\nsize of vorn_textctrl_line  %5d\nsize of wxString "
             "           %5d\nsize of vorn_render_list    %5d\n",
             (int)sizeof(vorn_text_piece), (int)sizeof(vorn_textctrl_line), (int)sizeof(wxString),
             (int)sizeof(vorn_render_list));
    // The text is copied into the returned std::string, so the stack buffer going out of scope
    // does not matter.
    return buf;
}

void print_stdout(const char* text) {
    fputs(text, stdout);
    // Flushed at once, so the text appears even when stdout is buffered, for example when
    // redirected to a file.
    fflush(stdout);
}

} // namespace

// kit is declared last, so pane_part, connection_part, input_part, log_part and channels already
// exist when kit binds to them. The lambdas capture exit, text and speech by reference, so those
// objects must outlive this one.
main_commands::main_commands(text_path& text, game_session& session, exit_request& exit,
                             speech_control& speech)
    : pane_part(text), connection_part(session),
      input_part(text), kit{pane_part,
                            connection_part,
                            input_part,
                            log_part,
                            [&exit] { exit.request_exit(); },
                            [&text](const char* name, const char* data, int length) {
                                text.process_tagged_data(name, data, length);
                            },
                            [&speech](const char* argument) { speech.command(argument); },
                            [this] {
                                // channels is read when the command runs, not when kit is built. A
                                // later set_channels still takes effect, and clearing is skipped
                                // while it is null.
                                if (channels)
                                    channels->clear_channels();
                            },
                            launcher_version_text,
                            vorn_client_config_directory,
                            print_stdout,
                            record_sizes_text} {}

void main_commands::process_command(const char* line, bool echo, command_origin origin) {
    // Every line goes through process_client_command with the same kit. The handlers reach the
    // program only through kit's parts and callbacks.
    process_client_command(kit, line, echo, origin);
}

// ---------------------------------------------------------------- the main text window

void main_commands::main_text_pane::begin_client_message() {
    // Forwarded even before the main text window exists, unlike the writes below, which need the
    // window.
    text.begin_client_message();
}

void main_commands::main_text_pane::add_text(const char* line) {
    // The window is fetched anew on each call and never cached. Writes made before it exists are
    // dropped.
    if (vorn_main_window* main = text.main_window())
        main->add_text(line);
}

void main_commands::main_text_pane::set_ansi_codes(int attribute, int color_code) {
    // Forwarded to text_path whether or not the window exists.
    text.set_ansi_codes(attribute, color_code);
}

void main_commands::main_text_pane::reset_colors() {
    if (vorn_main_window* main = text.main_window())
        main->reset_colors();
}

void main_commands::main_text_pane::refresh() {
    if (vorn_main_window* main = text.main_window())
        main->refresh_text();
}

void main_commands::main_text_pane::follow_if_held() {
    if (vorn_main_window* main = text.main_window())
        main->follow_if_held();
}

void main_commands::main_text_pane::clear() {
    if (vorn_main_window* main = text.main_window())
        main->clear_display();
}

void main_commands::main_text_pane::fill_text(const char* line, int foreground_rgb,
                                              int background_rgb) {
    if (vorn_main_window* main = text.main_window())
        main->core().add_unlogged_text(line, foreground_rgb, background_rgb);
}

// The fill wrote past the pane's own color: the pane's next text must not inherit the last
// random one.
void main_commands::main_text_pane::fill_done() {
    vorn_main_window* main = text.main_window();
    if (!main)
        return;
    // The pane's own color is restored first, then the view scrolls to the end and repaints. This
    // way the repaint shows the bottom with the right color state.
    main->core().reapply_color();
    main->scroll_to_end();
    main->refresh_text();
}

int main_commands::main_text_pane::run_count() {
    vorn_main_window* main = text.main_window();
    // 0 when there is no window. The core's count is cast to int for the interface.
    return main ? (int)main->core().run_count() : 0;
}

std::string main_commands::main_text_pane::scrollback(const char* argument) {
    vorn_main_window* main = text.main_window();
    if (!main)
        return "\nThere is no main text window.\n";
    ansi_display_core& core = main->core();
    // scrollback_command works out the reply from the current use and ceiling. The ceiling is
    // changed only when answer.change is set, but the message is returned either way.
    const scrollback_answer answer =
        scrollback_command(argument, core.scrollback_use(), core.scrollback_ceiling());
    if (answer.change)
        core.set_scrollback_ceiling(answer.new_ceiling);
    return answer.message;
}

// ---------------------------------------------------------------- the session

login_phase main_commands::session_connection::phase() {
    return session.phase();
}

bool main_commands::session_connection::connected() {
    return session.connection().is_connected();
}

void main_commands::session_connection::send(const char* line) {
    ::send_to_server(line);
}

void main_commands::session_connection::connect(int port) {
    session.connect(port);
}

void main_commands::session_connection::close(const char* message) {
    session.close(message);
}

void main_commands::session_connection::send_ping() {
    session.send_ping();
}

std::string main_commands::session_connection::trust_refused_key() {
    return session.connection().trust_refused_key();
}

// ---------------------------------------------------------------- the input line

bool main_commands::input_line::typing_shown() {
    vorn_line_edit* edit = text.line_edit();
    // With no input line yet, typing counts as shown.
    return !edit || edit->is_visible_mode();
}

bool main_commands::input_line::local_echo_on() {
    // Any nonzero stored value means on.
    return DConfig::get().get(setting::local_echo) != 0;
}

bool main_commands::input_line::separator_on() {
    return DConfig::get().get(setting::cmd_separator) != 0;
}

void main_commands::input_line::show_history() {
    if (vorn_line_edit* edit = text.line_edit())
        edit->show_history();
}

// ---------------------------------------------------------------- the debug log

int main_commands::process_debug_log::level() {
    // The level is the process-wide global, so every process_debug_log instance reads and writes
    // the same value.
    return ::debug_level;
}

void main_commands::process_debug_log::set_level(int level) {
    ::debug_level = level;
}

bool main_commands::process_debug_log::failed() {
    return debug_logfile_failed();
}

const char* main_commands::process_debug_log::path() {
    return debug_logfile_path();
}

bool main_commands::process_debug_log::is_open() {
    return debug_logfile_is_open();
}

void main_commands::process_debug_log::close() {
    vorn_client_debug_logfile_close();
}

void main_commands::process_debug_log::set_file(const char* path) {
    // The name is set before opening, so the open attempt uses the new path. Whether it worked is
    // seen afterwards through failed() and is_open().
    vorn_client_set_debug_logfile_name(path);
    vorn_client_try_open_debug_logfile();
}
