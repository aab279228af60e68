// The settings view without the main window: a plain frame, the placer, and panels that count
// what they hear. A change of the button font reaches every panel but the text panes, whose
// font is the text font; fonts and themes reach them all, and each change lays out once.
#include "app/layout_reporter.h"
#include "app/main_background.h"
#include "app/menu_marks.h"
#include "app/panel_placer.h"
#include "app/session_events.h"
#include "app/session_state.h"
#include "app/settings_view.h"
#include "app/speech_control.h"
#include "app/window_roles.h"
#include "audio/audio_engine.h"
#include "config/menu_ids.h"
#include "hud/window_host.h"
#include "tests/audio/fake_audio_device.h"
#include "tests/support/widget_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <wx/menu.h>

namespace {

struct counting_panel : panel_hooks {
    int fonts = 0, themes = 0;
    void apply_fonts() override { fonts++; }
    void apply_themes() override { themes++; }
};

struct no_speech : speech_host {
    bool speech_setting_on() const override { return false; }
    void store_speech_setting(bool) override {}
    void show_speech_message(const std::string&) override {}
};

struct sent_lines : command_sink {
    using command_sink::process_command;
    std::vector<std::string> lines;
    void process_command(const char* line, bool, command_origin) override { lines.push_back(line); }
};

class SettingsView : public widget_fixture {
  protected:
    SettingsView() : frame(new wxFrame(nullptr, wxID_ANY, "settings")) {
        frame->SetClientSize(640, 480);
    }
    ~SettingsView() override { EXPECT_TRUE(destroy_and_wait(frame)); }

    wxFrame* frame;
    session_state state;
    session_events events;
    main_background back{*frame};
    panel_placer placer{*frame, state, back};
    sent_lines commands;
    layout_reporter report{state, events, commands};
    fake_audio_device audio_device;
    audio_engine audio{audio_device};
    no_speech speech_host_part;
    speech_control speech{speech_host_part, [] { return std::unique_ptr<speech_backend>(); }};
    menu_marks marks{*frame};
    settings_view view{*frame, placer, state, report, audio, speech, marks};
};

TEST_F(SettingsView, TheButtonFontLeavesTheTextPanesAlone) {
    counting_panel main_text, input_line, buttons, map;
    view.add_panel(&main_text, settings_view::panel_font::text);
    view.add_panel(&input_line, settings_view::panel_font::text);
    view.add_panel(&buttons);
    view.add_panel(&map);

    view.apply_panel_settings();
    EXPECT_EQ(main_text.fonts + input_line.fonts, 0);
    EXPECT_EQ(buttons.fonts, 1);
    EXPECT_EQ(map.fonts, 1);
    EXPECT_EQ(placer.layouts_done(), 1);

    view.apply_fonts();
    view.apply_themes(false);
    for (const counting_panel* panel : {&main_text, &input_line})
        EXPECT_EQ(panel->fonts, 1);
    for (const counting_panel* panel : {&buttons, &map})
        EXPECT_EQ(panel->fonts, 2);
    for (const counting_panel* panel : {&main_text, &input_line, &buttons, &map})
        EXPECT_EQ(panel->themes, 1);
    EXPECT_EQ(placer.layouts_done(), 3);

    // A panel that went away hears nothing more.
    view.remove_panel(&map);
    view.apply_fonts();
    EXPECT_EQ(map.fonts, 2);
    EXPECT_EQ(buttons.fonts, 3);
}

// The store's questions and requests reach the session's state, the report and the marks: the
// report goes out at the tick only while a character plays, once, and again after a login.
TEST_F(SettingsView, SettingsReachTheReportAndTheMarks) {
    EXPECT_FALSE(view.character_logged_in());
    view.mark_layout_report_due();
    report.send_if_due();
    EXPECT_TRUE(commands.lines.empty());
    state.set_phase(login_phase::playing);
    EXPECT_TRUE(view.character_logged_in());
    report.send_if_due();
    report.send_if_due();
    ASSERT_EQ(commands.lines.size(), 1u);
    EXPECT_EQ(commands.lines[0].rfind("kxlstatus ", 0), 0u) << commands.lines[0];
    // A login makes it due again.
    events.logged_in();
    report.send_if_due();
    EXPECT_EQ(commands.lines.size(), 2u);

    // Marks before there is a menu bar change nothing; with one, the automap's mark switches the
    // map-size items with it.
    view.set_menu_check(menu_id::automap, true);
    wxMenuBar* bar = new wxMenuBar;
    wxMenu* maps = new wxMenu;
    maps->AppendCheckItem(menu_id::automap, "&Automap");
    maps->Append(menu_id::big_map, "&Big Map");
    bar->Append(maps, "&Maps");
    frame->SetMenuBar(bar);
    view.set_menu_check(menu_id::automap, true);
    EXPECT_TRUE(bar->IsChecked(menu_id::automap));
    EXPECT_TRUE(bar->IsEnabled(menu_id::big_map));
    view.set_menu_check(menu_id::automap, false);
    EXPECT_FALSE(bar->IsChecked(menu_id::automap));
    EXPECT_FALSE(bar->IsEnabled(menu_id::big_map));

    // Panels that do not exist yet are left alone.
    view.set_status_display_switch(config_ui::status_bar_switch::hp, true);
    view.show_status_bar_part(config_ui::status_bar_part::sky, true);
    view.hide_group_display();
    view.set_automap_size(9);
    view.show_main_scrollbar(true);
}

} // namespace
