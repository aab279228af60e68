// The real program against the game simulator: it connects by itself, greets, is logged in and
// reports its layout (whose first flag says whether sounds are on), and pings while playing.
#include "tests/e2e/play_support.h"
#include "tests/support/alsa_capture.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace test_support;

namespace {

// One second of 16-bit stereo at 44100 Hz: the capture device plays at the speed of a sound card.
constexpr long real_time_bytes_per_second = 44100 * 4;

TEST(Simulator, ConnectsGreetsLogsInReportsAndPings) {
    xvfb_server x;
    ASSERT_TRUE(x.ok());
    temp_dir dir;
    const std::string record = dir.path() + "/received.txt";
    simulator sim(record, {"--scenario", "autologin", "--name", "Tester"});
    ASSERT_TRUE(sim.ready);

    // A working audio device; it outlives the program.
    temp_dir home;
    alsa_capture audio(home.path(), real_time_bytes_per_second, 0);
    ASSERT_TRUE(audio.ok());
    kestrel_run k(x, {}, {"HOME=" + home.path()});
    window_info w = k.wait_for_window("Mire Vale - Player Tester", 20000);
    ASSERT_TRUE(w.found) << read_file(record);
    const auto logged_in = std::chrono::steady_clock::now();

    // The greeting is the first line the server receives.
    const std::string report = wait_for_line(record, "kxlstatus", 5000);
    std::vector<std::string> lines = lines_of(read_file(record));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("_Kestrel DFLT", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].size(), std::string("_Kestrel ").size() + 32 + 1 + 13) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 14), " 1.095-gtk-rc4");
    // Defaults of a new character, sounds on.
    EXPECT_EQ(report, "kxlstatus 11010111111121101101  1  2  3");

    EXPECT_EQ(wait_for_line(record, "kxping", 20000), "kxping");
    EXPECT_LT(std::chrono::steady_clock::now() - logged_in, std::chrono::seconds(16));
    // The output stream has been playing (silence) all along; the exit releases it and the
    // program ends normally.
    EXPECT_GT(audio.total(), 0);
    ASSERT_TRUE(close_and_exit_program(x, k, w.id));
    EXPECT_EQ(k.wait_exit_code(10000), 0);
    const std::string log = k.log_since_start();
    EXPECT_EQ(log.find("unable to open audio path"), std::string::npos) << log;
    EXPECT_EQ(log.find("release_audio"), std::string::npos) << log;
}

// Without any audio device the program switches sounds off in its configuration, tells the
// server so, and plays on; the exit releases nothing and saves the setting.
TEST(Simulator, WithoutAudioDeviceSoundsGoOffAndPlayGoesOn) {
    if (machine_has_sound_cards())
        GTEST_SKIP() << "this machine has a sound card, which ALSA offers whatever HOME says";
    xvfb_server x;
    ASSERT_TRUE(x.ok());
    temp_dir dir;
    const std::string record = dir.path() + "/received.txt";
    simulator sim(record, {"--scenario", "autologin", "--name", "Tester"});
    ASSERT_TRUE(sim.ready);

    temp_dir home;
    write_alsa_without_device(home.path());
    kestrel_run k(x, {}, {"HOME=" + home.path()});
    window_info w = k.wait_for_window("Mire Vale - Player Tester", 20000);
    ASSERT_TRUE(w.found) << read_file(record);
    EXPECT_EQ(wait_for_line(record, "kxlstatus", 5000), "kxlstatus 01010111111121101101  1  2  3");
    const std::string log = k.log_since_start();
    EXPECT_NE(log.find("Error in start_audio_internal() - no device available.\n"),
              std::string::npos)
        << log;
    // (The start-up warning that follows is written above the default debug level; the main
    // window's widget test reads it.)

    ASSERT_TRUE(close_and_exit_program(x, k, w.id));
    EXPECT_EQ(k.wait_exit_code(10000), 0);
    const std::string saved = read_file(home.path() + "/.MireVale/mire_vale.cfg");
    EXPECT_NE(saved.find("<system_audio_enable>0</system_audio_enable>"), std::string::npos)
        << saved;
}

} // namespace
