// A stand-in for the audio library: records every call, fails where a test says, and can run
// the stream callback on a thread of its own the way the real library does.
#pragma once

#include "audio/audio_engine.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class fake_audio_device : public audio_device_api {
  public:
    // Results a test may change; 0 is success.
    int initialize_result = 0;
    int default_device = 3;
    bool device_known = true;
    double latency = 0.0087;
    int open_result = 0, start_result = 0, stop_result = 0, abort_result = 0, close_result = 0;
    // start_stream runs one callback before it returns (a fast audio thread).
    bool callback_during_start = false;
    // start_stream starts a thread that runs the callback until the stream is stopped.
    bool threaded = false;

    std::vector<std::string> calls;
    int live_initializations = 0; // initialize minus terminate
    audio_stream_params opened;
    audio_render render = nullptr;
    void* user = nullptr;
    std::vector<int16_t> last_buffer;
    std::atomic<long> buffers{0};

    ~fake_audio_device() override { join(); }

    // Every call succeeds from now on.
    void succeed() {
        initialize_result = open_result = start_result = stop_result = abort_result = close_result =
            0;
        default_device = 3;
        device_known = true;
    }

    int initialize() override {
        calls.push_back("initialize");
        if (initialize_result == 0)
            live_initializations++;
        return initialize_result;
    }
    int terminate() override {
        calls.push_back("terminate");
        live_initializations--;
        join();
        stream_live = false;
        return 0;
    }
    int default_output_device() override { return default_device; }
    bool low_output_latency(int, double* seconds) override {
        *seconds = latency;
        return device_known;
    }
    int open_stream(const audio_stream_params& params, audio_render r, void* u,
                    stream_handle* stream) override {
        calls.push_back("open");
        if (open_result != 0)
            return open_result;
        opened = params;
        render = r;
        user = u;
        stream_live = true;
        *stream = &stream_live;
        return 0;
    }
    int start_stream(stream_handle stream) override {
        calls.push_back(check(stream, "start"));
        if (start_result != 0)
            return start_result;
        if (callback_during_start)
            run_callback();
        if (threaded) {
            running = true;
            audio_thread = std::thread([this] {
                while (running && run_callback())
                    std::this_thread::yield();
            });
        }
        return 0;
    }
    int stop_stream(stream_handle stream) override {
        calls.push_back(check(stream, "stop"));
        if (stop_result != 0)
            return stop_result;
        join();
        return 0;
    }
    int abort_stream(stream_handle stream) override {
        calls.push_back(check(stream, "abort"));
        if (abort_result != 0)
            return abort_result;
        join();
        return 0;
    }
    int close_stream(stream_handle stream) override {
        calls.push_back(check(stream, "close"));
        if (close_result == 0)
            stream_live = false;
        return close_result;
    }
    const char* error_text(int code) override { return code == -9999 ? "Bad thing" : "Other"; }

    // One buffer through the engine's callback; its answer (go on or not).
    bool run_callback() {
        last_buffer.assign((size_t)audio_frames_per_buffer * 2, 0);
        buffers++;
        return render(user, last_buffer.data(), (unsigned long)audio_frames_per_buffer);
    }

  private:
    // A call on a handle that is not an open stream is a use of a dead handle.
    std::string check(stream_handle stream, const char* what) {
        return stream == &stream_live && stream_live ? what : std::string(what) + " on dead stream";
    }
    void join() {
        running = false;
        if (audio_thread.joinable())
            audio_thread.join();
    }
    bool stream_live = false;
    std::atomic<bool> running{false};
    std::thread audio_thread;
};
