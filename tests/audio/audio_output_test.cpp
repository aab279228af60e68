// The real output path: the program's engine on PortAudio, with a temporary HOME whose ALSA
// configuration decides what the default output device is. ALSA reads its configuration once
// per process, so every case runs the engine in a child process of its own.
#include "audio/audio_output.h"
#include "tests/support/alsa_capture.h"
#include "tests/support/process.h"
#include "util/debug_log.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace test_support;

namespace {

// Runs body in a child process with HOME set to home and the debug log in home/debug.txt at
// level 3; returns what body returned ("" and a failure when the child died or hung).
std::string in_child(const std::string& home, const std::function<std::string()>& body) {
    int report[2];
    if (pipe(report) != 0)
        return "";
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        setenv("HOME", home.c_str(), 1);
        vorn_client_set_debug_logfile_name((home + "/debug.txt").c_str());
        debug_level = 3;
        vorn_client_try_open_debug_logfile();
        const std::string text = body();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(report[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += (size_t)n;
        }
        _exit(0);
    }
    close(report[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pollfd p = {report[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the child hung";
            kill(pid, SIGKILL);
            break;
        }
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        const ssize_t n = read(report[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, (size_t)n);
    }
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return text;
}

// What the child logged after the log's opening line.
std::string child_log(const std::string& home) {
    const std::string log = read_file(home + "/debug.txt");
    const size_t opening = log.find('\n');
    return opening == std::string::npos ? "" : log.substr(opening + 1);
}

struct frame {
    int16_t left, right;
};

frame frame_at(const std::vector<uint8_t>& raw, size_t index) {
    const uint8_t* p = &raw[index * 4];
    return {(int16_t)(uint16_t)(p[0] | (p[1] << 8)), (int16_t)(uint16_t)(p[2] | (p[3] << 8))};
}

TEST(AudioOutput, TickReachesTheDefaultDeviceSampleForSample) {
    temp_dir home;
    // Read as fast as the player writes; the burst comes within the first few buffers.
    const size_t keep = 8u << 20;
    alsa_capture capture(home.path(), 0, keep);
    ASSERT_TRUE(capture.ok());

    const std::string report = in_child(home.path(), [] {
        std::string r = "start " + std::to_string(start_audio());
        play_voice(std::make_unique<vorn_audio_noise_tick>());
        // Stopping waits for every mixed buffer to be written out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (the_audio_engine().mixer().finished_count() == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        r += " mixed " + std::to_string(the_audio_engine().mixer().finished_count());
        stop_audio();
        r += " enabled " + std::to_string(the_audio_engine().enabled());
        return r;
    });
    EXPECT_EQ(report, "start 1 mixed 1 enabled 0");
    const std::string log = child_log(home.path());
    EXPECT_NE(log.find(" frames per buffer.\n."), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;

    std::vector<uint8_t> raw = capture.kept();
    const size_t frames = raw.size() / 4;
    size_t first = 0;
    while (first < frames && frame_at(raw, first).left == 0 && frame_at(raw, first).right == 0)
        first++;
    ASSERT_LT(first + vorn_audio_noise_tick::samples, frames)
        << "no burst in the first " << frames << " frames of " << capture.total() / 4;

    vorn_audio_noise_tick expected;
    for (int i = 0; i < vorn_audio_noise_tick::samples; i++) {
        int16_t l = 0, r = 0;
        expected.next_sample(&l, &r);
        const frame got = frame_at(raw, first + (size_t)i);
        ASSERT_EQ(got.left, l) << "frame " << i << " of the burst";
        ASSERT_EQ(got.right, r) << "frame " << i << " of the burst";
    }
    // Silence again after the last sample.
    for (size_t i = first + vorn_audio_noise_tick::samples; i < frames; i++) {
        ASSERT_EQ(frame_at(raw, i).left, 0) << i;
        ASSERT_EQ(frame_at(raw, i).right, 0) << i;
    }
}

// A stream stopped for the silence and started again for the next sound: both bursts reach the
// device whole, in silence, with nothing cut off or added where the stream stopped and started
// (a click would be a sample out of place there).
TEST(AudioOutput, ASoundAfterTheStreamStoppedForTheSilenceComesWholeAndClean) {
    temp_dir home;
    const size_t keep = 8u << 20;
    alsa_capture capture(home.path(), 44100 * 4, keep);
    ASSERT_TRUE(capture.ok());

    const std::string report = in_child(home.path(), [] {
        audio_engine& engine = the_audio_engine();
        std::string r = "start " + std::to_string(start_audio());
        std::string rests;
        for (int sound = 0; sound < 2; sound++) {
            play_voice(std::make_unique<vorn_audio_noise_tick>());
            // The ticks of an idle client, until the stream stops after the sound.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!engine.stream_resting() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                engine.reap_voices();
            }
            rests += " " + std::to_string(engine.stream_resting());
        }
        r += " rested" + rests;
        stop_audio();
        return r;
    });
    EXPECT_EQ(report, "start 1 rested 1 1");
    EXPECT_EQ(child_log(home.path()).find("Error"), std::string::npos) << child_log(home.path());

    const std::vector<uint8_t> raw = capture.kept();
    const size_t frames = raw.size() / 4;
    std::vector<int16_t> burst;
    vorn_audio_noise_tick expected;
    for (int i = 0; i < vorn_audio_noise_tick::samples; i++) {
        int16_t l = 0, r = 0;
        expected.next_sample(&l, &r);
        burst.push_back(l);
    }
    // Every frame is silence or a sample of one of the two bursts, in order.
    int bursts = 0;
    for (size_t i = 0; i < frames;) {
        const frame f = frame_at(raw, i);
        if (f.left == 0 && f.right == 0) {
            i++;
            continue;
        }
        ASSERT_LE(i + burst.size(), frames) << "a burst cut off at frame " << i;
        // A burst's first samples may be 0 too: it begins where its first non-zero sample is.
        const size_t first_sound =
            (size_t)(std::find_if(burst.begin(), burst.end(), [](int16_t v) { return v != 0; }) -
                     burst.begin());
        for (size_t k = first_sound; k < burst.size(); k++) {
            const frame got = frame_at(raw, i + k - first_sound);
            ASSERT_EQ(got.left, burst[k]) << "burst " << bursts << ", sample " << k;
            ASSERT_EQ(got.right, burst[k]) << "burst " << bursts << ", sample " << k;
        }
        bursts++;
        i += burst.size() - first_sound;
    }
    EXPECT_EQ(bursts, 2);
}

TEST(AudioOutput, WithoutADeviceStartingFailsAndLeavesAudioOff) {
    if (machine_has_sound_cards())
        GTEST_SKIP() << "this machine has a sound card, which ALSA offers whatever HOME says";
    temp_dir home;
    write_alsa_without_device(home.path());
    const std::string report = in_child(home.path(), [] {
        std::string r = "start " + std::to_string(start_audio());
        r += " enabled " + std::to_string(the_audio_engine().enabled());
        r += " starting " + std::to_string(the_audio_engine().starting());
        r += " again " + std::to_string(start_audio());
        stop_audio();
        return r;
    });
    EXPECT_EQ(report, "start 0 enabled 0 starting 0 again 0");
    EXPECT_EQ(child_log(home.path()), "Error in start_audio_internal() - no device available.\n"
                                      "Error in start_audio_internal() - no device available.\n"
                                      "Error in stop_audio(), audio not enabled.\n");
}

} // namespace
