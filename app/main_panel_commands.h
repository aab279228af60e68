// main_panel_commands: the server's "config" commands reaching the running program: its settings,
// the automap's switch and the panels' flashes.
#pragma once

#include "app/panel_commands.h"
#include "net/tag_sinks.h"

#include <functional>
#include <vector>

class main_input_host;
class panel_placer;

class main_panel_commands : public config_tag_sink, private panel_command_host {
  public:
    // placer: the layout a burst of commands defers; keys: the automap's switch as its key does it.
    main_panel_commands(panel_placer& placer, main_input_host& keys) : placer(placer), keys(keys) {}
    // Lays out on the next tick, not once per command.
    void config_cmd_process(const char* data) override;
    // A panel that blinks when the server says so gives its flash when it is created.
    void add_flash(blinking_panel which, std::function<void()> start_flash);

  private:
    int setting_value(setting which) override;
    void set_setting(setting which, int value) override;
    void switch_automap(bool on) override;
    void flash(blinking_panel which) override;

    struct panel_flash {
        blinking_panel which;
        std::function<void()> start;
    };

    panel_placer& placer;
    main_input_host& keys;
    std::vector<panel_flash> flashes;
};
