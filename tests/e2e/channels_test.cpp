// The channel window on the real program against the simulator: tabs in name order after
// "(all)", red labels until a tab is selected, duplicates in the main window on and off, text
// after the diversion in the main window only, a flood of names held at the cap, and a
// reconnect in the middle of a diversion.
#include "tests/e2e/play_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int screen_timeout_ms = 5000;
// Text colors of the default scheme (normal weight) the test lines use; no game text uses them.
constexpr uint32_t auction_red = 0xAA0000, chat_purple = 0xAA00CC, ooc_blue = 0x0000CC;
constexpr uint32_t main_yellow = 0xAA8800;
constexpr const char* channel_lines = "channels ooc:34 chat:35 auction:31 main:33";
// The game's green (exits and prompt): text of a login reached the main window.
constexpr uint32_t game_green = 0x00AA00;
constexpr int cap = 64;

// The tabs' top edges are grey (at half strength on idle tabs), with black corners: whatever the
// main window's background shows between them, grey is a tab.
bool tab_edge(uint32_t p) {
    const int r = (int)(p >> 16) & 0xFF, g = (int)(p >> 8) & 0xFF, b = (int)p & 0xFF;
    return r >= 40 && std::abs(r - g) <= 8 && std::abs(g - b) <= 8;
}

// The tabs stand at the top of the channel window; their edges run along the window's row 1.
constexpr int tab_row = 1;

// The tabs: runs of edge pixels along that row, as (x, width), left to right.
std::vector<std::pair<int, int>> tabs(const screenshot& s, const rect& strip) {
    std::vector<std::pair<int, int>> out;
    int x = strip.x;
    const int end = strip.x + strip.width;
    while (x < end) {
        while (x < end && !tab_edge(s.at(x, tab_row)))
            x++;
        const int from = x;
        while (x < end && tab_edge(s.at(x, tab_row)))
            x++;
        if (x > from)
            out.push_back({from, x - from});
    }
    return out;
}

// Pixels of text in color c: glyphs of small fonts rarely reach full coverage.
int text_pixels(const screenshot& s, const rect& area, uint32_t c) {
    return count_color(s, area, c, 12);
}

int red_label_pixels(const screenshot& s, int x, int width, int height) {
    int n = 0;
    for (int y = 1; y < height; y++)
        for (int px = x; px < x + width; px++) {
            const uint32_t p = s.at(px, y);
            n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60;
        }
    return n;
}

class Channels : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        record = dir.path() + "/received.txt";
    }
    // The client area: the layout's positions, below the menu bar.
    screenshot shot() { return below_menu_bar(full_shot()); }
    screenshot full_shot() { return grab_window(x.display_name(), window); }
    // The main text (the tallest frame) and the channel window above it, from x0 across.
    bool areas(const screenshot& s, rect* main, rect* channel) {
        const text_frame f = find_text_frame(s);
        if (f.state == frame_state::not_found || f.outer.y < 20)
            return false;
        *main = f.outer;
        *channel = {f.outer.x, 0, f.outer.width, f.outer.y};
        return true;
    }

    xvfb_server x;
    temp_dir dir;
    std::string record;
    std::string window;
};

TEST_F(Channels, TabsInNameOrderRedUntilSelectedDuplicatesOnAndOff) {
    for (const char* dupe : {"0", "1"}) {
        SCOPED_TRACE(std::string("channel_window_dupe ") + dupe);
        temp_dir home;
        write_character(home.path(), std::string("<channel_window_enable>1</channel_window_enable>"
                                                 "<channel_window_dupe>") +
                                         dupe + "</channel_window_dupe>");
        simulator sim(record, {"--scenario", "autologin", "--name", "Tester"});
        ASSERT_TRUE(sim.ready);
        kestrel_run k(x, {}, {"HOME=" + home.path()});
        window_info w = k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms);
        ASSERT_TRUE(w.found);
        window = w.id;
        x_keyboard keys(x, window);
        ASSERT_TRUE(keys.send_line(channel_lines));

        // Four tabs: "(all)" selected first, then auction, chat and ooc with red labels.
        screenshot s;
        rect main, channel;
        std::vector<std::pair<int, int>> strip;
        ASSERT_TRUE(wait_until(
            [&] {
                s = shot();
                if (!areas(s, &main, &channel))
                    return false;
                strip = tabs(s, channel);
                return strip.size() == 4 && text_pixels(s, main, main_yellow) > 5;
            },
            screen_timeout_ms))
            << strip.size() << " tabs";
        EXPECT_EQ(red_label_pixels(s, strip[0].first, strip[0].second, 12), 0);
        for (int i = 1; i < 4; i++)
            EXPECT_GT(red_label_pixels(s, strip[i].first, strip[i].second, 12), 3) << "tab " << i;

        // (all) shows all three lines; each tab shows its own channel's line.
        rect display = {channel.x, 20, channel.width, channel.height - 20};
        for (uint32_t c : {auction_red, chat_purple, ooc_blue})
            EXPECT_GT(text_pixels(s, display, c), 5) << std::hex << c;
        // Duplicates on: the channel lines also in the main text; off: only the undiverted one.
        for (uint32_t c : {auction_red, chat_purple, ooc_blue})
            EXPECT_EQ(text_pixels(s, main, c) > 5, dupe[0] == '1') << std::hex << c;
        EXPECT_EQ(text_pixels(s, display, main_yellow), 0) << "after the diversion";

        const uint32_t expected[] = {auction_red, chat_purple, ooc_blue};
        for (int i = 1; i < 4; i++) {
            ASSERT_TRUE(keys.click(strip[i].first + strip[i].second / 2,
                                   menu_bar_height(full_shot()) + tab_row + 5));
            ASSERT_TRUE(wait_until(
                [&] {
                    s = shot();
                    return red_label_pixels(s, strip[i].first, strip[i].second, 12) == 0 &&
                           text_pixels(s, display, expected[i - 1]) > 5;
                },
                screen_timeout_ms))
                << "tab " << i;
            for (uint32_t other : expected) {
                if (other != expected[i - 1]) {
                    EXPECT_EQ(text_pixels(s, display, other), 0) << "tab " << i;
                }
            }
            // The tabs not selected keep their marks.
            if (i < 3) {
                EXPECT_GT(red_label_pixels(s, strip[3].first, strip[3].second, 12), 3);
            }
        }
    }
}

// Ten thousand channel names: the tabs stop at the cap, the X server's windows stay few, and
// the program plays on.
TEST_F(Channels, FloodOfNamesStaysWithinTheCap) {
    temp_dir home;
    write_character(home.path(), "<channel_window_enable>1</channel_window_enable>");
    simulator sim(record, {"--scenario", "autologin", "--name", "Tester"});
    ASSERT_TRUE(sim.ready);
    kestrel_run k(x, {}, {"HOME=" + home.path()});
    window_info w = k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms);
    ASSERT_TRUE(w.found);
    window = w.id;
    x_keyboard keys(x, window);
    ASSERT_NE(wait_for_line(record, "kxlstatus", screen_timeout_ms), "");
    const int windows_before = x_window_count(x.display_name());
    ASSERT_GT(windows_before, 0);

    ASSERT_TRUE(keys.send_line("chanflood 10000"));
    screenshot s;
    rect main, channel;
    std::vector<std::pair<int, int>> strip;
    ASSERT_TRUE(wait_until(
        [&] {
            s = shot();
            if (!areas(s, &main, &channel))
                return false;
            strip = tabs(s, channel);
            return (int)strip.size() >= cap;
        },
        20000))
        << strip.size() << " tabs";
    EXPECT_EQ((int)strip.size(), cap);
    for (const auto& t : strip)
        EXPECT_GE(t.second, 1);
    // Every channel costs windows of the X server; beyond the cap nothing more is made.
    EXPECT_LE(x_window_count(x.display_name()), windows_before + 5 * cap);
    ASSERT_TRUE(keys.send_line("look"));
    EXPECT_NE(wait_for_line(record, "look", screen_timeout_ms), "");
    EXPECT_EQ(k.wait_exit_code(100), -1);
}

// The connection drops in the middle of a diversion: the next login's text is in the main
// window, not in a channel.
TEST_F(Channels, ReconnectDuringADiversionShowsTheLoginText) {
    temp_dir home;
    write_character(home.path(), "<channel_window_enable>1</channel_window_enable>"
                                 "<channel_window_dupe>0</channel_window_dupe>");
    simulator sim(record, {"--scenario", "autologin", "--name", "Tester"});
    ASSERT_TRUE(sim.ready);
    kestrel_run k(x, {}, {"HOME=" + home.path()});
    window_info w = k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms);
    ASSERT_TRUE(w.found);
    window = w.id;
    x_keyboard keys(x, window);
    ASSERT_NE(wait_for_line(record, "kxlstatus", screen_timeout_ms), "");
    ASSERT_TRUE(keys.send_line("//clear"));
    ASSERT_TRUE(keys.send_line("dropdiverted"));
    ASSERT_TRUE(k.wait_for_window("Mire Vale", window_timeout_ms).found);
    screenshot s;
    ASSERT_TRUE(wait_until(
        [&] {
            s = shot();
            const text_frame f = find_text_frame(s);
            return f.state != frame_state::not_found && text_pixels(s, f.outer, game_green) == 0;
        },
        screen_timeout_ms));

    ASSERT_TRUE(keys.send_line("connect"));
    ASSERT_TRUE(k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms).found);
    EXPECT_TRUE(wait_until(
        [&] {
            s = shot();
            const text_frame f = find_text_frame(s);
            return f.state != frame_state::not_found && text_pixels(s, f.outer, game_green) > 20;
        },
        screen_timeout_ms))
        << "the room's text did not reach the main window";
}

} // namespace
