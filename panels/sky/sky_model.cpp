// The sky view: night with stars, dawn and dusk glow at the edges, day colors, sun and moon moving
// from left to right as the game's minute advances.
#include "panels/sky/sky_model.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int dawn_glow_start = 330, dawn_glow_end = 480;
constexpr int dusk_glow_start = 1050, dusk_glow_end = 1230;
// Where the sun and moon stand at minute 0, in 1440ths of the window's width.
constexpr int sun_offset = 2052, moon_offset = 612;

constexpr vorn_color side_grey{160, 160, 160};
constexpr vorn_color sun_rim{255, 255, 0}, dim_sun_rim{208, 208, 208}, dim_sun{224, 224, 224};
constexpr vorn_color moon_rim{192, 192, 192}, dim_moon_rim{128, 128, 128}, dim_moon{192, 192, 192};

// Positions on the sky, which is twice the window's width and wraps.
int64_t wrap(int64_t x, int64_t sky_width) {
    return x > sky_width ? x - sky_width : x;
}

// A glow brightness that rises to 255 and falls back.
int reflect(int v) {
    return v > 255 ? 510 - v : v;
}

void side_lines(vorn_bitmap& b, const vorn_color& c) {
    const int W = b.width(), H = b.height();
    b.DrawLine(0, 0, 0, H - 1, &c);
    b.DrawLine(W - 1, 0, W - 1, H - 1, &c);
}

} // namespace

sky_model::sky_model(random_generator& random)
    : tip("The current view of the sky is displayed here.") {
    for (star& s : sky_stars) {
        s.x = random_unit(random);
        s.y = random_unit(random);
        const int v = 192 + random_below(random, 64);
        if ((random_next(random) & 3) != 0) {
            // Three stars in four are bluish.
            s.blue = v;
            s.green = (3 * v + random_below(random, v)) >> 2;
            s.red = (3 * s.green + random_below(random, s.green)) >> 2;
        } else {
            s.red = v;
            s.green = (v + 3 * random_below(random, v)) >> 2;
            s.blue = (s.green + 3 * random_below(random, s.green)) >> 2;
        }
    }
}

void sky_model::set_sky(bool outdoors, bool visible, bool overcast, int terrain, int minute) {
    minute = ((minute % minutes_per_day) + minutes_per_day) % minutes_per_day;
    // The server sends the sky again and again unchanged (every game minute or so, whether or
    // not the player moves): the same sky is not painted again. The terrain is not drawn.
    const bool changed = !state_set || outdoors != is_outdoors || visible != is_visible ||
                         overcast != is_overcast || minute != current_minute;
    state_set = true;
    is_outdoors = outdoors;
    is_visible = visible;
    is_overcast = overcast;
    terrain_number = terrain;
    current_minute = minute;
    if (!visible)
        tip = "You can't see the sky from here.";
    else if (overcast)
        tip = outdoors ? "It is cloudy and overcast." : "You can see the overcast sky from here.";
    else
        tip = outdoors ? "The sky is clear." : "You can see the clear sky from here.";
    if (changed && repaint_request)
        repaint_request();
}

void sky_model::render(vorn_bitmap& b) const {
    const int W = b.width(), H = b.height();
    if (W <= 0 || H <= 0)
        return;
    if (!is_visible) {
        b.Clear(&color_black);
        side_lines(b, side_grey);
        return;
    }

    const bool dim = is_overcast || !is_outdoors;
    const int p = dim ? 208 : 255;
    const int m = current_minute;

    int r = 0, g = 0, bl = 0, k = p;
    if (m >= day_minute && m < dusk_minute) {
        bl = p;
        r = p / 3;
        g = 2 * p / 3;
        k = 0;
    } else if ((m >= dawn_minute && m < day_minute) || (m >= dusk_minute && m < night_minute)) {
        const int d = m < day_minute ? m - dawn_minute : night_minute - m;
        bl = d * p / 75;
        r = bl / 3;
        g = 2 * bl / 3;
        k = p - bl;
    }
    const vorn_color sky{r, g, bl};
    b.Clear(&sky);

    if (m >= dawn_glow_start && m < dawn_glow_end) {
        const int v = reflect((m - dawn_glow_start) * 510 / (dawn_glow_end - dawn_glow_start));
        const vorn_color glow{std::max(v, r), std::max(v / 2, g), std::max(v / 3, bl)};
        b.DrawXGradientRectangle(0, 0, W / 8, H, &glow, &sky);
    } else if (m >= dusk_glow_start && m < dusk_glow_end) {
        const int v = reflect((dusk_glow_end - m) * 510 / (dusk_glow_end - dusk_glow_start));
        const vorn_color glow{std::max(v, r), std::max(v / 2, g), std::max(v / 3, bl)};
        b.DrawXGradientRectangle(W - W / 8, 0, W - 1, H, &sky, &glow);
    }

    if (dim)
        k /= 2;
    const int64_t sky_width = 2 * (int64_t)W;
    const int64_t offset = sky_width * m / minutes_per_day;
    for (const star& s : sky_stars) {
        const int64_t x = wrap((int64_t)(2.0 * s.x * W) + offset, sky_width);
        const int y = (int)(2.0 * s.y * H);
        if (x < W) {
            b.SetPixel((int)x, y, std::max(s.red * k / p, r), std::max(s.green * k / p, g),
                       std::max(s.blue * k / p, bl));
        }
    }

    const int radius = H / 5;
    const int cy = H / 2;
    const int64_t sun_x = wrap((int64_t)W * sun_offset / minutes_per_day + offset, sky_width);
    const int64_t moon_x = wrap((int64_t)W * moon_offset / minutes_per_day + offset, sky_width);
    b.DrawFilledCircle((int)sun_x, cy, radius + 1, dim ? &dim_sun_rim : &sun_rim);
    b.DrawFilledCircle((int)sun_x, cy, radius, dim ? &dim_sun : &color_white);
    b.DrawFilledCircle((int)moon_x, cy, radius + 1, dim ? &dim_moon_rim : &moon_rim);
    b.DrawFilledCircle((int)moon_x, cy, radius, dim ? &dim_moon : &color_white);

    side_lines(b, color_white);
}
