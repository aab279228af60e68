// Benchmark: the automap's work: painting the whole map picture from a full description at cell
// size 15 (with the allocations it makes), one frame of a slide, an idle tick, and a burst of
// descriptions shown at once (no slide, no zoom square) with the tick that puts them on screen,
// beside a memcpy of the burst's bytes.
#include "bench/bench_main.h"
#include "bench/malloc_counter.h"
#include "panels/automap/automap_model.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

class settings_host : public panel_host {
  public:
    explicit settings_host(int cell = 15) : cell(cell) {}
    int setting_value(setting which) const override {
        return which == setting::automap_size ? cell : 1;
    }
    bool character_logged_in() const override { return true; }
    void open_url(const char*) override {}
    bool transfer_focus_main(wxWindow*) override { return false; }

  private:
    int cell;
};

const glyph_table& font() {
    static const glyph_table t = glyph_table::uniform(6, 13, 200);
    return t;
}

// All 121 rooms present, roads and trails, doors, walls and diagonal corridors.
std::string full_description() {
    std::string s = "A";
    const auto row = [&](int n, int count, int seed) {
        for (int k = 0; k < count; k++)
            s += (char)(64 + (k * 7 + n * 3 + seed) % 5);
        s += '\n';
    };
    for (int n = 0; n < 12; n++)
        row(n, 11, 1);
    for (int n = 0; n < 11; n++)
        row(n, 12, 2);
    for (int n = 0; n < 12; n++)
        row(n, 12, 3);
    for (int n = 0; n < 12; n++)
        row(n, 12, 4);
    for (int n = 0; n < 11; n++) {
        for (int k = 0; k < 11; k++) {
            s += (char)(64 + 1 + (n * 11 + k) % 34);
            s += (char)(64 + ((n + k) % 3 == 0 ? 2 : (n + k) % 3 == 1 ? 4 : 1 + 8));
            s += (char)(64 + 1 + (n * 11 + k) % 62);
            s += '@';
        }
        s += '\n';
    }
    return s;
}

void render_map(benchmark::State& state) {
    settings_host host;
    automap_model map(host, font(), font());
    const std::string d = full_description();
    map.display_socket_data(d.c_str(), d.size());
    long allocated = 0;
    for (auto _ : state) {
        const long before = allocations.load();
        map.render_map();
        allocated += allocations.load() - before;
        benchmark::DoNotOptimize(map.picture().data());
    }
    state.counters["allocations_per_paint"] =
        benchmark::Counter((double)allocated / (double)state.iterations());
}

void slide_frame(benchmark::State& state) {
    settings_host host;
    automap_model map(host, font(), font());
    const std::string d = full_description();
    map.display_socket_data(d.c_str(), d.size());
    vorn_bitmap window(map.renderer_side(), map.renderer_side());
    long allocated = 0;
    for (auto _ : state) {
        if (!map.is_animating() || (map.slide_x() == 0 && map.slide_y() == 0))
            map.display_socket_data(d.c_str(), d.size());
        const long before = allocations.load();
        map.animation_step();
        map.render(window);
        allocated += allocations.load() - before;
        benchmark::DoNotOptimize(window.data());
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter((double)allocated / (double)state.iterations());
}

void idle_tick(benchmark::State& state) {
    settings_host host;
    automap_model map(host, font(), font());
    int repaints = 0;
    map.repaint = [&] { repaints++; };
    while (map.is_animating())
        map.animation_step();
    repaints = 0;
    for (auto _ : state)
        map.animation_step();
    state.counters["repaints"] = repaints;
}

// A flooding server's burst: descriptions that neither slide nor zoom, all read in one tick, then
// that tick's step and paint of the renderer. range(0) is the cell size (61: the largest map,
// a 1404 x 1404 picture).
constexpr int burst_descriptions = 10000;
constexpr int burst_smoke_descriptions = 100;

std::string shown_at_once() {
    std::string d = full_description();
    d[0] = '@'; // no movement: nothing slides
    return d;
}

void burst_shown_at_once(benchmark::State& state) {
    settings_host host((int)state.range(0));
    automap_model map(host, font(), font());
    const std::string d = shown_at_once();
    const int count = smoke ? burst_smoke_descriptions : burst_descriptions;
    vorn_bitmap window(map.renderer_side(), map.renderer_side());
    long repaints = 0;
    map.repaint = [&] { repaints++; };
    const long paints_before = map.pictures_painted();
    for (auto _ : state) {
        for (int i = 0; i < count; i++)
            map.automap_map(d.c_str(), (int)d.size());
        map.animation_step();
        map.render(window);
        benchmark::DoNotOptimize(window.data());
    }
    state.SetBytesProcessed(state.iterations() * count * (int64_t)d.size());
    state.counters["descriptions"] = count;
    state.counters["repaints_per_burst"] =
        benchmark::Counter((double)repaints / (double)state.iterations());
    state.counters["pictures_per_burst"] = benchmark::Counter(
        (double)(map.pictures_painted() - paints_before) / (double)state.iterations());
}

// Baseline: copying the same burst once.
void burst_memcpy_baseline(benchmark::State& state) {
    const std::string d = shown_at_once();
    const int count = smoke ? burst_smoke_descriptions : burst_descriptions;
    std::string burst;
    for (int i = 0; i < count; i++)
        burst += d;
    std::string copy(burst.size(), 0);
    for (auto _ : state) {
        memcpy(&copy[0], burst.data(), burst.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)burst.size());
}

} // namespace

BENCHMARK(render_map)->Unit(benchmark::kMicrosecond);
BENCHMARK(slide_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(idle_tick)->Unit(benchmark::kNanosecond);
BENCHMARK(burst_shown_at_once)->Arg(15)->Arg(61)->Unit(benchmark::kMillisecond);
BENCHMARK(burst_memcpy_baseline)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
