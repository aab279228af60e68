// The placement rule of the main window's client area, as plain arithmetic.
#pragma once

#include "net/login_phase.h"

// Fixed sizes of the layout, in pixels.
constexpr int layout_button_block_width = 97; // direction and hint button column
constexpr int layout_direction_block_height = 130;
constexpr int layout_bottom_row_height = 46; // function-key and pop-up button rows
constexpr int layout_status_bar_height = 21;
constexpr int layout_status_row_height = 21; // one row of status bars
constexpr int layout_default_column_width = 160;
constexpr int layout_fallback_client_width = 640;
// The main text keeps at least this much height while the search field takes room from it.
constexpr int layout_min_text_under_search = 24;

struct layout_rect {
    int x = 0, y = 0, w = 1, h = 1;
    bool operator==(const layout_rect& o) const {
        return x == o.x && y == o.y && w == o.w && h == o.h;
    }
};

// A panel's placement: placed says whether the layout gave it a rectangle this time (a panel
// that is not placed keeps whatever place it had); shown says whether it is to be visible.
struct layout_place {
    bool placed = false;
    bool shown = false;
    layout_rect rect;
};

// Everything the rule reads: the client size, the player's preferences and the panels' own sizes.
struct layout_input {
    int client_w = 0, client_h = 0;
    int last_client_w = -1, last_client_h = -1;

    int current_layout = 0; // 0 embedded, 1 left top, 2 left bottom
    bool automap_display = false;
    bool automap_docked = false;
    int automap_w = 1, automap_h = 1; // the automap's preferred size
    bool direction_buttons = false;
    bool hint_buttons = false;
    int group_status_display = 0; // 0 off
    int group_h = 1;              // the group display's preferred height
    bool fkey_buttons = false;
    bool popup_buttons = false;
    int fkey_width = 1; // the function-key row's width for a height of 46
    bool status_bar = false;
    int input_height = 1;
    bool hp_bar = false, exp_bar = false, enemy_hp_bar = false;
    login_phase phase = login_phase::not_logged_in;
    bool channel_window = false;
    int channel_window_height = 0; // percent of the text area
    int search_field_height = 0;   // the scrollback's search field while it is open, else 0
};

struct layout_result {
    int client_w = 0, client_h = 0; // the size actually laid out

    // The automap inside the floating map window (not docked); the floating window takes its size.
    bool automap_floating = false;
    layout_place automap; // docked in the left column, or in the floating window at (0, 0)
    layout_place direction_buttons, hint_buttons;
    layout_place group_display;
    layout_place fkey_buttons, popup_buttons;
    layout_place status_bar;
    layout_place input_line;
    layout_place status_display;
    bool status_hp = false, status_exp = false, status_enemy = false; // bars to draw
    layout_place channel_window;
    layout_place main_text;
    layout_place search_field; // placed only while it is open
};

layout_result compute_layout(const layout_input& in);
