// Benchmark: the software bitmap's block primitives and text painting, each beside a memset or
// memcpy of the same pixel bytes in the same run.
#include "bench/bench_main.h"
#include "hud/glyph_table.h"
#include "hud/vorn_bitmap.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A back buffer of a large panel, and a text pane of 50 lines of 160 columns in a 6 x 13 font.
struct sizes {
    int width, height;
    int lines, columns;
};
// The full pane is 160 x 6 = 960 pixels wide and 50 x 13 = 650 high.
constexpr sizes full_sizes{1024, 768, 50, 160};
// Smoke sizes keep the same shape, only smaller, so a quick run exercises the same code.
constexpr sizes smoke_sizes{128, 96, 5, 20};
// Read at each call, so every benchmark picks up the smoke flag as it runs.
const sizes& size() {
    return smoke ? smoke_sizes : full_sizes;
}

constexpr int glyph_width = 6;
constexpr int glyph_height = 13;

// Four bytes per pixel. At full size that is 1024 x 768 x 4 = 3,145,728 bytes, the figure every
// block benchmark reports as processed.
size_t picture_bytes() {
    return (size_t)size().width * (size_t)size().height * 4;
}

void clear_picture(benchmark::State& state) {
    vorn_bitmap b(size().width, size().height);
    const vorn_color c{10, 20, 30};
    for (auto _ : state) {
        b.Clear(&c);
        benchmark::DoNotOptimize(b.data());
        // ClobberMemory forces the pixel writes to be treated as visible, so the fill cannot be
        // elided.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)picture_bytes() * state.iterations());
}

void filled_rectangle(benchmark::State& state) {
    vorn_bitmap b(size().width, size().height);
    const vorn_color c{10, 20, 30};
    for (auto _ : state) {
        // The far corner is given as the last pixel's coordinates, width-1 and height-1.
        b.DrawFilledRectangle(0, 0, size().width - 1, size().height - 1, &c);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)picture_bytes() * state.iterations());
}

void memset_baseline(benchmark::State& state) {
    std::vector<uint8_t> bytes(picture_bytes());
    int value = 0;
    for (auto _ : state) {
        // ++value gives a new byte each iteration, so the fill cannot be hoisted out of the loop.
        // The mask keeps it within 0..255.
        memset(bytes.data(), ++value & 0xFF, bytes.size());
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)picture_bytes() * state.iterations());
}

void draw_bitmap(benchmark::State& state) {
    vorn_bitmap src(size().width, size().height);
    const vorn_color c{10, 20, 30};
    // The source is filled once, so only the copy into b is timed.
    src.Clear(&c);
    vorn_bitmap b(size().width, size().height);
    for (auto _ : state) {
        b.DrawBitmap(src, 0, 0);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)picture_bytes() * state.iterations());
}

void memcpy_baseline(benchmark::State& state) {
    std::vector<uint8_t> src(picture_bytes(), 7), dst(picture_bytes());
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)picture_bytes() * state.iterations());
}

// A fixed-pitch font whose glyphs have roughly a quarter full ink, some edge pixels and the
// rest background, different for every code.
glyph_table synthetic_font() {
    glyph_table font;
    std::vector<uint8_t> coverage(glyph_width * glyph_height);
    for (int code = glyph_table::first_code; code <= glyph_table::last_code; code++) {
        for (size_t i = 0; i < coverage.size(); i++) {
            // mix runs over 0..7. Values 0 and 1 give full ink (a quarter), 2 gives an edge pixel
            // and 3..7 give background. For example, i = 0 and code 65 give 845 % 8 = 5, so 0.
            const unsigned mix = (unsigned)(i * 7 + code * 13) % 8;
            coverage[i] = mix < 2 ? 255 : mix == 2 ? 128 : 0;
        }
        font.set_glyph(code, glyph_width, glyph_height, coverage.data());
    }
    return font;
}

// Lines of printable text, the same on every run.
std::vector<std::string> pane_lines() {
    std::vector<std::string> lines;
    uint32_t seed = 12345;
    for (int l = 0; l < size().lines; l++) {
        std::string line;
        for (int c = 0; c < size().columns; c++) {
            // A fixed seed and a fixed linear step give the same lines on every run. 33 + n % 94
            // keeps each char in 33..126, printable and never a space.
            seed = seed * 1664525u + 1013904223u;
            line += (char)(33 + (seed >> 8) % 94);
        }
        lines.push_back(line);
    }
    return lines;
}

size_t pane_bytes() {
    // At full size: 960 x 650 x 4 = 2,496,000 bytes.
    return (size_t)size().columns * glyph_width * (size_t)size().lines * glyph_height * 4;
}

void paint_text_pane(benchmark::State& state) {
    const glyph_table font = synthetic_font();
    const std::vector<std::string> lines = pane_lines();
    vorn_bitmap pane(size().columns * glyph_width, size().lines * glyph_height);
    const vorn_color background{0, 0, 40}, ink{200, 200, 180};
    for (auto _ : state) {
        // The clear comes first so each pass draws its transparent text on the same background,
        // and it is timed along with the text.
        pane.Clear(&background);
        for (int l = 0; l < size().lines; l++)
            pane.DrawTextTransparent(font, lines[l].c_str(), 0, l * glyph_height, &ink);
        benchmark::DoNotOptimize(pane.data());
        benchmark::ClobberMemory();
    }
    // One item per glyph, 50 x 160 = 8000 per iteration at full size.
    state.SetItemsProcessed((int64_t)size().lines * size().columns * state.iterations());
    state.SetBytesProcessed((int64_t)pane_bytes() * state.iterations());
    state.counters["glyphs_per_second"] =
        benchmark::Counter((double)size().lines * size().columns * (double)state.iterations(),
                           benchmark::Counter::kIsRate);
}

// Copies exactly pane_bytes, so its rate can be set beside paint_text_pane's.
void pane_memcpy_baseline(benchmark::State& state) {
    std::vector<uint8_t> src(pane_bytes(), 7), dst(pane_bytes());
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)pane_bytes() * state.iterations());
}

BENCHMARK(clear_picture)->Unit(benchmark::kMicrosecond);
BENCHMARK(filled_rectangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(memset_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(draw_bitmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(memcpy_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(paint_text_pane)->Unit(benchmark::kMicrosecond);
BENCHMARK(pane_memcpy_baseline)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
