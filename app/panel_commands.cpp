/*
 * Handles the server's panel commands, each a panel word followed by enable, disable or flash.
 * config_cmd_process finds the panel's row in a fixed table and checks that the row allows the
 * action. It then sets a setting through the host, uses the automap's own switch, or flashes the
 * panel. Unknown panels and refused actions are logged as warnings and otherwise ignored.
 */
#include "app/panel_commands.h"

#include "util/args.h"
#include "util/debug_log.h"

#include <cstring>

namespace {

enum class action { enable, disable, flash };

// What a panel word does with each action; a null parser name never happens.
struct panel_row {
    const char* word;
    const char* parser; // named in the error for an action it does not know
    // The setting switched (-1: none), and whether the automap's own switch is used.
    int switched;
    bool automap;
    bool takes_enable, takes_disable, takes_flash;
    blinking_panel blink;
    bool blinks;
};

constexpr int none = -1;
constexpr int of(setting s) {
    return (int)s;
}

// For example, "exp_bar flash" is refused because that row takes no flash, and "main_window
// enable" is refused because main_window only flashes.
const panel_row rows[] = {
    {"automap", "parse_cmd_automap", none, true, true, true, true, blinking_panel::automap, true},
    {"hint_buttons", "parse_cmd_hint_buttons", of(setting::hint_button_enable), false, true, true,
     true, blinking_panel::hint_buttons, true},
    {"fkey_buttons", "parse_cmd_fkey_buttons", of(setting::fkey_button_display), false, true, true,
     false, blinking_panel::automap, false},
    {"status_bar", "parse_cmd_status_bar", of(setting::hpbar_enable), false, true, true, true,
     blinking_panel::status_display, true},
    {"popup_buttons", "parse_cmd_popup_display", of(setting::popup_display), false, true, true,
     true, blinking_panel::popup_buttons, true},
    {"main_window", "parse_cmd_main_display", none, false, false, false, true,
     blinking_panel::main_text, true},
    {"input_window", "parse_cmd_input_window", none, false, false, false, true,
     blinking_panel::input_line, true},
    {"direction_buttons", "parse_cmd_direction_buttons", of(setting::direction_button_enable),
     false, true, true, false, blinking_panel::automap, false},
    {"exp_bar", "parse_cmd_exp_bar", of(setting::exp_display), false, true, true, false,
     blinking_panel::automap, false},
};

// Skips the first word up to is_word_end, then spaces, tabs and newlines; with no second word it
// returns a pointer to the terminating null.
const char* second_word(const char* p) {
    while (*p && !is_word_end(*p))
        p++;
    while (*p == ' ' || *p == '\t' || *p == '\n')
        p++;
    return p;
}

void switch_on_or_off(panel_command_host& host, const panel_row& row, bool on) {
    if (row.automap) {
        // The automap is switched only when its display setting differs from the wanted state, so
        // enabling a map that is already shown does nothing.
        if ((host.setting_value(setting::automap_display) != 0) != on)
            host.switch_automap(on);
        return;
    }
    host.set_setting((setting)row.switched, on ? 1 : 0);
}

} // namespace

void config_cmd_process(panel_command_host& host, const char* payload) {
    if (!payload || !*payload) {
        vorn_log_if(log_warnings, "Warning in vorn_mw::config_cmd_process() - got null string?\n");
        return;
    }
    const panel_row* row = nullptr;
    // The loop has no break, so if two rows matched, the later one would be used.
    for (const panel_row& r : rows)
        if (arg_equal(payload, r.word))
            row = &r;
    if (!row) {
        vorn_log_if(log_warnings,
                    "Warning in vorn_mw::config_cmd_process() - got unknown command '%s'.\n",
                    payload);
        return;
    }
    const char* word = second_word(payload);
    // A panel word on its own is ignored without a warning.
    if (!*word)
        return;
    action a;
    if (arg_equal(word, "enable") && row->takes_enable)
        a = action::enable;
    else if (arg_equal(word, "disable") && row->takes_disable)
        a = action::disable;
    else if (arg_equal(word, "flash") && row->takes_flash)
        a = action::flash;
    else {
        vorn_log_if(log_warnings, "Error in vorn_mw::%s(), bad command '%s'.\n", row->parser, word);
        return;
    }
    switch (a) {
    case action::enable:
        switch_on_or_off(host, *row, true);
        break;
    case action::disable:
        switch_on_or_off(host, *row, false);
        break;
    case action::flash:
        // Flashing a panel that has a switch first turns it on, so "status_bar flash" sets
        // hpbar_enable to 1 and then flashes the status display; main_window and input_window are
        // only flashed.
        if (row->automap || row->switched != none)
            switch_on_or_off(host, *row, true);
        host.flash(row->blink);
        break;
    }
}
