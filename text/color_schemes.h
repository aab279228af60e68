// ANSI colour schemes: the four built-in tables and the one that is active for new text.
#pragma once

#include "hud/vorn_color.h"

// Attribute flags of an ANSI colour; exactly one (or none) is set at a time.
constexpr int ansi_attr_normal = 0;
constexpr int ansi_attr_blink = 2; // shown at normal intensity
constexpr int ansi_attr_bright = 4;
constexpr int ansi_attr_dim = 8;
constexpr int ansi_attr_reverse = 16;

// Colour codes as the parser accumulates them ("31" arrives as 0x31); 0 is the default colour.
constexpr int ansi_code_default = 0;
constexpr int ansi_code_red = 0x31;
constexpr int ansi_code_green = 0x32;
constexpr int ansi_code_yellow = 0x33;
constexpr int ansi_code_blue = 0x34;
constexpr int ansi_code_purple = 0x35;
constexpr int ansi_code_cyan = 0x36;
constexpr int ansi_code_white = 0x37;

// One colour in three intensities, each packed 0xRRGGBB.
struct colour_scheme_entry {
    int code;
    int dim;
    int normal;
    int bright;
};

// Seven ANSI colours and the default colour.
constexpr int colour_scheme_entries = 8;

struct colour_scheme {
    const char* name; // as the scheme-change notice names it
    colour_scheme_entry entries[colour_scheme_entries];
};

// The values of "font_colors_setting"; anything else is not a scheme.
constexpr int colour_scheme_default = 0;
constexpr int colour_scheme_bright = 1;
constexpr int colour_scheme_zmud = 2;
constexpr int colour_scheme_gmud = 3;
constexpr int colour_scheme_count = 4;

// The scheme a setting value names, or null for a value that names none.
const colour_scheme* colour_scheme_for_setting(int setting);

// The scheme new text is coloured with; the default scheme until one is selected.
const colour_scheme& active_colour_scheme();

// Makes the scheme of the setting active. Returns 1, or 0 (nothing changed) when the value names
// no scheme, so a stray setting keeps whatever scheme was active.
int select_colour_scheme(int setting);

// The packed RGB of a colour code at an attribute: bright when flags has ansi_attr_bright, else
// dim when it has ansi_attr_dim, else normal. Returns 1, or 0 for a code the scheme lacks.
int colour_scheme_lookup(const colour_scheme& scheme, int code, int flags, int* rgb);

// Packed 0xRRGGBB to a colour and back.
vorn_color color_from_packed(int rgb);
int packed_from_color(vorn_color colour);

// The text colours of a run: its own colour on black, or on dark grey when it is reversed (the
// same grey the selection uses).
vorn_color ansi_foreground(int rgb);
vorn_color ansi_background(int flags);
