// main_command_host: what the command processor reaches in the running program.
#include "app/main_command_host.h"

#include "app/command_line.h"
#include "app/scrollback_command.h"
#include "app/vorn_mw.h"
#include "config/config_directory.h"
#include "config/dconfig.h"
#include "net/game_connection.h"
#include "net/outgoing_buffer.h"
#include "panels/channels/vorn_channel_window.h"
#include "text/color_schemes.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "text/vorn_text_model.h"
#include "util/debug_log.h"

#include <cstdio>
#include <wx/string.h>

// Null when the frame has no main text window; the main_* methods below then do nothing or return
// an empty answer.
vorn_main_window* main_command_host::main_window() const {
    return mw.parts().main_text_window;
}

login_phase main_command_host::current_login_phase() {
    return mw.session().phase();
}

void main_command_host::main_set_ansi_codes(int code1, int code2) {
    mw.text().set_ansi_codes(code1, code2);
}

void main_command_host::begin_client_message() {
    mw.text().begin_client_message();
}

void main_command_host::send_to_server(const char* line) {
    ::send_to_server(line);
}

void main_command_host::shutdown() {
    mw.system_shutdown_handler();
}

std::string main_command_host::trust_server_key() {
    return mw.session().connection().trust_refused_key();
}

void main_command_host::speech_command(const char* argument) {
    mw.speech().control().command(argument);
}

void main_command_host::close_connection(const char* message) {
    mw.session().close(message);
}

void main_command_host::send_ping() {
    mw.session().send_ping();
}

void main_command_host::process_tagged_data(const char* name, const char* data, int length) {
    mw.process_tagged_data(name, data, length);
}

void main_command_host::socket_connect(int port) {
    mw.socket_connect(port);
}

bool main_command_host::is_connected() {
    return mw.session().connection().is_connected();
}

bool main_command_host::input_visible() {
    vorn_input_window* input = mw.parts().input_window;
    // Without an input window the input counts as visible; otherwise the line edit's visible mode
    // decides.
    return !input || input->line_edit().is_visible_mode();
}

bool main_command_host::local_echo_on() {
    return DConfig::get().get(setting::local_echo) != 0;
}

bool main_command_host::separator_on() {
    return DConfig::get().get(setting::cmd_separator) != 0;
}

const char* main_command_host::launcher_version() {
    return launcher_version_text();
}

const char* main_command_host::config_directory() {
    return vorn_client_config_directory();
}

void main_command_host::main_add_text(const char* text) {
    if (main_window())
        main_window()->add_text(text);
}

void main_command_host::main_reset_colors() {
    if (main_window())
        main_window()->reset_colors();
}

void main_command_host::main_refresh() {
    if (main_window())
        main_window()->refresh_text();
}

void main_command_host::main_follow_if_held() {
    if (main_window())
        main_window()->follow_if_held();
}

void main_command_host::main_clear() {
    if (main_window())
        main_window()->clear_display();
}

void main_command_host::main_fill_text(const char* text, int foreground_rgb, int background_rgb) {
    if (!main_window())
        return;
    // Written into the core as text kept out of the log, in the given foreground and background
    // colors.
    main_window()->core().add_unlogged_text(text, foreground_rgb, background_rgb);
}

// The fill wrote past the pane's own color: the pane's next text must not inherit the last
// random one.
void main_command_host::main_fill_done() {
    if (!main_window())
        return;
    // After the pane's own color is applied again, the view moves to the end and repaints so the
    // fill shows at once.
    main_window()->core().reapply_color();
    main_window()->scroll_to_end();
    main_window()->refresh_text();
}

int main_command_host::main_render_list_entries() {
    // 0 without a main text window; otherwise the core's run count narrowed to int.
    return main_window() ? (int)main_window()->core().run_count() : 0;
}

void main_command_host::show_history() {
    // Nothing is shown without an input window.
    if (vorn_input_window* input = mw.parts().input_window)
        input->line_edit().show_history();
}

// The channel window clears its displays once it exists.
void main_command_host::clear_channels() {
    mw.parts().channel_window->model().clear_channels();
}

void main_command_host::print_stdout(const char* text) {
    fputs(text, stdout);
    // Flushed at once so the text appears even when stdout is buffered, as when it is piped.
    fflush(stdout);
}

std::string main_command_host::scrollback(const char* argument) {
    vorn_main_window* pane = main_window();
    // Without a main text window the whole answer is this message.
    if (!pane)
        return "\nThere is no main text window.\n";
    ansi_display_core& core = pane->core();
    // scrollback_command judges the argument against the core's current use and ceiling; the
    // ceiling changes only when the answer says so, and the answer's message is returned either
    // way.
    const scrollback_answer answer =
        scrollback_command(argument, core.scrollback_use(), core.scrollback_ceiling());
    if (answer.change)
        core.set_scrollback_ceiling(answer.new_ceiling);
    return answer.message;
}

std::string main_command_host::record_sizes_text() {
    char buf[256];
    // Each size goes in a field five wide under a fixed label, four lines in all, within the
    // 256-byte buffer.
    snprintf(buf, sizeof buf,
             "size of vorn_textctrl_chunk %5d\nsize of vorn_textctrl_line  %5d\nsize of wxString "
             "           %5d\nsize of vorn_render_list    %5d\n",
             (int)sizeof(vorn_text_piece), (int)sizeof(vorn_textctrl_line), (int)sizeof(wxString),
             (int)sizeof(vorn_render_list));
    // The buffer is turned into the returned std::string before it goes out of scope.
    return buf;
}

int main_command_host::debug_level() {
    // The global debug level; the scope prefix here and in set_debug_level keeps it apart from the
    // member names.
    return ::debug_level;
}

void main_command_host::set_debug_level(int level) {
    ::debug_level = level;
}

bool main_command_host::debug_failed() {
    // Whether opening the debug log file failed, as the debug log reports it.
    return debug_logfile_failed();
}

const char* main_command_host::debug_path() {
    return debug_logfile_path();
}

bool main_command_host::debug_is_open() {
    return debug_logfile_is_open();
}

void main_command_host::debug_close() {
    // Closes the debug log file; debug_is_open reports the result afterwards.
    vorn_client_debug_logfile_close();
}

void main_command_host::debug_set_file(const char* path) {
    // The name is set first and the open is tried after it, so the try uses the new path;
    // debug_failed and debug_is_open tell how it went.
    vorn_client_set_debug_logfile_name(path);
    vorn_client_try_open_debug_logfile();
}
