// The engine with its callback running on a thread of its own, as the audio library runs it,
// while the GUI thread hands over voices, reaps them and switches audio off and on. Built with
// ThreadSanitizer in a tree of its own; any unguarded sharing is reported there.
#include "audio/audio_engine.h"
#include "tests/audio/fake_audio_device.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Notes on which thread it was destroyed.
class watched_voice : public vorn_audio_object {
  public:
    watched_voice(int length, std::atomic<int>* foreign, std::atomic<int>* destroyed)
        : remaining(length), foreign(foreign), destroyed(destroyed) {}
    ~watched_voice() override {
        if (std::this_thread::get_id() != gui_thread)
            (*foreign)++;
        (*destroyed)++;
    }
    int next_sample(int16_t* left, int16_t* right) override {
        *left = 100;
        *right = -100;
        return remaining-- >= 2;
    }
    static std::thread::id gui_thread;

  private:
    int remaining;
    std::atomic<int>* foreign;
    std::atomic<int>* destroyed;
};

std::thread::id watched_voice::gui_thread;

TEST(AudioThreads, VoicesComeAndGoWhileTheCallbackRuns) {
    watched_voice::gui_thread = std::this_thread::get_id();
    // What the voices use outlives the engine, which destroys what it still holds.
    std::atomic<int> foreign{0}, destroyed{0};
    sound_guard guard;
    std::vector<uint8_t> pcm(4000, 0x11);
    fake_audio_device dev;
    dev.threaded = true;
    audio_engine engine(dev);
    long played = 0;

    ASSERT_EQ(engine.start_audio(), 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int round = 0; std::chrono::steady_clock::now() < end; round++) {
        engine.play_voice(std::make_unique<watched_voice>(1 + round % 3000, &foreign, &destroyed));
        engine.play_voice(std::make_unique<vorn_audio_noise_tick>());
        engine.play_voice(std::make_unique<vorn_audio_wall_bump>());
        engine.play_voice(
            std::make_unique<vorn_audio_playout_mono_memory>(pcm.data(), pcm.size(), &guard));
        played++;
        engine.reap_voices();
        if (round % 500 == 499) {
            // Off and on again while the callback may be in the middle of a buffer.
            engine.stop_audio();
            EXPECT_EQ(engine.mixer().active_count(), 0);
            ASSERT_EQ(engine.start_audio(), 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    engine.stop_audio();

    EXPECT_GT(dev.buffers, 10);
    EXPECT_EQ(destroyed, played);
    EXPECT_EQ(foreign, 0);
    std::lock_guard<std::mutex> hold(guard.lock);
    EXPECT_EQ(guard.live, 0);
}

// The stream stops for its silence and starts again for the next voice while the callback runs on
// its own thread: no voice is ever left unplayed in a stopped stream, whatever the moment it
// comes, and every one is destroyed on the GUI thread.
TEST(AudioThreads, VoicesStartTheStreamThatStoppedForTheSilence) {
    watched_voice::gui_thread = std::this_thread::get_id();
    std::atomic<int> foreign{0}, destroyed{0};
    fake_audio_device dev;
    dev.threaded = true;
    audio_engine engine(dev);
    ASSERT_EQ(engine.start_audio(), 1);
    int rests = 0, played = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int round = 0; std::chrono::steady_clock::now() < end; round++) {
        // The ticks of a quiet moment, of varying length: sometimes the stream stops.
        for (int tick = 0; tick < round % 5; tick++) {
            engine.reap_voices();
            rests += engine.stream_resting();
            std::this_thread::sleep_for(std::chrono::microseconds(50 * (round % 7)));
        }
        const int finished_before = destroyed + engine.mixer().finished_count();
        engine.play_voice(std::make_unique<watched_voice>(1 + round % 700, &foreign, &destroyed));
        played++;
        // Played through, however the stream stood when it came.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (destroyed + engine.mixer().finished_count() == finished_before &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_GT(destroyed + engine.mixer().finished_count(), finished_before)
            << "round " << round << ": a voice was never mixed";
    }
    engine.stop_audio();
    EXPECT_GT(rests, 0) << "the stream never stopped for the silence";
    EXPECT_EQ(destroyed, played);
    EXPECT_EQ(foreign, 0);
}

} // namespace
