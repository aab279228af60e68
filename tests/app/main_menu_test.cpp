// The main window's menu bar under a real toolkit: the tree as the toolkit holds it, the items'
// handlers, the confirmation dialogs shown modally, the font and color items and the web links.
#include "app/confirm_dialogs.h"
#include "app/main_menu.h"
#include "app/vorn_mw.h"
#include "audio/audio_engine.h"
#include "build_settings.h"
#include "config/dconfig.h"
#include "config/menu_ids.h"
#include "config/wx_config_fonts.h"
#include "hud/fonts.h"
#include "hud/vorn_font.h"
#include "panels/automap/vorn_automap.h"
#include "panels/channels/vorn_channel_window.h"
#include "tests/app/main_window_fixture.h"
#include "tests/audio/fake_audio_device.h"
#include "tests/support/process.h"
#include "text/color_schemes.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "util/browser.h"
#include "util/debug_log.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace {

namespace mi = menu_id;

// Menus holds a real main window on the unnamed configuration for each test; choose drives the
// menu handlers and item reads back how the toolkit holds an entry.
class Menus : public main_window_fixture {
  protected:
    // Order matters here: the shared fonts exist before anything is built. The defaults are
    // written before before_window, so a subclass's values land on top of them. The window is
    // built from the current character before the configuration is attached to it.
    void SetUp() override {
        create_global_fonts();
        DConfig& cfg = DConfig::get();
        // The unnamed configuration at its defaults, whatever an earlier test left.
        cfg.setup_default_config("");
        before_window(*cfg.current());
        open_window();
        attach_configuration();
    }
    // The configuration, the color scheme and the text font are shared across tests and outlive
    // the window, so each is put back after the window closes.
    void TearDown() override {
        close_window();
        DConfig::get().setup_default_config("");
        select_color_scheme(0);
        text_font->SetPointSize(default_text_point_size);
    }
    // Settings of the character before the window is built.
    virtual void before_window(char_cfg&) {}

    // Sends a menu command with the item's id through the main window's handler, as picking the
    // item would. The event does not set the item's check mark, so any mark seen afterwards was
    // set by the program's handlers.
    void choose(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(mw);
        mw->GetEventHandler()->ProcessEvent(event);
    }
    // FindItem searches every menu and submenu of the bar. It returns null for an unknown id,
    // which the tests dereference directly, so each id they pass must exist.
    wxMenuItem* item(int id) { return mw->GetMenuBar()->FindItem(id); }
};

// A character whose settings differ from the defaults wherever a mark can show it.
class MenusOfACharacter : public Menus {
  protected:
    // Runs between the defaults and open_window, so the menu marks are taken from these values
    // when the window is built.
    void before_window(char_cfg& c) override {
        using s = setting;
        // Traced into the expected tree: current_layout 0 marks Layout/Embedded (7),
        // group_status_display 2 marks Horizontal (20), current_background_theme 60 marks
        // Background Colors/Green (40), and theme_bg_setting 5 marks Maze3 (58).
        const std::pair<setting, int> values[] = {
            {s::current_layout, 0},
            {s::group_status_display, 2},
            {s::group_status_inverted_bars, 0},
            {s::sky_bar, 0},
            {s::enemy_hpbar_enable, 0},
            {s::channel_window_enable, 1},
            {s::channel_window_dupe, 0},
            {s::direction_button_enable, 1},
            {s::cmd_pushthrough, 1},
            {s::local_echo, 0},
            {s::keypad_walking, 0},
            {s::locking_scrollback_enable, 1},
            {s::url_hotlinking, 0},
            {s::current_theme, 2},
            {s::current_background_theme, 60},
            {s::theme_bg_setting, 5},
            {s::font_colors_setting, 2},
            {s::compact_mode, 1},
            {s::automap_display, 0},
            {s::automap_docked, 1},
            {s::reconnect_when_lost, 1},
        };
        // Written straight into the character's settings with operator[], not through the menu
        // setters, so nothing reacts until the window is built.
        for (const auto& v : values)
            c[v.first] = v.second;
    }
};

// One line per menu entry as the toolkit holds it: path, id, kind, check mark, enabled.
// Separators and submenus carry no id.
std::vector<std::string> read_back(wxMenu* menu, const std::string& path) {
    // Rows come out in menu order, and a submenu's rows follow its own row at once, so the result
    // compares against a flat list in order.
    std::vector<std::string> rows;
    for (wxMenuItem* m : menu->GetMenuItems()) {
        // An item carrying a help string adds an extra row, so the comparison fails as soon as any
        // entry gains one.
        if (!m->GetHelp().empty())
            rows.push_back(path + " has a help string");
        if (m->IsSeparator()) {
            // A separator has no label or id, so only its place in the path is recorded.
            rows.push_back(path + "/---");
            continue;
        }
        // GetItemLabel keeps the mnemonic markers, which is why the expected rows read "&Connect"
        // rather than "Connect".
        const std::string label = m->GetItemLabel().utf8_str().data();
        if (m->IsSubMenu()) {
            // The submenu's own row ends in " >", and its entries then take the extended path, as
            // in "&Preferences/Layout >" followed by "&Preferences/Layout/Embedded|7|radio|x".
            rows.push_back(path + "/" + label + " >");
            for (const std::string& r : read_back(m->GetSubMenu(), path + "/" + label))
                rows.push_back(r);
            continue;
        }
        // Any kind other than check or radio is reported as normal.
        const char* kind = m->GetKind() == wxITEM_CHECK   ? "check"
                           : m->GetKind() == wxITEM_RADIO ? "radio"
                                                          : "normal";
        std::string row = path + "/" + label + "|" + std::to_string(m->GetId()) + "|" + kind;
        // IsCheckable is true for both check and radio items, so both get "|x" or "|_". Normal
        // items get no mark field at all.
        if (m->IsCheckable())
            row += m->IsChecked() ? "|x" : "|_";
        // The disabled field is added only when the item is disabled, so an enabled row ends at
        // its kind or its mark.
        if (!m->IsEnabled())
            row += "|disabled";
        rows.push_back(row);
    }
    return rows;
}

// The whole tree against the design, with the marks of the character's settings.
TEST_F(MenusOfACharacter, TheToolkitHoldsTheDesignedTreeWithMarksFromTheSettings) {
    // Id 83 appears twice, once under &Maps and once under Online &Info. "Default
    // Color/Background|60|normal" is a single item whose label holds a slash, since no " >" row
    // precedes it. The map-size items are disabled because this character's automap_display is 0.
    const std::vector<std::string> expected = {
        "&File/&Connect|1|normal",
        "&File/&Disconnect|2|normal",
        "&File/---",
        "&File/&Save Logfile|3|normal",
        "&File/---",
        "&File/S&earch the Scrollback|115|normal",
        "&File/C&lear Scrollback|6|normal",
        "&File/---",
        "&File/Save and &Quit|4|normal",
        "&Preferences/Layout >",
        "&Preferences/Layout/Embedded|7|radio|x",
        "&Preferences/Layout/Left Top|8|radio|_",
        "&Preferences/Layout/Left Bottom|9|radio|_",
        "&Preferences/---",
        "&Preferences/Group Display >",
        "&Preferences/Group Display/Off|19|radio|_",
        "&Preferences/Group Display/Vertical|21|radio|_",
        "&Preferences/Group Display/Horizontal|20|radio|x",
        "&Preferences/Group Display/Bar Invert|22|check|_",
        "&Preferences/&Status Bar|14|check|x",
        "&Preferences/S&ky Bar|15|check|_",
        "&Preferences/HP Bar|16|check|x",
        "&Preferences/Enemy HP Bar|18|check|_",
        "&Preferences/E&xp Bar|17|check|x",
        "&Preferences/Show &Color Flash Events|25|check|x",
        "&Preferences/---",
        "&Preferences/Tabbed Channel &Window|23|check|x",
        "&Preferences/D&uplicate Channel Sends in Main Window|24|check|_",
        "&Preferences/---",
        "&Preferences/&Popup Buttons|10|check|x",
        "&Preferences/&Function Key Buttons|13|check|_",
        "&Preferences/&Direction Buttons|12|check|x",
        "&Preferences/&Hint Buttons|11|check|x",
        "&Preferences/---",
        "&Preferences/Select &Last Command|26|check|x",
        "&Preferences/&Enable Local Echo|28|check|_",
        "&Preferences/Command Separator|27|check|x",
        "&Preferences/Move Using &Number Pad|29|check|_",
        "&Preferences/---",
        "&Preferences/Main Scrollbar|30|check|x",
        "&Preferences/Locking Scrollback|31|check|x",
        "&Preferences/Split &View While Scrolled Back|87|check|x",
        "&Preferences/Enable URL Linking|32|check|_",
        "&Preferences/---",
        "&Preferences/Enable Sounds|34|check|x",
        "&Preferences/Speak &Game Text|5|check|_",
        "&Preferences/Reconnect When Lost|81|check|x",
        "&Preferences/Notify When Away|116|check|x",
        "&Preferences/---",
        "&Preferences/Use Default Preferences|35|normal",
        "&Themes/Button Colors >",
        "&Themes/Button Colors/Red|45|radio|x",
        "&Themes/Button Colors/Brown|46|radio|_",
        "&Themes/Button Colors/Yellow|47|radio|_",
        "&Themes/Button Colors/YGreen|48|radio|_",
        "&Themes/Button Colors/Green|49|radio|_",
        "&Themes/Button Colors/Cyan|50|radio|_",
        "&Themes/Button Colors/Blue|51|radio|_",
        "&Themes/Button Colors/Purple|52|radio|_",
        "&Themes/Button Colors/Grey|53|radio|_",
        "&Themes/Background Colors >",
        "&Themes/Background Colors/Red|36|radio|_",
        "&Themes/Background Colors/Brown|37|radio|_",
        "&Themes/Background Colors/Yellow|38|radio|_",
        "&Themes/Background Colors/YGreen|39|radio|_",
        "&Themes/Background Colors/Green|40|radio|x",
        "&Themes/Background Colors/Cyan|41|radio|_",
        "&Themes/Background Colors/Blue|42|radio|_",
        "&Themes/Background Colors/Purple|43|radio|_",
        "&Themes/Background Colors/Grey|44|radio|_",
        "&Themes/Background Styles >",
        "&Themes/Background Styles/None|54|radio|_",
        "&Themes/Background Styles/Solid|55|radio|_",
        "&Themes/Background Styles/Maze1|56|radio|_",
        "&Themes/Background Styles/Maze2|57|radio|_",
        "&Themes/Background Styles/Maze3|58|radio|x",
        "&Themes/Background Styles/Bubbles|59|radio|_",
        "&Themes/Default Color/Background|60|normal",
        "&Themes/---",
        "&Themes/Font Colors >",
        "&Themes/Font Colors/Default|61|radio|_",
        "&Themes/Font Colors/ZMud Font Colors|62|radio|x",
        "&Themes/Font Colors/GMud Font Colors|63|radio|_",
        "&Themes/Font Colors/Bright Font Colors|64|radio|_",
        "&Themes/Bigger Font|65|normal",
        "&Themes/Smaller Font|66|normal",
        "&Themes/Compact Font|33|check|x",
        "&Themes/---",
        "&Themes/Change &Font|67|normal",
        "&Themes/Change &Button Font|68|normal",
        "P&opups/Not Connected|110|normal|disabled",
        "&Maps/&Online Maps|83|normal",
        "&Maps/---",
        "&Maps/&Automap|69|check|_",
        "&Maps/Docked Map|70|check|x",
        "&Maps/---",
        "&Maps/Big Map|71|normal|disabled",
        "&Maps/Medium Map|72|normal|disabled",
        "&Maps/Small Map|73|normal|disabled",
        "&Maps/---",
        "&Maps/Increase Map Size|74|normal|disabled",
        "&Maps/Decrease Map Size|75|normal|disabled",
        "Online &Info/Mire Vale &Web Site|79|normal",
        "Online &Info/Player &Forums|80|normal",
        "Online &Info/&Help Search|82|normal",
        "Online &Info/---",
        "Online &Info/&Maps|83|normal",
        "Online &Info/&Quests|86|normal",
        "Online &Info/S&pells and Skills|85|normal",
        "Online &Info/&Shops and Stores|84|normal",
        "Online &Info/---",
        "Online &Info/Game &Rules|88|normal",
        "Online &Info/All &Commands|89|normal",
        "Online &Info/S&ocials|90|normal",
        "Online &Info/F.&A.Q.|91|normal",
        "Online &Info/---",
        "Online &Info/Recent Chan&ges|92|normal",
        "&Help/&Keyboard Shortcuts|76|normal",
        "&Help/&Basic Commands|77|normal",
        "&Help/&More Commands|78|normal",
        "&Help/---",
        "&Help/&About|93|normal",
    };
    wxMenuBar* bar = mw->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> rows;
    // Each top-level menu's own label becomes the root of its paths, so the rows read as
    // "&File/...".
    for (size_t i = 0; i < bar->GetMenuCount(); i++)
        for (const std::string& r :
             read_back(bar->GetMenu(i), std::string(bar->GetMenuLabel(i).utf8_str().data())))
            rows.push_back(r);
    // The vectors are compared whole, so an added, missing or reordered entry fails here, as does
    // a changed id, kind or mark.
    EXPECT_EQ(rows, expected);
    // File, Preferences, Themes, Popups, Maps, Online Info and Help make seven.
    EXPECT_EQ(bar->GetMenuCount(), 7u);
}

// Toggles and radio choices go through the setters; the marks follow, whether or not the
// setter sets them itself.
TEST_F(Menus, ItemsChangeTheirSettingAndTheirMarkFollows) {
    DConfig& cfg = DConfig::get();
    using s = setting;
    // Each pair is a check item's id and the setting its handler flips.
    const std::pair<int, setting> toggles[] = {
        {22, s::group_status_inverted_bars},
        {14, s::status_bar},
        {15, s::sky_bar},
        {16, s::hpbar_enable},
        {18, s::enemy_hpbar_enable},
        {17, s::exp_display},
        {25, s::colorflash_enable},
        {23, s::channel_window_enable},
        {24, s::channel_window_dupe},
        {10, s::popup_display},
        {13, s::fkey_button_display},
        {12, s::direction_button_enable},
        {11, s::hint_button_enable},
        {26, s::cmd_pushthrough},
        {28, s::local_echo},
        {27, s::cmd_separator},
        {29, s::keypad_walking},
        {30, s::mw_scrollbar_enable},
        {31, s::locking_scrollback_enable},
        {32, s::url_hotlinking},
        {33, s::compact_mode},
        {81, s::reconnect_when_lost},
        {116, s::notify_when_away},
    };
    // Each toggle is chosen twice, so both directions are checked and it ends where it began. For
    // example, 1 goes to 0 and then back to 1.
    for (const auto& t : toggles)
        for (int round = 0; round < 2; round++) {
            const int before = cfg.get(t.second);
            choose(t.first);
            // Any nonzero value must become 0, and 0 must become 1.
            EXPECT_EQ(cfg.get(t.second), before ? 0 : 1) << t.first;
            // The mark must agree with the stored setting after every choice, whoever set it.
            EXPECT_EQ(item(t.first)->IsChecked(), cfg.get(t.second) != 0) << t.first;
        }

    struct radio_case {
        int id;
        setting which;
        int value;
    };
    // The order moves each group away from its last choice before it is checked again: layout goes
    // 7, 9, 8 for the values 0, 2, 1, and group display goes 19, 20, 21 for 0, 2, 1.
    const radio_case radios[] = {
        {7, s::current_layout, 0},
        {9, s::current_layout, 2},
        {8, s::current_layout, 1},
        {19, s::group_status_display, 0},
        {20, s::group_status_display, 2},
        {21, s::group_status_display, 1},
        {46, s::current_theme, 40},
        {53, s::current_theme, 90},
        {38, s::current_background_theme, 0},
        {43, s::current_background_theme, 80},
        {58, s::theme_bg_setting, 5},
        {59, s::theme_bg_setting, 4},
        {54, s::theme_bg_setting, 0},
    };
    // Checking the chosen item's mark alone also catches a radio group that fails to move its mark
    // onto the chosen entry.
    for (const radio_case& r : radios) {
        choose(r.id);
        EXPECT_EQ(cfg.get(r.which), r.value) << r.id;
        EXPECT_TRUE(item(r.id)->IsChecked()) << r.id;
    }
    // Default colors sets theme 1, background theme 2 and style 3. Those values are marked by
    // Button Blue (51), Background Red (36) and Maze2 (57).
    choose(mi::default_colors);
    EXPECT_EQ(cfg.get(s::current_theme), 1);
    EXPECT_EQ(cfg.get(s::current_background_theme), 2);
    EXPECT_EQ(cfg.get(s::theme_bg_setting), 3);
    for (int id : {51, 36, 57})
        EXPECT_TRUE(item(id)->IsChecked()) << id;

    // Sounds switch the program's audio, not a character's setting.
    choose(mi::enable_sounds);
    // Sounds start on, so the first choice turns the program's audio off and the second turns it
    // back on. The second also checks that the fixture's audio engine follows.
    EXPECT_EQ(cfg.GetSystemAudio(), 0);
    EXPECT_FALSE(item(mi::enable_sounds)->IsChecked());
    choose(mi::enable_sounds);
    EXPECT_EQ(cfg.GetSystemAudio(), 1);
    EXPECT_TRUE(audio.enabled());

    // Back to the defaults: settings, marks and themes alike.
    choose(mi::hint_buttons);
    choose(mi::layout_embedded);
    choose(45);
    choose(mi::default_preferences);
    EXPECT_EQ(cfg.get(s::hint_button_enable), 1);
    EXPECT_TRUE(item(mi::hint_buttons)->IsChecked());
    // The default layout is 2, so Left Bottom (9) carries the mark rather than Embedded. Button
    // Blue (51) is marked again, replacing Red.
    EXPECT_EQ(cfg.get(s::current_layout), 2);
    EXPECT_TRUE(item(mi::layout_left_bottom)->IsChecked());
    EXPECT_TRUE(item(51)->IsChecked());
}

// The automap's item, its keyboard shortcut and the floating window's close button share one
// routine: the mark and the map-size items follow each. Docking a hidden map shows it.
TEST_F(Menus, AutomapItemsAndTheSizeItems) {
    DConfig& cfg = DConfig::get();
    // This counts the enabled items between big_map and decrease_map by id. It relies on those
    // five ids being contiguous, which they are in the tree: 71 to 75.
    const auto size_items_enabled = [&] {
        int enabled = 0;
        for (int id = mi::big_map; id <= mi::decrease_map; id++)
            enabled += item(id)->IsEnabled();
        return enabled;
    };
    // The unnamed configuration starts with the automap shown, so all five size items start
    // enabled.
    ASSERT_EQ(cfg.get(setting::automap_display), 1);
    EXPECT_EQ(size_items_enabled(), 5);
    choose(mi::automap);
    EXPECT_EQ(cfg.get(setting::automap_display), 0);
    EXPECT_FALSE(item(mi::automap)->IsChecked());
    EXPECT_EQ(size_items_enabled(), 0);

    // Control-M in the input line.
    wxKeyEvent down(wxEVT_KEY_DOWN);
    // Control-M in the input line goes through the same routine as the menu item. It shows the map
    // again and re-enables the size items.
    down.m_keyCode = 'M';
    down.m_controlDown = true;
    mw->parts().input_window->line_edit().key_down(down);
    EXPECT_EQ(cfg.get(setting::automap_display), 1);
    EXPECT_TRUE(item(mi::automap)->IsChecked());
    EXPECT_EQ(size_items_enabled(), 5);

    // Increase and decrease step from the current cell size: small 7 becomes 9 after increase, and
    // medium 11 becomes 9 after decrease. Big and medium set 15 and 11 outright.
    const struct {
        int id, cell;
    } sizes[] = {{mi::big_map, 15},
                 {mi::small_map, 7},
                 {mi::increase_map, 9},
                 {mi::medium_map, 11},
                 {mi::decrease_map, 9}};
    for (const auto& sz : sizes) {
        choose(sz.id);
        // The map's model and the stored setting must both carry the new cell size.
        EXPECT_EQ(mw->parts().automap->model().cell_size(), sz.cell) << sz.id;
        EXPECT_EQ(cfg.get(setting::automap_size), sz.cell) << sz.id;
    }

    // The map is hidden first so the docking choice below can be seen to show it.
    choose(mi::automap);
    ASSERT_EQ(cfg.get(setting::automap_display), 0);
    const int docked = cfg.get(setting::automap_docked);
    // Docking flips the docked setting and also turns the map on, so its mark and the size items
    // come back.
    choose(mi::docked_map);
    EXPECT_EQ(cfg.get(setting::automap_display), 1);
    EXPECT_TRUE(item(mi::automap)->IsChecked());
    EXPECT_EQ(cfg.get(setting::automap_docked), docked ? 0 : 1);
    EXPECT_EQ(item(mi::docked_map)->IsChecked(), !docked);
    // When the map was docked before the choice, it is now undocked and lives in its own floating
    // frame. Otherwise it has left that frame.
    EXPECT_EQ(mw->parts().automap->GetParent() == mw->parts().automap_frame, docked != 0);
    EXPECT_EQ(size_items_enabled(), 5);
    // A second choice restores the original docked value.
    choose(mi::docked_map);
    EXPECT_EQ(cfg.get(setting::automap_docked), docked);
}

// Presses a button of a dialog once it shows, from a timer (which runs inside the modal loop),
// and notes where the dialog was. A dialog that never shows is given up after a while.
class button_presser {
  public:
    // The 20 ms timer starts before the dialog is shown, since show_centred blocks in the modal
    // loop and only timers run meanwhile.
    button_presser(const wxString& title, int button) : title(title), button(button) {
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
        timer.Start(20);
    }
    bool pressed = false;
    wxPoint position;
    wxString text;

  private:
    // Looks among the top-level windows for a shown modal dialog with this title. Its position and
    // the label of its last static text are noted before pressing.
    void tick() {
        for (wxWindow* w : wxTopLevelWindows) {
            wxDialog* d = wxDynamicCast(w, wxDialog);
            if (!d || !d->IsShown() || d->GetTitle() != title || !d->IsModal())
                continue;
            position = d->GetPosition();
            for (wxWindow* child : d->GetChildren())
                if (wxStaticText* t = wxDynamicCast(child, wxStaticText))
                    text = t->GetLabel();
            // If the dialog shows without the button, this tick gives up the search. The timer
            // keeps running and the tick count keeps rising.
            wxWindow* b = d->FindWindow(button);
            if (!b)
                break;
            // The timer stops before the press, so a later tick cannot press the button again.
            timer.Stop();
            pressed = true;
            wxCommandEvent click(wxEVT_BUTTON, button);
            click.SetEventObject(b);
            // The click goes through the button's own handler, which ends the modal loop with that
            // button's answer.
            b->GetEventHandler()->ProcessEvent(click);
            return;
        }
        // 500 ticks at 20 ms is ten seconds. Ending every modal dialog with wxID_ABORT lets
        // show_centred return, while pressed stays false so the test reports the dialog as never
        // shown.
        if (++ticks > 500) { // ten seconds
            timer.Stop();
            for (wxWindow* w : wxTopLevelWindows)
                if (wxDialog* d = wxDynamicCast(w, wxDialog))
                    if (d->IsModal())
                        d->EndModal(wxID_ABORT);
        }
    }
    wxTimer timer;
    wxString title;
    int button;
    int ticks = 0;
};

// Each dialog: its title, text and buttons as the toolkit shows them, centred over the main
// window; each button ends it with its answer, logging its handler, and leaves it hidden.
TEST_F(Menus, ConfirmationDialogsShowCentredAndAnswerWithTheirButtons) {
    struct dialog_case {
        confirm_dialog which;
        const char* title;
        const char* text;
        std::vector<std::pair<int, const char*>> buttons; // id, label
        std::vector<const char*> handlers;                // in the buttons' order
    };
    // Each case lists its buttons in the order the handlers below are logged.
    const dialog_case cases[] = {
        {confirm_dialog::save_quit,
         "Save and Leave Mire Vale?",
         "Log off and save your character?",
         {{wxID_OK, "&Save and Quit"}, {wxID_CANCEL, "&Cancel"}},
         {"vorn_save_quit_dialog::save_quit_handler()", "vorn_save_quit_dialog::cancel_handler()"}},
        {confirm_dialog::pgm_exit,
         "Logoff Warning",
         "You are currently connected to the game.\n\nLog off and save your character?",
         {{wxID_OK, "&Logoff"}, {wxID_NO, "&Exit Program"}, {wxID_CANCEL, "&Cancel"}},
         {"vorn_pgm_exit_dialog::logoff_handler()", "vorn_pgm_exit_dialog::exit_handler()",
          "vorn_pgm_exit_dialog::cancel_handler()"}},
        {confirm_dialog::disconnect,
         "Disconnect Warning",
         "You are currently connected to the game.\n\nIf possible, you should 'recall' and "
         "'quit'\nto log off your character instead of disconnecting.\nOtherwise, your "
         "character may be stranded in\nthe game world without you controlling it.\n\nTo try to "
         "log off the game, click the 'Logoff' button.\nIf you really just want to disconnect, "
         "click 'Disconnect'.",
         {{wxID_OK, "&Logoff"}, {wxID_NO, "&Disconnect"}, {wxID_CANCEL, "&Cancel"}},
         {"vorn_disconnect_dialog::logoff_handler()",
          "vorn_disconnect_dialog::disconnect_handler()",
          "vorn_disconnect_dialog::cancel_handler()"}},
        {confirm_dialog::newbie_disconnect,
         "Disconnect Warning",
         "If you disconnect now, your new character may be lost!\n\nAre you sure?",
         {{wxID_OK, "&Disconnect"}, {wxID_CANCEL, "&Cancel"}},
         {"vorn_newbie_disconnect_dialog::disconnect_handler()",
          "vorn_newbie_disconnect_dialog::cancel_handler()"}},
        {confirm_dialog::newbie_quit,
         "Quit Mire Vale?",
         "Your new character is not yet fully created.\nIf you quit now, your work may be "
         "lost.\n\nAre you sure?",
         {{wxID_OK, "&Quit"}, {wxID_CANCEL, "&Cancel"}},
         {"vorn_newbie_quit_dialog::quit_handler()", "vorn_newbie_quit_dialog::cancel_handler()"}},
    };
    // OK, No and Cancel map to these answers in this order, as used below.
    const confirm_button answers[] = {confirm_button::ok, confirm_button::no,
                                      confirm_button::cancel};
    for (const dialog_case& c : cases) {
        // The same dialog object is shown once for each of its buttons. It must start hidden, and
        // it must be hidden again after each answer.
        vorn_confirm_dialog& dialog = mw->menu().dialogs().get(c.which);
        EXPECT_EQ(dialog.GetParent(), mw) << c.title;
        EXPECT_FALSE(dialog.IsShown()) << c.title << ": created hidden";
        for (size_t i = 0; i < c.buttons.size(); i++) {
            const int id = c.buttons[i].first;
            wxWindow* b = dialog.FindWindow(id);
            ASSERT_NE(b, nullptr) << c.title << " " << id;
            EXPECT_EQ(b->GetLabel(), wxString::FromUTF8(c.buttons[i].second)) << c.title;

            // The presser must exist before show_centred, since nothing after that line runs until
            // the dialog closes.
            button_presser press(c.title, id);
            const confirm_button answer = dialog.show_centred(mw);
            ASSERT_TRUE(press.pressed) << c.title << ": never shown";
            // A button other than OK or No is taken as Cancel.
            const confirm_button expected = id == wxID_OK   ? answers[0]
                                            : id == wxID_NO ? answers[1]
                                                            : answers[2];
            EXPECT_EQ(answer, expected) << c.title << " " << id;
            EXPECT_FALSE(dialog.IsShown()) << c.title;
            EXPECT_EQ(press.text, wxString::FromUTF8(c.text)) << c.title;
            const wxPoint at = mw->GetPosition();
            const wxSize outer = mw->GetSize(), own = dialog.GetSize();
            // Centred over the main window by integer halves. For example, a 800×600 window at
            // (100,50) with a 300×200 dialog gives (350,250).
            EXPECT_EQ(press.position, wxPoint(at.x + (outer.GetWidth() - own.GetWidth()) / 2,
                                              at.y + (outer.GetHeight() - own.GetHeight()) / 2))
                << c.title;
            // The newline after the handler's name keeps one handler's name from matching as a
            // prefix of another's.
            EXPECT_NE(log().find(std::string(c.handlers[i]) + "\n"), std::string::npos)
                << c.handlers[i];
        }
        // No dialog has a Yes button, and two-button dialogs have no No button either.
        EXPECT_EQ(dialog.FindWindow(wxID_YES), nullptr);
        if (c.buttons.size() == 2) {
            EXPECT_EQ(dialog.FindWindow(wxID_NO), nullptr) << c.title;
        }
    }
}

// Bigger and Smaller step the text font between 3 and 150 points, as the keys do; the font
// dialogs' choices are held to the sizes the configuration keeps.
TEST_F(Menus, FontSizesStayWithinWhatTheConfigurationKeeps) {
    DConfig& cfg = DConfig::get();
    struct step {
        int size, id, expected;
    };
    // Each step starts from its own size: 8 becomes 9 going up and 4 becomes 3 going down, while 3
    // stays at 3 and 150 stays at 150 at the limits.
    const step steps[] = {
        {8, mi::bigger_font, 9},     {4, mi::smaller_font, 3},    {3, mi::smaller_font, 3},
        {149, mi::bigger_font, 150}, {150, mi::bigger_font, 150}, {150, mi::smaller_font, 149},
    };
    for (const step& s : steps) {
        text_font->SetPointSize(s.size);
        // The configuration is given the same starting size as the font, so the step is taken from
        // a size both agree on.
        cfg.capture_text_font("", s.size);
        choose(s.id);
        EXPECT_EQ(text_font->GetPointSize(), s.expected) << s.size << " " << s.id;
        EXPECT_EQ(cfg.get_font_size(), s.expected) << s.size << " " << s.id;
    }

    text_font->SetPointSize(8);
    wxFont huge(*text_font);
    huge.SetPointSize(400);
    // A chosen size of 400 is held to 150 in the font, in the configuration and in the input
    // line's font alike.
    mw->menu().apply_chosen_text_font(huge);
    EXPECT_EQ(text_font->GetPointSize(), 150);
    EXPECT_EQ(cfg.get_font_size(), 150);
    EXPECT_EQ(mw->parts().input_window->line_edit().GetFont().GetPointSize(), 150);

    wxFont buttons(*small_font);
    buttons.SetPointSize(11);
    buttons.SetWeight(wxFONTWEIGHT_BOLD);
    mw->menu().apply_chosen_button_font(buttons);
    EXPECT_EQ(small_font->GetPointSize(), 11);
    // The panel font follows the button font two points larger: 11 gives 13, and 300 is held to
    // 150, which gives 152.
    EXPECT_EQ(panel_font->GetPointSize(), 13);
    EXPECT_EQ(small_font->GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(cfg.get_button_font_size(), 11);
    buttons.SetPointSize(300);
    mw->menu().apply_chosen_button_font(buttons);
    EXPECT_EQ(small_font->GetPointSize(), 150);
    EXPECT_EQ(panel_font->GetPointSize(), 152);
    EXPECT_EQ(cfg.get_button_font_size(), 150);
    // TearDown resets only the text font, so the button and panel fonts are put back here.
    small_font->SetPointSize(6);
    panel_font->SetPointSize(8);
}

// Each scheme says so and colors only the text that comes after it.
TEST_F(Menus, FontColorsRecolorOnlyNewText) {
    DConfig& cfg = DConfig::get();
    struct scheme_case {
        int id, setting, red;
        const char* word;
    };
    // Each case gives the item, the font_colors_setting value it stores, the red that ESC[31m then
    // produces, and the word its message uses.
    const scheme_case cases[] = {
        {mi::font_colors_zmud, 2, 0x800000, "ZMud-style"},
        {mi::font_colors_bright, 1, 0xCC0000, "bright"},
        {mi::font_colors_gmud, 3, 0x800000, "GMud-style"},
        {mi::font_colors_default, 0, 0xAA0000, "default"},
    };
    // This line arrives before any scheme is chosen, so it keeps the first red, 0xAA0000, through
    // every change that follows.
    feed("\x1b[31mred at the start\n");
    ASSERT_EQ(color_of("red at the start"), 0xAA0000);
    int n = 0;
    for (const scheme_case& c : cases) {
        choose(c.id);
        EXPECT_EQ(cfg.get(setting::font_colors_setting), c.setting) << c.word;
        EXPECT_TRUE(item(c.id)->IsChecked()) << c.word;
        // Each choice writes its own notice, surrounded by blank lines, into the main text window.
        EXPECT_NE(shown().find(std::string("\n\nFuture text will now use ") + c.word +
                               " ansi colors.\n\n"),
                  std::string::npos)
            << c.word;
        const std::string line = "red line " + std::to_string(++n);
        // Only text fed after the choice takes the new red: 0x800000 for the second and third
        // schemes and 0xCC0000 for the bright one.
        feed("\x1b[31m" + line + "\n");
        EXPECT_EQ(color_of(line), c.red) << c.word;
        EXPECT_EQ(color_of("red at the start"), 0xAA0000) << c.word;
    }
}

// A web link starts the browser with its address and says so; a browser that fails at once
// leaves the advice to go there by hand.
TEST_F(Menus, WebLinksStartTheBrowserOrSayWhereToGo) {
    // A fake browser script in a private bin directory appends each argument as a line to the args
    // file. It then exits with the given code.
    const std::string bin = dir.path() + "/bin", args = dir.path() + "/args";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const auto browser = [&](int code) {
        test_support::write_file(bin + "/firefox", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + args +
                                                       "'\nexit " + std::to_string(code) + "\n");
        ASSERT_EQ(chmod((bin + "/firefox").c_str(), 0700), 0);
    };
    const std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
    // Putting the private bin first makes the fake script the browser that is found. The real PATH
    // is kept and put back afterwards.
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);

    browser(0);
    choose(mi::quests);
    // The launch happens away from the menu handler, so the test waits for it before reading the
    // args file.
    wait_browser_launches(5000);
    EXPECT_EQ(test_support::read_file(args),
              std::string("http://") + KESTREL_WEB_HOST + "/quests?kx\n");
    EXPECT_NE(shown().find("\n\nOpening the Mire Vale Quest Guides in your web browser...\n"),
              std::string::npos);

    // The script now exits with 1, so the launch fails. The advice to open the address by hand may
    // appear only after the loop has run, hence pump_until.
    browser(1);
    choose(mi::rules);
    const std::string url = std::string("http://") + KESTREL_HELP_HOST + ":" +
                            std::to_string(KESTREL_HELP_PORT) + "/rules";
    EXPECT_TRUE(pump_until([&] {
        return shown().find("Sorry, but I can't seem invoke the FireFox browser.  This is the only "
                            "browser I currently trust.\nYou can try to get to the link manually "
                            "by going to:\n\n" +
                            url + "\n\n") != std::string::npos;
    })) << shown();
    setenv("PATH", saved_path.c_str(), 1);
    // The failed launch was still handed its address, so the args file now holds both addresses in
    // order.
    EXPECT_EQ(test_support::read_file(args),
              std::string("http://") + KESTREL_WEB_HOST + "/quests?kx\n" + url + "\n");
}

// The File and Help items that only write into the main text window.
TEST_F(Menus, ScreensOfTheFileAndHelpItems) {
    struct screen_case {
        int id;
        const char* text;
    };
    const screen_case cases[] = {
        {mi::disconnect, "\nYou are not connected to the server.\n"},
        {mi::keyboard_shortcuts, "\nKeyboard controls you can use with this client:\n"},
        {mi::basic_commands, "\nYou must be connected to the server to view the in-game help."},
        {mi::more_commands, "\n(The on-line help is the same, you could try there instead.)"},
        {mi::about, "\nMire Vale Client Version: 1.095-gtk-rc4"},
    };
    // Clearing first leaves only the cleared notice, so the text found next comes from that item
    // alone.
    for (const screen_case& c : cases) {
        choose(mi::clear_scrollback);
        // The cleared notice is the whole content of the pane, exactly.
        EXPECT_EQ(shown(), "\n\n\nScrollback cleared.\n\n");
        choose(c.id);
        EXPECT_NE(shown().find(c.text), std::string::npos) << c.id << ": " << shown();
    }
}

// Once an exit is on its way, another close request neither asks again nor puts it off.
TEST_F(Menus, CloseDuringAnExitLeavesTheExitAlone) {
    // Close(false) is vetoed and starts the exit countdown at its full length.
    EXPECT_FALSE(mw->Close(false));
    EXPECT_EQ(mw->get_exit_countdown().remaining(), exit_countdown::ticks_on_request);
    // Waits until at least two ticks have passed, so the countdown has begun and the exit has been
    // asked about.
    EXPECT_TRUE(pump_until([&] {
        return mw->get_exit_countdown().remaining() < exit_countdown::ticks_on_request - 1;
    }));
    const int left = mw->get_exit_countdown().remaining();
    const size_t asked = log().find("vorn_mw::verify_program_exit()\n");
    ASSERT_NE(asked, std::string::npos);
    // A second close is vetoed again. The countdown does not go back up, and the exit is not asked
    // about a second time.
    EXPECT_FALSE(mw->Close(false));
    EXPECT_LE(mw->get_exit_countdown().remaining(), left);
    EXPECT_EQ(log().find("vorn_mw::verify_program_exit()\n", asked + 1), std::string::npos);
}

// Clearing the scrollback also removes every channel tab.
TEST_F(Menus, ClearScrollbackRemovesTheChannelTabs) {
    DConfig& cfg = DConfig::get();
    // The channel window is switched on before any channel text arrives, so the ooc channel gets a
    // tab.
    cfg.set(setting::channel_window_enable, 1);
    feed(";slogin;Ann;elogin;");
    feed(";schdiv;ooc;echdiv;Sable waves\n;tchudiv;game text\n");
    channel_model& channels = mw->parts().channel_window->model();
    ASSERT_NE(channels.find("ooc"), nullptr);
    // Clear Scrollback removes the channel tab along with the main text. Only the cleared notice
    // is left in the pane.
    choose(mi::clear_scrollback);
    EXPECT_EQ(channels.find("ooc"), nullptr);
    EXPECT_EQ(shown(), "\n\n\nScrollback cleared.\n\n");
}

} // namespace
