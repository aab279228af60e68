// Display tests of vorn_font (glyph tables rendered by the toolkit) and of the bitmap blitter.
#include "hud/vorn_font.h"
#include "hud/wx_bitmap_blit.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// Returns the highest coverage byte of the glyph, so 0 means the glyph puts no ink anywhere, as
// for the space, and a value near 255 means some stroke is drawn at full ink.
int max_coverage(const glyph& g) {
    int most = 0;
    for (uint8_t k : g.coverage)
        most = std::max<int>(most, k);
    return most;
}

// True as soon as one coverage byte lies strictly between 0 and 255, the mark of an anti-aliased
// edge; a glyph of only 0 and 255, or with no coverage bytes, gives false.
bool has_partial_coverage(const glyph& g) {
    for (uint8_t k : g.coverage)
        if (k > 0 && k < 255)
            return true;
    return false;
}

// The caller owns the returned font; the tests hold it in a unique_ptr. The teletype family is
// fixed-pitch, which the checks below rely on when they compare every glyph with the space's cell.
vorn_font* teletype(int points) {
    return new vorn_font(points, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

} // namespace

// Codes 32 through 126 make the 95 entries; 31 and 127 sit just outside and must look up as null.
TEST(FontWidget, GlyphsAreTheTextExtentsOfThePrintableCharacters) {
    std::unique_ptr<vorn_font> font(teletype(10));
    const glyph_table& glyphs = font->glyphs();
    EXPECT_EQ(glyphs.size(), 95);
    EXPECT_EQ(glyphs.lookup(31), nullptr);
    EXPECT_EQ(glyphs.lookup(127), nullptr);

    // The scratch bitmap is there only so the memory device context can measure text in the font;
    // its 16 by 16 size plays no part in the extents.
    wxBitmap scratch(16, 16, 24);
    wxMemoryDC dc(scratch);
    dc.SetFont(*font);
    int cell_width = 0, cell_height = 0;
    font->GetGlyphSize(' ', &cell_width, &cell_height);
    ASSERT_GT(cell_width, 0);
    ASSERT_GT(cell_height, 0);
    for (int code = 32; code <= 126; code++) {
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(wxString((wxUniChar)code), &w, &h);
        const glyph* g = glyphs.lookup((unsigned char)code);
        ASSERT_NE(g, nullptr) << code;
        EXPECT_EQ(g->width, w) << code;
        EXPECT_EQ(g->height, h) << code;
        // A fixed-pitch font: every cell the same.
        EXPECT_EQ(g->width, cell_width) << code;
        EXPECT_EQ(g->height, cell_height) << code;
    }
    // Takes the scratch bitmap out of the device context once all the measuring is done.
    dc.SelectObject(wxNullBitmap);

    // White ink on black, anti-aliased: full ink in the strokes, partial on the curves.
    EXPECT_EQ(max_coverage(*glyphs.lookup(' ')), 0);
    EXPECT_GT(max_coverage(*glyphs.lookup('M')), 200);
    EXPECT_TRUE(has_partial_coverage(*glyphs.lookup('O')));

    int width = 0, height = 0;
    font->GetTextExtent("Hello", &width, &height);
    // Five cells of equal width: with a cell 8 wide, "Hello" measures 40, and its height is a
    // single cell's.
    EXPECT_EQ(width, 5 * cell_width);
    EXPECT_EQ(height, cell_height);
}

TEST(FontWidget, PointSizeChangesRebuildTheGlyphs) {
    std::unique_ptr<vorn_font> font(teletype(8));
    int small_width = 0, small_height = 0;
    font->GetGlyphSize('M', &small_width, &small_height);

    // Changing the size alone must rebuild the glyphs at the new size, so 'M' at 20 points comes
    // out wider and taller than at 8.
    font->SetPointSize(20);
    EXPECT_EQ(font->GetPointSize(), 20);
    EXPECT_EQ(font->glyphs().size(), 95);
    int width = 0, height = 0;
    font->GetGlyphSize('M', &width, &height);
    EXPECT_GT(width, small_width);
    EXPECT_GT(height, small_height);

    // The font dialog's path: the attributes of another font, the size last.
    const wxFont chosen(14, wxFONTFAMILY_ROMAN, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD, true,
                        "DejaVu Serif");
    // The chosen font's 14 points arrive with its other attributes, so the new 'M' height must
    // fall between the 8 point and the 20 point heights measured above.
    font->copy_font_attributes(chosen);
    EXPECT_EQ(font->GetPointSize(), 14);
    EXPECT_EQ(font->GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(font->GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_TRUE(font->GetUnderlined());
    EXPECT_EQ(font->GetFaceName(), chosen.GetFaceName());
    int copied_width = 0, copied_height = 0;
    font->GetGlyphSize('M', &copied_width, &copied_height);
    EXPECT_GT(copied_height, small_height);
    EXPECT_LT(copied_height, height);
}

// Rendering glyphs costs milliseconds and every login applies the fonts again: the glyphs are
// rebuilt exactly when face, style, weight, underlining or size changed, by whatever path.
TEST(FontWidget, GlyphsAreRebuiltOnlyWhenTheFontChanges) {
    std::unique_ptr<vorn_font> font(teletype(10));
    // The table's generation serves as the rebuild marker: expect_rebuilt reads it after each
    // step, compares it with the last value, then makes the new value the baseline for the next
    // step.
    uint64_t generation = font->glyphs().generation();
    // Each step, then whether it must have rebuilt the glyphs.
    const auto expect_rebuilt = [&](bool rebuilt, const char* what) {
        const uint64_t now = font->glyphs().generation();
        EXPECT_EQ(now != generation, rebuilt) << what;
        EXPECT_EQ(font->glyphs().size(), 95) << what;
        generation = now;
    };

    font->SetPointSize(10);
    expect_rebuilt(false, "the same size");
    const wxFont same = *font;
    // copy_font_attributes returns 1 when it changed an attribute and so rebuilt the glyphs, and 0
    // when the source matched in every attribute it copies.
    EXPECT_EQ(font->copy_font_attributes(same), 0);
    expect_rebuilt(false, "its own attributes");

    font->SetPointSize(12);
    expect_rebuilt(true, "another size");
    int width = 0, height = 0;
    font->GetGlyphSize('M', &width, &height);
    // A copy of the 12 point font, so the face is the only attribute that differs.
    wxFont other_face = *font;
    other_face.SetFaceName("DejaVu Serif");
    ASSERT_NE(other_face.GetFaceName(), font->GetFaceName());
    EXPECT_EQ(font->copy_font_attributes(other_face), 1);
    expect_rebuilt(true, "another face at the same size");
    EXPECT_EQ(font->GetFaceName(), other_face.GetFaceName());
    EXPECT_EQ(font->copy_font_attributes(other_face), 0);
    expect_rebuilt(false, "that face again");

    wxFont underlined = other_face;
    underlined.SetUnderlined(true);
    EXPECT_EQ(font->copy_font_attributes(underlined), 1);
    expect_rebuilt(true, "underlining");
    wxFont bold = underlined;
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    EXPECT_EQ(font->copy_font_attributes(bold), 1);
    expect_rebuilt(true, "weight");

    // Edited in place past the glyph-building calls: the next refresh catches up, once.
    font->SetStyle(wxFONTSTYLE_ITALIC);
    // SetStyle changes the font without going through the glyph building, so the first refresh
    // sees the change and returns 1, and a second refresh finds nothing new and returns 0.
    EXPECT_EQ(font->refresh_glyphs(), 1);
    expect_rebuilt(true, "style set directly");
    EXPECT_EQ(font->refresh_glyphs(), 0);
    expect_rebuilt(false, "nothing new");
    // build_glyphs rebuilds even though no attribute has changed.
    font->build_glyphs();
    expect_rebuilt(true, "an explicit build");
}

// The 5 by 3 picture is drawn at offset 2,1 onto an 8 by 6 white target, so picture pixel 0,0
// lands at target 2,1 and pixel 4,2 lands at 6,3, while 1,1 and 7,4 lie outside the picture and
// stay white.
TEST(BitmapBlit, CopiesPixelsAndKeepsOneImageWhileTheSizeHolds) {
    vorn_bitmap picture(5, 3);
    picture.Clear(&color_blue);
    picture.SetPixel(0, 0, &color_red);
    picture.SetPixel(4, 2, 10, 200, 30);

    wxBitmap target(8, 6, 24);
    bitmap_blitter blitter;
    // Draws on a white target through the blitter's cached image, or through the toolkit bitmap
    // of device contexts without one.
    auto blit = [&](const vorn_bitmap& p, const wxRect* area = nullptr, bool old_path = false) {
        wxMemoryDC dc(target);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        const bool ok = old_path ? blitter.blit_through_bitmap(dc, p, 2, 1)
                        : area   ? blitter.blit(dc, p, *area, 2, 1)
                                 : blitter.blit(dc, p, 2, 1);
        dc.SelectObject(wxNullBitmap);
        return ok;
    };
    auto rgb = [&](int x, int y) {
        const wxImage image = target.ConvertToImage();
        return std::array<int, 3>{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    };
    const std::array<int, 3> white{255, 255, 255}, blue{0, 0, 255}, green{0, 255, 0};

    // The cached-image path and the toolkit-bitmap path must leave the target with the same
    // pixels.
    for (bool old_path : {false, true}) {
        ASSERT_TRUE(blit(picture, nullptr, old_path)) << old_path;
        EXPECT_EQ(rgb(2, 1), (std::array<int, 3>{255, 0, 0})) << old_path;
        EXPECT_EQ(rgb(6, 3), (std::array<int, 3>{10, 200, 30})) << old_path;
        EXPECT_EQ(rgb(3, 2), blue) << old_path;
        EXPECT_EQ(rgb(1, 1), white) << old_path;
        EXPECT_EQ(rgb(7, 4), white) << old_path;
    }
    // Across the blits of both paths the cached image was created only once.
    EXPECT_EQ(blitter.creations(), 1);
    // The cache holds four bytes per pixel, with alpha 255 for an opaque picture.
    EXPECT_EQ(blitter.shown().pixel(4, 2), (std::array<uint8_t, 4>{10, 200, 30, 255}));
    const cairo_surface_t* cached = blitter.surface();

    // Only the area reaches the target and the cache; the rest of the cache keeps the old blit.
    picture.SetPixel(1, 1, &color_green);
    picture.SetPixel(3, 1, &color_green);
    // The area covers picture columns 0 and 1: green 1,1 reaches target 3,2 and the cache, while
    // green 3,1 lies outside, so the cache keeps blue there and target 5,2 stays white.
    const wxRect left_part(0, 0, 2, 3);
    ASSERT_TRUE(blit(picture, &left_part));
    EXPECT_EQ(rgb(3, 2), green);
    EXPECT_EQ(rgb(2, 1), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(5, 2), white) << "outside the area";
    EXPECT_EQ(blitter.shown().pixel(1, 1), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(blitter.shown().pixel(3, 1), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    // An area reaching past the picture is clipped to it; one beside it draws nothing.
    const wxRect past_the_edge(3, -4, 50, 50), beside(5, 0, 3, 3);
    ASSERT_TRUE(blit(picture, &past_the_edge));
    EXPECT_EQ(rgb(5, 2), green);
    EXPECT_EQ(rgb(4, 2), white);
    ASSERT_TRUE(blit(picture, &beside));
    EXPECT_EQ(rgb(6, 3), white);
    EXPECT_EQ(blitter.creations(), 1);
    EXPECT_EQ(blitter.surface(), cached);

    // A 6 by 3 picture no longer fits the cached image, so a second one is created.
    ASSERT_TRUE(blit(vorn_bitmap(6, 3)));
    EXPECT_EQ(blitter.creations(), 2);
    EXPECT_EQ(blitter.shown().width(), 6);

    // A picture with no pixels fails on both paths.
    EXPECT_FALSE(blit(vorn_bitmap(0, 0)));
    EXPECT_FALSE(blit(vorn_bitmap(0, 0), nullptr, true));
}

TEST(BitmapBlit, ToolkitPicturesConvertWithTheirAlpha) {
    wxImage image(2, 1);
    image.SetRGB(0, 0, 1, 2, 3);
    image.SetRGB(1, 0, 250, 251, 252);
    // An image without alpha converts every pixel with alpha 255; once it has alpha, each pixel's
    // own alpha value carries over.
    vorn_bitmap opaque = vorn_bitmap_from_image(image);
    ASSERT_EQ(opaque.width(), 2);
    EXPECT_EQ(opaque.pixel(0, 0), (std::array<uint8_t, 4>{1, 2, 3, 255}));

    image.SetAlpha();
    image.SetAlpha(0, 0, 40);
    image.SetAlpha(1, 0, 255);
    vorn_bitmap with_alpha = vorn_bitmap_from_image(image);
    EXPECT_EQ(with_alpha.pixel(0, 0), (std::array<uint8_t, 4>{1, 2, 3, 40}));
    EXPECT_EQ(with_alpha.pixel(1, 0), (std::array<uint8_t, 4>{250, 251, 252, 255}));

    // Empty toolkit pictures convert to a bitmap that reports itself not ok.
    EXPECT_FALSE(vorn_bitmap_from_image(wxImage()).IsOk());
    EXPECT_FALSE(vorn_bitmap_from_bitmap(wxBitmap()).IsOk());
}
