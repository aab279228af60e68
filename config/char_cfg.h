// char_cfg: one character's settings, the table of its integer settings and pop-up geometry.
#pragma once

#include "config/channel_speech.h"

#include <string>
#include <vector>

// The integer settings of a character, in declaration order.
enum class setting {
    keypad_walking,
    url_hotlinking,
    compact_mode,
    cmd_pushthrough,
    local_echo,
    cmd_separator,
    button_tooltips,
    direction_button_enable,
    hint_button_enable,
    fkey_button_display,
    status_bar,
    sky_bar,
    exp_display,
    hp_display,
    hpbar_enable,
    enemy_hp_display,
    enemy_hpbar_enable,
    popup_display,
    mw_scrollbar_enable,
    locking_scrollback_enable,
    group_status_display,
    group_status_inverted_bars,
    current_layout,
    current_theme,
    current_background_theme,
    font_colors_setting,
    theme_bg_setting,
    automap_docked,
    automap_display,
    automap_size,
    input_height,
    channel_window_enable,
    channel_window_height,
    channel_window_dupe,
    colorflash_enable,
    speak_game_text,
    reconnect_when_lost,
    split_view_while_held,
    notify_when_away,
};
constexpr int setting_count = 39;

// Where a pop-up window was and how big it was, remembered per character by window name.
struct popup_geometry {
    static constexpr int max_name = 99;
    // Records a character keeps: every window name a server ever used would otherwise stay in
    // the file for good. Four times the pop-ups one connection may have.
    static constexpr int max_records = 256;
    std::string name;
    int x = 48, y = 48;
    int requested_w = 0, requested_h = 0; // asked for by the server; never saved
    int width = 0, height = 0;            // saved size; 0 means none saved
};

struct char_cfg {
    std::string name; // empty for the unnamed default configuration
    std::string font; // native description of the text font
    int font_size = 8;
    std::string button_font; // native description of the button font
    int button_font_size = 6;
    int values[setting_count] = {};
    std::vector<popup_geometry> popups;        // newest first; order is not significant
    std::vector<channel_speech> channel_modes; // channels not spoken the usual way, in file order

    int& operator[](setting s) { return values[(int)s]; }
    int operator[](setting s) const { return values[(int)s]; }
};

// How a loaded value is brought back into range.
enum class normalise_kind {
    none,
    flag,           // only the lowest bit remains
    range,          // outside [low, high] becomes replacement
    unsigned_above, // above high, compared unsigned, becomes replacement
    clamp,          // below low becomes low, above high becomes high
};

struct setting_info {
    const char* key;
    setting id;
    int default_value;
    normalise_kind normalise;
    int low, high, replacement;
};

// The integer settings in file order (which differs from the declaration order).
extern const setting_info setting_table[setting_count];

const setting_info* find_setting(const char* key);

// A configuration with every integer setting at its default and the given fonts.
char_cfg default_char_cfg(const std::string& font, int font_size, const std::string& button_font,
                          int button_font_size);

// Brings every loaded value into its range, font size included.
void normalise_char_cfg(char_cfg& cfg);

// Font sizes outside this range are replaced when a configuration is loaded.
constexpr int min_font_size = 2, max_font_size = 150, fallback_font_size = 10;
