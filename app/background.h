// The main window's background without a display: the patterned picture behind the panels, kept
// per size and style, and where the logo with the web address goes.
#pragma once

#include "app/layout.h"
#include "hud/vorn_bitmap.h"

#include <memory>

enum background_style {
    background_none = 0,
    background_solid = 1,
    background_maze1 = 2,
    background_maze2 = 3,
    background_bubbles = 4,
    background_maze3 = 5,
};

// Fills a black picture with a style's pattern in the theme's three colors (color[0..2] are the
// theme record's colors 1..3). Every row reseeds the pattern generator, so a picture of the same
// size and style is the same on every run.
void paint_background(vorn_bitmap& picture, int style, const vorn_color (&color)[3]);

class background_picture {
  public:
    // The picture grows in steps of this many pixels so that small resizes keep it.
    static constexpr int size_step = 256;

    // Keeps the picture when it still fits the client area and was built for this style and
    // color theme (force: never). A new picture keeps the size of one that still fits; otherwise
    // it is never smaller than the last and grows to the next step beyond the client area.
    // The picture has the given scale (device pixels per pixel; a new scale builds it anew).
    // Returns true when it built a new one.
    bool build(int client_w, int client_h, int style, int theme, const vorn_color (&color)[3],
               bool force, int scale = 1);

    // Null before the first build.
    const vorn_bitmap* picture() const { return image.get(); }
    int width() const { return w; }
    int height() const { return h; }

  private:
    std::unique_ptr<vorn_bitmap> image;
    int w = -1, h = -1;
    int built_style = -1, built_theme = -1;
};

// Where the logo, its caption and the clickable block go for the window's layout.
struct logo_placement {
    int logo_x = 0, logo_y = 0;
    int caption_x = 0, caption_y = 0;
    layout_rect block;
};
logo_placement place_logo(int current_layout, int client_w, int client_h, int logo_w, int logo_h,
                          int caption_w, int caption_h);
// A point strictly inside the block (its edges do not count).
bool logo_hit(const layout_rect& block, int x, int y);
