// Benchmark: diverted channel text against the same text for the main window alone. Both go
// through the stream decoder and the dispatcher into ANSI panes over scrollback stores; diverted
// text is framed by "chdiv"/"chudiv" and lands in its channel and in "(all)". Reported: MB/s of
// each, and the diverted cost per MB over the main-window-only cost measured in the same run,
// for 1 to 1000 channel names (the window holds at most 64 channels; text for the others goes to
// "(all)" alone). The channels are made before the clock runs.
#include "bench/bench_main.h"
#include "hud/glyph_table.h"
#include "net/stream_decoder.h"
#include "net/tag_dispatcher.h"
#include "panels/channels/channel_model.h"
#include "text/ansi_display_core.h"
#include "text/vorn_text_model.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Text fed per iteration, and in the smoke run.
constexpr size_t stream_bytes = size_t(4) << 20;
constexpr size_t smoke_bytes = size_t(256) << 10;
// The decoder gets socket-sized chunks.
constexpr size_t chunk_bytes = 10000;
// Panes 160 columns wide of 6-pixel glyphs.
constexpr int pane_width = 960, pane_height = 400;
constexpr double bytes_per_mb = 1024.0 * 1024.0;

const glyph_table& fixed_pitch() {
    static const glyph_table table = glyph_table::uniform(6, 13, 255);
    return table;
}

// A pane as the client has one per channel: the ANSI core over its scrollback store.
struct text_pane {
    text_pane() : core(model) {
        model.compute_char_widths(fixed_pitch(), false);
        model.on_resize(pane_width, pane_height);
    }
    vorn_text_model model;
    ansi_display_core core;
};

struct pane_adapter final : channel_pane {
    void add_ansi_text(const char* bytes, size_t length) override {
        pane.core.add_ansi_text(bytes, length);
    }
    void add_text(const char* text) override { pane.core.add_text(text); }
    bool received() const override { return pane.core.received_text != 0; }
    void clear_received() override { pane.core.received_text = 0; }
    void refresh() override { pane.core.received_text = 0; }
    bool following() const override { return true; }
    void follow_if_held() override {}
    void hold_if_following() override {}
    void clear_selection() override {}
    void place(const button_rect&, const button_rect&) override {}
    void show(bool, bool) override {}
    void tab_changed() override {}
    text_pane pane;
};

struct pane_view final : channel_view {
    std::unique_ptr<channel_pane> create_channel(const channel_record&, bool) override {
        return std::make_unique<pane_adapter>();
    }
    channel_pane& placeholder() override { return blank; }
    void page_button(const button_rect&, bool, int) override {}
    pane_adapter blank;
};

// The client's routing: diverted runs to the channel window, the rest to the main pane.
class path final : public decoder_sink, public channel_tag_sink {
  public:
    path() : channels(view, fixed_pitch()) {
        channels.set_geometry(0, 0, pane_width, pane_height);
        sinks.channel = this;
    }
    void feed(const std::string& stream) {
        for (size_t at = 0; at < stream.size(); at += chunk_bytes) {
            channels.reset_received();
            decoder.process(stream.data() + at, (int)std::min(chunk_bytes, stream.size() - at),
                            *this);
            channels.refresh_received();
            main.core.received_text = 0;
        }
    }
    void chdiv(const char* name) override {
        divert = true;
        channels.chdiv(name);
    }
    void chudiv() override {
        divert = false;
        channels.chudiv();
    }
    void begin_chunk() override {}
    void end_chunk() override {}
    void text_run(const char* bytes, int length) override {
        if (!(divert && channels.channel_text(bytes, length)))
            main.core.add_ansi_text(bytes, (size_t)length);
    }
    void tagged_data(const char* name, const char* data, int length) override {
        process_tagged_data(name, data, length, sinks);
    }
    void set_hidden_mode() override {}
    void set_normal_mode() override {}
    void beep() override {}

    text_pane main;
    pane_view view;
    channel_model channels;
    stream_decoder decoder;
    tag_sinks sinks;
    bool divert = false;
};

// Chat lines of about 70 characters with a color change, each on its own channel (cycling over
// names channels) or, with names 0, plain text.
std::string make_stream(size_t bytes, int names) {
    static const char* const words[] = {"anyone", "for",  "the",   "Whisperwood", "tonight",
                                        "bring",  "rope", "and",   "a",           "lantern",
                                        "rats",   "in",   "there", "again",       "selling"};
    std::string out;
    unsigned seed = 12345;
    int line = 0;
    while (out.size() < bytes) {
        std::string text = "\x1b[1m\x1b[35m[chat] Brannoc:\x1b[0m ";
        while (text.size() < 70) {
            seed = seed * 1103515245u + 12345u;
            text += words[(seed >> 16) % 15];
            text += ' ';
        }
        text += "\n";
        if (names > 0) {
            char name[16];
            snprintf(name, sizeof name, "ch%04d", line % names);
            out += ";schdiv;";
            out += name;
            out += ";echdiv;" + text + ";tchudiv;";
        } else {
            out += text;
        }
        line++;
    }
    return out;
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

// The text alone (without the tags), so both cases count the same megabytes.
size_t text_bytes(const std::string& plain) {
    return plain.size();
}

// One pass over fresh panes; seconds.
double timed_pass(const std::string& stream) {
    path p;
    const double start = thread_seconds();
    p.feed(stream);
    return thread_seconds() - start;
}

void main_window_only(benchmark::State& state) {
    const std::string stream = make_stream(size_wanted(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<path>();
        state.ResumeTiming();
        p->feed(stream);
        benchmark::DoNotOptimize(p->main.model.current_line());
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text_bytes(stream));
    state.counters["MB"] = (double)stream.size() / bytes_per_mb;
}

void diverted(benchmark::State& state) {
    const int names = (int)state.range(0);
    const std::string plain = make_stream(size_wanted(), 0);
    const std::string stream = make_stream(size_wanted(), names);
    // Every name once before the clock runs: a channel's pane is made once, and the figure is the
    // cost per MB of text once the channels exist.
    const std::string opening = make_stream((size_t)names * 120, names);
    // The same text for the main window alone, timed beside it (best of three); the ratio takes
    // the best diverted pass too.
    double main_s = 1e9;
    for (int i = 0; i < 3; i++)
        main_s = std::min(main_s, timed_pass(plain));
    double diverted_s = 1e9;
    size_t channels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<path>();
        p->feed(opening);
        state.ResumeTiming();
        const double start = thread_seconds();
        p->feed(stream);
        diverted_s = std::min(diverted_s, thread_seconds() - start);
        channels = p->channels.channels().size();
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text_bytes(plain));
    state.counters["channels"] = (double)channels;
    state.counters["x_main"] = diverted_s / main_s;
}

} // namespace

BENCHMARK(main_window_only)->Unit(benchmark::kMillisecond);
BENCHMARK(diverted)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
