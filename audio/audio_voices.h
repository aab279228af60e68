// The mixer's voices: the synthesised click and bump, and playouts of decoded sound-pack samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// One playing sound. The mixer asks it for one stereo frame at a time; it is created and
// destroyed on the GUI thread and only read through next_sample on the audio thread.
class vorn_audio_object {
  public:
    virtual ~vorn_audio_object() = default;
    // Stores one signed 16-bit sample per channel and returns nonzero while more follow. A voice
    // that has nothing left returns 0 and leaves both samples untouched.
    virtual int next_sample(int16_t* left, int16_t* right) = 0;
    // The same as up to frames calls of next_sample, each adding its samples to left[i] and
    // right[i]; stops after the call that reports the end and sets ended. Returns the calls made.
    // Voices that live long override it with a loop of their own, so the mixer makes one call
    // per voice and buffer instead of one per frame.
    virtual int mix_into(int64_t* left, int64_t* right, int frames, bool* ended);

    // The mixer's list link.
    vorn_audio_object* next = nullptr;
};

// An 8 ms burst of decaying filtered noise: the click of an on-screen button.
class vorn_audio_noise_tick : public vorn_audio_object {
  public:
    static constexpr int samples = 352;
    int next_sample(int16_t* left, int16_t* right) override;

  private:
    int remaining = samples;
    int length = samples;
    // Settles near 16 times the largest input, 2048 * 2048 * 16 = 2^26, far inside 32 bits.
    int32_t filter = 0;
    uint32_t seed = 689052;
};

// 15 ms of a triangle wave of amplitude 8192 stepping 74 per sample (about 100 Hz): the bump of
// walking into a wall.
class vorn_audio_wall_bump : public vorn_audio_object {
  public:
    static constexpr int samples = 661;
    int next_sample(int16_t* left, int16_t* right) override;

  private:
    int remaining = samples;
    int16_t value = 0;
    int16_t limit = 8192;
    int16_t step = 74;
};

// A sound's count of live playouts and the mutex that guards it. The sound pack refuses a fourth
// playout of one sound, and never replaces a buffer that a voice still reads.
struct sound_guard {
    std::mutex lock;
    int live = 0;
};

// Common part of the two playouts: a borrowed buffer of signed 16-bit little-endian PCM at
// 44100 Hz, and the guard of the sound it belongs to (may be null). The guard's count goes up
// when the voice is made and down when it is destroyed, both on the GUI thread.
class vorn_audio_playout : public vorn_audio_object {
  public:
    vorn_audio_playout(const uint8_t* buffer, size_t size, sound_guard* guard);
    ~vorn_audio_playout() override;
    vorn_audio_playout(const vorn_audio_playout&) = delete;
    vorn_audio_playout& operator=(const vorn_audio_playout&) = delete;

  protected:
    int16_t sample_at(size_t offset) const;
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    sound_guard* guard;
};

// One channel, played on both sides. A trailing odd byte is never played.
class vorn_audio_playout_mono_memory : public vorn_audio_playout {
  public:
    using vorn_audio_playout::vorn_audio_playout;
    int next_sample(int16_t* left, int16_t* right) override;
    int mix_into(int64_t* left, int64_t* right, int frames, bool* ended) override;
};

// Interleaved left/right frames. A trailing partial frame is never played.
class vorn_audio_playout_stereo_memory : public vorn_audio_playout {
  public:
    using vorn_audio_playout::vorn_audio_playout;
    int next_sample(int16_t* left, int16_t* right) override;
    int mix_into(int64_t* left, int64_t* right, int frames, bool* ended) override;
};
