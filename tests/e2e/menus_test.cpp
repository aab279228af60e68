// The menu bar and the confirmation dialogs on the real program: closing while playing or while
// creating a character, the color schemes and themes on the screen, the font steps, saving the
// log through the file dialog and a web link through a stand-in browser.
#include "tests/e2e/play_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int line_timeout_ms = 5000;
constexpr int screen_timeout_ms = 5000;
// Long enough to tell that the program did not exit on its own: its exit takes about 200 ms.
constexpr int stays_running_ms = 2000;

constexpr const char* character = "Tester";
const std::string playing_title = std::string("Mire Vale - Player ") + character;
// Titles are matched as patterns: the question mark is escaped.
constexpr const char* quit_dialog_title = "Quit Mire Vale\\?";

// The walks from a menu's first item to an item (separators are skipped by the keys).
const std::vector<std::string> save_logfile_walk = {"Down", "Down"};
const std::vector<std::string> smaller_font_walk = {"Down", "Down", "Down", "Down", "Down", "Down"};
const std::vector<std::string> quests_walk = {"Down", "Down", "Down", "Down"};
std::vector<std::string> font_colors_walk(int position) {
    std::vector<std::string> walk = {"Down", "Down", "Down", "Down", "Right"};
    walk.insert(walk.end(), (size_t)position, "Down");
    return walk;
}
std::vector<std::string> button_colors_walk(int position) {
    std::vector<std::string> walk = {"Right"};
    walk.insert(walk.end(), (size_t)position, "Down");
    return walk;
}

// Where the hint buttons' flag stands in the layout report: after "kxlstatus ", the sound flag,
// the command separator and the direction buttons.
constexpr size_t hint_flag_at = sizeof "kxlstatus " - 1 + 3;

class Menus : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        record = dir.path() + "/received.txt";
    }

    // Starts the simulator (autologin unless said) and the program with the given HOME ("" for
    // a fresh one) and extra environment; waits for the window with the title.
    bool start(const std::vector<std::string>& scenario, const std::string& home_path,
               const std::string& title, std::vector<std::string> env = {}) {
        sim = std::make_unique<simulator>(record, scenario);
        if (!sim->ready)
            return false;
        if (!home_path.empty())
            env.push_back("HOME=" + home_path);
        k = std::make_unique<kestrel_run>(x, std::vector<std::string>{}, env);
        window_info w = k->wait_for_window(title, window_timeout_ms);
        if (!w.found)
            return false;
        window = w.id;
        keys = std::make_unique<x_keyboard>(x, window);
        return keys->park_pointer();
    }
    bool play(const std::string& home_path = "", const std::vector<std::string>& env = {}) {
        return start({"--scenario", "autologin", "--name", character}, home_path, playing_title,
                     env);
    }

    screenshot shot() { return grab_window(x.display_name(), window); }

    // Waits until the typed lines end with these.
    bool typed_lines_end_with(const std::vector<std::string>& tail) {
        return wait_until(
            [&] {
                const std::vector<std::string> typed = typed_lines(record);
                return typed.size() >= tail.size() &&
                       std::equal(tail.begin(), tail.end(), typed.end() - (long)tail.size());
            },
            line_timeout_ms);
    }

    xvfb_server x;
    temp_dir dir;
    std::string record;
    std::string window;
    temp_dir home; // prepared before a start; outlives the program
    std::unique_ptr<simulator> sim;
    std::unique_ptr<kestrel_run> k;
    std::unique_ptr<x_keyboard> keys;
};

// Closing the window while playing asks the server with "quit -check" and raises the logoff
// warning. "&Cancel" plays on; "&Logoff" sends the logoff lines and the program stays.
TEST_F(Menus, ClosingWhilePlayingAsksAndLogsOffOnlyWhenAnswered) {
    ASSERT_TRUE(play());
    ASSERT_FALSE(wait_for_line(record, "kxlstatus", line_timeout_ms).empty());

    ASSERT_TRUE(send_close_request(x.display_name(), window));
    window_info warning = k->wait_for_window("Logoff Warning", window_timeout_ms);
    ASSERT_TRUE(warning.found);
    EXPECT_TRUE(typed_lines_end_with({"quit -check"})) << joined(typed_lines(record));
    ASSERT_TRUE(answer_dialog(x, *k, "Logoff Warning", logoff_warning_cancel));
    ASSERT_TRUE(keys->send_line("look"));
    EXPECT_TRUE(typed_lines_end_with({"quit -check", "look"})) << joined(typed_lines(record));

    // Return meant for the game answers "&Cancel", never "&Exit Program" or "&Logoff".
    ASSERT_TRUE(send_close_request(x.display_name(), window));
    warning = k->wait_for_window("Logoff Warning", window_timeout_ms);
    ASSERT_TRUE(warning.found);
    EXPECT_TRUE(typed_lines_end_with({"look", "quit -check"})) << joined(typed_lines(record));
    x_keyboard dialog_keys(x, warning.id);
    ASSERT_TRUE(dialog_keys.focus() && dialog_keys.key("Return"));
    ASSERT_TRUE(keys->send_line("look"));
    EXPECT_TRUE(typed_lines_end_with({"quit -check", "look", "quit -check", "look"}))
        << joined(typed_lines(record));
    EXPECT_EQ(k->wait_exit_code(0), -1);

    ASSERT_TRUE(send_close_request(x.display_name(), window));
    ASSERT_TRUE(answer_dialog(x, *k, "Logoff Warning", logoff_warning_logoff));
    EXPECT_TRUE(typed_lines_end_with({"quit -check", "look", "quit -check", "look", "quit -check",
                                      "", "recall", "quit -f", "recall", "quit -f"}))
        << joined(typed_lines(record));
    // The server said goodbye; the program is still there, disconnected.
    EXPECT_TRUE(k->wait_for_window("Mire Vale", window_timeout_ms).found);
    EXPECT_EQ(k->wait_exit_code(stays_running_ms), -1);
}

// The connection ends while the logoff warning is open: "&Logoff" then has nothing to log off
// and must not turn "quit -f" into the offline "quit" that ends the program.
TEST_F(Menus, LogoffAfterTheConnectionClosedKeepsTheProgram) {
    ASSERT_TRUE(play());
    ASSERT_FALSE(wait_for_line(record, "kxlstatus", line_timeout_ms).empty());
    ASSERT_TRUE(send_close_request(x.display_name(), window));
    ASSERT_TRUE(k->wait_for_window("Logoff Warning", window_timeout_ms).found);
    sim.reset();
    // The main window's title goes back when the client notices the closed connection.
    ASSERT_TRUE(k->wait_for_window("Mire Vale", window_timeout_ms).found);
    ASSERT_TRUE(answer_dialog(x, *k, "Logoff Warning", logoff_warning_logoff));
    EXPECT_EQ(k->wait_exit_code(stays_running_ms), -1) << "the program exited";
}

// While a new character is being created, closing asks "Quit Mire Vale?": "&Cancel" keeps the
// program, "&Quit" ends it.
TEST_F(Menus, ClosingWhileCreatingACharacterAsksToQuit) {
    ASSERT_TRUE(start({"--scenario", "play"}, "", "Mire Vale"));
    ASSERT_FALSE(wait_for_line(record, "_Kestrel ", line_timeout_ms).empty());
    ASSERT_TRUE(keys->send_line("new"));
    ASSERT_TRUE(typed_lines_end_with({"new"}));
    // The answer to "new" arrives with the creation event; give it a moment to be read.
    ASSERT_TRUE(keys->send_line("look"));
    ASSERT_TRUE(typed_lines_end_with({"new", "look"}));

    ASSERT_TRUE(send_close_request(x.display_name(), window));
    ASSERT_TRUE(answer_dialog(x, *k, quit_dialog_title, quit_dialog_cancel));
    EXPECT_EQ(k->wait_exit_code(stays_running_ms), -1);
    EXPECT_EQ(typed_lines(record).back(), "look") << "nothing is sent";

    ASSERT_TRUE(send_close_request(x.display_name(), window));
    ASSERT_TRUE(answer_dialog(x, *k, quit_dialog_title, quit_dialog_quit));
    EXPECT_EQ(k->wait_exit_code(10000), 0);
}

// Each scheme's notice is written in that scheme's normal white, so pixels of that white grow in
// number while those of the earlier schemes' whites stay: the text before keeps its colors.
TEST_F(Menus, ColorSchemesColorOnlyTheTextAfterThem) {
    ASSERT_TRUE(play());
    ASSERT_FALSE(wait_for_line(record, "kxlstatus", line_timeout_ms).empty());
    // Bigger text, so that glyphs have pixels of their exact color.
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(keys->focus() && keys->key("ctrl+equal"));
    ASSERT_TRUE(keys->send_line("//clear"));

    struct scheme_step {
        int position; // in the Font Colors submenu
        uint32_t white;
        const char* name;
    };
    const scheme_step steps[] = {
        {1, 0x808080, "ZMud-style"},
        {2, 0xFFFFFF, "GMud-style"},
        {3, 0xCCCCCC, "bright"},
        {0, 0xA0A0A0, "default"},
    };
    // A notice's line of text covers far more pixels than this in its color.
    constexpr int notice_pixels = 40;
    const auto counts = [&](const screenshot& s, const rect& text) {
        std::vector<int> n;
        for (const scheme_step& step : steps)
            n.push_back(count_color(s, text, step.white));
        return n;
    };
    // The clear has taken the room's text (in the default white) away.
    std::vector<int> before;
    ASSERT_TRUE(wait_until(
        [&] {
            const screenshot s = shot();
            const text_frame f = find_text_frame(s);
            if (f.state == frame_state::not_found)
                return false;
            before = counts(s, f.text);
            return before[3] == 0;
        },
        screen_timeout_ms));
    for (size_t i = 0; i < std::size(steps); i++) {
        ASSERT_TRUE(keys->choose_menu_item("t", font_colors_walk(steps[i].position)))
            << steps[i].name;
        std::vector<int> after;
        const bool shown = wait_until(
            [&] {
                const screenshot s = shot();
                const text_frame f = find_text_frame(s);
                if (f.state == frame_state::not_found)
                    return false;
                after = counts(s, f.text);
                return after[i] > before[i] + notice_pixels;
            },
            screen_timeout_ms);
        EXPECT_TRUE(shown) << steps[i].name << ": " << before[i] << " -> "
                           << (after.empty() ? -1 : after[i]) << " pixels in its white";
        for (size_t j = 0; j < i && !after.empty(); j++)
            EXPECT_GE(after[j], before[j]) << steps[i].name << " recolored " << steps[j].name;
        before = after;
    }
}

// A button theme recolors the buttons; going back to the theme before gives the same pixels.
TEST_F(Menus, ThemeChangeRecolorsTheButtons) {
    ASSERT_TRUE(play());
    ASSERT_FALSE(wait_for_line(record, "kxlstatus", line_timeout_ms).empty());
    // The hint buttons' column at the right edge.
    const auto column = [](const screenshot& s) { return rect{s.width - 100, 0, 100, 200}; };
    screenshot before;
    ASSERT_TRUE(wait_until(
        [&] {
            before = shot();
            screenshot again = shot();
            return before.ok() && same_pixels(before, again, column(before));
        },
        screen_timeout_ms));

    ASSERT_TRUE(keys->choose_menu_item("t", button_colors_walk(0))); // Red
    screenshot red;
    EXPECT_TRUE(wait_until(
        [&] {
            red = shot();
            return red.ok() && !same_pixels(before, red, column(before));
        },
        screen_timeout_ms))
        << "the buttons kept their colors";

    ASSERT_TRUE(keys->choose_menu_item("t", button_colors_walk(6))); // Blue, the default
    EXPECT_TRUE(wait_until(
        [&] {
            screenshot back = shot();
            return back.ok() && same_pixels(before, back, column(before));
        },
        screen_timeout_ms))
        << "the default theme did not come back";
}

// "Smaller Font" steps 4 to 3 and stays at 3; the character keeps the size.
TEST_F(Menus, SmallerFontStopsAtThree) {
    const std::string configs = home.path() + "/.MireVale/char_configs";
    ASSERT_EQ(mkdir((home.path() + "/.MireVale").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(configs.c_str(), 0700), 0);
    write_file(configs + "/" + character + ".cfg",
               std::string("<single_config><name>") + character +
                   "</name><font_size>4</font_size></single_config>\n");
    ASSERT_TRUE(play(home.path()));
    ASSERT_FALSE(wait_for_line(record, "kxlstatus", line_timeout_ms).empty());
    for (int i = 0; i < 2; i++)
        ASSERT_TRUE(keys->choose_menu_item("t", smaller_font_walk));
    ASSERT_TRUE(keys->send_line("//quit"));
    ASSERT_EQ(k->wait_exit_code(10000), 0);
    const std::string saved = read_file(configs + "/" + character + ".cfg");
    EXPECT_NE(saved.find("<font_size>3</font_size>"), std::string::npos) << saved;
}

// "&Save Logfile" through the toolkit's file dialog writes the whole session, from its first line.
TEST_F(Menus, SaveLogfileThroughTheFileDialog) {
    ASSERT_TRUE(play());
    ASSERT_FALSE(wait_for_line(record, "kxlstatus", line_timeout_ms).empty());
    ASSERT_TRUE(keys->send_line("say marker of the session"));
    ASSERT_TRUE(typed_lines_end_with({"say marker of the session"}));

    ASSERT_TRUE(keys->choose_menu_item("f", save_logfile_walk));
    window_info chooser = k->wait_for_window("Save Logfile", window_timeout_ms);
    ASSERT_TRUE(chooser.found);
    const std::string path = dir.path() + "/session.html";
    x_keyboard dialog_keys(x, chooser.id);
    ASSERT_TRUE(dialog_keys.focus());
    ASSERT_TRUE(dialog_keys.key("ctrl+a"));
    ASSERT_TRUE(dialog_keys.type(path));
    // The chooser may still be completing what was typed when Return arrives, and then keeps
    // the dialog open: Return again while it shows.
    std::string saved;
    const auto written = [&] {
        saved = read_file(path);
        return saved.find("</html>") != std::string::npos;
    };
    for (int attempt = 0; attempt < 5 && !written(); attempt++) {
        if (!k->wait_for_window("Save Logfile", 300).found)
            break;
        ASSERT_TRUE(dialog_keys.focus() && dialog_keys.key("Return"));
        wait_until(written, 1000);
    }
    ASSERT_TRUE(wait_until(written, line_timeout_ms)) << "no log written at " << path;
    const size_t first = saved.find("Connecting to server...");
    const size_t marker = saved.find("marker of the session");
    EXPECT_NE(first, std::string::npos) << saved;
    EXPECT_NE(marker, std::string::npos) << saved;
    EXPECT_LT(first, marker);
    EXPECT_EQ(saved.rfind("<!DOCTYPE HTML", 0), 0u);
}

// A web link starts the browser found on PATH with the link's exact address.
TEST_F(Menus, WebLinkStartsTheBrowserWithItsAddress) {
    const std::string bin = home.path() + "/bin", args = dir.path() + "/browser-args";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    write_file(bin + "/firefox", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + args + "'\n");
    ASSERT_EQ(chmod((bin + "/firefox").c_str(), 0700), 0);
    ASSERT_TRUE(play("", {"PATH=" + bin + ":/usr/bin:/bin"}));
    ASSERT_TRUE(keys->choose_menu_item("i", quests_walk));
    EXPECT_TRUE(wait_until(
        [&] {
            return read_file(args) == std::string("http://") + KESTREL_WEB_HOST + "/quests?kx\n";
        },
        line_timeout_ms))
        << read_file(args);
}

} // namespace

// Alt+P opens the preferences every time, since no other menu of the bar shares its letter (the
// toolkit cycles between menus that do), and H there chooses "Hint Buttons": twice in a row
// switches the hint column off and on again, each time told to the server in the layout report.
TEST_F(Menus, AltPAndHTwiceSwitchTheHintButtonsOffAndOn) {
    ASSERT_TRUE(play());
    const auto last_hint_flag = [&] {
        char flag = 0;
        for (const std::string& line : lines_of(test_support::read_file(record)))
            if (line.rfind("kxlstatus ", 0) == 0 && line.size() > hint_flag_at)
                flag = line[hint_flag_at];
        return flag;
    };
    ASSERT_TRUE(wait_until([&] { return last_hint_flag() == '1'; }, line_timeout_ms))
        << test_support::read_file(record);
    for (char expected : {'0', '1'}) {
        ASSERT_TRUE(keys->choose_by_mnemonics("p", "h"));
        EXPECT_TRUE(wait_until([&] { return last_hint_flag() == expected; }, line_timeout_ms))
            << "after Alt+P, H the hint buttons' flag is not " << expected << "\n"
            << test_support::read_file(record);
    }
}
