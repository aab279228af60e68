// main_panel_commands: the server's "config" commands reaching the running program: its settings,
// the automap's switch and the panels' flashes.
#pragma once

#include "app/panel_commands.h"
#include "net/tag_sinks.h"

class vorn_mw;

class main_panel_commands : public config_tag_sink, private panel_command_host {
  public:
    explicit main_panel_commands(vorn_mw& window) : mw(window) {}
    // Lays out on the next tick, not once per command.
    void config_cmd_process(const char* data) override;

  private:
    int setting_value(setting which) override;
    void set_setting(setting which, int value) override;
    void switch_automap(bool on) override;
    void flash(blinking_panel which) override;

    vorn_mw& mw;
};
