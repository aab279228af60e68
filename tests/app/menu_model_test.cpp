// The menus without a display: which confirmation each path raises and what each answer sends,
// a connection that closes while a dialog is open, font steps, web links and scheme notices.
#include "app/confirmations.h"
#include "app/menu_model.h"
#include "build_settings.h"
#include "config/menu_ids.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Looks up the dialog's class name through confirm_spec, so each recorded "ask" line names a
// dialog by that string; the expected lists below are written with those names.
const char* dialog_name(confirm_dialog d) {
    return confirm_spec(d).class_name;
}

// Records what a path does as lines: "ask <dialog>", "send <line>" ("echo <line>" when echoed),
// "shutdown", "text <text>".
class recording_confirm_host : public confirm_host {
  public:
    // These defaults are a connected, playing host that answers Cancel. Each table row overwrites
    // connected, phase and answer before running its path. expect_path_while sets only phase and
    // answer, so its host always starts connected.
    bool connected = true;
    login_phase phase = login_phase::playing;
    confirm_button answer = confirm_button::cancel;
    // The connection closes while the dialog is open.
    bool drop_while_asking = false;
    // The server logs the character off and keeps the connection while the dialog is open.
    bool log_off_while_asking = false;
    // Every host call, in the order the path made it. The test compares the whole vector, so an
    // extra call, a missing call or a wrong order fails, not just a wrong line.
    std::vector<std::string> events;

    bool is_connected() override { return connected; }
    login_phase current_login_phase() override { return phase; }
    // The flags change state after the "ask" line is recorded and before the answer returns. A
    // path sees the closed connection or the logged-off phase only if it checks again once the
    // dialog has been answered.
    confirm_button ask(confirm_dialog which) override {
        events.push_back(std::string("ask ") + dialog_name(which));
        if (drop_while_asking)
            connected = false;
        if (log_off_while_asking)
            phase = login_phase::logged_off;
        return answer;
    }
    // The prefix follows echo. For example, process_command("quit", true) records "echo quit",
    // which the logoff answer of the disconnect path expects as its last line.
    void process_command(const char* line, bool echo) override {
        events.push_back(std::string(echo ? "echo " : "send ") + line);
    }
    void shutdown() override { events.push_back("shutdown"); }
    void begin_client_message() override { events.push_back("begin"); }
    void write_main_text(const char* text) override {
        events.push_back(std::string("text ") + text);
    }
};

using path_fn = void (*)(confirm_host&);
using lines = std::vector<std::string>;

// The lines a confirmed logoff sends after its dialog: an empty line, then "recall" and "quit -f",
// then that pair again. "send " is the empty line; only the prefix's space remains.
const lines forced = {"send ", "send recall", "send quit -f", "send recall", "send quit -f"};

// One row: a label for failure messages, the path function, the host's starting connection, phase
// and answer, and the exact event list expected.
struct path_case {
    const char* what;
    path_fn path;
    bool connected;
    login_phase phase;
    confirm_button answer;
    lines expected;
};

// head is taken by value, so the braced list is copied and then extended. For example, with({"ask
// x"}, forced) gives six lines: "ask x" followed by the five lines of forced.
lines with(lines head, const lines& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(Confirmations, EachPathAsksWhatItShouldAndActsOnTheAnswer) {
    using lp = login_phase;
    using cb = confirm_button;
    // Each path is run once per answer and per login phase that matters. The close button sends
    // "quit -check" before asking only while playing. At the name prompt, or when disconnected, it
    // shuts down without a dialog.
    const path_case cases[] = {
        // The close button.
        {"close, playing, logoff", verify_program_exit, true, lp::playing, cb::ok,
         with({"send quit -check", "ask vorn_pgm_exit_dialog"}, forced)},
        {"close, playing, exit",
         verify_program_exit,
         true,
         lp::playing,
         cb::no,
         {"send quit -check", "ask vorn_pgm_exit_dialog", "shutdown"}},
        {"close, playing, cancel",
         verify_program_exit,
         true,
         lp::playing,
         cb::cancel,
         {"send quit -check", "ask vorn_pgm_exit_dialog"}},
        {"close, creating, quit",
         verify_program_exit,
         true,
         lp::creating,
         cb::ok,
         {"ask vorn_newbie_quit_dialog", "shutdown"}},
        {"close, creating, cancel",
         verify_program_exit,
         true,
         lp::creating,
         cb::cancel,
         {"ask vorn_newbie_quit_dialog"}},
        {"close, at the name prompt",
         verify_program_exit,
         true,
         lp::not_logged_in,
         cb::ok,
         {"shutdown"}},
        {"close, disconnected", verify_program_exit, false, lp::playing, cb::ok, {"shutdown"}},
        // Save and Quit.
        {"save and quit, playing", menu_file_save_and_quit, true, lp::playing, cb::ok,
         with({"ask vorn_save_quit_dialog"}, forced)},
        {"save and quit, playing, cancel",
         menu_file_save_and_quit,
         true,
         lp::playing,
         cb::cancel,
         {"ask vorn_save_quit_dialog"}},
        {"save and quit, creating",
         menu_file_save_and_quit,
         true,
         lp::creating,
         cb::ok,
         {"ask vorn_newbie_quit_dialog", "shutdown"}},
        {"save and quit, logged off",
         menu_file_save_and_quit,
         true,
         lp::logged_off,
         cb::ok,
         {"shutdown"}},
        {"save and quit, disconnected",
         menu_file_save_and_quit,
         false,
         lp::playing,
         cb::ok,
         {"shutdown"}},
        // Disconnect.
        {"disconnect, playing, logoff",
         menu_file_disconnect,
         true,
         lp::playing,
         cb::ok,
         {"ask vorn_disconnect_dialog", "send ", "send recall", "send quit", "send recall",
          "echo quit"}},
        {"disconnect, playing, disconnect",
         menu_file_disconnect,
         true,
         lp::playing,
         cb::no,
         {"ask vorn_disconnect_dialog", "send //disconnect"}},
        {"disconnect, playing, cancel",
         menu_file_disconnect,
         true,
         lp::playing,
         cb::cancel,
         {"ask vorn_disconnect_dialog"}},
        {"disconnect, creating",
         menu_file_disconnect,
         true,
         lp::creating,
         cb::ok,
         {"ask vorn_newbie_disconnect_dialog", "send //disconnect"}},
        {"disconnect, creating, cancel",
         menu_file_disconnect,
         true,
         lp::creating,
         cb::cancel,
         {"ask vorn_newbie_disconnect_dialog"}},
        {"disconnect, not logged in",
         menu_file_disconnect,
         true,
         lp::not_logged_in,
         cb::ok,
         {"send //disconnect"}},
        {"disconnect, disconnected",
         menu_file_disconnect,
         false,
         lp::playing,
         cb::ok,
         {"begin", "text \nYou are not connected to the server.\n"}},
        // Connect.
        {"connect, connected",
         menu_file_connect,
         true,
         lp::playing,
         cb::ok,
         {"begin", "text \nYou are already connected to the server.\n"}},
        {"connect, disconnected",
         menu_file_connect,
         false,
         lp::not_logged_in,
         cb::ok,
         {"send connect"}},
    };
    // Each row gets a fresh host, so events and flags from one row cannot leak into the next.
    for (const path_case& c : cases) {
        recording_confirm_host host;
        host.connected = c.connected;
        host.phase = c.phase;
        host.answer = c.answer;
        // The path runs straight through: ask returns the answer immediately, so every event is
        // recorded by the time the call returns.
        c.path(host);
        EXPECT_EQ(host.events, c.expected) << c.what;
    }
}

// The game goes on while a dialog is open. If the connection closed meanwhile, an answer that
// would send lines sends none and says so: "quit -f" while disconnected would end the program,
// and "//disconnect" has nothing to close. Leaving the program still leaves it.
const lines closed = {"begin", "text \nThe connection closed while the dialog was open: nothing "
                               "was sent to the server.\n"};
// Written when the phase becomes logged_off during the dialog. It differs from closed only in its
// text, so a failing row shows which of the two checks after the dialog took effect.
const lines left = {"begin", "text \nThe character left the game while the dialog was open: "
                             "nothing was sent to the server.\n"};

// Runs a path whose dialog sees what happens flag (the connection closes, the character is
// logged off) while it is open.
void expect_path_while(const path_case& c, bool recording_confirm_host::*happens) {
    // Only the chosen flag is turned on, and it acts only inside ask. Any check the path makes
    // before its dialog therefore still sees a connected host in the row's phase.
    recording_confirm_host host;
    host.phase = c.phase;
    host.answer = c.answer;
    // The member pointer picks which flag to set, so one helper serves both tests that follow.
    host.*happens = true;
    c.path(host);
    EXPECT_EQ(host.events, c.expected) << c.what;
}

TEST(Confirmations, AnAnswerAfterTheConnectionClosedSendsNothing) {
    using lp = login_phase;
    using cb = confirm_button;
    // Answers that would send lines end in the closed notice instead. Even the plain disconnect
    // answer is replaced. Answers that leave the program, "no" on the logoff warning and quitting
    // while creating, still record shutdown.
    const path_case cases[] = {
        {"logoff warning, logoff", verify_program_exit, true, lp::playing, cb::ok,
         with({"send quit -check", "ask vorn_pgm_exit_dialog"}, closed)},
        {"logoff warning, exit program",
         verify_program_exit,
         true,
         lp::playing,
         cb::no,
         {"send quit -check", "ask vorn_pgm_exit_dialog", "shutdown"}},
        {"save and quit", menu_file_save_and_quit, true, lp::playing, cb::ok,
         with({"ask vorn_save_quit_dialog"}, closed)},
        {"disconnect, logoff", menu_file_disconnect, true, lp::playing, cb::ok,
         with({"ask vorn_disconnect_dialog"}, closed)},
        {"disconnect, disconnect", menu_file_disconnect, true, lp::playing, cb::no,
         with({"ask vorn_disconnect_dialog"}, closed)},
        {"new character, quit",
         verify_program_exit,
         true,
         lp::creating,
         cb::ok,
         {"ask vorn_newbie_quit_dialog", "shutdown"}},
    };
    for (const path_case& c : cases)
        expect_path_while(c, &recording_confirm_host::drop_while_asking);
}

// A server that logs the character off keeps the connection for the next login: the answer's
// "recall" and "quit -f" must not reach its login prompt as a name and a password.
TEST(Confirmations, AnAnswerAfterTheCharacterLeftTheGameSendsNothing) {
    using lp = login_phase;
    using cb = confirm_button;
    // The last row shows that shutting down is unaffected when the character is logged off during
    // the dialog. Only the answers that send lines are replaced by the left notice.
    const path_case cases[] = {
        {"logoff warning, logoff", verify_program_exit, true, lp::playing, cb::ok,
         with({"send quit -check", "ask vorn_pgm_exit_dialog"}, left)},
        {"save and quit", menu_file_save_and_quit, true, lp::playing, cb::ok,
         with({"ask vorn_save_quit_dialog"}, left)},
        {"disconnect, logoff", menu_file_disconnect, true, lp::playing, cb::ok,
         with({"ask vorn_disconnect_dialog"}, left)},
        {"logoff warning, exit program",
         verify_program_exit,
         true,
         lp::playing,
         cb::no,
         {"send quit -check", "ask vorn_pgm_exit_dialog", "shutdown"}},
    };
    for (const path_case& c : cases)
        expect_path_while(c, &recording_confirm_host::log_off_while_asking);
}

TEST(MenuModel, FontStepsStayWithinWhatTheConfigurationKeeps) {
    struct step {
        int size, delta, expected;
    };
    // Stepping down stops at 3: from 4 it gives 3, and from 3 it stays 3. A size already at 2
    // stays 2 when stepped down and becomes 3 when stepped up. Stepping up caps at 150, and 151
    // plus 1 comes back to 150.
    const step steps[] = {
        {8, 1, 9}, {8, -1, 7},    {4, -1, 3},    {3, -1, 3},    {2, -1, 2},
        {2, 1, 3}, {149, 1, 150}, {150, 1, 150}, {151, 1, 150}, {150, -1, 149},
    };
    for (const step& s : steps)
        EXPECT_EQ(stepped_font_size(s.size, s.delta), s.expected) << s.size << " " << s.delta;
    // A picked size is clamped to 2 through 150. For example, 1 becomes 2, 400 becomes 150, and 12
    // is unchanged.
    const int chosen[][2] = {{1, 2}, {2, 2}, {12, 12}, {150, 150}, {400, 150}};
    for (const auto& c : chosen)
        EXPECT_EQ(chosen_font_size(c[0]), c[1]) << c[0];
}

// The web links and where they lead: the game's web site or its help server.
TEST(MenuModel, WebLinksLeadToTheirServerAndSayWhereTheyGo) {
    // The expected URLs come from the build_settings macros, so the test follows whatever hosts
    // and port the build defines. Help links add ":" and the port; site links do not.
    const std::string site = std::string("http://") + KESTREL_WEB_HOST;
    const std::string help =
        std::string("http://") + KESTREL_HELP_HOST + ":" + std::to_string(KESTREL_HELP_PORT);
    struct link_case {
        int id;
        std::string url;
        const char* notice;
    };
    const link_case cases[] = {
        {79, site + "/?kx", "\nOpening the main Mire Vale web page in your browser..."},
        {80, site + "/forum", "\nOpening the Mire Vale Player Forums in your browser..."},
        {82, help + "/help", "\nOpening the help page search engine in your browser..."},
        {83, site + "/maps?kx", "\nOpening the Mire Vale Maps page in your web browser..."},
        {84, help + "/shops",
         "\nOpening the Mire Vale Stores and Shops page in your web browser..."},
        {85, help + "/spells",
         "\nOpening the Mire Vale Spells and Skills page in your web browser..."},
        {86, site + "/quests?kx", "\nOpening the Mire Vale Quest Guides in your web browser..."},
        {88, help + "/rules", "\nOpening the Mire Vale Rules in your web browser..."},
        {89, help + "/commands", "\nOpening the Mire Vale Command list in your web browser..."},
        {90, help + "/socials", "\nOpening the Mire Vale Social list in your web browser..."},
        {91, help + "/faq", "\nOpening the Mire Vale FAQ in your web browser..."},
        {92, help + "/changes", "\nOpening the Mire Vale Changelog in your web browser..."},
    };
    for (const link_case& c : cases) {
        // ASSERT_NE ends the whole test on a missing link. The remaining rows are then skipped,
        // and *link is never read through a null pointer.
        const web_link* link = find_web_link(c.id);
        ASSERT_NE(link, nullptr) << c.id;
        EXPECT_EQ(web_link_url(*link), c.url) << c.id;
        EXPECT_STREQ(link->notice, c.notice) << c.id;
    }
    // The gaps between the tabled ids, plus an unrelated 1, must return nullptr. This shows that
    // lookup matches exact ids and does not accept a range.
    for (int id : {81, 87, 93, 1})
        EXPECT_EQ(find_web_link(id), nullptr) << id;
}

TEST(MenuModel, FontColorItemsStoreTheirSchemeAndNameItInTheNotice) {
    struct scheme_case {
        int id, scheme;
        const char* notice;
    };
    // The stored scheme does not follow menu order: 64 stores 1, while 62 and 63 store 2 and 3.
    // Each row therefore states its scheme rather than deriving it from the id.
    const scheme_case cases[] = {
        {61, 0, "\n\nFuture text will now use default ansi colors.\n\n"},
        {62, 2, "\n\nFuture text will now use ZMud-style ansi colors.\n\n"},
        {63, 3, "\n\nFuture text will now use GMud-style ansi colors.\n\n"},
        {64, 1, "\n\nFuture text will now use bright ansi colors.\n\n"},
    };
    for (const scheme_case& c : cases) {
        const font_colors_item* item = find_font_colors_item(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->scheme, c.scheme) << c.id;
        // The notice is built from the item's word, not from its id. The comparison covers the
        // whole text, including both pairs of newlines.
        EXPECT_EQ(font_colors_notice(item->word), c.notice) << c.id;
    }
    EXPECT_EQ(find_font_colors_item(60), nullptr);
}

} // namespace

namespace {

// The letter after a single '&' (GTK matches it in either case), or 0 when there is none.
char mnemonic_of(const char* label) {
    // A "&&" pair is a literal ampersand and is skipped. In "Save && &Quit", the first '&' sees
    // '&' next, so p moves onto it and the loop's increment passes it. The next '&' is followed by
    // 'Q', which is returned as 'q'.
    for (const char* p = label; *p; p++) {
        if (*p != '&')
            continue;
        if (p[1] == '&') {
            p++;
            continue;
        }
        // The cast to unsigned char keeps tolower defined for bytes above 127. A lone '&' at the
        // end returns the terminator, which is 0, the same as no mnemonic.
        return (char)tolower((unsigned char)p[1]);
    }
    return 0;
}

// Records the labels of one menu level by mnemonic; a second label with the same letter fails.
void expect_distinct_mnemonics(const std::vector<const char*>& labels, const std::string& where) {
    // The two containers grow in step, so a letter's position in seen_letters is also the index of
    // the label that first claimed it.
    std::string seen_letters;
    std::vector<std::string> owners;
    for (const char* label : labels) {
        const char letter = mnemonic_of(label);
        if (!letter)
            continue;
        const size_t at = seen_letters.find(letter);
        // owners[at] is read only when find found the letter. Without a clash, an empty string
        // fills the message instead.
        EXPECT_EQ(at, std::string::npos)
            << where << ": \"" << label << "\" and \""
            << (at == std::string::npos ? "" : owners[at]) << "\" share the mnemonic " << letter;
        // The letter is appended even after a clash. Since find returns the first position, a
        // third label with that letter is still reported against the first owner.
        seen_letters += letter;
        owners.push_back(label);
    }
}

// Every item's label, of any kind, is checked against its siblings. Each submenu is also checked
// on its own, with a slash-joined path such as "File/Open" in its messages.
void expect_distinct_mnemonics(const std::vector<menu_item_spec>& items, const std::string& where) {
    std::vector<const char*> labels;
    for (const menu_item_spec& m : items) {
        labels.push_back(m.label);
        if (m.kind == menu_kind::submenu)
            expect_distinct_mnemonics(m.items, where + "/" + m.label);
    }
    expect_distinct_mnemonics(labels, where);
}

} // namespace

// Two entries of one menu (or two menus of the bar) with one letter make GTK cycle between them
// instead of choosing: every other Alt+P opened the pop-ups' menu instead of the preferences.
TEST(MenuModel, NoTwoEntriesOfOneMenuShareAMnemonic) {
    // These pin down mnemonic_of's own rules, a single '&', a "&&" pair, and no '&', before the
    // helper is trusted on the real menu tree.
    EXPECT_EQ(mnemonic_of("P&opups"), 'o');
    EXPECT_EQ(mnemonic_of("Save && &Quit"), 'q');
    EXPECT_EQ(mnemonic_of("Layout"), 0);
    std::vector<const char*> titles;
    // Each menu's entries are checked under its title. The titles are collected and checked as one
    // more level, because the menus on the bar share the same Alt keys.
    for (const menu_spec& menu : main_menu_tree()) {
        titles.push_back(menu.title);
        expect_distinct_mnemonics(menu.items, menu.title);
    }
    expect_distinct_mnemonics(titles, "the menu bar");
}
