// The pop-up windows under a real toolkit: creation hidden at the designed size, opening and
// closing with their lines to the server, the menu calls, saved places, the reset, the cap, and
// windows that go away inside their own button's click.
#include "hud/fonts.h"
#include "panels/popups/vorn_popups.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_panel_host.h"
#include "tests/support/widget_fixture.h"
#include "text/vorn_ansi_display.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <wx/weakref.h>

namespace {

// Every menu call as a short word.
class recording_menu : public popup_menu_ops {
  public:
    void add_popup_menu_item(int id, const std::string& label) override {
        calls.push_back("add " + std::to_string(id) + " " + label);
    }
    void set_popup_check(int id, bool on) override {
        calls.push_back("check " + std::to_string(id) + (on ? " on" : " off"));
    }
    void reset_popup_menu() override { calls.push_back("reset"); }
    std::vector<std::string> take() {
        std::vector<std::string> r;
        r.swap(calls);
        return r;
    }
    std::vector<std::string> calls;
};

using strings = std::vector<std::string>;

class Popups : public widget_fixture {
  protected:
    void SetUp() override {
        create_global_fonts();
        frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
        manager.reset(new vorn_popup_manager(frame, &host, &menu, actions()));
        manager->set_geometry(0, 500, 800, 46);
    }
    void TearDown() override {
        manager.reset();
        EXPECT_TRUE(destroy_and_wait(frame));
    }

    popup_actions actions() {
        popup_actions a;
        a.run_command = [this](const char* line, bool echo, command_origin origin) {
            sent.push_back(std::string(line) + (echo ? " +echo" : "") +
                           (origin == command_origin::server ? "" : " (client)"));
            if (on_command)
                on_command(line);
        };
        a.lookup_geometry = [this](const char* name) {
            auto it = records.find(name);
            if (it != records.end())
                return it->second;
            popup_geometry fresh;
            fresh.name = name;
            return fresh;
        };
        a.store_geometry = [this](const popup_geometry& g) { records[g.name] = g; };
        a.display_gone = [this](vorn_ansi_display* d) { gone.push_back(d); };
        a.click_sound = [this] { ticks++; };
        return a;
    }
    void create(const std::string& definition) { manager->window_create(definition.c_str()); }
    vorn_popup_window* window(const char* name) {
        vorn_popup_button* b = manager->find_button(name);
        return b ? b->window() : nullptr;
    }
    // The pane's character cell.
    static wxSize cell(vorn_popup_window* w) {
        const vorn_text_model& m = w->display().text_control().model();
        return {m.char_width()['M'], m.line_height()};
    }

    test_panel_host host;
    wxFrame* frame = nullptr;
    recording_menu menu;
    std::unique_ptr<vorn_popup_manager> manager;
    strings sent;
    std::function<void(const std::string&)> on_command;
    std::map<std::string, popup_geometry> records;
    std::vector<vorn_ansi_display*> gone;
    int ticks = 0;
};

// A press of the mouse's left button on window, as the toolkit delivers it.
void press(wxWindow* window) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(down);
}

TEST_F(Popups, EveryFiredClickOfABarButtonTicks) {
    create("who\nWho\n10 5\nwho\n\n");
    vorn_popup_button* button = manager->find_button("who");
    ASSERT_NE(button, nullptr);
    press(button);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "kxlwindow open who");
    EXPECT_EQ(ticks, 1);
    press(button);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(window("who")->IsShown());
}

TEST_F(Popups, CreatedHiddenThenOpenedAndClosedWithTheirLinesToTheServer) {
    create("who\nWho is online\n40 20\nwho\n\n");
    vorn_popup_window* w = window("who");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->IsShown()) << "the definition alone never opens a window";
    const wxSize c = cell(w);
    ASSERT_GT(c.x, 0);
    ASSERT_GT(c.y, 0);
    EXPECT_EQ(w->GetClientSize(), wxSize(40 * c.x, 20 * c.y + c.y / 2));
    EXPECT_EQ(w->GetTitle(), "Who is online");
    EXPECT_EQ(w->GetName(), "popup window Who is online");
    EXPECT_EQ(w->display().GetName(), "popup window Who is online display");
    EXPECT_TRUE(w->display().text_control().model().top_anchored);
    EXPECT_TRUE(w->display().never_hold);
    EXPECT_EQ(records["who"].requested_w, 40);
    EXPECT_EQ(records["who"].requested_h, 20);
    EXPECT_EQ(w->GetPosition(), wxPoint(48, 48));
    EXPECT_EQ(menu.take(), (strings{"add 94 who"}));
    vorn_popup_button* b = manager->find_button("who");
    EXPECT_TRUE(b->IsShown());
    EXPECT_EQ(b->GetRect(), wxRect(4, 504, 39, 39));

    // Again, with another size: nothing changes.
    create("who\nOther\n10 10\nother\n\n");
    EXPECT_EQ(window("who"), w);
    EXPECT_EQ(w->GetClientSize(), wxSize(40 * c.x, 20 * c.y + c.y / 2));
    EXPECT_TRUE(menu.take().empty());
    EXPECT_EQ(manager->lists().size(), 1);

    // Both lines carry the server's text: sent as the server's, without echo.
    ASSERT_TRUE(wait_for_paint(&w->display(), [this] { manager->toggle_popup(1); }));
    EXPECT_EQ(sent, (strings{"kxlwindow open who", "who"}));
    EXPECT_TRUE(w->IsShown());
    EXPECT_EQ(menu.take(), (strings{"check 94 on"}));
    EXPECT_EQ(b->model().state.image_state, image_button_state::pressed);

    // The title bar's close button closes; the window stays for the next opening.
    sent.clear();
    wxWeakRef<wxWindow> alive(w);
    EXPECT_TRUE(w->Close());
    pump_for(std::chrono::milliseconds(50)); // a destroyed window would be deleted at idle time
    ASSERT_TRUE(alive);
    EXPECT_FALSE(w->IsShown());
    EXPECT_EQ(sent, (strings{"kxlwindow close who"}));
    EXPECT_EQ(menu.take(), (strings{"check 94 off"}));
    EXPECT_EQ(b->model().state.image_state, image_button_state::released);
}

TEST_F(Popups, HotKeysAndMenuItemsFindTheirPopupsAndFlagsApply) {
    create("who\nWho\n10 5\nwho\n\n");
    create("eq\nEquipment\n10 5\neq\nmenuonly nowrap\n");
    create("map\nMap\n10 5\nmap\nnoscroll\n");
    EXPECT_FALSE(manager->find_button("eq")->IsShown());
    EXPECT_FALSE(window("eq")->display().text_control().model().wrap_enabled);
    EXPECT_TRUE(window("who")->display().text_control().model().wrap_enabled);
    EXPECT_FALSE(window("map")->display().scrollbar_is_shown());
    EXPECT_TRUE(window("who")->display().scrollbar_is_shown());
    // The newest bar button is leftmost.
    EXPECT_EQ(manager->find_button("map")->GetPosition(), wxPoint(4, 504));
    EXPECT_EQ(manager->find_button("who")->GetPosition(), wxPoint(47, 504));

    const char* order[] = {"map", "who", "eq"};
    for (int k = 1; k <= 3; k++) {
        sent.clear();
        manager->toggle_popup(k);
        EXPECT_EQ(sent[0], std::string("kxlwindow open ") + order[k - 1]) << k;
    }
    sent.clear();
    manager->toggle_popup(4);
    manager->toggle_popup(0);
    EXPECT_TRUE(sent.empty());
    manager->toggle_menu_item(95); // eq's item
    EXPECT_EQ(sent, (strings{"kxlwindow close eq"}));
    EXPECT_FALSE(window("eq")->IsShown());
}

TEST_F(Popups, SavedPlacesComeBackAndWindowsOffTheDisplayReturnOnOpening) {
    log_capture log(2);
    popup_geometry saved;
    saved.name = "who";
    saved.x = -500;
    saved.y = 60;
    saved.width = 300;
    saved.height = 200;
    records["who"] = saved;
    create("who\nWho\n40 20\nwho\n\n");
    vorn_popup_window* w = window("who");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetSize(), wxSize(300, 200));
    EXPECT_EQ(w->GetPosition(), wxPoint(-500, 60));

    manager->toggle_popup(1);
    EXPECT_EQ(w->GetPosition(), wxPoint(48, 60));
    EXPECT_NE(log.text().find("Warning in vorn_popup_button::toggle_state(), X value -500 too "
                              "near display edge"),
              std::string::npos)
        << log.text();
    manager->store_all();
    EXPECT_EQ(records["who"].x, 48);
    EXPECT_EQ(records["who"].width, 300);

    w->Move(200, 100);
    manager->reset_positions();
    const wxSize c = cell(w);
    EXPECT_EQ(w->GetPosition(), wxPoint(48, 48));
    EXPECT_EQ(w->GetClientSize(), wxSize(40 * c.x, 20 * c.y + c.y / 2));
    EXPECT_EQ(records["who"].x, 0);
    EXPECT_EQ(records["who"].width, 0);
    EXPECT_EQ(records["who"].requested_w, 40);

    // A size from the file beyond any screen is brought back onto it.
    records["big"].name = "big";
    records["big"].width = 2000000000;
    records["big"].height = 2000000000;
    create("big\nBig\n99999999 99999999\nbig\n\n");
    const wxSize screen = wxGetDisplaySize();
    EXPECT_LE(window("big")->GetSize().x, screen.x);
    EXPECT_LE(window("big")->GetSize().y, screen.y);
}

// A display server that places no windows (Wayland): the compositor puts them where it likes and
// reports made-up places, so the sizes come back but the places saved under X are kept as they
// were, and nothing is "corrected" on opening.
TEST_F(Popups, WithoutPlacingTheSavedPlacesAreKeptAndOnlySizesComeBack) {
    log_capture log(2);
    manager->set_places_windows(false);
    popup_geometry saved;
    saved.name = "who";
    saved.x = -500;
    saved.y = 60;
    saved.width = 300;
    saved.height = 200;
    records["who"] = saved;
    create("who\nWho\n40 20\nwho\n\n");
    vorn_popup_window* w = window("who");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetSize(), wxSize(300, 200));
    EXPECT_NE(w->GetPosition(), wxPoint(-500, 60));

    manager->toggle_popup(1);
    EXPECT_TRUE(w->IsShown());
    EXPECT_EQ(log.text().find("too near display edge"), std::string::npos) << log.text();
    // Where the compositor put it, resized by the player.
    w->SetSize(120, 130, 320, 210);
    manager->store_all();
    EXPECT_EQ(records["who"].x, -500);
    EXPECT_EQ(records["who"].y, 60);
    EXPECT_EQ(records["who"].width, 320);
    EXPECT_EQ(records["who"].height, 210);
}

TEST_F(Popups, ADisconnectInsideTheClickRemovesEverythingAfterTheEvent) {
    create("who\nWho\n10 5\nwho\n\n");
    create("eq\nEq\n10 5\neq\nmenuonly\n");
    vorn_popup_window* w = window("who");
    vorn_ansi_display* who_pane = &w->display();
    wxWeakRef<wxWindow> window_alive(w), button_alive(manager->find_button("who"));
    menu.take();
    // Sending the opening line ends the connection, and the pop-ups with it.
    on_command = [this](const std::string& line) {
        if (line.rfind("kxlwindow open", 0) == 0)
            manager->destroy_all();
    };
    manager->toggle_popup(1);
    EXPECT_EQ(sent, (strings{"kxlwindow open who"})) << "the window's command is not sent";
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_NE(std::find(gone.begin(), gone.end(), who_pane), gone.end());
    EXPECT_EQ(manager->lists().size(), 0);
    EXPECT_EQ(manager->find_display("who"), nullptr);
    EXPECT_EQ(menu.take(), (strings{"check 94 on", "reset"}));
    EXPECT_TRUE(records.count("who")) << "places are stored before the windows go";
    EXPECT_TRUE(window_alive && button_alive) << "deleted while the click may still run";
    EXPECT_FALSE(window_alive->IsShown());
    // The fixture's loop leaves posted calls to the application.
    EXPECT_TRUE(pump_until([&] {
        wxTheApp->ProcessPendingEvents();
        return !window_alive && !button_alive;
    }));

    // Creation starts again from an empty menu.
    on_command = nullptr;
    create("who\nWho\n10 5\nwho\n\n");
    EXPECT_EQ(menu.take(), (strings{"add 94 who"}));
}

TEST_F(Popups, DefinitionsAreCheckedAndCapped) {
    log_capture log(2);
    create("who\nWho is online\n40 20\nwho");
    EXPECT_NE(log.text().find("Error in vorn_popup_manager::create_window(), no command.\n"),
              std::string::npos);
    create("\nTitle\n1 1\ncmd\n\n");
    EXPECT_NE(log.text().find("Error in vorn_popup_manager::create_window(), no name.\n"),
              std::string::npos);
    EXPECT_EQ(manager->lists().size(), 0);
    EXPECT_TRUE(menu.take().empty());

    for (int i = 0; i < popup_max_windows + 6; i++)
        create("w" + std::to_string(i) + "\nT\n2 2\nc\n\n");
    EXPECT_EQ(manager->lists().size(), popup_max_windows);
    EXPECT_EQ(manager->find_button("w" + std::to_string(popup_max_windows)), nullptr);
    EXPECT_NE(log.text().find("too many popup windows"), std::string::npos);
    // Menu items for the first sixteen only; the rest are asked for with id 0.
    const strings calls = menu.take();
    ASSERT_EQ(calls.size(), (size_t)popup_max_windows);
    EXPECT_EQ(calls[15], "add 109 w15");
    EXPECT_EQ(calls[16], "add 0 w16");
}

// Opened and closed again before the window system has mapped the window: its late show must
// not leave it open while its button and menu say closed.
TEST_F(Popups, QuicklyClosedWindowStaysClosed) {
    create("who\nWho is online\n40 20\nwho\n\n");
    vorn_popup_window* w = window("who");
    bool late_show = false, closed = false;
    w->Bind(wxEVT_SHOW, [&](wxShowEvent& e) {
        late_show = closed && e.IsShown();
        e.Skip();
    });
    manager->toggle_popup(1);
    manager->toggle_popup(1);
    closed = true;
    EXPECT_FALSE(w->IsShown());
    // The toolkit may show it once more when the mapping arrives; there is no event when not.
    pump_until([&] { return late_show; }, std::chrono::milliseconds(2000));
    EXPECT_TRUE(pump_until([&] {
        wxTheApp->ProcessPendingEvents();
        return !w->IsShown();
    }));
    EXPECT_EQ(manager->find_button("who")->model().state.image_state, image_button_state::released);
}

} // namespace
