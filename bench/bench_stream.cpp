// Benchmark: decoding a game stream (text with ANSI color and tagged messages) into a null text
// sink and a null dispatcher, beside a memcpy of the same buffer, with allocations counted.
#include "bench/bench_main.h"
#include "net/stream_decoder.h"
#include "net/tag_dispatcher.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Every operator new of the process is counted, so an allocation in the decoding path shows.
namespace {
std::atomic<long> allocations{0};
}

// The replacement pair allocates with malloc and releases with free, which the compiler cannot
// see through when it inlines them.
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

constexpr size_t stream_bytes = 64u << 20;
constexpr size_t stream_smoke_bytes = 1u << 20;
// The socket hands the decoder chunks of this size.
constexpr size_t chunk_bytes = 10000;

// Lines of game text with a color escape every ten characters or so, and a tagged message in one
// line of five; the same bytes on every run (fixed seed).
std::string make_stream(size_t size) {
    std::string out;
    out.reserve(size + 256);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    static const char* const words[] = {"the", "mire",  "path",  "north", "a",
                                        "rat", "glows", "mossy", "stone", "you",
                                        "see", "torch", "bridge"};
    int line = 0;
    while (out.size() < size) {
        if (line++ % 5 == 4) {
            out += ";shp;" + std::to_string(next() % 500) + " 500 80 100 120 120;ehp;";
        }
        int column = 0;
        for (int w = 0; w < 12; w++) {
            if (column >= 10) {
                out += "\x1b[1;3" + std::to_string(next() % 8) + "m";
                column = 0;
            }
            const char* word = words[next() % (sizeof words / sizeof words[0])];
            out += word;
            out += ' ';
            column += (int)strlen(word) + 1;
        }
        out += "\x1b[0m\r\n";
    }
    out.resize(size);
    return out;
}

class null_sink : public decoder_sink {
  public:
    void begin_chunk() override {}
    void end_chunk() override {}
    void text_run(const char* bytes, int length) override {
        benchmark::DoNotOptimize(bytes);
        text += length;
    }
    void tagged_data(const char* name, const char* data, int length) override {
        process_tagged_data(name, data, length, receivers);
    }
    void set_hidden_mode() override {}
    void set_normal_mode() override {}
    void beep() override {}
    // No panels: the dispatcher finds each tag's row and drops the payload.
    const tag_sinks receivers;
    long long text = 0;
};

const std::string& stream() {
    static const std::string s = make_stream(smoke ? stream_smoke_bytes : stream_bytes);
    return s;
}

void decode_stream(benchmark::State& state) {
    const std::string& s = stream();
    stream_decoder decoder;
    null_sink sink;
    decoder.process(s.data(), (int)std::min(s.size(), chunk_bytes), sink); // warm-up
    long decoding_allocations = 0;
    for (auto _ : state) {
        const long before = allocations.load(std::memory_order_relaxed);
        for (size_t at = 0; at < s.size(); at += chunk_bytes)
            decoder.process(s.data() + at, (int)std::min(chunk_bytes, s.size() - at), sink);
        decoding_allocations += allocations.load(std::memory_order_relaxed) - before;
    }
    const double mb = (double)s.size() / (1 << 20) * (double)state.iterations();
    state.SetBytesProcessed((int64_t)s.size() * state.iterations());
    state.counters["allocations_per_MB"] = (double)decoding_allocations / mb;
}

void memcpy_baseline(benchmark::State& state) {
    const std::string& s = stream();
    std::vector<char> copy(s.size());
    for (auto _ : state) {
        memcpy(copy.data(), s.data(), s.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)s.size() * state.iterations());
}

BENCHMARK(decode_stream)->Unit(benchmark::kMillisecond);
BENCHMARK(memcpy_baseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
