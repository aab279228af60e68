#include "app/main_panel_commands.h"

#include "app/vorn_mw.h"
#include "config/dconfig.h"
#include "hud/vorn_automap.h"
#include "hud/vorn_status_display.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"

void main_panel_commands::config_cmd_process(const char* data) {
    mw.defer_layout(true);
    ::config_cmd_process(*this, data);
    mw.defer_layout(false);
}

int main_panel_commands::setting_value(setting which) {
    return DConfig::get().get(which);
}

void main_panel_commands::set_setting(setting which, int value) {
    DConfig::get().set(which, value);
}

// The menu item's own routine: the setting, its check mark, the map-size items and the layout.
void main_panel_commands::switch_automap(bool on) {
    if ((DConfig::get().get(setting::automap_display) != 0) != on)
        mw.toggle_automap();
}

void main_panel_commands::flash(blinking_panel which) {
    switch (which) {
    case blinking_panel::automap:
        if (mw.get_automap())
            mw.get_automap()->start_flash();
        break;
    case blinking_panel::status_display:
        if (mw.get_status_display())
            mw.get_status_display()->start_flash();
        break;
    case blinking_panel::main_text:
        if (mw.get_main_text_window())
            mw.get_main_text_window()->start_flash();
        break;
    case blinking_panel::input_line:
        if (mw.get_input_window())
            mw.get_input_window()->start_flash();
        break;
    case blinking_panel::hint_buttons:
        mw.flash_hint_buttons();
        break;
    case blinking_panel::popup_buttons:
        mw.flash_popup_buttons();
        break;
    }
}
