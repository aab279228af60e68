// bitmap_blitter: puts a finished vorn_bitmap on a toolkit device context through one cached
// image in the display's own pixel format, and conversions of toolkit pictures into vorn_bitmaps.
#pragma once

#include "hud/vorn_bitmap.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

class wxDC;
class wxImage;
// The graphics library's own declaration, so that users of this header need not its headers.
typedef struct _cairo_surface cairo_surface_t;

// One per window. The cached image is a 32-bit image surface of the drawing library under the
// toolkit (blue, green, red, unused byte in memory on little-endian hosts): the layout the X server
// takes for a 24-bit display, and the layout of our own pixels, so neither the blit nor putting it
// on screen converts anything. A blit copies only the rows of the rectangle that is to reach the
// screen; the rest of the cache keeps what earlier blits put there. The cache is recreated only
// when the picture's size changes, so a steady repaint copies pixels and allocates nothing.
//
// Back buffers are opaque (every primitive keeps alpha at 255), so alpha is not carried over: the
// screen shows the color bytes of every pixel as they are.
class bitmap_blitter {
  public:
    bitmap_blitter() = default;
    ~bitmap_blitter();
    bitmap_blitter(const bitmap_blitter&) = delete;
    bitmap_blitter& operator=(const bitmap_blitter&) = delete;

    // Draws the whole picture on dc with its top-left corner at (x, y). Returns false, drawing
    // nothing, for an empty picture or a cache that could not be created.
    bool blit(wxDC& dc, const vorn_bitmap& picture, int x = 0, int y = 0);
    // Draws only area (picture coordinates, clipped to the picture) of the picture; an area that
    // misses the picture draws nothing and is no failure. A dc without a drawing-library context
    // (a printer, say) gets the whole picture through a toolkit bitmap instead.
    bool blit(wxDC& dc, const vorn_bitmap& picture, const wxRect& area, int x, int y);
    // The copy step alone: afterwards shown() holds area (default: all) of picture.
    bool update(const vorn_bitmap& picture);
    bool update(const vorn_bitmap& picture, const wxRect& area);

    // The cache read back in our byte order (alpha 255): what the last blits put on screen. Empty
    // before the first one.
    vorn_bitmap shown() const;
    cairo_surface_t* surface() const { return cache; }
    // How often the cache was created.
    int creations() const { return created; }

    // The path for device contexts without a drawing-library context: the whole picture copied
    // into a 32-bit toolkit bitmap, alpha included, and drawn with DrawBitmap, which converts it
    // again on every draw. Kept callable so that the two can be measured against each other.
    bool blit_through_bitmap(wxDC& dc, const vorn_bitmap& picture, int x = 0, int y = 0);
    bool update_bitmap(const vorn_bitmap& picture);
    const wxBitmap& bitmap() const { return fallback; }

  private:
    bool fit_cache(int width, int height, int scale);

    cairo_surface_t* cache = nullptr;
    int cache_scale = 1;
    int created = 0;
    wxBitmap fallback;
};

// Deep copies of toolkit pictures: color bytes and the image's alpha (255 where it has none; a
// mask color is not turned into alpha). A picture that is not ok gives an empty vorn_bitmap.
vorn_bitmap vorn_bitmap_from_image(const wxImage& image);
vorn_bitmap vorn_bitmap_from_bitmap(const wxBitmap& bitmap);
