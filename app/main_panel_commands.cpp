#include "app/main_panel_commands.h"

#include "app/vorn_mw.h"
#include "config/dconfig.h"
#include "panels/automap/vorn_automap.h"
#include "panels/buttons/vorn_buttons.h"
#include "panels/popups/vorn_popups.h"
#include "panels/status/vorn_status_display.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"

void main_panel_commands::config_cmd_process(const char* data) {
    mw.placer().defer_layout(true);
    ::config_cmd_process(*this, data);
    mw.placer().defer_layout(false);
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
        mw.input().toggle_automap();
}

void main_panel_commands::flash(blinking_panel which) {
    main_window_parts& parts = mw.parts();
    switch (which) {
    case blinking_panel::automap:
        if (parts.automap)
            parts.automap->start_flash();
        break;
    case blinking_panel::status_display:
        if (parts.status_display)
            parts.status_display->start_flash();
        break;
    case blinking_panel::main_text:
        if (parts.main_text_window)
            parts.main_text_window->start_flash();
        break;
    case blinking_panel::input_line:
        if (parts.input_window)
            parts.input_window->start_flash();
        break;
    case blinking_panel::hint_buttons:
        if (parts.buttons)
            parts.buttons->hints().flash_all();
        break;
    case blinking_panel::popup_buttons:
        if (parts.popups)
            parts.popups->flash_all();
        break;
    }
}
