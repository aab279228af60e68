// The button groups in a real toolkit: a font change reaches every face of the direction pad and
// the hint column at once, not only the buttons that change for another reason.
#include "hud/fonts.h"
#include "panels/buttons/vorn_buttons.h"
#include "tests/support/test_panel_host.h"
#include "tests/support/widget_fixture.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

namespace {

class ButtonGroups : public widget_fixture {
  protected:
    void SetUp() override {
        create_global_fonts();
        frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
        groups.reset(new vorn_button_groups(frame, &host));
    }
    void TearDown() override {
        groups.reset();
        EXPECT_TRUE(destroy_and_wait(frame));
    }

    test_panel_host host;
    wxFrame* frame = nullptr;
    std::unique_ptr<vorn_button_groups> groups;
};

TEST_F(ButtonGroups, AFontChangeRebuildsEveryFace) {
    command_button_model& north = groups->directions().button(1)->model();
    command_button_model& look = groups->hints().button(0)->model();
    look.set_button("Look", "look", true);
    for (command_button_model* m : {&north, &look}) {
        m->face(40, 20);
        const int built = m->face_builds();
        m->face(40, 20);
        EXPECT_EQ(m->face_builds(), built) << "an unchanged face is kept";
    }
    const int north_built = north.face_builds(), look_built = look.face_builds();
    for (panel_hooks* group : {(panel_hooks*)&groups->directions(), (panel_hooks*)&groups->hints(),
                               (panel_hooks*)&groups->fkeys()})
        group->apply_fonts();
    north.face(40, 20);
    look.face(40, 20);
    EXPECT_EQ(north.face_builds(), north_built + 1);
    EXPECT_EQ(look.face_builds(), look_built + 1);
}

} // namespace
