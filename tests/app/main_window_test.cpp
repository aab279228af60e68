// The main window under a real toolkit: resizing, focus hand-back and the close request.
#include "app/main_menu.h"
#include "app/popup_menu.h"
#include "app/vorn_mw.h"
#include "audio/audio_engine.h"
#include "build_settings.h"
#include "config/dconfig.h"
#include "config/wx_config_fonts.h"
#include "hud/fonts.h"
#include "hud/vorn_font.h"
#include "panels/automap/vorn_automap.h"
#include "panels/buttons/vorn_buttons.h"
#include "panels/channels/vorn_channel_window.h"
#include "panels/group/vorn_group_display.h"
#include "panels/popups/vorn_popups.h"
#include "panels/sky/vorn_sky_bar.h"
#include "panels/status/vorn_status_display.h"
#include "tests/app/main_window_fixture.h"
#include "tests/audio/fake_audio_device.h"
#include "tests/support/process.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "text/vorn_textctrl.h"
#include "util/browser.h"
#include "util/debug_log.h"

#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/weakref.h>

namespace {

class MainWindow : public main_window_fixture {
  protected:
    void SetUp() override { open_window(); }
    void TearDown() override { close_window(); }
};

// A machine without an audio device.
class MainWindowWithoutAudio : public MainWindow {
  protected:
    void SetUp() override {
        DConfig::get().SetSystemAudio(1);
        audio_device.default_device = -1;
        MainWindow::SetUp();
    }
    void TearDown() override {
        MainWindow::TearDown();
        DConfig::get().SetSystemAudio(1);
    }
};

// Start-up opens the audio output; without one it switches sounds off in the configuration and
// carries on, and the menu's setting then starts and stops the same engine.
TEST_F(MainWindowWithoutAudio, StartUpSwitchesSoundsOffAndCarriesOn) {
    EXPECT_NE(log().find("Error in start_audio_internal() - no device available.\n"
                         "Warning in vorn_mw::delayed_initialization() - unable to open audio "
                         "path.  Disabling in config.\n"),
              std::string::npos)
        << log();
    DConfig& cfg = DConfig::get();
    EXPECT_EQ(cfg.GetSystemAudio(), 0);
    EXPECT_FALSE(audio.enabled());
    EXPECT_TRUE(vorn_mw::constructor_finished());

    cfg.attach(&mw->settings(), &fonts_bridge());
    cfg.SetSystemAudio(1); // still no device
    EXPECT_NE(log().find("DConfig::SetSystemAudio() - unable to start audio.  Disabling.\n"),
              std::string::npos);
    EXPECT_EQ(cfg.GetSystemAudio(), 0);
    audio_device.default_device = 3; // one appears
    cfg.SetSystemAudio(1);
    EXPECT_TRUE(audio.enabled());
    cfg.SetSystemAudio(0);
    EXPECT_FALSE(audio.enabled());
    EXPECT_EQ(audio_device.live_initializations, 0);
    cfg.detach_ui(&mw->settings());
}

TEST_F(MainWindow, ResizeLaysOutOnceAndIgnoresTheSameSizeAgain) {
    EXPECT_TRUE(vorn_mw::constructor_finished());
    mw->SetClientSize(800, 600);
    EXPECT_TRUE(pump_until([&] {
        return mw->placer().last_layout().client_w == 800 &&
               mw->placer().last_layout().client_h == 600;
    }));
    EXPECT_EQ(mw->placer().last_layout().client_w, 800);
    EXPECT_EQ(mw->placer().last_layout().client_h, 600);

    size_t before = log().size();
    wxSizeEvent again(mw->GetSize(), mw->GetId());
    again.SetEventObject(mw);
    mw->GetEventHandler()->ProcessEvent(again);
    EXPECT_NE(log().find("vorn_mw::OnResize() - ignoring double resize.\n", before),
              std::string::npos);
}

TEST_F(MainWindow, TransferFocusMain) {
    EXPECT_FALSE(mw->input().transfer_focus_main(nullptr));
    EXPECT_NE(log().find("Error in transfer_focus_main() - null w?\n"), std::string::npos);

    // A panel of the main window hands the focus back and asks the next tick to repeat it.
    wxPanel* panel = new wxPanel(mw);
    EXPECT_TRUE(mw->input().transfer_focus_main(panel));
    EXPECT_TRUE(mw->input().refocus_requested());
    EXPECT_TRUE(pump_until([&] { return !mw->input().refocus_requested(); }))
        << "the next tick did not hand the focus back";

    // A floating tool window keeps its focus.
    wxFrame* floating = new wxFrame(mw, wxID_ANY, "float", wxDefaultPosition, wxDefaultSize,
                                    wxCAPTION | wxFRAME_FLOAT_ON_PARENT);
    wxPanel* inner = new wxPanel(floating);
    EXPECT_FALSE(mw->input().transfer_focus_main(inner));

    // A window outside the main window: its parent gets the focus.
    wxFrame* other = new wxFrame(nullptr, wxID_ANY, "other");
    wxPanel* outside = new wxPanel(other);
    EXPECT_TRUE(mw->input().transfer_focus_main(outside));
    other->Destroy();
}

TEST_F(MainWindow, CloseIsVetoedIntoTheExitCountdown) {
    EXPECT_FALSE(mw->Close(false));
    EXPECT_EQ(vorn_mw::instance(), mw);
    EXPECT_EQ(mw->get_exit_countdown().remaining(), exit_countdown::ticks_on_request);
    EXPECT_NE(log().find("vorn_mw system_shutdown_handler.\n"), std::string::npos);
}

// The connection's messages, the pop-up "Sorry" message and game text all land in the main text
// window, each in its colors.
TEST_F(MainWindow, ClientMessagesAndGameTextReachTheMainTextWindow) {
    mw->session().close("Connection lost.");
    EXPECT_NE(shown().find("\n\nConnection lost.\n\nTo log in again, type '"), std::string::npos);
    EXPECT_EQ(color_of("Connection lost."), 0xA0A0A0);
    EXPECT_EQ(color_of("connect"), 0xFFFF55);
    EXPECT_EQ(color_of("File / Connect"), 0xFFFF55);

    const std::string game = "\x1b[1m\x1b[31mred words\x1b[0m plain\n";
    mw->process_socket_data(game.data(), (int)game.size());
    EXPECT_EQ(color_of("red words"), 0xFF5555);
    EXPECT_NE(shown().find("red words plain\n"), std::string::npos);

    mw->process_tagged_data("append", "nowhere", 7);
    EXPECT_NE(shown().find("Sorry, no popup window by that name has been defined."),
              std::string::npos);
}

// The telnet echo switches hide the input line; nothing typed then is echoed, and the line
// is visible again after the echo comes back or the connection ends.
TEST_F(MainWindow, PasswordEntryIsHiddenAndNotEchoed) {
    DConfig& cfg = DConfig::get();
    if (!cfg.current())
        cfg.setup_default_config("");
    cfg.set(setting::local_echo, 1);
    vorn_line_edit& edit = mw->parts().input_window->line_edit();

    const char dont_echo[] = "\xff\xfe\x01";
    mw->process_socket_data(dont_echo, 3);
    EXPECT_FALSE(edit.is_visible_mode());
    mw->process_command("sekrit", true);
    EXPECT_EQ(shown().find("sekrit"), std::string::npos);

    const char do_echo[] = "\xff\xfd\x01";
    mw->process_socket_data(do_echo, 3);
    EXPECT_TRUE(edit.is_visible_mode());
    mw->process_command("look", true);
    EXPECT_NE(shown().find(">look<"), std::string::npos);

    // A connection lost at the password prompt leaves the line visible for the next attempt.
    mw->process_socket_data(dont_echo, 3);
    mw->session().close("Connection lost.");
    EXPECT_TRUE(edit.is_visible_mode());
}

// A server may send a burst of logins. Each runs the whole login switch, but glyphs are rebuilt,
// the scrollback rewrapped and the input line's font set only when a font really changed.
TEST_F(MainWindow, RepeatedLoginsRebuildOnlyWhatChanged) {
    DConfig& cfg = attach_configuration();
    const auto login = [&](const char* name, int times) {
        std::string chunk;
        for (int i = 0; i < times; i++)
            chunk += std::string(";slogin;") + name + ";elogin;";
        mw->process_socket_data(chunk.data(), (int)chunk.size());
    };
    vorn_text_model& model = mw->parts().main_text_window->text_control().model();
    vorn_line_edit& edit = mw->parts().input_window->line_edit();
    const std::string lines = "a line of the scrollback\n";
    for (int i = 0; i < 200; i++)
        mw->process_socket_data(lines.data(), (int)lines.size());
    login("Ann", 1);
    char_cfg* ann = cfg.current();
    login("Bob", 1);
    char_cfg* bob = cfg.current();
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(bob, nullptr);
    ASSERT_EQ(bob->name, "Bob");

    struct glyph_state {
        uint64_t text, small, panel;
    };
    const auto glyphs = [] {
        return glyph_state{text_font->glyphs().generation(), small_font->glyphs().generation(),
                           panel_font->glyphs().generation()};
    };
    struct step {
        const char* what;
        std::function<void()> change; // to Bob's configuration before his logins
        bool text_rebuilt, buttons_rebuilt, rewrapped;
    };
    const int text_points = bob->font_size, button_points = bob->button_font_size;
    const step steps[] = {
        {"nothing changed", [] {}, false, false, false},
        {"text font size", [&] { bob->font_size = text_points + 3; }, true, false, true},
        {"button font size", [&] { bob->button_font_size = button_points + 1; }, false, true,
         false},
        {"compact mode", [&] { (*bob)[setting::compact_mode] = 1; }, false, false, true},
        {"all back",
         [&] {
             bob->font_size = text_points;
             bob->button_font_size = button_points;
             (*bob)[setting::compact_mode] = 0;
         },
         true, true, true},
    };
    for (const step& s : steps) {
        s.change();
        const glyph_state before = glyphs();
        const long rewraps = model.rewrap_count();
        login("Bob", 50);
        const glyph_state after = glyphs();
        EXPECT_EQ(after.text != before.text, s.text_rebuilt) << s.what;
        EXPECT_EQ(after.small != before.small, s.buttons_rebuilt) << s.what;
        EXPECT_EQ(after.panel != before.panel, s.buttons_rebuilt) << s.what;
        EXPECT_EQ(model.rewrap_count() - rewraps, s.rewrapped ? 1 : 0) << s.what;
        EXPECT_EQ(text_font->GetPointSize(), bob->font_size) << s.what;
        EXPECT_EQ(small_font->GetPointSize(), bob->button_font_size) << s.what;
        EXPECT_EQ(panel_font->GetPointSize(), bob->button_font_size + 2) << s.what;
        EXPECT_EQ(edit.GetFont().GetPointSize(), bob->font_size) << s.what;
        EXPECT_EQ(mw->session().phase(), login_phase::playing) << s.what;
    }
    // Another character with another size: the switch follows it.
    ann->font_size = text_points + 1;
    const long rewraps = model.rewrap_count();
    login("Ann", 1);
    EXPECT_EQ(cfg.current(), ann);
    EXPECT_EQ(text_font->GetPointSize(), text_points + 1);
    EXPECT_EQ(model.rewrap_count() - rewraps, 1);
    login("Bob", 1);
    cfg.detach_ui(&mw->settings());
}

// Ctrl - and Ctrl = step the text font, never below 3 points, and the character keeps the size.
TEST_F(MainWindow, FontSizeKeysStopAtThreePoints) {
    create_global_fonts();
    DConfig& cfg = DConfig::get();
    if (!cfg.current())
        cfg.setup_default_config("");
    vorn_line_edit& edit = mw->parts().input_window->line_edit();
    const auto press = [&](int code) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.m_controlDown = true;
        edit.key_down(down);
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = code;
        edit.key_up(up);
    };
    vorn_main_window* text = mw->parts().main_text_window;
    for (int i = 0; i < 300; i++)
        text->add_text("scrollback line\n");
    text->refresh_text();
    text_font->SetPointSize(4);
    for (int i = 0; i < 3; i++)
        press('-');
    EXPECT_EQ(text_font->GetPointSize(), 3);
    EXPECT_EQ(cfg.get_font_size(), 3);
    // A key that leaves the size as it is changes nothing, the held view included.
    text->hold_if_following();
    text->half_page_up();
    ASSERT_FALSE(text->is_following());
    press('-');
    EXPECT_FALSE(text->is_following());
    press('=');
    EXPECT_EQ(text_font->GetPointSize(), 4);
    EXPECT_EQ(cfg.get_font_size(), 4);
    EXPECT_TRUE(text->is_following()) << "a new size brings the view down";
    text_font->SetPointSize(default_text_point_size);
}

// Text diverted to a channel reaches the main text window while no channel window exists to
// take it, even with the channel window on and duplicates off; the server's color flash reaches
// the current target's text control only while the setting is on.
TEST_F(MainWindow, DivertedTextIsKeptAndColorFlashesFollowTheSetting) {
    DConfig& cfg = DConfig::get();
    if (!cfg.current())
        cfg.setup_default_config("");
    cfg.set(setting::channel_window_enable, 1);
    cfg.set(setting::channel_window_dupe, 0);
    const std::string stream = ";schdiv;gossip;echdiv;Bob says hi\n;tchudiv;back to the room\n";
    mw->process_socket_data(stream.data(), (int)stream.size());
    // With the tabbed window on and duplicates off the channel's line is the channel window's.
    EXPECT_EQ(shown().find("Bob says hi"), std::string::npos);
    EXPECT_NE(shown().find("back to the room\n"), std::string::npos);
    auto* gossip = static_cast<vorn_ansi_display*>(mw->FindWindow("gossip"));
    ASSERT_NE(gossip, nullptr);
    EXPECT_NE(gossip->core().all_text().find("Bob says hi\n"), std::string::npos);
    EXPECT_FALSE(mw->text().router().channel_divert_on());

    vorn_textctrl& pane = mw->parts().main_text_window->text_control();
    const std::string flash = ";sevent;colorflash 000000 806010 6;eevent;";
    cfg.set(setting::colorflash_enable, 0);
    mw->process_socket_data(flash.data(), (int)flash.size());
    EXPECT_TRUE(pane.flash_list().empty());
    cfg.set(setting::colorflash_enable, 1);
    mw->process_socket_data(flash.data(), (int)flash.size());
    EXPECT_FALSE(pane.flash_list().empty());
    cfg.set(setting::colorflash_enable, 0);
}

// The status panels show only while a character plays, take their tags, follow the settings and
// are reset by the end of the connection.
TEST_F(MainWindow, StatusPanelsShowWhilePlayingAndResetOnDisconnect) {
    DConfig& cfg = attach_configuration();
    vorn_status_display* bars = mw->parts().status_display;
    vorn_status_bar* bar = mw->parts().status_bar;
    ASSERT_NE(bars, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bars->IsShown());
    EXPECT_FALSE(bar->IsShown());

    feed(";slogin;Ann;elogin;");
    cfg.set(setting::status_bar, 1);
    cfg.set(setting::sky_bar, 1);
    cfg.set(setting::hpbar_enable, 1);
    cfg.set(setting::enemy_hpbar_enable, 1);
    EXPECT_TRUE(bars->IsShown());
    EXPECT_TRUE(bar->IsShown());
    EXPECT_TRUE(bar->sky_view()->IsShown());
    const wxRect input = mw->parts().input_window->GetRect();
    EXPECT_EQ(bar->GetRect().GetBottom(), input.GetBottom() + 21) << "right below the input line";
    EXPECT_EQ(bars->GetRect().height, 42) << "vitals and enemy: two rows";
    EXPECT_EQ(bars->GetRect().GetBottom() + 1, input.y);
    EXPECT_EQ(bar->sky_view()->GetPosition(), wxPoint(100, 1));

    feed(";shp;50 100 20 40 10 30;ehp;;sskystate;111 3 720 12:00 pm;eskystate;;sicons;01;eicons;"
         ";senemyhp;60 rat;eenemyhp;");
    EXPECT_EQ(bars->model().hp(), 50);
    EXPECT_EQ(bars->model().enemy_name(), "rat");
    EXPECT_EQ(bar->model().time_text(), "12:00 pm");
    EXPECT_EQ(bar->model().sky().minute(), 720);
    EXPECT_TRUE(bar->model().condition(1));
    feed(";sevent;kxpong;eevent;");
    EXPECT_EQ(bar->model().ping_count(), 1);
    feed(";tncombat;");
    EXPECT_EQ(bars->model().enemy_name(), "(no enemy)");

    // The settings: the sky view, the bars drawn and the display's height.
    cfg.set(setting::sky_bar, 0);
    EXPECT_FALSE(bar->sky_view()->IsShown());
    cfg.set(setting::enemy_hpbar_enable, 0);
    EXPECT_FALSE(bars->model().enemy_shown());
    EXPECT_EQ(bars->GetRect().height, 21);
    cfg.set(setting::status_bar, 0);
    EXPECT_FALSE(bar->IsShown());
    cfg.set(setting::status_bar, 1);
    EXPECT_TRUE(bar->IsShown());

    mw->session().close("Connection closed by server.");
    EXPECT_FALSE(bars->IsShown());
    EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(bars->model().hp(), -1);
    EXPECT_EQ(bar->model().ping_count(), 0);
    EXPECT_EQ(bar->model().time_text(), "");
    EXPECT_FALSE(bar->model().condition(1));

    cfg.set(setting::sky_bar, 1);
    cfg.set(setting::enemy_hpbar_enable, 1);
    cfg.detach_ui(&mw->settings());
}

// The automap takes its tags, moves between the main window and its own small window with the
// docking setting, hides when that window is closed, and is cleared by the end of the connection.
TEST_F(MainWindow, AutomapDocksUndocksAndIsClearedOnDisconnect) {
    DConfig& cfg = attach_configuration();
    vorn_automap_display* map = mw->parts().automap;
    vorn_automap_frame* frame = mw->parts().automap_frame;
    ASSERT_NE(map, nullptr);
    feed(";slogin;Ann;elogin;");
    cfg.set(setting::automap_display, 1);
    cfg.set(setting::automap_docked, 1);
    mw->layout();
    wxWindow* docked_parent =
        cfg.get(setting::current_layout) == 0
            ? static_cast<wxWindow*>(&mw->parts().main_text_window->text_control())
            : static_cast<wxWindow*>(mw);
    EXPECT_EQ(map->GetParent(), docked_parent);
    EXPECT_FALSE(frame->IsShown());
    EXPECT_TRUE(map->IsShown());
    EXPECT_EQ(map->GetSize(), wxSize(map->model().display_width(), map->model().display_height()));

    cfg.set(setting::automap_docked, 0);
    mw->layout();
    EXPECT_EQ(map->GetParent(), frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetClientSize(), map->GetSize());
    EXPECT_EQ(frame->GetTitle(), "Mire Vale Map");

    // Closing the small window switches the map off instead of destroying it; a second close
    // request (a window manager's late one) leaves it off.
    frame->Close();
    EXPECT_EQ(cfg.get(setting::automap_display), 0);
    EXPECT_FALSE(frame->IsShown());
    frame->Close();
    EXPECT_EQ(cfg.get(setting::automap_display), 0);
    cfg.set(setting::automap_display, 1);
    cfg.set(setting::automap_docked, 1);
    mw->layout();
    EXPECT_EQ(map->GetParent(), docked_parent);
    EXPECT_FALSE(frame->IsShown());

    feed(";sareaname;Mossbridge;eareaname;;scombat;;ecombat;;sdirs;on AF;edirs;");
    EXPECT_EQ(map->model().area_name(), "Mossbridge");
    EXPECT_TRUE(map->model().in_combat());
    EXPECT_EQ(map->model().exit_mask(), 5);
    feed(";smap;A;emap;");
    EXPECT_EQ(map->model().slide_y(), 2 * map->model().cell_size());
    mw->session().close("Connection closed by server.");
    EXPECT_EQ(map->model().area_name(), "");
    EXPECT_FALSE(map->model().in_combat());
    EXPECT_EQ(map->model().slide_y(), 0);
    cfg.detach_ui(&mw->settings());
}

// The group display stands in the left column ("Left Bottom": its bottom edge stays while the
// list changes) or over the main text's top-right corner ("Embedded"), follows its setting and is
// emptied by the end of the connection.
TEST_F(MainWindow, GroupDisplayInTheColumnAndOverTheText) {
    DConfig& cfg = attach_configuration();
    vorn_group_display* group = mw->parts().group_display;
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->IsShown());
    feed(";slogin;Ann;elogin;");
    cfg.set(setting::automap_display, 0);
    cfg.set(setting::group_status_display, 1);
    cfg.set(setting::current_layout, 2);
    mw->layout();
    EXPECT_EQ(group->GetParent(), mw);
    const layout_rect column = mw->placer().last_layout().group_display.rect;
    const int bottom = column.y + column.h;

    feed(";sgroup;100 120 50 60 80 90 Bob\n20 20 0 0 30 30 -Rex-;egroup;");
    group_model& m = group->model();
    ASSERT_EQ(m.members().size(), 2u);
    EXPECT_TRUE(group->IsShown());
    EXPECT_EQ(m.placement, group_in_column);
    EXPECT_EQ(group->GetRect(),
              wxRect(2, bottom - m.preferred_height(), column.w, m.preferred_height()));
    feed(";sgroup;1 1 1 1 1 1 Bob;egroup;");
    EXPECT_EQ(group->GetRect().GetBottom() + 1, bottom);
    EXPECT_EQ(group->GetSize().y, m.preferred_height());
    mw->layout();
    EXPECT_EQ(group->GetRect().GetBottom() + 1, bottom) << "the layout agrees";

    // Over the main text: in its top-right corner, as wide as the automap.
    cfg.set(setting::current_layout, 0);
    vorn_textctrl& pane = mw->parts().main_text_window->text_control();
    EXPECT_EQ(group->GetParent(), &pane);
    EXPECT_EQ(m.placement, group_in_text);
    const int aw = mw->parts().automap->GetSize().x;
    EXPECT_EQ(group->GetRect(),
              wxRect(pane.GetSize().x - aw - 2 * main_window_parts::automap_overlay_margin,
                     2 * main_window_parts::automap_overlay_margin, aw, m.preferred_height()));
    EXPECT_TRUE(group->IsShown());

    // "Off" hides it; switching it on again waits for the next message.
    cfg.set(setting::group_status_display, 0);
    EXPECT_FALSE(group->IsShown());
    cfg.set(setting::group_status_display, 2);
    EXPECT_FALSE(group->IsShown());
    feed(";sgroup;1 1 1 1 1 1 Bob;egroup;");
    EXPECT_TRUE(group->IsShown());
    feed(";sgroup;;egroup;");
    EXPECT_FALSE(group->IsShown());

    feed(";sgroup;1 1 1 1 1 1 Bob;egroup;");
    mw->session().close("Connection closed by server.");
    EXPECT_FALSE(group->IsShown());
    EXPECT_FALSE(m.has_members());
    cfg.set(setting::group_status_display, 1);
    cfg.detach_ui(&mw->settings());
}

// The background is painted behind the panels with the logo over it; a press one pixel inside
// the logo opens the web site (a stand-in browser here), a press on its edge does nothing.
TEST_F(MainWindow, LogoOpensTheWebSiteFromInsideOnly) {
    ASSERT_NE(mw->background().picture(), nullptr);
    EXPECT_EQ(mw->background().width() % background_picture::size_step, 0);
    ASSERT_TRUE(pump_until([&] { return mw->logo_rectangle().w > 0; }));
    const layout_rect logo = mw->logo_rectangle();

    const std::string bin = dir.path() + "/bin", args = dir.path() + "/args";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    test_support::write_file(bin + "/firefox",
                             "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + args + "'\n");
    ASSERT_EQ(chmod((bin + "/firefox").c_str(), 0700), 0);
    const std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);

    const auto press = [&](int x, int y) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(wxPoint(x, y));
        down.SetEventObject(mw);
        mw->GetEventHandler()->ProcessEvent(down);
    };
    press(logo.x, logo.y + logo.h / 2);
    wait_browser_launches(2000);
    EXPECT_EQ(test_support::read_file(args), "");
    EXPECT_EQ(shown().find("Opening the main Mire Vale web page"), std::string::npos);

    press(logo.x + 1, logo.y + logo.h / 2);
    wait_browser_launches(2000);
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_EQ(test_support::read_file(args), std::string("http://") + KESTREL_WEB_HOST + "/?kx\n");
    EXPECT_NE(shown().find("\n\nOpening the main Mire Vale web page in your browser...\n"),
              std::string::npos);
}

// The save-logfile handler writes the main window's text in the chosen format and says where.
TEST_F(MainWindow, SaveLogfileWritesTheMainTextAndSaysWhere) {
    const std::string text = "a line of the game\n";
    mw->process_socket_data(text.data(), (int)text.size());
    const std::string path = dir.path() + "/session.txt";
    mw->menu().save_logfile(path, log_format::plain_text);
    // Written on a worker while the window goes on; the message comes when it is done.
    const std::string saved = "\n\nPlain text log saved to file '" + path + "'.\n\n";
    // The fixture's loop leaves posted calls to the application.
    const auto posted = [&](const std::string& text) {
        return pump_until([&] {
            wxTheApp->ProcessPendingEvents();
            return shown().find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(posted(saved));
    EXPECT_NE(test_support::read_file(path).find("a line of the game\n"), std::string::npos);
    mw->menu().save_logfile("/dev/full", log_format::html);
    EXPECT_TRUE(posted("'/dev/full'.\nLogfile was not saved!\n\n"));
}

// The server's panel commands switch settings through the configuration and make panels blink.
TEST_F(MainWindow, ServerPanelCommandsSwitchAndFlash) {
    DConfig& cfg = attach_configuration();
    feed(";slogin;Ann;elogin;");
    cfg.set(setting::hpbar_enable, 0);
    feed(";sconfig;status_bar flash;econfig;");
    EXPECT_EQ(cfg.get(setting::hpbar_enable), 1);
    EXPECT_GT(mw->parts().status_display->get_flash_steps(), 0);
    EXPECT_TRUE(mw->parts().status_display->is_animating());

    cfg.set(setting::automap_display, 1);
    feed(";sconfig;automap disable;econfig;");
    EXPECT_EQ(cfg.get(setting::automap_display), 0);
    mw->placer().run_pending_layout();
    EXPECT_FALSE(mw->parts().automap->IsShown());
    feed(";sconfig;automap flash;econfig;");
    EXPECT_EQ(cfg.get(setting::automap_display), 1);
    EXPECT_GT(mw->parts().automap->get_flash_steps(), 0);
    feed(";sconfig;input_window flash;econfig;");
    EXPECT_GT(mw->parts().input_window->get_flash_steps(), 0);

    // A burst of commands that switch a panel off and on again lays out once, on the next tick,
    // and leaves the scrollback unwrapped, where each command used to lay out and rewrap it.
    cfg.set(setting::hint_button_enable, 1);
    mw->placer().run_pending_layout();
    vorn_text_model& model = mw->parts().main_text_window->text_control().model();
    const long layouts = mw->placer().layouts_done(), rewraps = model.rewrap_count();
    std::string burst;
    for (int i = 0; i < 200; i++)
        burst += i % 2 ? ";sconfig;hint_buttons enable;econfig;"
                       : ";sconfig;hint_buttons disable;econfig;";
    feed(burst);
    EXPECT_EQ(mw->placer().layouts_done(), layouts);
    EXPECT_EQ(cfg.get(setting::hint_button_enable), 1);
    EXPECT_TRUE(pump_until([&] { return mw->placer().layouts_done() == layouts + 1; }));
    EXPECT_EQ(model.rewrap_count(), rewraps);
    EXPECT_TRUE(mw->parts().buttons->hints().is_shown());
    cfg.detach_ui(&mw->settings());
}

// A loopback port nobody listens on: bound once by the kernel's choice, then released.
int unused_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(fd, (sockaddr*)&a, sizeof a);
    getsockname(fd, (sockaddr*)&a, &n);
    close(fd);
    return ntohs(a.sin_port);
}

// Every message of the client's own starts by bringing a held view down and resetting the
// colors: the tick's queued message and the connection attempt alike.
TEST_F(MainWindow, ClientMessagesBringAHeldViewDown) {
    vorn_main_window* text = mw->parts().main_text_window;
    for (int i = 0; i < 300; i++)
        text->add_text("scrollback line\n");
    text->refresh_text();
    const auto scroll_back = [&] {
        text->hold_if_following();
        text->half_page_up();
        ASSERT_FALSE(text->is_following());
    };

    scroll_back();
    text->set_ansi_codes(1, 0x31);
    mw->text().queue_message("from the updater\n");
    EXPECT_TRUE(pump_until([&] { return shown().find("from the updater") != std::string::npos; }));
    EXPECT_TRUE(text->is_following());
    EXPECT_NE(color_of("from the updater"), 0xFF5555) << "the colors were reset";

    scroll_back();
    mw->socket_connect(unused_port());
    EXPECT_TRUE(text->is_following());
    EXPECT_NE(shown().find("\n\nConnecting to server...\n"), std::string::npos);
}

// Text from the socket only marks the main text window: the tick that read it repaints the text
// control once and sets the scroll bar once, however many chunks came. The client's own messages
// still show at once.
TEST_F(MainWindow, ChunksOfOneTickCostOnePaint) {
    vorn_main_window* text = mw->parts().main_text_window;
    wxScrollBar& bar = text->scroll_bar();
    // The first tick's connection attempt is over once its first message is there (whatever
    // answers on the game port, the window must be left alone afterwards).
    ASSERT_TRUE(
        pump_until([&] { return shown().find("Connecting to server...") != std::string::npos; }));
    if (mw->session().connection().is_open())
        mw->session().close("Connection closed by the test.");

    std::string client_lines;
    for (int i = 0; i < 40; i++)
        client_lines += "a message of the client's own\n";
    ASSERT_TRUE(wait_for_paint(&text->text_control(), [&] {
        mw->text().write_main_text(client_lines.c_str());
        EXPECT_EQ(bar.GetRange(), text->core().scroll_bar_state().last)
            << "a client message waited for the tick";
    }));
    // Anything else the connection's end asked for is painted before counting starts.
    pump_for(std::chrono::milliseconds(5 * vorn_mw::main_tick_ms));

    paint_counter paints(&text->text_control());
    const int range_before = bar.GetRange();
    const std::string chunk = "\x1b[32mfive\nlines\x1b[0m\nof\ngame\ntext\n";
    constexpr int chunks = 25;
    for (int i = 0; i < chunks; i++)
        mw->process_socket_data(chunk.data(), (int)chunk.size());
    EXPECT_EQ(bar.GetRange(), range_before) << "a chunk set the scroll bar";
    EXPECT_EQ(text->core().received_text, 1);

    ASSERT_TRUE(pump_until([&] { return paints.count() > 0; })) << "the tick never repainted";
    EXPECT_EQ(bar.GetRange(), text->core().scroll_bar_state().last);
    EXPECT_GE(bar.GetRange() - range_before, 5 * chunks);
    EXPECT_EQ(text->core().received_text, 0);
    // Later ticks have nothing new to show: a second paint would be one too many.
    pump_for(std::chrono::milliseconds(5 * vorn_mw::main_tick_ms));
    EXPECT_EQ(paints.count(), 1);
}

// A custom-drawn panel and a block of buttons that count what they hear.
class counting_panel : public vorn_embedded_window {
  public:
    explicit counting_panel(wxWindow* parent)
        : vorn_embedded_window(parent, nullptr, wxID_ANY, "probe") {}
    void on_resize(bool) override {}
    void render(vorn_bitmap*) override {}
    void apply_fonts() override { fonts++; }
    void apply_themes() override { themes++; }
    int fonts = 0, themes = 0;
};

class counting_buttons : public vorn_transparent_window {
  public:
    using vorn_transparent_window::vorn_transparent_window;
    void show(bool) override {}
    void layout() override {}
    void render_faces() override {}
    void apply_fonts() override { fonts++; }
    void apply_themes() override { themes++; }
    int fonts = 0, themes = 0;
};

// Font and theme changes reach every panel on the main window's list, both kinds, once each; the
// main text window takes the new text font.
TEST_F(MainWindow, FontAndThemeChangesReachEveryPanel) {
    create_global_fonts();
    counting_panel* panel = new counting_panel(mw);
    counting_buttons buttons(mw);
    mw->settings().add_panel(panel);
    mw->settings().add_panel(&buttons);
    mw->settings().apply_fonts();
    mw->settings().apply_themes(false);
    EXPECT_EQ(panel->fonts, 1);
    EXPECT_EQ(panel->themes, 1);
    EXPECT_EQ(buttons.fonts, 1);
    EXPECT_EQ(buttons.themes, 1);

    const long rewraps = mw->parts().main_text_window->text_control().model().rewrap_count();
    text_font->SetPointSize(default_text_point_size + 3);
    mw->settings().apply_fonts();
    EXPECT_EQ(mw->parts().main_text_window->text_control().model().rewrap_count(), rewraps + 1);
    text_font->SetPointSize(default_text_point_size);
    mw->settings().apply_fonts();
    mw->settings().remove_panel(&buttons);
    mw->settings().remove_panel(panel);
}

} // namespace

namespace {

// A left press on a window, as the toolkit delivers it.
void press(wxWindow* w, wxEventType type = wxEVT_LEFT_DOWN) {
    wxMouseEvent e(type);
    e.SetEventObject(w);
    e.SetPosition(wxPoint(3, 3));
    w->GetEventHandler()->ProcessEvent(e);
}

} // namespace

// The three button groups follow the settings and the connection; a fired click sounds the tick;
// a hint's command from the server is never a client command.
TEST_F(MainWindow, ButtonGroupsFollowTheGameAndTheirClicksTick) {
    DConfig& cfg = attach_configuration();
    vorn_button_groups& groups = *mw->parts().buttons.get();
    feed(";slogin;Ann;elogin;");
    cfg.set(setting::direction_button_enable, 1);
    cfg.set(setting::hint_button_enable, 1);
    cfg.set(setting::fkey_button_display, 1);
    cfg.set(setting::local_echo, 1);
    int w = 0, h = 0;
    mw->GetClientSize(&w, &h);

    vorn_command_button* north = groups.directions().button(direction_pad_model::n);
    EXPECT_TRUE(north->IsShown());
    EXPECT_EQ(north->GetRect(), wxRect(w - 97 - 2 + 33, 2 + 33, 31, 31));
    EXPECT_FALSE(north->model().enabled());
    feed(";sdirs;on AR;edirs;");
    EXPECT_TRUE(north->model().enabled());
    EXPECT_TRUE(north->model().is_lit());
    EXPECT_FALSE(groups.directions().button(direction_pad_model::e)->model().is_lit());

    // Hints 1, 2 and 5: runs below the direction block.
    feed(";sb1;Look\nlook;eb1;;sb2;Quit\n//quit;eb2;;sb5;Debug\n//debuglevel 3;eb5;");
    EXPECT_EQ(groups.hints().button(0)->GetRect(), wxRect(w - 97 - 2, 134 + 16, 97, 26));
    EXPECT_EQ(groups.hints().button(1)->GetRect(), wxRect(w - 97 - 2, 134 + 49, 97, 26));
    EXPECT_EQ(groups.hints().button(4)->GetRect(), wxRect(w - 97 - 2, 134 + 98, 97, 26));
    EXPECT_FALSE(groups.hints().button(2)->IsShown());
    EXPECT_TRUE(groups.hints().button(4)->IsShown());

    // Function keys along the bottom, 41 x 41 in a row 46 high.
    feed(";sbf3;Cast fireball;ebf3;");
    vorn_fkey_button* f3 = groups.fkeys().button(2);
    EXPECT_TRUE(f3->IsShown());
    EXPECT_EQ(f3->GetRect().GetSize(), wxSize(41, 41));
    EXPECT_EQ(f3->GetRect().y, h - 46 + 3);
    EXPECT_TRUE(f3->model().is_active());

    // A press fires once and ticks; a double click is a press too.
    ASSERT_TRUE(audio.enabled());
    const int voices = audio.mixer().active_count();
    press(north);
    EXPECT_EQ(audio.mixer().active_count(), voices + 1);
    EXPECT_NE(shown().find(">north<"), std::string::npos);
    press(north, wxEVT_LEFT_UP);
    press(north, wxEVT_LEFT_DCLICK);
    EXPECT_EQ(audio.mixer().active_count(), voices + 2);

    // The server's "//quit" and "//debuglevel 3" are shown, but run nothing.
    press(groups.hints().button(1));
    press(groups.hints().button(4));
    EXPECT_NE(shown().find(">//quit<"), std::string::npos);
    EXPECT_NE(shown().find(">//debuglevel 3<"), std::string::npos);
    EXPECT_EQ(mw->get_exit_countdown().remaining(), 0);
    EXPECT_EQ(debug_level, 2);

    // The end of the connection: only Connect and Quit, the pad and the keys off.
    mw->session().close("Connection closed by server.");
    for (int i = 0; i < hint_column_model::count; i++)
        EXPECT_EQ(groups.hints().button(i)->IsShown(), i == 0 || i == 11) << i;
    EXPECT_EQ(groups.hints().button(0)->model().get_label(), "Connect");
    EXPECT_EQ(groups.hints().button(0)->GetRect().y, 134 + 16);
    EXPECT_EQ(groups.hints().button(11)->GetRect().y, 134 + 16 + 33 + 16);
    EXPECT_FALSE(north->model().enabled());
    EXPECT_FALSE(f3->model().is_active());
    press(north); // disabled: nothing fires
    EXPECT_EQ(audio.mixer().active_count(), voices + 4);

    cfg.set(setting::direction_button_enable, 0);
    EXPECT_FALSE(north->IsShown());
    cfg.set(setting::fkey_button_display, 0);
    EXPECT_FALSE(f3->IsShown());
    cfg.detach_ui(&mw->settings());
}

// The channel window shows while playing with the setting on; diverted text goes to its channel
// and "(all)", and to the main window only as the settings say; a reconnect ends a diversion.
TEST_F(MainWindow, ChannelWindowRoutesDivertedTextAndEndsWithTheConnection) {
    DConfig& cfg = attach_configuration();
    vorn_channel_window& channels = *mw->parts().channel_window.get();
    channel_model& model = channels.model();
    cfg.set(setting::channel_window_enable, 1);
    cfg.set(setting::channel_window_dupe, 0);
    EXPECT_FALSE(channels.placeholder_tab()->IsShown()) << "not before login";
    feed(";slogin;Ann;elogin;");
    EXPECT_TRUE(channels.placeholder_tab()->IsShown());
    EXPECT_EQ(channels.placeholder_tab()->GetPosition(),
              wxPoint(mw->placer().last_layout().channel_window.rect.x + 1, 1));

    auto channel_text = [&](const char* name) {
        if (!model.find(name))
            return std::string("(none)");
        // The channel's display carries its name.
        auto* display = static_cast<vorn_ansi_display*>(mw->FindWindow(wxString(name)));
        if (!display)
            return std::string("(no display)");
        return display->core().all_text();
    };

    feed(";schdiv;ooc;echdiv;Sable waves\n;tchudiv;");
    EXPECT_NE(channel_text("ooc").find("Sable waves\n"), std::string::npos);
    EXPECT_NE(channel_text("(all)").find("Sable waves\n"), std::string::npos);
    EXPECT_EQ(shown().find("Sable waves"), std::string::npos) << "duplicates are off";
    EXPECT_FALSE(channels.placeholder_tab()->IsShown());

    cfg.set(setting::channel_window_dupe, 1);
    feed(";schdiv;chat;echdiv;Bob: hi\n;tchudiv;after\n");
    EXPECT_NE(channel_text("chat").find("Bob: hi\n"), std::string::npos);
    EXPECT_NE(shown().find("Bob: hi\nafter\n"), std::string::npos);
    EXPECT_EQ(channel_text("chat").find("after"), std::string::npos);

    // A diversion left open when the connection ends does not take the next login's text.
    cfg.set(setting::channel_window_dupe, 0);
    feed(";schdiv;chat;echdiv;half");
    EXPECT_TRUE(mw->text().router().channel_divert_on());
    mw->session().close("Connection to server lost.");
    mw->socket_connect(1); // nothing listens on port 1: connecting, then closed again
    EXPECT_FALSE(mw->text().router().channel_divert_on());
    feed("Welcome back\n");
    EXPECT_NE(shown().find("Welcome back\n"), std::string::npos);
    EXPECT_EQ(channel_text("chat").find("Welcome back"), std::string::npos);

    // "//cclear" takes the tabs away after the event that asked for it.
    feed(";slogin;Ann;elogin;");
    wxWeakRef<wxWindow> ooc(mw->FindWindow("ooc"));
    ASSERT_TRUE(ooc);
    mw->process_command("//cclear", false);
    EXPECT_TRUE(ooc) << "destroyed while its event may still run";
    EXPECT_FALSE(ooc->IsShown());
    EXPECT_TRUE(channels.placeholder_tab()->IsShown());
    wxTheApp->ProcessPendingEvents();
    EXPECT_FALSE(ooc);
    cfg.set(setting::channel_window_enable, 0);
    EXPECT_FALSE(channels.placeholder_tab()->IsShown());
    cfg.detach_ui(&mw->settings());
}

namespace {

// Pop-ups through the main window: "window_create" makes the window, its bar button and its
// menu item; "append" text reaches the pane; the end of the connection takes them all away, the
// menu back to "Not Connected" and the text target back to the main text window, even in the
// middle of an "append".
TEST_F(MainWindow, PopupsTakeTheirTextAndEndWithTheConnection) {
    DConfig& cfg = attach_configuration();
    cfg.set(setting::popup_display, 1);
    wxMenuBar* bar = mw->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->FindMenu(popup_menu::title), wxNOT_FOUND);
    EXPECT_NE(bar->FindItem(110), nullptr);
    EXPECT_FALSE(bar->IsEnabled(110));

    feed(";slogin;Ann;elogin;");
    feed(";swindow_create;who\nWho is online\n40 20\nwho\n;ewindow_create;"
         ";swindow_create;R&D\nLab\n10 5\nrd\nmenuonly\n;ewindow_create;"
         ";swindow_create;x\tCtrl+Q\nAccel\n10 5\nx\n\n;ewindow_create;");
    vorn_popup_manager* popups = mw->parts().popups.get();
    ASSERT_NE(popups, nullptr);
    ASSERT_EQ(popups->lists().size(), 3);
    vorn_popup_button* who = popups->find_button("who");
    ASSERT_NE(who, nullptr);
    EXPECT_TRUE(who->IsShown());
    const layout_rect block = mw->placer().last_layout().popup_buttons.rect;
    EXPECT_EQ(who->GetPosition(), wxPoint(block.x + 4 + 43, block.y + 4)) << "second from left";
    EXPECT_EQ(bar->FindItem(110), nullptr);
    ASSERT_NE(bar->FindItem(111), nullptr);
    EXPECT_EQ(bar->FindItem(111)->GetItemLabel(), "&Reset Window Positions");
    // Labels show the names: no mnemonic, no accelerator; items are found by id.
    ASSERT_NE(bar->FindItem(95), nullptr);
    EXPECT_EQ(bar->FindItem(95)->GetItemLabelText(), "R&D");
    ASSERT_NE(bar->FindItem(96), nullptr);
    EXPECT_EQ(bar->FindItem(96)->GetItemLabel(), "x?Ctrl+Q");
    EXPECT_EQ(bar->FindItem(96)->GetAccel(), nullptr);
    wxMenu* menu = bar->GetMenu((size_t)bar->FindMenu(popup_menu::title));
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 96) << "the newest at the top";

    // The menu's items: a pop-up's opens it and takes the check mark; the reset puts it back.
    wxCommandEvent open_who(wxEVT_MENU, 94);
    mw->GetEventHandler()->ProcessEvent(open_who);
    vorn_popup_window* who_window = who->window();
    EXPECT_TRUE(who_window->IsShown());
    EXPECT_TRUE(bar->IsChecked(94));
    EXPECT_FALSE(bar->IsChecked(95));
    who_window->Move(300, 200);
    wxCommandEvent reset(wxEVT_MENU, 111);
    mw->GetEventHandler()->ProcessEvent(reset);
    EXPECT_EQ(who_window->GetPosition(), wxPoint(48, 48));
    mw->GetEventHandler()->ProcessEvent(open_who);
    EXPECT_FALSE(who_window->IsShown());
    EXPECT_FALSE(bar->IsChecked(94));

    // The server's "popup_buttons flash" reaches the bar's buttons only.
    feed(";sconfig;popup_buttons flash;econfig;");
    EXPECT_GT(who->get_flash_steps(), 0);
    EXPECT_EQ(popups->find_button("R&D")->get_flash_steps(), 0) << "menu-only";

    feed(";sappend;who;eappend;hello from who\n;tunappend;back in the room\n");
    vorn_ansi_display* pane = popups->find_display("who");
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(pane->core().all_text().find("hello from who\n"), std::string::npos);
    EXPECT_EQ(shown().find("hello from who"), std::string::npos);
    EXPECT_NE(shown().find("back in the room\n"), std::string::npos);

    // Connection lost in the middle of an append.
    wxWeakRef<wxWindow> window(popups->find_button("who")->window());
    feed(";sappend;who;eappend;half");
    EXPECT_EQ(mw->text().router().current_target(), pane);
    mw->session().close("Connection to server lost.");
    EXPECT_EQ(popups->lists().size(), 0);
    EXPECT_EQ(mw->text().router().current_target(), mw->parts().main_text_window);
    EXPECT_NE(bar->FindItem(110), nullptr);
    EXPECT_EQ(bar->FindItem(94), nullptr);
    feed("text after the disconnect\n");
    EXPECT_NE(shown().find("text after the disconnect\n"), std::string::npos);
    EXPECT_TRUE(pump_until([&] { return !window; }));
    // The place was kept for the next connection.
    EXPECT_EQ(cfg.popup_lookup("who").requested_w, 40);
    cfg.detach_ui(&mw->settings());
}

} // namespace
