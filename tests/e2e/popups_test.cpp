// Pop-up windows on the real program against the simulator: created hidden at their text size,
// opened by their bar button and the hot keys with the lines the server expects, filled by
// "append", put back on the display when opened off it, kept in their places across a restart
// and reset from the menu; a disconnect closes them and the text goes to the main window again.
#include "tests/e2e/play_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int line_timeout_ms = 5000;
constexpr int screen_timeout_ms = 5000;
// The simulator's "appendto" and "flash" answers are bright blue; nothing else of the game is.
constexpr uint32_t answer_color = 0x5050FF;
// The pop-up bar: 46 pixels high at the bottom; square buttons of 39 pixels from x = 4, 43 apart.
constexpr int bar_height = 46, bar_button = 39, bar_step = 43;
constexpr const char* main_title = "Mire Vale - Player Tester";

struct geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const geometry& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

std::ostream& operator<<(std::ostream& out, const geometry& g) {
    return out << g.width << "x" << g.height << " at " << g.x << ", " << g.y;
}

// The window's place and size as the X server has them.
geometry geometry_of(const xvfb_server& x, const std::string& id) {
    geometry g;
    const std::string info = run_capture({"xwininfo", "-id", id},
                                         environment_with({"DISPLAY=" + x.display_name()}), 5000);
    std::istringstream lines(info);
    std::string line;
    auto value = [&](const char* key, int* out) {
        if (line.find(key) != std::string::npos)
            *out = atoi(line.substr(line.find(':') + 1).c_str());
    };
    while (std::getline(lines, line)) {
        value("Absolute upper-left X:", &g.x);
        value("Absolute upper-left Y:", &g.y);
        value("Width:", &g.width);
        value("Height:", &g.height);
    }
    return g;
}

bool xdotool(const xvfb_server& x, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    int code = -1;
    run_capture(argv, environment_with({"DISPLAY=" + x.display_name()}), 5000, &code);
    return code == 0;
}

// The kxlwindow lines the simulator received, in order.
std::vector<std::string> window_lines(const std::string& record) {
    std::vector<std::string> out;
    for (const std::string& l : lines_of(read_file(record)))
        if (l.rfind("kxlwindow ", 0) == 0)
            out.push_back(l);
    return out;
}

// Only the text and the pop-up bar: the bar starts at the left edge.
constexpr const char* plain_layout = "<current_layout>0</current_layout>"
                                     "<fkey_button_display>0</fkey_button_display>"
                                     "<direction_button_enable>0</direction_button_enable>"
                                     "<hint_button_enable>0</hint_button_enable>"
                                     "<popup_display>1</popup_display>";

class PopupWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        record = dir.path() + "/received.txt";
    }
    // Starts the program with home and waits until the character plays.
    bool start() {
        k = std::make_unique<kestrel_run>(x, std::vector<std::string>{},
                                          std::vector<std::string>{"HOME=" + home.path()});
        main = k->wait_for_window(main_title, window_timeout_ms);
        if (!main.found)
            return false;
        keys = std::make_unique<x_keyboard>(x, main.id);
        return !wait_for_line(record, "kxlstatus", line_timeout_ms).empty();
    }
    // Clicks the i-th button of the bar (0: leftmost, the newest).
    bool click_bar(int i) {
        return keys->click(4 + i * bar_step + bar_button / 2,
                           main.height - bar_height + 4 + bar_button / 2);
    }
    // The kxlwindow lines since the last call.
    std::vector<std::string> new_window_lines() {
        std::vector<std::string> all = window_lines(record);
        std::vector<std::string> fresh(all.begin() + (long)std::min(seen, all.size()), all.end());
        seen = all.size();
        return fresh;
    }
    bool wait_lines(size_t count) {
        return wait_until([&] { return window_lines(record).size() >= seen + count; },
                          line_timeout_ms);
    }
    // Sends a definition of a new bar button and waits until the bar shows it.
    bool define_and_wait(const std::string& line) {
        const rect bar{0, main.height - bar_height, main.width, bar_height};
        const screenshot before = grab_window(x.display_name(), main.id);
        return keys->send_line(line) &&
               wait_until(
                   [&] {
                       return !same_pixels(before, grab_window(x.display_name(), main.id), bar);
                   },
                   screen_timeout_ms);
    }
    bool visible(const std::string& title) { return k->wait_for_window(title, 300).found; }
    bool wait_hidden(const std::string& title) {
        return wait_until([&] { return !visible(title); }, screen_timeout_ms);
    }

    xvfb_server x;
    temp_dir dir, home;
    std::string record;
    std::unique_ptr<simulator> sim;
    std::unique_ptr<kestrel_run> k;
    std::unique_ptr<x_keyboard> keys;
    window_info main;
    size_t seen = 0;
};

TEST_F(PopupWindows, OpenedByButtonAndHotKeysFilledAndKeptInTheirPlaces) {
    // The character's file puts "score" far off the left edge.
    write_character(home.path(), std::string(plain_layout) +
                                     "<popup_window_list><single_popup_window><name>score</name>"
                                     "<x>-500</x><y>100</y><width>300</width><height>200</height>"
                                     "</single_popup_window></popup_window_list>");
    sim = std::make_unique<simulator>(
        record, std::vector<std::string>{"--scenario", "autologin", "--name", "Tester"});
    ASSERT_TRUE(sim->ready);
    ASSERT_TRUE(start()) << read_file(record);
    // The game defines who (40 x 12), score and the menu-only journal at login: none opens.
    EXPECT_FALSE(visible("Who is online"));
    EXPECT_FALSE(visible("Character sheet"));

    // The bar holds score (newest, leftmost) and who. The click sends the opening line, then
    // the window's command, both exactly as the server wrote them.
    ASSERT_TRUE(click_bar(1));
    ASSERT_TRUE(wait_lines(1)) << read_file(record);
    const std::vector<std::string> all = lines_of(read_file(record));
    const auto open = std::find(all.begin(), all.end(), "kxlwindow open who");
    ASSERT_NE(open, all.end());
    ASSERT_NE(open + 1, all.end());
    EXPECT_EQ(*(open + 1), "who");
    EXPECT_EQ(new_window_lines(), (std::vector<std::string>{"kxlwindow open who"}));
    window_info who = k->wait_for_window("Who is online", window_timeout_ms);
    ASSERT_TRUE(who.found);
    const geometry who_size = geometry_of(x, who.id);

    // A window of 20 x 6 characters: half as wide, and six lines less high, as who's 40 x 12.
    ASSERT_TRUE(define_and_wait("mkwindow sheet 20 6"));
    ASSERT_TRUE(keys->focus() && keys->key("ctrl+1")); // the bar is now sheet, score, who
    ASSERT_TRUE(wait_lines(1));
    EXPECT_EQ(new_window_lines(), (std::vector<std::string>{"kxlwindow open sheet"}));
    window_info sheet = k->wait_for_window("sheet window", window_timeout_ms);
    ASSERT_TRUE(sheet.found);
    const geometry sheet_size = geometry_of(x, sheet.id);
    EXPECT_EQ(who_size.width, 2 * sheet_size.width);
    const int line = (who_size.height - sheet_size.height) / 6;
    ASSERT_GT(line, 0);
    EXPECT_EQ(who_size.height, 12 * line + line / 2) << who_size;
    EXPECT_EQ(sheet_size.height, 6 * line + line / 2) << sheet_size;

    // Ctrl+1..0 follow the bar, then the menu-only list; 10 is nobody.
    for (const char* key : {"ctrl+1", "ctrl+3", "ctrl+4", "ctrl+2", "ctrl+0"})
        ASSERT_TRUE(keys->focus() && keys->key(key));
    ASSERT_TRUE(wait_lines(4));
    EXPECT_EQ(new_window_lines(),
              (std::vector<std::string>{"kxlwindow close sheet", "kxlwindow close who",
                                        "kxlwindow open journal", "kxlwindow open score"}));
    EXPECT_TRUE(wait_hidden("Who is online"));
    // score was stored 500 pixels off the left edge: it opens at x = 48, its size kept.
    window_info score = k->wait_for_window("Character sheet", window_timeout_ms);
    ASSERT_TRUE(score.found);
    EXPECT_EQ(geometry_of(x, score.id), (geometry{48, 100, 300, 200}));

    // The same definition again changes nothing.
    ASSERT_TRUE(keys->send_line("mkwindow who 10 5"));
    ASSERT_TRUE(keys->focus() && keys->key("ctrl+3"));
    ASSERT_TRUE(wait_lines(1));
    EXPECT_EQ(new_window_lines(), (std::vector<std::string>{"kxlwindow open who"}));
    who = k->wait_for_window("Who is online", window_timeout_ms);
    ASSERT_TRUE(who.found);
    EXPECT_EQ(geometry_of(x, who.id), who_size);
    EXPECT_FALSE(visible("who window"));

    // Appended text lands in the pane (bigger text, so that glyphs have pixels of their color).
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(keys->focus() && keys->key("ctrl+equal"));
    ASSERT_TRUE(keys->send_line("appendto who The river is rising"));
    EXPECT_TRUE(wait_until(
        [&] {
            const screenshot s = grab_window(x.display_name(), who.id);
            return s.ok() && count_color(s, rect{0, 0, s.width, s.height}, answer_color) > 0;
        },
        screen_timeout_ms));

    // Moved and resized, the window comes back there after a restart.
    ASSERT_TRUE(xdotool(x, {"windowmove", who.id, "300", "200"}));
    ASSERT_TRUE(xdotool(x, {"windowsize", who.id, "500", "300"}));
    ASSERT_TRUE(wait_until(
        [&] {
            return geometry_of(x, who.id) == (geometry{300, 200, 500, 300});
        },
        screen_timeout_ms));
    ASSERT_TRUE(keys->send_line("//quit"));
    ASSERT_EQ(k->wait_exit_code(window_timeout_ms), 0);
    const std::string saved = read_file(home.path() + "/.MireVale/char_configs/Tester.cfg");
    EXPECT_NE(saved.find("<name>who</name>"), std::string::npos) << saved;

    ASSERT_TRUE(start());
    EXPECT_FALSE(visible("Who is online"));
    ASSERT_TRUE(click_bar(1));
    who = k->wait_for_window("Who is online", window_timeout_ms);
    ASSERT_TRUE(who.found);
    EXPECT_TRUE(wait_until(
        [&] {
            return geometry_of(x, who.id) == (geometry{300, 200, 500, 300});
        },
        screen_timeout_ms))
        << geometry_of(x, who.id);

    // "Reset Window Positions" from the menu: back at 48, 48 at its text size.
    // "&Preferences" comes first with the same mnemonic: the menu is reached from "&Maps", the
    // next one, and its item by its own mnemonic.
    ASSERT_TRUE(keys->park_pointer() && keys->focus() && keys->key("alt+m"));
    for (const char* k : {"Left", "r"}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(keys->key(k));
    }
    EXPECT_TRUE(wait_until(
        [&] {
            const geometry g = geometry_of(x, who.id);
            return g.x == 48 && g.y == 48 && g.width != 500;
        },
        screen_timeout_ms))
        << geometry_of(x, who.id);
}

TEST_F(PopupWindows, ADisconnectClosesThemAndTextGoesToTheMainWindowAgain) {
    write_character(home.path(), plain_layout);
    sim = std::make_unique<simulator>(
        record, std::vector<std::string>{"--scenario", "autologin", "--name", "Tester"});
    ASSERT_TRUE(sim->ready);
    ASSERT_TRUE(start()) << read_file(record);
    ASSERT_TRUE(click_bar(1));
    ASSERT_TRUE(k->wait_for_window("Who is online", window_timeout_ms).found);

    // A pop-up's command is the server's text: it goes back to the server and never runs the
    // client's own commands.
    ASSERT_TRUE(define_and_wait("mkwindow //quit 10 5"));
    ASSERT_TRUE(click_bar(0));
    EXPECT_TRUE(wait_until(
        [&] {
            const std::vector<std::string> l = lines_of(read_file(record));
            return std::find(l.begin(), l.end(), "//quit") != l.end();
        },
        line_timeout_ms))
        << read_file(record);
    EXPECT_TRUE(k->wait_for_window("//quit window", window_timeout_ms).found);
    EXPECT_EQ(k->wait_exit_code(500), -1) << "the client's //quit ran";

    // The connection drops in the middle of an append to who.
    ASSERT_TRUE(keys->send_line("dropappended who"));
    EXPECT_TRUE(wait_hidden("Who is online"));
    ASSERT_TRUE(k->wait_for_window("Mire Vale", window_timeout_ms).found) << "title after logout";

    // Connected again, the next text goes to the main window (bigger text for exact colors).
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(keys->focus() && keys->key("ctrl+equal"));
    ASSERT_TRUE(keys->send_line("connect"));
    ASSERT_TRUE(k->wait_for_window(main_title, window_timeout_ms).found);
    EXPECT_FALSE(visible("Who is online"));
    ASSERT_TRUE(keys->send_line("flash"));
    EXPECT_TRUE(wait_until(
        [&] {
            const screenshot s = grab_window(x.display_name(), main.id);
            const text_frame f = find_text_frame(s);
            return f.state != frame_state::not_found && count_color(s, f.text, answer_color) > 0;
        },
        screen_timeout_ms));
    EXPECT_EQ(k->wait_exit_code(100), -1) << "still running";
    const std::string log = k->log_since_start();
    EXPECT_EQ(log.find("no popup window by that name"), std::string::npos) << log;
}

} // namespace
