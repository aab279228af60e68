// The automap model without a display: descriptions, the map picture, the animations, the
// compass, the cell size and the panel's title bar.
#include "panels/automap/automap_model.h"

#include "tests/hud/picture_text.h"

#include "tests/hud/readable_font.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_panel_host.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

using test_support::read_text;

namespace {

// A description written from a grid: every section at its full length, codes as letters.
struct map_text {
    char movement = '@';
    int links_v[12][11] = {};  // between the rooms above and below: cell (1 + 2k, 2n)
    int links_h[11][12] = {};  // between the rooms left and right: cell (2k, 1 + 2n)
    int corner_a[12][12] = {}; // first corner code (northwest-southeast)
    int corner_b[12][12] = {}; // second corner code (northeast-southwest)
    struct room {
        int terrain = 0, flags = 0, id = 0, spare = 0;
    } rooms[11][11];
    char transition = 0;

    // Room (column, row) in 0..10; (5, 5) is the player's.
    room& at(int column, int row) { return rooms[row][column]; }

    std::string str() const {
        std::string s(1, movement);
        const auto put = [&s](int code) { s += (char)(code + 64); };
        for (const auto& row : links_v) {
            for (int v : row)
                put(v);
            s += '\n';
        }
        for (const auto& row : links_h) {
            for (int v : row)
                put(v);
            s += '\n';
        }
        for (const auto& row : corner_a) {
            for (int v : row)
                put(v);
            s += '\n';
        }
        for (const auto& row : corner_b) {
            for (int v : row)
                put(v);
            s += '\n';
        }
        for (const auto& row : rooms) {
            for (const room& r : row) {
                put(r.terrain);
                put(r.flags);
                put(r.id);
                put(r.spare);
            }
            s += '\n';
        }
        if (transition)
            s += transition;
        return s;
    }
};

uint64_t hash_of(const vorn_bitmap& b) {
    return test_support::picture_hash(b);
}

using pixel = std::array<uint8_t, 4>;
pixel rgb(int r, int g, int b) {
    return {(uint8_t)r, (uint8_t)g, (uint8_t)b, 255};
}

struct map_fixture {
    explicit map_fixture(int cell = 11) {
        host[setting::automap_size] = cell;
        host.logged_in = true;
        model = std::make_unique<automap_model>(host, font, font);
        model->repaint = [this] { repaints++; };
        model->bump_sound = [this] { bumps++; };
        model->store_cell_size = [this](int c) { stored = c; };
    }
    void show(const map_text& m) {
        const std::string s = m.str();
        model->automap_map(s.data(), (int)s.size());
    }
    // Steps until nothing moves; returns the steps taken.
    int settle(int limit = 1000) {
        int n = 0;
        while (model->is_animating() && n < limit) {
            model->animation_step();
            n++;
        }
        return n;
    }
    const vorn_bitmap& window() {
        picture.Create(model->renderer_side(), model->renderer_side());
        model->render(picture);
        return picture;
    }

    test_panel_host host;
    glyph_table font = test_support::readable_font();
    std::unique_ptr<automap_model> model;
    vorn_bitmap picture;
    int repaints = 0, bumps = 0, stored = -1;
};

// A 3 x 3 block of grass rooms around the player, joined without borders.
map_text village() {
    map_text m;
    int id = 1;
    for (int row = 4; row <= 6; row++)
        for (int column = 4; column <= 6; column++)
            m.at(column, row) = {5, 0, id++, 0};
    return m;
}

// The corner (10, 10) between rooms (4, 4), (5, 4), (4, 5) and (5, 5) of the description, at
// c = 11 (h = 5): the corner layer measures from P = Q = 10 c + h.
constexpr int corner_p = 115, corner_q = 115, half_cell = 5;

// Two rooms meeting only at the corner (10, 10): northwest and southeast, or northeast and
// southwest.
map_text diagonal_pair(bool nw_se, int flags) {
    map_text m;
    m.at(nw_se ? 4 : 5, 4) = {8, flags, 1, 0};
    m.at(nw_se ? 5 : 4, 5) = {14, flags, 2, 0};
    return m;
}

int count_of(const vorn_bitmap& b, const pixel& c) {
    int n = 0;
    for (int y = 0; y < b.height(); y++)
        for (int x = 0; x < b.width(); x++)
            n += b.pixel(x, y) == c;
    return n;
}

// W white, G the green door, R the red door, '.' anything else.
char kind_of(const pixel& p) {
    if (p == rgb(255, 255, 255))
        return 'W';
    if (p == rgb(0, 128, 0))
        return 'G';
    if (p == rgb(192, 0, 0))
        return 'R';
    return '.';
}

} // namespace

TEST(Automap, DescriptionFillsRoomsLinksAndCorners) {
    map_fixture f;
    map_text m = village();
    m.links_v[5][5] = 2;  // a green door below room (5, 4): cell (11, 10)
    m.links_h[4][6] = 4;  // a wall right of room (5, 4): cell (12, 9)
    m.corner_a[5][5] = 3; // cell (10, 10)
    m.corner_b[5][5] = 4;
    m.at(5, 5) = {3, automap_model::star_mark, 40, 7};
    f.show(m);
    const automap_model& a = *f.model;
    EXPECT_EQ(a.at(11, 11).terrain, 3);
    EXPECT_EQ(a.at(11, 11).id, 40);
    EXPECT_EQ(a.at(11, 11).spare, 7);
    EXPECT_EQ(a.link(11, 10), 2);
    EXPECT_EQ(a.link(12, 9), 4);
    EXPECT_EQ(a.corner(10, 10, automap_model::diagonal::nw_se), 3);
    EXPECT_EQ(a.corner(10, 10, automap_model::diagonal::ne_sw), 4);
    EXPECT_TRUE(a.room_present(9, 9));
    EXPECT_FALSE(a.room_present(7, 7));
    // Outside the grid every read is an empty cell.
    for (int x : {-1, 23, 100000})
        EXPECT_EQ(a.link(x, 5), 0);
    EXPECT_FALSE(a.room_present(-1, -1));
}

TEST(Automap, SameDescriptionSamePictureWhateverElseDrawsRandomNumbers) {
    map_text m = village();
    m.at(4, 4).flags = automap_model::road;
    m.at(5, 4).flags = automap_model::road;
    m.at(5, 5).flags = automap_model::trail | automap_model::up_mark;
    m.at(6, 6).flags = automap_model::road | automap_model::down_mark;
    m.corner_b[5][6] = 1;
    map_fixture one, two;
    one.show(m);
    for (int i = 0; i < 1000; i++)
        random_next(global_random);
    srand(12345);
    two.show(m);
    EXPECT_EQ(hash_of(one.model->picture()), hash_of(two.model->picture()));
    EXPECT_EQ(0, memcmp(one.model->picture().data(), two.model->picture().data(),
                        (size_t)one.model->picture().width() * one.model->picture().height() * 4));
}

// Pinned pictures: any change to how a layer draws shows here. Each case also differs from the
// others and from an empty map.
TEST(Automap, GoldenPictures) {
    struct golden {
        const char* name;
        map_text map;
        uint64_t hash;
    };
    std::vector<golden> cases;
    {
        map_text m;
        m.at(5, 5) = {5, 0, 1, 0};
        cases.push_back({"one room", m, 0x0d6658dabee493fcull});
    }
    {
        map_text m = village();
        for (int row = 4; row <= 6; row++)
            for (int column = 4; column <= 6; column++)
                m.at(column, row).flags = automap_model::road;
        m.at(4, 4).flags = automap_model::trail;
        cases.push_back({"roads and trails in every direction", m, 0x3b895f1d18158b9full});
    }
    {
        map_text m = village();
        m.links_v[5][5] = 2;
        m.links_v[6][5] = 3;
        m.links_h[5][5] = 2;
        m.links_h[5][6] = 3;
        cases.push_back({"doors", m, 0x15c2a80e31934320ull});
    }
    {
        map_text m = village();
        for (int n = 4; n <= 7; n++)
            for (int k = 4; k <= 6; k++)
                m.links_v[n][k] = 4;
        m.links_h[5][5] = 1;
        cases.push_back({"walls and an opening", m, 0x87514537397e3240ull});
    }
    {
        map_text m;
        m.at(4, 4) = {19, 0, 2, 0};
        m.at(6, 6) = {25, 0, 3, 0};
        m.at(5, 5) = {31, automap_model::star_mark, 1, 0};
        m.corner_a[5][5] = 2;
        m.corner_a[6][6] = 3;
        cases.push_back({"diagonal corridors with bars and a star", m, 0xfc167dc00305c6e4ull});
    }
    std::vector<uint64_t> seen{};
    for (auto& c : cases) {
        map_fixture f;
        f.show(c.map);
        const uint64_t h = hash_of(f.model->picture());
        map_fixture again;
        again.show(c.map);
        EXPECT_EQ(hash_of(again.model->picture()), h) << c.name;
        EXPECT_EQ(h, c.hash) << c.name << ": " << std::hex << h;
        for (uint64_t other : seen)
            EXPECT_NE(h, other) << c.name;
        seen.push_back(h);
    }
}

TEST(Automap, CornerCodeFourClosesTheCorridorAndThePathOfItsDiagonal) {
    // Two road rooms that touch only at a corner. An open diagonal fills the two empty quadrants
    // beside the corner with the corridor and lays a road through it; the corner code of that
    // diagonal (the first block for northwest-southeast, the second for northeast-southwest) set
    // to 4 closes both, whatever the other diagonal's code says.
    struct {
        bool nw_se;
        int first, second;
        bool open;
    } cases[] = {
        {true, 4, 0, false},  {true, 0, 4, true},  {true, 2, 4, true},
        {false, 0, 4, false}, {false, 4, 0, true}, {false, 4, 1, true},
    };
    const int P = corner_p, Q = corner_q;
    for (const auto& c : cases) {
        map_text m = diagonal_pair(c.nw_se, automap_model::road);
        m.corner_a[5][5] = c.first;
        m.corner_b[5][5] = c.second;
        map_fixture f;
        f.show(m);
        const vorn_bitmap& b = f.model->picture();
        const std::string name = std::string(c.nw_se ? "NW-SE" : "NE-SW") + " codes " +
                                 std::to_string(c.first) + "/" + std::to_string(c.second);
        // The empty quadrants: northeast and southwest of the corner, or northwest and southeast.
        const pixel one = c.nw_se ? b.pixel(P + 3, Q - 1) : b.pixel(P - 1, Q - 1);
        const pixel two = c.nw_se ? b.pixel(P - 1, Q + 3) : b.pixel(P + 3, Q + 3);
        EXPECT_EQ(one != rgb(0, 0, 0), c.open) << name;
        EXPECT_EQ(two != rgb(0, 0, 0), c.open) << name;
        EXPECT_EQ(count_of(b, rgb(92, 51, 23)) > 0, c.open) << name << ": the road's dark pixels";
        EXPECT_EQ(count_of(b, rgb(131, 90, 34)) > 0, c.open) << name << ": the road's edges";
    }
}

TEST(Automap, WallStubsStandOnlyWhereNoCorridorCrossesTheCorner) {
    // A border with an opening (code 1) on one side of the corner draws that side's stub, whose
    // tip no corridor line reaches; a corridor across the corner leaves out every stub.
    const int P = corner_p, Q = corner_q, h = half_cell;
    struct side {
        const char* name;
        int tip_x, tip_y;
        int& (*link)(map_text&);
    };
    const side sides[] = {
        {"north", P + 1, Q - h, [](map_text& m) -> int& { return m.links_h[4][5]; }},
        {"south", P + 1, Q + 2 + h, [](map_text& m) -> int& { return m.links_h[5][5]; }},
        {"west", P - h, Q + 1, [](map_text& m) -> int& { return m.links_v[5][4]; }},
        {"east", P + 2 + h, Q + 1, [](map_text& m) -> int& { return m.links_v[5][5]; }},
    };
    struct {
        bool nw_se;
        int first, second;
        bool corridor;
    } corners[] = {
        {true, 0, 4, true}, {true, 4, 0, false}, {false, 4, 0, true}, {false, 0, 4, false}};
    for (const side& s : sides)
        for (const auto& c : corners)
            for (int code : {0, 1}) {
                map_text m = diagonal_pair(c.nw_se, 0);
                m.corner_a[5][5] = c.first;
                m.corner_b[5][5] = c.second;
                s.link(m) = code;
                map_fixture f;
                f.show(m);
                const bool wall = code != 0 && !c.corridor;
                EXPECT_EQ(kind_of(f.model->picture().pixel(s.tip_x, s.tip_y)) == 'W', wall)
                    << s.name << " link " << code << ", rooms " << (c.nw_se ? "NW-SE" : "NE-SW")
                    << ", corner codes " << c.first << "/" << c.second;
            }
}

TEST(Automap, LinkCodesDrawStubsDoorsOrAWholeWall) {
    // Two rooms and the link between them, both corners beside it closed (code 4) so that only
    // walls are drawn there. Across the middle line of the border, from the left (or top) corner
    // to the right (or bottom) one: a non-zero code puts the corners' stubs at both ends, 1
    // leaves the opening between them, 2 and 3 lay a door across it and 4 closes it.
    struct {
        int code;
        const char* line;
    } cases[] = {
        {0, "............."}, {1, "WW.........WW"}, {2, "WGGGGGGGGGGGW"},
        {3, "WRRRRRRRRRRRW"}, {4, "WWWWWWWWWWWWW"},
    };
    const int c = 11, h = half_cell;
    for (const auto& t : cases) {
        // Rooms (5, 4) above (5, 5): the link cell (11, 10), the corners (10, 10) and (12, 10).
        map_text above;
        above.at(5, 4) = {8, 0, 1, 0};
        above.at(5, 5) = {14, 0, 2, 0};
        above.links_v[5][5] = t.code;
        for (int k : {5, 6})
            above.corner_a[5][k] = above.corner_b[5][k] = 4;
        map_fixture f;
        f.show(above);
        std::string row;
        for (int x = 11 * c; x <= 11 * c + c + 1; x++)
            row += kind_of(f.model->picture().pixel(x, 10 * c + h + 1));
        EXPECT_EQ(row, t.line) << "above and below, code " << t.code;

        // Rooms (4, 5) left of (5, 5): the link cell (10, 11), the corners (10, 10) and (10, 12).
        map_text beside;
        beside.at(4, 5) = {8, 0, 1, 0};
        beside.at(5, 5) = {14, 0, 2, 0};
        beside.links_h[5][5] = t.code;
        for (int n : {5, 6})
            beside.corner_a[n][5] = beside.corner_b[n][5] = 4;
        map_fixture g;
        g.show(beside);
        std::string column;
        for (int y = 11 * c; y <= 11 * c + c + 1; y++)
            column += kind_of(g.model->picture().pixel(10 * c + h + 1, y));
        EXPECT_EQ(column, t.line) << "side by side, code " << t.code;
    }
}

TEST(Automap, TerrainsOutsideTheTableAreGrey) {
    // Inside a room's square (clear of the blended borders) there are only its main color and
    // its light and dark speckles. Terrains 1..34 have their own; anything else is the grey
    // (64, 64, 64) with dark (54, 54, 54) and light (76, 76, 76).
    struct {
        int terrain;
        pixel main, dark, light;
    } cases[] = {
        {1, rgb(96, 96, 96), rgb(81, 81, 81), rgb(115, 115, 115)},
        {34, rgb(0, 96, 0), rgb(0, 81, 0), rgb(0, 115, 0)},
        {0, rgb(64, 64, 64), rgb(54, 54, 54), rgb(76, 76, 76)},
        {35, rgb(64, 64, 64), rgb(54, 54, 54), rgb(76, 76, 76)},
        {63, rgb(64, 64, 64), rgb(54, 54, 54), rgb(76, 76, 76)},
        {-16, rgb(64, 64, 64), rgb(54, 54, 54), rgb(76, 76, 76)},
    };
    const int c = 11, h = half_cell;
    for (const auto& t : cases) {
        map_text m;
        m.at(5, 5) = {t.terrain, 0, 7, 0};
        map_fixture f;
        f.show(m);
        std::map<pixel, int> seen;
        // The square of room (11, 11) runs from 11 c - h + 1 to 11 c - h + 2 c.
        for (int y = 11 * c - h + 3; y <= 11 * c - h + 2 * c - 3; y++)
            for (int x = 11 * c - h + 3; x <= 11 * c - h + 2 * c - 3; x++)
                seen[f.model->picture().pixel(x, y)]++;
        EXPECT_EQ(seen.size(), 3u) << t.terrain;
        EXPECT_GT(seen[t.main], 200) << t.terrain;
        EXPECT_GT(seen[t.dark], 0) << t.terrain;
        EXPECT_GT(seen[t.light], 0) << t.terrain;
    }
}

TEST(Automap, PlayerMarkerInvertsTheRoomColorPerChannel) {
    map_fixture f;
    map_text m;
    m.at(5, 5) = {3, 0, 1, 0}; // (0, 255, 0)
    f.show(m);
    f.settle();
    const int s = f.model->renderer_side(), h = 11 / 2;
    EXPECT_EQ(f.window().pixel(s / 2, s / 2 - h), rgb(255, 0, 255));
    map_fixture empty;
    empty.show(map_text{});
    empty.settle();
    EXPECT_EQ(empty.window().pixel(s / 2, s / 2 - h), rgb(255, 255, 255));
}

TEST(Automap, SlidesFromTheMoveAndBlackWhenOnlyTheLetter) {
    struct {
        const char* text;
        int x, y;
    } cases[] = {{"A", 0, 22},    {"B", -22, 0},  {"C", 0, -22}, {"D", 22, 0}, {"E", -22, 22},
                 {"F", -22, -22}, {"G", 22, -22}, {"H", 22, 22}, {"Z", 0, 0}};
    for (const auto& c : cases) {
        map_fixture f;
        f.model->automap_map(c.text, (int)strlen(c.text));
        EXPECT_EQ(f.model->slide_x(), c.x) << c.text;
        EXPECT_EQ(f.model->slide_y(), c.y) << c.text;
        if (c.text[0] == 'A') {
            const vorn_bitmap& p = f.model->picture();
            bool black = true;
            for (int y = 0; y < p.height(); y++)
                for (int x = 0; x < p.width(); x++)
                    black = black && p.pixel(x, y) == rgb(0, 0, 0);
            EXPECT_TRUE(black);
        }
        f.settle();
        EXPECT_EQ(f.model->slide_x(), 0);
        EXPECT_EQ(f.model->slide_y(), 0);
    }
}

TEST(Automap, QueuedDescriptionsDrainFasterWhileMoreWait) {
    map_fixture f;
    const std::string first = "A", second = "B", third = "C";
    f.model->automap_map(first.data(), 1);
    f.model->automap_map(second.data(), 1);
    f.model->automap_map(third.data(), 1);
    EXPECT_EQ(f.model->queued(), 2u);
    std::vector<int> speeds; // the speed while each description slides
    int last_x = f.model->slide_x(), last_y = f.model->slide_y();
    speeds.push_back(f.model->current_speed());
    while (f.model->is_animating()) {
        f.model->animation_step();
        if (f.model->slide_x() != last_x && std::abs(f.model->slide_x()) == 22)
            speeds.push_back(f.model->current_speed());
        if (f.model->slide_y() != last_y && std::abs(f.model->slide_y()) == 22 &&
            f.model->slide_x() == 0)
            speeds.push_back(f.model->current_speed());
        last_x = f.model->slide_x();
        last_y = f.model->slide_y();
    }
    EXPECT_EQ(speeds, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(f.model->current_speed(), 0);
    EXPECT_EQ(f.model->queued(), 0u);

    // Two in a row both slide at speed 0.
    map_fixture g;
    g.model->automap_map("A", 1);
    g.model->automap_map("B", 1);
    while (g.model->queued())
        g.model->animation_step();
    EXPECT_EQ(g.model->current_speed(), 0);
    g.settle();
    EXPECT_EQ(g.model->current_speed(), 0);
}

// Every room present, each with the given id offset, so one description tells itself apart.
map_text full_grid(char movement, int id_base) {
    map_text m;
    m.movement = movement;
    for (int row = 0; row < 11; row++)
        for (int column = 0; column < 11; column++)
            m.at(column, row) = {1 + (row * 11 + column) % 34, automap_model::road,
                                 1 + (id_base + row * 11 + column) % 62, 0};
    for (auto& row : m.links_v)
        for (int& v : row)
            v = 1;
    for (auto& row : m.corner_b)
        for (int& v : row)
            v = 2;
    return m;
}

TEST(Automap, BurstShownAtOnceIsPaintedOncePerTick) {
    // The largest map: each paint of its picture covers 1404 x 1404 pixels.
    map_fixture f(automap_model::max_cell);
    f.settle();
    f.window();
    const long paints = f.model->pictures_painted();
    f.repaints = 0;
    std::string last;
    for (int i = 0; i < 10000; i++) {
        last = full_grid('@', i).str();
        f.model->automap_map(last.data(), (int)last.size());
    }
    EXPECT_EQ(f.model->queued(), 0u) << "nothing slides, so nothing waits";
    EXPECT_EQ(f.model->pictures_painted(), paints) << "nothing painted before the tick";
    EXPECT_EQ(f.repaints, 0);

    f.model->animation_step();
    f.window();
    EXPECT_EQ(f.repaints, 1);
    EXPECT_EQ(f.model->pictures_painted(), paints + 1);
    // The next ticks repaint the window from the same picture.
    f.settle();
    f.window();
    EXPECT_EQ(f.model->pictures_painted(), paints + 1);

    // What was painted is the last description's picture.
    map_fixture alone(automap_model::max_cell);
    alone.model->automap_map(last.data(), (int)last.size());
    EXPECT_EQ(hash_of(alone.model->picture()), hash_of(f.model->picture()));
    EXPECT_EQ(hash_of(alone.window()), hash_of(f.window()));
}

TEST(Automap, QueuedDescriptionsKeepTheirOrderAmongOnesShownAtOnce) {
    map_fixture f;
    // A slide, then descriptions that arrive while it runs: shown-at-once ones wait their turn
    // like the slides between them. Each is told apart by the player's room id.
    const struct {
        char movement;
        int id;
    } sent[] = {{'A', 10}, {'@', 20}, {'@', 21}, {'B', 30}, {'Z', 40}, {'C', 50}};
    for (const auto& d : sent) {
        map_text m = full_grid(d.movement, 0);
        m.at(5, 5).id = d.id;
        f.show(m);
    }
    EXPECT_EQ(f.model->queued(), 5u);
    std::vector<int> shown{f.model->at(11, 11).id};
    for (int n = 0; n < 1000 && f.model->is_animating(); n++) {
        f.model->animation_step();
        f.window();
        if (f.model->at(11, 11).id != shown.back())
            shown.push_back(f.model->at(11, 11).id);
    }
    EXPECT_EQ(shown, (std::vector<int>{10, 20, 21, 30, 40, 50}));
}

TEST(Automap, WallBumpSlidesBackAndPlaysTheBump) {
    map_fixture f;
    f.model->automap_walkfail("3");
    EXPECT_EQ(f.model->slide_x(), -7);
    EXPECT_EQ(f.model->slide_y(), 0);
    EXPECT_EQ(f.bumps, 1);
    f.model->automap_walkfail("1"); // mid-slide
    EXPECT_EQ(f.model->slide_x(), -7);
    EXPECT_EQ(f.bumps, 1);
    f.settle();
    EXPECT_EQ(f.model->slide_x(), 0);
    for (const char* ignored : {"8", "-1", "x", "", "2147483648"}) {
        f.model->automap_walkfail(ignored);
        EXPECT_EQ(f.model->slide_x(), 0) << ignored;
        EXPECT_EQ(f.bumps, 1) << ignored;
    }
    f.model->automap_walkfail("4");
    EXPECT_EQ(f.model->slide_x(), 7);
    EXPECT_EQ(f.model->slide_y(), -7);
}

// The window leaves the tick's animation list once nothing moves, so every way the map starts
// moving again must say so; what leaves it still says nothing.
TEST(Automap, EveryStartOfAnAnimationIsAnnounced) {
    map_fixture f;
    int starts = 0;
    f.model->animation_started = [&] { starts++; };
    const std::string plain = village().str();
    map_text moved = village();
    moved.movement = 'B';
    const std::string moving = moved.str();
    const struct {
        const char* what;
        std::function<void()> act;
        bool moves;
    } cases[] = {
        {"a description", [&] { f.model->automap_map(plain.data(), (int)plain.size()); }, true},
        {"a description that slides",
         [&] { f.model->automap_map(moving.data(), (int)moving.size()); }, true},
        {"a wall bump", [&] { f.model->automap_walkfail("2"); }, true},
        {"a bump with no direction", [&] { f.model->automap_walkfail("x"); }, false},
        {"a new cell size", [&] { f.model->set_cell_size(13); }, true},
        {"the area's name", [&] { f.model->automap_areaname("Whisperwood"); }, false},
        {"the map cleared", [&] { f.model->clear_map(); }, true},
    };
    for (const auto& c : cases) {
        f.settle();
        ASSERT_FALSE(f.model->is_animating()) << c.what;
        starts = 0;
        c.act();
        EXPECT_EQ(f.model->is_animating(), c.moves) << c.what;
        EXPECT_EQ(starts > 0, c.moves) << c.what;
    }
}

TEST(Automap, ZoomSquaresReplaceTheMapUntilTheyEnd) {
    map_fixture f;
    map_text m = village();
    m.movement = '@';
    m.transition = 'B';
    f.show(m);
    EXPECT_EQ(f.model->transition_kind(), 2);
    EXPECT_EQ(f.model->transition_counter(), 9);
    const int s = f.model->renderer_side();
    // The outer square's top left corner at s / 2 - 9c.
    EXPECT_EQ(f.window().pixel(s / 2 - 9 * 11, s / 2 - 9 * 11), rgb(255, 255, 255));
    f.model->animation_step();
    EXPECT_EQ(f.model->transition_counter(), 8);
    EXPECT_EQ(f.window().pixel(s / 2 - 9 * 11, s / 2 - 9 * 11), rgb(0, 0, 0));
    EXPECT_EQ(f.window().pixel(s / 2 - 8 * 11, s / 2 - 8 * 11), rgb(255, 255, 255));
    EXPECT_EQ(f.settle(), 8);

    map_fixture g;
    m.transition = 'A';
    g.show(m);
    EXPECT_EQ(g.model->transition_counter(), 1);
    EXPECT_EQ(g.settle(), 9) << "a growing square counts 1 to 9, then 0";
}

TEST(Automap, CompassHitTest) {
    map_fixture f;
    const int s = f.model->renderer_side(), m = s / 2, c = 11;
    struct {
        int x, y, code;
    } cases[] = {
        {m, m, 0},         {m + c + 1, m, 0},         {s - 1, s - 1, 9}, {s - 1, 0, 10},
        {m + 3 * c, m, 1}, {m + 3 * c, m + 3 * c, 2}, {m, m + 3 * c, 3}, {m - 3 * c, m + 3 * c, 4},
        {m - 3 * c, m, 5}, {m - 3 * c, m - 3 * c, 6}, {m, m - 3 * c, 7}, {m + 3 * c, m - 3 * c, 8},
    };
    for (const auto& t : cases)
        EXPECT_EQ(f.model->compass_hit(t.x, t.y), t.code) << t.x << "," << t.y;
}

TEST(Automap, CompassClicksSendDirectionsOnlyWhileLoggedIn) {
    map_fixture f;
    const int s = f.model->renderer_side(), m = s / 2;
    EXPECT_EQ(f.model->mouse(automap_model::pointer::enter, m, m - 40), nullptr);
    EXPECT_TRUE(f.model->compass_visible());
    EXPECT_EQ(f.model->hovered_code(), 7);
    EXPECT_STREQ(f.model->mouse(automap_model::pointer::left_down, m, m - 40), "north");
    EXPECT_STREQ(f.model->mouse(automap_model::pointer::left_down, s - 1, s - 1), "down");
    EXPECT_EQ(f.model->mouse(automap_model::pointer::left_down, m, m), nullptr);
    f.model->mouse(automap_model::pointer::other, m + 40, m);
    EXPECT_EQ(f.model->hovered_code(), 1);
    // The compass is drawn over the map while the pointer is inside.
    f.model->exit_code(4 | 1);
    const uint64_t with = hash_of(f.window());
    f.model->mouse(automap_model::pointer::leave, 0, 0);
    EXPECT_FALSE(f.model->compass_visible());
    EXPECT_NE(hash_of(f.window()), with);

    f.host.logged_in = false;
    EXPECT_EQ(f.model->mouse(automap_model::pointer::left_down, m, m - 40), nullptr);
}

TEST(Automap, CellSizeIsOddWhenSetAndStaysWithinBounds) {
    map_fixture six(6);
    EXPECT_EQ(six.model->cell_size(), 6) << "creation keeps an even setting";
    six.model->zoom_out();
    EXPECT_EQ(six.model->cell_size(), 5);
    EXPECT_EQ(six.stored, 5);
    six.model->zoom_out();
    EXPECT_EQ(six.model->cell_size(), 5);
    six.model->set_cell_size(10);
    EXPECT_EQ(six.model->cell_size(), 11);
    EXPECT_EQ(six.stored, 11);
    EXPECT_EQ(six.model->picture().width(), 23 * 11 + 1);
    EXPECT_EQ(six.model->renderer_side(), 18 * 11 + 3);
    six.model->zoom_in();
    EXPECT_EQ(six.model->cell_size(), 13);

    struct {
        int setting, created;
    } created[] = {{0, 5}, {-7, 5}, {400, automap_model::max_cell}, {61, 61}};
    for (const auto& c : created)
        EXPECT_EQ(map_fixture(c.setting).model->cell_size(), c.created) << c.setting;
    map_fixture big(61);
    big.model->zoom_in();
    EXPECT_EQ(big.model->cell_size(), 61);
    big.model->set_cell_size(400);
    EXPECT_EQ(big.model->cell_size(), 61);
    EXPECT_LE(big.model->renderer_side(), 1101);
    big.model->set_cell_size(-3);
    EXPECT_EQ(big.model->cell_size(), 5);
}

TEST(Automap, HostileDescriptionsAreBounded) {
    map_fixture f;
    f.model->automap_map("A", 1);
    log_capture log;
    // A burst during one slide keeps only the newest descriptions.
    const std::string burst = village().str();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100000; i++)
        f.model->automap_map(burst.data(), (int)burst.size());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(f.model->queued(), (size_t)automap_model::max_queued_descriptions);
    EXPECT_NE(log.text().find("the oldest is dropped"), std::string::npos);

    // An overlong description is cut (and logged); a NUL ends a description on both paths.
    map_fixture g;
    g.model->automap_map("A", 1);
    const std::string huge(10000, 'A');
    g.model->automap_map(huge.data(), (int)huge.size());
    EXPECT_NE(log.text().find("automap too big, got len 10000."), std::string::npos);

    std::string with_nul = village().str();
    with_nul[200] = '\0';
    map_fixture direct, queued;
    direct.model->automap_map(with_nul.data(), (int)with_nul.size());
    queued.model->automap_map("A", 1);
    queued.model->automap_map(with_nul.data(), (int)with_nul.size());
    queued.settle();
    direct.settle();
    EXPECT_EQ(hash_of(direct.model->picture()), hash_of(queued.model->picture()));
    for (int y = 0; y < 23; y++)
        for (int x = 0; x < 23; x++)
            EXPECT_EQ(direct.model->at(x, y).code, queued.model->at(x, y).code);
}

TEST(Automap, OverlongLinesAreSkippedAndLogged) {
    struct {
        int section;
        const char* name;
    } cases[] = {{0, "1"}, {1, "2"}, {2, "2a"}, {3, "2b"}, {4, "3"}};
    for (const auto& c : cases) {
        map_text m = village();
        std::string s = m.str();
        // Put one extra character at the end of the first line of the section.
        size_t line_start = 1;
        const int lines_before[5] = {0, 12, 23, 35, 47};
        for (int i = 0; i < lines_before[c.section]; i++)
            line_start = s.find('\n', line_start) + 1;
        s.insert(s.find('\n', line_start), "Z");
        map_fixture f;
        log_capture log;
        f.model->automap_map(s.data(), (int)s.size());
        const std::string expected =
            "bogus char '90' found in section " + std::string(c.name) + ".";
        EXPECT_NE(log.text().find(expected), std::string::npos) << c.name;
        EXPECT_EQ(f.model->at(11, 11).id, m.at(5, 5).id) << c.name << ": the rest is read";
    }
}

TEST(Automap, TitleBarAndClearMap) {
    map_fixture f;
    const int W = f.model->display_width(), H = f.model->display_height();
    vorn_bitmap panel(W, H);
    const vorn_color frame{10, 20, 200};
    f.model->automap_areaname("Mossbridge");
    f.model->render_display(panel, 0, frame);
    EXPECT_EQ(read_text(panel, 4, (20 - 10) / 2 + 1), "Mossbridge");
    EXPECT_EQ(panel.pixel(5, 0), rgb(10, 20, 200));
    EXPECT_EQ(panel.pixel(5, automap_model::title_height), rgb(10, 20, 200));
    EXPECT_EQ(panel.pixel(0, 0), rgb(0, 0, 0));

    f.model->combat_started();
    panel.Clear(&color_black);
    f.model->render_display(panel, 3, frame);
    const int x = std::max(5, W / 2 - 7 * 8 / 2);
    EXPECT_EQ(read_text(panel, x, (20 - 10) / 2 + 1), "Combat!");
    EXPECT_EQ(panel.pixel(5, 0), rgb(255, 255, 255)) << "flashing";

    f.host.logged_in = false;
    panel.Clear(&color_black);
    f.model->render_display(panel, 0, frame);
    EXPECT_EQ(read_text(panel, x, (20 - 10) / 2 + 1), "  Map  ");

    f.host.logged_in = true;
    f.show(village());
    f.model->automap_map("A", 1);
    f.model->clear_map();
    EXPECT_FALSE(f.model->in_combat());
    EXPECT_EQ(f.model->area_name(), "");
    EXPECT_EQ(f.model->queued(), 0u);
    EXPECT_FALSE(f.model->room_present(11, 11));
    EXPECT_EQ(f.model->slide_y(), 0);
}
