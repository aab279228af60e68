// The button groups on the real program against the simulator: a direction button walks and its
// click's tick reaches the audio device sample for sample; hint buttons send the server's
// commands, and a hint whose command looks like "//quit" is only sent.
#include "audio/audio_voices.h"
#include "tests/e2e/play_support.h"
#include "tests/support/alsa_capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int line_timeout_ms = 5000;
// The capture device plays in real time: 16-bit stereo at 44100 Hz.
constexpr long real_time_bytes_per_second = 44100 * 4;
// A minute of output is kept, far more than the test runs.
constexpr size_t keep_bytes = 60 * 44100 * 4;
// The button column: 97 wide, two pixels from the right edge; hints below the 130 pixel pad.
constexpr int block_width = 97, pad_top = 2, hints_top = 134;

int count_of(const std::string& record, const std::string& line) {
    int n = 0;
    for (const std::string& l : lines_of(read_file(record)))
        n += l == line;
    return n;
}

struct frame {
    int16_t left, right;
};

frame frame_at(const std::vector<uint8_t>& raw, size_t index) {
    const uint8_t* p = &raw[index * 4];
    return {(int16_t)(uint16_t)(p[0] | (p[1] << 8)), (int16_t)(uint16_t)(p[2] | (p[3] << 8))};
}

// The first frame of sound after from, or frames when there is none.
size_t first_sound(const std::vector<uint8_t>& raw, size_t from) {
    const size_t frames = raw.size() / 4;
    for (size_t i = from; i < frames; i++)
        if (frame_at(raw, i).left != 0 || frame_at(raw, i).right != 0)
            return i;
    return frames;
}

TEST(Buttons, DirectionClickWalksAndTicksHintsSendTheirCommands) {
    xvfb_server x;
    ASSERT_TRUE(x.ok());
    temp_dir dir, home;
    const std::string record = dir.path() + "/received.txt";
    write_character(home.path(), "<direction_button_enable>1</direction_button_enable>"
                                 "<hint_button_enable>1</hint_button_enable>");
    alsa_capture audio(home.path(), real_time_bytes_per_second, keep_bytes);
    ASSERT_TRUE(audio.ok());
    simulator sim(record, {"--scenario", "autologin", "--name", "Tester"});
    ASSERT_TRUE(sim.ready);
    kestrel_run k(x, {}, {"HOME=" + home.path()});
    window_info w = k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms);
    ASSERT_TRUE(w.found) << read_file(record);
    // The layout report follows the tick that took the login and the room's "dirs".
    ASSERT_NE(wait_for_line(record, "kxlstatus", line_timeout_ms), "");
    x_keyboard keys(x, w.id);
    const int column_x = w.width - block_width - 2;
    // The layout's positions are in the client area, below the menu bar.
    const int top = menu_bar_height(grab_window(x.display_name(), w.id));
    ASSERT_GT(top, 0);

    // Three hints: an ordinary command, "//quit" and "//debuglevel 3" (the simulator's probe).
    const auto hint_y = [&](int n) { return top + hints_top + 16 + 33 * (n - 1) + 13; };
    // The room's own hints are up first (the first is Look, which would bring them back): the
    // probe's are there once the first button's picture changed.
    const rect first_hint = {column_x, hint_y(1) - 13, block_width, 26};
    const screenshot room_hints = grab_window(x.display_name(), w.id);
    ASSERT_TRUE(keys.send_line("probehints"));
    ASSERT_TRUE(wait_until(
        [&] { return !same_pixels(room_hints, grab_window(x.display_name(), w.id), first_hint); },
        line_timeout_ms));
    const auto click_hint = [&](int n, const std::string& sent) {
        return keys.click(column_x + block_width / 2, hint_y(n)) &&
               wait_until([&] { return count_of(record, sent) == 1; }, line_timeout_ms);
    };
    ASSERT_TRUE(click_hint(1, "probe hint")) << read_file(record);
    ASSERT_TRUE(click_hint(2, "//quit")) << read_file(record);
    ASSERT_TRUE(click_hint(3, "//debuglevel 3")) << read_file(record);
    // North: the middle of the pad's top row.
    const size_t before = (size_t)audio.total() / 4;
    ASSERT_TRUE(keys.click(column_x + 33 + 15, top + pad_top + 33 + 15));
    ASSERT_TRUE(wait_until([&] { return count_of(record, "north") == 1; }, line_timeout_ms))
        << read_file(record);

    // The tick: 352 samples, as the voice makes them, after the frames played before the click.
    std::vector<uint8_t> raw;
    size_t start = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            raw = audio.kept();
            start = first_sound(raw, before);
            return start + vorn_audio_noise_tick::samples < raw.size() / 4;
        },
        line_timeout_ms))
        << "no tick in the capture after frame " << before;
    vorn_audio_noise_tick expected;
    for (int i = 0; i < vorn_audio_noise_tick::samples; i++) {
        int16_t l = 0, r = 0;
        expected.next_sample(&l, &r);
        ASSERT_EQ(frame_at(raw, start + (size_t)i).left, l) << "frame " << i << " of the tick";
        ASSERT_EQ(frame_at(raw, start + (size_t)i).right, r) << "frame " << i << " of the tick";
    }

    // The client neither quit nor changed its debug level.
    EXPECT_EQ(k.wait_exit_code(1500), -1);
    EXPECT_TRUE(k.wait_for_window("Mire Vale - Player Tester", 1000).found);
    const std::string log = k.log_since_start();
    EXPECT_EQ(log.find("requested exit"), std::string::npos) << log;
    ASSERT_TRUE(keys.send_line("look"));
    EXPECT_NE(wait_for_line(record, "look", line_timeout_ms), "");
}

} // namespace
