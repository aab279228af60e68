// The table of a character's integer settings: keys in file order, defaults and ranges.
#include "config/char_cfg.h"

#include <cstring>

using nk = normalise_kind;

// Each row gives the key as written in the file, the setting it fills, its default, how a loaded
// value is normalised, and low, high and replacement for that normalisation (unused fields are 0).
// Rows are in file order, not the enum's, so every function below reaches values through id, never
// through a row's position.
const setting_info setting_table[setting_count] = {
    {"keypad_walking", setting::keypad_walking, 1, nk::flag, 0, 0, 0},
    {"url_hotlinking", setting::url_hotlinking, 1, nk::flag, 0, 0, 0},
    {"compact_mode", setting::compact_mode, 0, nk::flag, 0, 0, 0},
    {"local_echo", setting::local_echo, 1, nk::flag, 0, 0, 0},
    {"cmd_separator", setting::cmd_separator, 1, nk::flag, 0, 0, 0},
    {"cmd_pushthrough", setting::cmd_pushthrough, 0, nk::flag, 0, 0, 0},
    {"hint_button_enable", setting::hint_button_enable, 1, nk::flag, 0, 0, 0},
    {"direction_button_enable", setting::direction_button_enable, 0, nk::flag, 0, 0, 0},
    {"fkey_button_display", setting::fkey_button_display, 0, nk::flag, 0, 0, 0},
    {"button_tooltips", setting::button_tooltips, 0, nk::flag, 0, 0, 0},
    {"status_bar", setting::status_bar, 1, nk::flag, 0, 0, 0},
    {"sky_bar", setting::sky_bar, 1, nk::flag, 0, 0, 0},
    {"exp_display", setting::exp_display, 1, nk::flag, 0, 0, 0},
    {"hpbar_enable", setting::hpbar_enable, 1, nk::flag, 0, 0, 0},
    {"hp_display", setting::hp_display, 0, nk::flag, 0, 0, 0},
    {"enemy_hpbar_enable", setting::enemy_hpbar_enable, 1, nk::flag, 0, 0, 0},
    {"enemy_hp_display", setting::enemy_hp_display, 1, nk::flag, 0, 0, 0},
    {"group_status_display", setting::group_status_display, 1, nk::unsigned_above, 0, 2, 0},
    {"group_status_inverted_bars", setting::group_status_inverted_bars, 1, nk::flag, 0, 0, 0},
    {"popup_display", setting::popup_display, 1, nk::flag, 0, 0, 0},
    {"locking_scrollback_enable", setting::locking_scrollback_enable, 0, nk::flag, 0, 0, 0},
    {"mw_scrollbar_enable", setting::mw_scrollbar_enable, 1, nk::flag, 0, 0, 0},
    {"current_layout", setting::current_layout, 2, nk::clamp, 0, 2, 0},
    {"current_theme", setting::current_theme, 1, nk::none, 0, 0, 0},
    {"current_background_theme", setting::current_background_theme, 2, nk::none, 0, 0, 0},
    {"font_colors_setting", setting::font_colors_setting, 0, nk::unsigned_above, 0, 3, 0},
    {"theme_bg_setting", setting::theme_bg_setting, 3, nk::unsigned_above, 0, 5, 3},
    {"automap_docked", setting::automap_docked, 1, nk::flag, 0, 0, 0},
    {"automap_display", setting::automap_display, 1, nk::flag, 0, 0, 0},
    {"automap_size", setting::automap_size, 11, nk::range, 1, 400, 11},
    {"input_height", setting::input_height, 48, nk::range, 24, 800, 48},
    {"channel_window_enable", setting::channel_window_enable, 0, nk::flag, 0, 0, 0},
    {"channel_window_height", setting::channel_window_height, 25, nk::range, 10, 80, 25},
    {"channel_window_dupe", setting::channel_window_dupe, 1, nk::flag, 0, 0, 0},
    {"colorflash_enable", setting::colorflash_enable, 1, nk::flag, 0, 0, 0},
    {"speak_game_text", setting::speak_game_text, 0, nk::flag, 0, 0, 0},
    {"reconnect_when_lost", setting::reconnect_when_lost, 0, nk::flag, 0, 0, 0},
    {"split_view_while_held", setting::split_view_while_held, 1, nk::flag, 0, 0, 0},
    {"notify_when_away", setting::notify_when_away, 1, nk::flag, 0, 0, 0},
};

// Linear search with exact, case-sensitive strcmp, so key must not be null; an unknown key gives
// nullptr, which the caller must check.
const setting_info* find_setting(const char* key) {
    for (const setting_info& info : setting_table)
        if (strcmp(info.key, key) == 0)
            return &info;
    return nullptr;
}

// The fonts and sizes are stored as given; normalise_char_cfg later checks font_size only, never
// button_font_size.
char_cfg default_char_cfg(const std::string& font, int font_size, const std::string& button_font,
                          int button_font_size) {
    char_cfg cfg;
    cfg.font = font;
    cfg.font_size = font_size;
    cfg.button_font = button_font;
    cfg.button_font_size = button_font_size;
    // Filled through each row's id, so the order of the table does not matter here; a setting
    // without a row would stay at the zero of values.
    for (const setting_info& info : setting_table)
        cfg[info.id] = info.default_value;
    return cfg;
}

void normalise_char_cfg(char_cfg& cfg) {
    // A font size of 1 or 151 becomes 10.
    if (cfg.font_size < min_font_size || cfg.font_size > max_font_size)
        cfg.font_size = fallback_font_size;
    for (const setting_info& info : setting_table) {
        int& v = cfg[info.id];
        switch (info.normalise) {
        // current_theme and current_background_theme keep whatever value was loaded.
        case nk::none:
            break;
        case nk::flag:
            // Keeps only bit 0: 2 becomes 0, 3 becomes 1, -1 becomes 1.
            v &= 1;
            break;
        case nk::range:
            // automap_size 0 or 401 becomes 11; unlike clamp, a value out of range goes back to
            // the replacement rather than the nearest bound.
            if (v < info.low || v > info.high)
                v = info.replacement;
            break;
        case nk::unsigned_above:
            // The unsigned cast turns negatives into huge values, so one test covers both ends and
            // low is unused: theme_bg_setting -1 becomes 4294967295 with 32-bit unsigned, which is
            // above 5, so it is replaced by 3. group_status_display is replaced by 0 although its
            // default is 1.
            if ((unsigned)v > (unsigned)info.high)
                v = info.replacement;
            break;
        case nk::clamp:
            // current_layout -3 becomes 0 and 7 becomes 2.
            if (v < info.low)
                v = info.low;
            else if (v > info.high)
                v = info.high;
            break;
        }
    }
}
