// The server's panel commands in the running main window, connected to the game simulator: each
// command's setting, check mark, layout report, flash and saved file, and the logged refusals.
#include "app/vorn_mw.h"
#include "audio/audio_engine.h"
#include "config/config_directory.h"
#include "config/dconfig.h"
#include "config/menu_ids.h"
#include "config/wx_config_fonts.h"
#include "hud/fonts.h"
#include "net/ssl_context.h"
#include "panels/automap/vorn_automap.h"
#include "panels/buttons/vorn_buttons.h"
#include "panels/popups/vorn_popups.h"
#include "panels/status/vorn_status_display.h"
#include "tests/app/main_window_fixture.h"
#include "tests/e2e/play_support.h"
#include "tests/support/process.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "util/debug_log.h"

#include <gtest/gtest.h>
#include <string>
#include <wx/menu.h>

namespace {

// The order of the preferences in the "kxlstatus" line, as the server reads them, after the
// sound switch.
const setting report_order[] = {
    setting::cmd_separator,        setting::direction_button_enable,
    setting::hint_button_enable,   setting::fkey_button_display,
    setting::status_bar,           setting::sky_bar,
    setting::exp_display,          setting::hpbar_enable,
    setting::enemy_hpbar_enable,   setting::popup_display,
    setting::group_status_display, setting::current_layout,
    setting::automap_display,
};

// Gives the character index of a setting in a "kxlstatus" line: the prefix is 10 characters
// (sizeof counts the terminating zero, hence -1), one more skips the sound switch, then the
// setting's place in report_order; automap_display at place 12 sits at 10+1+12 = 23. Returns -1
// for a setting that is not reported.
int report_position(setting s) {
    for (size_t i = 0; i < sizeof report_order / sizeof report_order[0]; i++)
        if (report_order[i] == s)
            return (int)(sizeof "kxlstatus " - 1 + 1 + i);
    return -1;
}

// Names whose flash counter flash_steps reads; none means the row expects no flash.
enum class blink { none, automap, hints, status, main_text, input_line, popups };

class ServerPanelCommands : public main_window_fixture {
  protected:
    // HOME is set before the configuration directory is made, since the directory lands under it,
    // as the saved file's path at the end of the test shows; the window opens only once the
    // configuration can be found.
    void SetUp() override {
        ASSERT_TRUE(init_ssl()); // as the program does at start-up
        // A home of its own: the configuration directory, the server's key, the saved files.
        setenv("HOME", dir.path().c_str(), 1);
        ASSERT_EQ(vorn_client_set_up_config_directory("MireVale"), 1);
        DConfig& cfg = DConfig::get();
        cfg.set_directory(vorn_client_config_directory());
        cfg.create_default_uuid();
        open_window();
        attach_configuration();
    }
    // Undoes SetUp in reverse order: the window goes first, then the configuration directory is
    // cleared, so the next test starts without this one's files.
    void TearDown() override {
        close_window();
        DConfig::get().set_directory("");
        vorn_client_reset_config_directory_for_tests();
    }
    // Rereads the simulator's record on each call and keeps the lines that start with "kxlstatus "
    // (rfind at 0 is a prefix test); the count grows with each report the client sends.
    std::vector<std::string> reports() {
        std::vector<std::string> found;
        for (const std::string& line : test_support::lines_of(test_support::read_file(record)))
            if (line.rfind("kxlstatus ", 0) == 0)
                found.push_back(line);
        return found;
    }
    // Zero means not flashing; each flashing row asserts zero before its command and more than
    // zero after it.
    int flash_steps(blink which) {
        switch (which) {
        case blink::automap:
            return mw->parts().automap->get_flash_steps();
        case blink::hints: {
            // Starts above any real count and takes the least over all 12 hint buttons, so the
            // result is above zero only when every button flashes.
            int least = 1 << 30;
            for (int i = 0; i < 12; i++)
                least = std::min(least, mw->parts().buttons->hints().button(i)->get_flash_steps());
            return least;
        }
        case blink::status:
            return mw->parts().status_display->get_flash_steps();
        case blink::main_text:
            return mw->parts().main_text_window->get_flash_steps();
        case blink::input_line:
            return mw->parts().input_window->get_flash_steps();
        case blink::popups: {
            // The simulator defines "who" and "score" at login, each with a bar button.
            vorn_popup_button* who = mw->parts().popups->find_button("who");
            vorn_popup_button* score = mw->parts().popups->find_button("score");
            // Zero when either button is missing, so a row expecting popups to flash then fails.
            return who && score ? std::min(who->get_flash_steps(), score->get_flash_steps()) : 0;
        }
        case blink::none:
            break;
        }
        return 0;
    }

    // The file in which the simulator records what reaches it, kept in the test's own directory.
    std::string record = dir.path() + "/record.txt";
};

TEST_F(ServerPanelCommands, EachWordAndActionReachesSettingCheckMarkReportFlashAndFile) {
    // The simulator logs in as "Tester", whose character file is checked at the end.
    test_support::simulator sim(record, {"--scenario", "autologin", "--name", "Tester"}, 0);
    ASSERT_TRUE(sim.ready);
    // The first tick's attempt on the build's game port, where nothing answers, ends first.
    ASSERT_TRUE(pump_until(
        [&] { return shown().find("Unable to connect to server.") != std::string::npos; }));
    // Only now points the window at the simulator, after the first attempt on the default port has
    // failed.
    mw->socket_connect(sim.port());
    ASSERT_TRUE(pump_until([&] { return mw->session().phase() == login_phase::playing; }))
        << shown() << "\n"
        << sim.events() << log();
    DConfig& cfg = DConfig::get();
    ASSERT_EQ(cfg.current()->name, "Tester");
    ASSERT_NE(mw->GetMenuBar(), nullptr);

    // A known starting point, reported before the commands begin.
    for (setting s : {setting::hint_button_enable, setting::fkey_button_display,
                      setting::direction_button_enable, setting::exp_display, setting::hpbar_enable,
                      setting::automap_display, setting::popup_display})
        cfg.set(s, 0);
    // status_bar starts on, so the check after the loop that it stays 1 shows no row touched it.
    cfg.set(setting::status_bar, 1);
    // Waits until a report shows the map off, so the starting values have reached the server
    // before any row takes its before counts.
    ASSERT_TRUE(pump_until([&] {
        const auto r = reports();
        return !r.empty() && r.back()[report_position(setting::automap_display)] == '0';
    })) << test_support::read_file(record);

    struct row {
        const char* payload;
        // The setting the row inspects; rows that change nothing still name one to confirm it
        // stays as it was.
        setting which;
        int after; // -1: nothing changes
        // The menu item whose check mark must follow the setting; 0 where nothing changes.
        int menu_id;
        blink flashes;
        const char* logged;
    };
    // Rows build on one another: "hint_buttons disable" can change something only because the
    // flash before it switched the buttons on, and the assert before each command rejects a row
    // that would change nothing.
    const row rows[] = {
        {"hint_buttons flash", setting::hint_button_enable, 1, menu_id::hint_buttons, blink::hints,
         nullptr},
        {"hint_buttons disable", setting::hint_button_enable, 0, menu_id::hint_buttons, blink::none,
         nullptr},
        {"HINT_BUTTONS Enable", setting::hint_button_enable, 1, menu_id::hint_buttons, blink::none,
         nullptr},
        {"fkey_buttons enable", setting::fkey_button_display, 1, menu_id::fkey_buttons, blink::none,
         nullptr},
        {"fkey_buttons flash", setting::fkey_button_display, -1, 0, blink::none,
         "Error in vorn_mw::parse_cmd_fkey_buttons(), bad command 'flash'.\n"},
        {"fkey_buttons disable", setting::fkey_button_display, 0, menu_id::fkey_buttons,
         blink::none, nullptr},
        {"status_bar flash", setting::hpbar_enable, 1, menu_id::hp_bar, blink::status, nullptr},
        {"status_bar disable", setting::hpbar_enable, 0, menu_id::hp_bar, blink::none, nullptr},
        {"popup_buttons flash", setting::popup_display, 1, menu_id::popup_buttons, blink::popups,
         nullptr},
        {"popup_buttons disable", setting::popup_display, 0, menu_id::popup_buttons, blink::none,
         nullptr},
        {"popup_buttons enable", setting::popup_display, 1, menu_id::popup_buttons, blink::none,
         nullptr},
        {"direction_buttons enable", setting::direction_button_enable, 1,
         menu_id::direction_buttons, blink::none, nullptr},
        {"direction_buttons flash", setting::direction_button_enable, -1, 0, blink::none,
         "Error in vorn_mw::parse_cmd_direction_buttons(), bad command 'flash'.\n"},
        {"exp_bar enable", setting::exp_display, 1, menu_id::exp_bar, blink::none, nullptr},
        {"exp_bar disable", setting::exp_display, 0, menu_id::exp_bar, blink::none, nullptr},
        {"automap", setting::automap_display, -1, 0, blink::none, nullptr},
        {"automap flash", setting::automap_display, 1, menu_id::automap, blink::automap, nullptr},
        {"automap disable", setting::automap_display, 0, menu_id::automap, blink::none, nullptr},
        {"main_window flash", setting::automap_display, -1, 0, blink::main_text, nullptr},
        {"main_window enable", setting::automap_display, -1, 0, blink::none,
         "Error in vorn_mw::parse_cmd_main_display(), bad command 'enable'.\n"},
        {"input_window flash", setting::automap_display, -1, 0, blink::input_line, nullptr},
        {"sky_bar enable", setting::sky_bar, -1, 0, blink::none,
         "Warning in vorn_mw::config_cmd_process() - got unknown command 'sky_bar enable'.\n"},
        {"", setting::automap_display, -1, 0, blink::none,
         "Warning in vorn_mw::config_cmd_process() - got null string?\n"},
    };
    // The simulator answers each command with one "Panel command sent." line, so after n commands
    // the main window must show at least n of them.
    int answers = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(std::string("config '") + r.payload + "'");
        // Snapshots of the setting, the report count and the log length, so each row checks only
        // what happened after its own command.
        const int before = cfg.get(r.which);
        const size_t reported = reports().size();
        const size_t logged = log().size();
        if (r.flashes != blink::none) {
            ASSERT_EQ(flash_steps(r.flashes), 0) << "flashing already";
        }
        if (r.after >= 0) {
            ASSERT_NE(before, r.after) << "the row would show nothing";
        }

        // The payload goes out prefixed with "panelcfg ".
        mw->process_command((std::string("panelcfg ") + r.payload).c_str(), false);
        answers++;
        // The command has been dispatched once the simulator's answer line is shown.
        int seen = 0;
        ASSERT_TRUE(pump_until([&] {
            // Reset on each poll because the whole text is scanned again from its start.
            seen = 0;
            const std::string all = mw->parts().main_text_window->core().all_text();
            for (size_t at = all.find("Panel command sent."); at != std::string::npos;
                 at = all.find("Panel command sent.", at + 1))
                seen++;
            return seen >= answers;
        }));

        if (r.after >= 0) {
            EXPECT_EQ(cfg.get(r.which), r.after);
            // The menu check mark follows the setting: checked for 1, unchecked for 0.
            EXPECT_EQ(mw->GetMenuBar()->IsChecked(r.menu_id), r.after != 0);
            // A changed setting produces a new report; its character must be the digit, e.g. '0' +
            // 1 gives '1'.
            ASSERT_TRUE(pump_until([&] { return reports().size() > reported; }));
            EXPECT_EQ(reports().back()[report_position(r.which)], '0' + r.after);
        } else {
            // Refused or bare commands leave the setting as it was.
            EXPECT_EQ(cfg.get(r.which), before);
        }
        if (r.flashes != blink::none) {
            EXPECT_GT(flash_steps(r.flashes), 0);
        }
        if (r.logged) {
            // The search starts at the log length taken before the command, so a message logged by
            // an earlier row cannot satisfy this one.
            EXPECT_NE(log().find(r.logged, logged), std::string::npos);
        }
    }
    // "status_bar" is the health bars, never the status bar itself.
    EXPECT_EQ(cfg.get(setting::status_bar), 1);

    // Writes the character file for "Tester" under the test's HOME.
    mw->save_configuration();
    const std::string saved =
        test_support::read_file(dir.path() + "/.MireVale/char_configs/Tester.cfg");
    // Each value is the last one the rows left behind: "HINT_BUTTONS Enable" left hint buttons on,
    // the refused flash left fkey buttons at the 0 from their last disable, and automap disable
    // left the map at 0.
    for (const char* kept :
         {"<hint_button_enable>1<", "<fkey_button_display>0<", "<hpbar_enable>0<",
          "<direction_button_enable>1<", "<exp_display>0<", "<automap_display>0<"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << " in\n" << saved << log();
}

} // namespace
