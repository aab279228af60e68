// Playing the real program with the keyboard against the game simulator: logging in with a hidden
// password, the input line's history and keys, the client's own "//" commands, connecting by hand,
// scrolling back during a flood, and quitting with the character's settings saved.
#include "tests/e2e/play_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <numeric>
#include <sys/stat.h>
#include <thread>

using namespace test_support;

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int window_timeout_ms = 20000;
constexpr int line_timeout_ms = 5000;
constexpr int screen_timeout_ms = 5000;
// Long enough for the X server's auto-repeat (660 ms delay, then 25 per second) to send a dozen.
constexpr int key_hold_ms = 1500;

// Colors of the default scheme the simulator and the client's echo use.
constexpr uint32_t normal_white = 0xA0A0A0;
constexpr uint32_t bright_yellow = 0xFFFF55;
constexpr uint32_t bright_cyan = 0x40FFFF;
constexpr uint32_t normal_green = 0x00AA00;
constexpr uint32_t black = 0x000000; // the background

constexpr const char* password = "Sw0rdf1sh";

size_t count_lines(const std::string& record, const std::string& wanted) {
    std::vector<std::string> lines = lines_of(read_file(record));
    return (size_t)std::count(lines.begin(), lines.end(), wanted);
}

// Waits until the record holds at least n typed lines.
bool wait_for_typed(const std::string& record, size_t n) {
    return wait_until([&] { return typed_lines(record).size() >= n; }, line_timeout_ms);
}

// Pixels brighter than normal white can only be bright white, whatever part of them a glyph
// covers: the scheme has no other grey above normal white.
bool brighter_than_normal_white(uint32_t p) {
    uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r == g && g == b && r > (normal_white & 0xFF) + 1;
}

std::string joined_numbers(const std::vector<int>& numbers) {
    std::string s;
    for (int n : numbers)
        s += (s.empty() ? "" : " ") + std::to_string(n);
    return s;
}

class Play : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        record = dir.path() + "/received.txt";
    }

    screenshot shot() { return grab_window(x.display_name(), window); }

    // Waits for the main text frame to be found in the given state; returns it.
    text_frame wait_for_frame(frame_state state) {
        text_frame frame;
        wait_until(
            [&] {
                frame = find_text_frame(shot());
                return frame.state == state;
            },
            screen_timeout_ms);
        return frame;
    }

    // After "//clear" and one typed line the main text holds only that line's echo, ending in
    // the separator, and the server's answer. Waits until the answer (normal white below the
    // separator) is painted, so the server's telnet requests before it have been acted on too.
    // Returns false on time-out; s and frame receive the last screenshot and its main text.
    bool wait_for_answer_below_echo(screenshot* s, text_frame* frame) {
        return wait_until(
            [&] {
                *s = shot();
                *frame = find_text_frame(*s);
                if (frame->state == frame_state::not_found)
                    return false;
                const rect& text = frame->text;
                int separator = -1;
                for (int y = text.y; y < text.y + text.height; y++)
                    for (int x = text.x; x < text.x + text.width && separator < y; x++)
                        if (brighter_than_normal_white(s->at(x, y)))
                            separator = y;
                if (separator < 0)
                    return false;
                rect below = {text.x, separator + 1, text.width,
                              text.y + text.height - separator - 1};
                return count_color(*s, below, normal_white) > 0;
            },
            screen_timeout_ms);
    }

    xvfb_server x;
    temp_dir dir;
    std::string record;
    std::string window;
};

// Runs of bright white in each band of rows holding some (one band per text line), taking the
// row with the most runs: a separator line of dashes gives one run per dash.
std::vector<int> bright_white_bands(const screenshot& s, const rect& area) {
    std::vector<int> bands;
    int band_best = 0;
    for (int y = area.y; y < area.y + area.height; y++) {
        int runs = 0;
        bool inside = false;
        for (int x = area.x; x < area.x + area.width; x++) {
            bool lit = brighter_than_normal_white(s.at(x, y));
            runs += lit && !inside;
            inside = lit;
        }
        if (runs > 0) {
            band_best = std::max(band_best, runs);
        } else if (band_best > 0) {
            bands.push_back(band_best);
            band_best = 0;
        }
    }
    if (band_best > 0)
        bands.push_back(band_best);
    return bands;
}

// Separators on the screen: bands of at least this many dashes (the 73 may wrap).
int separators(const screenshot& s, const rect& area) {
    constexpr int min_dashes = 50;
    std::vector<int> bands = bright_white_bands(s, area);
    return (int)std::count_if(bands.begin(), bands.end(), [](int n) { return n >= min_dashes; });
}

// Fully covered glyph pixels come out at color * 255 / 256, so one step below the color; the
// default size is small enough that hardly any pixel is fully covered. Control-= makes the
// text font one size bigger.
bool bigger_font(x_keyboard& keys, int steps) {
    for (int i = 0; i < steps; i++)
        if (!keys.key("ctrl+equal"))
            return false;
    return true;
}

TEST_F(Play, LogsInWithAHiddenPasswordAndPlaysFromTheKeyboard) {
    const auto started_at = std::chrono::system_clock::now();
    simulator sim(record, {"--scenario", "play"});
    ASSERT_TRUE(sim.ready);
    kestrel_run k(x);
    window_info w = k.wait_for_window("Mire Vale", window_timeout_ms);
    ASSERT_TRUE(w.found);
    window = w.id;
    ASSERT_FALSE(wait_for_line(record, "_Kestrel ", line_timeout_ms).empty());
    x_keyboard keys(x, window);
    ASSERT_TRUE(keys.focus());
    text_frame frame = wait_for_frame(frame_state::following);
    ASSERT_EQ(frame.state, frame_state::following) << "no main text frame on the screen";
    ASSERT_TRUE(bigger_font(keys, 4));

    // At the name prompt the client is connected but not logged in: "//p" is only text.
    ASSERT_TRUE(keys.send_line("//p"));
    ASSERT_TRUE(wait_for_typed(record, 1));

    // The echo of the name: ">" and "<" in bright yellow, a line of 73 dashes in bright white.
    ASSERT_TRUE(keys.send_line("//clear"));
    ASSERT_TRUE(keys.send_line("aria"));
    ASSERT_TRUE(wait_for_typed(record, 2));
    text_frame echo_frame;
    screenshot echoed;
    ASSERT_TRUE(wait_for_answer_below_echo(&echoed, &echo_frame));
    EXPECT_GT(count_color(echoed, echo_frame.text, bright_yellow), 0);
    // The line wraps where the text area ends (the map's column beside the text narrows it).
    const std::vector<int> dash_bands = bright_white_bands(echoed, echo_frame.text);
    EXPECT_EQ(std::accumulate(dash_bands.begin(), dash_bands.end(), 0), 73)
        << joined_numbers(dash_bands);

    // The simulator asked for the password between telnet DONT ECHO and DO ECHO.
    ASSERT_TRUE(keys.send_line(password));
    ASSERT_TRUE(k.wait_for_window("Mire Vale - Player Aria", window_timeout_ms).found)
        << joined(lines_of(read_file(record)));
    // The password was not echoed: the name's echo is still the only one on the screen once the
    // room has been shown.
    {
        screenshot s;
        text_frame f;
        wait_until(
            [&] {
                s = shot();
                f = find_text_frame(s);
                return f.state != frame_state::not_found && count_color(s, f.text, bright_cyan) > 0;
            },
            screen_timeout_ms);
        ASSERT_NE(f.state, frame_state::not_found);
        EXPECT_EQ(separators(s, f.text), 1);
    }
    // The character's own settings came with the login; make its text big again.
    ASSERT_TRUE(bigger_font(keys, 4));

    // "look" twice is stored once: two steps up reach the command before it.
    for (const char* command : {"who", "look", "look"})
        ASSERT_TRUE(keys.send_line(command));
    ASSERT_TRUE(keys.key("Up") && keys.key("Up") && keys.key("Return"));
    // Down from a typed line keeps it; Up brings it back.
    ASSERT_TRUE(keys.type("abc") && keys.key("Down") && keys.key("Up") && keys.key("Return"));
    ASSERT_TRUE(wait_for_typed(record, 8)) << joined(typed_lines(record));

    // Escape while scrolled back only returns to the end, keeping the line; a second Escape
    // empties it. The client's command list gives more than a page of text to scroll back in.
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(keys.send_line("//commands"));
    ASSERT_TRUE(keys.type("xyz") && keys.key("Prior"));
    EXPECT_EQ(wait_for_frame(frame_state::held).state, frame_state::held);
    ASSERT_TRUE(keys.key("Escape"));
    EXPECT_EQ(wait_for_frame(frame_state::following).state, frame_state::following);
    ASSERT_TRUE(keys.key("Return"));
    ASSERT_TRUE(keys.type("xyz") && keys.key("Escape") && keys.key("Return"));
    // Ctrl-C on an empty line with nothing selected sends a break.
    ASSERT_TRUE(keys.key("ctrl+c"));
    // "//qui" is not "//quit"; "//p" pings once logged in.
    ASSERT_TRUE(keys.send_line("//qui"));
    ASSERT_TRUE(keys.send_line("//p"));
    ASSERT_TRUE(wait_for_typed(record, 12)) << joined(typed_lines(record));

    // A held letter repeats, so the X server does deliver auto-repeated key presses...
    ASSERT_TRUE(keys.focus() && keys.key_down("x"));
    std::this_thread::sleep_for(std::chrono::milliseconds(key_hold_ms));
    ASSERT_TRUE(keys.key_up("x") && keys.key("Return"));
    // ...but a held number-pad key walks only once.
    ASSERT_TRUE(keys.key_down("KP_Up"));
    std::this_thread::sleep_for(std::chrono::milliseconds(key_hold_ms));
    ASSERT_TRUE(keys.key_up("KP_Up"));
    ASSERT_TRUE(keys.send_line("score"));
    ASSERT_TRUE(wait_for_line(record, "score", line_timeout_ms) == "score");

    std::vector<std::string> typed = typed_lines(record);
    ASSERT_GE(typed.size(), 13u) << joined(typed);
    std::string held = typed[12];
    EXPECT_GE(held.size(), 5u) << held;
    EXPECT_EQ(held.find_first_not_of('x'), std::string::npos) << held;
    typed[12] = "<held x>";
    const std::vector<std::string> expected = {"//p",  "aria",  password,   "who",   "look",
                                               "look", "who",   "abc",      "xyz",   "",
                                               "\x03", "//qui", "<held x>", "north", "score"};
    EXPECT_EQ(joined(typed), joined(expected));
    // The ping went out right after "//qui", ahead of the held letters.
    {
        std::vector<std::string> lines = lines_of(read_file(record));
        auto qui = std::find(lines.begin(), lines.end(), "//qui");
        auto letters = std::find(lines.begin(), lines.end(), held);
        ASSERT_TRUE(qui != lines.end() && letters != lines.end());
        EXPECT_NE(std::find(qui, letters, "kxping"), letters) << joined(lines);
    }

    // The game's text is shown in the default scheme's colors.
    {
        screenshot s = shot();
        text_frame f = find_text_frame(s);
        ASSERT_EQ(f.state, frame_state::following);
        // Room names in bright cyan, exits and the prompt in green, descriptions in white.
        EXPECT_GT(count_color(s, f.text, bright_cyan), 10);
        EXPECT_GT(count_color(s, f.text, normal_green), 10);
        EXPECT_GT(count_color(s, f.text, normal_white), 50);
        // The echo of what was typed in bright yellow.
        EXPECT_GT(count_color(s, f.text, bright_yellow), 3);
    }

    // After a reconnection the login's history comes back: the name, not the password.
    ASSERT_TRUE(keys.send_line("//disconnect"));
    ASSERT_TRUE(k.wait_for_window("Mire Vale", window_timeout_ms).found);
    ASSERT_TRUE(keys.send_line("c"));
    ASSERT_TRUE(wait_until(
        [&] {
            std::vector<std::string> lines = lines_of(read_file(record));
            return std::count_if(lines.begin(), lines.end(), is_greeting) == 2;
        },
        line_timeout_ms));
    ASSERT_TRUE(keys.send_line("//clear"));
    ASSERT_TRUE(keys.focus() && keys.key("Up") && keys.key("Up") && keys.key("Return"));
    ASSERT_TRUE(wait_for_typed(record, 16)) << joined(typed_lines(record));
    EXPECT_EQ(typed_lines(record).back(), "aria");
    screenshot asked;
    ASSERT_TRUE(wait_for_answer_below_echo(&asked, &frame));
    ASSERT_TRUE(keys.send_line(password));
    ASSERT_TRUE(k.wait_for_window("Mire Vale - Player Aria", window_timeout_ms).found);

    // The password went out once per login, as a line of its own, and the log never saw it.
    EXPECT_EQ(count_lines(record, password), 2u);
    EXPECT_EQ(k.log_since_start().find(password), std::string::npos);

    // "//quit" ends the program after its short exit countdown, saving the character.
    ASSERT_TRUE(keys.send_line("//quit"));
    const auto quit_at = clock_type::now();
    EXPECT_EQ(k.wait_exit_code(5000), 0);
    EXPECT_GE(clock_type::now() - quit_at, std::chrono::milliseconds(100));
    const std::string saved_path = k.home() + "/.MireVale/char_configs/Aria.cfg";
    std::string saved = read_file(saved_path);
    EXPECT_NE(saved.find("<name>Aria</name>"), std::string::npos) << saved;
    struct stat st;
    ASSERT_EQ(stat(saved_path.c_str(), &st), 0);
    EXPECT_GE(std::chrono::system_clock::from_time_t(st.st_mtime),
              std::chrono::time_point_cast<std::chrono::seconds>(started_at));
}

TEST_F(Play, ConnectsByHandAfterTheFirstConnectionFailed) {
    // Nobody listens on the game port, so the program starts disconnected.
    kestrel_run k(x);
    window_info w = k.wait_for_window("Mire Vale", window_timeout_ms);
    ASSERT_TRUE(w.found);
    window = w.id;
    // Both the attempt and its failure are written in one go; once text shows, it has failed.
    // Text shows as any pixel off the black background: pixels of exactly the text's color are
    // only where a stem covers a whole pixel, which depends on the font (Noto Sans Mono's stems
    // at this size never do).
    text_frame frame = wait_for_frame(frame_state::following);
    ASSERT_EQ(frame.state, frame_state::following);
    const int text_pixels = frame.text.width * frame.text.height;
    ASSERT_TRUE(wait_until([&] { return count_color(shot(), frame.text, black, 0) < text_pixels; },
                           screen_timeout_ms));

    simulator sim(record, {"--scenario", "play"}, 0);
    ASSERT_TRUE(sim.ready);
    ASSERT_NE(sim.port(), KESTREL_GAME_PORT);
    x_keyboard keys(x, window);
    ASSERT_TRUE(keys.send_line("c " + std::to_string(sim.port())));
    EXPECT_FALSE(wait_for_line(record, "_Kestrel ", line_timeout_ms).empty());

    // Connected, the same words are only text for the server.
    ASSERT_TRUE(keys.send_line("c 4000"));
    ASSERT_TRUE(wait_for_typed(record, 1));
    EXPECT_EQ(joined(typed_lines(record)), joined({"c 4000"}));
}

// Scrolling back while text pours in keeps the view still and the frame red; reaching the end
// again, or Escape, follows the output once more.
TEST_F(Play, ScrollingBackHoldsTheViewWhileTextPoursIn) {
    // The whole view holds still with the split view off (with it on, only the part above the
    // divider does: reading_back_test.cpp).
    temp_dir home;
    write_character(home.path(), "<split_view_while_held>0</split_view_while_held>");
    simulator sim(record, {"--scenario", "flood", "--name", "Tester", "--flood-mb", "64"});
    ASSERT_TRUE(sim.ready);
    kestrel_run k(x, {}, {"HOME=" + home.path()});
    window_info w = k.wait_for_window("Mire Vale.*", window_timeout_ms);
    ASSERT_TRUE(w.found);
    window = w.id;
    x_keyboard keys(x, window);

    // Scroll back as soon as there is more than a page to scroll back in.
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
    // The left half of the text: the right edge may carry the map and group overlays, which
    // keep changing with the game.
    rect text_left = held.text;
    text_left.width /= 2;
    // The last page-up may still be reaching the screen on a busy machine: start from a
    // picture that held for 100 ms (a view that follows the flood never holds that long).
    screenshot first = shot();
    for (int i = 0; i < 20; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        screenshot again = shot();
        const bool settled = same_pixels(first, again, text_left);
        first = again;
        if (settled)
            break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    screenshot second = shot();
    const bool still_flooding = sim.events().find("flood of ") == std::string::npos;
    EXPECT_TRUE(same_pixels(first, second, text_left));
    EXPECT_EQ(find_text_frame(second).state, frame_state::held);
    // The simulator writes the flood as fast as the program reads it, so the end of its sending
    // is the end of the text arriving, give or take the socket buffers.
    ASSERT_TRUE(still_flooding) << "all the text had arrived before the second screenshot: the "
                                   "program did not answer keys or paint while text poured in "
                                   "(or the flood is too small)";

    ASSERT_TRUE(keys.key("Escape"));
    EXPECT_EQ(wait_for_frame(frame_state::following).state, frame_state::following);
    ASSERT_TRUE(
        wait_until([&] { return sim.events().find("flood of ") != std::string::npos; }, 40000));

    // Once the text stands still (the socket buffers can hold megabytes after the simulator
    // finished writing): half a page up, then back down to the end.
    ASSERT_TRUE(wait_until(
        [&] {
            const screenshot before = shot();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const screenshot after = shot();
            const text_frame frame = find_text_frame(after);
            return frame.state == frame_state::following && same_pixels(before, after, frame.text);
        },
        40000));
    for (const char* down : {"Next", "ctrl+Down"}) {
        SCOPED_TRACE(down);
        ASSERT_TRUE(keys.focus() && keys.key("Prior"));
        EXPECT_EQ(wait_for_frame(frame_state::held).state, frame_state::held);
        ASSERT_TRUE(keys.key(down));
        EXPECT_EQ(wait_for_frame(frame_state::following).state, frame_state::following);
    }
}

} // namespace
