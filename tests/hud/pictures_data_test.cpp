// Tests of the PNG data of the built-in pictures, read without the toolkit.
#include "hud/pictures_data.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Reads four bytes most significant first, the order PNG uses for chunk lengths and image
// dimensions.
unsigned big_endian(const unsigned char* p) {
    return unsigned(p[0]) << 24 | unsigned(p[1]) << 16 | unsigned(p[2]) << 8 | unsigned(p[3]);
}

} // namespace

// Checks each table entry's name and size, then the PNG layout the standard fixes. That layout is
// the signature, a 13-byte IHDR with width, height, 8-bit RGBA and no interlace, and the IEND
// chunk as the last 12 bytes.
TEST(PictureData, EveryPictureIsACompleteRgbaPngOfItsSize) {
    const struct {
        builtin_picture which;
        const char* name;
        unsigned width, height;
    } cases[] = {
        {picture_logo, "logo", 192, 43},
        {picture_padlock, "padlock", 21, 21},
        {picture_icon_unarmed, "unarmed", 17, 17},
        {picture_icon_asleep, "asleep", 17, 17},
        {picture_icon_burning_hands, "burning_hands", 17, 17},
        {picture_icon_shocking_grasp, "shocking_grasp", 17, 17},
        {picture_icon_sickening_touch, "sickening_touch", 17, 17},
    };
    // The case table lists seven pictures; this assertion makes a newly added picture fail until
    // it is listed.
    ASSERT_EQ(builtin_picture_count, 7);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const unsigned char end_chunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const embedded_picture& p = embedded_pictures[c.which];
        EXPECT_STREQ(p.name, c.name);
        EXPECT_EQ(p.width, int(c.width));
        EXPECT_EQ(p.height, int(c.height));
        // Signature, the header chunk and the end chunk: the size field covers the whole file.
        ASSERT_GT(p.size, 8u + 25u + 12u);
        // The size must exceed 8 + 25 + 12 = 45, since IHDR takes 4 length, 4 type, 13 data and 4
        // CRC bytes. Its fields then sit at offsets 8 (length), 12 (type), 16 (width), 20
        // (height), 24 (depth), 25 (color type) and 28 (interlace).
        EXPECT_EQ(memcmp(p.png, signature, 8), 0);
        EXPECT_EQ(big_endian(p.png + 8), 13u);
        EXPECT_EQ(memcmp(p.png + 12, "IHDR", 4), 0);
        EXPECT_EQ(big_endian(p.png + 16), c.width);
        EXPECT_EQ(big_endian(p.png + 20), c.height);
        EXPECT_EQ(p.png[24], 8); // bits per channel
        EXPECT_EQ(p.png[25], 6); // RGBA
        EXPECT_EQ(p.png[28], 0); // not interlaced
        EXPECT_EQ(memcmp(p.png + p.size - 12, end_chunk, 12), 0);
    }
}

// condition_icon_picture maps status flag numbers 0 to condition_icon_count - 1 onto pictures in
// the order listed here.
TEST(PictureData, ConditionIconsFollowTheStatusFlags) {
    const char* const names[condition_icon_count] = {"unarmed", "asleep", "burning_hands",
                                                     "shocking_grasp", "sickening_touch"};
    for (int flag = 0; flag < condition_icon_count; ++flag)
        EXPECT_STREQ(embedded_pictures[condition_icon_picture(flag)].name, names[flag]) << flag;
}
