// The mixer: the active and finished voice lists, the frame sum and the soft limiter.
#pragma once

#include "audio/audio_voices.h"

#include <cstdint>
#include <memory>
#include <mutex>

// The soft limiter: gain 1 up to +-16383, then a slope halving per octave up to 0x7FFF. It joins
// up at every step but -131072, where it steps back by one; it never gives -32768.
int16_t compress(int64_t sum);

// Voices are added and destroyed on the GUI thread and mixed on the audio thread. A voice that
// ends moves from the active list to the finished list on the audio thread and is destroyed by the
// next reap on the GUI thread, so no destructor (and no sound guard) ever runs on the audio
// thread. Lock order: the active list, then the finished list.
class audio_mixer {
  public:
    // The sound pack allows three playouts of each sound but the server may ask for any number of
    // different sounds; past this many voices at once the sum is noise anyway, and the audio
    // thread must finish every buffer in time.
    static constexpr int max_active_voices = 256;

    audio_mixer() = default;
    // Only once nothing mixes any more (the stream stopped).
    ~audio_mixer();
    audio_mixer(const audio_mixer&) = delete;
    audio_mixer& operator=(const audio_mixer&) = delete;

    // GUI thread: puts the voice at the front of the active list. When the list is full the
    // voice is destroyed, the drop is logged and false returned.
    bool add(std::unique_ptr<vorn_audio_object> voice);
    // GUI thread: destroys the finished voices, and with all the active ones as well.
    void reap(bool all);

    // Audio thread: one frame, taking the active list's lock for it.
    void mix_sample(int16_t* left, int16_t* right);
    // Audio thread: frames interleaved left/right frames, taking the lock once for the buffer.
    // Every sample equals what mix_sample gives frame by frame over the same voices.
    void mix_buffer(int16_t* out, unsigned long frames);

    // Frames of silence mixed since the last voice: the buffers that began with no voice to mix,
    // counted by mix_buffer until a voice is added. So many frames after the last sound, a stream
    // holds nothing but silence and can stop without a click.
    unsigned long silence() const;
    // GUI thread: counts silence from zero again (a stream started anew).
    void reset_silence();

    int active_count() const;
    int finished_count() const;

  private:
    // The active list's lock is held.
    void mix_frame(int16_t* left, int16_t* right);
    void mix_stretch(int16_t* out, int frames);
    void finish(vorn_audio_object** link);
    static void destroy_list(vorn_audio_object* first);

    // The sums of one stretch of a buffer, for the audio thread under the active list's lock.
    static constexpr int mix_frames = 1024;
    int64_t sum_left[mix_frames];
    int64_t sum_right[mix_frames];

    mutable std::mutex active_lock;
    vorn_audio_object* active = nullptr; // newest first
    int active_voices = 0;
    unsigned long silent_frames = 0; // under the active list's lock
    mutable std::mutex finished_lock;
    vorn_audio_object* finished = nullptr;
    int finished_voices = 0;
};
