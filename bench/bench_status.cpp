// Benchmark: the status panels' work per tagged message: parsing one "hp" (or "enemyhp", "xpp")
// and repainting the status display at width 1000, and one "skystate" with the status bar's and
// the sky view's repaint; each ordinary payload beside hostile ones (numbers near 2^31).
#include "bench/bench_main.h"
#include "bench/default_face.h"
#include "panels/status/status_bar_model.h"
#include "panels/status/status_display_model.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// The panel font: 8-point fixed pitch, as the default text face's glyphs.
const glyph_table& panel_glyphs() {
    return default_face_glyphs();
}

// Stub host under which any setting reads 1 and the character counts as logged in; opening a URL
// does nothing and focus transfer reports false.
class all_on_host : public panel_host {
  public:
    int setting_value(setting) const override { return 1; }
    bool character_logged_in() const override { return true; }
    void open_url(const char*) override {}
    bool transfer_focus_main(wxWindow*) override { return false; }
};

// Used for both the layout and the bitmap, so the render covers the whole picture.
constexpr int bar_width = 1000;

enum class tag { hp, enemyhp, xpp };

// Two payloads taken in turn, so that every message changes the picture.
void status_display(benchmark::State& state, tag which, std::string first, std::string second) {
    all_on_host host;
    status_display_model bars(host, panel_glyphs());
    // The second switch is on only in the xpp case and the third only in the enemyhp case.
    bars.set_switches(true, which == tag::xpp, which == tag::enemyhp);
    // The enemyhp layout is 42 pixels tall against 21 for the others, and the picture below takes
    // the same height.
    const int height = which == tag::enemyhp ? 42 : 21;
    bars.layout(bar_width, height);
    // Seeded with the string hp_ordinary sends first, so every case starts from the same vitals.
    bars.set_vitals("87 150 60 120 55 110");
    vorn_bitmap picture(bar_width, height);
    // The flag flips after each pick: iteration 1 sends first, 2 sends second, 3 first again.
    bool odd = false;
    for (auto _ : state) {
        // first and second live until the function returns, so the pointer stays valid through the
        // call below.
        const char* payload = (odd ? second : first).c_str();
        odd = !odd;
        switch (which) {
        case tag::hp:
            bars.set_vitals(payload);
            break;
        case tag::enemyhp:
            bars.set_enemy(payload);
            break;
        case tag::xpp:
            bars.set_experience(payload);
            break;
        }
        bars.render(picture, 0);
        // Marking the pixels as used and clobbering memory keeps the render's writes from being
        // dropped as dead stores.
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    // kIsRate divides the iteration count by elapsed seconds and kInvert flips it, giving seconds
    // per message: 200 000 iterations in 1 s report 5e-06.
    state.counters["us_per_message"] = benchmark::Counter(
        (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sky_state(benchmark::State& state, std::string first, std::string second) {
    all_on_host host;
    status_bar_model bar(host, panel_glyphs());
    // Stub callbacks: the first always answers true, the second does nothing.
    bar.main_text = {[] { return true; }, [] {}};
    bar.layout(bar_width, 21);
    vorn_bitmap picture(bar_width, 21);
    // The sky view paints into its own bitmap, sized from the bar's sky geometry as it stands
    // after layout.
    vorn_bitmap sky(bar.sky_geometry().width, bar.sky_geometry().height);
    bool odd = false;
    for (auto _ : state) {
        bar.update_sky_display((odd ? second : first).c_str());
        odd = !odd;
        bar.render(picture, 0);
        bar.sky().render(sky);
        benchmark::DoNotOptimize(picture.data());
        benchmark::DoNotOptimize(sky.data());
        benchmark::ClobberMemory();
    }
    state.counters["us_per_message"] = benchmark::Counter(
        (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK_CAPTURE(status_display, hp_ordinary, tag::hp, "87 150 60 120 55 110",
                  "88 150 61 120 54 110")
    ->Unit(benchmark::kMicrosecond);
// 2147483647 is the largest 32-bit int, here placed in the second field.
BENCHMARK_CAPTURE(status_display, hp_huge_maximum, tag::hp, "1 2147483647 1 1 1 1",
                  "2 2147483647 1 1 1 1")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(status_display, hp_huge_values, tag::hp, "2147483647 1 2147483647 1 2147483647 1",
                  "2147483646 1 2147483647 1 1 1")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(status_display, enemyhp_ordinary, tag::enemyhp, "75 rat", "74 rat")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(status_display, enemyhp_huge, tag::enemyhp, "2147483647 rat", "2147483646 rat")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(status_display, xpp_ordinary, tag::xpp, "640 310 150", "641 310 150")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(status_display, xpp_huge, tag::xpp, "2147483647 2147483647",
                  "2147483646 2147483647")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sky_state, ordinary, "111 3 720 12:00 pm", "111 3 721 12:01 pm")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sky_state, night, "110 3 60 1:00 am", "110 3 61 1:01 am")
    ->Unit(benchmark::kMicrosecond);
// The minute field swings between the largest and smallest 32-bit int, and the last field is not a
// clock time.
BENCHMARK_CAPTURE(sky_state, huge_minute, "111 3 2147483647 x", "111 3 -2147483648 y")
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
