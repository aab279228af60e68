// The command path: what each command does through the pieces it acts on, the local echo's
// colors, the debug commands' outcomes and the fill test.
#include "app/client_commands.h"

#include "app/menu_model.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Every piece a command may act on, recording each request as one line of text.
class recording_host : public command_pane,
                       public command_connection,
                       public command_input,
                       public debug_log_control {
  public:
    // Cast to login_phase by phase(); the default 2 is the phase in which the cases below expect
    // typed lines to reach the server.
    int phase_number = 2;
    bool connected_now = true;
    bool visible = true;
    bool echo_on = false;
    bool separator = false;
    std::vector<std::string> events;
    // Collects only add_text and the newline from begin_client_message, so screen text can be
    // compared without the event noise.
    std::string shown; // the main window's text
    int debug_level = 1;
    std::string debug_path;
    bool open = false;
    bool debug_failed = false;
    // Paths that set_file treats as failing to open; this covers both the new file and reopening
    // the old one.
    std::set<std::string> unopenable;
    // fill_text calls are counted, but only the first 4000 or so characters are kept, which is
    // enough to check the word pattern.
    long fill_calls = 0;
    std::string fill_sample;

    // What the command path is given: this host for every piece.
    command_kit kit() {
        // The same host serves as pane, connection, input and debug control; the callbacks record
        // their calls, and the launcher version and config directory are fixed so ScreensAndEcho
        // can find them on screen.
        return {*this,
                *this,
                *this,
                *this,
                [this] { events.push_back("shutdown"); },
                [this](const char* name, const char* data, int length) {
                    // The data is copied with its length, so it needs no terminator; "//soundtest"
                    // records an empty data part.
                    events.push_back(std::string("tag:") + name + ":" + std::string(data, length));
                },
                [this](const char* argument) {
                    // A null argument is recorded as "(none)", which is what "//speech" alone
                    // produces.
                    events.push_back(std::string("speech:") + (argument ? argument : "(none)"));
                },
                [this] { events.push_back("clear_channels"); },
                [] { return "L7"; },
                [] { return "/home/p/.MireVale"; },
                [this](const char* text) { events.push_back(std::string("stdout:") + text); },
                [] { return std::string("sizes\n"); }};
    }

    // command_connection
    login_phase phase() override { return (login_phase)phase_number; }
    bool connected() override { return connected_now; }
    void send(const char* line) override { events.push_back(std::string("send:") + line); }
    void connect(int port) override { events.push_back("connect:" + std::to_string(port)); }
    void close(const char* m) override { events.push_back(std::string("close:") + m); }
    void send_ping() override { events.push_back("ping"); }
    // Returns the message text as well, so the block test can check that it is shown after
    // "begin".
    std::string trust_refused_key() override {
        events.push_back("trust");
        return "\ntrusted\n";
    }

    // command_input
    bool typing_shown() override { return visible; }
    bool local_echo_on() override { return echo_on; }
    bool separator_on() override { return separator; }
    void show_history() override { events.push_back("history"); }

    // command_pane
    void add_text(const char* text) override {
        events.push_back(std::string("text:") + text);
        shown += text;
    }
    void set_ansi_codes(int a, int b) override {
        events.push_back("codes:" + std::to_string(a) + "," + std::to_string(b));
    }
    void reset_colors() override { events.push_back("reset"); }
    void refresh() override { events.push_back("refresh"); }
    void follow_if_held() override { events.push_back("follow"); }
    void clear() override { events.push_back("clear"); }
    void begin_client_message() override {
        events.push_back("begin");
        shown += "\n";
    }
    void fill_text(const char* text, int, int) override {
        fill_calls++;
        if (fill_sample.size() < 4000)
            fill_sample += text;
    }
    void fill_done() override { events.push_back("fill_done"); }
    int run_count() override { return 12; }
    // Records an empty argument when given null, as "//scrollback" with no number is.
    std::string scrollback(const char* argument) override {
        events.push_back(std::string("scrollback:") + (argument ? argument : ""));
        return "\nScrollback: said.\n";
    }

    // debug_log_control
    int level() override { return debug_level; }
    void set_level(int l) override { debug_level = l; }
    bool failed() override { return debug_failed; }
    // An empty path is reported as null, which is how the no-logfile cases are modelled.
    const char* path() override { return debug_path.empty() ? nullptr : debug_path.c_str(); }
    bool is_open() override { return open; }
    void close() override { open = false; }
    // Opens the path unless it is listed as unopenable, so one call can stand for both a
    // successful and a failed open.
    void set_file(const char* p) override {
        debug_path = p;
        open = unopenable.count(debug_path) == 0;
        events.push_back("debugfile:" + debug_path);
    }

    // Runs one line through the command path with this host behind it.
    void run(const char* line, bool echo, command_origin origin = command_origin::client) {
        // A fresh kit is built for each line; only the host's fields persist between runs.
        command_kit pieces = kit();
        process_client_command(pieces, line, echo, origin);
    }

    bool has(const std::string& e) const {
        for (const std::string& x : events)
            if (x == e)
                return true;
        return false;
    }
    // Events that are not text, colors or repaints: what the command did.
    std::vector<std::string> actions() const {
        // rfind with position 0 works as a prefix test, so only events starting with "text:" or
        // "codes:" are dropped, along with the three repaint events.
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.rfind("text:", 0) != 0 && e.rfind("codes:", 0) != 0 && e != "reset" &&
                e != "refresh" && e != "begin")
                out.push_back(e);
        return out;
    }
};

struct action_case {
    const char* line;
    int phase;
    bool connected;
    std::vector<std::string> actions;
};

TEST(CommandProcessor, EachCommandActsThroughItsHost) {
    // For example, "//p" pings at phase 2, is sent as typed at phase 1 and is dropped while
    // disconnected; "//disc" is accepted but "//dis" is not; "LOGIN 99999999999" clamps the port
    // to 2147483647.
    const action_case cases[] = {
        {"//qui", 2, true, {"send://qui"}},
        {"//quit", 2, true, {"shutdown"}},
        {"//exit now", 0, false, {"shutdown"}},
        {"//p", 2, true, {"ping"}},
        {"kxping", 2, true, {"ping"}},
        {"//p", 1, true, {"send://p"}},
        {"//p", 0, false, {}},
        {"c 4000", 0, false, {"connect:4000"}},
        {"c 4000", 1, true, {"send:c 4000"}},
        {"connect", 0, false, {"connect:0"}},
        {"LOGIN 99999999999", 0, false, {"connect:2147483647"}},
        {"quit", 0, false, {"shutdown"}},
        {"qu", 0, false, {}},
        {"look", 0, false, {}},
        {"look", 2, true, {"send:look"}},
        {"", 2, true, {"send:"}},
        {"//break", 2, true, {"send:\x03", "follow"}},
        {"//history", 2, true, {"history"}},
        {"//disconnect", 2, true, {"close:Disconnecting."}},
        {"//disc", 2, true, {"close:Disconnecting."}},
        {"//dis", 2, true, {"send://dis"}},
        {"//cl", 2, true, {"clear"}},
        {"//cclear", 0, false, {"clear_channels"}},
        {"//icons a b", 2, true, {"tag:icons:a b"}},
        {"//soundtest", 2, true, {"tag:sound:"}},
        {"//trustserver", 0, false, {"trust"}},
        {"//scrollback", 0, false, {"scrollback:"}},
        {"//scrollback 256", 2, true, {"scrollback:256"}},
        {"//speech", 0, false, {"speech:(none)"}},
        {"//speech on", 2, true, {"speech:on"}},
        {"//trustserverx", 2, true, {"send://trustserverx"}},
        {"//version", 2, true, {"send:version"}},
        {"//version", 1, true, {}},
        {"//unknown", 0, false, {}},
        {"//unknown", 2, true, {"send://unknown"}},
    };
    // Each case gets a new host so no event or state from one line reaches the next.
    for (const action_case& c : cases) {
        recording_host host;
        host.phase_number = c.phase;
        host.connected_now = c.connected;
        host.run(c.line, true);
        EXPECT_EQ(host.actions(), c.actions) << "line '" << c.line << "'";
    }
}

// A line the server wrote (a hint button's command) is sent back as typed text however it looks;
// none of the client's own commands or offline words runs from it, and while disconnected it is
// dropped. The echo still shows it.
TEST(CommandProcessor, ServerTextNeverRunsClientCommands) {
    // The same words as client commands, but each is either sent unchanged or, while disconnected,
    // dropped.
    const action_case cases[] = {
        {"//quit", 2, true, {"send://quit"}},
        {"//disconnect", 2, true, {"send://disconnect"}},
        {"//debuglevel 3", 2, true, {"send://debuglevel 3"}},
        {"//debugfilename /home/p/.bashrc", 2, true, {"send://debugfilename /home/p/.bashrc"}},
        {"//cclear", 2, true, {"send://cclear"}},
        {"//icons a b", 2, true, {"send://icons a b"}},
        {"//scrollback 16", 2, true, {"send://scrollback 16"}},
        {"//speech on", 2, true, {"send://speech on"}},
        {"kxping", 2, true, {"send:kxping"}},
        {"kill rat", 2, true, {"send:kill rat"}},
        {"//quit", 0, false, {}},
        {"connect 4000", 0, false, {}},
        {"quit", 0, false, {}},
    };
    for (const action_case& c : cases) {
        recording_host host;
        host.phase_number = c.phase;
        host.connected_now = c.connected;
        host.echo_on = true;
        host.run(c.line, true, command_origin::server);
        EXPECT_EQ(host.actions(), c.actions) << "line '" << c.line << "'";
        EXPECT_NE(host.shown.find(c.line), std::string::npos) << "no echo of '" << c.line << "'";
        // Neither debug setting may change, even for "//debuglevel 3" and "//debugfilename".
        EXPECT_EQ(host.debug_level, 1);
        EXPECT_TRUE(host.debug_path.empty());
    }
}

// A message the client writes as one block asks for its text once the block has begun: a new
// scrollback limit takes effect after the block's opening, and a key is trusted only then.
TEST(CommandProcessor, MessagesAreAskedForOnceTheirBlockHasBegun) {
    // Each list is the full event sequence in order, so the scrollback and trust requests must
    // come after "begin" and before the text they return.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"//scrollback 256", {"begin", "scrollback:256", "text:\nScrollback: said.\n", "refresh"}},
        {"//trustserver", {"begin", "trust", "text:\ntrusted\n", "refresh"}},
    };
    for (const auto& [line, events] : cases) {
        recording_host host;
        // With echo false, no echo events come before the command's own events.
        host.run(line, false);
        EXPECT_EQ(host.events, events) << line;
    }
}

TEST(CommandProcessor, LocalEchoColorsAndSeparator) {
    recording_host host;
    host.echo_on = true;
    host.separator = true;
    host.run("look", true);
    // The echo is framed by ">" and "<" in codes 1,51 around the line in default color, followed
    // by the dash line in codes 1,55; the send comes last, after the refresh.
    const std::vector<std::string> framed = {"reset",      "text:\n\n",
                                             "codes:1,51", "text:>",
                                             "reset",      "text:look",
                                             "codes:1,51", "text:<",
                                             "codes:1,55", std::string("text:") + echo_dash_line,
                                             "reset",      "refresh",
                                             "send:look"};
    EXPECT_EQ(host.events, framed);
    // Checks the dash line's length, which the existing comment gives as a newline plus 73 dashes.
    EXPECT_EQ(std::string(echo_dash_line).size(), 74u); // "\n" and 73 dashes

    // An empty line: the brackets alone, no blank line and no dashes.
    recording_host empty;
    empty.echo_on = true;
    empty.separator = true;
    empty.run("", true);
    // Only one newline is left before the brackets, and no dash line is drawn even with the
    // separator on.
    EXPECT_EQ(empty.shown, "\n><");

    // Not echoed: generated lines, echo off, and anything typed while entry is hidden.
    for (int variant = 0; variant < 3; variant++) {
        recording_host quiet;
        quiet.echo_on = variant != 1;
        quiet.visible = variant != 2;
        quiet.run("secret", variant != 0);
        EXPECT_EQ(quiet.shown, "") << variant;
        EXPECT_TRUE(quiet.has("send:secret"));
    }
}

TEST(CommandProcessor, ScreensAndEcho) {
    recording_host host;
    // At phase 1 and disconnected, the version screen is shown locally and its server line says
    // the version is unavailable.
    host.phase_number = 1;
    host.connected_now = false;
    host.run("//version", false);
    EXPECT_EQ(host.events.front(), "begin");
    EXPECT_NE(host.shown.find("\nMire Vale Client Version: 1.095-gtk-rc4"), std::string::npos);
    EXPECT_NE(host.shown.find("\nLauncher Version:          L7"), std::string::npos);
    EXPECT_NE(host.shown.find("\nClient config directory:   /home/p/.MireVale\n"),
              std::string::npos);
    EXPECT_NE(host.shown.find("\nUnable to retrieve server version."), std::string::npos);

    recording_host echo;
    // "//echo" alone prints just the opening newline; with text, the spaces before the words are
    // dropped and the text is appended after a second newline.
    echo.run("//echo", false);
    EXPECT_EQ(echo.shown, "\n");
    echo.run("//echo   two words", false);
    EXPECT_EQ(echo.shown, "\n\ntwo words");

    recording_host list;
    // "//c" alone lists the commands, starting with a color reset and ending with a refresh.
    list.run("//c", false);
    EXPECT_EQ(list.events.front(), "reset");
    EXPECT_EQ(list.events.back(), "refresh");
    EXPECT_NE(list.shown.find("\nconnect <port>           - connect on a specified port"),
              std::string::npos);
}

TEST(CommandProcessor, DebugLevel) {
    recording_host host;
    host.debug_level = 1;
    // The confirmation names both the old and the new level.
    host.run("//debuglevel 7", false);
    EXPECT_EQ(host.debug_level, 7);
    EXPECT_EQ(host.shown, "\nDebug level changed from 1 to 7.\n\n");

    recording_host word;
    // A word instead of a number leaves the level at 0.
    word.run("//debug high", false);
    EXPECT_EQ(word.debug_level, 0);

    recording_host status;
    status.debug_level = 2;
    status.debug_path = "/tmp/dbg.txt";
    // With no argument the current level and filename are shown along with the accepted range.
    status.run("//debug", false);
    EXPECT_EQ(status.shown, "\nThe current debug level is:     2\nThe current debug filename is:  "
                            "/tmp/dbg.txt\n\nTo change the debug level, you must give a number "
                            "between 0 and 3.\n\n");

    // A failed file is reported as disabled along with the name that failed, before the usage
    // hint.
    recording_host failed;
    failed.debug_failed = true;
    failed.debug_path = "/nope/x";
    failed.run("//debugfilename", false);
    EXPECT_EQ(failed.shown, "\n\nDebug logging is currently DISABLED - unable to open debug "
                            "file.\nThe failed filename is:  /nope/x\n\n\nYou must give a filename "
                            "to change the debug file.\n\n");
}

TEST(CommandProcessor, DebugFileOutcomes) {
    // old_path is the file open before the command, old_reopens says whether it can be opened
    // again, and path_after is where the host's path ends up.
    struct file_case {
        const char* old_path; // "" for none
        bool old_reopens;
        const char* expected;
        const char* path_after;
    };
    const file_case cases[] = {
        {"/tmp/old", true, "Debug logfile changed.\n", "/tmp/new"},
        {"", true, "Debug logfile changed.\n", "/tmp/new"},
        {"/tmp/old", true, "Unable to open new logfile, old logfile not changed.\n", "/tmp/old"},
        {"/tmp/old", false,
         "Unable to open new logfile, and could not re-open old logfile.  No logfile currently "
         "set.\n",
         "/tmp/old"},
        {"", false, "Unable to open logfile.  Please try again with a different name/path.\n",
         "/tmp/new"},
    };
    // Indexed rather than range-based, because the index decides whether the new file can be
    // opened.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const file_case& c = cases[i];
        recording_host host;
        host.debug_path = c.old_path;
        // An old file counts as open only when there is a path.
        host.open = !host.debug_path.empty();
        // Cases 2 onwards cannot open the new file.
        if (i >= 2)
            host.unopenable.insert("/tmp/new");
        if (!c.old_reopens)
            host.unopenable.insert("/tmp/old");
        host.run("//debugfilename /tmp/new", false);
        // Every outcome is one line wrapped in newlines.
        EXPECT_EQ(host.shown, std::string("\n") + c.expected + "\n") << i;
        // When the old file cannot be reopened, the path still names it even though no logfile is
        // open.
        EXPECT_EQ(host.debug_path, c.path_after) << i;
    }
}

TEST(CommandProcessor, FillWritesCountdownWordsAndReports) {
    recording_host host;
    host.run("//debugfill", false);
    // At least one line per fill line, plus the words.
    EXPECT_GE(host.fill_calls, fill_line_count);
    // Every word counts down from 'a' + length to 'b' and ends in a blank.
    size_t pos = 0;
    while (pos < host.fill_sample.size()) {
        if (host.fill_sample[pos] == '\n') {
            pos++;
            continue;
        }
        const size_t blank = host.fill_sample.find(' ', pos);
        ASSERT_NE(blank, std::string::npos);
        const std::string word = host.fill_sample.substr(pos, blank - pos);
        // fill_word(n) is the whole expected word including its trailing blank, so each sampled
        // word is checked against its own length.
        EXPECT_EQ(word + " ", fill_word((int)word.size())) << word;
        pos = blank + 1;
    }
    ASSERT_TRUE(host.has("fill_done"));
    // The summary comes after the fill, then the statistics on standard output.
    const size_t written = host.shown.find(" characters written (");
    ASSERT_NE(written, std::string::npos);
    // std::stoi skips the leading newline and reads the character count at the start of the
    // summary.
    const int characters = std::stoi(host.shown);
    // The whole screen is the summary, so the fill itself went only through fill_text, not
    // add_text.
    EXPECT_EQ(host.shown, fill_summary_text(characters));
    EXPECT_TRUE(host.has("stdout:sizes\n"));
    // The render-list count comes from run_count, which is fixed at 12 here.
    EXPECT_TRUE(host.has("stdout:entries in render list         12\n"));
}

// The help menu's in-game help goes to the server only while a character plays; otherwise the
// screen says why, between two separators in bright yellow.
TEST(InGameHelp, SentWhilePlayingOtherwiseExplained) {
    // ingame_help is given the host as both its connection and its pane.
    const std::string separator = screen_separator;
    const std::string tail = "\n(The on-line help is the same, you could try there instead.)\n";
    struct help_case {
        bool connected;
        int phase;
        std::vector<std::string> actions;
        std::string shown;
    };
    // Only phase 2 with a live connection sends the line; phase 0 and 1 get the login message, and
    // a lost connection gets the connect message whatever the phase.
    const help_case cases[] = {
        {true, 2, {"send:help me"}, ""},
        {true,
         1,
         {},
         "\n\n" + separator +
             "\n\nSorry, but in-game help isn't available until after "
             "you have logged in." +
             tail + separator + "\n"},
        {true,
         0,
         {},
         "\n\n" + separator +
             "\n\nSorry, but in-game help isn't available until after "
             "you have logged in." +
             tail + separator + "\n"},
        {false,
         2,
         {},
         "\n\n" + separator +
             "\n\nYou must be connected to the server to view the "
             "in-game help." +
             tail + separator + "\n"},
    };
    for (const help_case& c : cases) {
        recording_host host;
        host.connected_now = c.connected;
        host.phase_number = c.phase;
        ingame_help(host, host, "help me");
        EXPECT_EQ(host.actions(), c.actions) << c.connected << " " << c.phase;
        EXPECT_EQ(host.shown, c.shown) << c.connected << " " << c.phase;
    }
    // The separators are bright yellow, the text between them normal.
    recording_host host;
    host.connected_now = false;
    ingame_help(host, host, "help");
    // Keeps only color events, to check the pattern of two yellow separators with resets around
    // and between them.
    std::vector<std::string> colors;
    for (const std::string& e : host.events)
        if (e.rfind("codes:", 0) == 0 || e == "reset")
            colors.push_back(e);
    EXPECT_EQ(colors, (std::vector<std::string>{"reset", "codes:1,51", "reset", "codes:1,51",
                                                "reset", "reset"}));
}

} // namespace
