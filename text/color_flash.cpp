// Color flashes: parsing the server's "colorflash" words and interpolating the background.
#include "text/color_flash.h"

#include "text/color_hex.h"
#include "util/args.h"
#include "util/debug_log.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

// Six hexadecimal digits and the terminator: GetColorFromHexString reads no more of a word.
constexpr int color_word_size = 7;

// Copies the start of the word at p, up to its end or the buffer's size, and terminates it.
void copy_color_word(const char* p, char (&word)[color_word_size]) {
    int n = 0;
    while (p && n < color_word_size - 1 && !is_word_end(p[n])) {
        word[n] = p[n];
        n++;
    }
    word[n] = 0;
}

vorn_color color_of_word(const char* p) {
    char word[color_word_size];
    copy_color_word(p, word);
    return GetColorFromHexString(word);
}

// Reads a duration word into *ticks, held inside the duration bound; 0 when it is no number.
int duration_of_word(const char* p, int* ticks) {
    int value = 0;
    if (!p || !arg_to_int(p, &value))
        return 0;
    if (value > max_flash_duration_ticks || value < -max_flash_duration_ticks) {
        const int held = value > 0 ? max_flash_duration_ticks : -max_flash_duration_ticks;
        vorn_log_if(log_warnings, "vorn_textctrl::parse_colorflash() - duration %d held at %d.\n",
                    value, held);
        value = held;
    }
    *ticks = value;
    return 1;
}

// Start color towards target after elapsed of duration ticks (duration not 0), per channel.
int blend_channel(int from, int to, int duration, int elapsed) {
    const int64_t left = (int64_t)duration - elapsed;
    return (int)(((int64_t)from * left + (int64_t)to * elapsed) / duration);
}

int max_int(int a, int b) {
    return a > b ? a : b;
}

} // namespace

int color_flash_list::parse_colorflash(const char* arguments, int* total_ticks) {
    const char* p = arguments;
    while (p && *p && is_word_end(*p))
        p++;
    const vorn_color start = color_of_word(p);
    p = p ? next_arg(p) : nullptr;
    const vorn_color target = color_of_word(p);
    p = p ? next_arg(p) : nullptr;

    int duration = 0;
    if (!duration_of_word(p, &duration)) {
        vorn_log_if(log_warnings, "vorn_textctrl::parse_colorflash() - bad duration.\n");
        return 0;
    }
    if ((int)flashes_.size() >= max_running_flashes) {
        vorn_log_if(log_warnings,
                    "vorn_textctrl::parse_colorflash() - %d flashes running, flash ignored.\n",
                    max_running_flashes);
        return 0;
    }

    color_flash flash;
    flash.color = start;
    flash.segments.push_back(flash_segment{target, duration, 0});
    int total = duration + 1;

    p = next_arg(p);
    while (p) {
        const vorn_color color = color_of_word(p);
        p = next_arg(p);
        int ticks = 0;
        if (!duration_of_word(p, &ticks)) {
            vorn_log_if(log_warnings,
                        "vorn_textctrl::parse_colorflash() - bad subsequent duration.\n");
            break;
        }
        if ((int)flash.segments.size() >= max_flash_segments) {
            vorn_log_if(log_warnings,
                        "vorn_textctrl::parse_colorflash() - more than %d segments, rest "
                        "ignored.\n",
                        max_flash_segments);
            break;
        }
        flash.segments.push_back(flash_segment{color, ticks, 0});
        total += ticks + 1;
        p = next_arg(p);
    }

    flashes_.insert(flashes_.begin(), std::move(flash));
    if (total_ticks)
        *total_ticks = total;
    return 1;
}

vorn_color color_flash_list::current_flash_color(vorn_color base_background) {
    bool walked = false;
    vorn_color result;
    for (size_t i = 0; i < flashes_.size(); i++) {
        color_flash& flash = flashes_[i];
        if (flash.first >= flash.segments.size()) {
            // A finished flash leaves when it is reached; the ones behind it wait a tick.
            flashes_.erase(flashes_.begin() + (std::ptrdiff_t)i);
            break;
        }
        flash_segment& segment = flash.segments[flash.first];
        vorn_color color = segment.target;
        // A zero-length segment jumps straight to its target rather than dividing by zero.
        if (segment.duration != 0) {
            color.red = blend_channel(flash.color.red, segment.target.red, segment.duration,
                                      segment.elapsed);
            color.green = blend_channel(flash.color.green, segment.target.green, segment.duration,
                                        segment.elapsed);
            color.blue = blend_channel(flash.color.blue, segment.target.blue, segment.duration,
                                       segment.elapsed);
        }
        if (!walked) {
            result = color;
            walked = true;
        } else {
            result.red = max_int(result.red, color.red);
            result.green = max_int(result.green, color.green);
            result.blue = max_int(result.blue, color.blue);
        }
        if ((int64_t)segment.duration - segment.elapsed <= 0) {
            flash.color = segment.target;
            flash.first++;
        } else {
            segment.elapsed++;
        }
    }
    return walked ? result : base_background;
}
