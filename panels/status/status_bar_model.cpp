// The status bar: "icons" and "skystate", the ping ring, the field layout and the picture.
#include "panels/status/status_bar_model.h"

#include "util/debug_log.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int field_gap = 10;
constexpr int min_clock_start = 131; // the sky view keeps at least this much room on the left
constexpr int min_sky_width = 21;
constexpr int icon_step = 18, icon_side = 17, icon_margin = 2;
constexpr vorn_color clock_color{192, 192, 192};
constexpr vorn_color reset_clock_color{191, 191, 191};

const char* const condition_tips[status_bar_model::condition_count] = {
    "You are not wielding anything.", "You are asleep.", "Spell 'burning hands'",
    "Spell 'shocking grasp'", "Spell 'sickening touch'"};
const char* const padlock_tip = "Scrolling is locked (click to unlock).";

const char* skip_space(const char* p) {
    while (*p && isspace((unsigned char)*p))
        p++;
    return p;
}

// Blanks up to the next word on the same line: a line feed ends the line.
const char* skip_blanks(const char* p) {
    while (*p && *p != '\n' && isspace((unsigned char)*p))
        p++;
    return p;
}

const char* skip_word(const char* p) {
    while (*p && !isspace((unsigned char)*p))
        p++;
    return p;
}

// A signed decimal word at *p, clamped to the int range; false when it holds no digits.
bool read_signed(const char** p, int* value) {
    const char* start = skip_space(*p);
    char* end = nullptr;
    const long v = strtol(start, &end, 10);
    if (end == start)
        return false;
    *value = (int)std::clamp<long>(v, INT_MIN, INT_MAX);
    *p = skip_word(end);
    return true;
}

bool is_flag(char c) {
    return c == '0' || c == '1';
}

} // namespace

status_bar_model::status_bar_model(const panel_host& host, const glyph_table& font)
    : host(host), font(font) {
    reset();
}

void status_bar_model::reset() {
    count = ring = average = 0;
    time.clear();
    time_colour = reset_clock_color;
    flags.fill(0);
    if (view.show)
        view.show(false);
    if (show_sky)
        show_sky(host.setting_value(setting::sky_bar) != 0);
}

void status_bar_model::set_conditions(const char* data) {
    const char* p = data ? data : "";
    const size_t length = strlen(p);
    const std::array<int, condition_count> before = flags;
    for (int i = 0; i < condition_count; i++)
        flags[i] = (length > (size_t)i && p[i] == '1') ? 1 : 0;
    if (flags != before)
        request_repaint();
}

void status_bar_model::update_sky_display(const char* data) {
    const char* p = skip_space(data ? data : "");
    bool outdoors = false, visible = false, overcast = false;
    if (is_flag(p[0])) {
        outdoors = p[0] == '1';
        if (is_flag(p[1])) {
            visible = p[1] == '1';
            overcast = p[2] == '1';
        }
    }
    p = skip_word(p);

    int terrain = 0, minute = 0;
    if (!read_signed(&p, &terrain)) {
        vorn_log_if(log_warnings,
                    "vorn_status_bar::update_sky_display() - bad value for terrain field.\n");
        return;
    }
    if (!read_signed(&p, &minute)) {
        vorn_log_if(log_warnings,
                    "vorn_status_bar::update_sky_display() - bad value for current_minute.\n");
        return;
    }
    // The time is the rest of the minute's line; a line feed right after the minute leaves none.
    p = skip_blanks(p);
    const char* line_end = strchr(p, '\n');
    const size_t length =
        std::min(line_end ? (size_t)(line_end - p) : strlen(p), (size_t)max_time_chars);
    // The bar is painted again only when the clock's text or color changed; the sky view
    // decides for itself.
    const bool changed =
        time.compare(0, std::string::npos, p, length) != 0 || time_colour.red != clock_color.red ||
        time_colour.green != clock_color.green || time_colour.blue != clock_color.blue;
    time.assign(p, length);

    sky_view.set_sky(outdoors, visible, overcast, terrain, minute);
    time_colour = clock_color;
    if (changed)
        request_repaint();
}

void status_bar_model::add_ping_sample(long ms) {
    samples[ring] = (int)std::clamp<long>(ms, INT_MIN, INT_MAX);
    if (count < ping_samples)
        count++;
    ring = (ring + 1) % ping_samples;
    int64_t sum = 0;
    for (int i = 0; i < count; i++)
        sum += samples[i];
    // Every 15 s a ping, and on a quiet line the mean mostly stays: painted only when it moves
    // (or shows for the first time).
    const int before = average;
    average = (int)(sum / count);
    if (average != before || count == 1)
        request_repaint();
}

void status_bar_model::layout(int W, int H) {
    width = W;
    padlock = W - padlock_width;

    int w = 0, h = 0;
    font.GetTextExtent("00000 ms", &w, &h);
    text_y = (H - h) / 2;
    ping_end = padlock - field_gap;
    ping_start = ping_end - w;

    font.GetTextExtent("00:00 pm", &w, &h);
    clock_end = ping_start - field_gap;
    clock_start = clock_end - w;

    int sky_width = min_sky_width;
    if (clock_start >= min_clock_start) {
        sky_width = clock_start - (sky_x + field_gap);
    } else {
        // Too narrow: the sky keeps its minimum and the fields move past the right edge.
        const int d = min_clock_start - clock_start;
        ping_end += d;
        clock_end += d;
        width += d;
        ping_start += d;
        padlock += d;
        clock_start = min_clock_start;
    }
    sky_rect = {sky_x, sky_y, sky_width, H - 2};
    request_repaint();
}

void status_bar_model::render(vorn_bitmap& b, int flash_steps) const {
    b.Clear(&color_black);
    if (count > 0) {
        char text[32];
        snprintf(text, sizeof text, "%5d ms", average);
        b.DrawTextTransparent(font, text, ping_start, text_y, &color_green);
    }
    if (!time.empty()) {
        int w = 0, h = 0;
        font.GetTextExtent(time.c_str(), &w, &h);
        b.DrawTextTransparent(font, time.c_str(), clock_end - w, text_y, &time_colour);
    }
    if (main_text_held() && images.padlock)
        b.DrawBitmapNukeAlpha(*images.padlock, padlock, 0);
    for (int i = 0; i < condition_count; i++) {
        if (flags[i] && images.icons[i])
            b.DrawBitmapNukeAlpha(*images.icons[i], icon_margin + icon_step * i, icon_margin);
    }
    if (edge_flags != 0)
        draw_status_edges(b, b.width(), b.height(), edge_flags, flash_steps);
}

status_bar_model::tool_tip_answer status_bar_model::mouse(int x, bool left_down) {
    const bool held = main_text_held();
    if (held && left_down && x >= padlock && x <= width) {
        main_text.follow();
        return {true, nullptr};
    }
    for (int i = 0; i < condition_count; i++) {
        const int left = icon_margin + icon_step * i;
        if (x >= left && x <= left + icon_side)
            return {false, flags[i] ? condition_tips[i] : nullptr};
    }
    if (x >= ping_start && x <= ping_end)
        return {false, "This is the round trip server ping time.\nValues above 500 ms indicate "
                       "network lag."};
    if (x >= clock_start && x <= clock_end)
        return {false, "This is the in-game time of day."};
    if (held && x >= padlock && x <= width)
        return {false, padlock_tip};
    return {false, nullptr};
}
