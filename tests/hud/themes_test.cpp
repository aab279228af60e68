// Tests of the color theme records, the theme numbers and switching with its fallbacks.
#include "hud/themes.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Compares only red, green and blue.
void expect_color(const vorn_color& c, int red, int green, int blue) {
    EXPECT_EQ(c.red, red);
    EXPECT_EQ(c.green, green);
    EXPECT_EQ(c.blue, blue);
}

// Builds the records with create_themes before returning the program-wide set, so each test has
// them whatever order the tests run in.
theme_set& created_program_themes() {
    create_themes();
    return program_themes();
}

} // namespace

// theme_index turns a theme number into an index below theme_count. Numbers not in the list, such
// as 3, 33, 91 or -5, land on Blue's index.
TEST(Themes, NumbersAndLabels) {
    const struct {
        int number;
        const char* label;
    } cases[] = {{2, "Red"},
                 {40, "Brown"},
                 {0, "Yellow"},
                 {50, "YGreen"},
                 {60, "Green"},
                 {70, "Cyan"},
                 {1, "Blue"},
                 {80, "Purple"},
                 {90, "Grey"},
                 // Unlisted numbers select Blue.
                 {33, "Blue"},
                 {-5, "Blue"},
                 {3, "Blue"},
                 {91, "Blue"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const int index = theme_index(c.number);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, theme_count);
        EXPECT_STREQ(theme_names[index].label, c.label);
    }
    // Default numbers: 1 for buttons (Blue) and 2 for backgrounds (Red).
    EXPECT_EQ(default_button_theme, 1);
    EXPECT_EQ(default_background_theme, 2);
}

// button_record takes the theme number, not the index, and each record holds one color per slot.
TEST(Themes, EachNumberSelectsItsButtonRecord) {
    const struct {
        int number;
        int slot;
        int red, green, blue;
    } cases[] = {
        // The map frame tells every theme apart.
        {2, theme_map_frame, 192, 0, 0},
        {40, theme_map_frame, 160, 96, 64},
        {0, theme_map_frame, 192, 192, 0},
        {50, theme_map_frame, 144, 192, 0},
        {60, theme_map_frame, 0, 192, 0},
        {70, theme_map_frame, 48, 144, 192},
        {1, theme_map_frame, 48, 48, 192},
        {80, theme_map_frame, 192, 96, 192},
        {90, theme_map_frame, 192, 192, 192},
        // Other slots, the first and last rows and the columns that break the pattern.
        {2, theme_list_frame, 192, 0, 0},
        {2, theme_lit_edge, 255, 192, 0},
        {40, theme_lit_edge, 160, 96, 64},
        {0, theme_lit_face, 96, 96, 96},
        {1, theme_lit_text, 255, 255, 0},
        {2, theme_lit_text, 255, 255, 255},
        {60, theme_lit_hover_frame, 48, 96, 48},
        {70, theme_lit_hover_face, 0, 48, 64},
        {90, theme_unlit_edge, 96, 96, 96},
        {50, theme_unlit_face, 32, 48, 0},
        {80, theme_unlit_hover_frame, 128, 64, 128},
        {40, theme_unlit_hover_face, 64, 48, 32},
        {80, theme_pressed_hover_frame, 64, 32, 64},
        {90, theme_pressed_face, 32, 32, 32},
        {1, theme_pressed_text, 192, 192, 192},
        {70, theme_toggled_edge, 0, 192, 255},
        {1, theme_toggled_face, 0, 0, 48},
        {90, theme_toggled_hover_frame, 96, 96, 96},
        {50, theme_toggled_hover_face, 16, 32, 0},
        {1, theme_toggled_hover_text, 255, 255, 0},
        {60, theme_disabled_edge, 24, 48, 24},
        {40, theme_disabled_face, 32, 24, 16},
        {0, theme_disabled_text, 96, 96, 96},
        {1, theme_disabled_text, 96, 96, 96},
    };
    const theme_set& themes = created_program_themes();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "theme " << c.number << " slot " << c.slot);
        const button_theme* record = themes.button_record(c.number);
        ASSERT_NE(record, nullptr);
        expect_color(record->slot[c.slot], c.red, c.green, c.blue);
    }
}

// Each record holds three colors, and in every theme listed each is no brighter than the one
// before. Number 33 falls back to Blue's record.
TEST(Themes, EachNumberSelectsItsBackgroundRecord) {
    const struct {
        int number;
        vorn_color colors[3];
    } cases[] = {
        {2, {{80, 0, 0}, {56, 0, 0}, {32, 0, 0}}},
        {40, {{80, 32, 16}, {56, 24, 16}, {32, 16, 8}}},
        {0, {{80, 80, 0}, {56, 56, 0}, {32, 32, 0}}},
        {50, {{48, 80, 0}, {32, 56, 0}, {16, 32, 0}}},
        {60, {{0, 80, 0}, {0, 48, 0}, {0, 32, 0}}},
        {70, {{0, 56, 80}, {0, 40, 64}, {0, 24, 48}}},
        {1, {{0, 0, 96}, {0, 0, 64}, {0, 0, 32}}},
        {80, {{80, 0, 80}, {56, 0, 56}, {32, 0, 32}}},
        {90, {{64, 64, 64}, {32, 32, 32}, {16, 16, 16}}},
        {33, {{0, 0, 96}, {0, 0, 64}, {0, 0, 32}}},
    };
    const theme_set& themes = created_program_themes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const background_theme* record = themes.background_record(c.number);
        ASSERT_NE(record, nullptr);
        for (int i = 0; i < 3; ++i)
            expect_color(record->color[i], c.colors[i].red, c.colors[i].green, c.colors[i].blue);
    }
}

// Switching to an unlisted number makes the current record the very object number 1 returns, with
// Blue's colors, and nothing is logged even at level 3.
TEST(Themes, UnlistedNumbersGiveBlueButtonsWithoutComplaint) {
    log_capture log(3);
    created_program_themes();
    for (int number : {1, 33, -5}) {
        SCOPED_TRACE(number);
        switch_button_theme(number);
        const button_theme* current = current_button_theme();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current, program_themes().button_record(1));
        expect_color(current->slot[theme_lit_text], 255, 255, 0);
        expect_color(current->slot[theme_unlit_face], 0, 0, 48);
        expect_color(current->slot[theme_map_frame], 48, 48, 192);
    }
    // A number the menu does not offer is not an error: the record exists.
    EXPECT_EQ(log.text(), "");
}

TEST(Themes, DefaultsGiveBlueButtonsAndRedBackground) {
    created_program_themes();
    // Button number first, background second: 1, 2 is Blue buttons on a Red background.
    switch_themes(1, 2);
    ASSERT_NE(current_button_theme(), nullptr);
    ASSERT_NE(current_background_theme(), nullptr);
    expect_color(current_button_theme()->slot[theme_unlit_text], 255, 255, 0);
    expect_color(current_button_theme()->slot[theme_lit_face], 0, 0, 80);
    expect_color(current_background_theme()->color[0], 80, 0, 0);
    expect_color(current_background_theme()->color[2], 32, 0, 0);
}

// The current record changes with each switch, and switching back to 2 restores red, so a switch
// does not overwrite the records' colors.
TEST(Themes, SwitchingMovesEveryColorAtOnce) {
    created_program_themes();
    switch_themes(2, 2);
    const button_theme* red = current_button_theme();
    ASSERT_NE(red, nullptr);
    expect_color(red->slot[theme_map_frame], 192, 0, 0);
    expect_color(red->slot[theme_unlit_face], 48, 0, 0);

    switch_themes(90, 90);
    const button_theme* grey = current_button_theme();
    ASSERT_NE(grey, nullptr);
    expect_color(grey->slot[theme_map_frame], 192, 192, 192);
    expect_color(grey->slot[theme_unlit_face], 48, 48, 48);
    expect_color(grey->slot[theme_pressed_face], 32, 32, 32);
    expect_color(current_background_theme()->color[0], 64, 64, 64);
    // The records themselves are untouched: switching back gives red again.
    switch_themes(2, 2);
    expect_color(current_button_theme()->slot[theme_map_frame], 192, 0, 0);
    expect_color(current_background_theme()->color[0], 80, 0, 0);
}

TEST(Themes, MissingRecordsAreLoggedAndFallBackToBlue) {
    // A set whose records were never built: every record is missing.
    theme_set themes;
    // A theme_set whose create was never called has no current records.
    EXPECT_EQ(themes.current_button(), nullptr);
    EXPECT_EQ(themes.current_background(), nullptr);
    {
        log_capture log(2);
        // One error per kind is logged, background before button. Since Blue's record is missing
        // too, both current records stay null.
        themes.switch_both(33, -5);
        EXPECT_EQ(log.text(), "Error in switch_background_theme() - null theme for index -5.\n"
                              "Error in switch_button_theme() - null theme for index 33.\n");
        // Blue is missing as well.
        EXPECT_EQ(themes.current_button(), nullptr);
        EXPECT_EQ(themes.current_background(), nullptr);
    }
    {
        // The messages are warnings: level 1 keeps them out.
        log_capture log(1);
        // At level 1 a switch on the uncreated set leaves no text.
        themes.switch_button(2);
        themes.switch_background(2);
        EXPECT_EQ(log.text(), "");
    }
    {
        log_capture log(3);
        // After create every number resolves and nothing is logged; the current records carry
        // theme 90's button colors and theme 40's background colors.
        themes.create();
        themes.switch_both(90, 40);
        EXPECT_EQ(log.text(), "");
        ASSERT_NE(themes.current_button(), nullptr);
        expect_color(themes.current_button()->slot[theme_map_frame], 192, 192, 192);
        expect_color(themes.current_background()->color[1], 56, 24, 16);
    }
}
