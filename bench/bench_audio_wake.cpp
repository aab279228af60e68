// Benchmark: how soon a sound starts, on a running stream and on one that stopped for the
// silence. The program's engine on PortAudio, into an ALSA device (the file plugin into a pipe
// this program drains at a sound card's pace) in a temporary HOME; from the hand-over of a voice
// to the first callback that mixes it, and the time the hand-over took on the calling (GUI)
// thread. A buffer of the stream is 1024 frames, 23.2 ms.
#include "audio/audio_output.h"
#include "bench/bench_main.h"
#include "tests/support/alsa_capture.h"
#include "tests/support/process.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr long bytes_per_second = 44100 * 4;
// One buffer of the stream: 1024 frames of 16-bit stereo.
constexpr int pipe_bytes = audio_frames_per_buffer * 4;
constexpr int trials = 20;
constexpr int smoke_trials = 2;
// How long a stream may take to stop for the silence before the trial gives up.
constexpr auto rest_timeout = std::chrono::seconds(5);
constexpr auto mix_timeout = std::chrono::seconds(5);
constexpr double ms_per_s = 1000.0;

// A short click that notes when the mixer first asked it for samples.
class timed_voice : public vorn_audio_noise_tick {
  public:
    explicit timed_voice(std::atomic<int64_t>* first_mix_ns) : first(first_mix_ns) {}
    int mix_into(int64_t* left, int64_t* right, int frames, bool* ended) override {
        int64_t expected = 0;
        first->compare_exchange_strong(expected, clock_type::now().time_since_epoch() /
                                                     std::chrono::nanoseconds(1));
        return vorn_audio_noise_tick::mix_into(left, right, frames, ended);
    }

  private:
    std::atomic<int64_t>* first;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Plays a voice after waiting for the stream to stop for the silence (resting) or while it still
// runs after the last one (nothing looks at the silence meanwhile); reports the time to the first
// mix and the hand-over's time in milliseconds.
void measure(benchmark::State& state, bool resting) {
    audio_engine& engine = the_audio_engine();
    std::vector<double> start_ms, hand_over_ms;
    const int n = smoke ? smoke_trials : trials;
    for (auto _ : state) {
        for (int i = 0; i < n; i++) {
            const auto wait_end = clock_type::now() + rest_timeout;
            if (resting) {
                // The ticks of an idle client: each lets the engine look at the silence.
                while (!engine.stream_resting() && clock_type::now() < wait_end) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    engine.reap_voices();
                }
                if (!engine.stream_resting()) {
                    state.SkipWithError("the stream never stopped for the silence");
                    return;
                }
            } else {
                // Somewhere in the stream's buffer, as a sound comes at any moment.
                std::this_thread::sleep_for(std::chrono::microseconds(1000 + 3371 * (i % 7)));
                if (engine.stream_resting()) {
                    state.SkipWithError("the stream stopped while it was to run");
                    return;
                }
            }
            std::atomic<int64_t> first_mix{0};
            const auto before = clock_type::now();
            engine.play_voice(std::make_unique<timed_voice>(&first_mix));
            const auto after = clock_type::now();
            const auto mix_end = clock_type::now() + mix_timeout;
            while (first_mix.load() == 0 && clock_type::now() < mix_end)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (first_mix.load() == 0) {
                state.SkipWithError("the voice was never mixed");
                return;
            }
            const int64_t added_ns = before.time_since_epoch() / std::chrono::nanoseconds(1);
            start_ms.push_back((double)(first_mix.load() - added_ns) * 1e-6);
            hand_over_ms.push_back(std::chrono::duration<double>(after - before).count() *
                                   ms_per_s);
        }
        state.SetIterationTime(median(start_ms) / ms_per_s);
    }
    state.counters["first_mix_ms_median"] = median(start_ms);
    state.counters["first_mix_ms_max"] = *std::max_element(start_ms.begin(), start_ms.end());
    state.counters["hand_over_ms_median"] = median(hand_over_ms);
    state.counters["hand_over_ms_max"] =
        *std::max_element(hand_over_ms.begin(), hand_over_ms.end());
    state.counters["buffer_ms"] = audio_frames_per_buffer * ms_per_s / audio_sample_rate;
    engine.reap_voices();
}

void BM_sound_on_running_stream(benchmark::State& state) {
    measure(state, false);
}

void BM_sound_on_resting_stream(benchmark::State& state) {
    measure(state, true);
}

BENCHMARK(BM_sound_on_running_stream)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sound_on_resting_stream)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], "--benchmark_list_tests", 22) == 0)
            return run_benchmarks(argc, argv);
    // ALSA reads its configuration from HOME when the library starts.
    test_support::temp_dir home;
    setenv("HOME", home.path().c_str(), 1);
    test_support::alsa_capture device(home.path(), bytes_per_second, 0);
    // A sound card holds a few buffers, not the 64 KiB (370 ms) of a pipe: the pipe is made one
    // buffer deep, so the stream's pace and its start-up are those of a card.
    const int fifo = open((home.path() + "/alsa-capture.raw").c_str(), O_RDONLY | O_NONBLOCK);
    const bool shallow = fifo >= 0 && fcntl(fifo, F_SETPIPE_SZ, pipe_bytes) >= 0;
    if (fifo >= 0)
        close(fifo);
    if (!device.ok() || !shallow || start_audio() != 1) {
        fprintf(stderr, "the capture device could not be played to\n");
        return 1;
    }
    const int result = run_benchmarks(argc, argv);
    release_audio();
    return result;
}
