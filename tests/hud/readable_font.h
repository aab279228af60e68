// Test helper: a glyph table whose glyphs spell their own codes, so that text drawn into a picture
// can be read back exactly.
#pragma once

#include "hud/glyph_table.h"
#include "hud/vorn_bitmap.h"

#include <string>
#include <vector>

namespace test_support {

constexpr int readable_glyph_width = 8;
constexpr int readable_glyph_height = 10;

// Every glyph is 8 x 10: row 0 fully inked (it marks the cell), row 1 holds the character code,
// bit i in column i; the other rows are empty.
inline glyph_table readable_font() {
    glyph_table t;
    std::vector<uint8_t> cover(readable_glyph_width * readable_glyph_height);
    for (int code = glyph_table::first_code; code <= glyph_table::last_code; code++) {
        std::fill(cover.begin(), cover.end(), 0);
        for (int x = 0; x < readable_glyph_width; x++) {
            cover[x] = 255;
            cover[readable_glyph_width + x] = (code >> x) & 1 ? 255 : 0;
        }
        t.set_glyph(code, readable_glyph_width, readable_glyph_height, cover.data());
    }
    return t;
}

inline bool lit(const vorn_bitmap& b, int x, int y) {
    const auto p = b.pixel(x, y);
    return p[0] > 100 || p[1] > 100 || p[2] > 100;
}

// The text whose first cell starts at (x, y), drawn over a dark background.
inline std::string read_text(const vorn_bitmap& b, int x, int y) {
    std::string out;
    for (; x + readable_glyph_width <= b.width() && lit(b, x, y); x += readable_glyph_width) {
        int code = 0;
        for (int i = 0; i < readable_glyph_width; i++)
            if (lit(b, x + i, y + 1))
                code |= 1 << i;
        out += (char)code;
    }
    return out;
}

} // namespace test_support
