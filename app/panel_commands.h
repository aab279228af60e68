// The server's panel commands ("config"): a panel word and an action switch a panel on or off, or
// make it blink, through the same setters the menus use.
#pragma once

#include "config/char_cfg.h"

// The panels a command can make blink.
enum class blinking_panel {
    automap,
    hint_buttons,
    status_display,
    popup_buttons,
    main_text,
    input_line,
};

class panel_command_host {
  public:
    virtual ~panel_command_host() = default;
    virtual int setting_value(setting which) = 0;
    // The configuration's setter (check marks, layout, the next layout report, the saved file).
    virtual void set_setting(setting which, int value) = 0;
    // The "&Automap" switch as the menu does it: store, check mark, map-size items, show or hide,
    // lay out.
    virtual void switch_automap(bool on) = 0;
    // The standard flash of a panel (for the buttons, each button of the row).
    virtual void flash(blinking_panel which) = 0;
};

// "config" with its payload: a panel word, then the action (whole words, any case).
void config_cmd_process(panel_command_host& host, const char* payload);
