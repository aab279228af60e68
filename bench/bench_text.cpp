// Benchmark: the scrollback store appending colored game text with word wrap, beside a memcpy
// of the same text; appending late in a huge scrollback against early; rewrap; bytes per line.
#include "bench/bench_main.h"
#include "hud/glyph_table.h"
#include "text/text_painter.h"
#include "text/vorn_text_model.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Glyphs 10 pixels wide, so a control of 1600 pixels holds 160 columns.
constexpr int glyph_px = 10;
constexpr int glyph_height = 14;
constexpr int columns = 160;
constexpr int narrower_columns = 120;
constexpr int control_height = 600;
constexpr int repeats = 5;

int scaled(int full, int tiny) {
    return smoke ? tiny : full;
}

const glyph_table& fixed_pitch() {
    static const glyph_table table = glyph_table::uniform(glyph_px, glyph_height, 255);
    return table;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct lcg {
    uint32_t seed = 12345;
    uint32_t operator()() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
};

// Game text as the ANSI display hands it over: one append per color run. Runs are stored
// NUL-terminated back to back; lines are 80-160 characters in 3-6 runs, words of 1-9 letters.
struct game_text {
    std::string bytes;
    std::vector<size_t> run_starts;
    std::vector<vorn_color> run_colors;
    size_t text_bytes = 0; // without the terminators
    int lines = 0;
};

game_text make_game_text(int lines) {
    static const char* const words[] = {
        "the", "mire",  "path",   "north",   "a",    "rat",  "glows", "mossy", "stone", "you",
        "see", "torch", "bridge", "kestrel", "over", "dark", "water", "and",   "reeds"};
    game_text t;
    lcg next;
    for (int l = 0; l < lines; l++) {
        const int length = 80 + (int)(next() % 81);
        const int runs = 3 + (int)(next() % 4);
        std::string line;
        while ((int)line.size() < length) {
            line += words[next() % (sizeof(words) / sizeof(words[0]))];
            line += ' ';
        }
        line.resize((size_t)length);
        line += '\n';
        // Cut the line into runs of roughly equal size.
        size_t from = 0;
        for (int r = 0; r < runs; r++) {
            const size_t to = r + 1 == runs ? line.size() : line.size() * (size_t)(r + 1) / runs;
            t.run_starts.push_back(t.bytes.size());
            t.run_colors.push_back(vorn_color((int)(next() % 256), 128, 255 - r * 40));
            t.bytes.append(line, from, to - from);
            t.bytes += '\0';
            t.text_bytes += to - from;
            from = to;
        }
    }
    t.lines = lines;
    return t;
}

void append_runs(vorn_text_model& m, const game_text& t, size_t first_run, size_t end_run) {
    for (size_t r = first_run; r < end_run; r++) {
        m.foreground = t.run_colors[r];
        m.append_text(t.bytes.data() + t.run_starts[r]);
    }
}

void lay_out(vorn_text_model& m, int cols) {
    m.compute_char_widths(fixed_pitch(), false);
    m.on_resize(cols * glyph_px, control_height);
}

long resident_bytes() {
    long pages = 0, resident = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    fclose(f);
    return resident * 4096;
}

// Memory of a million lines of 80 characters in four color runs. Peak RSS covers the whole
// process, so this one runs first; the growth of the resident set is reported beside it.
void BM_memory_per_line(benchmark::State& state) {
    const int total = scaled(1000000, 20000);
    for (auto _ : state) {
        const long before = resident_bytes();
        vorn_text_model m;
        lay_out(m, columns);
        char run[32];
        for (int l = 0; l < total; l++) {
            for (int r = 0; r < 4; r++) {
                // 20 characters per run; the last run also ends the line.
                snprintf(run, sizeof(run), "%c%c%c%07d word %04d%s", 'a' + r, 'b' + r, 'c' + r, l,
                         r, r == 3 ? "\n" : "");
                m.foreground = vorn_color(r * 60, 255 - r * 60, 128);
                m.append_text(run);
            }
        }
        const long after = resident_bytes();
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_bytes_per_line"] = (double)usage.ru_maxrss * 1024.0 / total;
        state.counters["rss_growth_bytes_per_line"] = (double)(after - before) / total;
        state.counters["chars_per_line"] = (double)(m.text_bytes() - 4L * total) / total;
        state.counters["text_bytes_per_line"] = (double)m.text_bytes() / total;
        benchmark::DoNotOptimize(m.current_line());
    }
}
BENCHMARK(BM_memory_per_line)->Iterations(1)->Unit(benchmark::kMillisecond);

// Appending 100 000 lines of colored words wrapped to 160 columns, next to a memcpy of the
// same bytes timed in the same iteration.
void BM_append_wrapped(benchmark::State& state) {
    const game_text t = make_game_text(scaled(100000, 2000));
    std::vector<char> copy(t.bytes.size());
    double append_total = 0, memcpy_total = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        memcpy(copy.data(), t.bytes.data(), t.bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const double memcpy_s = seconds_since(start);

        vorn_text_model m;
        lay_out(m, columns);
        start = std::chrono::steady_clock::now();
        append_runs(m, t, 0, t.run_starts.size());
        const double append_s = seconds_since(start);
        benchmark::DoNotOptimize(m.current_line());
        state.SetIterationTime(append_s);
        append_total += append_s;
        memcpy_total += memcpy_s;
        ratios.push_back(append_s / memcpy_s);
    }
    const double iterations = (double)state.iterations();
    state.counters["lines_per_s"] = t.lines * iterations / append_total;
    state.counters["MB_per_s"] = (double)t.text_bytes * iterations / append_total / 1e6;
    state.counters["memcpy_MB_per_s"] = (double)t.bytes.size() * iterations / memcpy_total / 1e6;
    state.counters["x_memcpy"] = median(ratios);
}
BENCHMARK(BM_append_wrapped)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(repeats)
    ->ReportAggregatesOnly(true);

// Appending must not slow down as the scrollback grows: lines 990 000-1 000 000 against
// lines 0-10 000, the same text, five times each; the figure is the median ratio.
void BM_append_late_vs_early(benchmark::State& state) {
    const int total = scaled(1000000, 20000);
    const int block = scaled(10000, 1000);
    // The same block of lines is appended early and late so that only the position differs.
    const game_text filler = make_game_text(1000);
    const game_text measured = make_game_text(block);
    std::vector<double> early, late, ratios;
    for (auto _ : state) {
        for (int rep = 0; rep < repeats; rep++) {
            vorn_text_model m;
            lay_out(m, columns);
            auto start = std::chrono::steady_clock::now();
            append_runs(m, measured, 0, measured.run_starts.size());
            const double e = seconds_since(start);
            for (int l = block; l < total - block; l += filler.lines)
                append_runs(m, filler, 0, filler.run_starts.size());
            start = std::chrono::steady_clock::now();
            append_runs(m, measured, 0, measured.run_starts.size());
            const double s = seconds_since(start);
            early.push_back(e);
            late.push_back(s);
            ratios.push_back(s / e);
        }
        state.SetIterationTime(median(late));
    }
    state.counters["early_ms"] = median(early) * 1e3;
    state.counters["late_ms"] = median(late) * 1e3;
    state.counters["late_to_early"] = median(ratios);
}
BENCHMARK(BM_append_late_vs_early)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Rewrapping a million lines for a new width (a resize of the main window), five times.
void BM_rewrap_all(benchmark::State& state) {
    const int total = scaled(1000000, 20000);
    const game_text t = make_game_text(1000);
    vorn_text_model m;
    lay_out(m, columns);
    for (int l = 0; l < total; l += t.lines)
        append_runs(m, t, 0, t.run_starts.size());
    std::vector<double> times;
    int display_lines = 0;
    for (auto _ : state) {
        for (int rep = 0; rep < repeats; rep++) {
            const int cols = rep % 2 ? columns : narrower_columns;
            const auto start = std::chrono::steady_clock::now();
            m.on_resize(cols * glyph_px, control_height);
            times.push_back(seconds_since(start));
            display_lines = m.current_line();
        }
        state.SetIterationTime(median(times));
    }
    state.counters["s_per_million_lines"] = median(times) / total * 1e6;
    state.counters["display_lines"] = display_lines;
}
BENCHMARK(BM_rewrap_all)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Painting one screen must not depend on how much scrollback is held: the same screen painted
// with 100 lines and with 1 000 000 lines held, medians of 5.
double paint_screen_seconds(int held_lines) {
    const game_text t = make_game_text(100);
    vorn_text_model m;
    lay_out(m, columns);
    for (int l = 0; l < held_lines; l += t.lines)
        append_runs(m, t, 0, t.run_starts.size());
    vorn_bitmap screen(columns * glyph_px, control_height);
    std::vector<double> times;
    for (int rep = 0; rep < repeats; rep++) {
        const auto start = std::chrono::steady_clock::now();
        paint_text_model(m, fixed_pitch(), &screen);
        times.push_back(seconds_since(start));
    }
    return median(times);
}

void BM_paint_flat_in_scrollback(benchmark::State& state) {
    double small = 0, large = 0;
    for (auto _ : state) {
        small = paint_screen_seconds(100);
        large = paint_screen_seconds(scaled(1000000, 20000));
        state.SetIterationTime(large);
    }
    state.counters["ms_100_lines"] = small * 1e3;
    state.counters["ms_many_lines"] = large * 1e3;
    state.counters["ratio"] = small > 0 ? large / small : 0;
}
BENCHMARK(BM_paint_flat_in_scrollback)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
