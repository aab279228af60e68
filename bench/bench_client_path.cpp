// Benchmark: the whole text path of one process, from socket chunks to a painted pane: decoder,
// dispatcher, ANSI pane core and scrollback store, with one back-buffer paint per tick, beside a
// memcpy of the same bytes; once with an empty scrollback and once with a million lines held. The
// pane is painted as the text control paints it: only what changed since the last paint. A flood
// tick scrolls the pane by more than a page; the trickle cases hand over a few lines per paint,
// where a moved picture plus the new lines replaces most of the drawing.
// Every allocation and page fault of the path is counted, and the held case reports the memory a
// held line costs, all stores included.
#include "bench/bench_main.h"
#include "bench/default_face.h"
#include "bench/malloc_counter.h"
#include "hud/glyph_table.h"
#include "hud/vorn_bitmap.h"
#include "net/game_connection.h"
#include "net/stream_decoder.h"
#include "net/tag_dispatcher.h"
#include "sim/sim_flood.h"
#include "text/ansi_display_core.h"
#include "text/text_painter.h"
#include "text/vorn_text_model.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// The seed of the simulator's flood scenario, so these are the bytes a flooded client receives.
constexpr uint64_t flood_seed = 0x4b65737472656cULL;
// The socket hands the decoder chunks of this size; a trickle of game text, a few lines.
constexpr size_t chunk_bytes = 10000;
constexpr size_t trickle_chunk_bytes = 200;
// Trickle runs feed this much of the stream: each chunk costs a paint.
constexpr size_t trickle_bytes = size_t(1) << 20;
constexpr size_t trickle_smoke_bytes = size_t(64) << 10;
// Bytes of flood text one iteration feeds through the path.
constexpr size_t stream_bytes = size_t(16) << 20;
constexpr size_t stream_smoke_bytes = size_t(1) << 20;
// Scrollback held before the measured text in the second case.
constexpr int held_lines = 1000000;
constexpr int held_smoke_lines = 20000;
// The pane: 160 columns by 50 lines of the default text face.
constexpr int glyph_px = default_face_width;
constexpr int glyph_height = default_face_height;
constexpr int columns = 160;
constexpr int rows = 50;
// Throughput figures count MB of 2^20 bytes.
constexpr double bytes_per_mb = 1024.0 * 1024.0;

const glyph_table& fixed_pitch() {
    return default_face_glyphs();
}

const std::string& flood_stream() {
    static const std::string s = [] {
        std::string out;
        sim::flood_text(flood_seed).generate(smoke ? stream_smoke_bytes : stream_bytes, &out);
        return out;
    }();
    return s;
}

// CPU time of the whole process: the path runs on this thread only, and a busy neighbour on the
// machine does not stretch it the way it stretches wall time.
double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

long minor_faults() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A "kB" figure of /proc/self/status in bytes, or -1.
long status_bytes(const char* field) {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const size_t n = strlen(field);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, field, n) == 0 && line[n] == ':') {
            kb = atol(line + n + 1);
            break;
        }
    fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}

// Starts a new peak: the kernel sets the peak resident size back to the current one. False where
// the kernel does not offer it; the growth is then measured from the resident size at the end.
bool reset_peak_rss() {
    FILE* f = fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = fputs("5", f) >= 0;
    return fclose(f) == 0 && ok;
}

// The panels the dispatcher reaches: nothing to do here except what changes where text goes.
class text_path_receivers : public channel_tag_sink {
  public:
    void chdiv(const char*) override { channel_divert = true; }
    void chudiv() override { channel_divert = false; }

    bool channel_divert = false;
};

// The main window's share of the path: text runs to the ANSI pane as the client routes them
// (without a channel window, diverted channel text also lands in the main pane), tagged data to
// the dispatcher, and a paint of the pane's back buffer once per tick that brought text. A tick
// reads chunks as the game connection does, until its time budget is spent; in the trickle cases
// every chunk is a tick of its own, as a slow server's lines are.
class client_path final : public decoder_sink {
  public:
    client_path() : pane(model), back_buffer(columns * glyph_px, rows * glyph_height) {
        model.compute_char_widths(fixed_pitch(), false);
        model.on_resize(columns * glyph_px, rows * glyph_height);
    }

    static constexpr double tick_read_budget_s = game_read_budget_ms / 1000.0;
    static double thread_seconds() {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
    }

    void feed(const char* bytes, size_t length, bool paint, size_t chunk = chunk_bytes,
              bool tick_per_chunk = false) {
        painting = paint;
        double tick_start = thread_seconds();
        for (size_t at = 0; at < length; at += chunk) {
            decoder.process(bytes + at, (int)std::min(chunk, length - at), *this);
            if (tick_per_chunk || thread_seconds() - tick_start >= tick_read_budget_s) {
                end_tick();
                tick_start = thread_seconds();
            }
        }
        end_tick();
    }

    void begin_chunk() override {}
    void end_chunk() override {}
    // What the main tick does after reading: one paint of what arrived.
    void end_tick() {
        if (!pane.received_text)
            return;
        if (painting) {
            paint_text_model(model, fixed_pitch(), &back_buffer, incremental ? &picture : nullptr,
                             &changes);
            paints++;
            if (changes.whole && changes.scroll_rows == 0)
                full_paints++;
            else if (changes.scroll_rows != 0)
                moved_paints++;
        }
        pane.received_text = 0;
    }
    void text_run(const char* bytes, int length) override {
        const text_destinations d = route_text_run(receivers.channel_divert, false, false);
        if (d.main_window || d.current_target)
            pane.add_ansi_text(bytes, (size_t)length);
    }
    void tagged_data(const char* name, const char* data, int length) override {
        process_tagged_data(name, data, length, sinks);
    }
    void set_hidden_mode() override {}
    void set_normal_mode() override {}
    void beep() override {}

    vorn_text_model model;
    ansi_display_core pane;
    vorn_bitmap back_buffer;
    text_picture_memory picture;
    text_picture_changes changes;
    stream_decoder decoder;
    text_path_receivers receivers;
    const tag_sinks sinks = [this] {
        tag_sinks s;
        s.channel = &receivers;
        return s;
    }();
    bool painting = true;
    bool incremental = true; // false: every paint draws everything, as a baseline
    long paints = 0;
    long full_paints = 0;  // drawn afresh
    long moved_paints = 0; // picture moved, new lines drawn
};

// CPU seconds per MB of the empty cases, for the held cases' ratio when both run.
double empty_s_per_mb = 0;
double trickle_empty_s_per_mb = 0;

// stream_length: 0 for the whole stream.
void run_path(benchmark::State& state, int prefill_lines, bool paint, size_t chunk = chunk_bytes,
              size_t stream_length = 0, bool incremental = true) {
    const std::string& whole = flood_stream();
    const std::string s =
        stream_length ? whole.substr(0, std::min(stream_length, whole.size())) : whole;
    const bool trickle = chunk != chunk_bytes;
    double& empty_figure = trickle ? trickle_empty_s_per_mb : empty_s_per_mb;
    std::vector<char> copy(s.size());
    std::unique_ptr<client_path> path;
    double path_s = 0, memcpy_s = 0;
    long paints = 0, full_paints = 0, moved_paints = 0, path_allocations = 0, path_faults = 0;
    if (prefill_lines > 0) {
        // Built once outside the timed region: the flood itself, unpainted, until enough lines
        // are held. Every timed iteration then adds to it. What the held lines cost in memory is
        // the growth of the peak resident size over the fill, all stores included (line table,
        // text, palette), the pane's back buffer and pools made before it excluded.
        const bool peak_reset = reset_peak_rss();
        const long rss_before = status_bytes("VmRSS");
        path = std::make_unique<client_path>();
        while (path->model.current_line() < prefill_lines)
            path->feed(whole.data(), whole.size(), false);
        const long peak = status_bytes(peak_reset ? "VmHWM" : "VmRSS");
        const int held = path->model.current_line();
        long columns_held = 0;
        for (int n = 0; n <= held; n++)
            columns_held += path->model.line_length(n);
        // Only the first fill of the process is measured: later ones reuse the blocks an earlier
        // benchmark released, and the resident size no longer grows with them.
        if (!trickle && rss_before > 0 && peak > 0 && held > 0) {
            const double growth = (double)(peak - rss_before);
            state.counters["bytes_per_line"] = growth / held;
            state.counters["bytes_per_80_columns"] =
                columns_held > 0 ? growth / ((double)columns_held / 80.0) : 0;
            state.counters["columns_per_line"] = (double)columns_held / held;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (prefill_lines == 0)
            path = std::make_unique<client_path>();
        path->incremental = incremental;
        const long paints_before = path->paints;
        const long full_before = path->full_paints, moved_before = path->moved_paints;
        double start = cpu_seconds();
        memcpy(copy.data(), s.data(), s.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        memcpy_s += cpu_seconds() - start;
        state.ResumeTiming();

        const long allocations_before = allocations.load(std::memory_order_relaxed);
        const long faults_before = minor_faults();
        start = cpu_seconds();
        path->feed(s.data(), s.size(), paint, chunk, trickle);
        benchmark::DoNotOptimize(path->back_buffer.data());
        path_s += cpu_seconds() - start;
        path_faults += minor_faults() - faults_before;
        path_allocations += allocations.load(std::memory_order_relaxed) - allocations_before;
        paints += path->paints - paints_before;
        full_paints += path->full_paints - full_before;
        moved_paints += path->moved_paints - moved_before;

        state.PauseTiming();
        if (prefill_lines == 0)
            path.reset(); // the teardown of an iteration's scrollback is not the path's cost
        state.ResumeTiming();
    }
    const double mb = (double)s.size() * (double)state.iterations() / bytes_per_mb;
    const double s_per_mb = path_s / mb;
    state.SetBytesProcessed((int64_t)s.size() * state.iterations());
    state.counters["MB_per_s"] = mb / path_s;
    state.counters["cpu_s_per_MB"] = s_per_mb;
    state.counters["x_memcpy"] = memcpy_s > 0 ? path_s / memcpy_s : 0;
    state.counters["allocations_per_MB"] = (double)path_allocations / mb;
    state.counters["page_faults_per_MB"] = (double)path_faults / mb;
    state.counters["paints_per_chunk"] =
        (double)paints / ((double)((s.size() + chunk - 1) / chunk) * state.iterations());
    state.counters["paints_per_MB"] = (double)paints / mb;
    if (paints > 0) {
        // Shares of the paints that drew everything, and that moved the picture and drew the
        // new lines; the rest drew only changed lines or nothing.
        state.counters["full_share"] = (double)full_paints / (double)paints;
        state.counters["moved_share"] = (double)moved_paints / (double)paints;
    }
    if (!incremental) {
        state.counters["x_incremental"] = empty_figure > 0 ? s_per_mb / empty_figure : 0;
    } else if (!paint) {
        state.counters["x_painted"] = empty_figure > 0 ? empty_figure / s_per_mb : 0;
    } else if (prefill_lines == 0) {
        empty_figure = s_per_mb;
    } else {
        state.counters["lines_held_at_end"] = path->model.current_line();
        if (empty_figure > 0)
            state.counters["x_empty"] = s_per_mb / empty_figure;
    }
}

void BM_client_path_empty(benchmark::State& state) {
    run_path(state, 0, true);
}

void BM_client_path_held(benchmark::State& state) {
    run_path(state, smoke ? held_smoke_lines : held_lines, true);
}

// The same text without the paints, so the two figures split the cost between storing the text
// and drawing it (x_painted: how many times dearer the painted path is).
void BM_client_path_unpainted(benchmark::State& state) {
    run_path(state, 0, false);
}

// A few lines per paint: the pane mostly moves and draws its new lines.
void BM_client_path_trickle_empty(benchmark::State& state) {
    run_path(state, 0, true, trickle_chunk_bytes, smoke ? trickle_smoke_bytes : trickle_bytes);
}

void BM_client_path_trickle_held(benchmark::State& state) {
    run_path(state, smoke ? held_smoke_lines : held_lines, true, trickle_chunk_bytes,
             smoke ? trickle_smoke_bytes : trickle_bytes);
}

// The trickle with every paint drawn afresh (x_incremental: how many times dearer that is).
void BM_client_path_trickle_full_paints(benchmark::State& state) {
    run_path(state, 0, true, trickle_chunk_bytes, smoke ? trickle_smoke_bytes : trickle_bytes,
             false);
}

// Few iterations: each one feeds 16 MB, and the held case's scrollback grows with every one.
BENCHMARK(BM_client_path_empty)
    ->MeasureProcessCPUTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_client_path_held)
    ->MeasureProcessCPUTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_client_path_unpainted)
    ->MeasureProcessCPUTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_client_path_trickle_empty)
    ->MeasureProcessCPUTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_client_path_trickle_held)
    ->MeasureProcessCPUTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_client_path_trickle_full_paints)
    ->MeasureProcessCPUTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
