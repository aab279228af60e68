// The main window's background picture (sizes, the cache, the patterns) and the logo's place.
#include "app/background.h"

#include <gtest/gtest.h>

namespace {

const vorn_color colors[3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}};

uint64_t hash_of(const vorn_bitmap& b) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < b.width() * b.height() * 4; i++)
        h = (h ^ b.data()[i]) * 1099511628211ull;
    return h;
}

int count(const vorn_bitmap& b, const vorn_color& c) {
    int n = 0;
    for (int y = 0; y < b.height(); y++)
        for (int x = 0; x < b.width(); x++) {
            const auto p = b.pixel(x, y);
            n += p[0] == c.red && p[1] == c.green && p[2] == c.blue;
        }
    return n;
}

} // namespace

TEST(Background, GrowsInSteps_NeverShrinks_AndKeepsAPictureThatFits) {
    background_picture back;
    EXPECT_EQ(back.picture(), nullptr);
    EXPECT_TRUE(back.build(984, 700, background_maze2, 1, colors, false));
    EXPECT_EQ(back.width(), 1024);
    EXPECT_EQ(back.height(), 768);
    const vorn_bitmap* first = back.picture();
    EXPECT_FALSE(back.build(500, 300, background_maze2, 1, colors, false)) << "smaller: kept";
    EXPECT_EQ(back.picture(), first);
    EXPECT_TRUE(back.build(1030, 700, background_maze2, 1, colors, false));
    EXPECT_EQ(back.width(), 1280);
    EXPECT_EQ(back.height(), 1024) << "the old height counts";

    // A new style, a new theme or a forced rebuild draws again at the same size: the picture
    // does not grow with every change.
    EXPECT_TRUE(back.build(1030, 700, background_bubbles, 1, colors, false));
    EXPECT_TRUE(back.build(1030, 700, background_bubbles, 2, colors, false));
    EXPECT_TRUE(back.build(1030, 700, background_bubbles, 2, colors, true));
    EXPECT_EQ(back.width(), 1280);
    EXPECT_EQ(back.height(), 1024);
    EXPECT_FALSE(back.build(1030, 700, background_bubbles, 2, colors, false));
}

// The same size and style give the same bytes on every run; each style has its own picture.
TEST(Background, PatternsArePinned) {
    struct {
        int style;
        uint64_t hash;
    } cases[] = {
        {background_none, 0x9144bf559ded0383ull},
        {background_solid, 0x59463361f3a90383ull},
        {background_maze1, 0xdb4019249e73d11bull},
        {background_maze2, 0x880f86aac5703e2full},
        {background_bubbles, 0xf6603857b0641eafull},
        {background_maze3, 0x3a46c91cf816ad47ull},
        {17, 0x880f86aac5703e2full}, // any other value draws like Maze2
    };
    for (const auto& c : cases) {
        background_picture one, two;
        one.build(300, 200, c.style, 0, colors, false);
        two.build(300, 200, c.style, 0, colors, false);
        EXPECT_EQ(hash_of(*one.picture()), c.hash)
            << c.style << ": " << std::hex << hash_of(*one.picture());
        EXPECT_EQ(hash_of(*two.picture()), c.hash) << c.style;
    }
}

TEST(Background, StylesUseTheirColors) {
    vorn_bitmap b(512, 512);
    paint_background(b, background_none, colors);
    EXPECT_EQ(count(b, color_black), 512 * 512);
    paint_background(b, background_solid, colors);
    EXPECT_EQ(count(b, colors[2]), 512 * 512);
    paint_background(b, background_maze1, colors);
    EXPECT_GT(count(b, colors[1]), 0);
    EXPECT_EQ(count(b, colors[0]) + count(b, colors[2]), 0);
    // Maze2: color 1 for about one segment in eight.
    paint_background(b, background_maze2, colors);
    const double share = (double)count(b, colors[0]) / (count(b, colors[0]) + count(b, colors[1]));
    EXPECT_GT(share, 0.06);
    EXPECT_LT(share, 0.2);
    paint_background(b, background_maze3, colors);
    EXPECT_GT(count(b, colors[0]), 0);
    EXPECT_GT(count(b, colors[1]), 0);
    paint_background(b, background_bubbles, colors);
    EXPECT_GT(count(b, colors[0]), 0);
    EXPECT_GT(count(b, colors[1]), 0);
    EXPECT_GT(count(b, colors[2]), 0);
}

TEST(Background, LogoGoesToTheCornerTheLayoutLeavesFree) {
    // Logo 180 x 40, caption 90 x 14: block 180 x 49.
    struct {
        int layout;
        int logo_x, logo_y, caption_x, caption_y;
        layout_rect block;
    } cases[] = {
        {2, 0, 0, 45, 35, {0, 0, 180, 49}},
        {1, 0, 700 + 10 - 40 - 14, 45, 700 - 14, {0, 700 - 49, 180, 49}},
        {0, 984 - 90 - 90, 656, 984 - 90 - 45, 686, {984 - 180, 651, 180, 49}},
        {7, 984 - 90 - 90, 656, 984 - 90 - 45, 686, {984 - 180, 651, 180, 49}},
    };
    for (const auto& c : cases) {
        const logo_placement p = place_logo(c.layout, 984, 700, 180, 40, 90, 14);
        EXPECT_EQ(p.logo_x, c.logo_x) << c.layout;
        EXPECT_EQ(p.logo_y, c.logo_y) << c.layout;
        EXPECT_EQ(p.caption_x, c.caption_x) << c.layout;
        EXPECT_EQ(p.caption_y, c.caption_y) << c.layout;
        EXPECT_EQ(p.block, c.block) << c.layout;
    }
    const layout_rect r{10, 20, 30, 40};
    EXPECT_FALSE(logo_hit(r, 10, 30)) << "the left edge";
    EXPECT_TRUE(logo_hit(r, 11, 30));
    EXPECT_TRUE(logo_hit(r, 39, 59));
    EXPECT_FALSE(logo_hit(r, 40, 30));
    EXPECT_FALSE(logo_hit(r, 20, 20));
    EXPECT_FALSE(logo_hit(r, 20, 60));
}
