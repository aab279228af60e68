// The placement rule of the main window's client area.
#include "app/layout.h"

#include <algorithm>

namespace {

// Every width and height handed to a panel is at least 1.
layout_place place(int x, int y, int w, int h, bool shown = true) {
    layout_place p;
    p.placed = true;
    p.shown = shown;
    p.rect = {x, y, std::max(w, 1), std::max(h, 1)};
    return p;
}

layout_place hidden() {
    layout_place p;
    p.placed = false;
    p.shown = false;
    return p;
}

// The direction pad and the hint column down the right edge; the width they leave the rest.
int place_button_column(const layout_input& in, int W, int H, layout_result& r) {
    r.direction_buttons = hidden();
    r.hint_buttons = hidden();
    if (!in.direction_buttons && !in.hint_buttons)
        return W;
    const int m = layout_button_block_width;
    int top = 2;
    if (in.direction_buttons) {
        r.direction_buttons = place(W - m - 2, 2, m, layout_direction_block_height);
        top = layout_direction_block_height + 4;
    }
    if (in.hint_buttons)
        r.hint_buttons = place(W - m - 2, top, m, H - top);
    return W - m - 4;
}

// The left column of layouts 1 (left top) and 2 (left bottom): the docked map and the group
// display. Returns where the rest starts; right moves past it when the column would cover it.
int place_left_column(const layout_input& in, int H, int& right, layout_result& r) {
    if (in.current_layout != 1 && in.current_layout != 2)
        return 0;
    const bool map_docked_shown = in.automap_docked && in.automap_display;
    const bool group_on = in.group_status_display != 0;
    int y;
    int column_w = layout_default_column_width;
    if (in.current_layout == 1) {
        if (map_docked_shown) {
            r.automap = place(2, 2, in.automap_w, in.automap_h);
            y = in.automap_h + 12;
            column_w = in.automap_w;
        } else {
            y = 2;
        }
        if (group_on)
            r.group_display = place(2, y, column_w, in.group_h);
    } else {
        if (map_docked_shown) {
            r.automap = place(2, H - in.automap_h - 2, in.automap_w, in.automap_h);
            y = H - in.automap_h - 12;
            column_w = in.automap_w;
        } else {
            const bool bottom_rows = in.fkey_buttons || in.popup_buttons;
            y = bottom_rows ? H - (layout_bottom_row_height + 2) : H - 2;
        }
        if (group_on)
            r.group_display = place(2, y - in.group_h, column_w, in.group_h);
    }
    int x0 = 0;
    if (map_docked_shown)
        x0 = in.automap_w + 4;
    else if (group_on)
        x0 = layout_default_column_width + 4;
    if (x0 >= right)
        right = x0 + 1;
    return x0;
}

// The function-key row and the pop-up bar along the bottom from x0; the bottom they leave the
// text area.
int place_bottom_rows(const layout_input& in, int W, int H, int x0, layout_result& r) {
    int bottom = H;
    if (in.fkey_buttons || in.popup_buttons)
        bottom = H - layout_bottom_row_height;
    int x1 = x0;
    if (in.fkey_buttons) {
        r.fkey_buttons = place(x0, bottom, in.fkey_width, layout_bottom_row_height);
        x1 = x0 + in.fkey_width;
    }
    if (in.popup_buttons)
        r.popup_buttons = place(x1, bottom, W - x1, layout_bottom_row_height);
    return bottom;
}

// The column of width w from x0 above bottom, from the bottom up: the status bar, the input line,
// the status display, then the channel window at the top and the main text between.
void place_text_column(const layout_input& in, int x0, int w, int bottom, layout_result& r) {
    if (in.status_bar) {
        bottom -= layout_status_bar_height;
        r.status_bar = place(x0, bottom, w, layout_status_bar_height);
    }

    r.input_line = place(x0, bottom - in.input_height, w, in.input_height);
    const int input_top = bottom - in.input_height;

    r.status_hp = in.hp_bar;
    r.status_exp = in.exp_bar;
    r.status_enemy = in.enemy_hp_bar;
    int text_bottom = input_top;
    int status_h = 0;
    if (in.hp_bar && in.enemy_hp_bar)
        status_h = 2 * layout_status_row_height;
    else if (in.hp_bar || in.exp_bar || in.enemy_hp_bar)
        status_h = layout_status_row_height;
    if (status_h > 0) {
        r.status_display = place(x0, input_top - status_h, w, status_h);
        text_bottom = input_top - status_h;
    }

    int c = 0;
    if (in.phase == login_phase::playing && in.channel_window) {
        c = text_bottom * in.channel_window_height / 100;
        r.channel_window = place(x0, 0, w, c);
    } else {
        r.channel_window.placed = false;
        r.channel_window.shown = false;
    }

    r.main_text = place(x0, c, w, text_bottom - c);

    // The scrollback's search field, while open, right above the input line: its room comes
    // from the bottom of the main text, and the status bars above the input line move up with
    // it.
    if (in.search_field_height > 0) {
        const int h = std::min(in.search_field_height,
                               std::max(r.main_text.rect.h - layout_min_text_under_search, 0));
        r.main_text.rect.h -= h;
        if (r.status_display.placed)
            r.status_display.rect.y -= h;
        r.search_field = place(x0, input_top - h, w, h);
    }
}

} // namespace

layout_result compute_layout(const layout_input& in) {
    layout_result r;
    int W = in.client_w, H = in.client_h;
    if (W == 0 || H == 0) {
        W = in.last_client_w;
        H = in.last_client_h;
    }
    r.client_w = W;
    r.client_h = H;

    // Not docked, the map sits in its own small window.
    if (!in.automap_docked) {
        r.automap_floating = true;
        r.automap = place(0, 0, in.automap_w, in.automap_h, in.automap_display);
    }
    int right = place_button_column(in, W, H, r);
    const int x0 = place_left_column(in, H, right, r);
    const int bottom = place_bottom_rows(in, W, H, x0, r);
    place_text_column(in, x0, right - x0, bottom, r);
    return r;
}
