// The sound pack end to end: a fresh HOME gets the simulator's pack, a second start fetches
// nothing, a "sound" tag plays the file's exact samples into an ALSA capture (a custom override
// first), and a manifest that cannot be saved leaves the program running.
#include "tests/e2e/play_support.h"
#include "tests/support/alsa_capture.h"
#include "tests/support/ogg_files.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace test_support;

namespace {

#ifndef KESTREL_SIM_SOUND_SITE
#define KESTREL_SIM_SOUND_SITE "sound_site"
#endif

// The capture device plays at the speed of a sound card; forty seconds are kept.
constexpr long real_time_bytes_per_second = 44100 * 4;
constexpr size_t kept_bytes = (size_t)real_time_bytes_per_second * 40;

const std::string served = std::string(KESTREL_SIM_SOUND_SITE) + "/soundpack";

// The served manifest's entry lines (comments left out), in their order.
std::vector<std::string> served_entries() {
    const std::string text =
        run_capture({"gzip", "-dc", served + "/file_manifest_audio.txt.gz"}, {}, 5000);
    std::vector<std::string> lines;
    for (const std::string& line : lines_of(text))
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

std::string name_of(const std::string& entry) {
    size_t at = entry.find(' ');
    at = entry.find_first_not_of(' ', at);
    at = entry.find(' ', at);
    return entry.substr(entry.find_first_not_of(' ', at));
}

// The lines of the simulator's log that name a sound pack request.
std::vector<std::string> requests(const simulator& sim) {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(sim.events()))
        if (line.find("sound service: GET ") != std::string::npos)
            found.push_back(line.substr(line.find("GET ")));
    return found;
}

// Whether the capture holds expected whole: found by its first non-zero samples, anywhere.
bool contains_samples(const std::vector<uint8_t>& capture, const std::vector<int16_t>& expected) {
    std::vector<int16_t> got(capture.size() / 2);
    memcpy(got.data(), capture.data(), got.size() * 2);
    const size_t offset =
        (size_t)(std::find_if(expected.begin(), expected.end(), [](int16_t s) { return s != 0; }) -
                 expected.begin());
    constexpr size_t key_length = 32;
    if (offset + key_length > expected.size())
        return false;
    const auto key_begin = expected.begin() + (long)offset;
    for (auto at = got.begin();
         (at = std::search(at, got.end(), key_begin, key_begin + key_length)) != got.end(); ++at) {
        const size_t found = (size_t)(at - got.begin());
        // Whole frames only: the capture is interleaved stereo.
        if (found < offset || (found - offset) % 2 != 0 ||
            found - offset + expected.size() > got.size())
            continue;
        if (std::equal(expected.begin(), expected.end(), got.begin() + (long)(found - offset)))
            return true;
    }
    return false;
}

std::vector<int16_t> as_stereo(const std::vector<int16_t>& mono) {
    std::vector<int16_t> out;
    for (int16_t s : mono) {
        out.push_back(s);
        out.push_back(s);
    }
    return out;
}

class Sound : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        record = dir.path() + "/received.txt";
        entries = served_entries();
        ASSERT_GE(entries.size(), 10u);
    }

    bool pack_installed(const std::string& home) {
        const std::string manifest = read_file(home + "/.MireVale/soundpack/update_manifest.lst");
        return (size_t)std::count(manifest.begin(), manifest.end(), '\n') == 5 + entries.size();
    }

    xvfb_server x;
    temp_dir dir;
    std::string record;
    std::vector<std::string> entries;
};

TEST_F(Sound, FreshHomeGetsThePackAndASecondStartFetchesNothing) {
    simulator sim(record,
                  {"--scenario", "autologin", "--sound-port", std::to_string(KESTREL_SOUND_PORT)});
    ASSERT_TRUE(sim.ready);
    temp_dir home;
    const auto start = std::chrono::steady_clock::now();
    {
        kestrel_run k(x, {}, {"HOME=" + home.path()});
        ASSERT_TRUE(k.wait_for_window("Mire Vale - Player Tester", 20000).found);
        ASSERT_TRUE(wait_until([&] { return pack_installed(home.path()); }, 20000))
            << k.log_since_start() << sim.events();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    }
    const std::string pack = home.path() + "/.MireVale/soundpack";
    for (const std::string& entry : entries) {
        const std::string name = name_of(entry);
        EXPECT_EQ(read_file(pack + "/" + name), read_file(served + "/" + name)) << name;
    }
    // The manifest as designed: the header, then the newest installs first.
    std::string expected = "# This is an automatically generated file - do not modify\n"
                           "# It contains a list of the files currently managed by the\n"
                           "# updater.  Changing or deleting it may cause your next\n"
                           "# update to download far more things than it needs.\n"
                           "\n";
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        expected += *it + "\n";
    const std::string manifest = read_file(pack + "/update_manifest.lst");
    EXPECT_EQ(manifest, expected);
    EXPECT_EQ(requests(sim).size(), 1 + entries.size());

    // Again: only the manifest is fetched and the local one stays as it was.
    {
        kestrel_run k(x, {}, {"HOME=" + home.path()});
        ASSERT_TRUE(k.wait_for_window("Mire Vale - Player Tester", 20000).found);
        ASSERT_TRUE(wait_until([&] { return requests(sim).size() == 2 + entries.size(); }, 15000));
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    EXPECT_EQ(requests(sim).size(), 2 + entries.size());
    EXPECT_EQ(requests(sim).back(),
              "GET /soundpack/file_manifest_audio.txt.gz 200 " +
                  std::to_string(file_size(served + "/file_manifest_audio.txt.gz")) + " bytes");
    EXPECT_EQ(read_file(pack + "/update_manifest.lst"), manifest);
}

TEST_F(Sound, TagPlaysTheExactSamplesAndACustomOverrideFirst) {
    simulator sim(record,
                  {"--scenario", "autologin", "--sound-port", std::to_string(KESTREL_SOUND_PORT)});
    ASSERT_TRUE(sim.ready);
    temp_dir home;
    // The player's own swing: stereo, another tone than the pack's.
    const std::string custom = home.path() + "/.MireVale/soundpack/custom/swing.ogg";
    ASSERT_TRUE(make_ogg(custom, {0.3, 44100, 2, 1000}));
    alsa_capture audio(home.path(), real_time_bytes_per_second, kept_bytes);
    ASSERT_TRUE(audio.ok());
    kestrel_run k(x, {}, {"HOME=" + home.path()});
    window_info w = k.wait_for_window("Mire Vale - Player Tester", 20000);
    ASSERT_TRUE(w.found);
    ASSERT_TRUE(wait_until([&] { return pack_installed(home.path()); }, 20000)) << sim.events();

    x_keyboard keys(x, w.id);
    ASSERT_TRUE(keys.send_line("//soundtest combat/hit1"));
    const std::vector<int16_t> hit = as_stereo(oggdec_samples(served + "/combat/hit1.ogg"));
    EXPECT_TRUE(wait_until([&] { return contains_samples(audio.kept(), hit); }, 10000))
        << k.log_since_start();

    ASSERT_TRUE(keys.send_line("//soundtest combat/swing"));
    const std::vector<int16_t> swing = oggdec_samples(custom);
    EXPECT_TRUE(wait_until(
        [&] {
            const std::vector<uint8_t> all = audio.kept();
            return contains_samples(all, swing);
        },
        10000))
        << k.log_since_start();
    // The long file and the one at 22050 Hz are in the pack but never play.
    ASSERT_TRUE(keys.send_line("//soundtest test/long"));
    ASSERT_TRUE(keys.send_line("//soundtest test/rate22050"));
    EXPECT_TRUE(wait_until(
        [&] {
            return k.log_since_start().find("no sound available for 'test/rate22050'") !=
                   std::string::npos;
        },
        5000))
        << k.log_since_start();
    EXPECT_NE(k.log_since_start().find("no sound available for 'test/long'"), std::string::npos);
    ASSERT_TRUE(close_and_exit_program(x, k, w.id));
    EXPECT_EQ(k.wait_exit_code(10000), 0);
}

TEST_F(Sound, UnsavableManifestLeavesTheProgramRunning) {
    simulator sim(record,
                  {"--scenario", "autologin", "--sound-port", std::to_string(KESTREL_SOUND_PORT)});
    ASSERT_TRUE(sim.ready);
    temp_dir home;
    const std::string blocked = home.path() + "/.MireVale/soundpack/update_manifest.lst";
    ASSERT_EQ(run_capture({"mkdir", "-p", blocked}, {}, 5000).size(), 0u);
    kestrel_run k(x, {}, {"HOME=" + home.path()});
    window_info w = k.wait_for_window("Mire Vale - Player Tester", 20000);
    ASSERT_TRUE(w.found);
    ASSERT_TRUE(wait_until(
        [&] {
            return k.log_since_start().find("Soundpack update failed?  Trying again in ten "
                                            "minutes.\n") != std::string::npos;
        },
        20000))
        << k.log_since_start();
    EXPECT_NE(k.log_since_start().find("Error - unable to save manifest file.  Bailing out.\n"),
              std::string::npos);
    // Still playing: the server hears the next typed line, and the window closes through the
    // logoff warning.
    x_keyboard keys(x, w.id);
    ASSERT_TRUE(keys.send_line("look"));
    EXPECT_EQ(wait_for_line(record, "look", 5000), "look");
    ASSERT_TRUE(close_and_exit_program(x, k, w.id));
    EXPECT_EQ(k.wait_exit_code(10000), 0);
}

} // namespace
