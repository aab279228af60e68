// The group display on the real program against the simulator: after login the game's group is
// listed in the left column, standing on the docked automap in a new character's "Left Bottom"
// layout, with each member's bars (inverted, as a new character has them: what each has lost).
#include "tests/e2e/play_support.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int screen_timeout_ms = 5000;

// A new character's map: cell size 11, docked at the bottom left, 2 pixels above the bottom.
constexpr int map_width = 18 * 11 + 3 + 2;
constexpr int map_height = 18 * 11 + 3 + 23;
// The group display's bottom edge is 10 pixels above the map.
constexpr int map_gap = 10;

constexpr uint32_t hp_fill = 0xA00000, mana_fill = 0x0040A0, move_fill = 0xC0C000;
// The list frame of the default (blue) button theme.
constexpr uint32_t list_frame = 0x3030C0;

class Group : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        record = dir.path() + "/received.txt";
    }
    xvfb_server x;
    temp_dir dir;
    std::string record;
};

TEST_F(Group, MembersShowInTheLeftColumnAboveTheMap) {
    simulator sim(record, {"--scenario", "autologin", "--name", "Tester"});
    ASSERT_TRUE(sim.ready);
    kestrel_run k(x);
    window_info w = k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms);
    ASSERT_TRUE(w.found);

    screenshot s;
    rect column;
    ASSERT_TRUE(wait_until(
        [&] {
            s = grab_window(x.display_name(), w.id);
            if (!s.ok())
                return false;
            const int map_top = s.height - map_height - 2;
            column = {0, 0, map_width + 4, map_top - map_gap};
            return count_color(s, column, hp_fill, 0) > 20 &&
                   count_color(s, column, mana_fill, 0) > 20 &&
                   count_color(s, column, move_fill, 0) > 20;
        },
        screen_timeout_ms))
        << "no group bars in the left column";
    // The frame's bottom row is the last row before the gap above the map.
    int first = -1, last = -1;
    rows_with_color(s, column, list_frame, &first, &last);
    EXPECT_EQ(last, column.height - 1);
    EXPECT_LT(first, last - 40) << "four members need more rows";
}

} // namespace
