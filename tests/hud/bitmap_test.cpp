// Tests of the software bitmap: storage, alpha handling, clipping and the exact pixels of every
// shape primitive.
#include "hud/vorn_bitmap.h"

#include "tests/hud/picture_text.h"
#include "tests/support/log_capture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using test_support::picture_text;
using test_support::rows;

namespace {

// Tests that pin down the software bitmap pixel by pixel. Most tests clear a small picture to the
// paper color, run one primitive and compare the result as a character map through picture_text,
// or byte by byte through data() and pixel(). Channel positions come from the bitmap's own byte
// constants, so no test depends on the byte order. log_capture, made with a level, collects the
// bitmap's diagnostics. The error tests check each message appears at one level and stays silent
// below it.
constexpr vorn_color ink{200, 10, 20};
// Paper is near black but not black, so pixels left untouched stay apart from a new picture's
// black and from anything drawn in black.
constexpr vorn_color paper{5, 6, 7};

// A picture cleared to paper, so '.' marks untouched pixels and '#' the ink.
vorn_bitmap blank(int width, int height) {
    // A new picture starts opaque black, so it is cleared to paper before use; '.' in a map then
    // means nothing was drawn there.
    vorn_bitmap b(width, height);
    b.Clear(&paper);
    return b;
}

// Only paper and ink get characters, so any other color in the result shows up as a mismatch
// rather than passing as either.
rows ink_map(const vorn_bitmap& b) {
    return picture_text(b, {{'.', paper}, {'#', ink}});
}

using pixel = std::array<uint8_t, 4>;

// Where the channels sit inside a pixel's bytes.
constexpr int red = vorn_bitmap::red_byte, green = vorn_bitmap::green_byte,
              blue = vorn_bitmap::blue_byte, alpha = vorn_bitmap::alpha_byte;

} // namespace

TEST(Bitmap, NewPicturesAreOpaqueBlackAndRefusedSizesAreEmpty) {
    const vorn_bitmap standard;
    EXPECT_EQ(standard.width(), 16);
    EXPECT_EQ(standard.height(), 16);

    const vorn_bitmap b(3, 2);
    // Four bytes a pixel with no padding: a 3-wide row takes 12 bytes.
    ASSERT_EQ(b.stride(), 12);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ((pixel{b.data()[4 * i + red], b.data()[4 * i + green], b.data()[4 * i + blue],
                         b.data()[4 * i + alpha]}),
                  (pixel{0, 0, 0, 255}));
    // Reading outside the picture gives all zeros, alpha included, which tells it apart from a
    // real pixel's alpha of 255.
    EXPECT_EQ(b.pixel(3, 0), (pixel{0, 0, 0, 0})); // outside

    // Captures at level 3, so the refusal message below is heard.
    log_capture log(3);
    // Zero, negative and oversized sizes all leave an empty picture rather than a partial one; the
    // log names the size that was refused.
    const struct { int width, height; } refused[] = {{0, 5}, {5, 0}, {-1, 4}, {1 << 14, 1 << 14}};
    for (const auto& r : refused) {
        vorn_bitmap e(r.width, r.height);
        EXPECT_FALSE(e.IsOk()) << r.width << " x " << r.height;
        EXPECT_EQ(e.width(), 0);
        EXPECT_EQ(e.height(), 0);
    }
    EXPECT_NE(log.text().find("vorn_bitmap: refused a picture of 16384 x 16384 pixels.\n"),
              std::string::npos);
}

TEST(Bitmap, CopiesAreDeep) {
    vorn_bitmap a = blank(2, 2);
    vorn_bitmap b(a);
    b.SetPixel(0, 0, &ink);
    EXPECT_EQ(ink_map(a), (rows{"..", ".."}));
    EXPECT_EQ(ink_map(b), (rows{"#.", ".."}));
    // Assignment copies deeply too: drawing into b afterwards leaves a unchanged.
    a = b;
    b.SetPixel(1, 1, &ink);
    EXPECT_EQ(ink_map(a), (rows{"#.", ".."}));
}

TEST(Bitmap, SetPixelStoresLowBitsInsideOnly) {
    vorn_bitmap b(2, 2);
    // Only the low eight bits of each channel are kept: 300 gives 44, -1 gives 255 and 256 + 7
    // gives 7, while alpha stays 255.
    b.SetPixel(1, 0, 300, -1, 256 + 7);
    EXPECT_EQ(b.pixel(1, 0), (pixel{44, 255, 7, 255}));
    // One point just past each of the four edges; each is ignored without touching a pixel.
    const vorn_point outside[] = {{-1, 0}, {2, 0}, {0, -1}, {0, 2}};
    for (const vorn_point& p : outside)
        b.SetPixel(p.x, p.y, &color_white);
    EXPECT_EQ(picture_text(b, {{'.', color_black}, {'x', {44, 255, 7}}}), (rows{".x", ".."}));
}

// Clear writes alpha 255, ClearAlpha only alpha, and every other primitive only color bytes.
TEST(Bitmap, OnlyClearAndClearAlphaWriteAlpha) {
    glyph_table font;
    // Gives the font glyphs so the two text primitives below have something to draw.
    font.fill_uniform(2, 2, 200);
    vorn_bitmap source(4, 4);
    source.Clear(&color_yellow);
    const vorn_point triangle[] = {{0, 0}, {7, 0}, {0, 7}};
    const struct {
        const char* name;
        std::function<void(vorn_bitmap&)> draw;
    } primitives[] = {
        {"SetPixel", [](vorn_bitmap& b) { b.SetPixel(1, 1, &ink); }},
        {"DrawLine", [](vorn_bitmap& b) { b.DrawLine(0, 0, 7, 3, &ink); }},
        {"DrawGradientLine", [](vorn_bitmap& b) { b.DrawGradientLine(0, 0, 7, 3, &ink, &paper); }},
        {"DrawPolygon", [&](vorn_bitmap& b) { b.DrawPolygon(3, triangle, 0, 0, &ink, &paper); }},
        {"DrawFilledRectangle", [](vorn_bitmap& b) { b.DrawFilledRectangle(0, 0, 7, 7, &ink); }},
        {"DrawXGradientRectangle",
         [](vorn_bitmap& b) { b.DrawXGradientRectangle(0, 0, 7, 7, &ink, &paper); }},
        {"DrawYGradientRectangle",
         [](vorn_bitmap& b) { b.DrawYGradientRectangle(0, 0, 7, 7, &ink, &paper); }},
        {"DrawFilledCircle", [](vorn_bitmap& b) { b.DrawFilledCircle(3, 3, 3, &ink); }},
        {"DrawFrame", [](vorn_bitmap& b) { b.DrawFrame(&ink, 8, 8); }},
        {"DrawEdges", [](vorn_bitmap& b) { b.DrawEdges(8, 8, 15, nullptr); }},
        {"DrawBitmap", [&](vorn_bitmap& b) { b.DrawBitmap(source, 1, 1); }},
        {"DrawBitmapNukeAlpha", [&](vorn_bitmap& b) { b.DrawBitmapNukeAlpha(source, 1, 1); }},
        {"DrawText", [&](vorn_bitmap& b) { b.DrawText(font, "ab", 0, 0, &ink, &paper); }},
        {"DrawTextTransparent",
         [&](vorn_bitmap& b) { b.DrawTextTransparent(font, "ab", 0, 0, &ink); }},
    };
    for (const auto& p : primitives) {
        vorn_bitmap b(8, 8);
        // Alpha 9 marks every pixel, so any primitive that writes alpha is caught at the pixel it
        // wrote.
        for (int i = 0; i < 64; i++)
            b.data()[4 * i + alpha] = 9;
        p.draw(b);
        bool drew = false;
        for (int i = 0; i < 64; i++) {
            EXPECT_EQ(b.data()[4 * i + alpha], 9) << p.name << " pixel " << i;
            // Also requires that the primitive changed some pixel, so a call that drew nothing
            // cannot pass the alpha check.
            drew |= b.data()[4 * i + red] != 0 || b.data()[4 * i + green] != 0;
        }
        EXPECT_TRUE(drew) << p.name;
    }

    vorn_bitmap b(2, 1);
    b.data()[alpha] = 9;
    // ClearAlpha sets alpha to 255 and leaves the color bytes at black.
    b.ClearAlpha();
    EXPECT_EQ(b.pixel(0, 0), (pixel{0, 0, 0, 255}));
    b.data()[alpha] = 9;
    // Clear, unlike the other primitives, writes alpha as well as the color.
    b.Clear(&ink);
    EXPECT_EQ(b.pixel(0, 0), (pixel{200, 10, 20, 255}));
}

// Rows move whole, alpha included: row y receives row y + dy, the rows nothing moves into keep
// their bytes, and a shift of the whole height or more changes nothing.
TEST(Bitmap, ScrollRowsMovesEveryByteOfWholeRows) {
    constexpr int width = 3, height = 5;
    const auto numbered = [] {
        vorn_bitmap b(width, height);
        // i * 7 + 1 gives each of the 60 bytes a different value, since 7 shares no factor with
        // 256, so a byte moved to the wrong place cannot match by accident.
        for (int i = 0; i < width * height * 4; i++)
            b.data()[i] = (uint8_t)(i * 7 + 1);
        return b;
    };
    const vorn_bitmap original = numbered();
    const size_t stride = (size_t)width * 4;
    for (int dy : {-6, -5, -4, -2, -1, 0, 1, 2, 4, 5, 6}) {
        vorn_bitmap b = numbered();
        b.ScrollRows(dy);
        for (int y = 0; y < height; y++) {
            // For example, dy = 2 gives row 0 the bytes of row 2, while rows 3 and 4 would come
            // from rows 5 and 6, which do not exist, so they keep their own bytes.
            const int from = dy >= height || dy <= -height ? y : y + dy;
            const int source = from >= 0 && from < height ? from : y; // uncovered rows stay
            EXPECT_EQ(memcmp(b.data() + (size_t)y * stride,
                             original.data() + (size_t)source * stride, stride),
                      0)
                << "dy " << dy << " row " << y;
        }
    }
    vorn_bitmap empty(0, 0);
    log_capture log(2);
    // An empty picture makes ScrollRows log at level 2 and move nothing.
    empty.ScrollRows(1);
    EXPECT_EQ(log.text(), "Error in vorn_bitmap::ScrollRows(), pixel data failed?\n");
}

// Glyph pixels blend ink over the paper by coverage / 256, opaque text over its own paper and
// transparent text over what is there; only the color bytes change.
TEST(Bitmap, GlyphCoverageBlends) {
    // Coverage at both ends and in the middle: 0 must leave the background exactly, 255 must come
    // close to the ink.
    const uint8_t coverage[] = {0, 1, 128, 254, 255};
    glyph_table font;
    font.set_glyph('a', 5, 1, coverage);
    const vorn_color under{90, 100, 110};
    const auto blended = [](int fg, int bg, int k) {
        // Divides by 256, not 255, so full coverage falls just short of the ink: red 200 over
        // paper 5 at k = 255 gives 51000 / 256 = 199.
        return (uint8_t)((bg * (255 - k) + fg * k) / 256);
    };
    for (bool opaque : {true, false}) {
        vorn_bitmap b(5, 1);
        b.Clear(&under);
        for (int i = 0; i < 5; i++)
            b.data()[4 * i + alpha] = 9;
        if (opaque)
            b.DrawText(font, "a", 0, 0, &ink, &paper);
        else
            b.DrawTextTransparent(font, "a", 0, 0, &ink);
        const vorn_color& bg = opaque ? paper : under;
        for (int i = 0; i < 5; i++) {
            const int k = coverage[i];
            const pixel expected =
                k == 0 ? pixel{(uint8_t)bg.red, (uint8_t)bg.green, (uint8_t)bg.blue, 9}
                       : pixel{blended(ink.red, bg.red, k), blended(ink.green, bg.green, k),
                               blended(ink.blue, bg.blue, k), 9};
            EXPECT_EQ(b.pixel(i, 0), expected) << (opaque ? "opaque" : "transparent") << " k=" << k;
        }
        // A glyph cut by the picture's edge blends its visible pixels the same way.
        vorn_bitmap cut(4, 1);
        cut.Clear(&under);
        for (int i = 0; i < 4; i++)
            cut.data()[4 * i + alpha] = 9;
        if (opaque)
            cut.DrawText(font, "a", -1, 0, &ink, &paper);
        else
            cut.DrawTextTransparent(font, "a", -1, 0, &ink);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(cut.pixel(i, 0), b.pixel(i + 1, 0)) << (opaque ? "opaque" : "transparent");
    }
}

TEST(Bitmap, FilledRectangleOrdersCornersAndClips) {
    const struct {
        int x0, y0, x1, y1;
        rows expected;
    } cases[] = {
        {1, 1, 3, 2, {"......", ".###..", ".###..", "......"}},
        {3, 2, 1, 1, {"......", ".###..", ".###..", "......"}},    // corners in any order
        {-5, -5, -1, 3, {"......", "......", "......", "......"}}, // wholly left: x1 < 0
        {0, -3, 3, -1, {"......", "......", "......", "......"}},  // wholly above
        {6, 0, 9, 3, {"......", "......", "......", "......"}},    // starts at the width
        {0, 4, 2, 9, {"......", "......", "......", "......"}},    // starts at the height
        {4, 2, 99, 99, {"......", "......", "....##", "....##"}},  // clipped to width - 1
        {-9, -9, 0, 0, {"#.....", "......", "......", "......"}},  // clipped at the origin
        {2, 1, 2, 1, {"......", "..#...", "......", "......"}},    // one pixel
    };
    // Both corners are inclusive, so 1,1 to 3,2 fills three columns and two rows.
    for (const auto& c : cases) {
        vorn_bitmap b = blank(6, 4);
        b.DrawFilledRectangle(c.x0, c.y0, c.x1, c.y1, &ink);
        EXPECT_EQ(ink_map(b), c.expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

// Channel values of one row (X) or column (Y) after a gradient from black to white.
TEST(Bitmap, GradientRectanglesStepInEightPointEight) {
    const struct {
        int x0, x1;
        std::vector<int> expected; // red of columns 0..4 of a 5-wide picture; paper is 5
    } x_cases[] = {
        // n = 3: the step is 65280 / 4 = 16320, added before each column is drawn.
        {1, 3, {5, 63, 127, 191, 5}},
        {3, 1, {5, 63, 127, 191, 5}},
        // Clipped at the left: n = 3 still, but the walk restarts at column 0.
        {-1, 1, {63, 127, 5, 5, 5}},
        // n = 4: step 65280 / 5 = 13056.
        {-2, 1, {51, 102, 5, 5, 5}},
        // Clipped at the right keeps the steps of the whole rectangle.
        {3, 6, {5, 5, 5, 51, 102}},
    };
    for (const auto& c : x_cases) {
        vorn_bitmap b = blank(5, 2);
        // Black to white over columns 1..3: the step 16320 is added before each column, so the
        // values are 16320 >> 8 = 63, 32640 >> 8 = 127 and 48960 >> 8 = 191, and the end color 255
        // is never reached.
        b.DrawXGradientRectangle(c.x0, 0, c.x1, 1, &color_black, &color_white);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 5; x++) {
                const int v = c.expected[x];
                // A gradient never produces red 5 here, so 5 in the table stands for a paper
                // pixel, {5, 6, 7, 255}.
                const pixel want =
                    v == 5 ? pixel{5, 6, 7, 255} : pixel{(uint8_t)v, (uint8_t)v, (uint8_t)v, 255};
                EXPECT_EQ(b.pixel(x, y), want) << c.x0 << ".." << c.x1 << " at " << x << "," << y;
            }
    }

    // The Y variant walks rows; a falling gradient steps down from the start color.
    vorn_bitmap b = blank(2, 5);
    // Rows 1..3 from white down to black: 65280 - 16320 = 48960 gives 191, then 127 and 63; the
    // reversed x corners still fill both columns.
    b.DrawYGradientRectangle(1, 1, 0, 3, &color_white, &color_black);
    const int red_of_rows[] = {5, 191, 127, 63, 5};
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 2; x++)
            EXPECT_EQ(b.pixel(x, y)[0], red_of_rows[y]) << x << "," << y;

    // Channels step independently.
    const vorn_color start{0, 255, 100}, end{255, 0, 100};
    vorn_bitmap c = blank(3, 1);
    // Red rises 63, 127, 191 while green falls 191, 127, 63, and blue, equal at both ends, steps
    // by 0 and stays 100.
    c.DrawXGradientRectangle(0, 0, 2, 0, &start, &end);
    EXPECT_EQ(c.pixel(0, 0), (pixel{63, 191, 100, 255}));
    EXPECT_EQ(c.pixel(1, 0), (pixel{127, 127, 100, 255}));
    EXPECT_EQ(c.pixel(2, 0), (pixel{191, 63, 100, 255}));
}

TEST(Bitmap, FilledCircles) {
    const struct {
        int cx, cy, radius;
        rows expected;
    } cases[] = {
        {3, 3, 0, {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
        {3, 3, -4, {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
        {3, 3, 1, {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}},
        {3, 3, 2, {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}},
        {3, 3, 3, {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."}},
        // Clipped at the corners of the picture.
        {0, 0, 2, {"###....", "###....", "##.....", ".......", ".......", ".......", "......."}},
        {7, 6, 1, {".......", ".......", ".......", ".......", ".......", "......#", "......#"}},
        // Wholly outside: above, below, left, right.
        {3, -3, 2, {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
        {3, 9, 2, {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
        {-3, 3, 2, {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
        {9, 3, 2, {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
    };
    for (const auto& c : cases) {
        vorn_bitmap b = blank(7, 7);
        // Radius 0 and a negative radius both draw only the center pixel; radius 1 gives a 3 by 3
        // square.
        b.DrawFilledCircle(c.cx, c.cy, c.radius, &ink);
        EXPECT_EQ(ink_map(b), c.expected) << c.cx << "," << c.cy << " r " << c.radius;
    }
}

TEST(Bitmap, LinesIncludeBothEndPoints) {
    const struct {
        int x0, y0, x1, y1;
        rows expected;
    } cases[] = {
        {2, 1, 2, 1, {".....", "..#..", ".....", "....."}},
        {0, 0, 4, 2, {"##...", "..##.", "....#", "....."}}, // x-major
        {4, 2, 0, 0, {"##...", "..##.", "....#", "....."}}, // reversed: same pixels
        {0, 0, 1, 3, {"#....", "#....", ".#...", ".#..."}}, // y-major
        {1, 3, 0, 0, {"#....", "#....", ".#...", ".#..."}},
        {0, 3, 3, 0, {"...#.", "..#..", ".#...", "#...."}},   // 45 degrees counts as y-major
        {4, 0, 0, 3, {"....#", "...#.", ".##..", "#...."}},   // x-major, rising
        {-2, 1, 9, 1, {".....", "#####", ".....", "....."}},  // clipped horizontal
        {3, -5, 3, 9, {"...#.", "...#.", "...#.", "...#."}},  // clipped vertical
        {-3, -3, 9, 9, {"#....", ".#...", "..#..", "...#."}}, // clipped diagonal
    };
    for (const auto& c : cases) {
        vorn_bitmap b = blank(5, 4);
        // Each case must mark both end points and the same pixels whichever way the line is given.
        b.DrawLine(c.x0, c.y0, c.x1, c.y1, &ink);
        EXPECT_EQ(ink_map(b), c.expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST(Bitmap, GradientLineStopsOneStepShortOfItsEndColor) {
    const vorn_color from{0, 0, 0};
    const vorn_color to{250, 255, 0};
    const struct {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> walk; // pixels in drawing order
    } cases[] = {
        {0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {4, 0, 0, 0, {{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}}, // walked as given, no swap
        {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}}, // y-major, err from -(n / 2)
        {4, 0, 0, 2, {{4, 0}, {3, 1}, {2, 1}, {1, 2}, {0, 2}}},
    };
    for (const auto& c : cases) {
        vorn_bitmap b = blank(5, 5);
        b.DrawGradientLine(c.x0, c.y0, c.x1, c.y1, &from, &to);
        // n = 4: red steps 64000 / 5 = 12800 (50 a pixel), green 65280 / 5 = 13056 (51).
        for (size_t i = 0; i < c.walk.size(); i++) {
            const auto [x, y] = c.walk[i];
            EXPECT_EQ(b.pixel(x, y), (pixel{(uint8_t)(50 * i), (uint8_t)(51 * i), 0, 255}))
                << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " pixel " << i;
        }
        // Exactly the five walked pixels change, so no extra pixel is drawn at either end.
        int touched = 0;
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 5; x++)
                touched += b.pixel(x, y) != pixel{5, 6, 7, 255};
        EXPECT_EQ(touched, 5);
    }

    vorn_bitmap one = blank(2, 2);
    // A line of one pixel gets the start color in full, here {250, 255, 0}.
    one.DrawGradientLine(1, 1, 1, 1, &to, &from);
    EXPECT_EQ(one.pixel(1, 1), (pixel{250, 255, 0, 255}));
}

TEST(Bitmap, DrawFrameOutlinesWithBlackCorners) {
    vorn_bitmap b(6, 5);
    b.Clear(&color_grey);
    // The size given, 5 by 4, bounds the frame rather than the picture: the sixth column and fifth
    // row keep their grey.
    b.DrawFrame(&color_red, 5, 4);
    EXPECT_EQ(picture_text(b, {{'.', color_grey}, {'r', color_red}, {'k', color_black}}),
              (rows{"krrrk.", "r...r.", "r...r.", "krrrk.", "......"}));
}

TEST(Bitmap, DrawEdgesBits) {
    const vorn_color own{1, 2, 3};
    const struct {
        int flags;
        const vorn_color* color;
        rows expected;
    } cases[] = {
        {0, nullptr, {".....", ".....", "....."}},
        {edge_top, nullptr, {"LLLLL", ".....", "....."}},
        {edge_right, nullptr, {"...LL", "...LL", "...LL"}},
        {edge_bottom, nullptr, {".....", ".....", "LLLLL"}},
        {edge_left, nullptr, {"LS...", "LS...", "LS..."}},
        // Rows are drawn after the columns.
        {edge_left | edge_top | edge_bottom, nullptr, {"LLLLL", "LS...", "LLLLL"}},
        {15, nullptr, {"LLLLL", "LS.LL", "LLLLL"}},
        {edge_left | edge_right, &own, {"cc.cc", "cc.cc", "cc.cc"}},
    };
    for (const auto& c : cases) {
        vorn_bitmap b = blank(5, 3);
        // Without a color, a left edge draws a white column with a grey one inside it, and a right
        // edge two white columns; a given color replaces both shades.
        b.DrawEdges(5, 3, c.flags, c.color);
        EXPECT_EQ(
            picture_text(b, {{'.', paper}, {'L', color_white}, {'S', color_grey}, {'c', own}}),
            c.expected)
            << "flags " << c.flags;
    }
}

TEST(Bitmap, PolygonFillsBetweenEdgePairsThenOutlines) {
    const vorn_color outline = color_red;
    const vorn_color fill = color_blue;
    auto draw = [&](std::vector<vorn_point> points, int dx, int dy) {
        vorn_bitmap b = blank(8, 7);
        // The offset dx, dy is added to every point before drawing.
        b.DrawPolygon((int)points.size(), points.data(), dx, dy, &outline, &fill);
        return picture_text(b, {{'.', paper}, {'o', outline}, {'f', fill}});
    };

    EXPECT_EQ(
        draw({{0, 0}, {6, 0}, {0, 6}}, 0, 0),
        (rows{"ooooooo.", "offffo..", "offfo...", "offo....", "ofo.....", "oo......", "o......."}));
    // The same triangle moved by the offset.
    EXPECT_EQ(draw({{-1, -1}, {5, -1}, {-1, 5}}, 1, 1), draw({{0, 0}, {6, 0}, {0, 6}}, 0, 0));
    // Edges join on the line of their upper end but fill only from the next line: on the
    // middle line the upper pair still spans the whole width.
    EXPECT_EQ(
        draw({{3, 0}, {6, 3}, {3, 6}, {0, 3}}, 0, 0),
        (rows{"...o....", "..ofo...", ".offfo..", "offfffo.", ".offfo..", "..ofo...", "...o...."}));
    // Concave: two spans on the upper lines, one below.
    EXPECT_EQ(
        draw({{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 0}, {6, 0}, {6, 4}, {0, 4}}, 0, 0),
        (rows{"ooo.ooo.", "ofo.ofo.", "ofooofo.", "offfffo.", "ooooooo.", "........", "........"}));
    // All points on one line: no edge is left to fill between, only the outline shows.
    EXPECT_EQ(
        draw({{1, 2}, {5, 2}, {3, 2}}, 0, 0),
        (rows{"........", "........", ".ooooo..", "........", "........", "........", "........"}));
}

TEST(Bitmap, PolygonPointLimits) {
    // A fan of points along a short zigzag: drawn when within the edge table.
    auto zigzag = [](int count) {
        std::vector<vorn_point> points;
        for (int i = 0; i < count; i++)
            points.push_back({i % 4, (i / 2) % 3});
        return points;
    };
    const struct {
        int count;
        bool drawn;
        const char* message;
    } cases[] = {
        {0, false,
         "Error in vorn_bitmap::DrawPolygon(), only got 0 points, need a minimum of 3.\n"},
        {2, false,
         "Error in vorn_bitmap::DrawPolygon(), only got 2 points, need a minimum of 3.\n"},
        {3, true, ""},
        {999, true, ""},
        {1000, false, "Error in vorn_bitmap::DrawPolygon(), got 1000 points, max is 1000.\n"},
        {5000, false, "Error in vorn_bitmap::DrawPolygon(), got 5000 points, max is 1000.\n"},
    };
    for (const auto& c : cases) {
        log_capture log(1); // errors are written above level 0
        vorn_bitmap b = blank(4, 3);
        // A count below 3 still gets a 3-point array, so the pointer is valid and the count alone
        // decides whether the polygon is refused.
        const std::vector<vorn_point> points = zigzag(c.count < 3 ? 3 : c.count);
        b.DrawPolygon(c.count, points.data(), 0, 0, &ink, &ink);
        // drawn is judged only by whether any ink appeared.
        EXPECT_EQ(ink_map(b) != (rows{"....", "....", "...."}), c.drawn) << c.count;
        EXPECT_EQ(log.text(), c.message);
    }
    // At level 0 the refusal of 1000 points is not heard.
    log_capture quiet(0);
    vorn_bitmap b = blank(2, 2);
    b.DrawPolygon(1000, zigzag(1000).data(), 0, 0, &ink, &ink);
    EXPECT_EQ(quiet.text(), "");
}

TEST(Bitmap, CopiesClipAndKeepTheTargetAlpha) {
    vorn_bitmap src(3, 2);
    src.Clear(&ink);
    src.SetPixel(0, 0, &color_white);
    // Source alpha 0 on the white pixel: the copy must still show it white.
    src.data()[alpha] = 0; // source alpha plays no part in DrawBitmap
    const struct {
        int x, y;
        rows expected;
    } cases[] = {
        {1, 1, {"....", ".w##", ".###"}},  {-1, 0, {"##..", "##..", "...."}},
        {2, -1, {"..##", "....", "...."}}, {4, 0, {"....", "....", "...."}},
        {0, -2, {"....", "....", "...."}},
    };
    for (const auto& c : cases) {
        vorn_bitmap b = blank(4, 3);
        // Byte 4 * 5 is the alpha of pixel (1, 1) in a 4-wide picture; it must still read 77 after
        // the copy, even when the white pixel lands there.
        b.data()[4 * 5 + alpha] = 77;
        // Clipped cases: at -1,0 only source columns 1 and 2 land, so the white pixel is cut off;
        // at 2,-1 only the source's lower row lands, on row 0.
        b.DrawBitmap(src, c.x, c.y);
        EXPECT_EQ(picture_text(b, {{'.', paper}, {'#', ink}, {'w', color_white}}), c.expected)
            << c.x << "," << c.y;
        EXPECT_EQ(b.pixel(1, 1)[3], 77);
    }
}

TEST(Bitmap, NukeAlphaScalesEachChannelByTheSourceAlpha) {
    const struct {
        uint8_t red, green, blue, alpha;
        pixel expected;
    } cases[] = {
        {255, 255, 255, 255, {254, 254, 254, 33}},
        {200, 100, 2, 128, {100, 50, 1, 33}},
        {255, 40, 90, 0, {0, 0, 0, 33}},
        {10, 20, 30, 1, {0, 0, 0, 33}},
    };
    vorn_bitmap src(4, 1);
    // One case per source pixel, so a single copy checks all four.
    for (int i = 0; i < 4; i++) {
        uint8_t* p = src.data() + 4 * i;
        p[red] = cases[i].red, p[green] = cases[i].green, p[blue] = cases[i].blue;
        p[alpha] = cases[i].alpha;
    }
    vorn_bitmap b = blank(5, 2);
    for (int i = 0; i < 10; i++)
        b.data()[4 * i + alpha] = 33;
    b.DrawBitmapNukeAlpha(src, 1, 1);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(b.pixel(i + 1, 1), cases[i].expected) << i;
    // Pixels left of and above the copied area keep paper and alpha 33.
    EXPECT_EQ(b.pixel(0, 1), (pixel{5, 6, 7, 33}));
    EXPECT_EQ(b.pixel(1, 0), (pixel{5, 6, 7, 33}));
}

// An empty picture stands for failed pixel access: logged above level 1, nothing drawn.
TEST(Bitmap, FailedPixelAccessIsLogged) {
    vorn_bitmap empty(0, 0);
    vorn_bitmap good = blank(3, 3);
    glyph_table font;
    font.fill_uniform(2, 2, 255);
    // A glyph with no coverage data, which the text primitives report as a failed source.
    font.set_glyph('e', 0, 4, nullptr);
    const glyph& full = *font.lookup('a');
    const glyph& hollow = *font.lookup('e');
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { empty.Clear(&ink); }, "Error in vorn_bitmap::Clear(), pixel data failed?\n"},
        {[&] { empty.ClearAlpha(); }, "Error in vorn_bitmap::ClearAlpha(), pixel data failed?\n"},
        {[&] { empty.DrawFilledRectangle(-1, -1, 1, 1, &ink); },
         "Error in vorn_bitmap::DrawFilledRectangle(), pixel data failed?\n"},
        {[&] { empty.DrawXGradientRectangle(0, 0, 1, 1, &ink, &paper); },
         "Error in vorn_bitmap::DrawXGradientRectangle(), pixel data failed?\n"},
        {[&] { empty.DrawYGradientRectangle(0, 0, 1, 1, &ink, &paper); },
         "Error in vorn_bitmap::DrawYGradientRectangle(), pixel data failed?\n"},
        {[&] { empty.DrawFilledCircle(0, 0, 1, &ink); },
         "Error in vorn_bitmap::DrawFilledCircle(), pixel data failed?\n"},
        {[&] { empty.DrawTextGlyph(full, 0, 0, &ink, &paper); },
         "Error in vorn_bitmap::DrawTextGlyph(), pixel data dest failed?\n"},
        {[&] { good.DrawTextGlyph(hollow, 0, 0, &ink, &paper); },
         "Error in vorn_bitmap::DrawTextGlyph(), pixel data src failed?\n"},
        {[&] { empty.DrawTextGlyphTransparent(full, 0, 0, &ink); },
         "Error in vorn_bitmap::DrawTextGlyphTransparent(), pixel data dest failed?\n"},
        {[&] { good.DrawTextGlyphTransparent(hollow, 0, 0, &ink); },
         "Error in vorn_bitmap::DrawTextGlyphTransparent(), pixel data src failed?\n"},
        {[&] { empty.DrawBitmap(good, 0, 0); },
         "Error in vorn_bitmap::DrawBitmap(), pixel data dest failed?\n"},
        {[&] { good.DrawBitmap(empty, 0, 0); },
         "Error in vorn_bitmap::DrawBitmap(), pixel data src failed?\n"},
        {[&] { empty.DrawBitmapNukeAlpha(good, 0, 0); },
         "Error in vorn_bitmap::DrawBitmapNukeAlpha(), pixel data dest failed?\n"},
        {[&] { good.DrawBitmapNukeAlpha(empty, 0, 0); },
         "Error in vorn_bitmap::DrawBitmapNukeAlpha(), pixel data src failed?\n"},
        // Per-pixel primitives clip silently.
        {[&] { empty.DrawLine(0, 0, 3, 3, &ink); }, ""},
        {[&] { empty.DrawFrame(&ink, 3, 3); }, ""},
    };
    for (const auto& c : cases) {
        {
            // Each failing call logs its message when captured at level 2.
            log_capture log(2);
            c.call();
            EXPECT_EQ(log.text(), c.message);
        }
        // Captured at level 1, the same call writes nothing, so these messages sit above level 1.
        log_capture quiet(1);
        c.call();
        EXPECT_EQ(quiet.text(), "");
    }
    // None of the failing calls, nor drawing the empty picture or the hollow glyph into good,
    // changed a pixel of good.
    EXPECT_EQ(ink_map(good), (rows{"...", "...", "..."}));
}
