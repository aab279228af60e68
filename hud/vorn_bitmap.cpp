// vorn_bitmap: pixel storage and the software drawing primitives.
#include "hud/vorn_bitmap.h"

#include "util/debug_log.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// A pixel is the host's 32-bit word 0xAARRGGBB, the layout of the drawing library's images, so a
// finished picture reaches the screen without a conversion.
inline uint32_t pack(int red, int green, int blue, int alpha) {
    return ((uint32_t)(uint8_t)alpha << 24) | ((uint32_t)(uint8_t)red << 16) |
           ((uint32_t)(uint8_t)green << 8) | (uint32_t)(uint8_t)blue;
}
inline uint32_t alpha_bits() {
    return pack(0, 0, 0, 255);
}
inline uint32_t load(const uint8_t* p) {
    uint32_t word;
    memcpy(&word, p, sizeof word);
    return word;
}
inline void store(uint8_t* p, uint32_t word) {
    memcpy(p, &word, sizeof word);
}
inline uint32_t color_bits(const vorn_color* c) {
    return pack(c->red, c->green, c->blue, 0);
}

constexpr int red_byte = vorn_bitmap::red_byte;
constexpr int green_byte = vorn_bitmap::green_byte;
constexpr int blue_byte = vorn_bitmap::blue_byte;
constexpr int alpha_byte = vorn_bitmap::alpha_byte;

// Sets count whole pixels, alpha included.
void fill_words(uint8_t* p, size_t count, uint32_t word) {
    for (size_t i = 0; i < count; i++)
        store(p + 4 * i, word);
}

// Sets the color bytes of count pixels and keeps their alpha.
void fill_rgb(uint8_t* p, int count, uint32_t rgb) {
    const uint32_t keep = alpha_bits();
    for (int i = 0; i < count; i++)
        store(p + 4 * i, (load(p + 4 * i) & keep) | rgb);
}

void access_failed(const char* operation) {
    vorn_log_if(log_warnings, "Error in vorn_bitmap::%s(), pixel data failed?\n", operation);
}
void access_failed(const char* operation, const char* which) {
    vorn_log_if(log_warnings, "Error in vorn_bitmap::%s(), pixel data %s failed?\n", operation,
                which);
}

// The part of a source picture of size sw x sh placed at (x, y) that lands inside a target of
// size tw x th, as target columns [x0, x1) and rows [y0, y1). Computed in 64 bits so that a
// position near the int limits cannot overflow.
struct clip_rect {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};
clip_rect clip(long long x, long long y, long long sw, long long sh, int tw, int th) {
    clip_rect r;
    r.x0 = (int)std::min<long long>(std::max<long long>(x, 0), tw);
    r.y0 = (int)std::min<long long>(std::max<long long>(y, 0), th);
    r.x1 = (int)std::max<long long>(std::min<long long>(x + sw, tw), 0);
    r.y1 = (int)std::max<long long>(std::min<long long>(y + sh, th), 0);
    return r;
}

// Orders the corners of a rectangle; false when it lies wholly outside a w x h picture.
bool order_corners(int& x0, int& y0, int& x1, int& y1, int w, int h) {
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    if (x1 < 0 || y1 < 0 || x0 >= w || y0 >= h)
        return false;
    return true;
}

// A double on its way to a pixel coordinate: truncated towards zero, held inside int.
int truncate_to_int(double v) {
    if (!(v > (double)INT_MIN))
        return INT_MIN;
    if (v >= (double)INT_MAX)
        return INT_MAX;
    return (int)v;
}

} // namespace

vorn_bitmap::vorn_bitmap() : vorn_bitmap(default_side, default_side) {}

vorn_bitmap::vorn_bitmap(int width, int height, int scale) {
    Create(width, height, scale);
}

bool vorn_bitmap::Create(int width, int height) {
    return Create(width, height, s);
}

bool vorn_bitmap::Create(int width, int height, int scale) {
    if (scale < 1 || scale > max_scale) {
        vorn_log_if(log_errors, "vorn_bitmap: refused a scale of %d.\n", scale);
        scale = 1;
        width = height = 0;
    }
    const bool size_ok =
        width > 0 && height > 0 && (long long)width * scale * height * scale <= max_pixels;
    if (!size_ok) {
        if (width > 0 && height > 0)
            vorn_log_if(log_errors, "vorn_bitmap: refused a picture of %d x %d pixels.\n", width,
                        height);
        w = h = dw = dh = 0;
        pixels.clear();
        pixels.shrink_to_fit();
    } else {
        w = width;
        h = height;
        dw = width * scale;
        dh = height * scale;
        pixels.assign((size_t)dw * (size_t)dh * 4, 0);
    }
    s = scale;
    ClearAlpha();
    return size_ok;
}

std::array<uint8_t, 4> vorn_bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h)
        return {0, 0, 0, 0};
    return device_pixel(x * s, y * s);
}

std::array<uint8_t, 4> vorn_bitmap::device_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= dw || y >= dh)
        return {0, 0, 0, 0};
    const uint8_t* p = pixels.data() + ((size_t)y * (size_t)dw + (size_t)x) * 4;
    return {p[red_byte], p[green_byte], p[blue_byte], p[alpha_byte]};
}

// The logical rectangle [x0, x1] x [y0, y1] (inclusive, inside the picture) in device pixels.
void vorn_bitmap::fill_block(int x0, int y0, int x1, int y1, uint32_t rgb) {
    const int columns = (x1 - x0 + 1) * s;
    for (int y = y0 * s; y < (y1 + 1) * s; y++)
        fill_rgb(pixels.data() + ((size_t)y * (size_t)dw + (size_t)x0 * s) * 4, columns, rgb);
}

void vorn_bitmap::SetPixel(int x, int y, const vorn_color* c) {
    if (c)
        SetPixel(x, y, c->red, c->green, c->blue);
}

void vorn_bitmap::SetPixel(int x, int y, int red, int green, int blue) {
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    fill_block(x, y, x, y, pack(red, green, blue, 0));
}

void vorn_bitmap::fill_span(int x0, int x1, int y, const vorn_color* c) {
    if (y < 0 || y >= h)
        return;
    const int a = std::max(x0, 0);
    const int b = std::min(x1, w - 1);
    if (a > b)
        return;
    fill_block(a, y, b, y, color_bits(c));
}

void vorn_bitmap::fill_column(int x, int y0, int y1, const vorn_color* c) {
    if (x < 0 || x >= w)
        return;
    const int a = std::max(y0, 0);
    const int b = std::min(y1, h - 1);
    if (a <= b)
        fill_block(x, a, x, b, color_bits(c));
}

void vorn_bitmap::DrawLine(int x0, int y0, int x1, int y1, const vorn_color* c) {
    if (!c)
        return;
    if (x0 == x1 && y0 == y1) {
        SetPixel(x0, y0, c);
        return;
    }
    // Horizontal and vertical lines plot exactly the pixels between their end points, so they
    // are clipped first instead of walked: polygon fills draw their spans this way.
    if (y0 == y1) {
        fill_span(std::min(x0, x1), std::max(x0, x1), y0, c);
        return;
    }
    if (x0 == x1) {
        fill_column(x0, std::min(y0, y1), std::max(y0, y1), c);
        return;
    }
    const long long dx = std::llabs((long long)x1 - x0);
    const long long dy = std::llabs((long long)y1 - y0);
    if (dy < dx) {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int ystep = y0 < y1 ? 1 : -1;
        long long err = dx / 2;
        int y = y0;
        for (long long x = x0; x <= x1; x++) {
            SetPixel((int)x, y, c);
            err -= dy;
            if (err < 0) {
                y += ystep;
                err += dx;
            }
        }
    } else {
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int xstep = x0 < x1 ? 1 : -1;
        long long err = dy / 2;
        int x = x0;
        for (long long y = y0; y <= y1; y++) {
            SetPixel(x, (int)y, c);
            err -= dx;
            if (err < 0) {
                x += xstep;
                err += dy;
            }
        }
    }
}

void vorn_bitmap::DrawGradientLine(int x0, int y0, int x1, int y1, const vorn_color* from,
                                   const vorn_color* to) {
    if (!from || !to)
        return;
    const long long dx = std::llabs((long long)x1 - x0);
    const long long dy = std::llabs((long long)y1 - y0);
    const bool x_major = dx > dy;
    const long long n = x_major ? dx : dy;
    const long long minor = x_major ? dy : dx;
    const int sx = x1 >= x0 ? 1 : -1;
    const int sy = y1 >= y0 ? 1 : -1;
    // 8.8 fixed point; n + 1 steps span the range, so the last pixel stops one step short.
    long long red = from->red * 256LL, green = from->green * 256LL, blue = from->blue * 256LL;
    const long long red_step = (to->red * 256LL - red) / (n + 1);
    const long long green_step = (to->green * 256LL - green) / (n + 1);
    const long long blue_step = (to->blue * 256LL - blue) / (n + 1);
    long long err = -(n / 2);
    long long x = x0, y = y0;
    for (long long i = 0; i <= n; i++) {
        SetPixel((int)x, (int)y, (int)(red >> 8), (int)(green >> 8), (int)(blue >> 8));
        red += red_step;
        green += green_step;
        blue += blue_step;
        err += minor;
        if (x_major)
            x += sx;
        else
            y += sy;
        if (err >= 0) {
            if (x_major)
                y += sy;
            else
                x += sx;
            err -= n;
        }
    }
}

namespace {

// One non-horizontal edge of the polygon outline, walked downwards one scan line at a time.
struct polygon_edge {
    int top;     // y of the upper end, then the next scan line to advance to
    int bottom;  // y of the lower end
    bool active; // set on the first scan line that reaches the edge
    double slope;
    double x;
};

// Bubble sort by x: stable (strict comparison), and the table is nearly sorted between lines.
void sort_edges(polygon_edge* edges, int n) {
    for (int i = 0; i + 1 < n; i++)
        for (int j = 0; j + 1 < n - i; j++)
            if (edges[j].x > edges[j + 1].x)
                std::swap(edges[j], edges[j + 1]);
}

vorn_point offset(const vorn_point& p, int dx, int dy) {
    // Wraps instead of overflowing for absurd offsets.
    return {(int)(unsigned)((unsigned)p.x + (unsigned)dx),
            (int)(unsigned)((unsigned)p.y + (unsigned)dy)};
}

} // namespace

void vorn_bitmap::DrawPolygon(int count, const vorn_point* points, int dx, int dy,
                              const vorn_color* outline, const vorn_color* fill) {
    if (count < polygon_min_points) {
        vorn_log_if(log_errors,
                    "Error in vorn_bitmap::DrawPolygon(), only got %d points, need a minimum of "
                    "%d.\n",
                    count, polygon_min_points);
        return;
    }
    if (count >= polygon_edge_capacity) {
        vorn_log_if(log_errors, "Error in vorn_bitmap::DrawPolygon(), got %d points, max is %d.\n",
                    count, polygon_edge_capacity);
        return;
    }
    if (!points || !outline || !fill)
        return;

    polygon_edge edges[polygon_edge_capacity];
    int n = 0;
    long long ymin = LLONG_MAX, ymax = LLONG_MIN;
    auto add_edge = [&](vorn_point a, vorn_point b) {
        if (a.y == b.y)
            return;
        if (a.y > b.y)
            std::swap(a, b);
        polygon_edge& e = edges[n++];
        e.top = a.y;
        e.bottom = b.y;
        e.active = false;
        e.slope = ((double)b.x - a.x) / ((double)b.y - a.y);
        e.x = a.x;
        ymin = std::min<long long>(ymin, e.top);
        ymax = std::max<long long>(ymax, e.bottom);
    };
    add_edge(offset(points[count - 1], dx, dy), offset(points[0], dx, dy));
    for (int i = 0; i + 1 < count; i++)
        add_edge(offset(points[i], dx, dy), offset(points[i + 1], dx, dy));
    sort_edges(edges, n);

    for (long long y = ymin; y <= ymax && n > 0; y++) {
        // An edge joins on the line of its upper end and draws from the next line on; active
        // edges pair up in x order.
        int left = -1;
        for (int i = 0; i < n; i++) {
            polygon_edge& e = edges[i];
            if (e.top > y)
                continue;
            if (!e.active) {
                e.active = true;
                continue;
            }
            if (left < 0) {
                left = i;
            } else {
                DrawLine(truncate_to_int(edges[left].x), (int)y, truncate_to_int(e.x), (int)y,
                         fill);
                left = -1;
            }
        }
        // Step to the next line: finished edges leave the table, the others move along.
        int kept = 0;
        for (int i = 0; i < n; i++) {
            polygon_edge e = edges[i];
            if (e.bottom < y + 1)
                continue;
            if (e.top < y + 1) {
                e.x += e.slope;
                e.top = (int)(y + 1);
            }
            edges[kept++] = e;
        }
        n = kept;
        sort_edges(edges, n);
    }

    const vorn_point first = offset(points[0], dx, dy);
    const vorn_point last = offset(points[count - 1], dx, dy);
    DrawLine(first.x, first.y, last.x, last.y, outline);
    for (int i = 1; i < count; i++) {
        const vorn_point a = offset(points[i], dx, dy);
        const vorn_point b = offset(points[i - 1], dx, dy);
        DrawLine(a.x, a.y, b.x, b.y, outline);
    }
}

void vorn_bitmap::Clear(const vorn_color* c) {
    if (!c)
        return;
    if (pixels.empty()) {
        access_failed("Clear");
        return;
    }
    fill_words(pixels.data(), (size_t)dw * (size_t)dh, pack(c->red, c->green, c->blue, 255));
}

void vorn_bitmap::ClearRows(int y0, int y1, const vorn_color* c) {
    if (!c)
        return;
    if (pixels.empty()) {
        access_failed("ClearRows");
        return;
    }
    y0 = std::max(y0, 0);
    y1 = std::min(y1, h - 1);
    if (y0 > y1)
        return;
    fill_words(pixels.data() + (size_t)y0 * s * (size_t)dw * 4,
               (size_t)dw * (size_t)(y1 - y0 + 1) * s, pack(c->red, c->green, c->blue, 255));
}

void vorn_bitmap::ClearAlpha() {
    if (pixels.empty()) {
        access_failed("ClearAlpha");
        return;
    }
    const uint32_t opaque = alpha_bits();
    uint8_t* p = pixels.data();
    const size_t count = (size_t)dw * (size_t)dh;
    for (size_t i = 0; i < count; i++)
        store(p + 4 * i, load(p + 4 * i) | opaque);
}

void vorn_bitmap::ScrollRows(int dy) {
    if (pixels.empty()) {
        access_failed("ScrollRows");
        return;
    }
    if (dy == 0 || dy >= h || dy <= -h)
        return;
    // Whole logical rows, each scale device rows.
    const size_t stride = (size_t)dw * 4 * s;
    const size_t moved = (size_t)(h - (dy > 0 ? dy : -dy)) * stride;
    uint8_t* base = pixels.data();
    if (dy > 0)
        memmove(base, base + (size_t)dy * stride, moved);
    else
        memmove(base + (size_t)(-dy) * stride, base, moved);
}

void vorn_bitmap::DrawFilledRectangle(int x0, int y0, int x1, int y1, const vorn_color* c) {
    if (!c)
        return;
    if (pixels.empty()) {
        access_failed("DrawFilledRectangle");
        return;
    }
    if (!order_corners(x0, y0, x1, y1, w, h))
        return;
    fill_block(std::max(x0, 0), std::max(y0, 0), std::min(x1, w - 1), std::min(y1, h - 1),
               color_bits(c));
}

void vorn_bitmap::DrawXGradientRectangle(int x0, int y0, int x1, int y1, const vorn_color* from,
                                         const vorn_color* to) {
    draw_gradient_rectangle(true, "DrawXGradientRectangle", x0, y0, x1, y1, from, to);
}

void vorn_bitmap::DrawYGradientRectangle(int x0, int y0, int x1, int y1, const vorn_color* from,
                                         const vorn_color* to) {
    draw_gradient_rectangle(false, "DrawYGradientRectangle", x0, y0, x1, y1, from, to);
}

void vorn_bitmap::draw_gradient_rectangle(bool along_x, const char* name, int x0, int y0, int x1,
                                          int y1, const vorn_color* from, const vorn_color* to) {
    if (!from || !to)
        return;
    if (pixels.empty()) {
        access_failed(name);
        return;
    }
    if (!order_corners(x0, y0, x1, y1, w, h))
        return;
    // The steps come from the whole rectangle, the walk starts at its first visible column or
    // row: a rectangle clipped at the left or top restarts its gradient at the picture's edge.
    const long long n = along_x ? (long long)x1 - x0 + 1 : (long long)y1 - y0 + 1;
    const long long red_step = (to->red * 256LL - from->red * 256LL) / (n + 1);
    const long long green_step = (to->green * 256LL - from->green * 256LL) / (n + 1);
    const long long blue_step = (to->blue * 256LL - from->blue * 256LL) / (n + 1);
    long long red = from->red * 256LL, green = from->green * 256LL, blue = from->blue * 256LL;
    const int a = std::max(x0, 0), b = std::min(x1, w - 1);
    const int top = std::max(y0, 0), bottom = std::min(y1, h - 1);
    // Device rows and columns: each logical step of the gradient is scale pixels wide.
    const size_t row_bytes = (size_t)dw * 4;
    uint8_t* first = pixels.data() + (size_t)top * s * row_bytes + (size_t)a * s * 4;
    const int columns = (b - a + 1) * s;
    if (along_x) {
        // The first visible row gets the gradient; the others copy its color bytes.
        for (int i = 0; i < columns; i += s) {
            red += red_step;
            green += green_step;
            blue += blue_step;
            const uint32_t rgb = pack((int)(red >> 8), (int)(green >> 8), (int)(blue >> 8), 0);
            fill_rgb(first + 4 * i, s, rgb);
        }
        const uint32_t keep = alpha_bits();
        for (int y = 1; y < (bottom - top + 1) * s; y++) {
            uint8_t* row = first + (size_t)y * row_bytes;
            for (int i = 0; i < columns; i++)
                store(row + 4 * i, (load(row + 4 * i) & keep) | (load(first + 4 * i) & ~keep));
        }
    } else {
        for (int y = 0; y <= bottom - top; y++) {
            red += red_step;
            green += green_step;
            blue += blue_step;
            const uint32_t rgb = pack((int)(red >> 8), (int)(green >> 8), (int)(blue >> 8), 0);
            for (int k = 0; k < s; k++)
                fill_rgb(first + ((size_t)y * s + k) * row_bytes, columns, rgb);
        }
    }
}

void vorn_bitmap::DrawFilledCircle(int cx, int cy, int radius, const vorn_color* c) {
    if (!c)
        return;
    if (pixels.empty()) {
        access_failed("DrawFilledCircle");
        return;
    }
    const long long r = std::max(radius, 0);
    if ((long long)cy - r >= h || (long long)cy + r < 0)
        return;
    // r x (r + 1) instead of r squared gives rounder small discs.
    const long long reach = r * (r + 1);
    const long long first = std::max<long long>((long long)cy - r, 0);
    const long long last = std::min<long long>((long long)cy + r, h - 1);
    for (long long y = first; y <= last; y++) {
        const long long d = y - cy;
        const long long span = (long long)std::sqrt((double)std::max<long long>(0, reach - d * d));
        if ((long long)cx - span >= w || (long long)cx + span < 0)
            continue;
        fill_span((int)std::max<long long>((long long)cx - span, 0),
                  (int)std::min<long long>((long long)cx + span, w - 1), (int)y, c);
    }
}

void vorn_bitmap::DrawFrame(const vorn_color* c, int width, int height) {
    if (!c)
        return;
    DrawLine(0, 1, 0, height - 1, c);
    DrawLine(1, 0, width - 1, 0, c);
    DrawLine(width - 1, 1, width - 1, height - 1, c);
    DrawLine(1, height - 1, width - 1, height - 1, c);
    SetPixel(0, 0, &color_black);
    SetPixel(width - 1, 0, &color_black);
    SetPixel(0, height - 1, &color_black);
    SetPixel(width - 1, height - 1, &color_black);
}

void vorn_bitmap::DrawEdges(int width, int height, int flags, const vorn_color* c) {
    const vorn_color* light = c ? c : &color_white;
    const vorn_color* shade = c ? c : &color_grey;
    if (flags & edge_left) {
        DrawLine(0, 0, 0, height - 1, light);
        DrawLine(1, 0, 1, height - 1, shade);
    }
    if (flags & edge_right) {
        DrawLine(width - 1, 0, width - 1, height - 1, light);
        DrawLine(width - 2, 0, width - 2, height - 1, light);
    }
    if (flags & edge_top)
        DrawLine(0, 0, width - 1, 0, light);
    if (flags & edge_bottom)
        DrawLine(0, height - 1, width - 1, height - 1, light);
}

void vorn_bitmap::DrawBitmap(const vorn_bitmap& src, int x, int y) {
    if (pixels.empty()) {
        access_failed("DrawBitmap", "dest");
        return;
    }
    if (src.pixels.empty()) {
        access_failed("DrawBitmap", "src");
        return;
    }
    const long long ox = (long long)x * s, oy = (long long)y * s;
    const clip_rect r = clip(ox, oy, (long long)src.w * s, (long long)src.h * s, dw, dh);
    if (r.empty())
        return;
    const uint32_t keep = alpha_bits();
    const int columns = r.x1 - r.x0;
    for (int ty = r.y0; ty < r.y1; ty++) {
        uint8_t* d = pixels.data() + ((size_t)ty * (size_t)dw + (size_t)r.x0) * 4;
        if (src.s == s) {
            const uint8_t* from = src.device_row(ty - oy) + (size_t)(r.x0 - ox) * 4;
            for (int i = 0; i < columns; i++)
                store(d + 4 * i, (load(d + 4 * i) & keep) | (load(from + 4 * i) & ~keep));
            continue;
        }
        const uint8_t* from = src.device_row((ty - oy) * src.s / s);
        for (int i = 0; i < columns; i++) {
            const uint8_t* p = from + (size_t)((r.x0 + i - ox) * src.s / s) * 4;
            store(d + 4 * i, (load(d + 4 * i) & keep) | (load(p) & ~keep));
        }
    }
}

void vorn_bitmap::DrawBitmapNukeAlpha(const vorn_bitmap& src, int x, int y) {
    if (pixels.empty()) {
        access_failed("DrawBitmapNukeAlpha", "dest");
        return;
    }
    if (src.pixels.empty()) {
        access_failed("DrawBitmapNukeAlpha", "src");
        return;
    }
    const long long ox = (long long)x * s, oy = (long long)y * s;
    const clip_rect r = clip(ox, oy, (long long)src.w * s, (long long)src.h * s, dw, dh);
    if (r.empty())
        return;
    const int columns = r.x1 - r.x0;
    for (int ty = r.y0; ty < r.y1; ty++) {
        uint8_t* d = pixels.data() + ((size_t)ty * (size_t)dw + (size_t)r.x0) * 4;
        const uint8_t* from = src.device_row((ty - oy) * src.s / s);
        for (int i = 0; i < columns; i++, d += 4) {
            const uint8_t* p = from + (size_t)((r.x0 + i - ox) * src.s / s) * 4;
            const unsigned alpha = p[alpha_byte];
            d[red_byte] = (uint8_t)((p[red_byte] * alpha) >> 8);
            d[green_byte] = (uint8_t)((p[green_byte] * alpha) >> 8);
            d[blue_byte] = (uint8_t)((p[blue_byte] * alpha) >> 8);
        }
    }
}

namespace {

bool glyph_ok(const glyph& g) {
    return g.width > 0 && g.height > 0 && g.coverage.size() >= (size_t)g.width * (size_t)g.height;
}

// Color arithmetic on the ints as given, in 64 bits so that odd color values cannot overflow.
inline uint8_t blend(long long ink, long long paper, int k) {
    return (uint8_t)((paper * (255 - k) + ink * k) / 256);
}

inline bool is_byte_color(const vorn_color* c) {
    return (unsigned)c->red <= 255 && (unsigned)c->green <= 255 && (unsigned)c->blue <= 255;
}

} // namespace

// The picture a glyph is drawn from at this picture's scale and how many device pixels each of its
// pixels covers: the glyph itself at scale 1, its device glyph where the font has one for this
// scale, else the glyph magnified by whole pixels.
const glyph& vorn_bitmap::glyph_source(const glyph& g, int* magnify) const {
    *magnify = 1;
    if (s == 1)
        return g;
    if (g.device && g.device_scale == s && glyph_ok(*g.device))
        return *g.device;
    *magnify = s;
    return g;
}

// Blends coverage k of the glyph src over the device pixels from (ox, oy): with a paper color,
// bg where k is 0 and (bg x (255 - k) + fg x k) / 256 elsewhere; without one, the transparent
// blend over what is there where k > 0. Each coverage pixel covers magnify x magnify pixels.
void vorn_bitmap::blend_glyph(const glyph& src, int magnify, long long ox, long long oy,
                              const vorn_color* fg, const vorn_color* bg) {
    const clip_rect r =
        clip(ox, oy, (long long)src.width * magnify, (long long)src.height * magnify, dw, dh);
    if (r.empty())
        return;
    const uint32_t keep = alpha_bits();
    const uint32_t paper = bg ? color_bits(bg) : 0;
    const int columns = r.x1 - r.x0;
    for (int ty = r.y0; ty < r.y1; ty++) {
        uint8_t* d = pixels.data() + ((size_t)ty * (size_t)dw + (size_t)r.x0) * 4;
        const uint8_t* k = src.coverage.data() + (size_t)((ty - oy) / magnify) * (size_t)src.width;
        const long long first = r.x0 - ox;
        for (int i = 0; i < columns; i++, d += 4) {
            const int coverage = magnify == 1 ? k[first + i] : k[(first + i) / magnify];
            if (coverage == 0) {
                if (bg)
                    store(d, (load(d) & keep) | paper);
                continue;
            }
            if (bg) {
                d[red_byte] = blend(fg->red, bg->red, coverage);
                d[green_byte] = blend(fg->green, bg->green, coverage);
                d[blue_byte] = blend(fg->blue, bg->blue, coverage);
            } else {
                d[red_byte] = blend(fg->red, d[red_byte], coverage);
                d[green_byte] = blend(fg->green, d[green_byte], coverage);
                d[blue_byte] = blend(fg->blue, d[blue_byte], coverage);
            }
        }
    }
}

void vorn_bitmap::DrawTextGlyph(const glyph& g, int x, int y, const vorn_color* fg,
                                const vorn_color* bg) {
    if (!fg || !bg)
        return;
    if (pixels.empty()) {
        access_failed("DrawTextGlyph", "dest");
        return;
    }
    if (!glyph_ok(g)) {
        access_failed("DrawTextGlyph", "src");
        return;
    }
    int magnify = 1;
    const glyph& src = glyph_source(g, &magnify);
    blend_glyph(src, magnify, (long long)x * s, (long long)y * s, fg, bg);
}

void vorn_bitmap::DrawTextGlyphTransparent(const glyph& g, int x, int y, const vorn_color* fg) {
    if (!fg)
        return;
    if (pixels.empty()) {
        access_failed("DrawTextGlyphTransparent", "dest");
        return;
    }
    if (!glyph_ok(g)) {
        access_failed("DrawTextGlyphTransparent", "src");
        return;
    }
    int magnify = 1;
    const glyph& src = glyph_source(g, &magnify);
    blend_glyph(src, magnify, (long long)x * s, (long long)y * s, fg, nullptr);
}

void vorn_bitmap::DrawText(const glyph_table& font, const char* text, int x, int y,
                           const vorn_color* fg, const vorn_color* bg) {
    if (!text || !fg || !bg || x > w || y > h)
        return;
    long long pen = x;
    for (const char* p = text; *p && pen <= INT_MAX; p++) {
        if (const glyph* g = font.lookup((unsigned char)*p)) {
            DrawTextGlyph(*g, (int)pen, y, fg, bg);
            pen += g->width;
        }
    }
}

void vorn_bitmap::DrawTextTransparent(const glyph_table& font, const char* text, int x, int y,
                                      const vorn_color* fg) {
    if (!text || !fg || x > w || y > h)
        return;
    // Glyphs wholly inside the picture in an ordinary color (nearly all of them) are blended
    // here directly; the rest take the checked path of a single glyph.
    const bool direct = !pixels.empty() && is_byte_color(fg) && y >= 0;
    const size_t stride = (size_t)dw * 4;
    long long pen = x;
    for (const char* p = text; *p && pen <= INT_MAX; p++) {
        const glyph* g = font.lookup((unsigned char)*p);
        if (!g)
            continue;
        int magnify = 1;
        const glyph& src = glyph_source(*g, &magnify);
        if (direct && magnify == 1 && src.ink_listed && pen >= 0 && pen + g->width <= w &&
            (long long)y + g->height <= h) {
            uint8_t* origin = pixels.data() + (size_t)y * s * stride + (size_t)pen * s * 4;
            const unsigned red = (unsigned)fg->red, green = (unsigned)fg->green,
                           blue = (unsigned)fg->blue;
            for (const glyph::ink_pixel& ink : src.ink) {
                uint8_t* d = origin + ink.row * stride + (size_t)ink.column * 4;
                const unsigned coverage = ink.coverage, paper_part = 255u - coverage;
                d[red_byte] = (uint8_t)((d[red_byte] * paper_part + red * coverage) >> 8);
                d[green_byte] = (uint8_t)((d[green_byte] * paper_part + green * coverage) >> 8);
                d[blue_byte] = (uint8_t)((d[blue_byte] * paper_part + blue * coverage) >> 8);
            }
        } else {
            DrawTextGlyphTransparent(*g, (int)pen, y, fg);
        }
        pen += g->width;
    }
}
