// Color flashes from the game on the real program: the main text's background takes the flash's
// color and comes back afterwards, and a character with flashes switched off sees nothing.
#include "tests/e2e/play_support.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int line_timeout_ms = 5000;
constexpr int screen_timeout_ms = 5000;

// The simulator's "flash" command holds this background for 1.5 s, then goes back to black, and
// answers with a line in bright blue (the default scheme's), which nothing else sends.
constexpr uint32_t flash_color = 0x3060C0;
constexpr uint32_t answer_color = 0x5050FF;
constexpr uint32_t black = 0x000000;

constexpr const char* character = "Tester";

// Where the flag stands in the layout report: after "kxlstatus ", the sound flag and sixteen
// settings before it.
constexpr size_t report_colorflash_at = 10 + 1 + 16;

// The background shows a color when it covers most of the main text: the text, the map and the
// overlays at its edges take far less than half of it.
bool background_is(const screenshot& s, const rect& area, uint32_t color) {
    return count_color(s, area, color) > area.width * area.height / 2;
}

class ColorFlash : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        record = dir.path() + "/received.txt";
    }

    // Starts the program against the autologin scenario with the given HOME ("" for a fresh
    // one) and waits until the character plays with the text big enough for glyphs to have
    // pixels of their exact color. Returns the layout report the program sent.
    std::string log_in(const std::string& home_path) {
        sim = std::make_unique<simulator>(
            record, std::vector<std::string>{"--scenario", "autologin", "--name", character});
        if (!sim->ready)
            return "";
        std::vector<std::string> env;
        if (!home_path.empty())
            env.push_back("HOME=" + home_path);
        k = std::make_unique<kestrel_run>(x, std::vector<std::string>{}, env);
        window_info w =
            k->wait_for_window(std::string("Mire Vale - Player ") + character, window_timeout_ms);
        if (!w.found)
            return "";
        window = w.id;
        keys = std::make_unique<x_keyboard>(x, window);
        // Control-= makes the text font one size bigger; the character's settings have arrived
        // with the login, so the size stays.
        for (int i = 0; i < 4; i++)
            if (!keys->focus() || !keys->key("ctrl+equal"))
                return "";
        return wait_for_line(record, "kxlstatus", line_timeout_ms);
    }

    screenshot shot() { return grab_window(x.display_name(), window); }

    // Waits for a screenshot whose main text frame is found and meets condition; returns false
    // on time-out. s and frame receive the last screenshot and its main text frame.
    bool wait_for_screen(const std::function<bool(const screenshot&, const rect&)>& condition,
                         screenshot* s, text_frame* frame) {
        return wait_until(
            [&] {
                *s = shot();
                *frame = find_text_frame(*s);
                return frame->state != frame_state::not_found && condition(*s, frame->text);
            },
            screen_timeout_ms);
    }

    xvfb_server x;
    temp_dir dir;
    std::string record;
    std::string window;
    temp_dir home; // for a HOME prepared before the start; outlives the program
    std::unique_ptr<simulator> sim;
    std::unique_ptr<kestrel_run> k;
    std::unique_ptr<x_keyboard> keys;
};

TEST_F(ColorFlash, FlashColorsTheMainTextBackgroundAndEnds) {
    const std::string report = log_in("");
    ASSERT_GT(report.size(), report_colorflash_at) << read_file(record);
    EXPECT_EQ(report[report_colorflash_at], '1') << report;

    screenshot s;
    text_frame frame;
    ASSERT_TRUE(wait_for_screen(
        [](const screenshot& s, const rect& text) { return background_is(s, text, black); }, &s,
        &frame))
        << "the main text's background is not black before the flash";

    ASSERT_TRUE(keys->send_line("flash"));
    ASSERT_TRUE(wait_for_screen(
        [](const screenshot& s, const rect& text) { return background_is(s, text, flash_color); },
        &s, &frame))
        << count_color(s, frame.text, flash_color) << " of " << frame.text.width << "x"
        << frame.text.height << " pixels in the flash color, answer "
        << (count_color(s, frame.text, answer_color) > 0 ? "shown" : "not shown");

    // Held for 1.5 s, then black again, with the answer still there.
    EXPECT_TRUE(wait_for_screen(
        [](const screenshot& s, const rect& text) { return background_is(s, text, black); }, &s,
        &frame))
        << count_color(s, frame.text, flash_color) << " pixels in the flash color";
    EXPECT_GT(count_color(s, frame.text, answer_color), 0);
}

TEST_F(ColorFlash, SwitchedOffForTheCharacterLeavesTheBackgroundAlone) {
    const std::string configs = home.path() + "/.MireVale/char_configs";
    ASSERT_EQ(mkdir((home.path() + "/.MireVale").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(configs.c_str(), 0700), 0);
    write_file(configs + "/" + character + ".cfg",
               std::string("<single_config><name>") + character +
                   "</name><colorflash_enable>0</colorflash_enable></single_config>\n");

    const std::string report = log_in(home.path());
    ASSERT_GT(report.size(), report_colorflash_at) << read_file(record);
    ASSERT_EQ(report[report_colorflash_at], '0')
        << "the character's setting was not loaded: " << report;

    ASSERT_TRUE(keys->send_line("flash"));
    // Once the answer is painted the flash has been received; had it been shown, it would
    // still be on the screen.
    int flash_pixels_seen = 0;
    screenshot s;
    text_frame frame;
    ASSERT_TRUE(wait_for_screen(
        [&](const screenshot& s, const rect& text) {
            flash_pixels_seen = std::max(flash_pixels_seen, count_color(s, text, flash_color));
            return count_color(s, text, answer_color) > 0;
        },
        &s, &frame))
        << "the answer to \"flash\" was not shown";
    EXPECT_TRUE(background_is(s, frame.text, black));
    EXPECT_EQ(flash_pixels_seen, 0);
}

} // namespace
