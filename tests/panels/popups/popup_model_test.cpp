// The pop-up windows' model: definitions (whole, cut and hostile), sizes and places in 64 bits,
// the bar, menu labels, and the two lists with their order, menu items and cap.
#include "panels/popups/popup_model.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// One row of the definition table. The what field labels any failure, and the fields after status
// are compared only when status is ok.
struct definition_case {
    const char* what;
    std::string data;
    popup_parse_status status;
    std::string name;
    int columns, rows;
    bool no_scroll, no_wrap, menu_only;
};

TEST(PopupDefinition, ParsesLinesSizesAndFlags) {
    // 450 characters is longer than popup_max_name, so the parsed name must come back cut to that
    // length.
    const std::string long_name(450, 'n');
    const definition_case cases[] = {
        {"complete", "who\nWho is online\n40 20\nwho\n", popup_parse_status::ok, "who", 40, 20,
         false, false, false},
        {"flags in any case, extra blanks", "eq\nEq\n1 2\neq\n  MenuOnly\tnowrap  NOSCROLL",
         popup_parse_status::ok, "eq", 1, 2, true, true, true},
        {"flags as whole words only", "eq\nEq\n1 2\neq\nmenuonlyx nowrap2 scroll",
         popup_parse_status::ok, "eq", 1, 2, false, false, false},
        {"flags end at their line feed", "eq\nEq\n1 2\neq\nnowrap\nmenuonly\n",
         popup_parse_status::ok, "eq", 1, 2, false, true, false},
        {"missing numbers read as 0", "a\nA\nsome words\nc\n", popup_parse_status::ok, "a", 0, 0,
         false, false, false},
        {"one number", "a\nA\n 40\nc\n", popup_parse_status::ok, "a", 40, 0, false, false, false},
        {"huge and negative numbers stay in range", "a\nA\n99999999999999999999999 -7\nc\n",
         popup_parse_status::ok, "a", (int)popup_max_cells, 0, false, false, false},
        {"a long name is cut to the label's length", long_name + "\nT\n1 1\nc\n",
         popup_parse_status::ok, std::string(popup_max_name, 'n'), 1, 1, false, false, false},
        {"empty", "", popup_parse_status::no_name, "", 0, 0, false, false, false},
        {"name only", "who", popup_parse_status::no_name, "", 0, 0, false, false, false},
        {"empty name", "\nWho\n40 20\nwho\n", popup_parse_status::no_name, "", 0, 0, false, false,
         false},
        {"no title", "who\nWho is online", popup_parse_status::no_title, "", 0, 0, false, false,
         false},
        {"no size", "who\nWho\n40 20", popup_parse_status::no_size, "", 0, 0, false, false, false},
        {"command without its line feed", "who\nWho is online\n40 20\nwho",
         popup_parse_status::no_command, "", 0, 0, false, false, false},
    };
    // Each case starts with a name of "untouched". A failed parse must leave the output as it was,
    // so a rejected definition never half-fills it.
    for (const definition_case& c : cases) {
        popup_definition d;
        d.name = "untouched";
        EXPECT_EQ(parse_popup_definition(c.data.c_str(), &d), c.status) << c.what;
        if (c.status != popup_parse_status::ok) {
            EXPECT_EQ(d.name, "untouched") << c.what;
            continue;
        }
        EXPECT_EQ(d.name, c.name) << c.what;
        EXPECT_EQ(d.columns, c.columns) << c.what;
        EXPECT_EQ(d.rows, c.rows) << c.what;
        EXPECT_EQ(d.no_scroll, c.no_scroll) << c.what;
        EXPECT_EQ(d.no_wrap, c.no_wrap) << c.what;
        EXPECT_EQ(d.menu_only, c.menu_only) << c.what;
    }
    // With no data and no output, parsing stops at the first field and reports no_name.
    EXPECT_EQ(parse_popup_definition(nullptr, nullptr), popup_parse_status::no_name);
    EXPECT_STREQ(popup_parse_message(popup_parse_status::no_command),
                 "Error in vorn_popup_manager::create_window(), no command.\n");
    EXPECT_STREQ(popup_parse_message(popup_parse_status::no_name),
                 "Error in vorn_popup_manager::create_window(), no name.\n");
}

// A title of 7000 and a command of 600 characters go past their limits. They are cut to
// popup_max_line and popup_max_command, and the parse still succeeds.
TEST(PopupDefinition, KeepsTitleAndCommandWithinTheirLimits) {
    const std::string title(7000, 't'), command(600, 'c');
    popup_definition d;
    ASSERT_EQ(parse_popup_definition(("n\n" + title + "\n1 1\n" + command + "\n").c_str(), &d),
              popup_parse_status::ok);
    EXPECT_EQ(d.title, std::string(popup_max_line, 't'));
    EXPECT_EQ(d.command, std::string(popup_max_command, 'c'));
}

// Size is columns times cell width, and rows times cell height plus half a cell. For example 40 x
// 8 = 320, and 20 x 16 + 8 = 328. Each count is at least one cell, so 0 and -3 with an 8 x 16 cell
// give 8 and 16 + 8 = 24. Huge products are clamped to the 1920 x 1080 screen. A negative cell
// height gives a height of 1.
TEST(PopupGeometry, TextSizeIsComputedIn64BitsAndKeptOnTheScreen) {
    struct row {
        long columns, rows;
        int cw, ch;
        popup_size expected;
    } rows[] = {
        {40, 20, 8, 16, {320, 328}}, // 20 lines and half a line more
        {0, -3, 8, 16, {8, 24}},     // at least one cell each way
        {popup_max_cells, popup_max_cells, 8, 16, {1920, 1080}},
        {LONG_MAX, LONG_MAX, INT_MAX, INT_MAX, {1920, 1080}}, // would overflow in 32 bits
        {LONG_MIN, 5, 7, -4, {7, 1}},                         // no font height: at least one pixel
    };
    for (const row& r : rows) {
        const popup_size s = popup_text_client_size(r.columns, r.rows, r.cw, r.ch, 1920, 1080);
        EXPECT_EQ(s.width, r.expected.width) << r.columns << " x " << r.cw;
        EXPECT_EQ(s.height, r.expected.height) << r.rows << " x " << r.ch;
    }
}

// A saved size counts only when its width is positive, so a fresh record or a width of -5 is
// refused. Otherwise width is clamped to the screen, so INT_MAX becomes 1920, and height to at
// least 1, so INT_MIN becomes 1.
TEST(PopupGeometry, SavedSizesComeBackWithinTheScreen) {
    popup_geometry g;
    popup_size s;
    EXPECT_FALSE(popup_saved_size(g, 1920, 1080, &s)); // none saved
    g.width = -5;
    EXPECT_FALSE(popup_saved_size(g, 1920, 1080, &s));
    g.width = 300;
    g.height = 200;
    ASSERT_TRUE(popup_saved_size(g, 1920, 1080, &s));
    EXPECT_EQ(s.width, 300);
    EXPECT_EQ(s.height, 200);
    g.width = INT_MAX;
    g.height = INT_MIN;
    ASSERT_TRUE(popup_saved_size(g, 1920, 1080, &s));
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.height, 1);
    // popup_coordinate clamps to plus or minus popup_max_coordinate and leaves ordinary values
    // such as -500 alone.
    EXPECT_EQ(popup_coordinate(INT_MAX), popup_max_coordinate);
    EXPECT_EQ(popup_coordinate(INT_MIN), -popup_max_coordinate);
    EXPECT_EQ(popup_coordinate(-500), -500);
}

// Traced from the rows: x is kept from -149 through 1769 and moved to 48 at -150 or 1770, that is
// with half the 300-wide window off an edge. y is kept from 0 through 1059 and moved to 48 at -1
// or 1060. Each reset flag reports its own axis only.
TEST(PopupGeometry, OpeningPutsWindowsOffTheDisplayBackAt48) {
    // A 300 x 200 window on a 1920 x 1080 display: half of it is 150.
    struct row {
        int px, py;
        int x, y;
        bool x_reset, y_reset;
    } rows[] = {
        {100, 100, 100, 100, false, false},   {-500, 100, 48, 100, true, false},
        {-149, 100, -149, 100, false, false}, {-150, 100, 48, 100, true, false},
        {1769, 100, 1769, 100, false, false}, {1770, 100, 48, 100, true, false},
        {100, -1, 100, 48, false, true},      {100, 1059, 100, 1059, false, false},
        {100, 1060, 100, 48, false, true},    {INT_MIN, INT_MAX, 48, 48, true, true},
    };
    for (const row& r : rows) {
        const popup_position p = popup_open_position(r.px, r.py, 300, 200, 1920, 1080);
        EXPECT_EQ(p.x, r.x) << r.px;
        EXPECT_EQ(p.y, r.y) << r.py;
        EXPECT_EQ(p.x_reset, r.x_reset) << r.px;
        EXPECT_EQ(p.y_reset, r.y_reset) << r.py;
    }
}

// Slot n of a bar at x, y with height h is a square of side h - 7, at x + 4 + n * (side + 4) and y
// + 4. With h = 46 the side is 39, and slot 2 starts 86 further right. Heights of 7 or 8 still
// give a side of 1.
TEST(PopupGeometry, BarButtonsAreSquaresFromTheLeftNewestFirst) {
    EXPECT_EQ(popup_bar_slot(10, 500, 46, 0), (popup_rect{14, 504, 39, 39}));
    EXPECT_EQ(popup_bar_slot(10, 500, 46, 2), (popup_rect{14 + 2 * 43, 504, 39, 39}));
    EXPECT_EQ(popup_bar_slot(0, 0, 7, 1), (popup_rect{9, 4, 1, 1}));
    EXPECT_EQ(popup_bar_slot(0, 0, 8, 1), (popup_rect{9, 4, 1, 1}));
}

// A & is doubled so the toolkit shows it rather than using it as a mnemonic. A tab, \x01, \x7f and
// \r each become ?, so no accelerator or control byte reaches the menu. 8-bit bytes pass through.
TEST(PopupMenu, LabelsShowServerNamesAsTheyAre) {
    struct row {
        std::string name, label;
    } rows[] = {
        {"who", "who"},
        {"R&D", "R&&D"},               // no mnemonic
        {"who\tCtrl+Q", "who?Ctrl+Q"}, // no accelerator
        {std::string("a\x01\x7f\r", 4), "a???"},
        {"\xe9t\xe9", "\xe9t\xe9"}, // 8-bit text stays
    };
    for (const row& r : rows)
        EXPECT_EQ(popup_menu_label(r.name), r.label) << r.name;
}

// nth counts from 1, first over the bar list newest first (map, who) and then over the menu-only
// list (eq). A name already present is refused even with another menu-only flag. 0, negative and
// past-the-end indexes give null.
TEST(PopupLists, HotKeysCountTheBarListThenTheMenuOnlyList) {
    popup_lists l;
    EXPECT_EQ(l.add("who", false, 1), popup_lists::add_result::added);
    EXPECT_EQ(l.add("eq", true, 2), popup_lists::add_result::added);
    EXPECT_EQ(l.add("map", false, 3), popup_lists::add_result::added);
    EXPECT_EQ(l.add("who", true, 4), popup_lists::add_result::duplicate);
    ASSERT_EQ(l.size(), 3);
    const char* expected[] = {"map", "who", "eq"};
    for (int k = 1; k <= 3; k++) {
        ASSERT_NE(l.nth(k), nullptr) << k;
        EXPECT_EQ(l.nth(k)->name, expected[k - 1]) << k;
    }
    for (int k : {0, -1, 4, INT_MIN, INT_MAX})
        EXPECT_EQ(l.nth(k), nullptr) << k;
    // Menu items in creation order: the newest has the highest id and stands at the top.
    EXPECT_EQ(l.find("who")->menu_id, 94);
    EXPECT_EQ(l.find("eq")->menu_id, 95);
    EXPECT_EQ(l.find("map")->menu_id, 96);
    EXPECT_EQ(l.find_menu_id(95)->name, "eq");
    EXPECT_EQ(l.find_menu_id(97), nullptr);
    EXPECT_EQ(l.find_menu_id(0), nullptr);
    EXPECT_EQ(l.find("Who"), nullptr); // names are compared exactly
    l.clear();
    EXPECT_EQ(l.size(), 0);
    EXPECT_EQ(l.menu_items(), 0);
    EXPECT_EQ(l.add("who", false, 5), popup_lists::add_result::added);
    EXPECT_EQ(l.find("who")->menu_id, 94);
}

// Every fourth window (i % 3 == 0) is menu-only, yet all count toward popup_max_windows. Once the
// lists are full, a known name still reports duplicate, not full.
TEST(PopupLists, SixteenMenuItemsAndACapOnWindows) {
    popup_lists l;
    for (int i = 0; i < popup_max_windows; i++)
        ASSERT_EQ(l.add("w" + std::to_string(i), i % 3 == 0, i), popup_lists::add_result::added);
    EXPECT_EQ(l.add("one more", false, 99), popup_lists::add_result::full);
    EXPECT_EQ(l.add("w5", false, 99), popup_lists::add_result::duplicate);
    EXPECT_EQ(l.size(), popup_max_windows);
    EXPECT_EQ(l.menu_items(), popup_menu_slots);
    // Only the first popup_menu_slots windows get menu ids. w15 gets popup_menu_first_id + 15,
    // while w16 keeps id 0, and no lookup finds the id past the last slot.
    EXPECT_EQ(l.find("w15")->menu_id, popup_menu_first_id + 15);
    EXPECT_EQ(l.find("w16")->menu_id, 0);
    EXPECT_EQ(l.find_menu_id(popup_menu_first_id + 16), nullptr);
    EXPECT_EQ((int)l.all().size(), popup_max_windows);
}

} // namespace
