// The engine's state machine over a recording stand-in for the audio library.
#include "audio/audio_engine.h"
#include "tests/audio/fake_audio_device.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using calls = std::vector<std::string>;

// A voice of fixed length that counts its destruction.
class counted_voice : public vorn_audio_object {
  public:
    counted_voice(int length, int* destroyed) : remaining(length), destroyed(destroyed) {}
    ~counted_voice() override { (*destroyed)++; }
    int next_sample(int16_t* left, int16_t* right) override {
        *left = *right = 1000;
        return remaining-- >= 2;
    }

  private:
    int remaining;
    int* destroyed;
};

TEST(AudioEngine, StartsTheStreamItIsGivenAndStopsIt) {
    log_capture log(2);
    fake_audio_device dev;
    audio_engine engine(dev);
    ASSERT_EQ(engine.start_audio(), 1);
    EXPECT_EQ(dev.calls, (calls{"initialize", "open", "start"}));
    EXPECT_EQ(dev.opened.device, 3);
    EXPECT_EQ(dev.opened.channels, 2);
    EXPECT_EQ(dev.opened.sample_rate, 44100);
    EXPECT_EQ(dev.opened.frames_per_buffer, 1024);
    EXPECT_EQ(dev.opened.latency, 0.0087);
    EXPECT_EQ(log.text(), "Requested output latency = 0.0087 seconds.\n1024 frames per buffer.\n.");
    EXPECT_TRUE(engine.enabled());
    EXPECT_TRUE(engine.starting());

    // The first buffer ends the start-up; the callback goes on while audio is on.
    EXPECT_TRUE(dev.run_callback());
    EXPECT_FALSE(engine.starting());
    EXPECT_EQ(dev.last_buffer, std::vector<int16_t>(2048, 0));

    engine.stop_audio();
    EXPECT_EQ(dev.calls, (calls{"initialize", "open", "start", "stop", "close", "terminate"}));
    EXPECT_FALSE(engine.enabled());
    EXPECT_FALSE(engine.stream_open());
    EXPECT_EQ(dev.live_initializations, 0);
    // A buffer still asked for after switching off completes the stream.
    EXPECT_FALSE(dev.run_callback());

    // Every start initializes again and every release terminates once.
    ASSERT_EQ(engine.start_audio(), 1);
    EXPECT_EQ(dev.live_initializations, 1);
    engine.release_audio();
    EXPECT_EQ(dev.live_initializations, 0);
    engine.release_audio(); // nothing open: nothing to do
    EXPECT_EQ(dev.calls.size(), 12u);
}

TEST(AudioEngine, SecondStartAndStopWhileOffLogAndChangeNothing) {
    log_capture log(2);
    fake_audio_device dev;
    audio_engine engine(dev);

    engine.stop_audio();
    EXPECT_EQ(log.text(), "Error in stop_audio(), audio not enabled.\n");
    EXPECT_TRUE(dev.calls.empty());
    EXPECT_FALSE(engine.enabled());

    ASSERT_EQ(engine.start_audio(), 1);
    log_capture second(2);
    EXPECT_EQ(engine.start_audio(), 0);
    EXPECT_EQ(second.text(), "Error in start_audio(), startup already in progress.\n");
    dev.run_callback();
    log_capture third(2);
    EXPECT_EQ(engine.start_audio(), 0);
    EXPECT_EQ(third.text(), "Error in start_audio(), audio already enabled.\n");
    EXPECT_EQ(dev.calls, (calls{"initialize", "open", "start"}));
    EXPECT_TRUE(engine.enabled());
    EXPECT_TRUE(engine.stream_open());

    // At the default verbosity none of these is written.
    log_capture quiet(1);
    engine.start_audio();
    EXPECT_EQ(quiet.text(), "");
}

TEST(AudioEngine, EveryFailedStartLogsLeavesAudioOffAndTerminatesWhatItInitialized) {
    struct row {
        const char* what;
        void (*fail)(fake_audio_device&);
        const char* message;
        calls expected_calls;
    };
    const row rows[] = {
        {"initialize",
         [](fake_audio_device& d) { d.initialize_result = -9999; },
         "Error in start_audio_internal(), 'unable to initialize' - err code -9999 'Bad thing'.\n",
         {"initialize"}},
        {"no device",
         [](fake_audio_device& d) { d.default_device = -1; },
         "Error in start_audio_internal() - no device available.\n",
         {"initialize", "terminate"}},
        {"bad index",
         [](fake_audio_device& d) { d.device_known = false; },
         "Error in start_audio_internal() - bad device index.\n",
         {"initialize", "terminate"}},
        {"open",
         [](fake_audio_device& d) { d.open_result = -9999; },
         "Error in start_audio_internal(), 'unable to open stream' - err code -9999 'Bad thing'.\n",
         {"initialize", "open", "terminate"}},
        {"start",
         [](fake_audio_device& d) { d.start_result = -9996; },
         "Error in start_audio_internal(), 'unable to start stream' - err code -9996 'Other'.\n",
         {"initialize", "open", "start", "terminate"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fake_audio_device dev;
        r.fail(dev);
        audio_engine engine(dev);
        log_capture log(1);
        EXPECT_EQ(engine.start_audio(), 0);
        EXPECT_EQ(log.text(), r.message);
        EXPECT_EQ(dev.calls, r.expected_calls);
        EXPECT_EQ(dev.live_initializations, 0);
        EXPECT_FALSE(engine.enabled());
        EXPECT_FALSE(engine.starting());
        EXPECT_FALSE(engine.stream_open());

        // Audio is off: a voice is dropped at once, and a later start is not refused.
        int destroyed = 0;
        engine.play_voice(std::make_unique<counted_voice>(10, &destroyed));
        EXPECT_EQ(destroyed, 1);
        dev.succeed();
        EXPECT_EQ(engine.start_audio(), 1);
        engine.stop_audio();
    }
}

TEST(AudioEngine, StreamStartedBeforeItsFirstCallbackCanStillBeSwitchedOffAndOn) {
    log_capture log(2);
    fake_audio_device dev;
    audio_engine engine(dev);
    ASSERT_EQ(engine.start_audio(), 1);
    ASSERT_TRUE(engine.starting());
    engine.stop_audio(); // no callback ever ran
    EXPECT_FALSE(engine.starting());
    EXPECT_EQ(engine.start_audio(), 1);
    EXPECT_EQ(log.text().find("startup already in progress"), std::string::npos);
}

TEST(AudioEngine, CallbackBeforeStartReturnsEndsTheStartUp) {
    fake_audio_device dev;
    dev.callback_during_start = true;
    audio_engine engine(dev);
    ASSERT_EQ(engine.start_audio(), 1);
    EXPECT_EQ(dev.buffers, 1);
    // The callback has been seen, so the stream is running, not starting.
    EXPECT_FALSE(engine.starting());
    log_capture log(2);
    EXPECT_EQ(engine.start_audio(), 0);
    EXPECT_EQ(log.text(), "Error in start_audio(), audio already enabled.\n");
}

TEST(AudioEngine, FailedStopTerminatesOnceAndForgetsTheStream) {
    fake_audio_device dev;
    dev.stop_result = -9999;
    audio_engine engine(dev);
    ASSERT_EQ(engine.start_audio(), 1);
    dev.run_callback();
    log_capture log(1);
    engine.stop_audio();
    EXPECT_EQ(log.text(),
              "Error in release_audio(), 'unable to stop stream' - err code -9999 'Bad thing'.\n");
    EXPECT_EQ(dev.calls, (calls{"initialize", "open", "start", "stop", "terminate"}));
    EXPECT_FALSE(engine.stream_open());
    EXPECT_EQ(dev.live_initializations, 0);

    // Shutdown releases again: the dead handle is not used.
    engine.release_audio();
    EXPECT_EQ(dev.calls.size(), 5u);

    // A failed close is logged and terminates as well.
    dev.stop_result = 0;
    dev.close_result = -9996;
    ASSERT_EQ(engine.start_audio(), 1);
    log_capture close_log(1);
    engine.release_audio();
    EXPECT_EQ(close_log.text(),
              "Error in release_audio(), 'unable to close stream' - err code -9996 'Other'.\n");
    EXPECT_FALSE(engine.stream_open());
    EXPECT_EQ(dev.live_initializations, 0);
    for (const std::string& c : dev.calls)
        EXPECT_EQ(c.find("dead"), std::string::npos) << c;
}

TEST(AudioEngine, PlayedVoicesAreMixedAndDestroyedOnlyByTheCallersThread) {
    int destroyed = 0;
    fake_audio_device dev;
    audio_engine engine(dev);

    // Off: handed over and gone in the same call.
    engine.play_voice(std::make_unique<counted_voice>(10, &destroyed));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(engine.mixer().active_count(), 0);

    ASSERT_EQ(engine.start_audio(), 1);
    engine.play_voice(std::make_unique<counted_voice>(10, &destroyed));
    engine.play_voice(std::make_unique<counted_voice>(2000, &destroyed));
    dev.run_callback();
    EXPECT_EQ(dev.last_buffer[0], 2000);
    EXPECT_EQ(dev.last_buffer[2 * 9], 2000);
    EXPECT_EQ(dev.last_buffer[2 * 10], 1000);
    // The short voice ended in the callback but lives until the next hand-over reaps it.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(engine.mixer().finished_count(), 1);
    engine.play_voice(std::make_unique<counted_voice>(10, &destroyed));
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(engine.mixer().active_count(), 2);

    // Switching off destroys the voices still playing.
    engine.stop_audio();
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(engine.mixer().active_count(), 0);
}

// Runs buffers and the tick's reap until the stream stops for its silence; the buffers run.
int buffers_until_rest(fake_audio_device& dev, audio_engine& engine, int limit = 1000) {
    for (int n = 0; n < limit; n++) {
        engine.reap_voices();
        if (engine.stream_resting())
            return n;
        dev.run_callback();
    }
    return -1;
}

// The stream runs only while there is something to play: after rest_after_ms of silence the
// tick's reap stops it, and the next voice starts it again and is mixed from its first buffer.
TEST(AudioEngine, StreamStopsAfterItsSilenceAndTheNextVoiceStartsIt) {
    int destroyed = 0;
    fake_audio_device dev;
    audio_engine engine(dev);
    EXPECT_FALSE(engine.reap_has_work()) << "off";
    ASSERT_EQ(engine.start_audio(), 1);
    EXPECT_TRUE(engine.reap_has_work()) << "a running stream is to be stopped after its silence";

    // 500 ms is 22050 frames: 22 whole buffers. One short of them leaves the stream running.
    const int buffers = (int)((audio_engine::rest_after_frames + audio_frames_per_buffer - 1) /
                              audio_frames_per_buffer);
    EXPECT_EQ(buffers, 22);
    for (int i = 0; i < buffers - 1; i++)
        dev.run_callback();
    engine.reap_voices();
    EXPECT_FALSE(engine.stream_resting());
    EXPECT_EQ(buffers_until_rest(dev, engine), 1);
    EXPECT_EQ(dev.calls, (calls{"initialize", "open", "start", "abort"}));
    EXPECT_FALSE(engine.reap_has_work()) << "stopped and nothing playing: the tick may rest";

    engine.play_voice(std::make_unique<counted_voice>(10, &destroyed));
    EXPECT_EQ(dev.calls.back(), "start");
    EXPECT_FALSE(engine.stream_resting());
    EXPECT_TRUE(engine.reap_has_work());
    dev.run_callback();
    EXPECT_EQ(dev.last_buffer[0], 1000) << "the voice from the first buffer on";
    EXPECT_EQ(dev.last_buffer[2 * 10], 0);
    EXPECT_TRUE(engine.reap_has_work()) << "the ended voice waits to be destroyed";

    // The silence counts from the buffer after the voice; then it stops again, once.
    EXPECT_EQ(buffers_until_rest(dev, engine), buffers);
    EXPECT_EQ(destroyed, 1);
    engine.reap_voices();
    EXPECT_EQ(std::count(dev.calls.begin(), dev.calls.end(), "abort"), 2);

    // Switching off a stopped stream closes it without stopping it again.
    dev.calls.clear();
    engine.stop_audio();
    EXPECT_EQ(dev.calls, (calls{"close", "terminate"}));
    EXPECT_FALSE(engine.reap_has_work());
}

TEST(AudioEngine, StreamThatCannotStartAgainSwitchesAudioOff) {
    int destroyed = 0;
    fake_audio_device dev;
    audio_engine engine(dev);
    ASSERT_EQ(engine.start_audio(), 1);
    ASSERT_GE(buffers_until_rest(dev, engine), 0);
    dev.start_result = -9999;
    log_capture log(1);
    engine.play_voice(std::make_unique<counted_voice>(10, &destroyed));
    EXPECT_EQ(log.text(),
              "Error in play_voice(), 'unable to start stream' - err code -9999 'Bad thing'.\n");
    EXPECT_FALSE(engine.enabled());
    EXPECT_FALSE(engine.stream_open());
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(dev.live_initializations, 0);
    EXPECT_FALSE(engine.reap_has_work());
}

// A sound device may not come back from the machine's sleep: a second after a resume, a stream
// whose callback has not run since is opened anew; one that ran, or audio that is off, is left
// alone, and one check follows each resume.
TEST(AudioEngine, StreamStillAfterASleepIsRestarted) {
    log_capture log(1);
    struct resume_case {
        const char* what;
        bool audio_on;
        bool callback_after_resume;
        int64_t checked_after_ms;
        calls calls_after;
    };
    const resume_case cases[] = {
        {"still a second later",
         true,
         false,
         1000,
         {"stop", "close", "terminate", "initialize", "open", "start"}},
        {"still, but only 999 ms later", true, false, 999, {}},
        {"the callback ran", true, true, 1000, {}},
        {"audio off", false, false, 1000, {}},
    };
    for (const resume_case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_audio_device dev;
        audio_engine engine(dev);
        if (c.audio_on) {
            ASSERT_EQ(engine.start_audio(), 1);
            dev.run_callback();
        }
        dev.calls.clear();
        const int64_t resumed_at = 500000;
        engine.resumed(resumed_at);
        if (c.callback_after_resume)
            dev.run_callback();
        const bool restarted = engine.check_after_resume(resumed_at + c.checked_after_ms);
        EXPECT_EQ(dev.calls, c.calls_after);
        EXPECT_EQ(restarted, !c.calls_after.empty());
        EXPECT_EQ(engine.enabled(), c.audio_on);
        // Checked once: a later wake-up does nothing more.
        dev.calls.clear();
        if (!c.calls_after.empty()) {
            EXPECT_FALSE(engine.check_after_resume(resumed_at + 5000));
        }
        EXPECT_EQ(dev.calls, calls{});
    }
    EXPECT_NE(log.text().find("the stream stood still after the sleep; restarting it."),
              std::string::npos)
        << log.text();
}

} // namespace
