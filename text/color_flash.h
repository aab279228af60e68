// Color flashes: server-timed fades of a text control's background, and the color of each tick.
#pragma once

#include "hud/vorn_color.h"

#include <cstddef>
#include <vector>

// Durations count animation ticks (20 ms each). Ten minutes is far beyond any visible flash; the
// bound keeps a flash's total tick count, and every interpolation product, small.
constexpr int max_flash_duration_ticks = 30000;
// Segments one "colorflash" may chain; with the duration bound above the total of a flash,
// max_flash_segments * (max_flash_duration_ticks + 1), stays far inside an int.
constexpr int max_flash_segments = 1024;
// Flashes running at once: every tick walks all of them, so a server sending a flood of long
// flashes must not make each tick slower without end.
constexpr int max_running_flashes = 64;

static_assert((long long)max_flash_segments * (max_flash_duration_ticks + 1) <= 0x7fffffffLL,
              "a flash's total ticks must fit an int");

struct flash_segment {
    vorn_color target;
    int duration = 0; // ticks, between -max_flash_duration_ticks and max_flash_duration_ticks
    int elapsed = 0;  // ticks since the segment became first
};

struct color_flash {
    vorn_color color;                    // the color the current segment starts from
    std::vector<flash_segment> segments; // in order; those before `first` are finished
    size_t first = 0;
};

// The flashes of one text control, newest first.
class color_flash_list {
  public:
    // Parses the words of a "colorflash" event: start color, target color, duration, then
    // optional (color, duration) pairs. On success puts the flash at the front of the list, sets
    // *total_ticks to the sum of (duration + 1) over its segments and returns 1; the caller then
    // takes current_flash_color() as its background and runs the animation for that many ticks.
    // Returns 0 (logged) when the first duration is missing or the list is full.
    int parse_colorflash(const char* arguments, int* total_ticks);

    // The background of this tick, advancing every walked flash by one tick: the per-channel
    // maximum over the flashes, or base_background when none is running. Call once per tick.
    vorn_color current_flash_color(vorn_color base_background);

    bool empty() const { return flashes_.empty(); }
    void clear() { flashes_.clear(); }
    const std::vector<color_flash>& flashes() const { return flashes_; }

  private:
    std::vector<color_flash> flashes_;
};
