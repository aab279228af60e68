// Benchmark: the audio callback mixing 32 playing voices into one 1024-frame buffer, beside a
// plain sum of the same samples without lists, virtual calls or locks, with allocations counted.
#include "audio/audio_engine.h"
#include "bench/bench_main.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Every operator new of the process is counted, so an allocation in the callback shows.
namespace {
std::atomic<long> allocations{0};
}

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    free(p);
}
void operator delete(void* p, size_t) noexcept {
    free(p);
}

namespace {

constexpr int voices = 32;
constexpr unsigned long frames = audio_frames_per_buffer;
// One buffer's worth of time at the output rate: 1024 / 44100 s = 23.2 ms.
constexpr double period_ns = 1e9 * (double)frames / audio_sample_rate;
// Ten seconds per sound, the longest the sound pack keeps; the voices are renewed well before.
constexpr size_t sound_frames = 10 * audio_sample_rate;
constexpr long buffers_per_round = 400; // 400 x 1024 frames < ten seconds

// Half the voices mono, half stereo, each over its own decoded sound (fixed noise).
struct sounds {
    std::vector<std::vector<uint8_t>> pcm;
    sounds() {
        uint32_t seed = 4711;
        for (int v = 0; v < voices; v++) {
            const size_t channels = v % 2 ? 2 : 1;
            std::vector<uint8_t> bytes(sound_frames * channels * 2);
            for (uint8_t& b : bytes) {
                seed = seed * 1664525u + 1013904223u;
                b = (uint8_t)(seed >> 24);
            }
            pcm.push_back(std::move(bytes));
        }
    }
};

const sounds& the_sounds() {
    static const sounds s;
    return s;
}

void start_voices(audio_mixer& m) {
    m.reap(true);
    for (int v = 0; v < voices; v++) {
        const std::vector<uint8_t>& pcm = the_sounds().pcm[(size_t)v];
        if (v % 2)
            m.add(std::make_unique<vorn_audio_playout_stereo_memory>(pcm.data(), pcm.size(),
                                                                     nullptr));
        else
            m.add(
                std::make_unique<vorn_audio_playout_mono_memory>(pcm.data(), pcm.size(), nullptr));
    }
}

int16_t sample_at(const uint8_t* p) {
    return (int16_t)(uint16_t)(p[0] | (p[1] << 8));
}

// The baseline: the same samples of the same 32 sounds summed in 64 bits and compressed, read
// straight from memory.
void sum_unlocked(int16_t* out, size_t first_frame) {
    const sounds& s = the_sounds();
    for (unsigned long f = 0; f < frames; f++) {
        int64_t left = 0, right = 0;
        const size_t at = first_frame + f;
        for (int v = 0; v < voices; v++) {
            const uint8_t* pcm = s.pcm[(size_t)v].data();
            if (v % 2) {
                left += sample_at(pcm + at * 4);
                right += sample_at(pcm + at * 4 + 2);
            } else {
                const int16_t x = sample_at(pcm + at * 2);
                left += x;
                right += x;
            }
        }
        out[2 * f] = compress(left);
        out[2 * f + 1] = compress(right);
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void mix_32_voices(benchmark::State& state) {
    audio_mixer m;
    std::vector<int16_t> out(frames * 2);
    start_voices(m);
    long in_round = 0, callback_allocations = 0;
    for (auto _ : state) {
        if (in_round == buffers_per_round) {
            state.PauseTiming();
            start_voices(m);
            in_round = 0;
            state.ResumeTiming();
        }
        const long before = allocations.load(std::memory_order_relaxed);
        m.mix_buffer(out.data(), frames);
        callback_allocations += allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(out.data());
        in_round++;
    }
    state.counters["allocations"] = (double)callback_allocations;

    // The same buffers mixed and summed plainly, alternately, timed in this run: the figures
    // reported, next to the library's own time per buffer above.
    const long rounds = smoke ? 4 : 200;
    double mixing = 0, summing = 0;
    for (long r = 0; r < rounds; r++) {
        if (r % buffers_per_round == 0)
            start_voices(m);
        auto start = std::chrono::steady_clock::now();
        m.mix_buffer(out.data(), frames);
        mixing += seconds_since(start);
        benchmark::DoNotOptimize(out.data());
        start = std::chrono::steady_clock::now();
        sum_unlocked(out.data(), (size_t)(r % buffers_per_round) * frames);
        summing += seconds_since(start);
        benchmark::DoNotOptimize(out.data());
    }
    const double buffer_ns = mixing / (double)rounds * 1e9;
    state.counters["ns_per_frame"] = buffer_ns / (double)frames;
    state.counters["percent_of_period"] = buffer_ns / period_ns * 100;
    state.counters["ratio_to_unlocked_sum"] = mixing / summing;
}

// The frame-by-frame way for comparison: the active list's lock and every voice's call once per
// frame.
void mix_32_voices_per_frame(benchmark::State& state) {
    audio_mixer m;
    std::vector<int16_t> out(frames * 2);
    start_voices(m);
    long in_round = 0;
    for (auto _ : state) {
        if (in_round == buffers_per_round) {
            state.PauseTiming();
            start_voices(m);
            in_round = 0;
            state.ResumeTiming();
        }
        for (unsigned long f = 0; f < frames; f++)
            m.mix_sample(&out[2 * f], &out[2 * f + 1]);
        benchmark::DoNotOptimize(out.data());
        in_round++;
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter((double)state.iterations() * frames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The baseline on its own, for its ns per frame.
void sum_32_unlocked(benchmark::State& state) {
    std::vector<int16_t> out(frames * 2);
    long in_round = 0;
    for (auto _ : state) {
        sum_unlocked(out.data(), (size_t)(in_round % buffers_per_round) * frames);
        benchmark::DoNotOptimize(out.data());
        in_round++;
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter((double)state.iterations() * frames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(mix_32_voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(mix_32_voices_per_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(sum_32_unlocked)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
