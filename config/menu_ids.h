// Command identifiers of the main window's menu items (the event ids of their menu events).
#pragma once

namespace menu_id {
constexpr int connect = 1, disconnect = 2, save_logfile = 3, save_and_quit = 4;
constexpr int speak_game_text = 5;
constexpr int clear_scrollback = 6;
constexpr int layout_embedded = 7, layout_left_top = 8, layout_left_bottom = 9;
constexpr int popup_buttons = 10, hint_buttons = 11, direction_buttons = 12, fkey_buttons = 13;
constexpr int status_bar = 14, sky_bar = 15, hp_bar = 16, exp_bar = 17, enemy_hp_bar = 18;
constexpr int group_off = 19, group_horizontal = 20, group_vertical = 21, group_bar_invert = 22;
constexpr int channel_window = 23, channel_dupe = 24, color_flash = 25;
constexpr int cmd_pushthrough = 26, cmd_separator = 27, local_echo = 28, keypad_walking = 29;
constexpr int main_scrollbar = 30, locking_scrollback = 31, url_linking = 32, compact_font = 33;
constexpr int enable_sounds = 34, default_preferences = 35;
constexpr int background_colors_first = 36; // 36-44, in the order of theme_names (hud/themes.h)
constexpr int button_colors_first = 45;     // 45-53, the same order
constexpr int background_styles_first = 54; // 54-59, in the order of style_menu_values
constexpr int default_colors = 60;
constexpr int font_colors_default = 61, font_colors_zmud = 62, font_colors_gmud = 63;
constexpr int font_colors_bright = 64;
constexpr int bigger_font = 65, smaller_font = 66, change_font = 67, change_button_font = 68;
constexpr int automap = 69, docked_map = 70;
constexpr int big_map = 71, medium_map = 72, small_map = 73;
constexpr int increase_map = 74, decrease_map = 75;
constexpr int keyboard_shortcuts = 76, basic_commands = 77, more_commands = 78;
constexpr int web_site = 79, forums = 80, reconnect_when_lost = 81, help_search = 82,
              online_maps = 83, shops = 84;
constexpr int spells = 85, quests = 86, split_view_while_held = 87, rules = 88, all_commands = 89;
constexpr int socials = 90, faq = 91;
constexpr int recent_changes = 92, about = 93;
// 94-109 are the pop-up windows' items, kept by the pop-up manager.
constexpr int popup_windows_first = 94, popup_windows_last = 109;
constexpr int popups_not_connected = 110;
// File, "Search the Scrollback": the search field answers it itself.
constexpr int search_scrollback = 115;
// 111 is the pop-up menu's reset item (panels/popups/popup_model.h).
constexpr int notify_when_away = 116;
// Every id the main window's own menu handlers answer.
constexpr int first_handled = connect, last_handled = about;
// Items added after the pop-ups' range, answered by the same handlers.
constexpr int later_first_handled = notify_when_away, later_last_handled = notify_when_away;
} // namespace menu_id

// Background style numbers in the order of their radio items: None, Solid, Maze1, Maze2, Maze3,
// Bubbles.
constexpr int style_menu_values[6] = {0, 1, 2, 3, 5, 4};
