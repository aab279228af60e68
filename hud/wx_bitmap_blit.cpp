// bitmap_blitter: copying vorn_bitmap pixels into a cached toolkit bitmap for the final blit.
#include "hud/wx_bitmap_blit.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

#include <cstring>

bool bitmap_blitter::update(const vorn_bitmap& picture) {
    const int w = picture.width(), h = picture.height();
    if (!picture.IsOk())
        return false;
    if (!cached.IsOk() || cached.GetWidth() != w || cached.GetHeight() != h) {
        cached = wxBitmap();
        if (!cached.Create(w, h, 32))
            return false;
        created++;
    }
    wxAlphaPixelData data(cached);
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

bool bitmap_blitter::blit(wxDC& dc, const vorn_bitmap& picture, int x, int y) {
    if (!update(picture))
        return false;
    dc.DrawBitmap(cached, x, y, false);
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
