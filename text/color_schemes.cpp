// ANSI color schemes: the four built-in tables and the one that is active for new text.
#include "text/color_schemes.h"

namespace {

// Entry order is the order lookups walk; white comes first because it is by far the most used.
const color_scheme schemes[color_scheme_count] = {
    {"default",
     {{ansi_code_white, 0x606060, 0xA0A0A0, 0xFFFFFF},
      {ansi_code_red, 0x550000, 0xAA0000, 0xFF5555},
      {ansi_code_yellow, 0x774000, 0xAA8800, 0xFFFF55},
      {ansi_code_green, 0x005500, 0x00AA00, 0x55FF55},
      {ansi_code_cyan, 0x008060, 0x0080AA, 0x40FFFF},
      {ansi_code_blue, 0x000088, 0x0000CC, 0x5050FF},
      {ansi_code_purple, 0x550088, 0xAA00CC, 0xFF40FF},
      {ansi_code_default, 0x606060, 0xA0A0A0, 0xFFFFFF}}},
    {"bright",
     {{ansi_code_white, 0x404040, 0xCCCCCC, 0xFFFFFF},
      {ansi_code_red, 0x800000, 0xCC0000, 0xFF8080},
      {ansi_code_yellow, 0x808000, 0xCCCC00, 0xFFFF80},
      {ansi_code_green, 0x008000, 0x00CC00, 0x80FF80},
      {ansi_code_cyan, 0x008080, 0x00CCCC, 0x80FFFF},
      {ansi_code_blue, 0x000080, 0x0000CC, 0x8080FF},
      {ansi_code_purple, 0x800080, 0xCC00CC, 0xFF80FF},
      {ansi_code_default, 0x404040, 0xCCCCCC, 0xFFFFFF}}},
    {"ZMud-style",
     {{ansi_code_white, 0x404040, 0x808080, 0xFFFFFF},
      {ansi_code_red, 0x400000, 0x800000, 0xFF0000},
      {ansi_code_yellow, 0x404000, 0x808000, 0xFFFF00},
      {ansi_code_green, 0x008000, 0x00B300, 0x00FF00},
      {ansi_code_cyan, 0x004040, 0x008080, 0x00FFFF},
      {ansi_code_blue, 0x000040, 0x000080, 0x0000FF},
      {ansi_code_purple, 0x400040, 0x800080, 0xFF00FF},
      {ansi_code_default, 0x404040, 0x808080, 0xFFFFFF}}},
    // Bright white darker than normal white is this scheme's look, not a slip.
    {"GMud-style",
     {{ansi_code_white, 0x404040, 0xFFFFFF, 0x808080},
      {ansi_code_red, 0x400000, 0x800000, 0xFF0000},
      {ansi_code_yellow, 0x404000, 0x808000, 0xFFFF00},
      {ansi_code_green, 0x008000, 0x00B300, 0x00FF00},
      {ansi_code_cyan, 0x004040, 0x008080, 0x00FFFF},
      {ansi_code_blue, 0x000040, 0x000080, 0x0000FF},
      {ansi_code_purple, 0x400040, 0x800080, 0xFF00FF},
      {ansi_code_default, 0x404040, 0xFFFFFF, 0x808080}}},
};

// One global for every display: a scheme change colors all new text alike.
const color_scheme* active_scheme = &schemes[color_scheme_default];

} // namespace

// A setting outside 0 .. color_scheme_count - 1 gives null instead of indexing past the four
// tables, and select_color_scheme relies on that null to leave the active scheme as it was.
const color_scheme* color_scheme_for_setting(int setting) {
    if (setting < 0 || setting >= color_scheme_count)
        return nullptr;
    return &schemes[setting];
}

// Never a null dereference: active_scheme starts at the default table and is only ever assigned a
// non-null pointer into schemes.
const color_scheme& active_color_scheme() {
    return *active_scheme;
}

int select_color_scheme(int setting) {
    const color_scheme* scheme = color_scheme_for_setting(setting);
    if (!scheme)
        return 0;
    // The pointer is into the static tables, so it stays valid for the program's life.
    active_scheme = scheme;
    return 1;
}

// Walks the entries in table order and takes the first whose code equals code; code 0 finds the
// ansi_code_default entry. Bright is tested before dim, so flags 12 (bright and dim) gives
// entry.bright. Blink (2) and reverse (16) alone give entry.normal. When no entry matches, *rgb is
// left untouched.
int color_scheme_lookup(const color_scheme& scheme, int code, int flags, int* rgb) {
    for (const color_scheme_entry& entry : scheme.entries) {
        if (entry.code != code)
            continue;
        if (flags & ansi_attr_bright)
            *rgb = entry.bright;
        else if (flags & ansi_attr_dim)
            *rgb = entry.dim;
        else
            *rgb = entry.normal;
        return 1;
    }
    return 0;
}

// Each channel is one byte of the packed value: 0xFF5555 gives red 255, green 85, blue 85, and
// bits above the lowest 24 are masked away.
vorn_color color_from_packed(int rgb) {
    return vorn_color((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Each channel is masked to one byte before shifting, so
// packed_from_color(color_from_packed(0xAA8800)) gives 0xAA8800 again.
int packed_from_color(vorn_color color) {
    return ((color.red & 0xFF) << 16) | ((color.green & 0xFF) << 8) | (color.blue & 0xFF);
}

// The run's packed color is used as it is; reversal only changes the background.
vorn_color ansi_foreground(int rgb) {
    return color_from_packed(rgb);
}

// Only the reverse bit counts here; bright, dim and blink leave the background black.
vorn_color ansi_background(int flags) {
    return (flags & ansi_attr_reverse) ? color_dark_grey : color_black;
}
