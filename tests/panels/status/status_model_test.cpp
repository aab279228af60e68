// The status display and status bar models without a display: parsing of their tags, the layout,
// and the pictures, read back pixel by pixel.
#include "panels/status/status_bar_model.h"
#include "panels/status/status_display_model.h"

#include "tests/hud/readable_font.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_panel_host.h"

#include <chrono>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using test_support::read_text;
using test_support::readable_glyph_width;

namespace {

using pixel = std::array<uint8_t, 4>;
// Alpha is fixed at 255 because the pictures read back are opaque, so a pixel only equals one of
// these constants when all four channels match.
pixel rgb(int r, int g, int b) {
    return {(uint8_t)r, (uint8_t)g, (uint8_t)b, 255};
}

// The health bar's two shades: the edge shade paints the bar's top and bottom rows and the fill
// shade the rows between, which lets a test measure a fill by counting one color along a row.
const pixel hp_fill = rgb(128, 0, 0), hp_edge = rgb(255, 32, 32);
const pixel enemy_fill = rgb(128, 64, 32);
const pixel black = rgb(0, 0, 0), white = rgb(255, 255, 255);

// A status display with all three switches on the host, sized and drawn on demand.
struct display_fixture {
    // The switches go both into the host's settings and into the model, because the model also
    // reads the settings later: the experience and enemy tests turn a setting off on the host
    // alone and expect the model to react.
    explicit display_fixture(bool vitals = true, bool experience = false, bool enemy = false,
                             int width = 800, int height = 21)
        : model(host, font), picture(width, height) {
        host[setting::hpbar_enable] = vitals;
        host[setting::exp_display] = experience;
        host[setting::enemy_hpbar_enable] = enemy;
        // The callbacks are installed before set_switches and layout, so any repaint or show asked
        // for during setup reaches the counters; the first set_vitals in a test expects exactly
        // one repaint, so setup itself must ask for none.
        model.view.repaint = [this] { repaints++; };
        model.view.show = [this](bool on) { shown = on; };
        model.set_switches(vitals, experience, enemy);
        model.layout(width, height);
    }
    const vorn_bitmap& draw() {
        model.render(picture, 0);
        return picture;
    }
    // The length of the run of color c in row y from x on.
    int run(int x, int y, const pixel& c) {
        int n = 0;
        while (picture.pixel(x + n, y) == c)
            n++;
        return n;
    }

    test_panel_host host;
    // The readable font has glyphs that read_text can decode back into characters, so the tests
    // can compare drawn text as strings.
    glyph_table font = test_support::readable_font();
    status_display_model model;
    vorn_bitmap picture;
    int repaints = 0;
    // The last value passed to view.show, so tests can see whether the model asked for the display
    // to be shown or hidden.
    bool shown = false;
};

} // namespace

TEST(StatusDisplay, VitalsDrawNumbersAndFillsInTheirColumns) {
    display_fixture f;
    f.model.set_vitals("50 100 20 40 10 30");
    EXPECT_EQ(f.repaints, 1);
    const auto& l = f.model.current_layout();
    ASSERT_EQ(l.level, status_display_model::long_labels);
    const int t = l.bar_width;
    const vorn_bitmap& b = f.draw();

    // The text starts one column right of the bar's right post, which stands at hp_x + t; the
    // track itself covers hp_x to hp_x + t - 1.
    EXPECT_EQ(read_text(b, l.hp_x + t + 1, l.text_y), " hp:  50/100");
    EXPECT_EQ(read_text(b, l.mana_x + t + 1, l.text_y), " mana:  20/40");
    EXPECT_EQ(read_text(b, l.move_x + t + 1, l.text_y), " move:  10/30");

    // hp: half the bar, edge color on the top and bottom rows, fill between, a black notch at
    // the end of the edges.
    const int fill = t * 50 / 100;
    EXPECT_EQ(f.run(l.hp_x, l.bar_y, hp_edge), fill - 1);
    EXPECT_EQ(f.run(l.hp_x, l.bar_y + 2, hp_fill), fill);
    EXPECT_EQ(f.run(l.hp_x, l.bar_y + l.bar_height - 1, hp_edge), fill - 1);
    EXPECT_EQ(b.pixel(l.hp_x - 1 + fill, l.bar_y), black);
    // The posts of the track.
    EXPECT_EQ(b.pixel(l.hp_x - 1, l.bar_y + 2), white);
    EXPECT_EQ(b.pixel(l.hp_x + t, l.bar_y + 2), white);
    // Mana and movement fill half and a third.
    EXPECT_EQ(f.run(l.mana_x, l.bar_y + 2, rgb(0, 64, 160)), t * 20 / 40);
    EXPECT_EQ(f.run(l.move_x, l.bar_y + 2, rgb(160, 160, 0)), t * 10 / 30);
}

TEST(StatusDisplay, IncompleteVitalsStoreWithoutRepaintAndTheNextCompleteSetRepaints) {
    display_fixture f;
    // Only four numbers: hp and mana are stored but movement stays at -1, and nothing is repainted
    // until a full set of six arrives.
    f.model.set_vitals("50 100 20 40");
    EXPECT_EQ(f.repaints, 0);
    EXPECT_EQ(f.model.hp(), 50);
    EXPECT_EQ(f.model.mana_max(), 40);
    EXPECT_EQ(f.model.move(), -1);
    f.model.set_vitals("50 100 20 40 10 30");
    EXPECT_EQ(f.repaints, 1);
    // A repeat of the stored numbers changes no value, so the repaint count stays at one.
    f.model.set_vitals("50 100 20 40 10 30");
    EXPECT_EQ(f.repaints, 1) << "the same numbers again change nothing";
}

TEST(StatusDisplay, TickMarksEveryHundredBelowTheMaximum) {
    display_fixture f;
    // With a maximum of 250 the ticks fall at the multiples of 100 below it, 100 and 200; with a
    // bar width of 100 they sit at columns 40 and 80 of the track.
    f.model.set_vitals("50 250 1 1 1 1");
    const auto& l = f.model.current_layout();
    const int t = l.bar_width;
    const vorn_bitmap& b = f.draw();
    const int middle = l.bar_y + l.bar_height / 2;
    // Above the value: white marks across the middle line, at 100 and 200 only.
    std::vector<int> marks;
    // A tick above the value shows as white on the rows just above and below the middle line,
    // which separates it from the plain track.
    for (int x = l.hp_x; x < l.hp_x + t; x++)
        if (b.pixel(x, middle - 1) == white && b.pixel(x, middle + 1) == white)
            marks.push_back(x);
    EXPECT_EQ(marks, (std::vector<int>{l.hp_x + 100 * t / 250, l.hp_x + 200 * t / 250}));

    // Below the value: an edge-colored pixel above the bar and a fill-colored one below it.
    f.model.set_vitals("150 250 1 1 1 1");
    // b still refers to the fixture's picture, so it sees this new drawing without taking the
    // return value.
    f.draw();
    const int tx = l.hp_x + 100 * t / 250;
    EXPECT_EQ(b.pixel(tx, l.bar_y - 1), hp_edge);
    EXPECT_EQ(b.pixel(tx, l.bar_y + l.bar_height + 1), hp_fill);
    EXPECT_EQ(b.pixel(l.hp_x + 200 * t / 250, middle - 1), white);
}

TEST(StatusDisplay, ExperienceStacksSortedValuesAndReadsFullOrPercent) {
    display_fixture f(true, true, false, 1000);
    // The values are sorted from largest to smallest into three slots, so "300 900" becomes 900,
    // 300 and a zero in the unused third slot.
    f.model.set_experience("300 900");
    EXPECT_EQ(f.model.experience()[0], 900);
    EXPECT_EQ(f.model.experience()[1], 300);
    EXPECT_EQ(f.model.experience()[2], 0);
    EXPECT_EQ(f.repaints, 1);

    const auto& l = f.model.current_layout();
    ASSERT_EQ(l.level, status_display_model::long_labels);
    const int t = l.bar_width;
    const vorn_bitmap& b = f.draw();
    // The text shows the largest value out of 1000 as a percentage: 900 gives 90%.
    EXPECT_EQ(read_text(b, l.experience_x + t + 1, l.text_y), " exp: 90%");
    // The longer bar in the first shade, the shorter painted over it in the second.
    const int y = l.top_bar_y + 2;
    // At a bar width of 200, the 300 bar paints 60 columns in the lighter shade and the 900 bar
    // shows its remaining 120 columns in the darker shade.
    EXPECT_EQ(f.run(l.experience_x, y, rgb(80, 0, 80)), 300 * t / 1000);
    EXPECT_EQ(f.run(l.experience_x + 300 * t / 1000, y, rgb(48, 0, 48)),
              900 * t / 1000 - 300 * t / 1000);
    EXPECT_EQ(b.pixel(l.experience_x, l.top_bar_y), rgb(176, 0, 176));

    struct {
        const char* payload;
        const char* text;
    } cases[] = {
        {"1000", " exp: FULL"}, {"-5", " exp: 0%"}, {"", " exp: 0%"}, {"995", " exp: 99%"}};
    for (const auto& c : cases) {
        f.model.set_experience(c.payload);
        f.draw();
        EXPECT_EQ(read_text(b, l.experience_x + t + 1, l.text_y), c.text) << c.payload;
    }
    f.model.set_experience("1000");
    f.draw();
    EXPECT_EQ(f.run(l.experience_x, y, rgb(48, 0, 48)), t) << "1000 fills exactly the bar";

    // Without the setting a change is stored but not painted.
    f.host[setting::exp_display] = 0;
    const int before = f.repaints;
    f.model.set_experience("5 3");
    EXPECT_EQ(f.repaints, before);
    EXPECT_EQ(f.model.experience()[0], 5);
}

TEST(StatusDisplay, EnemyBarShowsNameAndPercentOrNoEnemy) {
    display_fixture f(true, false, true, 800, 42);
    const auto& l = f.model.current_layout();
    const int t = l.bar_width;
    // A percentage with a name repaints and asks for the display to be shown; 75 at a bar width of
    // 100 fills 75 columns in the enemy shade.
    f.model.set_enemy("75 rat");
    EXPECT_EQ(f.repaints, 1);
    EXPECT_TRUE(f.shown);
    const vorn_bitmap& b = f.draw();
    EXPECT_EQ(read_text(b, l.hp_x + t + 1, l.top_text_y), " rat");
    EXPECT_EQ(f.run(l.hp_x, l.top_bar_y + 2, enemy_fill), t * 75 / 100);

    // A payload without a name keeps the percentage but asks for no repaint, while the same name
    // with a new percentage does repaint.
    f.model.set_enemy("75");
    EXPECT_EQ(f.model.enemy_percent(), 75);
    EXPECT_EQ(f.repaints, 1) << "a percent without a name stores only";
    f.model.set_enemy("40 rat");
    EXPECT_EQ(f.repaints, 2) << "the same name with a new percent repaints";

    // An empty payload sets the percentage to -1 and the name to "(no enemy)", and the bar is left
    // unfilled.
    f.model.set_enemy("");
    EXPECT_EQ(f.model.enemy_percent(), -1);
    f.draw();
    EXPECT_EQ(read_text(b, l.hp_x + t + 1, l.top_text_y), " (no enemy)");
    EXPECT_EQ(f.run(l.hp_x, l.top_bar_y + 2, enemy_fill), 0);

    // With the enemy bar off an empty payload stops drawing it; a name shows the display again
    // while any bar is on.
    f.host[setting::enemy_hpbar_enable] = 0;
    f.model.set_enemy("");
    EXPECT_FALSE(f.model.enemy_shown());
    f.shown = false;
    f.model.set_enemy("10 orc");
    EXPECT_TRUE(f.shown);
    // Here vitals, experience and enemy are all off on the host, so a named enemy asks for the
    // display to be hidden.
    f.host[setting::hpbar_enable] = 0;
    f.model.set_enemy("10 troll");
    EXPECT_FALSE(f.shown);
}

TEST(StatusDisplay, LabelLevelsFollowTheWidth) {
    struct {
        int width;
        int level;
    } cases[] = {{800, 0}, {700, 1}, {500, 2}, {300, 3}, {60, 3}};
    for (const auto& c : cases) {
        display_fixture f(true, false, false, c.width);
        const auto& l = f.model.current_layout();
        EXPECT_EQ(l.level, c.level) << c.width;
        f.model.set_vitals("50 100 20 40 10 30");
        const vorn_bitmap& b = f.draw();
        const std::string hp = read_text(b, l.hp_x + l.bar_width + 1, l.text_y);
        // Indexed by level: levels 0 and 1 show value and maximum, level 2 only the value, and
        // level 3 no text at all.
        const char* expected[] = {" hp:  50/100", " hp:  50/100", " hp:  50", ""};
        EXPECT_EQ(hp, expected[c.level]) << c.width;
        if (c.level == 3) {
            // Without text the bars share the width: at 300 the bar width is (300 - 50) / 3 = 83,
            // while at 60 the formula gives 3 and the floor of 15 applies; mana then starts 20
            // past the bar width.
            EXPECT_EQ(l.bar_width, std::max((c.width - 50) / 3, 15));
            EXPECT_EQ(l.mana_x, l.bar_width + 20);
        }
    }
    // Level 1 shortens the words.
    display_fixture f(true, false, false, 700);
    f.model.set_vitals("1 2 3 4 5 6");
    const auto& l = f.model.current_layout();
    // The maximum is padded to the same field as at level 0, so "3/4" lines up the way "50/100"
    // would.
    EXPECT_EQ(read_text(f.draw(), l.mana_x + l.bar_width + 1, l.text_y), " mn:   3/4");
}

TEST(StatusDisplay, ColumnsStartWhereTheTemplatesAndBarWidthPutThem) {
    // With 8-pixel glyphs the templates measure, by level: hp 128 / 112 / 80, mana 144 / 112 /
    // 80, move 144 / 112 / 80, experience 88 / 72 / 72. A level is taken when
    // t = (W - templates - 20) / n beats W / 10 (four columns) or W / 7 (three); the columns then
    // start at 10, 10 + t + w(hp), mana + t + w(mana) and move + t + w(move) (experience in the
    // move column when there are three). Without a level: t = max((W - 50) / n, 15) and columns
    // at 10, t + 20, 2 t + 30, 3 t + 40.
    struct {
        bool vitals, experience, enemy;
        int width;
        int level, t, hp, mana, move, experience_x;
    } cases[] = {
        // Four columns: templates 504 / 408 / 312.
        {true, true, false, 1000, 0, 119, 10, 257, 520, 783},
        {true, true, false, 876, 0, 88, 10, 226, 458, 690},
        {true, true, false, 872, 1, 111, 10, 233, 456, 679}, // level 0's t = 87 is not above 87
        {true, true, false, 600, 2, 67, 10, 157, 304, 451},
        {true, true, false, 400, 3, 87, 10, 107, 204, 301},
        {true, true, false, 100, 3, 15, 10, 35, 60, 85},
        // Three columns: templates 416 / 336 / 240; the experience bar sits in the move column.
        {true, false, false, 770, 0, 111, 10, 249, 504, 504},
        {true, false, false, 763, 1, 135, 10, 257, 504, 504}, // level 0's t = 109 is not above 109
        {true, true, true, 800, 0, 121, 10, 259, 524, 524},
        {false, true, true, 560, 2, 100, 10, 190, 370, 370},
        {true, false, true, 200, 3, 50, 10, 70, 130, 130},
    };
    // Worked row: at width 1000 with four columns level 0 gives t = (1000 - 504 - 20) / 4 = 119,
    // above 100; mana starts at 10 + 119 + 128 = 257, move at 257 + 119 + 144 = 520 and experience
    // at 520 + 119 + 144 = 783.
    for (const auto& c : cases) {
        display_fixture f(c.vitals, c.experience, c.enemy, c.width);
        const auto& l = f.model.current_layout();
        // A readable label for failure messages, since several rows share a width.
        const std::string name = std::to_string(c.width) + (c.experience ? " with" : " without") +
                                 " experience" + (c.enemy ? ", enemy" : "");
        EXPECT_EQ(l.level, c.level) << name;
        EXPECT_EQ(l.bar_width, c.t) << name;
        EXPECT_EQ(l.hp_x, c.hp) << name;
        EXPECT_EQ(l.mana_x, c.mana) << name;
        EXPECT_EQ(l.move_x, c.move) << name;
        EXPECT_EQ(l.experience_x, c.experience_x) << name;
    }
}

TEST(StatusDisplay, ExperienceAloneTakesTwoThirdsAndTwoRowsSplitTheHeight) {
    display_fixture alone(false, true, false, 900, 21);
    // With only experience on, its bar starts at the left margin and takes two thirds of the
    // width: 900 gives 600.
    EXPECT_EQ(alone.model.current_layout().experience_x, 10);
    EXPECT_EQ(alone.model.current_layout().bar_width, 600);

    // Vitals with the enemy bar need two rows, so the 42-pixel height splits into two 21-pixel
    // halves: bars are 10 high and start 5 into each half, at 5 and 26.
    display_fixture both(true, false, true, 800, 42);
    const auto& l = both.model.current_layout();
    EXPECT_EQ(l.bar_height, 42 / 4);
    EXPECT_EQ(l.top_bar_y, 42 / 8);
    EXPECT_EQ(l.bar_y, 42 / 8 + 21);
    EXPECT_EQ(l.top_text_y, (21 - test_support::readable_glyph_height) / 2);
    EXPECT_EQ(l.text_y, l.top_text_y + 21);
}

TEST(StatusDisplay, ToolTipsNameTheBarUnderThePointer) {
    display_fixture f(true, true, true, 800, 42);
    const auto& l = f.model.current_layout();
    EXPECT_STREQ(f.model.tool_tip_at(l.hp_x, l.bar_y), "Your current health.");
    // The hit area includes the column of the right post and the row just below the bar, so a
    // point on the bar's far corner still names mana.
    EXPECT_STREQ(f.model.tool_tip_at(l.mana_x + l.bar_width, l.bar_y + l.bar_height),
                 "Your current mana.");
    EXPECT_STREQ(f.model.tool_tip_at(l.move_x + 1, l.bar_y + 1), "Your current movement.");
    EXPECT_STREQ(f.model.tool_tip_at(l.hp_x + 1, l.top_bar_y + 1), "Your current enemy's health.");
    EXPECT_STREQ(f.model.tool_tip_at(l.experience_x + 1, l.top_bar_y + 1),
                 "Your accumulated experience towards your next level.");
    // Two columns left of the track start, outside the post, no bar is hit and no tip is returned.
    EXPECT_EQ(f.model.tool_tip_at(l.hp_x - 2, l.bar_y), nullptr);
}

TEST(StatusDisplay, ResetClearsAndHides) {
    display_fixture f(true, true, true);
    f.shown = true;
    f.model.set_vitals("5 6 7 8 9 10");
    f.model.set_experience("400");
    f.model.set_enemy("20 bat");
    // Reset asks for the display to be hidden and puts the values back to their starting state: hp
    // -1 over a maximum of 1, no enemy name, no enemy percent and no experience.
    f.model.reset();
    EXPECT_FALSE(f.shown);
    EXPECT_EQ(f.model.hp(), -1);
    EXPECT_EQ(f.model.hp_max(), 1);
    EXPECT_EQ(f.model.enemy_name(), "(no enemy)");
    EXPECT_EQ(f.model.enemy_percent(), -1);
    EXPECT_EQ(f.model.experience()[0], 0);
}

// What a server can send: each is drawn into a bounded picture at once, nothing outside the bars.
TEST(StatusDisplay, HostilePayloadsDrawBoundedPictures) {
    struct {
        const char* tag;
        const char* payload;
        int hp, hp_max;
    } cases[] = {
        {"hp", "1 2147483647 1 1 1 1", 1, INT_MAX},
        {"hp", "2147483647 1 1 1 1 1", INT_MAX, 1},
        {"hp", "99999999999999999999 -99999999999999999999 1 1 1 1", INT_MAX, INT_MIN},
        {"hp", "-2147483648 -5 0 0 5 0", INT_MIN, -5},
        {"hp", "x y z", 0, 0},
        {"enemyhp", "2147483647 rat", -1, 1},
        {"enemyhp", "-2147483648 rat", -1, 1},
        {"xpp", "2147483647 -2147483648 2147483647 1 2 3 4 5 6 7 8 9", -1, 1},
    };
    for (const auto& c : cases) {
        display_fixture f(true, true, true, 800, 42);
        // The one-second limit checks that drawing does not slow down with huge maximums, where
        // the tick loop would otherwise have millions of marks to place.
        const auto start = std::chrono::steady_clock::now();
        if (std::string(c.tag) == "hp")
            f.model.set_vitals(c.payload);
        else if (std::string(c.tag) == "enemyhp")
            f.model.set_enemy(c.payload);
        else
            f.model.set_experience(c.payload);
        const vorn_bitmap& b = f.draw();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.payload;
        EXPECT_EQ(f.model.hp(), c.hp) << c.payload;
        EXPECT_EQ(f.model.hp_max(), c.hp_max) << c.payload;
        const auto& l = f.model.current_layout();
        const int t = l.bar_width;
        // Fills stay inside their tracks: every right post is whole.
        for (int x : {l.hp_x, l.mana_x, l.move_x})
            for (int y = l.bar_y; y <= l.bar_y + l.bar_height; y++)
                EXPECT_EQ(b.pixel(x + t, y), white) << c.payload << " x " << x << " y " << y;
        for (int y = l.top_bar_y; y <= l.top_bar_y + l.bar_height; y++)
            EXPECT_EQ(b.pixel(l.hp_x + t, y), white) << c.payload << " y " << y;
    }
    // The largest enemy percent fills exactly the bar; the largest experience too.
    display_fixture f(true, false, true, 800, 42);
    // The enemy percent is limited to a full bar, so the largest int fills exactly bar_width
    // columns and not one more.
    f.model.set_enemy("2147483647 rat");
    f.draw();
    const auto& l = f.model.current_layout();
    EXPECT_EQ(f.run(l.hp_x, l.top_bar_y + 2, enemy_fill), l.bar_width);
}

TEST(StatusDisplay, TickMarksAreCappedButExactUpToOneHundredThousand) {
    display_fixture f;
    const auto& l = f.model.current_layout();
    const int t = l.bar_width;
    const int middle = l.bar_y + l.bar_height / 2;
    // At 100000 the last mark (99900) is still drawn where it belongs.
    f.model.set_vitals("0 100000 1 1 1 1");
    const vorn_bitmap& b = f.draw();
    // The position is worked out in 64 bits because 99900 times the bar width is near the int
    // limit; at a bar width of 100, 99900 * 100 / 100000 is column 99.
    EXPECT_EQ(b.pixel(l.hp_x + (int)(99900LL * t / 100000), middle - 1), white);
    // Near 2^31 all marks fall on the bar's first column and the loop stops at the cap.
    f.model.set_vitals("0 2147483647 1 1 1 1");
    f.draw();
    EXPECT_EQ(b.pixel(l.hp_x, middle - 1), white);
    EXPECT_EQ(b.pixel(l.hp_x + 1, middle - 1), black);
}

TEST(StatusNumbers, WordsAreClampedToTheIntRange) {
    struct {
        const char* text;
        std::vector<int> values;
    } cases[] = {
        {"1 2 3", {1, 2, 3}},
        {"  -7\t+8\n", {-7, 8}},
        {"12abc 4", {12, 4}},
        {"abc", {0}},
        {"2147483648 -2147483649", {INT_MAX, INT_MIN}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        const char* p = c.text;
        std::vector<int> got;
        int v;
        // next_status_number advances p past each word and reports whether one was found: leading
        // whitespace and a sign are accepted, digits are read until a non-digit and the rest of
        // that word is skipped ("12abc" gives 12), a word with no digits gives 0, and blank text
        // gives no values at all.
        while (next_status_number(&p, &v))
            got.push_back(v);
        EXPECT_EQ(got, c.values) << c.text;
    }
}

namespace {

// Five different colors, so each condition icon can be told apart in the picture.
const vorn_color icon_colors[5] = {
    {10, 200, 10}, {20, 20, 200}, {200, 20, 20}, {150, 200, 250}, {30, 250, 30}};

struct bar_fixture {
    // The padlock is 21 by 21 and each icon 17 by 17; the tests place icon i at x = 2 + 18 i and
    // sample its centre 8 pixels in.
    explicit bar_fixture(int width = 600, int height = 21)
        : model(host, font), picture(width, height) {
        host[setting::sky_bar] = 1;
        padlock.Create(21, 21);
        padlock.Clear(&color_grey);
        for (int i = 0; i < 5; i++) {
            icons[i].Create(17, 17);
            icons[i].Clear(&icon_colors[i]);
            model.images.icons[i] = &icons[i];
        }
        model.images.padlock = &padlock;
        model.view.repaint = [this] { repaints++; };
        model.view.show = [this](bool on) { shown = on; };
        model.show_sky = [this](bool on) { sky_shown = on; };
        // main_text pairs a query, whether the main text is following, with an action that starts
        // following and counts the calls; clearing following makes the padlock appear.
        model.main_text = {[this] { return following; },
                           [this] {
                               following = true;
                               follows++;
                           }};
        model.layout(width, height);
        // Zeroed after layout, so each test counts only the repaints that its own calls ask for.
        repaints = 0;
    }
    const vorn_bitmap& draw() {
        model.render(picture, 0);
        return picture;
    }

    test_panel_host host;
    glyph_table font = test_support::readable_font();
    status_bar_model model;
    vorn_bitmap picture;
    vorn_bitmap padlock, icons[5];
    int repaints = 0, follows = 0;
    bool shown = true, sky_shown = false, following = true;
};

} // namespace

TEST(StatusBar, PingIsTheMeanOfTheLastFourSamples) {
    bar_fixture f;
    // No ping text is drawn before the first sample.
    EXPECT_EQ(read_text(f.draw(), f.model.ping_start_x(), f.model.text_top()), "")
        << "no sample, no ping text";
    f.model.add_ping_sample(120);
    EXPECT_EQ(f.model.ping_average(), 120);
    EXPECT_EQ(read_text(f.draw(), f.model.ping_start_x(), f.model.text_top()), "  120 ms");
    EXPECT_EQ(f.picture.pixel(f.model.ping_start_x(), f.model.text_top())[1], 254) << "green";
    // The window keeps only the last four samples, so the first sample of 120 drops out and the
    // mean is 101 / 4 = 25.
    for (long ms : {10, 20, 30, 41})
        f.model.add_ping_sample(ms);
    EXPECT_EQ(f.model.ping_average(), (10 + 20 + 30 + 41) / 4);
    // Each LONG_MAX sample is held as INT_MAX and the sum taken in 64 bits, so the mean of
    // INT_MAX, INT_MAX, 30 and 41 comes out right instead of wrapping.
    f.model.add_ping_sample(LONG_MAX);
    f.model.add_ping_sample(LONG_MAX);
    EXPECT_EQ(f.model.ping_average(), (int)((2LL * INT_MAX + 30 + 41) / 4)) << "no overflow";
}

TEST(StatusBar, ConditionIconsFollowTheirFlags) {
    bar_fixture f;
    f.model.set_conditions("10");
    const vorn_bitmap& b = f.draw();
    // Opaque pictures keep their colors; only icon 0 is there.
    EXPECT_EQ(b.pixel(2 + 8, 2 + 8),
              rgb(icon_colors[0].red * 255 >> 8, icon_colors[0].green * 255 >> 8,
                  icon_colors[0].blue * 255 >> 8));
    for (int i = 1; i < 5; i++)
        EXPECT_EQ(b.pixel(2 + 18 * i + 8, 10), black) << i;
    // Each character sets the flag of one icon in order: here icon 0 is cleared and icons 1 to 4
    // are set.
    f.model.set_conditions("01111");
    f.draw();
    EXPECT_EQ(b.pixel(10, 10), black);
    for (int i = 1; i < 5; i++)
        EXPECT_NE(b.pixel(2 + 18 * i + 8, 10), black) << i;
    // An empty payload clears every flag.
    f.model.set_conditions("");
    f.draw();
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(f.model.condition(i));
}

TEST(StatusBar, SkyStatePayloads) {
    struct {
        const char* payload;
        bool outdoors, visible, overcast;
        int minute;
        const char* time;
    } cases[] = {
        {"111 3 720 12:00 pm", true, true, true, 720, "12:00 pm"},
        {"110 0 0 midnight\nnext line", true, true, false, 0, "midnight"},
        {"110 0 0\nnext line", true, true, false, 0, ""}, // the time ends with its line
        {"111 3 720 \n12:00 pm", true, true, true, 720, ""},
        {"1x1 0 5 dawn", true, false, false, 5, "dawn"},
        {"x11 0 5", false, false, false, 5, ""},
        {"1 -4 -1 late", true, false, false, 1439, "late"},
        {"11 1 2147483647 x", true, true, false, 2147483647 % 1440, "x"},
        {"11 1 -2147483648 x", true, true, false, 1440 - 2147483648LL % 1440, "x"},
        {"011 1 99999999999999999999 y", false, true, true, INT_MAX % 1440, "y"},
    };
    for (const auto& c : cases) {
        bar_fixture f;
        f.model.update_sky_display(c.payload);
        const sky_model& sky = f.model.sky();
        EXPECT_EQ(sky.outdoors(), c.outdoors) << c.payload;
        EXPECT_EQ(sky.sky_visible(), c.visible) << c.payload;
        EXPECT_EQ(sky.overcast(), c.overcast) << c.payload;
        EXPECT_EQ(sky.minute(), c.minute) << c.payload;
        EXPECT_EQ(f.model.time_text(), c.time) << c.payload;
        // A sky update sets the clock's red channel to 192, while reset leaves it at 191.
        EXPECT_EQ(f.model.time_color().red, 192) << c.payload;
        EXPECT_EQ(f.repaints, 1) << c.payload;
        f.draw();
        if (*c.time) {
            // The clock text is drawn right-aligned, so it starts its length in glyphs left of
            // clock_end_x.
            const int x = f.model.clock_end_x() - (int)strlen(c.time) * readable_glyph_width;
            EXPECT_EQ(read_text(f.picture, x, f.model.text_top()), c.time) << c.payload;
        }
    }
    const std::string long_time(10000, 'a');
    bar_fixture f;
    f.model.update_sky_display(("1 1 1 " + long_time).c_str());
    // The time text is cut to 5999 characters however long the payload.
    EXPECT_EQ(f.model.time_text().size(), 5999u);
}

// The server repeats itself while nothing changes (the sky every game minute, a ping every 15 s on
// a quiet line, the same conditions): a repeat is not painted again, the bar's or the sky's.
TEST(StatusBar, OnlyWhatChangesIsPaintedAgain) {
    bar_fixture f;
    int sky_repaints = 0;
    f.model.sky().repaint_request = [&] { sky_repaints++; };
    const struct {
        const char* what;
        std::function<void(status_bar_model&)> act;
        int bar, sky; // repaints asked for
    } steps[] = {
        {"the first sky", [](status_bar_model& m) { m.update_sky_display("111 3 720 12:00 pm"); },
         1, 1},
        {"the same sky", [](status_bar_model& m) { m.update_sky_display("111 3 720 12:00 pm"); }, 0,
         0},
        {"another terrain", [](status_bar_model& m) { m.update_sky_display("111 4 720 12:00 pm"); },
         0, 0},
        {"the next minute, the same clock",
         [](status_bar_model& m) { m.update_sky_display("111 4 721 12:00 pm"); }, 0, 1},
        {"the clock moves", [](status_bar_model& m) { m.update_sky_display("111 4 725 12:05 pm"); },
         1, 1},
        {"the clouds come", [](status_bar_model& m) { m.update_sky_display("110 4 725 12:05 pm"); },
         0, 1},
        {"conditions", [](status_bar_model& m) { m.set_conditions("10"); }, 1, 0},
        {"the same conditions", [](status_bar_model& m) { m.set_conditions("1000"); }, 0, 0},
        {"other conditions", [](status_bar_model& m) { m.set_conditions("01"); }, 1, 0},
        {"the first ping", [](status_bar_model& m) { m.add_ping_sample(20); }, 1, 0},
        {"the same mean", [](status_bar_model& m) { m.add_ping_sample(20); }, 0, 0},
        {"a slower ping", [](status_bar_model& m) { m.add_ping_sample(80); }, 1, 0},
    };
    // Each step resets both counters, so the table gives the repaints that one update asks for: a
    // new terrain asks for none, a new minute redraws only the sky, and a new clock text redraws
    // the bar.
    for (const auto& step : steps) {
        f.repaints = 0;
        sky_repaints = 0;
        step.act(f.model);
        EXPECT_EQ(f.repaints, step.bar) << step.what;
        EXPECT_EQ(sky_repaints, step.sky) << step.what;
    }
    f.model.reset();
    f.repaints = 0;
    // After a reset, 0 is a new mean, because no ping has been shown since the reset.
    f.model.add_ping_sample(0);
    EXPECT_EQ(f.repaints, 1) << "the first ping after a reset shows, even a mean of 0";
}

TEST(StatusBar, BadSkyNumbersAreLoggedAndIgnored) {
    struct {
        const char* payload;
        const char* message;
    } cases[] = {
        {"111 x 720 noon", "bad value for terrain field."},
        {"111", "bad value for terrain field."},
        {"111 3 noon", "bad value for current_minute."},
        {"111 3", "bad value for current_minute."},
    };
    for (const auto& c : cases) {
        bar_fixture f;
        // A valid update first sets minute 30 and the time "early", so the test can check that a
        // bad payload changes neither.
        f.model.update_sky_display("100 2 30 early");
        log_capture log;
        f.model.update_sky_display(c.payload);
        // A missing number is reported like a malformed one: "111" fails at the terrain and "111
        // 3" at the minute, while a missing time alone is accepted as empty text.
        EXPECT_NE(log.text().find(c.message), std::string::npos) << c.payload;
        EXPECT_EQ(f.model.sky().minute(), 30) << c.payload;
        EXPECT_EQ(f.model.time_text(), "early") << c.payload;
        EXPECT_EQ(f.repaints, 1) << c.payload;
    }
}

TEST(StatusBar, LayoutPlacesFieldsFromTheRightAndKeepsTheSkyWhenNarrow) {
    bar_fixture wide(600, 21);
    const int field = 8 * readable_glyph_width; // "00000 ms" and "00:00 pm"
    // Fields are placed from the right: the padlock is 21 wide at 600 - 21, the ping field ends 10
    // before it, the clock field ends 10 before the ping field's start, and the sky runs from x
    // 100 to 10 before the clock's start, one pixel below the top and 19 high.
    EXPECT_EQ(wide.model.padlock_x(), 579);
    EXPECT_EQ(wide.model.ping_end_x(), 569);
    EXPECT_EQ(wide.model.ping_start_x(), 569 - field);
    EXPECT_EQ(wide.model.clock_end_x(), 559 - field);
    EXPECT_EQ(wide.model.clock_start_x(), 559 - 2 * field);
    EXPECT_EQ(wide.model.sky_geometry().x, 100);
    EXPECT_EQ(wide.model.sky_geometry().y, 1);
    EXPECT_EQ(wide.model.sky_geometry().width, 559 - 2 * field - 110);
    EXPECT_EQ(wide.model.sky_geometry().height, 19);

    bar_fixture narrow(200, 21);
    // When the width runs short the sky keeps a width of 21 and the fields to its right are pushed
    // along: the clock then starts at 100 + 21 + 10 = 131.
    EXPECT_EQ(narrow.model.sky_geometry().width, 21);
    EXPECT_EQ(narrow.model.clock_start_x(), 131);
    EXPECT_EQ(narrow.model.clock_end_x(), 131 + field);
    EXPECT_GT(narrow.model.padlock_x() + 21, 200) << "pushed past the right edge";
}

TEST(StatusBar, PadlockShowsWhileHeldAndAClickFollows) {
    bar_fixture f;
    const int x = f.model.padlock_x();
    // While the main text is following, no padlock is drawn and the mouse gets no tip there.
    EXPECT_EQ(f.draw().pixel(x + 10, 10), black) << "no padlock while following";
    EXPECT_EQ(f.model.mouse(x + 5, false).text, nullptr) << "no padlock tip while following";

    f.following = false;
    EXPECT_EQ(f.draw().pixel(x + 10, 10), rgb(127, 127, 127));
    EXPECT_STREQ(f.model.mouse(x + 5, false).text, "Scrolling is locked (click to unlock).");
    // A click on the padlock asks the main text to follow once; keep is true after that click.
    const auto click = f.model.mouse(x + 5, true);
    EXPECT_TRUE(click.keep);
    EXPECT_EQ(f.follows, 1);
    EXPECT_TRUE(f.following);
    // Once following again, the padlock is gone: a second click gets no tip and no further follow.
    EXPECT_EQ(f.model.mouse(x + 5, true).text, nullptr);
    EXPECT_EQ(f.follows, 1);
}

TEST(StatusBar, ToolTips) {
    bar_fixture f;
    f.model.set_conditions("01");
    EXPECT_EQ(f.model.mouse(2, false).text, nullptr) << "icon 0 is not shown";
    EXPECT_STREQ(f.model.mouse(20, false).text, "You are asleep.");
    // Icon 1's picture covers x 20 to 36, but x 37, the gap column after it, still names icon 1.
    EXPECT_STREQ(f.model.mouse(37, false).text, "You are asleep.");
    f.model.set_conditions("00111");
    EXPECT_STREQ(f.model.mouse(2 + 36, false).text, "Spell 'burning hands'");
    EXPECT_STREQ(f.model.mouse(2 + 54, false).text, "Spell 'shocking grasp'");
    EXPECT_STREQ(f.model.mouse(2 + 72, false).text, "Spell 'sickening touch'");
    EXPECT_STREQ(f.model.mouse(f.model.ping_start_x(), false).text,
                 "This is the round trip server ping time.\nValues above 500 ms indicate network "
                 "lag.");
    EXPECT_STREQ(f.model.mouse(f.model.clock_end_x(), false).text,
                 "This is the in-game time of day.");
    // x 95 lies between the icons and the sky, which starts at 100, so no tip is given.
    EXPECT_EQ(f.model.mouse(95, false).text, nullptr);
}

TEST(StatusBar, ResetForgetsEverythingAndHides) {
    bar_fixture f;
    f.model.add_ping_sample(50);
    f.model.set_conditions("11111");
    f.model.update_sky_display("111 1 600 10:00 am");
    f.host[setting::sky_bar] = 0;
    f.sky_shown = true;
    // Reset hides the bar and shows or hides the sky by the sky_bar setting; with it at 0 the sky
    // is hidden, and after setting it to 1 the next reset shows it.
    f.model.reset();
    EXPECT_FALSE(f.shown);
    EXPECT_FALSE(f.sky_shown);
    EXPECT_EQ(f.model.ping_count(), 0);
    EXPECT_EQ(f.model.time_text(), "");
    EXPECT_EQ(f.model.time_color().red, 191);
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(f.model.condition(i));
    f.host[setting::sky_bar] = 1;
    f.model.reset();
    EXPECT_TRUE(f.sky_shown);
}

TEST(StatusEdges, FlashAddsTheTopRowAndBlinks) {
    vorn_bitmap b(40, 10);
    // With flash value 0, the left edge draws a white outer column, a grey inner column and leaves
    // the top row black.
    draw_status_edges(b, 40, 10, edge_left, 0);
    EXPECT_EQ(b.pixel(0, 5), white);
    EXPECT_EQ(b.pixel(1, 5), rgb(128, 128, 128));
    EXPECT_EQ(b.pixel(20, 0), black);
    // With 3 the inner column and the top row turn white, and with 2 both are black.
    draw_status_edges(b, 40, 10, edge_left, 3);
    EXPECT_EQ(b.pixel(1, 5), white);
    EXPECT_EQ(b.pixel(20, 0), white);
    draw_status_edges(b, 40, 10, edge_left, 2);
    EXPECT_EQ(b.pixel(1, 5), black);
    EXPECT_EQ(b.pixel(20, 0), black);
}
