// The default text face's glyphs (8 points, 6 x 13 cells, coverage captured from the real font)
// as a glyph table, for the benchmarks that draw text the way the program does.
#pragma once

#include "hud/glyph_table.h"

#include <cstdint>
#include <vector>

constexpr int default_face_width = 6;
constexpr int default_face_height = 13;

inline const glyph_table& default_face_glyphs() {
    static const glyph_table table = [] {
        static const char* const face[] = {
#include "bench/default_face_glyphs.inc"
        };
        const auto hex_digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        glyph_table t;
        std::vector<uint8_t> cell(default_face_width * default_face_height);
        for (int code = glyph_table::first_code; code <= glyph_table::last_code; code++) {
            const char* hex = face[code - glyph_table::first_code];
            for (size_t i = 0; i < cell.size(); i++)
                cell[i] = (uint8_t)(hex_digit(hex[2 * i]) * 16 + hex_digit(hex[2 * i + 1]));
            t.set_glyph(code, default_face_width, default_face_height, cell.data());
        }
        return t;
    }();
    return table;
}
