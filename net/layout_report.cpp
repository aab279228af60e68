// The layout report line.
#include "net/layout_report.h"

#include "config/dconfig.h"
#include "util/fixed_string.h"

#include <cstdio>

namespace {

// The preferences in the order the server reads them, each sent as its value's digit.
constexpr setting report_order[] = {
    setting::cmd_separator,
    setting::direction_button_enable,
    setting::hint_button_enable,
    setting::fkey_button_display,
    setting::status_bar,
    setting::sky_bar,
    setting::exp_display,
    setting::hpbar_enable,
    setting::enemy_hpbar_enable,
    setting::popup_display,
    setting::group_status_display,
    setting::current_layout,
    setting::automap_display,
    setting::automap_docked,
    setting::channel_window_enable,
    setting::channel_window_dupe,
    setting::colorflash_enable,
};

char flag(int v) {
    return v ? '1' : '0';
}

char digit(int v) {
    return v >= 0 && v <= 9 ? (char)('0' + v) : '9';
}

// Scheme numbers as the server knows them: default, bright, zmud, gmud; 9 for anything else.
char font_colors_code(int v) {
    return v >= 0 && v <= 3 ? (char)('0' + v) : '9';
}

} // namespace

void build_layout_report(const DConfig& config, fixed_string& out) {
    out.assign("kxlstatus ");
    out.append(flag(config.GetSystemAudio()));
    for (setting s : report_order) {
        const int v = config.get(s);
        const bool numeric = s == setting::group_status_display || s == setting::current_layout;
        out.append(numeric ? digit(v) : flag(v));
    }
    out.append(font_colors_code(config.get(setting::font_colors_setting)));
    out.append(flag(config.voting_reminders));
    char tail[64];
    snprintf(tail, sizeof tail, " %2d %2d %2d", config.get(setting::current_theme),
             config.get(setting::current_background_theme), config.get(setting::theme_bg_setting));
    out.append(tail);
}
