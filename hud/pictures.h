// The built-in pictures decoded for drawing: a wxImage and a wxBitmap of each, kept for the run.
#pragma once

#include "hud/pictures_data.h"

class wxBitmap;
class wxImage;

// Decodes every built-in picture through the toolkit's PNG handler, registering that handler
// first when none is. Needs an initialised toolkit (the bitmaps are display objects). A picture
// that does not decode to its stated size is logged and left null; returns true when all did.
// Pictures already decoded are kept, so a second call only retries the failures.
bool decode_builtin_pictures();

// Null before decode_builtin_pictures() or when that picture failed. The objects live for the
// whole run.
const wxImage* builtin_image(builtin_picture which);
const wxBitmap* builtin_bitmap(builtin_picture which);
// The same magnified by whole pixels (nearest, never smoothed) for a screen of scale device pixels
// per pixel, and marked with that scale, so that it is drawn at the picture's size in pixels;
// scale 1 gives the picture itself. Made when first asked for and kept for the run.
const wxBitmap* builtin_bitmap(builtin_picture which, int scale);

// Decodes one PNG into image and checks it has the stated size; logs and returns false otherwise.
// The PNG handler must be registered.
bool decode_embedded_picture(const embedded_picture& picture, wxImage& image);

// The picture with this name (the names of embedded_pictures), or -1.
int builtin_picture_by_name(const char* name);
