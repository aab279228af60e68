// Display tests of the built-in pictures: decoded by the toolkit's PNG handler, sizes and pixels.
#include "hud/pictures.h"

#include "tests/support/log_capture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>

namespace {

// One built-in picture with the width and height its PNG data must decode to.
struct picture_size {
    builtin_picture which;
    int width, height;
};

// The tests below loop over this table, so a picture left out of it is not checked by them.
const picture_size stated_sizes[] = {
    {picture_logo, 192, 43},
    {picture_padlock, 21, 21},
    {picture_icon_unarmed, 17, 17},
    {picture_icon_asleep, 17, 17},
    {picture_icon_burning_hands, 17, 17},
    {picture_icon_shocking_grasp, 17, 17},
    {picture_icon_sickening_touch, 17, 17},
};

// Sums of the color of the fully opaque pixels, to tell what a picture is mostly made of.
struct opaque_colors {
    // Channel totals and the number of pixels with alpha 255; callers divide the totals by count
    // to get mean channels.
    long red = 0, green = 0, blue = 0, count = 0;
    // Counts of opaque pixels that are pure white, have every channel below 64, or have red above
    // 200 with green and blue below 60.
    long white = 0, dark = 0, strong_red = 0;
};

opaque_colors survey(const wxImage& image) {
    opaque_colors s;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Pixels with any transparency, alpha 0 to 254, are skipped; only fully opaque ones
            // are summed.
            if (image.GetAlpha(x, y) != 255)
                continue;
            const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            s.red += r;
            s.green += g;
            s.blue += b;
            ++s.count;
            // Each comparison adds 1 when true and 0 when false.
            s.white += r == 255 && g == 255 && b == 255;
            s.dark += r < 64 && g < 64 && b < 64;
            s.strong_red += r > 200 && g < 60 && b < 60;
        }
    return s;
}

// The static initializer runs decode_builtin_pictures once, on the first call from any test, and
// every call checks that result. A missing image yields the empty none image instead of a null
// dereference, so a test fails on IsOk or on a zero count rather than crashing.
const wxImage& decoded(builtin_picture which) {
    static bool done = decode_builtin_pictures();
    EXPECT_TRUE(done);
    static const wxImage none;
    const wxImage* image = builtin_image(which);
    return image ? *image : none;
}

} // namespace

// Loads the raw bytes straight through wxWidgets' PNG handler, apart from decode_builtin_pictures.
// This shows the data itself is a PNG of the stated size with an alpha channel.
TEST(Pictures, EachDecodesThroughThePngHandlerToItsSize) {
    // decode_builtin_pictures leaves a PNG handler registered too (checked below), so one is added
    // here only when none exists yet.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    for (const picture_size& s : stated_sizes) {
        const embedded_picture& p = embedded_pictures[s.which];
        SCOPED_TRACE(p.name);
        wxMemoryInputStream stream(p.png, p.size);
        wxImage image;
        ASSERT_TRUE(image.LoadFile(stream, wxBITMAP_TYPE_PNG));
        EXPECT_EQ(image.GetWidth(), s.width);
        EXPECT_EQ(image.GetHeight(), s.height);
        EXPECT_TRUE(image.HasAlpha());
    }
}

// decode_builtin_pictures must succeed twice without logging anything at level 3. It must leave
// wxWidgets' PNG handler registered and keep an image and a valid bitmap of the stated size for
// each picture.
TEST(Pictures, StartUpDecodeKeepsImagesAndBitmaps) {
    log_capture log(3);
    EXPECT_TRUE(decode_builtin_pictures());
    EXPECT_TRUE(decode_builtin_pictures()); // a second call keeps what it has
    EXPECT_EQ(log.text(), "");

    const wxImageHandler* handler = wxImage::FindHandler(wxBITMAP_TYPE_PNG);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetName(), "PNG file");
    EXPECT_EQ(handler->GetExtension(), "png");
    EXPECT_EQ(handler->GetMimeType(), "image/png");

    for (const picture_size& s : stated_sizes) {
        SCOPED_TRACE(embedded_pictures[s.which].name);
        const wxImage* image = builtin_image(s.which);
        const wxBitmap* bitmap = builtin_bitmap(s.which);
        ASSERT_NE(image, nullptr);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(image->GetWidth(), s.width);
        EXPECT_EQ(image->GetHeight(), s.height);
        EXPECT_TRUE(bitmap->IsOk());
        EXPECT_EQ(bitmap->GetWidth(), s.width);
        EXPECT_EQ(bitmap->GetHeight(), s.height);
        // Looking a picture up by its own name gives back its enum value.
        EXPECT_EQ(builtin_picture_by_name(embedded_pictures[s.which].name), s.which);
    }
    // Values outside 0 to builtin_picture_count - 1 give null. Names match exactly, so "Logo" does
    // not find "logo", and a null name gives -1.
    EXPECT_EQ(builtin_image(builtin_picture_count), nullptr);
    EXPECT_EQ(builtin_bitmap(builtin_picture(-1)), nullptr);
    EXPECT_EQ(builtin_picture_by_name("Logo"), -1);
    EXPECT_EQ(builtin_picture_by_name(nullptr), -1);
}

TEST(Pictures, LogoIsWhiteLetteringWithADarkEdgeOnTransparency) {
    const wxImage& logo = decoded(picture_logo);
    ASSERT_TRUE(logo.IsOk());
    ASSERT_TRUE(logo.HasAlpha());
    const int right = logo.GetWidth() - 1, bottom = logo.GetHeight() - 1;
    // All four corners must be fully transparent.
    for (const wxPoint& corner :
         {wxPoint(0, 0), wxPoint(right, 0), wxPoint(0, bottom), wxPoint(right, bottom)})
        EXPECT_EQ(logo.GetAlpha(corner.x, corner.y), 0) << corner.x << "," << corner.y;
    // At least 501 white and 501 dark opaque pixels. Fewer than three quarters of the 192 x 43 =
    // 8256 pixels, that is under 6192, may be opaque.
    const opaque_colors s = survey(logo);
    EXPECT_GT(s.white, 500);
    EXPECT_GT(s.dark, 500);
    // Transparency around the lettering, not a filled plate.
    EXPECT_LT(s.count, logo.GetWidth() * logo.GetHeight() * 3 / 4);
}

TEST(Pictures, IconsShowTheirColors) {
    // Mostly pixels of the hand's color, by the channel that leads.
    const struct {
        builtin_picture which;
        int leading; // 0 red, 1 green, 2 blue
    } hands[] = {{picture_icon_burning_hands, 0},
                 {picture_icon_shocking_grasp, 2},
                 {picture_icon_sickening_touch, 1}};
    // For each hand, the leading channel's sum over opaque pixels must exceed both other sums;
    // burning hands, for example, needs red above green and above blue.
    for (const auto& h : hands) {
        SCOPED_TRACE(embedded_pictures[h.which].name);
        const opaque_colors s = survey(decoded(h.which));
        // At least 61 opaque pixels, so the empty fallback image fails here rather than comparing
        // zero sums.
        ASSERT_GT(s.count, 60);
        const long sums[3] = {s.red, s.green, s.blue};
        for (int other = 0; other < 3; ++other) {
            if (other != h.leading) {
                EXPECT_GT(sums[h.leading], sums[other]) << other;
            }
        }
    }

    // The sword is struck out in red.
    EXPECT_GT(survey(decoded(picture_icon_unarmed)).strong_red, 20);

    // The sleeper's letters are pale, the padlock is grey.
    for (builtin_picture which : {picture_icon_asleep, picture_padlock}) {
        SCOPED_TRACE(embedded_pictures[which].name);
        const opaque_colors s = survey(decoded(which));
        ASSERT_GT(s.count, 20);
        // These are mean differences per opaque pixel: red within 12 of green and blue within 24
        // of green, which only near-grey pixels satisfy. count is above 20, so the division is
        // never by zero.
        EXPECT_LT(std::labs(s.red - s.green) / s.count, 12);
        EXPECT_LT(std::labs(s.blue - s.green) / s.count, 24);
    }
    const opaque_colors z = survey(decoded(picture_icon_asleep));
    // A mean red above 200 makes the sleeper's letters pale rather than mid-grey.
    EXPECT_GT(z.red / z.count, 200);
}

// Each damaged copy of the logo data must fail to decode, leave the image not OK, and log exactly
// one error line naming the picture.
TEST(Pictures, BrokenDataIsLoggedAndRefused) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const embedded_picture& logo = embedded_pictures[picture_logo];
    // The last case keeps every byte but states a height of 44 against the decoded 43, so a size
    // mismatch counts as a failure too.
    const struct {
        const char* what;
        embedded_picture picture;
    } cases[] = {
        {"truncated", {"cut", logo.png, logo.size / 2, 192, 43}},
        {"only the signature", {"stub", logo.png, 8, 192, 43}},
        {"another size than stated", {"wrong", logo.png, logo.size, 192, 44}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Level 1 already captures this error, and no other text may appear.
        log_capture log(1);
        wxImage image;
        EXPECT_FALSE(decode_embedded_picture(c.picture, image));
        EXPECT_FALSE(image.IsOk());
        EXPECT_EQ(log.text(), std::string("Error in decode_embedded_picture() - picture '") +
                                  c.picture.name + "' did not decode.\n");
    }
}
