// Benchmark: text appended to a pop-up pane against the same text for the main pane. Both go
// through the stream decoder and the dispatcher into an ANSI pane over its scrollback store, and
// the pane that took text is painted once per socket-sized chunk, as the main window's tick does.
// Pop-up text is framed by "append"/"unappend" (the pane found by name among 64 pop-ups, brought
// to its end at every "unappend") in blocks of 1 to 1000 lines; its pane is top-anchored and never
// holds. Both panes are 160 x 30 characters. Each is measured storing only and storing with the
// paints. Reported: MB/s of each and the pop-up's cost per MB over the main pane's, measured in
// the same run.
#include "bench/bench_main.h"
#include "hud/glyph_table.h"
#include "hud/vorn_bitmap.h"
#include "net/stream_decoder.h"
#include "net/tag_dispatcher.h"
#include "panels/popups/popup_model.h"
#include "text/ansi_display_core.h"
#include "text/text_painter.h"
#include "text/vorn_text_model.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace {

// Text fed per iteration, and in the smoke run.
constexpr size_t stream_bytes = size_t(4) << 20;
constexpr size_t smoke_bytes = size_t(256) << 10;
// The decoder gets socket-sized chunks; each is one tick with one paint.
constexpr size_t chunk_bytes = 10000;
// Both panes 160 x 30 characters of 6 x 13 pixels.
constexpr int pane_width = 960, pane_height = 390;
constexpr double bytes_per_mb = 1024.0 * 1024.0;

const glyph_table& fixed_pitch() {
    static const glyph_table table = glyph_table::uniform(6, 13, 255);
    return table;
}

struct text_pane {
    text_pane(int width, int height, bool popup) : core(model), picture(width, height) {
        model.compute_char_widths(fixed_pitch(), false);
        model.on_resize(width, height);
        if (popup) {
            model.top_anchored = 1;
            core.never_hold = 1;
        }
    }
    // The tick's repaint: only what changed since the last one is drawn.
    void paint_if_received(bool paint) {
        if (!core.received_text)
            return;
        core.received_text = 0;
        if (paint)
            paint_text_model(model, fixed_pitch(), &picture, &memory, nullptr);
    }
    vorn_text_model model;
    ansi_display_core core;
    vorn_bitmap picture;
    text_picture_memory memory;
};

// The client's routing of text runs: the current target, moved by "append" and "unappend".
class path final : public decoder_sink, public text_target_sink {
  public:
    explicit path(bool paint)
        : main(pane_width, pane_height, false), popup(pane_width, pane_height, true), paint(paint) {
        // The pane is the last of a full set of pop-ups.
        for (int i = 0; i < popup_max_windows - 1; i++)
            lists.add("w" + std::to_string(i), false, i);
        lists.add("who", false, popup_key);
        sinks.text_target = this;
        target = &main;
    }
    void feed(const std::string& stream) {
        for (size_t at = 0; at < stream.size(); at += chunk_bytes) {
            decoder.process(stream.data() + at, (int)std::min(chunk_bytes, stream.size() - at),
                            *this);
            main.paint_if_received(paint);
            popup.paint_if_received(paint);
        }
    }
    void append(const char* window) override {
        const popup_lists::entry* e = lists.find(window);
        target = e && e->key == popup_key ? &popup : &main;
    }
    void unappend() override {
        if (target != &main)
            target->core.scroll_to_end();
        target = &main;
    }
    void divert(const char* window) override { append(window); }
    void undivert() override { target = &main; }
    bool colorflash_enabled() const override { return false; }
    void colorflash(const char*) override {}

    void begin_chunk() override {}
    void end_chunk() override {}
    void text_run(const char* bytes, int length) override {
        target->core.add_ansi_text(bytes, (size_t)length);
    }
    void tagged_data(const char* name, const char* data, int length) override {
        process_tagged_data(name, data, length, sinks);
    }
    void set_hidden_mode() override {}
    void set_normal_mode() override {}
    void beep() override {}

    static constexpr int popup_key = 1000;
    text_pane main, popup;
    popup_lists lists;
    text_pane* target;
    bool paint;
    stream_decoder decoder;
    tag_sinks sinks;
};

// Lines of about 70 characters with a color change: lines of them, or (lines < 0) as many as
// fill bytes; with block > 0 every block of them is framed as one append to "who".
std::string make_lines(int lines, size_t bytes, int block) {
    static const char* const words[] = {"Brannoc", "the",   "Wanderer", "level", "12",
                                        "ranger",  "Sable", "Thief",    "Wisp",  "online",
                                        "cleric",  "of",    "Quiet",    "Lady",  "adventurers"};
    std::string out;
    unsigned seed = 4321;
    int line = 0;
    while (lines < 0 ? out.size() < bytes : line < lines) {
        if (block > 0 && line % block == 0)
            out += ";sappend;who;eappend;";
        std::string text = "\x1b[1m\x1b[37m[12 Ranger ]\x1b[0m ";
        while (text.size() < 70) {
            seed = seed * 1103515245u + 12345u;
            text += words[(seed >> 16) % 15];
            text += ' ';
        }
        out += text + "\n";
        line++;
        if (block > 0 && line % block == 0)
            out += ";tunappend;";
    }
    if (block > 0 && line % block != 0)
        out += ";tunappend;";
    return out;
}

// The text of bytes bytes (block 0), or the same lines framed in blocks.
std::string make_stream(size_t bytes, int block) {
    const std::string plain = make_lines(-1, bytes, 0);
    if (block <= 0)
        return plain;
    return make_lines((int)std::count(plain.begin(), plain.end(), '\n'), 0, block);
}

size_t size_wanted() {
    return smoke ? smoke_bytes : stream_bytes;
}

// CPU time of this thread: the machine may be busy with other work, which wall time would count.
double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// One pass over fresh panes; seconds.
double timed_pass(const std::string& stream, bool paint) {
    path p(paint);
    const double start = thread_seconds();
    p.feed(stream);
    return thread_seconds() - start;
}

// range(0): 1 paints the pane that took text once per chunk, 0 only stores it.
void main_pane(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    const std::string stream = make_stream(size_wanted(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<path>(paint);
        state.ResumeTiming();
        p->feed(stream);
        benchmark::DoNotOptimize(p->main.model.current_line());
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)stream.size());
    state.counters["MB"] = (double)stream.size() / bytes_per_mb;
}

// range(0): lines per append; range(1): painting as for main_pane.
void popup_pane(benchmark::State& state) {
    const int block = (int)state.range(0);
    const bool paint = state.range(1) != 0;
    const std::string plain = make_stream(size_wanted(), 0);
    const std::string stream = make_stream(size_wanted(), block);
    // The same text for the main pane alone, timed beside it (best of three); the ratio takes
    // the best pop-up pass too. Both count the text's megabytes, not the tags'.
    double main_s = 1e9;
    for (int i = 0; i < 3; i++)
        main_s = std::min(main_s, timed_pass(plain, paint));
    double popup_s = 1e9;
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<path>(paint);
        state.ResumeTiming();
        const double start = thread_seconds();
        p->feed(stream);
        popup_s = std::min(popup_s, thread_seconds() - start);
        lines = p->popup.model.current_line();
        benchmark::DoNotOptimize(p->main.model.current_line());
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)plain.size());
    state.counters["popup_lines"] = lines;
    state.counters["x_main"] = popup_s / main_s;
}

} // namespace

BENCHMARK(main_pane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(popup_pane)->ArgsProduct({{1, 20, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
