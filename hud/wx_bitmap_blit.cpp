// bitmap_blitter: copying the changed part of a vorn_bitmap into a cached native image for the
// final blit, and the toolkit-bitmap path for device contexts without one.
#include "hud/wx_bitmap_blit.h"

#include "util/debug_log.h"

#include <cairo.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

#include <cstring>

// Our pixel words are the drawing library's 24-bit image layout (0x__RRGGBB in a host word; the
// top byte, our alpha, is ignored by it), so a blit copies rows as they are.

bitmap_blitter::~bitmap_blitter() {
    if (cache)
        cairo_surface_destroy(cache);
}

bool bitmap_blitter::fit_cache(int width, int height, int scale) {
    if (cache && cairo_image_surface_get_width(cache) == width &&
        cairo_image_surface_get_height(cache) == height && scale == cache_scale)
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
    // The image is in device pixels; at the screen's scale it covers the picture's size, so the
    // toolkit's scaled context copies it pixel for pixel instead of stretching it.
    cairo_surface_set_device_scale(cache, scale, scale);
    cache_scale = scale;
    created++;
    return true;
}

bool bitmap_blitter::update(const vorn_bitmap& picture) {
    return update(picture, wxRect(0, 0, picture.width(), picture.height()));
}

bool bitmap_blitter::update(const vorn_bitmap& picture, const wxRect& area) {
    if (!picture.IsOk() ||
        !fit_cache(picture.device_width(), picture.device_height(), picture.scale()))
        return false;
    const wxRect logical = area.Intersect(wxRect(0, 0, picture.width(), picture.height()));
    if (logical.IsEmpty())
        return true;
    const int k = picture.scale();
    const wxRect r(logical.x * k, logical.y * k, logical.width * k, logical.height * k);
    // The library may still hold pending drawing of its own on the image; it must land first.
    cairo_surface_flush(cache);
    uint8_t* base = cairo_image_surface_get_data(cache);
    const int cache_stride = cairo_image_surface_get_stride(cache);
    const size_t src_stride = (size_t)picture.device_stride();
    const uint8_t* src = picture.data() + (size_t)r.y * src_stride + (size_t)r.x * 4;
    uint8_t* dst = base + (size_t)r.y * (size_t)cache_stride + (size_t)r.x * 4;
    const size_t row_bytes = (size_t)r.width * 4;
    for (int row = 0; row < r.height; row++) {
        memcpy(dst, src, row_bytes);
        src += src_stride;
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
    vorn_bitmap out(w / cache_scale, h / cache_scale, cache_scale);
    if (!out.IsOk())
        return out;
    const uint8_t* row = cairo_image_surface_get_data(cache);
    const int cache_stride = cairo_image_surface_get_stride(cache);
    const size_t out_stride = (size_t)out.device_stride();
    for (int y = 0; y < h; y++, row += cache_stride)
        memcpy(out.data() + (size_t)y * out_stride, row, out_stride);
    // The library's unused byte says nothing; what reached the screen is opaque.
    out.ClearAlpha();
    return out;
}

bool bitmap_blitter::update_bitmap(const vorn_bitmap& picture) {
    // Device pixels, marked with the picture's scale so that DrawBitmap places them 1:1.
    const int w = picture.device_width(), h = picture.device_height();
    if (!picture.IsOk())
        return false;
    if (!fallback.IsOk() || fallback.GetWidth() != w || fallback.GetHeight() != h ||
        fallback.GetScaleFactor() != picture.scale()) {
        fallback = wxBitmap();
        if (!fallback.Create(w, h, 32))
            return false;
        fallback.SetScaleFactor(picture.scale());
    }
    wxAlphaPixelData data(fallback);
    if (!data)
        return false;
    using format = wxAlphaPixelFormat;
    // Where the toolkit keeps the same byte order as we do, rows are copied whole.
    constexpr bool same_layout = format::SizePixel == 4 && format::RED == vorn_bitmap::red_byte &&
                                 format::GREEN == vorn_bitmap::green_byte &&
                                 format::BLUE == vorn_bitmap::blue_byte &&
                                 format::ALPHA == vorn_bitmap::alpha_byte;
    wxAlphaPixelData::Iterator row(data);
    const uint8_t* src = picture.data();
    for (int y = 0; y < h; y++, src += picture.device_stride()) {
        if (same_layout) {
            memcpy(row.m_ptr, src, (size_t)picture.device_stride());
        } else {
            wxAlphaPixelData::Iterator p = row;
            for (int x = 0; x < w; x++, ++p) {
                const uint8_t* s = src + 4 * x;
                p.Red() = s[vorn_bitmap::red_byte];
                p.Green() = s[vorn_bitmap::green_byte];
                p.Blue() = s[vorn_bitmap::blue_byte];
                p.Alpha() = s[vorn_bitmap::alpha_byte];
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
        p[vorn_bitmap::red_byte] = rgb[3 * i];
        p[vorn_bitmap::green_byte] = rgb[3 * i + 1];
        p[vorn_bitmap::blue_byte] = rgb[3 * i + 2];
        p[vorn_bitmap::alpha_byte] = alpha ? alpha[i] : 255;
    }
    return out;
}

vorn_bitmap vorn_bitmap_from_bitmap(const wxBitmap& bitmap) {
    if (!bitmap.IsOk())
        return vorn_bitmap(0, 0);
    return vorn_bitmap_from_image(bitmap.ConvertToImage());
}
