// Command identifiers of the main window's menu items whose check marks follow the settings.
#pragma once

namespace menu_id {
constexpr int layout_embedded = 7, layout_left_top = 8, layout_left_bottom = 9;
constexpr int popup_buttons = 10, hint_buttons = 11, direction_buttons = 12, fkey_buttons = 13;
constexpr int status_bar = 14, sky_bar = 15, hp_bar = 16, exp_bar = 17, enemy_hp_bar = 18;
constexpr int group_off = 19, group_horizontal = 20, group_vertical = 21, group_bar_invert = 22;
constexpr int channel_window = 23, channel_dupe = 24, color_flash = 25;
constexpr int cmd_pushthrough = 26, cmd_separator = 27, local_echo = 28, keypad_walking = 29;
constexpr int main_scrollbar = 30, locking_scrollback = 31, url_linking = 32, compact_font = 33;
constexpr int enable_sounds = 34;
constexpr int background_colors_first = 36; // 36-44, in the order of theme_names (hud/themes.h)
constexpr int button_colors_first = 45;     // 45-53, the same order
constexpr int background_styles_first = 54; // 54-59, in the order of style_menu_values
constexpr int automap = 69, docked_map = 70;
} // namespace menu_id

// Background style numbers in the order of their radio items: None, Solid, Maze1, Maze2, Maze3,
// Bubbles.
constexpr int style_menu_values[6] = {0, 1, 2, 3, 5, 4};
