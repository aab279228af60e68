// The main window's background picture (sizes, the cache, the patterns) and the logo's place.
#include "app/background.h"

#include "tests/hud/picture_text.h"

#include "util/random.h"

#include <gtest/gtest.h>
#include <set>

namespace {

const vorn_color colors[3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}};

uint64_t hash_of(const vorn_bitmap& b) {
    return test_support::picture_hash(b);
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

bool is(const vorn_bitmap& b, int x, int y, const vorn_color& c) {
    const auto p = b.pixel(x, y);
    return p[0] == c.red && p[1] == c.green && p[2] == c.blue;
}

// The pattern generator as the painters start every row: back to its first state, then mixed
// with the row's value.
random_generator row_generator(uint32_t row) {
    random_generator g;
    random_init(g);
    random_reset(g);
    random_mix(g, row);
    return g;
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

TEST(Background, Maze1JoinsEachGridPointToTheNeighbourItsNumberNames) {
    // Every fifth pixel of every fifth row draws one segment of five pixels in color 2, to the
    // right, down, left or up for r & 3 = 0, 1, 2, 3. Between two neighbouring points the
    // segment is there exactly when one of them points at the other; off the grid lines all
    // stays black.
    constexpr int side = 21, step = 5, points = side / step + 1;
    int direction[points][points];
    std::set<int> used;
    for (int j = 0; j < points; j++) {
        random_generator g = row_generator((uint32_t)(j * step));
        for (int i = 0; i < points; i++)
            used.insert(direction[j][i] = (int)(random_next(g) & 3));
    }
    ASSERT_EQ(used.size(), 4u) << "the fixture shows all four directions";

    vorn_bitmap b(side, side);
    paint_background(b, background_maze1, colors);
    const vorn_color& line = colors[1];
    for (int j = 0; j < points; j++)
        for (int i = 0; i < points; i++) {
            const int x = i * step, y = j * step;
            EXPECT_TRUE(is(b, x, y, line)) << x << "," << y;
            if (i + 1 < points) {
                const bool joined = direction[j][i] == 0 || direction[j][i + 1] == 2;
                for (int d = 1; d < step; d++)
                    EXPECT_TRUE(is(b, x + d, y, joined ? line : color_black))
                        << "right of " << x << "," << y;
            }
            if (j + 1 < points) {
                const bool joined = direction[j][i] == 1 || direction[j + 1][i] == 3;
                for (int d = 1; d < step; d++)
                    EXPECT_TRUE(is(b, x, y + d, joined ? line : color_black))
                        << "below " << x << "," << y;
            }
        }
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            if (x % step && y % step) {
                EXPECT_TRUE(is(b, x, y, color_black)) << x << "," << y;
            }
}

TEST(Background, BubblesPlaceTheLastRingFromItsRowsNumbers) {
    // The last ring painted (pass 3, color 1, last row j, last k) is whole. Its row starts the
    // generator from s = 3 x 137 + 169135679, plus 3 x 16 + 19753072 for every earlier row; each
    // k takes three numbers a, b, c: the centre is (16 k - 16 with its low four bits a & 15,
    // 16 j with b & 15), the ring radius (c >> 2 & 3) + 2 around a black disc one smaller.
    struct {
        int width, height;
    } sizes[] = {{16, 16}, {32, 16}, {48, 32}, {64, 48}, {80, 64}};
    for (const auto& size : sizes) {
        const int last_row = (size.height - 1) / 16, last_k = (size.width + 15) / 16;
        const uint32_t seed = 3u * 137u + 169135679u + (uint32_t)last_row * (3u * 16u + 19753072u);
        random_generator g = row_generator(seed);
        uint32_t a = 0, bv = 0, c = 0;
        for (int k = 0; k <= last_k; k++) {
            a = random_next(g);
            bv = random_next(g);
            c = random_next(g);
        }
        const int cx = (last_k - 1) * 16 + (int)(a & 15);
        const int cy = last_row * 16 + (int)(bv & 15);
        const int r = (int)((c >> 2) & 3);

        vorn_bitmap b(size.width, size.height);
        paint_background(b, background_bubbles, colors);
        const std::string where = std::to_string(size.width) + "x" + std::to_string(size.height);
        EXPECT_TRUE(is(b, cx, cy, color_black)) << where;
        int ring_seen = 0;
        const int axes[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : axes) {
            const int ix = cx + d[0] * (r + 1), iy = cy + d[1] * (r + 1);
            const int ox = cx + d[0] * (r + 2), oy = cy + d[1] * (r + 2);
            if (ix >= 0 && ix < size.width && iy >= 0 && iy < size.height) {
                EXPECT_TRUE(is(b, ix, iy, color_black)) << where << " inside the ring";
            }
            if (ox >= 0 && ox < size.width && oy >= 0 && oy < size.height) {
                EXPECT_TRUE(is(b, ox, oy, colors[0]))
                    << where << " the ring at " << ox << "," << oy;
                ring_seen++;
            }
        }
        EXPECT_GE(ring_seen, 2) << where;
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
