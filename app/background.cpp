// The background patterns, the picture cache and the logo's place.
#include "app/background.h"

#include "util/random.h"

#include <algorithm>

namespace {

constexpr int grid = 5;

// The grid patterns visit every fifth pixel of every fifth row; draw is given the point and a
// fresh random value.
template <class draw_point> void grid_pattern(vorn_bitmap& b, draw_point draw) {
    for (int y = 0; y < b.height(); y += grid) {
        random_reset(pattern_random);
        random_mix(pattern_random, (uint32_t)y);
        for (int x = 0; x < b.width(); x += grid)
            draw(x, y, random_next(pattern_random));
    }
}

// One of four segments from the point: right, down, left, up.
void segment(vorn_bitmap& b, int x, int y, uint32_t r, const vorn_color& c) {
    static constexpr int dx[4] = {grid, 0, -grid, 0};
    static constexpr int dy[4] = {0, grid, 0, -grid};
    b.DrawLine(x, y, x + dx[r & 3], y + dy[r & 3], &c);
}

void bubbles(vorn_bitmap& b, const vorn_color (&color)[3]) {
    const vorn_color* rings[4] = {&color[2], &color[2], &color[1], &color[0]};
    for (int p = 0; p < 4; p++) {
        uint32_t s = (uint32_t)(p * 137 + 169135679);
        for (int j = 0; j <= (b.height() - 1) / 16; j++) {
            random_reset(pattern_random);
            random_mix(pattern_random, s);
            for (int k = 0; k <= (b.width() + 15) / 16; k++) {
                const uint32_t a = random_next(pattern_random);
                const uint32_t bv = random_next(pattern_random);
                const uint32_t c = random_next(pattern_random);
                const int cx = ((k * 16 - 16) & ~15) | (int)(a & 15);
                const int cy = (j * 16) | (int)(bv & 15);
                const int r = (int)((c >> 2) & 3);
                b.DrawFilledCircle(cx, cy, r + 2, rings[p]);
                b.DrawFilledCircle(cx, cy, r + 1, &color_black);
            }
            s += (uint32_t)(p * 16 + 19753072);
        }
    }
}

} // namespace

void paint_background(vorn_bitmap& b, int style, const vorn_color (&color)[3]) {
    b.Clear(&color_black);
    switch (style) {
    case background_none:
        break;
    case background_solid:
        b.Clear(&color[2]);
        break;
    case background_maze1:
        grid_pattern(b, [&](int x, int y, uint32_t r) { segment(b, x, y, r, color[1]); });
        break;
    case background_bubbles:
        bubbles(b, color);
        break;
    case background_maze3:
        grid_pattern(b, [&](int x, int y, uint32_t r) {
            const vorn_color& c = (r & 2) ? color[1] : color[0];
            if (r & 1)
                b.DrawLine(x, y, x + grid, y + grid, &c);
            else
                b.DrawLine(x + grid, y, x, y + grid, &c);
        });
        break;
    default: // "Maze2", and any value the menu does not list
        grid_pattern(b, [&](int x, int y, uint32_t r) {
            segment(b, x, y, r, ((r >> 2) & 7) == 0 ? color[0] : color[1]);
        });
        break;
    }
}

bool background_picture::build(int cw, int ch, int style, int theme, const vorn_color (&color)[3],
                               bool force, int scale) {
    const bool same_look =
        style == built_style && theme == built_theme && image && image->scale() == scale;
    const bool fits = image && cw <= w && ch <= h;
    if (fits && same_look && !force)
        return false;
    // A picture that still fits is drawn again at its size (a new style or theme must not make it
    // grow each time); otherwise it is never smaller than the last, with room to grow.
    int new_w = w, new_h = h;
    if (!fits) {
        new_w = (std::max(cw, w) / size_step) * size_step + size_step;
        new_h = (std::max(ch, h) / size_step) * size_step + size_step;
    }
    image = std::make_unique<vorn_bitmap>(new_w, new_h, scale);
    paint_background(*image, style, color);
    w = new_w;
    h = new_h;
    built_style = style;
    built_theme = theme;
    return true;
}

logo_placement place_logo(int current_layout, int W, int H, int bw, int bh, int tw, int th) {
    const int d = std::max(bw, tw);
    const int block_h = bh + th - 5;
    const int half = d / 2;
    logo_placement p;
    switch (current_layout) {
    case 2: // left bottom: the top left corner is free
        p.logo_x = half - bw / 2;
        p.logo_y = 0;
        p.caption_x = half - tw / 2;
        p.caption_y = bh - 5;
        p.block = {0, 0, d, block_h};
        break;
    case 1: // left top: the bottom left corner
        p.logo_x = half - bw / 2;
        p.logo_y = H + 10 - bh - th;
        p.caption_x = half - tw / 2;
        p.caption_y = H - th;
        p.block = {0, H - block_h, d, block_h};
        break;
    default: // embedded: the bottom right corner
        p.logo_x = W - half - bw / 2;
        p.logo_y = H + 10 - bh - th;
        p.caption_x = W - half - tw / 2;
        p.caption_y = H - th;
        p.block = {W - d, H - block_h, d, block_h};
        break;
    }
    return p;
}

bool logo_hit(const layout_rect& r, int x, int y) {
    return x > r.x && x < r.x + r.w && y > r.y && y < r.y + r.h;
}
