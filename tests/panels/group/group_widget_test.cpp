// The group display in a real toolkit: the tool tip of a member's band names the member as the
// server spelled it, 8-bit bytes included.
#include "hud/fonts.h"
#include "panels/group/vorn_group_display.h"
#include "tests/support/test_panel_host.h"
#include "tests/support/widget_fixture.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

namespace {

// The fixture shows an 800 x 600 frame holding a group display placed at 0, 0 with size 200 x 100.
// The host's group_status_display setting is turned on before the display is made, so the display
// is built with it already set.
class GroupDisplay : public widget_fixture {
  protected:
    void SetUp() override {
        create_global_fonts();
        host[setting::group_status_display] = 1;
        frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
        group = new vorn_group_display(frame, &host, wxID_ANY, "group");
        group->set_geometry(0, 0, 200, 100);
    }
    // destroy_and_wait reports whether the frame really went away. EXPECT_TRUE records a failure
    // without stopping the remaining teardown.
    void TearDown() override { EXPECT_TRUE(destroy_and_wait(frame)); }

    // Sends a motion event at x = 10 and the given y straight to the display's own handler, so the
    // tool tip changes without a real mouse.
    void point_at(int y) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(group);
        motion.SetPosition(wxPoint(10, y));
        group->GetEventHandler()->ProcessEvent(motion);
    }

    test_panel_host host;
    wxFrame* frame = nullptr;
    vorn_group_display* group = nullptr;
};

TEST_F(GroupDisplay, ToolTipsKeepNamesWithEightBitBytes) {
    // The first member's name carries the single byte \xe9. From8BitData below turns each byte
    // into one character, so the tool tip must keep that byte exactly as the server sent it.
    group->model().set_group("100 120 50 60 80 90 B\xe9la\n20 20 0 0 30 30 Rex");
    point_at(5);
    EXPECT_EQ(group->GetToolTipText(),
              wxString::From8BitData("Status for group member 'B\xe9la'."));
    // Rex's band has no fixed row, so y is scanned from 0 upward until the model's tool tip names
    // Rex. If no row does, rex ends at 100 and the check below fails.
    int rex = 0;
    while (rex < 100 && group->model().tool_tip_at(rex).find("Rex") == std::string::npos)
        rex++;
    point_at(rex);
    EXPECT_EQ(group->GetToolTipText(), "Status for group member 'Rex'.");
}

} // namespace
