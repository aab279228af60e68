// The audio engine: switching the output stream on and off, and handing voices to the mixer.
#pragma once

#include "audio/audio_mixer.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The output stream's shape.
constexpr int audio_channels = 2;
constexpr int audio_sample_rate = 44100;
constexpr int audio_frames_per_buffer = 1024;

// Fills frames interleaved stereo frames; returns true while the stream should go on.
using audio_render = bool (*)(void* user, int16_t* out, unsigned long frames);

struct audio_stream_params {
    int device = -1;
    int channels = audio_channels;
    int sample_rate = audio_sample_rate;
    int frames_per_buffer = audio_frames_per_buffer;
    double latency = 0; // seconds
};

// The audio library as the engine uses it: PortAudio in the program, a recording fake in tests.
// Calls return 0 or the library's (negative) error code.
class audio_device_api {
  public:
    using stream_handle = void*;
    virtual ~audio_device_api() = default;
    virtual int initialize() = 0;
    virtual int terminate() = 0;
    // The default output device, or a negative number when there is none.
    virtual int default_output_device() = 0;
    // The device's default low output latency; false when the index names no device.
    virtual bool low_output_latency(int device, double* seconds) = 0;
    // Opens an output-only stream of signed 16-bit samples without clipping or dithering.
    virtual int open_stream(const audio_stream_params& params, audio_render render, void* user,
                            stream_handle* stream) = 0;
    virtual int start_stream(stream_handle stream) = 0;
    virtual int stop_stream(stream_handle stream) = 0;
    // Stops at once, dropping what was not played yet (only silence, when the engine does it).
    virtual int abort_stream(stream_handle stream) = 0;
    virtual int close_stream(stream_handle stream) = 0;
    virtual const char* error_text(int code) = 0;
};

// All calls but render come from the GUI thread; render runs on the stream's thread.
class audio_engine {
  public:
    explicit audio_engine(audio_device_api& api) : api(api) {}
    // Stops a running stream first, so nothing mixes the voices being destroyed.
    ~audio_engine();
    audio_engine(const audio_engine&) = delete;
    audio_engine& operator=(const audio_engine&) = delete;

    // Opens and starts the output stream: 1 on success, 0 on failure (logged, audio stays off).
    int start_audio();
    // Stops the stream and destroys every voice.
    void stop_audio();
    // Stops and closes the stream if one is open.
    void release_audio();
    // The stream runs only while there is something to play: this long after the last sound the
    // tick stops it (its buffers then hold nothing but silence, so nothing is cut and nothing
    // clicks) and the audio thread sleeps. The next sound starts it again, which takes a fraction
    // of a millisecond, and its first buffer is mixed at once: sooner than a running stream's next
    // buffer, up to 23 ms away. The wait keeps a burst of sounds (walking, a fight) on one stream.
    static constexpr int rest_after_ms = 500;
    static constexpr unsigned long rest_after_frames =
        (unsigned long)audio_sample_rate * rest_after_ms / 1000;

    // Hands a voice to the mixer, then reaps. With audio off the voice is dropped at once; the
    // caller never sees it again either way. A stream stopped for the silence starts again.
    void play_voice(std::unique_ptr<vorn_audio_object> voice);
    // Destroys finished voices, and every voice while audio is off; stops the stream once it has
    // played rest_after_ms of silence.
    void reap_voices();
    // Whether the tick's reap_voices has anything to do: voices play (and will end), ended voices
    // wait to be destroyed (their sounds held), or the stream runs and is to stop after its
    // silence. Made true again only on the GUI thread, by play_voice and start_audio; while it
    // holds the tick must run.
    bool reap_has_work() const;
    // Whether the check after a resume is due (check_after_resume must then be called on a
    // wake-up within resume_check_ms). Only resumed makes it true again.
    bool resume_check_has_work() const { return resume_pending; }
    // The stream was stopped for the silence; the next voice starts it again.
    bool stream_resting() const { return stream && stream_stopped_for_silence; }

    // The stream callback.
    static bool render(void* engine, int16_t* out, unsigned long frames);

    // A sound device may not survive the machine's sleep: a stream whose callback has not run
    // for this long after a resume is opened anew.
    static constexpr int64_t resume_check_ms = 1000;
    // The machine woke from a sleep at now_ms (monotonic milliseconds).
    void resumed(int64_t now_ms);
    // Every wake-up of the GUI thread: resume_check_ms after a resume, a running stream whose
    // callback has not run since is restarted. True when it was.
    bool check_after_resume(int64_t now_ms);

    bool enabled() const { return enabled_flag.load(); }
    bool starting() const { return starting_flag.load(); }
    bool stream_open() const { return stream != nullptr; }
    audio_mixer& mixer() { return voices; }

  private:
    int start_failed(const char* what, int code, bool has_code);
    void terminate();
    // Stops the running stream once it has played nothing but silence for rest_after_ms.
    void rest_if_silent();
    // Starts the stream stopped for the silence again, for a voice just handed over.
    void wake_stream();

    audio_device_api& api;
    audio_mixer voices;
    // Read by the audio thread.
    std::atomic<bool> enabled_flag{false};
    std::atomic<bool> starting_flag{false};
    audio_device_api::stream_handle stream = nullptr;
    bool stream_stopped_for_silence = false;
    // Callbacks so far, counted by the audio thread; after a resume, the count then and when.
    std::atomic<uint64_t> callbacks{0};
    bool resume_pending = false;
    uint64_t callbacks_at_resume = 0;
    int64_t resumed_at_ms = 0;
    // Each successful initialize is paired with exactly one terminate.
    bool initialized = false;
};
