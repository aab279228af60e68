// Client control commands: the command table, each row with its match rule, the phases and
// origins it is open to and its handler, and the small handlers themselves.
#include "app/client_commands.h"

#include "util/args.h"
#include "util/random.h"
#include "util/version.h"

#include <cstring>
#include <string>

namespace {

// Color codes of the client's own messages.
constexpr int bright_attribute = 1;
constexpr int color_yellow = 0x33, color_white = 0x37;

// Sets the pane's colors for one run: normal goes back to the pane's own colors, and each bright
// style sends bright_attribute with its color code. A value outside the three cases leaves the
// colors as they were.
void apply_style(command_pane& pane, message_style style) {
    switch (style) {
    case message_style::normal:
        pane.reset_colors();
        break;
    case message_style::bright_yellow:
        pane.set_ansi_codes(bright_attribute, color_yellow);
        break;
    case message_style::bright_white:
        pane.set_ansi_codes(bright_attribute, color_white);
        break;
    }
}

// Writes the echoed line as styled runs. It then resets the colors so the next text does not
// inherit the last run's style, and refreshes so the echo shows before the command's own output.
void local_echo(command_pane& pane, const char* line, bool separator_on) {
    write_styled(pane, local_echo_text(line, separator_on));
    pane.reset_colors();
    pane.refresh();
}

// ---------------------------------------------------------------- the handlers

void show_command_list(command_pane& pane) {
    // Reset first so the list is not drawn in the colors an earlier styled run left behind; the
    // lines are written as they stand, and no newline is added here.
    pane.reset_colors();
    for (int i = 0; i < command_list_line_count; i++)
        pane.add_text(command_list_lines[i]);
    pane.refresh();
}

// Sends break_text through the connection and calls follow_if_held on the pane; unlike most
// handlers it does not refresh.
void send_break(command_connection& connection, command_pane& pane) {
    connection.send(break_text);
    pane.follow_if_held();
}

// Builds the status text from the log's failed flag, level and path; both debug commands show it
// when they are given no argument.
std::string debug_status(debug_log_control& log) {
    const bool failed = log.failed();
    return debug_status_text(failed, log.level(), log.path());
}

// With an argument, the level is replaced and the change is reported: at level 2, "//debuglevel 5"
// sets 5 and prints the change from 2 to 5. A non-numeric argument reads as 0 and so sets level 0.
// Without an argument, the status and a hint are shown. Neither branch refreshes the pane.
void debug_level_command(command_pane& pane, debug_log_control& log, const char* argument) {
    if (argument) {
        const int old_level = log.level();
        const int new_level = decimal_argument(argument);
        log.set_level(new_level);
        pane.add_text("\n");
        pane.add_text(debug_level_changed_text(old_level, new_level).c_str());
        pane.add_text("\n");
        return;
    }
    pane.add_text(debug_status(log).c_str());
    pane.add_text("\n");
    pane.add_text(debug_level_hint_text);
    pane.add_text("\n");
}

void debug_filename_command(command_pane& pane, debug_log_control& log, const char* argument) {
    if (!argument) {
        pane.add_text(debug_status(log).c_str());
        pane.add_text("\n");
        pane.add_text(debug_filename_hint_text);
        pane.add_text("\n");
        return;
    }
    std::string old_path;
    bool had_old = false;
    if (const char* current = log.path()) {
        // The old path is copied into a string owned here before close and set_file run, so the
        // retry does not rest on the pointer path() returned. A longer path keeps only its first
        // max_remembered_debug_path characters.
        old_path.assign(current, strnlen(current, max_remembered_debug_path));
        had_old = true;
    }
    // The log is closed before the new file is set, and the new file counts as taken only if
    // is_open then reports it open.
    log.close();
    log.set_file(argument);

    // Four outcomes: changed (the new file opened), kept_old (it failed and the old one reopened),
    // lost_both (both failed), or failed_no_old (it failed and there was no old path to go back
    // to).
    debug_file_outcome outcome;
    if (log.is_open()) {
        outcome = debug_file_outcome::changed;
    } else if (had_old) {
        log.set_file(old_path.c_str());
        outcome = log.is_open() ? debug_file_outcome::kept_old : debug_file_outcome::lost_both;
    } else {
        outcome = debug_file_outcome::failed_no_old;
    }
    pane.add_text("\n");
    pane.add_text(debug_file_outcome_text(outcome));
    pane.add_text("\n");
}

// One channel of a random fill color, drawn with random_below against fill_color_bound.
int random_component() {
    return random_below(global_random, fill_color_bound);
}

void debug_fill(command_pane& pane, const std::function<void(const char*)>& print_stdout,
                const std::function<std::string()>& record_sizes) {
    // characters adds len + 1 for each word, the one being the word's separator; the newlines that
    // end the lines are not counted. Words of length 3 and 5 add 10.
    int characters = 0;
    for (int n = 0; n < fill_line_count; n++) {
        // A line gets no words when the draw is 0. len adds one to its draw, so a draw of 0 gives
        // a one-character word.
        const int words = random_below(global_random, fill_max_words);
        for (int w = 0; w < words; w++) {
            const int len = random_below(global_random, fill_max_length) + 1;
            // Three components are packed as (first << 16) | (second << 8) | third, so 0x12, 0x34
            // and 0x56 give 0x123456; the background is built the same way.
            const int fg =
                (random_component() << 16) | (random_component() << 8) | random_component();
            const int bg =
                (random_component() << 16) | (random_component() << 8) | random_component();
            pane.fill_text(fill_word(len).c_str(), fg, bg);
            characters += len + 1;
        }
        // Each line ends with a newline written white (0xFFFFFF) on black (0).
        pane.fill_text("\n", 0xFFFFFF, 0);
    }
    // The direct fill is ended before the summary goes through add_text and the pane is refreshed.
    pane.fill_done();
    pane.add_text(fill_summary_text(characters).c_str());
    pane.refresh();
    // Two statistics go to standard output through the callback: the record sizes first, then the
    // pane's run count after the fill.
    print_stdout(record_sizes().c_str());
    print_stdout(fill_render_list_text(pane.run_count()).c_str());
}

// A tagged message typed by the player ("//icons", "//soundtest") goes where the server's would.
void play_tag(command_kit& kit, const char* name, const char* argument) {
    // A null argument becomes an empty string, so strlen is valid and the tagged data is passed
    // with length 0.
    const char* data = argument ? argument : "";
    kit.tagged_data(name, data, (int)strlen(data));
    kit.pane.refresh();
}

// A message of the client's own, as one block in the main text window; the message is asked for
// once the block has begun.
template <class message_source>
void show_message(command_pane& pane, const message_source& message) {
    pane.begin_client_message();
    // The std::string that message() returns lives until the end of this statement, so its c_str
    // pointer stays valid while add_text runs.
    pane.add_text(message().c_str());
    pane.refresh();
}

// ---------------------------------------------------------------- the table

// How a row compares the first word of the line; a row without a word takes any line.
enum class match_rule { prefix_min, whole_word };

// The phases a row is open to; outside them the line goes on to the rows below.
enum class runs_in { always, playing, connected, disconnected };

// Whether a line the server wrote (a hint button's command) may reach the row: the client's own
// commands and offline words never run from it.
enum class open_to { client, any_origin };

// One dispatched line: the whole line as typed, and the argument that next_arg found in it, which
// points into that line or is null.
struct command_call {
    const char* line;
    const char* argument;
};
using command_handler = void (*)(command_kit& kit, const command_call& call);

// One table row: find_row reads its word, rule, min_len, phases and origins to pick it, and
// process_client_command calls its handler.
struct command_row {
    client_command command;
    // A null word makes the row take every line that its phases and origins let through.
    const char* word;
    match_rule rule;
    int min_len; // for prefix_min; 1 accepts any non-empty prefix
    runs_in phases;
    open_to origins;
    command_handler handler; // null: nothing to do
};

using cc = client_command;
// Short names so each table row stays compact.
constexpr match_rule prefix = match_rule::prefix_min, whole = match_rule::whole_word;

// Tested in this order; the first row that is open to the line and matches it decides.
constexpr command_row command_table[] = {
    {cc::command_list, "//commands", prefix, 3, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) { show_command_list(k.pane); }},
    {cc::keyboard_help, "//help", prefix, 3, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) { show_keyboard_help(k.pane, k.connection.phase()); }},
    {cc::version, "//version", prefix, 3, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) {
         show_version_screen(k.pane, k.connection, k.launcher_version(), k.config_directory());
     }},
    {cc::break_line, "//break", prefix, 3, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) { send_break(k.connection, k.pane); }},
    {cc::history, "//history", prefix, 3, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) {
         // Reached by "//hi" or longer: "//h" alone already matched "//help" above, since both
         // rows have min_len 3.
         k.input.show_history();
         k.pane.refresh();
     }},
    {cc::quit, "//quit", prefix, 6, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) { k.request_exit(); }},
    {cc::quit, "//exit", prefix, 6, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) { k.request_exit(); }},
    {cc::disconnect, "//disconnect", prefix, 6, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) {
         // With min_len 6, "//disc" and anything longer up to the full word match. For "//quit"
         // and "//exit", whose words are six characters long, only the full word matches.
         k.connection.close(disconnect_message);
         k.pane.refresh();
     }},
    {cc::clear, "//clear", prefix, 4, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) {
         // "//cl" is the shortest form, because "//c" was already taken by "//commands".
         k.pane.clear();
         k.pane.refresh();
     }},
    {cc::channel_clear, "//chanclear", prefix, 4, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) {
         // "//ch" and "//cc" are the shortest forms of the two channel-clear rows.
         k.clear_channels();
         k.pane.refresh();
     }},
    {cc::channel_clear, "//cclear", prefix, 4, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) {
         k.clear_channels();
         k.pane.refresh();
     }},
    {cc::ping, "kxping", whole, 0, runs_in::playing, open_to::client,
     [](command_kit& k, const command_call&) {
         // Both ping rows open only in the playing phase. At other times, while connected,
         // "kxping" and "//ping" fall through to send_line and go to the server as typed.
         k.connection.send_ping();
         k.pane.refresh();
     }},
    {cc::ping, "//ping", prefix, 3, runs_in::playing, open_to::client,
     [](command_kit& k, const command_call&) {
         k.connection.send_ping();
         k.pane.refresh();
     }},
    {cc::echo, "//echo", prefix, 3, runs_in::always, open_to::client,
     [](command_kit& k, const command_call& c) {
         // "//e" matches here, since "//exit" above needs all six characters.
         k.pane.add_text(echo_command_text(c.argument).c_str());
         k.pane.refresh();
     }},
    {cc::debug_level, "//debuglevel", prefix, 5, runs_in::always, open_to::client,
     [](command_kit& k, const command_call& c) {
         // Accepts "//deb" and longer. "//debug" also lands here, because it is a prefix of
         // "//debuglevel".
         debug_level_command(k.pane, k.debug_log, c.argument);
     }},
    {cc::debug_filename, "//debugfilename", prefix, 8, runs_in::always, open_to::client,
     [](command_kit& k, const command_call& c) {
         // Needs at least "//debugf"; "//debug" and shorter forms already matched "//debuglevel".
         debug_filename_command(k.pane, k.debug_log, c.argument);
     }},
    {cc::debug_fill, "//debugfill", whole, 0, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) {
         // Whole word only. "//debugfill" differs from "//debugfilename" at its eleventh
         // character, so it passes the prefix row above and matches here.
         debug_fill(k.pane, k.print_stdout, k.record_sizes);
     }},
    {cc::icons, "//icons", whole, 0, runs_in::always, open_to::client,
     [](command_kit& k, const command_call& c) { play_tag(k, "icons", c.argument); }},
    {cc::sound_test, "//soundtest", whole, 0, runs_in::always, open_to::client,
     [](command_kit& k, const command_call& c) { play_tag(k, "sound", c.argument); }},
    {cc::scrollback, "//scrollback", whole, 0, runs_in::always, open_to::client,
     [](command_kit& k, const command_call& c) {
         // scrollback receives the argument unparsed (null when there is none), and the text it
         // returns is the whole message.
         show_message(k.pane, [&] { return k.pane.scrollback(c.argument); });
     }},
    {cc::speech, "//speech", whole, 0, runs_in::always, open_to::client,
     [](command_kit& k, const command_call& c) {
         // speech receives the raw argument, which is null when the line holds only the command
         // word.
         k.speech(c.argument);
         k.pane.refresh();
     }},
    // Not in the command list: named only in the message of a refused server key.
    {cc::trust_server, "//trustserver", whole, 0, runs_in::always, open_to::client,
     [](command_kit& k, const command_call&) {
         show_message(k.pane, [&] { return k.connection.trust_refused_key(); });
     }},
    {cc::send_line, nullptr, whole, 0, runs_in::connected, open_to::any_origin,
     [](command_kit& k, const command_call& c) { k.connection.send(c.line); }},
    {cc::offline_connect, "connect", prefix, 1, runs_in::disconnected, open_to::client,
     [](command_kit& k, const command_call& c) {
         // While connected, every line is taken by the send_line row above, so these offline words
         // are only tried while disconnected. "c" alone is enough for "connect" (min_len 1), and
         // "connect" with no number, or "connect abc", asks for port 0.
         k.connection.connect(decimal_argument(c.argument));
     }},
    {cc::offline_connect, "restart", prefix, 2, runs_in::disconnected, open_to::client,
     [](command_kit& k, const command_call& c) {
         // Shortest forms: "re" for "restart" and "st" for "start"; "login" needs "logi".
         k.connection.connect(decimal_argument(c.argument));
     }},
    {cc::offline_connect, "start", prefix, 2, runs_in::disconnected, open_to::client,
     [](command_kit& k, const command_call& c) {
         k.connection.connect(decimal_argument(c.argument));
     }},
    {cc::offline_connect, "login", prefix, 4, runs_in::disconnected, open_to::client,
     [](command_kit& k, const command_call& c) {
         k.connection.connect(decimal_argument(c.argument));
     }},
    {cc::offline_quit, "quit", prefix, 3, runs_in::disconnected, open_to::client,
     [](command_kit& k, const command_call&) { k.request_exit(); }},
    {cc::offline_quit, "exit", prefix, 2, runs_in::disconnected, open_to::client,
     [](command_kit& k, const command_call&) { k.request_exit(); }},
    {cc::ignored, nullptr, whole, 0, runs_in::disconnected, open_to::any_origin, nullptr},
};

// Decides whether a row's phases admit the line: playing looks only at the login phase, while
// connected and disconnected look only at the connected flag.
bool phase_open(runs_in phases, login_phase phase, bool connected) {
    switch (phases) {
    case runs_in::always:
        return true;
    case runs_in::playing:
        return phase == login_phase::playing;
    case runs_in::connected:
        return connected;
    case runs_in::disconnected:
        return !connected;
    }
    // Reached only for a value outside the four runs_in cases.
    return false;
}

// A row without a word matches anything. whole_word needs arg_equal on the line's first word;
// prefix_min needs that word to be a prefix of row.word at least min_len characters long.
bool row_matches(const char* line, const command_row& row) {
    if (!row.word)
        return true;
    if (row.rule == match_rule::whole_word)
        return arg_equal(line, row.word) != 0;
    return arg_prefix_min(line, row.word, row.min_len) != 0;
}

// The row that decides the line; every line reaches one, since the last rows take any line
// while connected or disconnected.
const command_row& find_row(const char* line, login_phase phase, bool connected,
                            command_origin origin) {
    // For a server line every open_to::client row is skipped, so only send_line (while connected)
    // or the ignored row (while disconnected) can take it.
    for (const command_row& row : command_table) {
        if (origin == command_origin::server && row.origins == open_to::client)
            continue;
        if (phase_open(row.phases, phase, connected) && row_matches(line, row))
            return row;
    }
    // Not reached with the present rows, since send_line and ignored together cover both connected
    // and disconnected for any origin. It returns the last row, ignored, so every path has a
    // value.
    return command_table[sizeof command_table / sizeof command_table[0] - 1];
}

} // namespace

client_command_match recognise_client_command(const char* line, login_phase phase, bool connected,
                                              command_origin origin) {
    client_command_match m;
    if (!line)
        line = "";
    // The argument is taken from the line itself; the chosen row only supplies the command.
    m.argument = next_arg(line);
    m.command = find_row(line, phase, connected, origin).command;
    return m;
}

int decimal_argument(const char* argument) {
    int value = 0;
    // A failed conversion gives 0, whatever arg_to_int left in value.
    if (!arg_to_int(argument, &value))
        return 0;
    return value;
}

// Each run sets its style before its text, so colors change at run borders. The last run's style
// stays in force afterwards until later text or the caller changes it.
void write_styled(command_pane& pane, const std::vector<styled_text>& runs) {
    for (const styled_text& run : runs) {
        apply_style(pane, run.style);
        pane.add_text(run.text.c_str());
    }
}

void show_keyboard_help(command_pane& pane, login_phase phase) {
    // The message block is opened before the help text for the given phase is written.
    pane.begin_client_message();
    write_styled(pane, keyboard_help_text(phase));
    pane.refresh();
}

void show_version_screen(command_pane& pane, command_connection& connection,
                         const char* launcher_version, const char* config_directory) {
    pane.begin_client_message();
    // Whether the server is asked for its version depends on the connected flag and the login
    // phase; the screen text is given the same answer.
    const bool ask = version_asks_server(connection.connected(), connection.phase());
    write_styled(pane,
                 version_screen_text(client_version, launcher_version, config_directory, ask));
    pane.refresh();
    // The request goes out only after the screen is written and refreshed.
    if (ask)
        connection.send("version");
}

// Every line takes one path: echo if wanted, then find_row with the connection's current phase,
// connected flag and the origin, then that row's handler.
void process_client_command(command_kit& kit, const char* line, bool echo, command_origin origin) {
    if (!line)
        line = "";
    // Echo comes first so the typed line appears before any output the handler writes.
    // local_echo_wanted weighs the caller's echo flag, the input's local echo setting and whether
    // typing is shown.
    if (local_echo_wanted(echo, kit.input.local_echo_on(), kit.input.typing_shown()))
        local_echo(kit.pane, line, kit.input.separator_on());

    const login_phase phase = kit.connection.phase();
    const command_row& row = find_row(line, phase, kit.connection.connected(), origin);
    // The ignored row has no handler, so a line only that row takes is dropped here. The handler
    // gets the line and the argument next_arg finds in it.
    if (row.handler)
        row.handler(kit, {line, next_arg(line)});
}
