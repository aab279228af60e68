// Benchmark: rebuilding the main window's background picture at 1280 x 1024 in each style, and
// saving 16 MiB of scrollback as a plain and an HTML log.
#include "app/background.h"
#include "bench/bench_main.h"
#include "text/ansi_display_core.h"
#include "text/log_export.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

// The three colours handed to every paint_background call, the same for each style, so the runs
// differ only by style.
const vorn_color colors[3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}};

// The style comes from range(0), one run per value registered below. The picture is made once
// outside the loop, so only the painting is timed. DoNotOptimize on the pixel data keeps the
// repaint from being dropped.
void rebuild(benchmark::State& state) {
    const int style = (int)state.range(0);
    const int w = smoke ? 200 : 1280, h = smoke ? 150 : 1024;
    vorn_bitmap picture(w, h);
    for (auto _ : state) {
        paint_background(picture, style, colors);
        benchmark::DoNotOptimize(picture.data());
    }
}

// The scrollback: coloured lines of the flood's kind, 16 MiB of text.
struct scrollback {
    // Built before any timing: a 6 x 13 fixed-pitch table and a 960 x 650 pane, then the coloured
    // line fed until the total is reached.
    scrollback() : core(model) {
        static const glyph_table table = glyph_table::uniform(6, 13, 255);
        model.compute_char_widths(table, false);
        model.on_resize(960, 650);
        const std::string line =
            "\x1b[32mThe rat\x1b[0m bites you <hard> & \x1b[1m\x1b[31mdraws blood\x1b[0m!\n";
        std::string block;
        // Whole lines are appended until the block holds at least 64 KiB, so no line is split
        // between two adds.
        while (block.size() < 65536)
            block += line;
        const size_t total = smoke ? 256 * 1024 : 16 * 1024 * 1024;
        // Whole blocks are added until n passes total, so the scrollback can exceed total by up to
        // one block.
        for (size_t n = 0; n < total; n += block.size())
            core.add_ansi_text(block.data(), block.size());
        // bytes sums the run lengths the core reports. The rates below use this figure, not the
        // count of bytes fed in.
        core.for_each_run(
            [this](std::string_view run, const vorn_run_style&) { bytes += run.size(); });
    }
    vorn_text_model model;
    ansi_display_core core;
    size_t bytes = 0;
};

void export_log(benchmark::State& state) {
    // Static, so the scrollback is filled on the first call only and shared by the plain and the
    // HTML runs.
    static scrollback s;
    const bool html = state.range(0) != 0;
    for (auto _ : state) {
        // Writing to /dev/null times formatting and write calls without disk cost.
        FILE* f = fopen("/dev/null", "w");
        const bool ok = html ? write_html_log(s.core, f, 0) : write_text_log(s.core, f);
        fclose(f);
        if (!ok)
            state.SkipWithError("write failed");
    }
    // kIsRate divides by the run's elapsed time, giving MB of scrollback text per second.
    state.counters["MB_per_s"] =
        benchmark::Counter((double)s.bytes * (double)state.iterations() / (1024.0 * 1024.0),
                           benchmark::Counter::kIsRate);
    state.counters["scrollback_MB"] = (double)s.bytes / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(rebuild)
    ->ArgName("style")
    ->DenseRange(background_none, background_maze3)
    ->Unit(benchmark::kMillisecond);
// An argument of 0 selects the plain log and 1 the HTML log.
BENCHMARK(export_log)->ArgName("html")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
