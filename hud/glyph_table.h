// glyph_table: the coverage pictures of the printable ASCII characters of one font, and text
// measuring on them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One character's picture: exactly the text extent of the character, so the width is also how
// far the pen advances. Coverage is 0 for background up to 255 for full ink, row-major.
struct glyph {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage; // width x height bytes
    // Every pixel of nonzero coverage, row by row, once ink_listed is set (set_glyph does it):
    // text drawn over what is there visits only these.
    struct ink_pixel {
        uint16_t row, column;
        uint8_t coverage;
    };
    std::vector<ink_pixel> ink;
    bool ink_listed = false;
    // The same character rasterised for a screen of device_scale device pixels per pixel, exactly
    // device_scale times this glyph's size; null when its table has none. It lives in the table
    // this glyph came from (shared by the table's copies).
    const glyph* device = nullptr;
    int device_scale = 0;
};

class glyph_table {
  public:
    // Only the printable ASCII characters get glyphs; the table is indexed by 7-bit code.
    static constexpr int first_code = 32;
    static constexpr int last_code = 126;
    static constexpr int codes = 128;
    // No legible font needs more; a bigger glyph means a broken font size and is refused rather
    // than letting one font hold megabytes of coverage.
    static constexpr int max_glyph_side = 1024;

    // Removes every glyph.
    void clear();
    // Stores a copy of a width x height coverage picture for a code first_code..last_code; a
    // null coverage gives an empty (all background) glyph. Returns false, storing nothing, for
    // another code or a size outside 0..max_glyph_side.
    bool set_glyph(int code, int width, int height, const uint8_t* coverage);
    // Gives every printable code a width x height glyph of the same coverage: a synthetic
    // fixed-pitch font for layout and drawing tests.
    bool fill_uniform(int width, int height, uint8_t coverage);
    // A new table filled that way.
    static glyph_table uniform(int width, int height, uint8_t coverage) {
        glyph_table t;
        t.fill_uniform(width, height, coverage);
        return t;
    }

    // The glyph a text byte shows: entry byte & 0x7F, or null when that entry has none.
    const glyph* lookup(unsigned char byte) const {
        const int code = byte & 0x7F;
        return present[code] ? &entries[code] : nullptr;
    }
    // The same glyphs rasterised from the font at `scale` times its size, for a screen of that
    // many device pixels per pixel: every glyph here whose device counterpart is exactly scale
    // times its size gets it as glyph::device; the others are drawn magnified by whole pixels.
    // Replaces an earlier set; scale 1 removes it. Counts as a change of the glyphs, and so does
    // any later set_glyph (which drops that code's device glyph).
    void set_device_glyphs(int scale, glyph_table device);
    // The scale of the device glyphs, 1 when there are none.
    int device_scale() const { return device_factor; }

    // Number of codes that have a glyph.
    int size() const;
    // Changes with every change of the glyphs. The values come from one count for the whole
    // process, so two tables share one only when one is a copy of the other (or both are new and
    // empty): whoever keeps measurements taken from a table compares it to know whether they
    // still hold.
    uint64_t generation() const { return stamp; }

    // width := sum of the glyph widths of the text; height := the height of its last character
    // with a glyph; 0 and 0 for a text without glyphs. A null text leaves both untouched; either
    // output may be null.
    void GetTextExtent(const char* text, int* width, int* height) const;
    // Width and height of the glyph of a code first_code..last_code, else 0 and 0; either output
    // may be null. Returns the height.
    int GetGlyphSize(int code, int* width, int* height) const;

  private:
    void new_generation();

    std::array<glyph, codes> entries;
    std::array<bool, codes> present{};
    uint64_t stamp = 0;
    std::shared_ptr<const glyph_table> device_table;
    int device_factor = 1;
};
