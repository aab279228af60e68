// libFuzzer target: "colorflash" events and the per-tick background they produce.
#include "text/color_flash.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A broken invariant is a finding: stop so that libFuzzer keeps the input.
void require(bool ok) {
    if (!ok)
        abort();
}

bool in_range(vorn_color c) {
    return c.red >= 0 && c.red <= 255 && c.green >= 0 && c.green <= 255 && c.blue >= 0 &&
           c.blue <= 255;
}

// Ticks run after each event, and in all for one input, so that an input of many events stays
// quick; a flash may last far longer, which the bounds already cover.
constexpr int ticks_per_event = 40;
constexpr int ticks_per_input = 2000;

const vorn_color base{1, 2, 3};

void event(color_flash_list& list, const char* arguments, int* budget) {
    const size_t before = list.flashes().size();
    int total = 0;
    if (list.parse_colorflash(arguments, &total)) {
        require(list.flashes().size() == before + 1);
        require((int)list.flashes().size() <= max_running_flashes);
        const color_flash& flash = list.flashes().front();
        require(!flash.segments.empty() && (int)flash.segments.size() <= max_flash_segments);
        long long sum = 0;
        for (const flash_segment& s : flash.segments) {
            require(s.duration >= -max_flash_duration_ticks &&
                    s.duration <= max_flash_duration_ticks && s.elapsed == 0);
            sum += s.duration + 1;
        }
        require(sum == total);
    } else {
        require(list.flashes().size() == before);
    }
    int ticks = total > 0 && total < ticks_per_event ? total + 1 : ticks_per_event;
    if (ticks > *budget)
        ticks = *budget;
    *budget -= ticks;
    for (int i = 0; i < ticks; i++) {
        const vorn_color c = list.current_flash_color(base);
        // Every color is a blend of parsed colors, so it stays a color; no flash, no change.
        if (list.empty())
            require(c.red == base.red && c.green == base.green && c.blue == base.blue);
        require(in_range(c));
    }
}

} // namespace

// The input is a series of events separated by NUL bytes, each followed by some ticks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input((const char*)data, size);
    color_flash_list list;
    int budget = ticks_per_input;
    size_t at = 0;
    while (at <= input.size()) {
        size_t nul = input.find('\0', at);
        if (nul == std::string::npos)
            nul = input.size();
        const std::string arguments = input.substr(at, nul - at);
        event(list, arguments.c_str(), &budget);
        at = nul + 1;
    }
    return 0;
}
