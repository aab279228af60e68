// Layout arithmetic of the main window's client area, and the exit countdown.
#include "app/exit_countdown.h"
#include "app/layout.h"

#include <gtest/gtest.h>

namespace {

constexpr int W = 984, H = 700;

// The default preferences of a new character, logged in, with a few panel sizes.
layout_input defaults() {
    layout_input in;
    in.client_w = W;
    in.client_h = H;
    in.current_layout = 2;
    in.automap_display = true;
    in.automap_docked = true;
    in.automap_w = 150;
    in.automap_h = 160;
    in.hint_buttons = true;
    in.group_status_display = 1;
    in.group_h = 60;
    in.popup_buttons = true;
    in.fkey_width = 8 * 46 - 10;
    in.status_bar = true;
    in.input_height = 48;
    in.hp_bar = in.exp_bar = in.enemy_hp_bar = true;
    in.phase = login_phase::playing;
    in.channel_window_height = 25;
    return in;
}

layout_rect rect(int x, int y, int w, int h) {
    return layout_rect{x, y, w, h};
}

TEST(Layout, DefaultsPlaceEveryPanel) {
    layout_result r = compute_layout(defaults());
    // Hint buttons alone in the right column, from the top.
    EXPECT_FALSE(r.direction_buttons.placed);
    EXPECT_EQ(r.hint_buttons.rect, rect(W - 99, 2, 97, H - 2));
    // Left bottom with a docked map: map at the bottom, group display above it.
    EXPECT_EQ(r.automap.rect, rect(2, H - 162, 150, 160));
    EXPECT_EQ(r.group_display.rect, rect(2, H - 172 - 60, 150, 60));
    const int x0 = 154, w = (W - 101) - x0;
    EXPECT_EQ(r.popup_buttons.rect, rect(x0, H - 46, W - x0, 46));
    EXPECT_EQ(r.status_bar.rect, rect(x0, H - 46 - 21, w, 21));
    EXPECT_EQ(r.input_line.rect, rect(x0, H - 67 - 48, w, 48));
    EXPECT_EQ(r.status_display.rect, rect(x0, H - 115 - 42, w, 42));
    EXPECT_FALSE(r.channel_window.shown);
    EXPECT_EQ(r.main_text.rect, rect(x0, 0, w, H - 157));
}

TEST(Layout, EdgeCases) {
    // No right-hand buttons: the text reaches the right edge.
    layout_input in = defaults();
    in.hint_buttons = false;
    layout_result r = compute_layout(in);
    EXPECT_EQ(r.main_text.rect.x + r.main_text.rect.w, W);

    // No bottom rows: the status bar sits at the very bottom.
    in = defaults();
    in.popup_buttons = in.fkey_buttons = false;
    r = compute_layout(in);
    EXPECT_EQ(r.status_bar.rect.y + r.status_bar.rect.h, H);

    // Left bottom, map not docked, bottom rows shown: the group display ends 48 pixels up.
    in = defaults();
    in.automap_docked = false;
    r = compute_layout(in);
    EXPECT_EQ(r.group_display.rect.y + r.group_display.rect.h, H - 48);
    EXPECT_EQ(r.group_display.rect.w, 160);
    EXPECT_EQ(r.main_text.rect.x, 164);
    EXPECT_TRUE(r.automap_floating);
    EXPECT_EQ(r.automap.rect, rect(0, 0, 150, 160));

    // Function keys first, pop-up buttons to their right.
    in = defaults();
    in.fkey_buttons = true;
    r = compute_layout(in);
    EXPECT_EQ(r.fkey_buttons.rect, rect(154, H - 46, 358, 46));
    EXPECT_EQ(r.popup_buttons.rect, rect(154 + 358, H - 46, W - 512, 46));

    // Both right-hand blocks: direction block on top, hint buttons below it.
    in = defaults();
    in.direction_buttons = true;
    r = compute_layout(in);
    EXPECT_EQ(r.direction_buttons.rect, rect(W - 99, 2, 97, 130));
    EXPECT_EQ(r.hint_buttons.rect, rect(W - 99, 134, 97, H - 134));
}

TEST(Layout, ChannelWindowTakesItsPercentOfTheTextArea) {
    layout_input in = defaults();
    in.channel_window = true;
    layout_result r = compute_layout(in);
    const int text_bottom = H - 157;
    const int c = text_bottom * 25 / 100;
    EXPECT_TRUE(r.channel_window.shown);
    EXPECT_EQ(r.channel_window.rect, rect(154, 0, r.main_text.rect.w, c));
    EXPECT_EQ(r.main_text.rect, rect(154, c, r.main_text.rect.w, text_bottom - c));

    in.phase = login_phase::creating; // only while playing
    r = compute_layout(in);
    EXPECT_FALSE(r.channel_window.shown);
    EXPECT_EQ(r.main_text.rect.y, 0);
}

TEST(Layout, StatusDisplayHeightFollowsItsBars) {
    struct {
        bool hp, exp, enemy;
        int height; // 0: not placed
    } cases[] = {
        {true, true, true, 42},   {true, false, true, 42},  {true, false, false, 21},
        {false, true, false, 21}, {false, false, true, 21}, {false, false, false, 0},
    };
    for (const auto& c : cases) {
        layout_input in = defaults();
        in.hp_bar = c.hp;
        in.exp_bar = c.exp;
        in.enemy_hp_bar = c.enemy;
        layout_result r = compute_layout(in);
        EXPECT_EQ(r.status_display.placed, c.height != 0);
        if (c.height) {
            EXPECT_EQ(r.status_display.rect.h, c.height);
        }
        // The text always ends where the status display (or the input line) begins.
        int text_bottom = c.height ? r.status_display.rect.y : r.input_line.rect.y;
        EXPECT_EQ(r.main_text.rect.y + r.main_text.rect.h, text_bottom);
    }
}

// The search field, while open, sits right above the input line; its room comes from the bottom
// of the main text, which keeps at least layout_min_text_under_search, and the status bars move
// up with it.
TEST(Layout, SearchFieldTakesItsRoomFromTheMainText) {
    struct {
        const char* what;
        int client_h, field_h;
        int taken; // height the field gets (0: not placed)
    } cases[] = {
        {"closed", 600, 0, 0},
        {"open", 600, 30, 30},
        {"a short window: the text keeps its least height", 260, 100, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layout_input in = defaults();
        in.client_h = c.client_h;
        const layout_result before = compute_layout(in);
        in.search_field_height = c.field_h;
        const layout_result r = compute_layout(in);
        const int taken =
            c.taken >= 0 ? c.taken : before.main_text.rect.h - layout_min_text_under_search;
        EXPECT_EQ(r.search_field.placed, c.field_h > 0);
        EXPECT_EQ(r.main_text.rect.h, before.main_text.rect.h - taken);
        EXPECT_EQ(r.status_display.rect.y, before.status_display.rect.y - taken);
        EXPECT_EQ(r.input_line.rect, before.input_line.rect);
        if (c.taken < 0) {
            EXPECT_GT(taken, 0);
            EXPECT_LT(taken, c.field_h);
        }
        if (c.field_h > 0) {
            EXPECT_EQ(r.search_field.rect, rect(r.input_line.rect.x, r.input_line.rect.y - taken,
                                                r.input_line.rect.w, taken));
        }
    }
}

TEST(Layout, LeftTopEmbeddedAndDegenerateSizes) {
    layout_input in = defaults();
    in.current_layout = 1;
    layout_result r = compute_layout(in);
    EXPECT_EQ(r.automap.rect, rect(2, 2, 150, 160));
    EXPECT_EQ(r.group_display.rect, rect(2, 172, 150, 60));

    in.current_layout = 0; // embedded: no column; the text window hosts map and group
    r = compute_layout(in);
    EXPECT_FALSE(r.group_display.placed);
    EXPECT_EQ(r.main_text.rect.x, 0);

    // A column wider than the window: the main width collapses to 1, never below.
    in = defaults();
    in.automap_w = 2000;
    r = compute_layout(in);
    EXPECT_EQ(r.main_text.rect.w, 1);
    EXPECT_EQ(r.input_line.rect.w, 1);

    // A zero client size lays out the last known size.
    in = defaults();
    in.client_w = 0;
    in.last_client_w = 800;
    in.last_client_h = 600;
    r = compute_layout(in);
    EXPECT_EQ(r.client_w, 800);
    EXPECT_EQ(r.client_h, 600);
    EXPECT_EQ(r.popup_buttons.rect.y, 600 - 46);
}

TEST(ExitCountdown, DestroysAtOneTickLeftAndForcesTheNext) {
    exit_countdown c;
    EXPECT_EQ(c.tick(), exit_countdown::step::none);
    c.request();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(c.tick(), exit_countdown::step::none) << i;
    EXPECT_EQ(c.tick(), exit_countdown::step::shut_down); // ninth tick: 180 ms after the request
    EXPECT_EQ(c.tick(), exit_countdown::step::force_exit);
    EXPECT_EQ(c.tick(), exit_countdown::step::none);
}

// A dialog opened just after the request (a file, font or confirmation dialog) keeps the window
// until it closes; then the countdown ends as before.
TEST(ExitCountdown, WaitsForAnOpenDialogBeforeDestroying) {
    exit_countdown c;
    c.request();
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(c.tick(), exit_countdown::step::none) << i;
    for (int i = 0; i < 500; i++)
        ASSERT_EQ(c.tick(true), exit_countdown::step::none) << i;
    EXPECT_EQ(c.remaining(), 2) << "held one step short of destroying";
    EXPECT_EQ(c.tick(), exit_countdown::step::shut_down) << "the first tick after the dialog";
    EXPECT_EQ(c.tick(true), exit_countdown::step::force_exit) << "the window is already gone";
}

} // namespace
