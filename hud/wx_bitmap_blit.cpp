// bitmap_blitter: converting the changed part of a vorn_bitmap into a cached native image for the
// final blit, and the toolkit-bitmap path for device contexts without one.
#include "hud/wx_bitmap_blit.h"

#include "util/debug_log.h"

#include <cairo.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

#include <cstring>

namespace {

// The byte the drawing library ignores in a 24-bit image; kept at 255 so that a read-back has the
// alpha of an opaque picture.
constexpr uint32_t native_unused = 0xFF000000u;

// Red, green, blue, alpha bytes to the native word 0x__RRGGBB. Whole words are read where the host
// is little-endian (alpha in the top byte), which the compiler turns into a few vector shifts.
inline void to_native_row(const uint8_t* src, uint32_t* dst, int count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (int i = 0; i < count; i++) {
        uint32_t s;
        memcpy(&s, src + 4 * i, 4);
        dst[i] = native_unused | ((s & 0xFFu) << 16) | (s & 0xFF00u) | ((s >> 16) & 0xFFu);
    }
#else
    for (int i = 0; i < count; i++) {
        const uint8_t* s = src + 4 * i;
        dst[i] = native_unused | ((uint32_t)s[0] << 16) | ((uint32_t)s[1] << 8) | s[2];
    }
#endif
}

} // namespace

bitmap_blitter::~bitmap_blitter() {
    if (cache)
        cairo_surface_destroy(cache);
}

bool bitmap_blitter::fit_cache(int width, int height) {
    if (cache && cairo_image_surface_get_width(cache) == width &&
        cairo_image_surface_get_height(cache) == height)
        return true;
    if (cache)
        cairo_surface_destroy(cache);
    cache = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(cache) != CAIRO_STATUS_SUCCESS) {
        vorn_log_if(log_errors, "bitmap_blitter: no %d x %d image for the blit: %s\n", width,
                    height, cairo_status_to_string(cairo_surface_status(cache)));
        cairo_surface_destroy(cache);
        cache = nullptr;
        return false;
    }
    created++;
    return true;
}

bool bitmap_blitter::update(const vorn_bitmap& picture) {
    return update(picture, wxRect(0, 0, picture.width(), picture.height()));
}

bool bitmap_blitter::update(const vorn_bitmap& picture, const wxRect& area) {
    if (!picture.IsOk() || !fit_cache(picture.width(), picture.height()))
        return false;
    const wxRect r = area.Intersect(wxRect(0, 0, picture.width(), picture.height()));
    if (r.IsEmpty())
        return true;
    // The library may still hold pending drawing of its own on the image; it must land first.
    cairo_surface_flush(cache);
    uint8_t* base = cairo_image_surface_get_data(cache);
    const int cache_stride = cairo_image_surface_get_stride(cache);
    const uint8_t* src = picture.data() + (size_t)r.y * (size_t)picture.stride() + (size_t)r.x * 4;
    uint8_t* dst = base + (size_t)r.y * (size_t)cache_stride + (size_t)r.x * 4;
    for (int row = 0; row < r.height; row++) {
        to_native_row(src, reinterpret_cast<uint32_t*>(dst), r.width);
        src += picture.stride();
        dst += cache_stride;
    }
    cairo_surface_mark_dirty_rectangle(cache, r.x, r.y, r.width, r.height);
    return true;
}

bool bitmap_blitter::blit(wxDC& dc, const vorn_bitmap& picture, int x, int y) {
    return blit(dc, picture, wxRect(0, 0, picture.width(), picture.height()), x, y);
}

bool bitmap_blitter::blit(wxDC& dc, const vorn_bitmap& picture, const wxRect& area, int x, int y) {
    if (!picture.IsOk())
        return false;
    cairo_t* cr = dc.GetImpl() ? static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext()) : nullptr;
    if (!cr)
        return blit_through_bitmap(dc, picture, x, y);
    if (!update(picture, area))
        return false;
    const wxRect r = area.Intersect(wxRect(0, 0, picture.width(), picture.height()));
    if (r.IsEmpty())
        return true;
    // The context belongs to the device context, which keeps its own settings in it.
    cairo_save(cr);
    cairo_set_source_surface(cr, cache, x, y);
    // The image is opaque: copying rather than blending lets the library write it straight into
    // the target.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x + r.x, y + r.y, r.width, r.height);
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

vorn_bitmap bitmap_blitter::shown() const {
    if (!cache)
        return vorn_bitmap(0, 0);
    cairo_surface_flush(cache);
    const int w = cairo_image_surface_get_width(cache), h = cairo_image_surface_get_height(cache);
    vorn_bitmap out(w, h);
    if (!out.IsOk())
        return out;
    const uint8_t* row = cairo_image_surface_get_data(cache);
    uint8_t* p = out.data();
    for (int y = 0; y < h; y++, row += cairo_image_surface_get_stride(cache)) {
        for (int x = 0; x < w; x++, p += 4) {
            uint32_t v;
            memcpy(&v, row + 4 * x, 4);
            p[0] = (uint8_t)(v >> 16);
            p[1] = (uint8_t)(v >> 8);
            p[2] = (uint8_t)v;
            p[3] = 255;
        }
    }
    return out;
}

bool bitmap_blitter::update_bitmap(const vorn_bitmap& picture) {
    const int w = picture.width(), h = picture.height();
    if (!picture.IsOk())
        return false;
    if (!fallback.IsOk() || fallback.GetWidth() != w || fallback.GetHeight() != h) {
        fallback = wxBitmap();
        if (!fallback.Create(w, h, 32))
            return false;
    }
    wxAlphaPixelData data(fallback);
    if (!data)
        return false;
    using format = wxAlphaPixelFormat;
    // Where the toolkit keeps the same byte order as we do, rows are copied whole.
    constexpr bool same_layout = format::SizePixel == 4 && format::RED == 0 && format::GREEN == 1 &&
                                 format::BLUE == 2 && format::ALPHA == 3;
    wxAlphaPixelData::Iterator row(data);
    const uint8_t* src = picture.data();
    for (int y = 0; y < h; y++, src += picture.stride()) {
        if (same_layout) {
            memcpy(row.m_ptr, src, (size_t)picture.stride());
        } else {
            wxAlphaPixelData::Iterator p = row;
            for (int x = 0; x < w; x++, ++p) {
                p.Red() = src[4 * x];
                p.Green() = src[4 * x + 1];
                p.Blue() = src[4 * x + 2];
                p.Alpha() = src[4 * x + 3];
            }
        }
        row.OffsetY(data, 1);
    }
    return true;
}

bool bitmap_blitter::blit_through_bitmap(wxDC& dc, const vorn_bitmap& picture, int x, int y) {
    if (!update_bitmap(picture))
        return false;
    dc.DrawBitmap(fallback, x, y, false);
    return true;
}

vorn_bitmap vorn_bitmap_from_image(const wxImage& image) {
    if (!image.IsOk())
        return vorn_bitmap(0, 0);
    vorn_bitmap out(image.GetWidth(), image.GetHeight());
    if (!out.IsOk())
        return out;
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    uint8_t* p = out.data();
    const size_t count = (size_t)out.width() * (size_t)out.height();
    for (size_t i = 0; i < count; i++, p += 4) {
        p[0] = rgb[3 * i];
        p[1] = rgb[3 * i + 1];
        p[2] = rgb[3 * i + 2];
        p[3] = alpha ? alpha[i] : 255;
    }
    return out;
}

vorn_bitmap vorn_bitmap_from_bitmap(const wxBitmap& bitmap) {
    if (!bitmap.IsOk())
        return vorn_bitmap(0, 0);
    return vorn_bitmap_from_image(bitmap.ConvertToImage());
}
