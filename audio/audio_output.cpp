// The program's audio output: the engine over PortAudio's default output device.
#include "audio/audio_output.h"

#include <portaudio.h>

namespace {

// PortAudio's stream callback. user is the portaudio_device_api that open_stream passed to
// Pa_OpenStream, and output holds 16-bit samples because the stream is opened with paInt16.
int stream_callback(const void* /*input*/, void* output, unsigned long frames,
                    const PaStreamCallbackTimeInfo* /*time*/, PaStreamCallbackFlags /*flags*/,
                    void* user) {
    const portaudio_device_api* api = static_cast<const portaudio_device_api*>(user);
    // A false render returns paComplete, so PortAudio stops calling back after the buffers it
    // already has; true keeps the stream running.
    return api->forward(static_cast<int16_t*>(output), frames) ? paContinue : paComplete;
}

} // namespace

bool portaudio_device_api::forward(int16_t* out, unsigned long frames) const {
    return render(render_user, out, frames);
}

int portaudio_device_api::initialize() {
    return Pa_Initialize();
}

int portaudio_device_api::terminate() {
    return Pa_Terminate();
}

int portaudio_device_api::default_output_device() {
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    // PortAudio's paNoDevice becomes -1, the engine's value for no output device.
    return device == paNoDevice ? -1 : device;
}

bool portaudio_device_api::low_output_latency(int device, double* seconds) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    // An unknown device fails without touching *seconds.
    if (!info)
        return false;
    *seconds = info->defaultLowOutputLatency;
    return true;
}

int portaudio_device_api::open_stream(const audio_stream_params& params, audio_render r, void* user,
                                      stream_handle* stream) {
    PaStreamParameters output = {};
    output.device = params.device;
    output.channelCount = params.channels;
    output.sampleFormat = paInt16;
    output.suggestedLatency = params.latency;
    output.hostApiSpecificStreamInfo = nullptr;
    // Stored before the stream exists, because stream_callback reaches render through this object
    // as soon as PortAudio calls back.
    render = r;
    render_user = user;
    PaStream* opened = nullptr;
    // Clipping and dithering are off because the mixer's limiter already hands over samples in the
    // stream's own 16-bit format. this is the user pointer that stream_callback casts back.
    const PaError err = Pa_OpenStream(&opened, nullptr, &output, params.sample_rate,
                                      (unsigned long)params.frames_per_buffer,
                                      paClipOff | paDitherOff, stream_callback, this);
    *stream = err == paNoError ? opened : nullptr;
    // On failure *stream is null and the PortAudio code is returned, ready for error_text.
    return err;
}

int portaudio_device_api::start_stream(stream_handle stream) {
    return Pa_StartStream(static_cast<PaStream*>(stream));
}

int portaudio_device_api::stop_stream(stream_handle stream) {
    return Pa_StopStream(static_cast<PaStream*>(stream));
}

int portaudio_device_api::abort_stream(stream_handle stream) {
    return Pa_AbortStream(static_cast<PaStream*>(stream));
}

int portaudio_device_api::close_stream(stream_handle stream) {
    return Pa_CloseStream(static_cast<PaStream*>(stream));
}

const char* portaudio_device_api::error_text(int code) {
    return Pa_GetErrorText(code);
}

audio_engine& the_audio_engine() {
    // Both objects are made once, on first use, and never freed; api comes first because the
    // engine is built over it.
    static portaudio_device_api* api = new portaudio_device_api;
    static audio_engine* engine = new audio_engine(*api);
    return *engine;
}

int start_audio() {
    return the_audio_engine().start_audio();
}

void stop_audio() {
    the_audio_engine().stop_audio();
}

void release_audio() {
    the_audio_engine().release_audio();
}

void reap_voices() {
    the_audio_engine().reap_voices();
}

void play_voice(std::unique_ptr<vorn_audio_object> voice) {
    the_audio_engine().play_voice(std::move(voice));
}
