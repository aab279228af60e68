// process_client_command: local echo, the command table's actions and their messages.
#include "app/command_processor.h"

#include "app/client_commands.h"
#include "util/random.h"
#include "util/version.h"

#include <cstring>
#include <string>

namespace {

// Color codes of the client's own messages.
constexpr int bright_attribute = 1;
constexpr int color_yellow = 0x33, color_white = 0x37;

// Maps a run's style to host color calls: normal resets, and each bright style sends
// bright_attribute with its color code.
void apply_style(command_host& host, message_style style) {
    switch (style) {
    case message_style::normal:
        host.main_reset_colors();
        break;
    case message_style::bright_yellow:
        host.main_set_ansi_codes(bright_attribute, color_yellow);
        break;
    case message_style::bright_white:
        host.main_set_ansi_codes(bright_attribute, color_white);
        break;
    }
}

// Writes the echo as styled runs, then resets so the following text does not keep the echo's
// colors, then refreshes.
void local_echo(command_host& host, const char* line) {
    write_styled(host, local_echo_text(line, host.separator_on()));
    host.main_reset_colors();
    host.main_refresh();
}

void command_list(command_host& host) {
    // Reset first so the command list is not drawn in an earlier run's colors.
    host.main_reset_colors();
    for (int i = 0; i < command_list_line_count; i++)
        host.main_add_text(command_list_lines[i]);
    host.main_refresh();
}

// Status from the host's failed flag, level and path, shown by both debug commands when they have
// no argument.
std::string debug_status(command_host& host) {
    const bool failed = host.debug_failed();
    return debug_status_text(failed, host.debug_level(), host.debug_path());
}

// With an argument, "//debuglevel 5" at level 2 sets 5 and reports the change from 2 to 5; a
// non-number sets 0. Without one, the status and a hint are shown.
void debug_level_command(command_host& host, const char* argument) {
    if (argument) {
        const int old_level = host.debug_level();
        const int new_level = decimal_argument(argument);
        host.set_debug_level(new_level);
        host.main_add_text("\n");
        host.main_add_text(debug_level_changed_text(old_level, new_level).c_str());
        host.main_add_text("\n");
        return;
    }
    host.main_add_text(debug_status(host).c_str());
    host.main_add_text("\n");
    host.main_add_text(debug_level_hint_text);
    host.main_add_text("\n");
}

void debug_filename_command(command_host& host, const char* argument) {
    if (!argument) {
        host.main_add_text(debug_status(host).c_str());
        host.main_add_text("\n");
        host.main_add_text(debug_filename_hint_text);
        host.main_add_text("\n");
        return;
    }
    std::string old_path;
    bool had_old = false;
    if (const char* current = host.debug_path()) {
        // Copied before debug_close and debug_set_file run, so the retry does not rest on the
        // pointer debug_path returned; the copy is capped at max_remembered_debug_path characters.
        old_path.assign(current, strnlen(current, max_remembered_debug_path));
        had_old = true;
    }
    host.debug_close();
    host.debug_set_file(argument);

    debug_file_outcome outcome;
    // changed when the new file opened. Otherwise the old path is retried, giving kept_old or
    // lost_both, or failed_no_old when there was no old path.
    if (host.debug_is_open()) {
        outcome = debug_file_outcome::changed;
    } else if (had_old) {
        host.debug_set_file(old_path.c_str());
        outcome =
            host.debug_is_open() ? debug_file_outcome::kept_old : debug_file_outcome::lost_both;
    } else {
        outcome = debug_file_outcome::failed_no_old;
    }
    host.main_add_text("\n");
    host.main_add_text(debug_file_outcome_text(outcome));
    host.main_add_text("\n");
}

int random_component() {
    return random_below(global_random, fill_color_bound);
}

// Fills the main window with fill_line_count lines of random words in random packed colors,
// counting each word's length plus one separator. The count goes into the window; the record sizes
// and render-list entries go to standard output.
void debug_fill(command_host& host) {
    int characters = 0;
    std::string line;
    for (int n = 0; n < fill_line_count; n++) {
        const int words = random_below(global_random, fill_max_words);
        for (int w = 0; w < words; w++) {
            const int len = random_below(global_random, fill_max_length) + 1;
            const int fg =
                (random_component() << 16) | (random_component() << 8) | random_component();
            const int bg =
                (random_component() << 16) | (random_component() << 8) | random_component();
            host.main_fill_text(fill_word(len).c_str(), fg, bg);
            characters += len + 1;
        }
        host.main_fill_text("\n", 0xFFFFFF, 0);
    }
    // The direct fill is ended before the summary text goes through main_add_text.
    host.main_fill_done();
    host.main_add_text(fill_summary_text(characters).c_str());
    host.main_refresh();
    host.print_stdout(host.record_sizes_text().c_str());
    host.print_stdout(fill_render_list_text(host.main_render_list_entries()).c_str());
}

} // namespace

// Style is applied per run before its text; nothing resets after the last run.
void write_styled(command_host& host, const std::vector<styled_text>& runs) {
    for (const styled_text& run : runs) {
        apply_style(host, run.style);
        host.main_add_text(run.text.c_str());
    }
}

void show_keyboard_help(command_host& host) {
    host.begin_client_message();
    write_styled(host, keyboard_help_text(host.current_login_phase()));
    host.main_refresh();
}

void show_version_screen(command_host& host) {
    host.begin_client_message();
    // The server is asked for its version only when version_asks_server says so for the connected
    // flag and phase, and only after the screen is refreshed.
    const bool ask = version_asks_server(host.is_connected(), host.current_login_phase());
    write_styled(host, version_screen_text(client_version, host.launcher_version(),
                                           host.config_directory(), ask));
    host.main_refresh();
    if (ask)
        host.send_to_server("version");
}

void process_client_command(command_host& host, const char* line, bool echo,
                            command_origin origin) {
    if (!line)
        line = "";
    // Echo happens before anything else, server lines included.
    if (local_echo_wanted(echo, host.local_echo_on(), host.input_visible()))
        local_echo(host, line);

    // A server must not make the client change its debug file, disconnect or quit: what it
    // labels a button with is only ever sent back to it.
    if (origin == command_origin::server) {
        if (host.is_connected())
            host.send_to_server(line);
        return;
    }

    // Only the client's own lines get here, so recognition uses the default client origin.
    const client_command_match m =
        recognise_client_command(line, host.current_login_phase(), host.is_connected());
    const char* argument = m.argument;
    switch (m.command) {
    case client_command::command_list:
        command_list(host);
        break;
    case client_command::keyboard_help:
        show_keyboard_help(host);
        break;
    case client_command::version:
        show_version_screen(host);
        break;
    case client_command::break_line:
        // Sends break_text and follows the main window if it is held, without a refresh.
        host.send_to_server(break_text);
        host.main_follow_if_held();
        break;
    case client_command::history:
        host.show_history();
        host.main_refresh();
        break;
    case client_command::quit:
    // Both quit commands, online and offline, shut the program down.
    case client_command::offline_quit:
        host.shutdown();
        break;
    case client_command::disconnect:
        host.close_connection(disconnect_message);
        host.main_refresh();
        break;
    case client_command::clear:
        host.main_clear();
        host.main_refresh();
        break;
    case client_command::channel_clear:
        host.clear_channels();
        host.main_refresh();
        break;
    case client_command::ping:
        host.send_ping();
        host.main_refresh();
        break;
    case client_command::echo:
        host.main_add_text(echo_command_text(argument).c_str());
        host.main_refresh();
        break;
    case client_command::debug_level:
        debug_level_command(host, argument);
        break;
    case client_command::debug_filename:
        debug_filename_command(host, argument);
        break;
    case client_command::debug_fill:
        debug_fill(host);
        break;
    case client_command::icons:
    // Icons and sound test share one path: the tag name follows the command, and a null argument
    // is passed as empty data of length 0.
    case client_command::sound_test: {
        const char* data = argument ? argument : "";
        host.process_tagged_data(m.command == client_command::icons ? "icons" : "sound", data,
                                 (int)strlen(data));
        host.main_refresh();
        break;
    }
    case client_command::speech:
        host.speech_command(argument);
        host.main_refresh();
        break;
    // The message block begins before scrollback or trust_server_key is called, and the text they
    // return follows it.
    case client_command::scrollback:
        host.begin_client_message();
        host.main_add_text(host.scrollback(argument).c_str());
        host.main_refresh();
        break;
    case client_command::trust_server:
        host.begin_client_message();
        host.main_add_text(host.trust_server_key().c_str());
        host.main_refresh();
        break;
    case client_command::send_line:
        // The whole line as typed, first word included.
        host.send_to_server(line);
        break;
    case client_command::offline_connect:
        // A non-numeric port reads as 0.
        host.socket_connect(decimal_argument(argument));
        break;
    // Lines no other row takes while disconnected: nothing happens beyond the echo.
    case client_command::ignored:
        break;
    }
}
