// The sky view's picture at the times of day, its dim and hidden variants, the stars and tips.
#include "panels/sky/sky_model.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using pixel = std::array<uint8_t, 4>;
pixel rgb(int r, int g, int b) {
    return {(uint8_t)r, (uint8_t)g, (uint8_t)b, 255};
}
const pixel white = rgb(255, 255, 255), black = rgb(0, 0, 0);

struct sky_fixture {
    sky_fixture() : sky(seeded()) {}
    static random_generator& seeded() {
        static random_generator g;
        random_init(g);
        return g;
    }
    const vorn_bitmap& draw(bool outdoors, bool visible, bool overcast, int minute, int w = 100,
                            int h = 19) {
        sky.set_sky(outdoors, visible, overcast, 0, minute);
        picture.Create(w, h);
        sky.render(picture);
        return picture;
    }
    // The color of most pixels.
    pixel background() const {
        std::map<pixel, int> count;
        for (int y = 0; y < picture.height(); y++)
            for (int x = 0; x < picture.width(); x++)
                count[picture.pixel(x, y)]++;
        pixel best{};
        int n = 0;
        for (const auto& [p, c] : count)
            if (c > n) {
                best = p;
                n = c;
            }
        return best;
    }
    sky_model sky;
    vorn_bitmap picture;
};

// The columns of row y that hold color c.
std::vector<int> columns_of(const vorn_bitmap& b, int y, const pixel& c) {
    std::vector<int> xs;
    for (int x = 0; x < b.width(); x++)
        if (b.pixel(x, y) == c)
            xs.push_back(x);
    return xs;
}

} // namespace

TEST(SkyView, NoonIsBlueWithTheSunLeftOfCentre) {
    sky_fixture f;
    const vorn_bitmap& b = f.draw(true, true, false, 720);
    EXPECT_EQ(f.background(), rgb(85, 170, 255));
    // The sun: white disc of radius 19 / 5 = 3 centred on x = 42, row 9, in a yellow rim.
    const std::vector<int> disc = columns_of(b, 9, white);
    EXPECT_EQ(disc.front(), 0) << "white side line";
    EXPECT_EQ(disc.back(), 99) << "white side line";
    std::vector<int> sun(disc.begin() + 1, disc.end() - 1);
    ASSERT_FALSE(sun.empty());
    EXPECT_EQ(sun.front() + sun.back(), 2 * 42);
    EXPECT_EQ(b.pixel(sun.front() - 1, 9), rgb(255, 255, 0));
    // No stars by day: only sky, sun, rim and side lines.
    const std::set<pixel> allowed{rgb(85, 170, 255), white, rgb(255, 255, 0)};
    for (int y = 0; y < 19; y++)
        for (int x = 1; x < 99; x++)
            EXPECT_TRUE(allowed.count(b.pixel(x, y))) << x << "," << y;
}

TEST(SkyView, MidnightIsBlackWithFullStarsAndTheMoonLeftOfCentre) {
    sky_fixture f;
    const vorn_bitmap& b = f.draw(true, true, false, 0, 200, 40);
    EXPECT_EQ(f.background(), black);
    std::set<pixel> star_colors;
    for (const auto& s : f.sky.stars())
        star_colors.insert(rgb(s.red, s.green, s.blue));
    // Moon centre at 200 x 612 / 1440 = 85, radius 8; every other lit pixel is a star's own color.
    int stars = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 1; x < 199; x++) {
            const pixel p = b.pixel(x, y);
            const bool moon = (x - 85) * (x - 85) + (y - 20) * (y - 20) <= 10 * 10;
            if (p == black || moon)
                continue;
            EXPECT_TRUE(star_colors.count(p)) << x << "," << y;
            stars++;
        }
    EXPECT_GT(stars, 10);
    EXPECT_EQ(b.pixel(85, 20), white);
    EXPECT_EQ(b.pixel(85 - 9, 20), rgb(192, 192, 192));
}

TEST(SkyView, DawnGlowsAtTheLeftEdge) {
    sky_fixture f;
    const vorn_bitmap& b = f.draw(true, true, false, 400, 160, 19);
    const int blue = 40 * 255 / 75;
    EXPECT_EQ(f.background(), rgb(blue / 3, 2 * blue / 3, blue));
    // v = 70 x 510 / 150 = 238: the gradient starts at (238, 119, 136) on the left.
    EXPECT_GE(b.pixel(1, 3)[0], 200);
    EXPECT_GT(b.pixel(1, 3)[0], b.pixel(10, 3)[0]);
    EXPECT_LT(b.pixel(30, 3)[0], 60) << "the glow fades out by W / 8";
    // Dusk glows at the right edge instead.
    f.draw(true, true, false, 1150, 160, 19);
    EXPECT_GT(f.picture.pixel(158, 3)[0], 100);
    EXPECT_LT(f.picture.pixel(1, 3)[0], 60);
}

TEST(SkyView, OvercastOrIndoorsDimsStarsSunAndMoon) {
    sky_fixture f;
    for (bool outdoors : {false, true}) {
        const bool overcast = outdoors;
        const vorn_bitmap& b = f.draw(outdoors, true, overcast, 720);
        EXPECT_EQ(f.background(), rgb(208 / 3, 2 * 208 / 3, 208));
        EXPECT_EQ(b.pixel(42, 9), rgb(224, 224, 224));
        // Night: stars at half brightness, each channel raised to the sky's (black).
        f.draw(outdoors, true, overcast, 0, 200, 40);
        std::set<pixel> half;
        for (const auto& s : f.sky.stars())
            half.insert(rgb(s.red * 104 / 208, s.green * 104 / 208, s.blue * 104 / 208));
        int stars = 0;
        for (int y = 0; y < 40; y++)
            for (int x = 1; x < 199; x++) {
                const pixel p = f.picture.pixel(x, y);
                if (p == black || (x - 85) * (x - 85) + (y - 20) * (y - 20) <= 100)
                    continue;
                EXPECT_TRUE(half.count(p)) << x << "," << y;
                stars++;
            }
        EXPECT_GT(stars, 10);
        EXPECT_EQ(f.picture.pixel(85, 20), rgb(192, 192, 192));
        EXPECT_EQ(f.picture.pixel(85 - 9, 20), rgb(128, 128, 128));
    }
}

TEST(SkyView, HiddenSkyIsBlackWithGreySidesAtAnyTime) {
    sky_fixture f;
    for (int minute : {0, 400, 720, 1150}) {
        const vorn_bitmap& b = f.draw(true, false, false, minute, 50, 10);
        for (int y = 0; y < 10; y++) {
            EXPECT_EQ(b.pixel(0, y), rgb(160, 160, 160));
            EXPECT_EQ(b.pixel(49, y), rgb(160, 160, 160));
            for (int x = 1; x < 49; x++)
                EXPECT_EQ(b.pixel(x, y), black);
        }
    }
}

TEST(SkyView, ToolTipsAndMinuteWrap) {
    struct {
        bool outdoors, visible, overcast;
        const char* tip;
    } cases[] = {
        {true, false, false, "You can't see the sky from here."},
        {true, true, true, "It is cloudy and overcast."},
        {false, true, true, "You can see the overcast sky from here."},
        {true, true, false, "The sky is clear."},
        {false, true, false, "You can see the clear sky from here."},
    };
    sky_fixture f;
    EXPECT_STREQ(f.sky.tool_tip(), "The current view of the sky is displayed here.");
    int repaints = 0;
    f.sky.repaint_request = [&] { repaints++; };
    for (const auto& c : cases) {
        f.sky.set_sky(c.outdoors, c.visible, c.overcast, 7, 100);
        EXPECT_STREQ(f.sky.tool_tip(), c.tip);
    }
    EXPECT_EQ(repaints, 5);
    EXPECT_EQ(f.sky.terrain(), 7);
    for (int minute : {0, 1439})
        EXPECT_EQ((f.sky.set_sky(true, true, false, 0, minute), f.sky.minute()), minute);
    EXPECT_EQ((f.sky.set_sky(true, true, false, 0, 1440), f.sky.minute()), 0);
    EXPECT_EQ((f.sky.set_sky(true, true, false, 0, -1), f.sky.minute()), 1439);
    // Noon again after whole days: the same picture.
    sky_fixture g;
    const vorn_bitmap noon = g.draw(true, true, false, 720, 300, 30);
    EXPECT_EQ(noon.pixel(127, 15),
              g.draw(true, true, false, 720 + 1440 * 1000, 300, 30).pixel(127, 15));
}

TEST(SkyView, StarsComeFromTheGeneratorInTwoKinds) {
    random_generator a, b;
    random_init(a);
    random_init(b);
    const sky_model one(a), two(b);
    int bluish = 0;
    for (int i = 0; i < sky_model::star_count; i++) {
        const auto& s = one.stars()[i];
        EXPECT_EQ(s.red, two.stars()[i].red);
        EXPECT_EQ(s.x, two.stars()[i].x);
        EXPECT_GE(s.x, 0.0f);
        EXPECT_LT(s.y, 1.0f);
        const int v = std::max(s.red, s.blue);
        EXPECT_GE(v, 192);
        EXPECT_LE(v, 255);
        if (s.blue == v && s.blue >= s.green && s.green >= s.red)
            bluish++;
    }
    EXPECT_GT(bluish, sky_model::star_count / 2);
    EXPECT_LT(bluish, sky_model::star_count);
}

TEST(SkyView, DayPartsChangeAtTheirBoundaryMinutes) {
    // Night before 360 and from 1200; dawn 360..434 and dusk 1125..1199 brighten with
    // b = d x p / 75 (d minutes from the night) and dim the stars to k = p - b; day 435..1124.
    // p is 255 outdoors under a clear sky, else 208 with the stars at half of k. W = 720 makes
    // the sky's offset the minute itself.
    struct {
        int minute;
        bool outdoors;
        pixel sky;
        int k; // the stars' brightness out of p
    } cases[] = {
        {359, true, rgb(0, 0, 0), 255},     {360, true, rgb(0, 0, 0), 255},
        {434, true, rgb(83, 167, 251), 4},  {435, true, rgb(85, 170, 255), 0},
        {1124, true, rgb(85, 170, 255), 0}, {1125, true, rgb(85, 170, 255), 0},
        {1199, true, rgb(1, 2, 3), 252},    {1200, true, rgb(0, 0, 0), 255},
        {434, false, rgb(68, 136, 205), 1}, {1199, false, rgb(0, 1, 2), 103},
        {1200, false, rgb(0, 0, 0), 104},
    };
    constexpr int W = 720, H = 20;
    for (const auto& c : cases) {
        sky_fixture f;
        const vorn_bitmap& b = f.draw(c.outdoors, true, false, c.minute, W, H);
        const int p = c.outdoors ? 255 : 208;
        EXPECT_EQ(f.background(), c.sky) << c.minute;
        std::set<pixel> star_colors;
        for (const auto& s : f.sky.stars())
            star_colors.insert(rgb(std::max<int>(s.red * c.k / p, c.sky[0]),
                                   std::max<int>(s.green * c.k / p, c.sky[1]),
                                   std::max<int>(s.blue * c.k / p, c.sky[2])));
        star_colors.erase(c.sky);
        // Away from the glowing edges and the sun and moon (centres 2052 / 1440 and 612 / 1440
        // of W to the right of the offset, wrapping at 2 W), every pixel is sky or a star.
        const int sun = (1026 + c.minute) % (2 * W), moon = (306 + c.minute) % (2 * W);
        int stars = 0, strays = 0;
        std::string first_stray;
        for (int y = 0; y < H; y++)
            for (int x = W / 8 + 2; x < W - W / 8 - 2; x++) {
                if (std::abs(x - sun) <= H / 5 + 2 || std::abs(x - moon) <= H / 5 + 2)
                    continue;
                const pixel at = b.pixel(x, y);
                if (at == c.sky)
                    continue;
                if (star_colors.count(at)) {
                    stars++;
                } else if (strays++ == 0) {
                    first_stray = std::to_string(x) + "," + std::to_string(y);
                }
            }
        EXPECT_EQ(strays, 0) << c.minute << ": neither sky nor star, first at " << first_stray;
        EXPECT_EQ(stars > 0, !star_colors.empty()) << c.minute;
    }
}

TEST(SkyView, StarsScrollWithTheMinuteAndWrapAroundTheDoubleSky) {
    // The sky is 2 W wide: a star stands at trunc(2 x W) plus the offset 2 W m / 1440, less 2 W
    // when beyond it, and at row trunc(2 y H); only the part left of W shows.
    constexpr int W = 100, H = 20;
    for (int minute : {100, 1300}) {
        sky_fixture f;
        const vorn_bitmap& b = f.draw(true, true, false, minute, W, H);
        const int offset = 2 * W * minute / 1440;
        std::map<std::pair<int, int>, pixel> expected;
        int wrapped = 0;
        for (const auto& s : f.sky.stars()) {
            int x = (int)(2.0 * s.x * W) + offset;
            if (x > 2 * W) {
                x -= 2 * W;
                wrapped++;
            }
            const int y = (int)(2.0 * s.y * H);
            if (x < W && y < H)
                expected[{x, y}] = rgb(s.red, s.green, s.blue); // a later star covers an earlier
        }
        EXPECT_GT(wrapped, 0) << minute;
        int moon = W * 612 / 1440 + offset;
        if (moon > 2 * W)
            moon -= 2 * W;
        int shown = 0, wrong = 0;
        std::string first_wrong;
        for (int y = 0; y < H; y++)
            for (int x = 1; x < W - 1; x++) {
                if (std::abs(x - moon) <= H / 5 + 2)
                    continue;
                const auto star = expected.find({x, y});
                shown += star != expected.end();
                if (b.pixel(x, y) != (star == expected.end() ? black : star->second) &&
                    wrong++ == 0)
                    first_wrong = std::to_string(x) + "," + std::to_string(y);
            }
        EXPECT_EQ(wrong, 0) << minute << ": first at " << first_wrong;
        EXPECT_GT(shown, 10) << minute;
    }
}
