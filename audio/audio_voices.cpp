// The mixer's voices: each produces exactly its samples, one frame per call.
#include "audio/audio_voices.h"

// The generic path: one next_sample per frame. If next_sample returns 0 on the third call (i = 2),
// the result is 3 with ended set; that call is counted even though it stored nothing, because l
// and r start at zero.
int vorn_audio_object::mix_into(int64_t* left, int64_t* right, int frames, bool* ended) {
    for (int i = 0; i < frames; i++) {
        int16_t l = 0, r = 0; // nothing is added by a call that ends without a sample
        const int more = next_sample(&l, &r);
        left[i] += l;
        right[i] += r;
        if (!more) {
            *ended = true;
            return i + 1;
        }
    }
    *ended = false;
    return frames;
}

int vorn_audio_noise_tick::next_sample(int16_t* left, int16_t* right) {
    // A linear congruential step; the low 12 bits of seed, centred, give noise in -2048..2047.
    seed = seed * 1103515245u + 12345u;
    const int32_t noise = (int32_t)(seed & 0xFFF) - 2048;
    // The noise is scaled by remaining*2048/length, falling from 2048 on the first call to 5 on
    // the last (1*2048/352), and fed into a sum that loses a sixteenth of itself each sample;
    // dividing by 4096 brings it to 16 bits.
    filter = (remaining * 2048 / length) * noise + filter - (filter >> 4);
    *left = *right = (int16_t)(filter / 4096);
    // Nonzero for the first 351 calls; the 352nd still stores a sample but returns 0, and
    // mix_frame adds it because it sums l and r before looking at the result.
    return remaining-- >= 2;
}

int vorn_audio_wall_bump::next_sample(int16_t* left, int16_t* right) {
    // From 0 up by 74, the 111th step gives 8214, which reaches limit and turns the wave down; the
    // same happens at -limit.
    value = (int16_t)(value + step);
    if (value >= limit)
        step = (int16_t)-step;
    if (value <= -limit)
        step = (int16_t)-step;
    *left = *right = value;
    return remaining-- >= 2;
}

vorn_audio_playout::vorn_audio_playout(const uint8_t* buffer, size_t bytes, sound_guard* g)
    : data(buffer), size(buffer ? bytes : 0), guard(g) {
    // The count rises under the sound's mutex. A null buffer gave size 0, so such a voice ends on
    // its first call.
    if (guard) {
        std::lock_guard<std::mutex> hold(guard->lock);
        guard->live++;
    }
}

vorn_audio_playout::~vorn_audio_playout() {
    if (guard) {
        std::lock_guard<std::mutex> hold(guard->lock);
        guard->live--;
    }
}

int16_t vorn_audio_playout::sample_at(size_t offset) const {
    // Low byte first; going through uint16_t makes, for example, the bytes 0x00 0x80 the sample
    // -32768.
    return (int16_t)(uint16_t)(data[offset] | (data[offset + 1] << 8));
}

// position never passes size, so position + 3 cannot wrap.
int vorn_audio_playout_mono_memory::next_sample(int16_t* left, int16_t* right) {
    // Ends when fewer than two bytes remain: with size 5 it plays offsets 0 and 2 and ends at 4.
    if (position + 1 >= size)
        return 0;
    *left = *right = sample_at(position);
    position += 2;
    return 1;
}

int vorn_audio_playout_stereo_memory::next_sample(int16_t* left, int16_t* right) {
    // A frame needs four bytes: with size 9 it plays the frames at 0 and 4 and ends at 8.
    if (position + 3 >= size)
        return 0;
    *left = sample_at(position);
    *right = sample_at(position + 2);
    position += 4;
    return 1;
}

int vorn_audio_playout_mono_memory::mix_into(int64_t* left, int64_t* right, int frames,
                                             bool* ended) {
    // Size 5 from position 0 gives 2, the same count next_sample plays. Reading fewer than frames
    // means the following call would end, so that call is counted in the result as in the generic
    // loop.
    const size_t whole = (size - position) / 2; // samples left; then one call that ends
    const int n = (size_t)frames <= whole ? frames : (int)whole;
    for (int i = 0; i < n; i++) {
        const int16_t x = sample_at(position);
        left[i] += x;
        right[i] += x;
        position += 2;
    }
    *ended = n < frames;
    return *ended ? n + 1 : n;
}

int vorn_audio_playout_stereo_memory::mix_into(int64_t* left, int64_t* right, int frames,
                                               bool* ended) {
    const size_t whole = (size - position) / 4;
    const int n = (size_t)frames <= whole ? frames : (int)whole;
    for (int i = 0; i < n; i++) {
        left[i] += sample_at(position);
        right[i] += sample_at(position + 2);
        position += 4;
    }
    *ended = n < frames;
    return *ended ? n + 1 : n;
}
