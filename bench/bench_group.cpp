// Benchmark: the group display's work per "group" message: parsing the payload, fitting the
// panel's height and drawing the whole panel 160 pixels wide (the left column) in the default
// face; an ordinary group of four, a full group at the member cap, and a 14999-byte flood of
// lines that the cap cuts to the same 32 rows. Beside them, a memcpy of the full panel's pixels.
#include "bench/bench_main.h"
#include "bench/default_face.h"
#include "panels/group/group_model.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int column_width = 160;

class vertical_host : public panel_host {
  public:
    int setting_value(setting which) const override {
        return which == setting::group_status_display ? 1 : 0;
    }
    bool character_logged_in() const override { return true; }
    void open_url(const char*) override {}
    bool transfer_focus_main(wxWindow*) override { return false; }
};

std::string ordinary_group(int turn) {
    return std::to_string(100 + turn) +
           " 150 60 120 55 110 Aria\n120 130 40 60 80 90 Brannoc\n18 18 30 30 40 40 .Wisp.\n"
           "30 40 0 0 55 60 -Rex-";
}

// Members at the cap: plain ones with a few marked ones below the separator.
std::string full_group(int turn) {
    std::string s;
    for (int i = 0; i < group_model::max_members; i++) {
        s += std::to_string((i * 7 + turn) % 150) + " 150 " + std::to_string(i * 3) + " 120 " +
             std::to_string(110 - i) + " 110 ";
        s += i < 28 ? "Adventurer" + std::to_string(i) : "-Pet" + std::to_string(i) + "-";
        s += '\n';
    }
    return s;
}

// 14999 bytes of nameless lines: about 1250 of them.
std::string flood_group(int turn) {
    std::string s;
    const std::string line = std::to_string(turn) + " 1 1 1 1 1\n";
    while (s.size() + line.size() <= 14999)
        s += line;
    return s;
}

// Two payloads taken in turn, so that every message changes the picture.
void group_message(benchmark::State& state, std::string (*make)(int)) {
    vertical_host host;
    group_model group(host, default_face_glyphs());
    group.placement = group_in_column;
    group_rect rect{2, 2, column_width, 1};
    group.view.geometry = [&] { return rect; };
    group.view.set_geometry = [&](const group_rect& r) { rect = r; };
    group.update_font_metrics();
    const std::string payloads[2] = {make(0), make(1)};
    vorn_bitmap picture;
    bool odd = false;
    for (auto _ : state) {
        group.set_group(payloads[odd].c_str());
        odd = !odd;
        if (picture.width() != rect.w || picture.height() != rect.h)
            picture.Create(rect.w, rect.h);
        group.render(picture, color_grey);
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    state.counters["us_per_message"] = benchmark::Counter(
        (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["members"] = (double)group.members().size();
    state.counters["height"] = rect.h;
}

// The pixels of the full panel, copied.
void full_panel_memcpy_baseline(benchmark::State& state) {
    vertical_host host;
    group_model group(host, default_face_glyphs());
    group.update_font_metrics();
    group.set_group(full_group(0).c_str());
    std::vector<uint8_t> src((size_t)column_width * group.preferred_height() * 4, 1),
        dst(src.size());
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["us_per_message"] = benchmark::Counter(
        (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK_CAPTURE(group_message, ordinary, ordinary_group)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(group_message, member_cap, full_group)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(group_message, flood_14999_bytes, flood_group)->Unit(benchmark::kMicrosecond);
BENCHMARK(full_panel_memcpy_baseline)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
