// The group display's model without a display: members parsed from "group", hostile payloads,
// the panel's height in its place, tool tip bands and the pictures, read back pixel by pixel.
#include "panels/group/group_model.h"

#include "tests/hud/readable_font.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_panel_host.h"

#include <array>
#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using test_support::read_text;

namespace {

using pixel = std::array<uint8_t, 4>;
pixel rgb(int r, int g, int b) {
    return {(uint8_t)r, (uint8_t)g, (uint8_t)b, 255};
}
pixel rgb(const vorn_color& c) {
    return rgb(c.red, c.green, c.blue);
}

const vorn_color frame_color{10, 200, 30};
const pixel hp_fill = rgb(160, 0, 0), hp_edge = rgb(255, 64, 128);
const pixel black = rgb(0, 0, 0);

// A group display in a 160-pixel column with the readable font (glyphs 8 x 10: normal rows 14,
// compact rows 8), "Vertical" on, bars not inverted; the view records what the model asks.
struct group_fixture {
    explicit group_fixture(int layout = 1) {
        host[setting::group_status_display] = 1;
        host[setting::current_layout] = layout;
        model.placement = group_in_column;
        model.view.repaint = [this] { repaints++; };
        model.view.show = [this](bool on) { shown = on; };
        model.view.geometry = [this] { return rect; };
        model.view.set_geometry = [this](const group_rect& r) { rect = r; };
        model.update_font_metrics();
    }
    const vorn_bitmap& draw() {
        picture.Create(rect.w, rect.h);
        model.render(picture, frame_color);
        return picture;
    }
    // The first and last column of row y in color c, from x0 on; -1, -1 when there is none.
    std::pair<int, int> run(int y, const pixel& c, int x0 = 0) const {
        int first = -1, last = -1;
        for (int x = x0; x < picture.width(); x++)
            if (picture.pixel(x, y) == c) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }

    test_panel_host host;
    glyph_table font = test_support::readable_font();
    group_model model{host, font};
    group_rect rect{2, 300, 160, 1};
    vorn_bitmap picture;
    int repaints = 0;
    bool shown = false;
};

const char* const bob_and_rex = "100 120 50 60 80 90 Bob\n20 20 0 0 30 30 -Rex-";

struct expected_member {
    std::string name;
    int kind;
    std::array<int, 6> values;
};

std::array<int, 6> values_of(const member_status& m) {
    return {m.hp, m.max_hp, m.mana, m.max_mana, m.move, m.max_move};
}

} // namespace

TEST(GroupModel, MembersFromPayloads) {
    const std::array<int, 6> v{5, 10, 5, 10, 5, 10};
    struct row {
        const char* what;
        std::string payload;
        std::vector<expected_member> members;
        const char* logged; // a log line the payload must produce, or null
    };
    const row rows[] = {
        {"a plain member and a dashed one below the separator",
         bob_and_rex,
         {{"Bob", member_plain, {100, 120, 50, 60, 80, 90}},
          {"Rex", member_dashed, {20, 20, 0, 0, 30, 30}}},
         nullptr},
        {"a leading dot marks a compact row and the closing one goes",
         "5 10 5 10 5 10 .Ann.",
         {{"Ann", member_dotted, v}},
         nullptr},
        {"without a leading marker a trailing dot is part of the name",
         "5 10 5 10 5 10 Ann.",
         {{"Ann.", member_plain, v}},
         nullptr},
        {"a bad second number logs its offset and hides",
         "10 x 3 4 5 6 Bob",
         {},
         "vorn_group_display::parse_update_line() - bad value at offset 1.\n"},
        {"a line without a name is a member of its own; the next line is the next member",
         "1 2 3 4 5 6\n7 8 9 10 11 12 Cy",
         {{"", member_plain, {1, 2, 3, 4, 5, 6}}, {"Cy", member_plain, {7, 8, 9, 10, 11, 12}}},
         nullptr},
        {"a short line never takes numbers from the next one",
         "1 2 3\n4 5 6 7 8 9 Dee",
         {},
         "vorn_group_display::parse_update_line() - bad value at offset 3.\n"},
        {"a bad line ends the list and the members before it stay",
         "1 2 3 4 5 6 Al\n1 2 3 4 5 six Bo\n1 2 3 4 5 6 Cy",
         {{"Al", member_plain, {1, 2, 3, 4, 5, 6}}},
         "vorn_group_display::parse_update_line() - bad value at offset 5.\n"},
        {"an empty line ends the list",
         "1 2 3 4 5 6 Al\n\n1 2 3 4 5 6 Cy",
         {{"Al", member_plain, {1, 2, 3, 4, 5, 6}}},
         nullptr},
        {"carriage returns: kept in a plain name, ending a marked one",
         "1 2 3 4 5 6 Al\r\n1 2 3 4 5 6 -Bo-\r\n",
         {{"Al\r", member_plain, {1, 2, 3, 4, 5, 6}}, {"Bo", member_dashed, {1, 2, 3, 4, 5, 6}}},
         nullptr},
        {"tabs separate, signs are numbers, the name starts after the blanks",
         "-1\t+2 -3 4 5 6 \t .Eve",
         {{"Eve", member_dotted, {-1, 2, -3, 4, 5, 6}}},
         nullptr},
        {"numbers beyond int are held at its ends",
         "99999999999 1 -99999999999 1 1 1 Max",
         {{"Max", member_plain, {INT_MAX, 1, INT_MIN, 1, 1, 1}}},
         nullptr},
        {"a marker alone is an empty marked name",
         "1 1 1 1 1 1 -",
         {{"", member_dashed, {1, 1, 1, 1, 1, 1}}},
         nullptr},
        {"an empty payload hides", "", {}, nullptr},
        {"a payload starting with a blank line hides", "\n1 2 3 4 5 6 Al", {}, nullptr},
        {"a leading blank is a bad first number",
         " 1 2 3 4 5 6 Al",
         {},
         "vorn_group_display::parse_update_line() - bad value at offset 0.\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        group_fixture f;
        log_capture log(2);
        const bool changed = f.model.set_group(r.payload.c_str());
        const auto& got = f.model.members();
        ASSERT_EQ(got.size(), r.members.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].name, r.members[i].name);
            EXPECT_EQ(got[i].kind, r.members[i].kind);
            EXPECT_EQ(values_of(got[i]), r.members[i].values);
        }
        EXPECT_EQ(f.shown, !r.members.empty());
        EXPECT_EQ(changed, !r.members.empty()) << "from a height of 1";
        if (r.logged)
            EXPECT_NE(log.text().find(r.logged), std::string::npos) << log.text();
        else
            EXPECT_EQ(log.text(), "");
    }
}

TEST(GroupModel, NullPayloadHidesAndTheSettingDecidesVisibility) {
    group_fixture f;
    f.model.set_group(bob_and_rex);
    EXPECT_TRUE(f.shown);
    EXPECT_FALSE(f.model.set_group(nullptr));
    EXPECT_FALSE(f.shown);
    EXPECT_FALSE(f.model.has_members());

    // "Off": the list is kept up to date but not shown; the next message after switching it on
    // shows it again.
    f.host[setting::group_status_display] = 0;
    f.model.set_group(bob_and_rex);
    EXPECT_FALSE(f.shown);
    EXPECT_EQ(f.model.members().size(), 2u);
    f.host[setting::group_status_display] = 2;
    f.model.set_group(bob_and_rex);
    EXPECT_TRUE(f.shown);

    f.model.reset();
    EXPECT_FALSE(f.shown);
    EXPECT_FALSE(f.model.has_members());
    EXPECT_EQ(f.model.preferred_height(), 1);
}

// What a server can grow: the member count, names, numbers and the font the rows are measured in.
TEST(GroupModel, HostilePayloadsStayBounded) {
    group_fixture f;
    {
        // 14999 bytes of nameless lines: 1250 lines, of which the first 32 are members.
        std::string flood;
        while (flood.size() + 12 <= 14999)
            flood += "1 1 1 1 1 1\n";
        flood += std::string("1 1 1 1 1 1").substr(0, 14999 - flood.size());
        ASSERT_EQ(flood.size(), 14999u);
        log_capture log(2);
        f.model.set_group(flood.c_str());
        EXPECT_EQ((int)f.model.members().size(), group_model::max_members);
        EXPECT_NE(log.text().find("vorn_group_display::set_group() - 1218 lines past the first 32 "
                                  "members dropped.\n"),
                  std::string::npos)
            << log.text();
        EXPECT_EQ(f.rect.h, 32 * (14 + 1) + 1);
        f.draw();
    }
    struct name_row {
        const char* what;
        std::string payload;
        size_t length;
        int kind;
    };
    const std::string long_name(7000, 'n');
    const name_row names[] = {
        {"a plain name is cut at 5999", "1 1 1 1 1 1 " + long_name, 5999, member_plain},
        {"a marked name is cut at 5999", "1 1 1 1 1 1 ." + long_name + ".", 5999, member_dotted},
        {"a name of exactly 5999 stays whole", "1 1 1 1 1 1 " + long_name.substr(0, 5999), 5999,
         member_plain},
    };
    for (const name_row& r : names) {
        SCOPED_TRACE(r.what);
        f.model.set_group(r.payload.c_str());
        ASSERT_EQ(f.model.members().size(), 1u);
        EXPECT_EQ(f.model.members()[0].name.size(), r.length);
        EXPECT_EQ(f.model.members()[0].kind, r.kind);
    }
    // The tool tip is cut where its field ends.
    f.model.set_group(names[0].payload.c_str());
    const std::string tip = f.model.tool_tip_at(2);
    EXPECT_EQ(tip.size(), (size_t)group_model::max_tool_tip_chars);
    EXPECT_EQ(tip.compare(0, 25, "Status for group member '"), 0);

    // Fonts too small for the row formulas still give rows of a pixel, and the list draws.
    for (const glyph_table& tiny : {glyph_table(), glyph_table::uniform(1, 1, 255)}) {
        test_panel_host host;
        host[setting::group_status_display] = 1;
        group_model m(host, tiny);
        m.update_font_metrics();
        EXPECT_EQ(m.compact_row_height(), 1);
        EXPECT_EQ(m.normal_row_height(), 1);
        m.set_group("1 0 1 0 1 0 a\n1 0 1 0 1 0 -b");
        EXPECT_EQ(m.preferred_height(), 1 + 1 + 2 + 1 + 6);
        vorn_bitmap picture(20, m.preferred_height());
        m.render(picture, frame_color);
    }
}

TEST(GroupModel, BarFillIsSixtyFourBitAndHeldToTheBar) {
    struct row {
        int value, maximum, w, fill;
    };
    const row rows[] = {
        {5, 10, 64, 32},
        {15, 10, 64, 64},           // above the maximum: full
        {-3, 10, 64, 0},            // below zero: empty
        {5, 0, 64, 64},             // a maximum of 0 counts as 1
        {-5, -7, 64, 0},            // so does a negative one
        {INT_MAX, INT_MAX, 64, 64}, // the product needs 64 bits
        {INT_MAX - 1, INT_MAX, 1000, 999},
        {1, INT_MAX, 64, 0},
        {INT_MIN, INT_MIN, 64, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(member_bar_fill(r.value, r.maximum, r.w), r.fill)
            << r.value << " / " << r.maximum << " of " << r.w;
}

// A bar of length 10 and height 4 at (2, 2) in a 14 x 8 picture, as letters: F fill, E edge,
// t the plain track, G the framed track, '.' black.
std::vector<std::string> bar_art(bool right, bool inverted, bool framed, int value = 5,
                                 int maximum = 10) {
    const vorn_color fill{160, 0, 0}, edge{255, 64, 128};
    vorn_bitmap b(14, 8);
    draw_member_bar(b, {&fill, &edge, value, maximum, 2, 2, 10, 4, right, inverted, framed});
    std::vector<std::string> art;
    for (int y = 0; y < 8; y++) {
        std::string line;
        for (int x = 0; x < 14; x++) {
            const pixel p = b.pixel(x, y);
            line += p == rgb(fill)            ? 'F'
                    : p == rgb(edge)          ? 'E'
                    : p == rgb(64, 64, 64)    ? 't'
                    : p == rgb(128, 128, 128) ? 'G'
                    : p == black              ? '.'
                                              : '?';
        }
        art.push_back(line);
    }
    return art;
}

TEST(GroupModel, BarsByAnchorInversionAndFrame) {
    // In the column the bar fills from the left, its post on the left.
    EXPECT_EQ(bar_art(false, false, false), (std::vector<std::string>{
                                                "..............",
                                                ".t............",
                                                ".tEEEE........",
                                                ".tFFFFF.......",
                                                ".tFFFFF.......",
                                                ".tttttttttt...",
                                                "..............",
                                                "..............",
                                            }));
    // Over the main text it fills from the right.
    EXPECT_EQ(bar_art(true, false, false), (std::vector<std::string>{
                                               "..............",
                                               "............t.",
                                               "........EEEEt.",
                                               ".......FFFFFt.",
                                               ".......FFFFFt.",
                                               "...tttttttttt.",
                                               "..............",
                                               "..............",
                                           }));
    // Inverted: what is missing, from the far end.
    EXPECT_EQ(bar_art(false, true, false, 3), (std::vector<std::string>{
                                                  "..............",
                                                  "..............",
                                                  ".....EEEEEEt..",
                                                  "....FFFFFFFt..",
                                                  "....FFFFFFFt..",
                                                  "..tttttttttt..",
                                                  "..............",
                                                  "..............",
                                              }));
    // A full inverted bar has nothing missing: only the notch and the track.
    EXPECT_EQ(bar_art(true, true, false, 10), (std::vector<std::string>{
                                                  "..............",
                                                  "..............",
                                                  ".t............",
                                                  ".t............",
                                                  ".t............",
                                                  ".ttttttttttt..",
                                                  "..............",
                                                  "..............",
                                              }));
    // Framed (the horizontal rows): a middle line and two posts.
    EXPECT_EQ(bar_art(true, false, true), (std::vector<std::string>{
                                              "..............",
                                              "..G.........G.",
                                              "..G.....EEEEG.",
                                              "..GGGGGFFFFFG.",
                                              "..G.....FFFFG.",
                                              "..G.........G.",
                                              "..............",
                                              "..............",
                                          }));
}

TEST(GroupModel, PreferredHeightsAndRowMetrics) {
    group_fixture f;
    EXPECT_EQ(f.model.compact_row_height(), 10 - 2);
    EXPECT_EQ(f.model.normal_row_height(), 2 * 10 - 6);
    struct row {
        const char* payload;
        int height;
    };
    const row rows[] = {
        {"", 1},
        {"1 1 1 1 1 1 Al", 14 + 1 + 1},
        {bob_and_rex, 14 + 8 + 9},
        {"1 1 1 1 1 1 .Al\n1 1 1 1 1 1 -Bo", 2 * 8 + 2 + 1 + 6},
        {"1 1 1 1 1 1 Al\n1 1 1 1 1 1 Bo\n1 1 1 1 1 1 .Cy", 2 * 14 + 8 + 3 + 1 + 6},
    };
    for (const row& r : rows) {
        f.model.set_group(r.payload);
        EXPECT_EQ(f.model.preferred_height(), r.height) << r.payload;
    }
}

TEST(GroupModel, FitHeightKeepsTheBottomEdgeInLeftBottomAndTheTopOtherwise) {
    for (int layout : {0, 1, 2}) {
        SCOPED_TRACE(layout);
        group_fixture f(layout);
        const int bottom = f.rect.y + f.rect.h;
        const int top = f.rect.y;
        EXPECT_TRUE(f.model.set_group(bob_and_rex));
        EXPECT_EQ(f.rect.h, 31);
        EXPECT_FALSE(f.model.set_group(bob_and_rex)) << "the same height again";
        EXPECT_TRUE(f.model.set_group("1 1 1 1 1 1 Al"));
        EXPECT_EQ(f.rect.h, 16);
        if (layout == 2) {
            EXPECT_EQ(f.rect.y + f.rect.h, bottom);
        } else {
            EXPECT_EQ(f.rect.y, top);
        }
        EXPECT_EQ(f.rect.x, 2);
        EXPECT_EQ(f.rect.w, 160);
    }
}

TEST(GroupModel, ColumnPictureRowsSeparatorAndFrame) {
    group_fixture f;
    f.model.set_group(bob_and_rex);
    const vorn_bitmap& b = f.draw();
    ASSERT_EQ(b.height(), 31);
    // Vertical bars take (155 x 7) / 16 - 3 = 64 pixels; names stand right of them.
    EXPECT_EQ(read_text(b, 70, 4), "Bob");
    EXPECT_EQ(read_text(b, 70, 19), "Rex");
    // Bob's hit points: 100 of 120 is 53 of 64, from the left at x = 4; the edge row above with
    // a black notch at its inner end.
    EXPECT_EQ(f.run(4, hp_fill), std::make_pair(4, 56));
    EXPECT_EQ(f.run(3, hp_edge), std::make_pair(4, 55));
    EXPECT_EQ(b.pixel(56, 3), black);
    // Mana (50 of 60) and movement (80 of 90) below it.
    EXPECT_EQ(f.run(8, rgb(0, 64, 160)), std::make_pair(4, 56));
    EXPECT_EQ(f.run(12, rgb(192, 192, 0)), std::make_pair(4, 59));
    // The separator on row 17 in the frame color, then Rex's two full compact bars.
    EXPECT_EQ(b.pixel(1, 17), black);
    EXPECT_EQ(f.run(17, rgb(frame_color), 2), std::make_pair(2, 159)) << "to the right side";
    EXPECT_EQ(b.pixel(158, 17), black);
    EXPECT_EQ(f.run(21, hp_edge), std::make_pair(4, 66));
    EXPECT_EQ(f.run(24, rgb(255, 255, 128)), std::make_pair(4, 66));
    // The frame with black corners.
    EXPECT_EQ(f.run(0, rgb(frame_color)), std::make_pair(1, 158));
    EXPECT_EQ(f.run(30, rgb(frame_color)), std::make_pair(1, 158));
    EXPECT_EQ(b.pixel(0, 0), black);
    EXPECT_EQ(b.pixel(0, 15), rgb(frame_color));
    EXPECT_EQ(b.pixel(159, 15), rgb(frame_color));
}

TEST(GroupModel, OverlayBarsFillFromTheRight) {
    group_fixture f;
    f.model.placement = group_in_text;
    f.model.set_group(bob_and_rex);
    const vorn_bitmap& b = f.draw();
    EXPECT_EQ(read_text(b, 70, 4), "Bob");
    // 53 of 64 pixels ending at the bar's right end x = 67; the notch at the inner (left) end.
    EXPECT_EQ(f.run(4, hp_fill), std::make_pair(15, 67));
    EXPECT_EQ(f.run(3, hp_edge), std::make_pair(16, 67));
    EXPECT_EQ(b.pixel(15, 3), black);

    // Inverted: what is missing, from the left end.
    f.host[setting::group_status_inverted_bars] = 1;
    f.draw();
    EXPECT_EQ(f.run(4, hp_fill), std::make_pair(4, 15));
}

TEST(GroupModel, NamePlacesByPlacementSettingAndKind) {
    // Bars empty, so only the names are lit where they stand. Width 158 inside the frame: bars
    // are 64 pixels long in "Vertical" and 48 in "Horizontal".
    struct row {
        int placement, display;
        const char* line;
        int x, y;
    };
    const row rows[] = {
        {group_in_column, 1, "Bob", 70, 4},     // right of the bars, centred plus one
        {group_in_column, 2, "Bob", 3, 1},      // on top of the three bars, at the left
        {group_in_column, 2, ".Ann", 54, 1},    // compact: right of the bars, centred (raised to 1)
        {group_in_text, 1, ".Ann", 70, 1},      // centred plus one
        {group_in_text, 2, "Bob", 158 - 24, 1}, // flush right
        {group_in_text, 2, ".Ann", 158 - 24, 1},
        {group_in_text, 2, ".Annabellemarielouise", 54, 1}, // never over the bars
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        SCOPED_TRACE(r.placement * 10 + r.display);
        group_fixture f;
        f.host[setting::group_status_display] = r.display;
        f.model.placement = r.placement;
        f.model.set_group((std::string("0 10 0 10 0 10 ") + r.line).c_str());
        const vorn_bitmap& b = f.draw();
        const std::string name = r.line[0] == '.' ? r.line + 1 : r.line;
        // A name too long for the panel runs past its right edge.
        const size_t fits = (b.width() - r.x) / test_support::readable_glyph_width;
        EXPECT_EQ(read_text(b, r.x, r.y), name.substr(0, fits));
        EXPECT_FALSE(test_support::lit(b, r.x - 1, r.y)) << "starts at x";
    }
}

TEST(GroupModel, ToolTipBandsFollowTheRows) {
    group_fixture f;
    EXPECT_EQ(f.model.tool_tip_at(5), "");
    f.model.set_group(bob_and_rex);
    // Bob's band: rows 1..15 (14 and the gap); Rex's: the separator's 4 rows, 8 and the gap.
    const std::pair<int, const char*> bands[] = {
        {0, ""},
        {1, "Status for group member 'Bob'."},
        {15, "Status for group member 'Bob'."},
        {16, "Status for group member 'Rex'."},
        {28, "Status for group member 'Rex'."},
        {29, ""},
    };
    for (const auto& [y, tip] : bands)
        EXPECT_EQ(f.model.tool_tip_at(y), tip) << y;
    // A dashed first row gets a separator gap of 3 and no line.
    f.model.set_group("1 1 1 1 1 1 -Rex");
    EXPECT_EQ(f.model.tool_tip_at(12), "Status for group member 'Rex'.");
    EXPECT_EQ(f.model.tool_tip_at(13), "");
}
