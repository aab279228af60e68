// The program's one audio engine on the default PortAudio output device.
#pragma once

#include "audio/audio_engine.h"

#include <memory>

// PortAudio behind the engine's interface.
class portaudio_device_api : public audio_device_api {
  public:
    int initialize() override;
    int terminate() override;
    int default_output_device() override;
    bool low_output_latency(int device, double* seconds) override;
    int open_stream(const audio_stream_params& params, audio_render render, void* user,
                    stream_handle* stream) override;
    int start_stream(stream_handle stream) override;
    int stop_stream(stream_handle stream) override;
    int abort_stream(stream_handle stream) override;
    int close_stream(stream_handle stream) override;
    const char* error_text(int code) override;
    // What PortAudio's callback runs.
    bool forward(int16_t* out, unsigned long frames) const;

  private:
    // PortAudio's callback hands this back; lives as long as the open stream.
    audio_render render = nullptr;
    void* render_user = nullptr;
};

// The process-wide engine. It is never destroyed, so no exit handler can free the voices while
// a stream that was not released still mixes them.
audio_engine& the_audio_engine();

// GUI thread entry points on the process-wide engine.
int start_audio();
void stop_audio();
void release_audio();
void reap_voices();
void play_voice(std::unique_ptr<vorn_audio_object> voice);
