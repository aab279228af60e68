// The audio engine's state machine: off, starting (stream started, no callback yet), running.
#include "audio/audio_engine.h"

#include "util/debug_log.h"

audio_engine::~audio_engine() {
    release_audio();
}

void audio_engine::terminate() {
    if (initialized) {
        api.terminate();
        initialized = false;
    }
}

int audio_engine::start_failed(const char* what, int code, bool has_code) {
    if (has_code)
        vorn_log_if(log_errors, "Error in %s(), '%s' - err code %d '%s'.\n", "start_audio_internal",
                    what, code, api.error_text(code));
    else
        vorn_log_if(log_errors, "Error in %s() - %s.\n", "start_audio_internal", what);
    // Closing what was opened: terminating the library closes a stream left open.
    terminate();
    starting_flag = false;
    enabled_flag = false;
    stream = nullptr;
    return 0;
}

int audio_engine::start_audio() {
    if (starting_flag) {
        vorn_log_if(log_warnings, "Error in start_audio(), startup already in progress.\n");
        return 0;
    }
    if (enabled_flag) {
        vorn_log_if(log_warnings, "Error in start_audio(), audio already enabled.\n");
        return 0;
    }
    reap_voices(); // still off: every leftover voice goes
    enabled_flag = true;

    int err = api.initialize();
    if (err != 0)
        return start_failed("unable to initialize", err, true);
    initialized = true;

    audio_stream_params params;
    params.device = api.default_output_device();
    if (params.device < 0)
        return start_failed("no device available", 0, false);
    if (!api.low_output_latency(params.device, &params.latency))
        return start_failed("bad device index", 0, false);
    vorn_log_if(log_warnings, "Requested output latency = %.4f seconds.\n", params.latency);
    vorn_log_if(log_warnings, "%d frames per buffer.\n.", params.frames_per_buffer);

    err = api.open_stream(params, &audio_engine::render, this, &stream);
    if (err != 0)
        return start_failed("unable to open stream", err, true);
    stream_stopped_for_silence = false;
    voices.reset_silence();
    // Set before the stream starts: its first callback may run before start_stream returns, and
    // it is what clears the flag.
    starting_flag = true;
    err = api.start_stream(stream);
    if (err != 0)
        return start_failed("unable to start stream", err, true);
    return 1;
}

void audio_engine::stop_audio() {
    if (!enabled_flag) {
        vorn_log_if(log_warnings, "Error in stop_audio(), audio not enabled.\n");
        return;
    }
    enabled_flag = false;
    release_audio();
    // A stream stopped before its first callback never cleared this, and every later start would
    // be refused as already in progress.
    starting_flag = false;
    reap_voices();
}

void audio_engine::release_audio() {
    if (!stream)
        return;
    // A stream stopped for the silence is stopped already.
    int err = stream_stopped_for_silence ? 0 : api.stop_stream(stream);
    stream_stopped_for_silence = false;
    if (err != 0) {
        vorn_log_if(log_errors, "Error in %s(), '%s' - err code %d '%s'.\n", "release_audio",
                    "unable to stop stream", err, api.error_text(err));
        // Terminating closes the stream; the handle is dead from here on.
        terminate();
        stream = nullptr;
        return;
    }
    err = api.close_stream(stream);
    if (err != 0)
        vorn_log_if(log_errors, "Error in %s(), '%s' - err code %d '%s'.\n", "release_audio",
                    "unable to close stream", err, api.error_text(err));
    stream = nullptr;
    terminate();
}

void audio_engine::play_voice(std::unique_ptr<vorn_audio_object> voice) {
    voices.add(std::move(voice));
    if (enabled_flag && stream_stopped_for_silence)
        wake_stream();
    reap_voices();
}

// Only the GUI thread adds voices, so none can arrive between the look at the silence and the
// stop; the buffers dropped by aborting are silence.
void audio_engine::rest_if_silent() {
    if (!enabled_flag || !stream || stream_stopped_for_silence ||
        voices.silence() < rest_after_frames)
        return;
    const int err = api.abort_stream(stream);
    if (err != 0) {
        vorn_log_if(log_errors, "Error in %s(), '%s' - err code %d '%s'.\n", "reap_voices",
                    "unable to stop stream", err, api.error_text(err));
        return;
    }
    stream_stopped_for_silence = true;
}

void audio_engine::wake_stream() {
    voices.reset_silence();
    const int err = api.start_stream(stream);
    if (err == 0) {
        stream_stopped_for_silence = false;
        return;
    }
    vorn_log_if(log_errors, "Error in %s(), '%s' - err code %d '%s'.\n", "play_voice",
                "unable to start stream", err, api.error_text(err));
    // As a start that failed: audio goes off, and the voices with it.
    enabled_flag = false;
    release_audio();
    starting_flag = false;
}

void audio_engine::reap_voices() {
    voices.reap(!enabled_flag);
    rest_if_silent();
}

bool audio_engine::reap_has_work() const {
    return voices.active_count() > 0 || voices.finished_count() > 0 ||
           (enabled_flag && stream && !stream_stopped_for_silence);
}

bool audio_engine::render(void* user, int16_t* out, unsigned long frames) {
    audio_engine* engine = static_cast<audio_engine*>(user);
    engine->voices.mix_buffer(out, frames);
    engine->starting_flag = false;
    engine->callbacks.fetch_add(1, std::memory_order_relaxed);
    return engine->enabled_flag;
}

void audio_engine::resumed(int64_t now_ms) {
    resume_pending = true;
    resumed_at_ms = now_ms;
    callbacks_at_resume = callbacks.load(std::memory_order_relaxed);
}

bool audio_engine::check_after_resume(int64_t now_ms) {
    if (!resume_pending || now_ms - resumed_at_ms < resume_check_ms)
        return false;
    resume_pending = false;
    if (!enabled_flag || !stream ||
        callbacks.load(std::memory_order_relaxed) != callbacks_at_resume)
        return false;
    vorn_log_if(log_errors,
                "audio_engine - the stream stood still after the sleep; restarting it.\n");
    release_audio();
    enabled_flag = false;
    starting_flag = false;
    return start_audio() == 1;
}
