// Benchmark: searching a scrollback of a million lines of colored, wrapped game text, beside a
// memchr and a strcasestr over the same text in one piece; one slice of the search as a tick
// would run it.
#include "bench/bench_main.h"
#include "hud/glyph_table.h"
#include "text/scrollback_search.h"
#include "text/vorn_text_model.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int glyph_px = 10;
constexpr int columns = 160;
constexpr int repeats = 5;

int scaled(int full, int tiny) {
    return smoke ? tiny : full;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct lcg {
    uint32_t seed = 4242;
    uint32_t operator()() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
};

// A store of `lines` lines of 80-160 characters in 3-6 color runs each, wrapped to 160 columns,
// and the same text in one NUL-terminated piece for the baselines.
struct held_text {
    vorn_text_model store;
    std::string joined;
    int lines = 0;
};

void fill(held_text* t, int lines) {
    static const char* const words[] = {
        "the", "mire",  "path",   "north",   "a",    "rat",  "glows", "mossy", "stone", "you",
        "see", "torch", "bridge", "kestrel", "over", "dark", "water", "and",   "reeds", "orc"};
    t->store.compute_char_widths(glyph_table::uniform(glyph_px, 14, 255), false);
    t->store.on_resize(columns * glyph_px, 600);
    lcg next;
    std::string line, run;
    for (int l = 0; l < lines; l++) {
        const int length = 80 + (int)(next() % 81);
        line.clear();
        while ((int)line.size() < length) {
            line += words[next() % (sizeof(words) / sizeof(words[0]))];
            line += ' ';
        }
        line.resize((size_t)length);
        line += '\n';
        const int runs = 3 + (int)(next() % 4);
        size_t from = 0;
        for (int r = 0; r < runs; r++) {
            const size_t to = r + 1 == runs ? line.size() : line.size() * (size_t)(r + 1) / runs;
            run.assign(line, from, to - from);
            t->store.foreground = vorn_color((int)(next() % 256), 128, 255 - r * 40);
            t->store.append_text(run.c_str());
            from = to;
        }
        t->joined += line;
    }
    t->lines = lines;
}

held_text& million_lines() {
    static held_text* t = [] {
        held_text* made = new held_text;
        fill(made, scaled(1000000, 20000));
        return made;
    }();
    return *t;
}

// Searches for what occurs nowhere, through the whole store: step until done, begin included.
// Beside it, in the same iteration: memchr of a byte that occurs nowhere over the same text in
// one piece (how fast the text can be read at all) and strcasestr of the same query over it.
void search_through(benchmark::State& state, const char* query) {
    held_text& t = million_lines();
    const size_t length = strlen(query);
    std::vector<double> search_s, memchr_s, strcasestr_s, slice_s;
    size_t matches = 0;
    int slices = 0;
    for (auto _ : state) {
        for (int rep = 0; rep < repeats; rep++) {
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(memchr(t.joined.data(), '#', t.joined.size()));
            memchr_s.push_back(seconds_since(start));

            start = std::chrono::steady_clock::now();
            const char* at = t.joined.c_str();
            size_t found = 0;
            while ((at = strcasestr(at, query)) != nullptr) {
                found++;
                at++;
            }
            benchmark::DoNotOptimize(found);
            strcasestr_s.push_back(seconds_since(start));

            scrollback_search s(t.store);
            start = std::chrono::steady_clock::now();
            s.begin(query, length);
            while (!s.step(SIZE_MAX)) {
            }
            search_s.push_back(seconds_since(start));
            matches = s.match_count();
            if (matches != found)
                state.SkipWithError("the search and strcasestr count differently");

            // As a tick runs it: one slice of the default size at a time.
            scrollback_search ticks(t.store);
            ticks.begin(query, length);
            slices = 0;
            double longest = 0;
            for (bool done = false; !done; slices++) {
                start = std::chrono::steady_clock::now();
                done = ticks.step();
                longest = std::max(longest, seconds_since(start));
            }
            slice_s.push_back(longest);
        }
        state.SetIterationTime(median(search_s));
    }
    const double mb = (double)t.joined.size() / 1e6;
    state.counters["held_lines"] = t.lines;
    state.counters["display_lines"] = t.store.current_line() + 1;
    state.counters["MB"] = mb;
    state.counters["matches"] = (double)matches;
    state.counters["search_ms"] = median(search_s) * 1e3;
    state.counters["memchr_ms"] = median(memchr_s) * 1e3;
    state.counters["strcasestr_ms"] = median(strcasestr_s) * 1e3;
    state.counters["x_memchr"] = median(search_s) / median(memchr_s);
    state.counters["x_strcasestr"] = median(search_s) / median(strcasestr_s);
    state.counters["slices"] = slices;
    state.counters["longest_slice_ms"] = median(slice_s) * 1e3;
}

// The target: a search that finds nothing in a million held lines in under 100 ms.
void BM_search_miss(benchmark::State& state) {
    search_through(state, "dragonfly");
}
BENCHMARK(BM_search_miss)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A word on almost every line: the matches kept and counted cost on top of the reading.
void BM_search_common_word(benchmark::State& state) {
    search_through(state, "KESTREL");
}
BENCHMARK(BM_search_common_word)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
