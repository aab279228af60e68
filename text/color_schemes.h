// ANSI color schemes: the four built-in tables and the one that is active for new text.
#pragma once

#include "hud/vorn_color.h"

// Attribute flags of an ANSI color; exactly one (or none) is set at a time.
constexpr int ansi_attr_normal = 0;
constexpr int ansi_attr_blink = 2; // shown at normal intensity
constexpr int ansi_attr_bright = 4;
constexpr int ansi_attr_dim = 8;
constexpr int ansi_attr_reverse = 16;

// Color codes as the parser accumulates them ("31" arrives as 0x31); 0 is the default color.
constexpr int ansi_code_default = 0;
constexpr int ansi_code_red = 0x31;
constexpr int ansi_code_green = 0x32;
constexpr int ansi_code_yellow = 0x33;
constexpr int ansi_code_blue = 0x34;
constexpr int ansi_code_purple = 0x35;
constexpr int ansi_code_cyan = 0x36;
constexpr int ansi_code_white = 0x37;

// One color in three intensities, each packed 0xRRGGBB.
struct color_scheme_entry {
    int code;
    int dim;
    int normal;
    int bright;
};

// Seven ANSI colors and the default color.
constexpr int color_scheme_entries = 8;

struct color_scheme {
    const char* name; // as the scheme-change notice names it
    color_scheme_entry entries[color_scheme_entries];
};

// The values of "font_colors_setting"; anything else is not a scheme.
constexpr int color_scheme_default = 0;
constexpr int color_scheme_bright = 1;
constexpr int color_scheme_zmud = 2;
constexpr int color_scheme_gmud = 3;
constexpr int color_scheme_count = 4;

// The scheme a setting value names, or null for a value that names none.
const color_scheme* color_scheme_for_setting(int setting);

// The scheme new text is colored with; the default scheme until one is selected.
const color_scheme& active_color_scheme();

// Makes the scheme of the setting active. Returns 1, or 0 (nothing changed) when the value names
// no scheme, so a stray setting keeps whatever scheme was active.
int select_color_scheme(int setting);

// The packed RGB of a color code at an attribute: bright when flags has ansi_attr_bright, else
// dim when it has ansi_attr_dim, else normal. Returns 1, or 0 for a code the scheme lacks.
int color_scheme_lookup(const color_scheme& scheme, int code, int flags, int* rgb);

// Packed 0xRRGGBB to a color and back.
vorn_color color_from_packed(int rgb);
int packed_from_color(vorn_color color);

// The text colors of a run: its own color on black, or on dark grey when it is reversed (the
// same grey the selection uses).
vorn_color ansi_foreground(int rgb);
vorn_color ansi_background(int flags);
