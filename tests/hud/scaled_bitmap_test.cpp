// Tests of pictures drawn at a scale above 1: every primitive gives the scale-1 picture with each
// pixel a block, pictures of another scale are copied by nearest whole pixels, and text comes from
// the device glyphs at pixel advances times the scale.
#include "hud/glyph_table.h"
#include "hud/vorn_bitmap.h"

#include "tests/hud/picture_text.h"
#include "tests/support/log_capture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using test_support::device_picture_text;
using test_support::picture_text;
using test_support::rows;

namespace {

constexpr vorn_color ink{200, 10, 20};
constexpr vorn_color paper{5, 6, 7};
constexpr vorn_color other{40, 90, 250};

using pixel = std::array<uint8_t, 4>;

void set_device_pixel(vorn_bitmap& b, int x, int y, const vorn_color& c) {
    uint8_t* p = b.data() + (size_t)y * (size_t)b.device_stride() + (size_t)x * 4;
    p[vorn_bitmap::red_byte] = (uint8_t)c.red;
    p[vorn_bitmap::green_byte] = (uint8_t)c.green;
    p[vorn_bitmap::blue_byte] = (uint8_t)c.blue;
}

// Every device pixel of scaled is the pixel of one under it, alpha included.
::testing::AssertionResult is_magnified(const vorn_bitmap& scaled, const vorn_bitmap& one) {
    const int k = scaled.scale();
    if (scaled.width() != one.width() || scaled.height() != one.height() ||
        scaled.device_width() != one.width() * k || scaled.device_height() != one.height() * k)
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < scaled.device_height(); y++)
        for (int x = 0; x < scaled.device_width(); x++)
            if (scaled.device_pixel(x, y) != one.pixel(x / k, y / k))
                return ::testing::AssertionFailure() << "device pixel " << x << "," << y;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(ScaledBitmap, SizesAreInPixelsAndMemoryInDevicePixels) {
    const vorn_bitmap b(5, 3, 3);
    EXPECT_EQ(b.width(), 5);
    EXPECT_EQ(b.height(), 3);
    EXPECT_EQ(b.scale(), 3);
    EXPECT_EQ(b.device_width(), 15);
    EXPECT_EQ(b.device_height(), 9);
    EXPECT_EQ(b.device_stride(), 60);
    EXPECT_EQ(b.stride(), 180) << "one row of pixels is three rows of device pixels";

    vorn_bitmap c(4, 4, 2);
    c.Create(6, 2);
    EXPECT_EQ(c.scale(), 2) << "Create without a scale keeps it";
    EXPECT_EQ(c.device_width(), 12);

    log_capture log(3);
    for (int refused : {0, -1, vorn_bitmap::max_scale + 1}) {
        vorn_bitmap e(4, 4, refused);
        EXPECT_FALSE(e.IsOk()) << refused;
        EXPECT_EQ(e.width(), 0);
    }
    EXPECT_NE(log.text().find("vorn_bitmap: refused a scale of 5.\n"), std::string::npos);
}

// The whole primitive set, each at scales 2 and 3 against the same drawing at scale 1, with
// shapes that reach over the edges so that clipping is mapped too.
TEST(ScaledBitmap, EveryPrimitiveDrawsTheScaleOnePictureInBlocks) {
    glyph_table font;
    font.fill_uniform(2, 3, 170);
    const uint8_t diagonal[] = {255, 0, 0, 0, 90, 0};
    font.set_glyph('d', 3, 2, diagonal);
    vorn_bitmap source(3, 2);
    source.Clear(&other);
    source.SetPixel(1, 0, &ink);
    source.data()[vorn_bitmap::alpha_byte] = 128;
    const vorn_point triangle[] = {{1, 0}, {9, 2}, {2, 8}};
    const struct {
        const char* name;
        std::function<void(vorn_bitmap&)> draw;
    } primitives[] = {
        {"SetPixel", [](vorn_bitmap& b) { b.SetPixel(3, 2, &ink); }},
        {"DrawLine", [](vorn_bitmap& b) { b.DrawLine(-2, 1, 12, 6, &ink); }},
        {"DrawLine steep", [](vorn_bitmap& b) { b.DrawLine(1, 9, 4, -3, &ink); }},
        {"DrawLine across", [](vorn_bitmap& b) { b.DrawLine(-1, 4, 10, 4, &ink); }},
        {"DrawGradientLine", [](vorn_bitmap& b) { b.DrawGradientLine(0, 0, 9, 3, &ink, &other); }},
        {"DrawPolygon", [&](vorn_bitmap& b) { b.DrawPolygon(3, triangle, 0, 0, &ink, &other); }},
        {"ClearRows", [](vorn_bitmap& b) { b.ClearRows(2, 9, &ink); }},
        {"ScrollRows",
         [](vorn_bitmap& b) {
             b.DrawLine(0, 0, 9, 6, &ink);
             b.ScrollRows(2);
         }},
        {"ScrollRows down",
         [](vorn_bitmap& b) {
             b.DrawLine(0, 0, 9, 6, &ink);
             b.ScrollRows(-3);
         }},
        {"DrawFilledRectangle", [](vorn_bitmap& b) { b.DrawFilledRectangle(8, 5, 2, -4, &ink); }},
        {"DrawXGradientRectangle",
         [](vorn_bitmap& b) { b.DrawXGradientRectangle(-2, 1, 8, 5, &ink, &other); }},
        {"DrawYGradientRectangle",
         [](vorn_bitmap& b) { b.DrawYGradientRectangle(1, -1, 6, 9, &ink, &other); }},
        {"DrawFilledCircle", [](vorn_bitmap& b) { b.DrawFilledCircle(4, 3, 3, &ink); }},
        {"DrawFrame", [](vorn_bitmap& b) { b.DrawFrame(&ink, 9, 6); }},
        {"DrawEdges", [](vorn_bitmap& b) { b.DrawEdges(10, 7, 15, nullptr); }},
        {"DrawBitmap", [&](vorn_bitmap& b) { b.DrawBitmap(source, 8, -1); }},
        {"DrawBitmapNukeAlpha", [&](vorn_bitmap& b) { b.DrawBitmapNukeAlpha(source, -1, 5); }},
        // Tables without device glyphs draw their glyphs magnified.
        {"DrawText", [&](vorn_bitmap& b) { b.DrawText(font, "dad", -1, 1, &ink, &paper); }},
        {"DrawTextTransparent",
         [&](vorn_bitmap& b) { b.DrawTextTransparent(font, "ddx", 4, 5, &ink); }},
    };
    for (const auto& p : primitives) {
        vorn_bitmap one(10, 7);
        one.Clear(&paper);
        p.draw(one);
        for (int scale : {2, 3}) {
            vorn_bitmap scaled(10, 7, scale);
            scaled.Clear(&paper);
            p.draw(scaled);
            EXPECT_TRUE(is_magnified(scaled, one)) << p.name << " at scale " << scale;
        }
    }
}

// A picture of the same scale is copied device pixel for device pixel; one of another scale by
// nearest whole pixels, either way.
TEST(ScaledBitmap, CopiesBetweenScalesTakeTheNearestPixel) {
    vorn_bitmap fine(2, 1, 2);
    fine.Clear(&paper);
    set_device_pixel(fine, 2, 0, ink);
    set_device_pixel(fine, 1, 1, ink);
    const auto keys = {test_support::color_key{'.', paper}, test_support::color_key{'#', ink},
                       test_support::color_key{'o', other}};
    ASSERT_EQ(device_picture_text(fine, keys), (rows{"..#.", ".#.."}));

    vorn_bitmap same(3, 1, 2);
    same.Clear(&other);
    same.DrawBitmap(fine, 1, 0);
    EXPECT_EQ(device_picture_text(same, keys), (rows{"oo..#.", "oo.#.."}));

    vorn_bitmap finer(2, 1, 4);
    finer.DrawBitmap(fine, 0, 0);
    EXPECT_EQ(device_picture_text(finer, keys),
              (rows{"....##..", "....##..", "..##....", "..##...."}));

    vorn_bitmap coarse(2, 1);
    coarse.DrawBitmap(fine, 0, 0);
    EXPECT_EQ(picture_text(coarse, keys), (rows{".#"}));
}

// With device glyphs for the picture's scale, text shows their pixels (not the magnified glyph)
// at each character's pixel advance times the scale; a table built for another scale, or a
// device glyph of the wrong size, falls back to the magnified glyph.
TEST(ScaledBitmap, TextComesFromTheDeviceGlyphsAtPixelAdvances) {
    glyph_table font;
    const uint8_t a[] = {255, 0};      // 'a' 2 x 1: ink, paper
    const uint8_t b[] = {0, 255, 255}; // 'b' 3 x 1: paper, ink, ink
    font.set_glyph('a', 2, 1, a);
    font.set_glyph('b', 3, 1, b);
    glyph_table device;
    const uint8_t da[] = {0, 255, 0, 0, 0, 0, 255, 0};             // 4 x 2
    const uint8_t db[] = {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}; // 6 x 2
    device.set_glyph('a', 4, 2, da);
    device.set_glyph('b', 6, 2, db);
    const uint64_t before = font.generation();
    font.set_device_glyphs(2, device);
    EXPECT_NE(font.generation(), before);
    EXPECT_EQ(font.device_scale(), 2);

    // Full coverage of white on black gives 254.
    const vorn_color white{255, 255, 255};
    const auto keys = {test_support::color_key{'.', color_black},
                       test_support::color_key{'#', {254, 254, 254}}};
    for (bool opaque : {true, false}) {
        vorn_bitmap p(6, 1, 2);
        if (opaque)
            p.DrawText(font, "ab", 1, 0, &white, &color_black);
        else
            p.DrawTextTransparent(font, "ab", 1, 0, &white);
        EXPECT_EQ(device_picture_text(p, keys), (rows{"...#..#.....", "....#......#"}))
            << (opaque ? "opaque" : "transparent");
    }
    // Measuring stays on the pixel glyphs.
    int w = 0, h = 0;
    font.GetTextExtent("ab", &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 1);

    vorn_bitmap three(6, 1, 3);
    three.DrawTextTransparent(font, "a", 0, 0, &white);
    EXPECT_EQ(device_picture_text(three, keys)[0], "###...............");

    glyph_table odd;
    odd.set_glyph('a', 2, 1, a);
    glyph_table wrong;
    wrong.set_glyph('a', 3, 2, nullptr);
    odd.set_device_glyphs(2, wrong);
    vorn_bitmap p(2, 1, 2);
    p.DrawTextTransparent(odd, "a", 0, 0, &white);
    EXPECT_EQ(device_picture_text(p, keys), (rows{"##..", "##.."}));

    // A change of a glyph drops its device glyph; scale 1 drops them all.
    font.set_glyph('a', 2, 1, a);
    EXPECT_EQ(font.lookup('a')->device, nullptr);
    EXPECT_NE(font.lookup('b')->device, nullptr);
    font.set_device_glyphs(1, glyph_table());
    EXPECT_EQ(font.lookup('b')->device, nullptr);
    EXPECT_EQ(font.device_scale(), 1);
}
