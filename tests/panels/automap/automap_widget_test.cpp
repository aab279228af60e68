// The automap panel in a real toolkit: it stays in the tick's animation list only while the map
// moves or its frame flashes, so an idle map costs the tick nothing.
#include "hud/fonts.h"
#include "panels/automap/vorn_automap.h"
#include "tests/support/test_panel_host.h"
#include "tests/support/widget_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <wx/frame.h>

namespace {

class AutomapDisplay : public widget_fixture {
  protected:
    void SetUp() override {
        create_global_fonts();
        host.logged_in = true;
        frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
        map = new vorn_automap_display(frame, &host, wxID_ANY, "main automap");
    }
    void TearDown() override { EXPECT_TRUE(destroy_and_wait(frame)); }

    // Ticks until the map has left the animation list; the ticks taken, or -1.
    int ticks_until_still() {
        for (int n = 0; n < 1000; n++) {
            if (!map->is_animating())
                return n;
            run_animations(20);
        }
        return -1;
    }

    test_panel_host host;
    wxFrame* frame = nullptr;
    vorn_automap_display* map = nullptr;
};

TEST_F(AutomapDisplay, LeavesTheTickWhenStillAndComesBackWhenItMoves) {
    EXPECT_TRUE(map->is_animating()) << "the first picture is painted by a tick";
    EXPECT_GT(ticks_until_still(), 0);
    EXPECT_FALSE(animation_has_work());

    // A step into the next room slides the map: back in the list until the slide is over.
    std::string room(1, 'B');
    for (int line = 0; line < 58; line++)
        room += std::string(line < 12 ? 11 : line < 47 ? 12 : 44, '@') + "\n";
    map->model().automap_map(room.data(), (int)room.size());
    EXPECT_TRUE(map->is_animating());
    EXPECT_TRUE(animation_has_work());
    EXPECT_GT(ticks_until_still(), 1);

    // The frame's flash: sixteen steps of 200 ms, and the last one is drawn before it leaves.
    map->start_flash();
    EXPECT_TRUE(map->is_animating());
    const int ticks = ticks_until_still();
    EXPECT_EQ(ticks, 16 * 10 + 1);
    EXPECT_EQ(map->get_flash_steps(), 0);
    EXPECT_FALSE(animation_has_work());
}

} // namespace
