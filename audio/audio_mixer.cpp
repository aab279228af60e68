// The mixer: sums every active voice per frame in 64 bits and compresses the sums to 16 bits.
#include "audio/audio_mixer.h"

#include "util/debug_log.h"

namespace {

// Arithmetic right shift that rounds towards minus infinity for negative sums as well, which is
// what the limiter's slopes are defined with (C++17 leaves >> of a negative value to the
// compiler).
int64_t floor_shift(int64_t s, int bits) {
    return s >= 0 ? s >> bits : -((-s + ((int64_t)1 << bits) - 1) >> bits);
}

} // namespace

int16_t compress(int64_t s) {
    if (s >= 0) {
        if (s <= 16383)
            return (int16_t)s;
        if (s <= 32767)
            return (int16_t)(floor_shift(s, 2) + 0x3000);
        if (s <= 65535)
            return (int16_t)(floor_shift(s, 3) + 0x4000);
        if (s <= 131071)
            return (int16_t)(floor_shift(s, 4) + 0x5000);
        if (s <= 262143)
            return (int16_t)(floor_shift(s, 5) + 0x6000);
        return 0x7FFF;
    }
    if (s >= -16383)
        return (int16_t)s;
    if (s >= -32767)
        return (int16_t)(floor_shift(s, 2) - 0x3000);
    if (s >= -65535)
        return (int16_t)(floor_shift(s, 3) - 0x4000);
    if (s >= -131071)
        return (int16_t)(floor_shift(s, 4) - 0x5000);
    if (s >= -262143)
        return (int16_t)(floor_shift(s, 5) - 0x5FFF);
    return -0x7FFF;
}

audio_mixer::~audio_mixer() {
    destroy_list(active);
    destroy_list(finished);
}

void audio_mixer::destroy_list(vorn_audio_object* first) {
    while (first) {
        vorn_audio_object* next = first->next;
        delete first;
        first = next;
    }
}

bool audio_mixer::add(std::unique_ptr<vorn_audio_object> voice) {
    if (!voice)
        return false;
    {
        std::lock_guard<std::mutex> hold(active_lock);
        if (active_voices < max_active_voices) {
            vorn_audio_object* v = voice.release();
            v->next = active;
            active = v;
            active_voices++;
            silent_frames = 0;
            return true;
        }
    }
    vorn_log_if(log_warnings, "Warning in add_voice() - %d voices already playing, dropping one.\n",
                max_active_voices);
    return false; // the voice goes here, outside the lock
}

void audio_mixer::reap(bool all) {
    // Unlinked under the locks, destroyed outside them, so the audio thread never waits for a
    // destructor (a playout's takes its sound's guard).
    vorn_audio_object* doomed = nullptr;
    if (all) {
        std::lock_guard<std::mutex> hold(active_lock);
        doomed = active;
        active = nullptr;
        active_voices = 0;
    }
    destroy_list(doomed);
    {
        std::lock_guard<std::mutex> hold(finished_lock);
        doomed = finished;
        finished = nullptr;
        finished_voices = 0;
    }
    destroy_list(doomed);
}

void audio_mixer::mix_frame(int16_t* left, int16_t* right) {
    int64_t left_sum = 0, right_sum = 0;
    vorn_audio_object** link = &active;
    while (vorn_audio_object* v = *link) {
        int16_t l = 0, r = 0; // a voice that has ended stores nothing
        const int more = v->next_sample(&l, &r);
        left_sum += l;
        right_sum += r;
        if (more)
            link = &v->next;
        else
            finish(link);
    }
    *left = compress(left_sum);
    *right = compress(right_sum);
}

// Moves the voice at *link to the finished list; *link then holds the next voice.
void audio_mixer::finish(vorn_audio_object** link) {
    vorn_audio_object* v = *link;
    *link = v->next;
    active_voices--;
    std::lock_guard<std::mutex> hold(finished_lock);
    v->next = finished;
    finished = v;
    finished_voices++;
}

// Each voice adds its whole stretch at once. The sums are exact, so the order of the additions
// does not matter, and a voice that ends mid-stretch adds nothing after its end: every sample is
// the one the frame-by-frame loop gives.
void audio_mixer::mix_stretch(int16_t* out, int frames) {
    for (int i = 0; i < frames; i++)
        sum_left[i] = sum_right[i] = 0;
    vorn_audio_object** link = &active;
    while (vorn_audio_object* v = *link) {
        bool ended = false;
        v->mix_into(sum_left, sum_right, frames, &ended);
        if (ended)
            finish(link);
        else
            link = &v->next;
    }
    for (int i = 0; i < frames; i++) {
        out[2 * i] = compress(sum_left[i]);
        out[2 * i + 1] = compress(sum_right[i]);
    }
}

void audio_mixer::mix_sample(int16_t* left, int16_t* right) {
    std::lock_guard<std::mutex> hold(active_lock);
    mix_frame(left, right);
}

void audio_mixer::mix_buffer(int16_t* out, unsigned long frames) {
    std::lock_guard<std::mutex> hold(active_lock);
    if (!active) {
        for (unsigned long i = 0; i < 2 * frames; i++)
            out[i] = 0;
        silent_frames += frames;
        return;
    }
    silent_frames = 0;
    for (unsigned long done = 0; done < frames;) {
        const int n = frames - done < (unsigned long)mix_frames ? (int)(frames - done) : mix_frames;
        mix_stretch(out + 2 * done, n);
        done += (unsigned long)n;
    }
}

unsigned long audio_mixer::silence() const {
    std::lock_guard<std::mutex> hold(active_lock);
    return silent_frames;
}

void audio_mixer::reset_silence() {
    std::lock_guard<std::mutex> hold(active_lock);
    silent_frames = 0;
}

int audio_mixer::active_count() const {
    std::lock_guard<std::mutex> hold(active_lock);
    return active_voices;
}

int audio_mixer::finished_count() const {
    std::lock_guard<std::mutex> hold(finished_lock);
    return finished_voices;
}
