// Client control commands: the command table's rules and order, the local echo and the texts.
#include "app/client_commands.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using cc = client_command;

constexpr login_phase logged_out = login_phase::not_logged_in;
constexpr login_phase playing = login_phase::playing;

// One row of the table: the three inputs recognise_client_command takes (line, login phase,
// connected) and the command and argument it must return for them.
struct table_case {
    const char* line;
    login_phase phase;
    bool connected;
    cc expected;
    const char* argument; // null when there is none
};

// Every row's match rule, abbreviations at and below their minimum, case folding and the order
// of testing.
const table_case table_cases[] = {
    // Row 1-5: prefixes of at least three characters.
    {"//commands", playing, true, cc::command_list, nullptr},
    {"//c", playing, true, cc::command_list, nullptr},
    {"//COMM extra", logged_out, false, cc::command_list, "extra"},
    {"//", playing, true, cc::send_line, nullptr},
    {"//commandsx", playing, true, cc::send_line, nullptr},
    {"//h", playing, true, cc::keyboard_help, nullptr},
    {"//HeLp", logged_out, false, cc::keyboard_help, nullptr},
    {"//v", playing, true, cc::version, nullptr},
    {"//b", playing, true, cc::break_line, nullptr},
    {"//hi", playing, true, cc::history, nullptr},
    {"//hel", playing, true, cc::keyboard_help, nullptr},
    // Row 6: the whole word only.
    {"//quit", playing, true, cc::quit, nullptr},
    {"//EXIT", logged_out, false, cc::quit, nullptr},
    {"//qui", playing, true, cc::send_line, nullptr},
    {"//qui", logged_out, false, cc::ignored, nullptr},
    {"//ex", playing, true, cc::send_line, nullptr},
    // Row 7: at least six characters.
    {"//disc", playing, true, cc::disconnect, nullptr},
    {"//dis", playing, true, cc::send_line, nullptr},
    // Row 8 and 9: at least four characters.
    {"//cl", playing, true, cc::clear, nullptr},
    {"//Clear", playing, true, cc::clear, nullptr},
    {"//ch", playing, true, cc::channel_clear, nullptr},
    {"//chanclear", playing, true, cc::channel_clear, nullptr},
    {"//cc", playing, true, cc::channel_clear, nullptr},
    {"//cclear", logged_out, false, cc::channel_clear, nullptr},
    // Row 10: only while playing; otherwise the rows below decide.
    {"//p", playing, true, cc::ping, nullptr},
    {"kxping", playing, true, cc::ping, nullptr},
    {"KXPING now", playing, false, cc::ping, "now"},
    {"kxpin", playing, true, cc::send_line, nullptr},
    {"//p", login_phase::creating, true, cc::send_line, nullptr},
    {"kxping", logged_out, false, cc::ignored, nullptr},
    // Row 11: the argument is the rest of the line after the first word's blanks.
    {"//e", playing, true, cc::echo, nullptr},
    {"//echo   hello  there ", playing, true, cc::echo, "hello  there "},
    {"//echo\thi", playing, true, cc::echo, "hi"},
    // Rows 12-13: the abbreviations that reach them.
    {"//debug", playing, true, cc::debug_level, nullptr},
    {"//deb 7", playing, true, cc::debug_level, "7"},
    {"//de", playing, true, cc::send_line, nullptr},
    {"//debugfile log.txt", playing, true, cc::debug_filename, "log.txt"},
    {"//debugf", playing, true, cc::debug_filename, nullptr},
    {"//DEBUGFILENAME", playing, true, cc::debug_filename, nullptr},
    // Rows 14-16: whole words.
    {"//debugfill", playing, true, cc::debug_fill, nullptr},
    {"//debugfil", playing, true, cc::debug_filename, nullptr},
    {"//icons a b", playing, true, cc::icons, "a b"},
    {"//icon", playing, true, cc::send_line, nullptr},
    {"//SoundTest bell", logged_out, false, cc::sound_test, "bell"},
    {"//sound", playing, true, cc::send_line, nullptr},
    {"//speech", logged_out, false, cc::speech, nullptr},
    {"//SPEECH on", playing, true, cc::speech, "on"},
    {"//speec on", playing, true, cc::send_line, "on"},
    // Row 17: anything else while connected goes out unchanged, offline words included.
    {"c 4000", playing, true, cc::send_line, "4000"},
    {"quit", logged_out, true, cc::send_line, nullptr},
    {"", playing, true, cc::send_line, nullptr},
    {" //help", playing, true, cc::send_line, nullptr}, // a leading blank is an empty first word
    // Rows 18-20: the words that work while disconnected.
    {"c 4000", logged_out, false, cc::offline_connect, "4000"},
    {"CONNECT", logged_out, false, cc::offline_connect, nullptr},
    {"connectx", logged_out, false, cc::ignored, nullptr},
    {"re", logged_out, false, cc::offline_connect, nullptr},
    {"r", logged_out, false, cc::ignored, nullptr},
    {"st 23", logged_out, false, cc::offline_connect, "23"},
    {"s", logged_out, false, cc::ignored, nullptr},
    {"logi", logged_out, false, cc::offline_connect, nullptr},
    {"log", logged_out, false, cc::ignored, nullptr},
    {"qui", logged_out, false, cc::offline_quit, nullptr},
    {"qu", logged_out, false, cc::ignored, nullptr},
    {"ex", logged_out, false, cc::offline_quit, nullptr},
    {"e", logged_out, false, cc::ignored, nullptr},
    {"say hello", logged_out, false, cc::ignored, "hello"},
    {"", logged_out, false, cc::ignored, nullptr},
};

// The rows are checked in this order to pin both each rule and which row wins; for example "//hi"
// must reach history rather than keyboard_help, and "//debugfil" must reach debug_filename because
// debug_fill takes only the whole word.
TEST(ClientCommands, TableRowsInOrder) {
    for (const table_case& c : table_cases) {
        // Inside a loop a failed EXPECT names no row, so each failure is labelled with the line,
        // the phase as its integer value and whether the row is connected.
        SCOPED_TRACE(std::string("line \"") + c.line + "\" phase " + std::to_string((int)c.phase) +
                     (c.connected ? " connected" : " disconnected"));
        // Called without an origin, unlike the server test below, which passes
        // command_origin::server as a fourth argument.
        client_command_match m = recognise_client_command(c.line, c.phase, c.connected);
        EXPECT_EQ(m.command, c.expected);
        // A null argument is printed as "(none)" on both sides, so a row expecting null fails if
        // the match gives any string, even an empty one, and a mismatch prints readably;
        // "//commandsx", for instance, must give no argument at all.
        EXPECT_EQ(std::string(m.argument ? m.argument : "(none)"),
                  std::string(c.argument ? c.argument : "(none)"));
    }
}

// A line the server wrote passes over every row only the client's own lines reach: it is sent
// while connected and ignored otherwise, whatever it looks like.
TEST(ClientCommands, ServerLinesReachOnlyTheRowsOpenToThem) {
    // Lines that would be quit, ping, debug_filename, offline_connect and offline_quit if typed;
    // with the server origin each falls to send_line or ignored, yet the argument is still split
    // off the first word, as "4000" and "/etc/passwd" show.
    const table_case cases[] = {
        {"//quit", playing, true, cc::send_line, nullptr},
        {"kxping", playing, true, cc::send_line, nullptr},
        {"//debugfilename /etc/passwd", playing, true, cc::send_line, "/etc/passwd"},
        {"//quit", logged_out, false, cc::ignored, nullptr},
        {"connect 4000", logged_out, false, cc::ignored, "4000"},
        {"quit", logged_out, false, cc::ignored, nullptr},
    };
    for (const table_case& c : cases) {
        SCOPED_TRACE(std::string("line \"") + c.line + "\"");
        // Same three inputs as the table rows; only the fourth argument differs.
        const client_command_match m =
            recognise_client_command(c.line, c.phase, c.connected, command_origin::server);
        EXPECT_EQ(m.command, c.expected);
        EXPECT_EQ(std::string(m.argument ? m.argument : "(none)"),
                  std::string(c.argument ? c.argument : "(none)"));
    }
}

// A null line behaves like the empty-line rows of the table: sent while connected, ignored while
// disconnected.
TEST(ClientCommands, NullLineIsEmpty) {
    EXPECT_EQ(recognise_client_command(nullptr, playing, true).command, cc::send_line);
    EXPECT_EQ(recognise_client_command(nullptr, playing, false).command, cc::ignored);
}

// decimal_argument reads only the leading digits ("23 more" gives 23) and gives 0 for null or a
// non-digit start. The last check chains it with the table: "connect 4000", logged out and
// disconnected, is offline_connect with argument "4000", which reads as port 4000.
TEST(ClientCommands, ConnectPort) {
    EXPECT_EQ(decimal_argument("4000"), 4000);
    EXPECT_EQ(decimal_argument("23 more"), 23);
    EXPECT_EQ(decimal_argument(nullptr), 0);
    EXPECT_EQ(decimal_argument("abc"), 0);
    const char* line = "connect 4000";
    EXPECT_EQ(decimal_argument(recognise_client_command(line, logged_out, false).argument), 4000);
}

// All three conditions must hold for an echo; the comments name which one each false argument
// turns off.
TEST(ClientCommands, EchoOnlyForVisibleTypedLines) {
    EXPECT_TRUE(local_echo_wanted(true, true, true));
    EXPECT_FALSE(local_echo_wanted(false, true, true)); // generated line
    EXPECT_FALSE(local_echo_wanted(true, false, true)); // local echo off
    EXPECT_FALSE(local_echo_wanted(true, true, false)); // password entry
}

// With the separator the echo opens with "\n\n" and ends with a bright white dash line; without
// it, it opens with a single "\n" and has no dash line. The typed text always sits between bright
// yellow ">" and "<" markers.
TEST(ClientCommands, EchoWithAndWithoutSeparator) {
    using ms = message_style;
    // The dash line is a newline followed by 73 dashes, 74 characters in all.
    const std::string dashes = "\n" + std::string(73, '-');
    EXPECT_EQ(std::string(echo_dash_line), dashes);
    EXPECT_EQ(local_echo_text("look", true),
              (std::vector<styled_text>{{ms::normal, "\n\n"},
                                        {ms::bright_yellow, ">"},
                                        {ms::normal, "look"},
                                        {ms::bright_yellow, "<"},
                                        {ms::bright_white, dashes}}));
    // An empty line and a null line give the same four pieces, keeping an empty normal piece
    // between the markers.
    const std::vector<styled_text> bare{
        {ms::normal, "\n"}, {ms::bright_yellow, ">"}, {ms::normal, ""}, {ms::bright_yellow, "<"}};
    EXPECT_EQ(local_echo_text("", true), bare);
    EXPECT_EQ(local_echo_text(nullptr, true), bare);
    EXPECT_EQ(local_echo_text("look", false), (std::vector<styled_text>{{ms::normal, "\n"},
                                                                        {ms::bright_yellow, ">"},
                                                                        {ms::normal, "look"},
                                                                        {ms::bright_yellow, "<"}}));
}

// Concatenates the pieces' text and drops their styles, so the help and version tests can search
// plain text.
std::string joined(const std::vector<styled_text>& parts) {
    std::string out;
    for (const styled_text& p : parts)
        out += p.text;
    return out;
}

// The lines are joined before checking, so each check holds wherever one line ends and the next
// begins: the heading's first 58 characters, //cclear coming directly after the //debugfile line,
// and the list ending with the quit line.
TEST(ClientCommands, CommandListLines) {
    std::string all;
    for (int i = 0; i < command_list_line_count; i++)
        all += command_list_lines[i];
    EXPECT_EQ(all.substr(0, 58), "\n\nKestrel Control Commands -------------------------------");
    EXPECT_NE(all.find("\n//debugfile              - change name of debug file\n//cclear"),
              std::string::npos);
    const std::string last_lines = "\nquit                     - quick program exit\n";
    EXPECT_EQ(all.substr(all.size() - last_lines.size()), last_lines);
}

// The F1-F12 line appears only for the playing phase; in the creating phase it is missing, while
// the lines around it stay.
TEST(ClientCommands, KeyboardHelpFunctionKeysOnlyWhilePlaying) {
    const std::string fkeys = "\nF1-F12            - trigger aliases 'f01' through 'f12'";
    const std::vector<styled_text> in_game = keyboard_help_text(playing);
    const std::string text = joined(in_game);
    EXPECT_NE(text.find("\nControl-Shift 1-9 - quick enable/disable of various features" + fkeys +
                        "\nUp/Down           - look through previous commands"),
              std::string::npos);
    EXPECT_EQ(joined(keyboard_help_text(login_phase::creating)).find(fkeys), std::string::npos);
    EXPECT_NE(text.find("\nControl \\         - (abort)"), std::string::npos);
    EXPECT_NE(text.find("\nControl           - stop speaking at once"), std::string::npos);
    EXPECT_NE(text.find("\nAlt 1-9, Alt 0    - say"), std::string::npos);
    // Opened and closed by the yellow separator.
    EXPECT_EQ(in_game[1], (styled_text{message_style::bright_yellow, screen_separator}));
    EXPECT_EQ(in_game[in_game.size() - 2], in_game[1]);
    EXPECT_EQ(in_game.back(), (styled_text{message_style::normal, "\n"}));
}

// The first call has a launcher version and true and prints the launcher line; the second, with an
// empty launcher version and false, has no launcher line and adds "Unable to retrieve server
// version." after the closing separator.
TEST(ClientCommands, VersionScreen) {
    const std::string sep = screen_separator;
    EXPECT_EQ(joined(version_screen_text("1.0", "2.3", "/home/x/.kestrel", true)),
              "\n" + sep + "\nMire Vale Client Version: 1.0" + "\nLauncher Version:          2.3" +
                  "\nClient config directory:   /home/x/.kestrel\n" + sep + "\n");
    EXPECT_EQ(joined(version_screen_text("1.0", "", "/c", false)),
              "\n" + sep + "\nMire Vale Client Version: 1.0" + "\nClient config directory:   /c\n" +
                  sep + "\n\nUnable to retrieve server version.");
    // The server is asked only when the first argument is true and the phase is playing; either
    // one alone is not enough.
    EXPECT_TRUE(version_asks_server(true, playing));
    EXPECT_FALSE(version_asks_server(true, login_phase::creating));
    EXPECT_FALSE(version_asks_server(false, playing));
}

// With the disabled flag set, the status text reports that logging is disabled and names the
// failed file instead of listing the level; the two outcome texts cover keeping the old log and
// losing both logs.
TEST(ClientCommands, DebugTexts) {
    EXPECT_EQ(debug_level_changed_text(1, 7), "Debug level changed from 1 to 7.\n");
    EXPECT_EQ(debug_status_text(false, 2, "/tmp/log"),
              "\nThe current debug level is:     2\nThe current debug filename is:  /tmp/log\n");
    EXPECT_EQ(debug_status_text(true, 2, "/bad/log"),
              "\n\nDebug logging is currently DISABLED - unable to open debug file.\n"
              "The failed filename is:  /bad/log\n\n");
    EXPECT_EQ(std::string(debug_file_outcome_text(debug_file_outcome::kept_old)),
              "Unable to open new logfile, old logfile not changed.\n");
    EXPECT_EQ(
        std::string(debug_file_outcome_text(debug_file_outcome::lost_both)),
        "Unable to open new logfile, and could not re-open old logfile.  No logfile currently "
        "set.\n");
}

TEST(ClientCommands, EchoAndFillTexts) {
    EXPECT_EQ(echo_command_text(nullptr), "\n");
    EXPECT_EQ(echo_command_text("hi there"), "\nhi there");
    // fill_word(n) counts n letters down to 'b' and adds a space: 1 gives "b ", 3 gives "dcb ".
    EXPECT_EQ(fill_word(1), "b ");
    EXPECT_EQ(fill_word(3), "dcb ");
    // The kilobyte figure divides by 1000 and rounds down: 123456 gives 123, where dividing by
    // 1024 would give 120.
    EXPECT_EQ(fill_summary_text(123456), "123456 characters written (123 kb).\n");
    EXPECT_EQ(fill_render_list_text(42), "entries in render list         42\n");
}

} // namespace
