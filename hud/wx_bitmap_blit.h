// bitmap_blitter: puts a finished vorn_bitmap on a toolkit device context through one cached
// toolkit bitmap, and conversions of toolkit pictures into vorn_bitmaps.
#pragma once

#include "hud/vorn_bitmap.h"

#include <wx/bitmap.h>

class wxDC;
class wxImage;

// One per window: the cached bitmap is recreated only when the picture's size changes, so a
// steady repaint copies pixels and allocates nothing.
class bitmap_blitter {
  public:
    // Copies picture into the cached bitmap and draws it on dc with its top-left corner at
    // (x, y). Returns false, drawing nothing, for an empty picture or refused pixel access.
    bool blit(wxDC& dc, const vorn_bitmap& picture, int x = 0, int y = 0);
    // The copy step alone: afterwards bitmap() shows picture, alpha included.
    bool update(const vorn_bitmap& picture);

    const wxBitmap& bitmap() const { return cached; }
    // How often the cached bitmap was created.
    int creations() const { return created; }

  private:
    wxBitmap cached;
    int created = 0;
};

// Deep copies of toolkit pictures: color bytes and the image's alpha (255 where it has none; a
// mask color is not turned into alpha). A picture that is not ok gives an empty vorn_bitmap.
vorn_bitmap vorn_bitmap_from_image(const wxImage& image);
vorn_bitmap vorn_bitmap_from_bitmap(const wxBitmap& bitmap);
