// Tests of glyph tables and text drawing: coverage blending, character mapping, pen advance,
// clipping and text measuring on synthetic fonts.
#include "hud/glyph_table.h"
#include "hud/vorn_bitmap.h"

#include "tests/hud/picture_text.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

using test_support::picture_text;
using test_support::rows;

namespace {

using pixel = std::array<uint8_t, 4>;

// Paper differs from black and white, so pixels no glyph touched read as '.'.
constexpr vorn_color paper{5, 6, 7};

// 'A' is 2 x 2 with ink on its diagonal, 'B' a 3 x 2 bar on top; nothing else has a glyph.
glyph_table two_letter_font() {
    glyph_table font;
    const uint8_t a[] = {255, 0, 0, 255};
    const uint8_t b[] = {255, 255, 255, 0, 0, 0};
    font.set_glyph('A', 2, 2, a);
    font.set_glyph('B', 3, 2, b);
    return font;
}

// With white ink on black, coverage 255 reads '#' and coverage 0 of an opaquely drawn glyph reads
// '-'; any color not keyed reads '?'.
rows text_map(const vorn_bitmap& b) {
    // Full coverage of white yields 254.
    return picture_text(b, {{'.', paper}, {'#', {254, 254, 254}}, {'-', color_black}});
}

// One pixel of the given coverage drawn opaquely and transparently.
glyph single(uint8_t coverage) {
    // A 1 x 1 glyph built directly, without a glyph_table, for DrawTextGlyph.
    glyph g;
    g.width = 1;
    g.height = 1;
    g.coverage.assign(1, coverage);
    return g;
}

} // namespace

// The expected values fit (fg*k + bg*(255 - k)) / 256 truncated, with k = 0 giving the background
// exactly. For coverage 64, fg 200 over bg 100 gives (12800 + 19100) / 256 = 124. Full coverage
// thus gives 254 on any background, and alpha is 255 in every case.
TEST(BitmapText, OpaqueGlyphBlendsForegroundOverBackground) {
    const struct {
        uint8_t k;
        vorn_color fg, bg;
        pixel expected;
    } cases[] = {
        {0, {255, 255, 255}, {10, 20, 30}, {10, 20, 30, 255}},
        {255, {255, 255, 255}, {0, 0, 0}, {254, 254, 254, 255}}, // full ink: one step short
        {255, {255, 255, 255}, {255, 255, 255}, {254, 254, 254, 255}},
        {255, {255, 255, 255}, {90, 0, 255}, {254, 254, 254, 255}},
        {128, {255, 255, 255}, {0, 0, 0}, {127, 127, 127, 255}},
        {64, {200, 0, 255}, {100, 100, 0}, {124, 74, 63, 255}},
        {1, {255, 0, 0}, {0, 255, 0}, {0, 253, 0, 255}},
    };
    for (const auto& c : cases) {
        vorn_bitmap b(1, 1);
        b.Clear(&color_magenta);
        // The magenta clear is overwritten, so the opaque draw also writes the background where
        // coverage is 0.
        b.DrawTextGlyph(single(c.k), 0, 0, &c.fg, &c.bg);
        EXPECT_EQ(b.pixel(0, 0), c.expected) << "coverage " << (int)c.k;
    }
}

// The same blend uses the pixel already there as background. Coverage 128 of red 255 over grey 100
// gives (32640 + 12700) / 256 = 177 for red, and 12700 / 256 = 49 for green and blue.
TEST(BitmapText, TransparentGlyphBlendsOverTheOldPixel) {
    const struct {
        uint8_t k;
        vorn_color fg, old;
        pixel expected;
    } cases[] = {
        {0, {255, 255, 255}, {10, 20, 30}, {10, 20, 30, 255}},
        {255, {255, 255, 255}, {0, 0, 0}, {254, 254, 254, 255}},
        {255, {0, 0, 0}, {255, 255, 255}, {0, 0, 0, 255}},
        {128, {255, 0, 0}, {100, 100, 100}, {177, 49, 49, 255}},
    };
    for (const auto& c : cases) {
        vorn_bitmap b(1, 1);
        b.Clear(&c.old);
        b.DrawTextGlyphTransparent(single(c.k), 0, 0, &c.fg);
        EXPECT_EQ(b.pixel(0, 0), c.expected) << "coverage " << (int)c.k;
    }
}

// Each glyph lands at the pen and the pen moves by that glyph's width. "AB" at x 1 puts A in
// columns 1 and 2 and B in 3 to 5. Bytes lose their high bit before lookup.
TEST(BitmapText, BytesMapToSevenBitGlyphsAndGapsAreSkipped) {
    const glyph_table font = two_letter_font();
    const struct {
        const char* text;
        rows expected;
    } cases[] = {
        {"AB", {".#-###..", ".-#---.."}},
        {"\xC1\xC2", {".#-###..", ".-#---.."}}, // high bit dropped: 0xC1 is 'A'
        // Control characters, 127, characters without glyphs: skipped, no advance.
        {"A\x01\x7f"
         "CB",
         {".#-###..", ".-#---.."}},
        {"BA", {".####-..", ".----#.."}},
        {"", {"........", "........"}},
    };
    for (const auto& c : cases) {
        vorn_bitmap b(8, 2);
        b.Clear(&paper);
        b.DrawText(font, c.text, 1, 0, &color_white, &color_black);
        EXPECT_EQ(text_map(b), c.expected) << c.text;
    }
}

// Glyphs are clipped pixel by pixel at all four edges of the 4 x 2 picture. A start at x 5 or y 3
// draws nothing, and a null text draws nothing.
TEST(BitmapText, TextClipsPerGlyphAndRejectsStartsBeyondThePicture) {
    const glyph_table font = two_letter_font();
    const struct {
        const char* text;
        int x, y;
        rows expected;
    } cases[] = {
        {"AB", -3, 0, {"##..", "--.."}}, // starts left of the picture
        {"BA", 0, -1, {"----", "...."}}, // starts above
        {"AB", 3, 1, {"....", "...#"}},  // runs off the right and bottom
        {"AB", 4, 0, {"....", "...."}},  // x == width: let through, but nothing is visible
        {"AB", 5, 0, {"....", "...."}},  // x > width
        {"AB", 0, 3, {"....", "...."}},  // y > height
        {nullptr, 0, 0, {"....", "...."}},
    };
    for (const auto& c : cases) {
        vorn_bitmap b(4, 2);
        b.Clear(&paper);
        b.DrawText(font, c.text, c.x, c.y, &color_white, &color_black);
        EXPECT_EQ(text_map(b), c.expected) << c.x << "," << c.y;
    }
}

// Coverage 0 leaves the paper in place instead of writing black, and 0xC1 still maps to 'A'.
TEST(BitmapText, TransparentTextKeepsTheBackground) {
    const glyph_table font = two_letter_font();
    vorn_bitmap b(6, 2);
    b.Clear(&paper);
    b.DrawTextTransparent(font,
                          "\xC1"
                          "B",
                          0, 0, &color_white);
    EXPECT_EQ(text_map(b), (rows{"#.###.", ".#...."}));
}

// fill_uniform gives every code 32 to 126, space included, a 6 x 13 glyph of the given coverage,
// 95 in all. "x y" at x 1 therefore inks three cells, columns 1 to 18.
TEST(BitmapText, UniformFontDrawsFixedPitchCells) {
    glyph_table font;
    ASSERT_TRUE(font.fill_uniform(6, 13, 255));
    EXPECT_EQ(font.size(), 95);
    vorn_bitmap b(20, 13);
    b.Clear(&paper);
    b.DrawText(font, "x y", 1, 0, &color_white, &color_black);
    // Red channel of the bottom row: 254 inside the three cells, the paper's 5 outside.
    for (int x = 0; x < 20; x++)
        EXPECT_EQ(b.pixel(x, 12)[0], x >= 1 && x < 19 ? 254 : 5) << x;
}

// Width sums the advances of the drawable characters, and height is that of the last drawable one.
// So "AtB" gives 2 + 4 + 3 = 9 with height 2, while "ABt\x02" gives 9 with height 7.
TEST(GlyphTable, TextExtentSumsWidthsAndTakesTheLastHeight) {
    glyph_table font = two_letter_font();
    font.set_glyph('t', 4, 7, nullptr);
    const struct {
        const char* text;
        int width, height;
    } cases[] = {
        {"", 0, 0},    {"\x01\x7f", 0, 0}, {"A", 2, 2},        {"AB", 5, 2},
        {"AtB", 9, 2}, {"ABt\x02", 9, 7},  {"\xC1\xC2", 5, 2},
    };
    for (const auto& c : cases) {
        int width = -1, height = -1;
        font.GetTextExtent(c.text, &width, &height);
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
    }
    // A null text leaves both outputs untouched, and a null width pointer is accepted.
    int width = -1, height = -1;
    font.GetTextExtent(nullptr, &width, &height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    font.GetTextExtent("AB", nullptr, &height);
    EXPECT_EQ(height, 2);
}

// GetGlyphSize returns the height and reports 0 x 0 for codes outside 32 to 126; unlike lookup it
// does not mask 0xC1 to 'A'. Glyphs of zero coverage still count.
TEST(GlyphTable, GlyphSizeOnlyForPrintableCodesWithGlyphs) {
    glyph_table font;
    font.fill_uniform(6, 13, 0);
    const struct {
        int code;
        int width, height;
    } cases[] = {{31, 0, 0},  {32, 6, 13},  {'A', 6, 13}, {126, 6, 13},
                 {127, 0, 0}, {0xC1, 0, 0}, {-1, 0, 0},   {INT_MAX, 0, 0}};
    for (const auto& c : cases) {
        int width = -1, height = -1;
        EXPECT_EQ(font.GetGlyphSize(c.code, &width, &height), c.height) << c.code;
        EXPECT_EQ(width, c.width) << c.code;
        EXPECT_EQ(height, c.height) << c.code;
    }
    EXPECT_EQ(font.GetGlyphSize('A', nullptr, nullptr), 13);
    // An empty table has no glyphs, so the height is 0.
    EXPECT_EQ(glyph_table().GetGlyphSize('A', nullptr, nullptr), 0);
}

// Codes below 32 or at 127, negative widths and sides above max_glyph_side are refused, and a
// failed fill_uniform adds nothing either. A side of exactly max_glyph_side is accepted, even with
// null coverage.
TEST(GlyphTable, RefusesCodesAndSizesOutsideItsRange) {
    glyph_table font;
    EXPECT_FALSE(font.set_glyph(31, 1, 1, nullptr));
    EXPECT_FALSE(font.set_glyph(127, 1, 1, nullptr));
    EXPECT_FALSE(font.set_glyph('a', -1, 1, nullptr));
    EXPECT_FALSE(font.set_glyph('a', glyph_table::max_glyph_side + 1, 1, nullptr));
    EXPECT_FALSE(font.fill_uniform(1, glyph_table::max_glyph_side + 1, 0));
    EXPECT_EQ(font.size(), 0);
    EXPECT_TRUE(font.set_glyph('a', glyph_table::max_glyph_side, 1, nullptr));
    EXPECT_EQ(font.size(), 1);
    // lookup ignores the high bit, so 0xE1 finds 'a'.
    EXPECT_EQ(font.lookup('a' | 0x80), font.lookup('a'));
    // clear removes every glyph.
    font.clear();
    EXPECT_EQ(font.lookup('a'), nullptr);
}
