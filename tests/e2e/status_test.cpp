// The status panels on the real program against the simulator: the bars with the game's numbers,
// the clock and the sky after login, the ping time, and the padlock of a held main text.
#include "tests/e2e/play_support.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int screen_timeout_ms = 5000;
// The first ping leaves 15 s after start; its answer shows at once.
constexpr int ping_timeout_ms = 20000;

constexpr uint32_t hp_fill = 0x800000, mana_fill = 0x0040A0, move_fill = 0xA0A000;
constexpr uint32_t experience_fill = 0x300030;
constexpr uint32_t day_sky = 0x55AAFF;

rect whole(const screenshot& s) {
    return {0, 0, s.width, s.height};
}

// The status bar: the rows of the sky view, which the simulator's starting room shows in daylight,
// from the bar's left edge (the sky view starts 100 pixels in, with a white line) to the right.
bool find_status_bar(const screenshot& s, rect* bar) {
    int first = -1, last = -1;
    rows_with_color(s, whole(s), day_sky, &first, &last);
    if (first < 0)
        return false;
    int left = -1;
    for (int x = 0; x < s.width && left < 0; x++)
        if (color_near(s.at(x, first), day_sky, 0))
            left = x;
    const int bar_x = std::max(left - 101, 0);
    *bar = {bar_x, first - 1, s.width - bar_x, last - first + 3};
    return true;
}

int red(uint32_t p) {
    return (int)(p >> 16) & 0xFF;
}
int green(uint32_t p) {
    return (int)(p >> 8) & 0xFF;
}
int blue(uint32_t p) {
    return (int)p & 0xFF;
}

// Green text (the ping time) in the status bar: how many pixels, and the rightmost column.
int green_pixels(const screenshot& s, const rect& bar, int* rightmost = nullptr) {
    int n = 0;
    for (int y = bar.y; y < bar.y + bar.height; y++)
        for (int x = bar.x; x < bar.x + bar.width; x++) {
            const uint32_t p = s.at(x, y);
            if (green(p) > 150 && red(p) < 80 && blue(p) < 80) {
                n++;
                if (rightmost && x > *rightmost)
                    *rightmost = x;
            }
        }
    return n;
}

// The bar's right edge: the first column right of from that is white from top to bottom.
int right_edge(const screenshot& s, const rect& bar, int from) {
    for (int x = from; x < s.width; x++) {
        bool white = true;
        for (int y = bar.y + 1; y < bar.y + bar.height - 1 && white; y++)
            white = s.at(x, y) == 0xFFFFFF;
        if (white)
            return x;
    }
    return s.width;
}

// The padlock's shaded greys between column from and the bar's right edge: how many pixels and
// their mean column.
int padlock_pixels(const screenshot& s, const rect& bar, int from, int* mean_x) {
    int n = 0;
    long sum = 0;
    const int end = right_edge(s, bar, from);
    for (int y = bar.y; y < bar.y + bar.height; y++)
        for (int x = from; x < end; x++) {
            const uint32_t p = s.at(x, y);
            const int r = red(p);
            if (r > 100 && r < 215 && std::abs(green(p) - r) < 8 && std::abs(blue(p) - r) < 10) {
                n++;
                sum += x;
            }
        }
    if (mean_x && n > 0)
        *mean_x = (int)(sum / n);
    return n;
}

class Status : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        record = dir.path() + "/received.txt";
    }
    screenshot shot() { return grab_window(x.display_name(), window); }

    xvfb_server x;
    temp_dir dir;
    std::string record;
    std::string window;
};

TEST_F(Status, BarsClockSkyPingAndPadlockFollowTheGame) {
    simulator sim(record, {"--scenario", "autologin", "--name", "Tester"});
    ASSERT_TRUE(sim.ready);
    kestrel_run k(x);
    window_info w = k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms);
    ASSERT_TRUE(w.found);
    window = w.id;
    x_keyboard keys(x, window);

    // The bars with the simulator's numbers, the experience bar, the sky and the clock.
    screenshot s;
    rect bar;
    ASSERT_TRUE(wait_until(
        [&] {
            s = shot();
            return find_status_bar(s, &bar) && count_color(s, whole(s), hp_fill, 0) > 20 &&
                   count_color(s, whole(s), mana_fill, 0) > 20 &&
                   count_color(s, whole(s), move_fill, 0) > 20 &&
                   count_color(s, whole(s), experience_fill, 0) > 20;
        },
        screen_timeout_ms))
        << "no bars or no sky";
    EXPECT_GT(count_color(s, bar, day_sky, 0), 100);
    // The clock's text in light grey.
    EXPECT_GT(count_color(s, bar, 0xC0C0C0, 60), 5) << "no game clock";

    // The ping time appears once the first ping has been answered; the padlock's place is right
    // of it, empty while the text follows.
    int ping_right = -1;
    ASSERT_TRUE(wait_until(
        [&] {
            s = shot();
            return find_status_bar(s, &bar) && green_pixels(s, bar, &ping_right) > 5;
        },
        ping_timeout_ms))
        << "no ping time in the status bar";
    EXPECT_EQ(padlock_pixels(s, bar, ping_right + 1, nullptr), 0);

    // Enough text to scroll back in, then Page Up: the padlock shows.
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(keys.send_line("help"));
    ASSERT_TRUE(wait_until(
        [&] {
            if (!keys.focus() || !keys.key("Prior"))
                return false;
            s = shot();
            return find_text_frame(s).state == frame_state::held;
        },
        screen_timeout_ms));
    int lock_x = -1;
    ASSERT_TRUE(wait_until(
        [&] {
            s = shot();
            return find_status_bar(s, &bar) && padlock_pixels(s, bar, ping_right + 1, &lock_x) > 20;
        },
        screen_timeout_ms))
        << "no padlock while the text is held";

    // A click on the padlock follows the text again and the padlock goes.
    ASSERT_TRUE(keys.click(lock_x, bar.y + bar.height / 2));
    EXPECT_TRUE(wait_until([&] { return find_text_frame(shot()).state == frame_state::following; },
                           screen_timeout_ms));
    EXPECT_TRUE(wait_until(
        [&] {
            s = shot();
            return find_status_bar(s, &bar) && padlock_pixels(s, bar, ping_right + 1, nullptr) == 0;
        },
        screen_timeout_ms))
        << "the padlock stayed";
}

} // namespace
