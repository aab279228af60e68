// The channel window in a real toolkit: tabs and page buttons are buttons, and every fired click of
// one sounds the click.
#include "hud/fonts.h"
#include "panels/channels/vorn_channel_window.h"
#include "tests/support/test_panel_host.h"
#include "tests/support/widget_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <wx/frame.h>

namespace {

void press(wxWindow* window) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(down);
}

vorn_channel_tab* tab_named(wxWindow* parent, const std::string& name) {
    for (wxWindow* child : parent->GetChildren())
        if (auto* tab = dynamic_cast<vorn_channel_tab*>(child))
            if (tab->accessible_name() == name)
                return tab;
    return nullptr;
}

class ChannelWindow : public widget_fixture {
  protected:
    void SetUp() override {
        create_global_fonts();
        frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
        channels.reset(new vorn_channel_window(frame, &host));
        channels->click_sound = [this] { ticks++; };
        channels->set_geometry(0, 300, 700, 200);
        for (const char* name : {"chat", "gossip"}) {
            channels->model().set_divert_channel(name);
            channels->model().display_socket_data("hello\n", 6);
        }
        channels->model().clear_divert_channel();
    }
    void TearDown() override {
        channels.reset();
        EXPECT_TRUE(destroy_and_wait(frame));
    }

    test_panel_host host;
    wxFrame* frame = nullptr;
    std::unique_ptr<vorn_channel_window> channels;
    int ticks = 0;
};

TEST_F(ChannelWindow, TabsAndPageButtonsTickOnEveryFiredClick) {
    vorn_channel_tab* gossip = tab_named(frame, "gossip");
    ASSERT_NE(gossip, nullptr);
    press(gossip);
    EXPECT_EQ(channels->model().current_channel()->name, "gossip");
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(gossip->accessible_selected());

    // The tab's own page button moves the channel; the window's page button switches the page.
    const int page = channels->model().page_shown();
    press(gossip->page_button());
    EXPECT_EQ(ticks, 2);
    press(channels->page_button());
    EXPECT_EQ(ticks, 3);
    EXPECT_NE(channels->model().page_shown(), page);

    // The placeholder's tab does nothing, and says nothing.
    press(channels->placeholder_tab());
    EXPECT_EQ(ticks, 3);
}

} // namespace
