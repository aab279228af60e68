// Reading back on the real program against the simulator: a view held while a flood pours in
// shows the newest lines below a divider while the part above stands still (and without the
// setting, stands still whole); the search field finds a line, steps to older and newer matches
// in the held view, and Escape gives the keyboard back to the command line, nothing of the search
// having reached the server.
#include "tests/e2e/play_support.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int screen_timeout_ms = 5000;
// The divider of a split view: a row of the held frame's outer red between two of its inner red.
constexpr uint32_t divider_outer = 0xFF0000, divider_inner = 0xC00000;
// The highlight's background: the selection's grey.
constexpr uint32_t highlight_grey = 0x404040;

class ReadingBack : public ::testing::Test {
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

// The first row of the divider inside area (its outer row), or -1: every pixel of the row in the
// outer red, the rows around it in the inner red.
int divider_row(const screenshot& s, const rect& area) {
    for (int y = area.y + 1; y + 1 < area.y + area.height; y++) {
        bool all = true;
        for (int x = area.x; x < area.x + area.width && all; x++)
            all = s.at(x, y) == divider_outer && s.at(x, y - 1) == divider_inner &&
                  s.at(x, y + 1) == divider_inner;
        if (all)
            return y;
    }
    return -1;
}

// A view held in a flood: with the split on, the part above the divider stands still while the
// newest lines keep arriving below it; Escape closes the split. With the setting off (as before
// the split existed) no divider shows and the whole text stands still. A character file without
// the setting splits: the setting is on by default.
TEST_F(ReadingBack, HeldViewShowsTheNewestLinesBelowADivider) {
    for (const bool split : {true, false}) {
        SCOPED_TRACE(split ? "split view on (the default)" : "split view off, as before");
        temp_dir home;
        write_character(home.path(),
                        split ? "" : "<split_view_while_held>0</split_view_while_held>");
        simulator sim(record, {"--scenario", "flood", "--name", "Tester", "--flood-mb", "64"});
        ASSERT_TRUE(sim.ready);
        kestrel_run k(x, {}, {"HOME=" + home.path()});
        window_info w = k.wait_for_window("Mire Vale.*", window_timeout_ms);
        ASSERT_TRUE(w.found);
        window = w.id;
        x_keyboard keys(x, window);

        ASSERT_TRUE(keys.focus());
        text_frame held;
        ASSERT_TRUE(wait_until(
            [&] {
                if (!keys.key("Prior"))
                    return false;
                held = find_text_frame(shot());
                return held.state == frame_state::held;
            },
            window_timeout_ms));
        // The left half: the right edge may carry the map and group overlays.
        rect left = held.text;
        left.width /= 2;
        screenshot first = shot();
        const int divider = divider_row(first, left);
        rect upper = left, lower = left;
        if (split) {
            ASSERT_GT(divider, left.y);
            upper.height = divider - 1 - left.y;
            lower.y = divider + 2;
            lower.height = left.y + left.height - lower.y;
            // A third of the pane, at least three lines.
            EXPECT_GE(lower.height * 4, left.height) << "lower part too small";
            EXPECT_LE(lower.height * 5, left.height * 2) << "lower part too big";
        } else {
            EXPECT_EQ(divider, -1);
        }

        // The last page-up may still be reaching the screen: start from a settled picture.
        for (int i = 0; i < 20; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            screenshot again = shot();
            const bool settled = same_pixels(first, again, upper);
            first = again;
            if (settled)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const screenshot second = shot();
        const bool still_flooding = sim.events().find("flood of ") == std::string::npos;
        EXPECT_TRUE(same_pixels(first, second, upper)) << "the held part moved";
        if (split) {
            EXPECT_FALSE(same_pixels(first, second, lower)) << "no new lines below the divider";
        }
        ASSERT_TRUE(still_flooding) << "the flood ended before the second screenshot";

        ASSERT_TRUE(keys.key("Escape"));
        text_frame following;
        ASSERT_TRUE(wait_until(
            [&] {
                following = find_text_frame(shot());
                return following.state == frame_state::following;
            },
            screen_timeout_ms));
        rect after = following.text;
        after.width /= 2;
        EXPECT_EQ(divider_row(shot(), after), -1) << "the split stayed after Escape";
    }
}

// Which of red, green and blue the text drawn on the highlight's grey is: the rows that hold the
// grey, and in them the pixels where one channel stands clearly above the other two.
struct highlighted_hues {
    int rows = 0, red = 0, green = 0, blue = 0;
};
highlighted_hues hues_on_highlight(const screenshot& s, const rect& area) {
    highlighted_hues h;
    for (int y = area.y; y < area.y + area.height; y++) {
        if (count_color(s, {area.x, y, area.width, 1}, highlight_grey, 0) < 8)
            continue;
        h.rows++;
        for (int x = area.x; x < area.x + area.width; x++) {
            const uint32_t p = s.at(x, y);
            const int r = (int)(p >> 16) & 0xFF, g = (int)(p >> 8) & 0xFF, b = (int)p & 0xFF;
            h.red += r > g + 24 && r > b + 24;
            h.green += g > r + 24 && g > b + 24;
            h.blue += b > r + 24 && b > g + 24;
        }
    }
    return h;
}

// Three lines that match, in red, green and blue (oldest first). Typed into the search field the
// query shows the newest (blue); Enter twice reaches the oldest (red), Shift+Enter the green one.
// Escape ends the highlight, follows the output and gives the keyboard back: the next line typed
// goes to the server, and the query never did. The File menu's item opens the field as well.
TEST_F(ReadingBack, SearchStepsThroughMatchesInTheHeldView) {
    simulator sim(record, {"--scenario", "quiet", "--name", "Tester"});
    ASSERT_TRUE(sim.ready);
    kestrel_run k(x);
    window_info w = k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms);
    ASSERT_TRUE(w.found);
    window = w.id;
    x_keyboard keys(x, window);
    ASSERT_TRUE(keys.send_line("channels main:31 main:32 main:34"));
    ASSERT_TRUE(wait_until(
        [&] {
            const text_frame f = find_text_frame(shot());
            return f.state != frame_state::not_found &&
                   count_color(shot(), f.text, 0x0000CC, 12) > 5;
        },
        screen_timeout_ms))
        << "the blue line never showed";

    ASSERT_TRUE(keys.key("ctrl+f"));
    ASSERT_TRUE(keys.type("TEST line"));
    struct step {
        const char* key; // null: the query just typed
        const char* shown;
    };
    const step steps[] = {{nullptr, "blue"},
                          {"Return", "green"},
                          {"Return", "red"},
                          {"Return", "red"},
                          {"shift+Return", "green"}};
    for (const step& st : steps) {
        SCOPED_TRACE(std::string(st.key ? st.key : "typed") + " shows " + st.shown);
        if (st.key) {
            ASSERT_TRUE(keys.key(st.key));
        }
        highlighted_hues h;
        const bool found = wait_until(
            [&] {
                const screenshot s = shot();
                const text_frame f = find_text_frame(s);
                if (f.state != frame_state::held)
                    return false;
                h = hues_on_highlight(s, f.text);
                const std::string hue = st.shown;
                return h.rows > 0 && (hue == "red"     ? h.red > 5 && h.green + h.blue == 0
                                      : hue == "green" ? h.green > 5 && h.red + h.blue == 0
                                                       : h.blue > 5 && h.red + h.green == 0);
            },
            screen_timeout_ms);
        EXPECT_TRUE(found) << h.rows << " highlighted rows, red " << h.red << ", green " << h.green
                           << ", blue " << h.blue;
    }

    ASSERT_TRUE(keys.key("Escape"));
    ASSERT_TRUE(wait_until(
        [&] {
            const screenshot s = shot();
            const text_frame f = find_text_frame(s);
            return f.state == frame_state::following && hues_on_highlight(s, f.text).rows == 0;
        },
        screen_timeout_ms));
    ASSERT_TRUE(keys.type("score") && keys.key("Return"));
    EXPECT_EQ(wait_for_line(record, "score", screen_timeout_ms), "score");
    for (const std::string& line : typed_lines(record))
        EXPECT_EQ(line.find("line"), std::string::npos) << line;

    // The File menu opens the same field.
    ASSERT_TRUE(keys.choose_by_mnemonics("f", "e"));
    ASSERT_TRUE(keys.type("test line"));
    EXPECT_TRUE(wait_until(
        [&] {
            const screenshot s = shot();
            const text_frame f = find_text_frame(s);
            const highlighted_hues h = hues_on_highlight(s, f.text);
            return f.state == frame_state::held && h.blue > 5 && h.red + h.green == 0;
        },
        screen_timeout_ms));
    ASSERT_TRUE(keys.key("Escape"));
}

} // namespace
