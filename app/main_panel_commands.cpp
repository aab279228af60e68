// main_panel_commands: the server's panel commands on the settings, the automap's switch and the
// flashes the panels gave.
#include "app/main_panel_commands.h"

#include "app/main_input_host.h"
#include "app/panel_placer.h"
#include "config/dconfig.h"

void main_panel_commands::config_cmd_process(const char* data) {
    placer.defer_layout(true);
    ::config_cmd_process(*this, data);
    placer.defer_layout(false);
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
        keys.toggle_automap();
}

void main_panel_commands::add_flash(blinking_panel which, std::function<void()> start_flash) {
    flashes.push_back({which, std::move(start_flash)});
}

void main_panel_commands::flash(blinking_panel which) {
    for (const panel_flash& panel : flashes)
        if (panel.which == which)
            panel.start();
}
