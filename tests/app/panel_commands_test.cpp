// The server's "config" commands: each panel word and action as a table of what it switches,
// what blinks and what it logs.
#include "app/panel_commands.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class recording_host : public panel_command_host {
  public:
    // Reads come from the same array that set_setting and switch_automap write, so a command that
    // checks the current state (automap enable when already on) sees what the row seeded.
    int setting_value(setting which) override { return values[(int)which]; }
    // Records "set <number>=<value>" and stores the value, so a later read within the same command
    // sees the change.
    void set_setting(setting which, int value) override {
        calls.push_back("set " + std::to_string((int)which) + "=" + std::to_string(value));
        values[(int)which] = value;
    }
    // Also writes automap_display, so turning the map on or off shows up in what setting_value
    // returns next.
    void switch_automap(bool on) override {
        calls.push_back(on ? "automap on" : "automap off");
        values[(int)setting::automap_display] = on;
    }
    // The names must follow the order of blinking_panel, since the enum's number indexes this
    // array directly.
    void flash(blinking_panel which) override {
        static const char* const names[] = {"automap",       "hint_buttons", "status_display",
                                            "popup_buttons", "main_text",    "input_line"};
        calls.push_back(std::string("flash ") + names[(int)which]);
    }
    // Zero-initialised, so every setting starts off unless a row seeds it.
    int values[setting_count] = {};
    std::vector<std::string> calls;
};

// Builds the same text that set_setting records, so expected calls in the table match the recorded
// ones exactly.
std::string set(setting s, int v) {
    return "set " + std::to_string((int)s) + "=" + std::to_string(v);
}

} // namespace

// The rows show that the word is matched regardless of case, enable or disable on a map already in
// that state does nothing, flash first switches a hidden panel on, status_bar drives hpbar_enable,
// and main_window and input_window accept only flash.
TEST(PanelCommands, EachWordAndAction) {
    struct {
        // The command text after the "config" word, as the server sends it.
        const char* payload;
        // Seeds automap_display before the command runs.
        bool automap_on;
        std::vector<std::string> calls;
        // A substring the log must contain; nullptr means the command must log nothing at all.
        const char* log;
    } cases[] = {
        {"automap enable", false, {"automap on"}, nullptr},
        {"automap enable", true, {}, nullptr},
        {"automap disable", true, {"automap off"}, nullptr},
        {"automap disable", false, {}, nullptr},
        {"AUTOMAP Flash", false, {"automap on", "flash automap"}, nullptr},
        {"automap flash", true, {"flash automap"}, nullptr},
        {"automap", false, {}, nullptr},
        {"automap spin", false, {}, "Error in vorn_mw::parse_cmd_automap(), bad command 'spin'."},
        {"hint_buttons flash",
         false,
         {set(setting::hint_button_enable, 1), "flash hint_buttons"},
         nullptr},
        {"hint_buttons disable", false, {set(setting::hint_button_enable, 0)}, nullptr},
        {"fkey_buttons enable", false, {set(setting::fkey_button_display, 1)}, nullptr},
        {"fkey_buttons flash",
         false,
         {},
         "Error in vorn_mw::parse_cmd_fkey_buttons(), bad command 'flash'."},
        {"status_bar disable", false, {set(setting::hpbar_enable, 0)}, nullptr},
        {"status_bar flash",
         false,
         {set(setting::hpbar_enable, 1), "flash status_display"},
         nullptr},
        {"popup_buttons flash",
         false,
         {set(setting::popup_display, 1), "flash popup_buttons"},
         nullptr},
        {"main_window flash", false, {"flash main_text"}, nullptr},
        {"main_window enable",
         false,
         {},
         "Error in vorn_mw::parse_cmd_main_display(), bad command 'enable'."},
        {"input_window flash", false, {"flash input_line"}, nullptr},
        {"input_window disable",
         false,
         {},
         "Error in vorn_mw::parse_cmd_input_window(), bad command 'disable'."},
        {"direction_buttons disable", false, {set(setting::direction_button_enable, 0)}, nullptr},
        {"direction_buttons flash",
         false,
         {},
         "Error in vorn_mw::parse_cmd_direction_buttons(), bad command 'flash'."},
        {"exp_bar enable", false, {set(setting::exp_display, 1)}, nullptr},
        {"exp_bar flash", false, {}, "Error in vorn_mw::parse_cmd_exp_bar(), bad command 'flash'."},
        {"status_bars enable",
         false,
         {},
         "Warning in vorn_mw::config_cmd_process() - got unknown command 'status_bars enable'."},
        {"", false, {}, "Warning in vorn_mw::config_cmd_process() - got null string?"},
    };
    // A fresh host and log capture for each row, so neither calls nor log text carry over from one
    // row to the next.
    for (const auto& c : cases) {
        recording_host host;
        host.values[(int)setting::automap_display] = c.automap_on;
        // The capture exists before the command runs, so any line the command logs lands in it.
        log_capture log;
        config_cmd_process(host, c.payload);
        EXPECT_EQ(host.calls, c.calls) << c.payload;
        // Matched as a substring, since the logged text may carry more around the message.
        if (c.log)
            EXPECT_NE(log.text().find(c.log), std::string::npos) << c.payload << ": " << log.text();
        else
            EXPECT_EQ(log.text(), "") << c.payload;
    }
    // A null payload gets its own check outside the table: no host calls result.
    recording_host host;
    config_cmd_process(host, nullptr);
    EXPECT_TRUE(host.calls.empty());
}
