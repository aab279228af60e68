// The built-in pictures decoded once at start-up into toolkit images and bitmaps.
#include "hud/pictures.h"

#include "hud/vorn_bitmap.h"
#include "util/debug_log.h"

#include <cstring>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace {

// Made once and never freed: panels hold on to them until the process ends, and toolkit objects
// must not be destroyed by static destructors after the toolkit has shut down.
wxImage* images[builtin_picture_count];
wxBitmap* bitmaps[builtin_picture_count];
// Magnified copies for screens of more device pixels per pixel, made when first asked for.
wxBitmap* magnified[builtin_picture_count][vorn_bitmap::max_scale + 1];

bool in_range(builtin_picture which) {
    return which >= 0 && which < builtin_picture_count;
}

} // namespace

bool decode_embedded_picture(const embedded_picture& picture, wxImage& image) {
    wxMemoryInputStream stream(picture.png, picture.size);
    bool ok;
    {
        // The toolkit would report a broken file in a message box; the debug log is our channel.
        wxLogNull quiet;
        ok = image.LoadFile(stream, wxBITMAP_TYPE_PNG);
    }
    if (ok && image.GetWidth() == picture.width && image.GetHeight() == picture.height)
        return true;
    vorn_log_if(log_errors, "Error in decode_embedded_picture() - picture '%s' did not decode.\n",
                picture.name);
    image.Destroy();
    return false;
}

bool decode_builtin_pictures() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    bool all = true;
    for (int i = 0; i < builtin_picture_count; ++i) {
        if (images[i])
            continue;
        wxImage image;
        if (!decode_embedded_picture(embedded_pictures[i], image)) {
            all = false;
            continue;
        }
        images[i] = new wxImage(image);
        bitmaps[i] = new wxBitmap(image, 32);
    }
    return all;
}

const wxImage* builtin_image(builtin_picture which) {
    return in_range(which) ? images[which] : nullptr;
}

const wxBitmap* builtin_bitmap(builtin_picture which) {
    return in_range(which) ? bitmaps[which] : nullptr;
}

const wxBitmap* builtin_bitmap(builtin_picture which, int scale) {
    if (scale <= 1 || scale > vorn_bitmap::max_scale)
        return builtin_bitmap(which);
    if (!in_range(which) || !images[which])
        return nullptr;
    wxBitmap*& copy = magnified[which][scale];
    if (!copy) {
        // Pixel art: every pixel becomes a block, never a smoothed blend of its neighbours.
        const wxImage& image = *images[which];
        copy = new wxBitmap(image.Scale(image.GetWidth() * scale, image.GetHeight() * scale,
                                        wxIMAGE_QUALITY_NEAREST),
                            32, scale);
    }
    return copy;
}

int builtin_picture_by_name(const char* name) {
    if (!name)
        return -1;
    for (int i = 0; i < builtin_picture_count; ++i)
        if (strcmp(embedded_pictures[i].name, name) == 0)
            return i;
    return -1;
}
