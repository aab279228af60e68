// The automap on the real program against the simulator: walking by typing and by clicking the
// compass changes the map on screen, and the simulator receives each step.
#include "tests/e2e/play_support.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int screen_timeout_ms = 5000;

// A new character's map: cell size 11, docked at the bottom left of the main window.
constexpr int cell = 11;
constexpr int renderer_side = 18 * cell + 3;
constexpr int panel_height = renderer_side + 23;

size_t count_of(const std::string& record, const std::string& wanted) {
    const std::vector<std::string> lines = lines_of(read_file(record));
    return (size_t)std::count(lines.begin(), lines.end(), wanted);
}

class Automap : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        record = dir.path() + "/received.txt";
    }
    xvfb_server x;
    temp_dir dir;
    std::string record;
};

TEST_F(Automap, WalkingByKeyboardAndCompassChangesTheMap) {
    simulator sim(record, {"--scenario", "autologin", "--name", "Tester"});
    ASSERT_TRUE(sim.ready);
    kestrel_run k(x);
    window_info w = k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms);
    ASSERT_TRUE(w.found);
    x_keyboard keys(x, w.id);
    const auto shot = [&] { return grab_window(x.display_name(), w.id); };

    screenshot before = shot();
    ASSERT_TRUE(before.ok());
    const rect map{3, before.height - panel_height - 2 + 22, renderer_side, renderer_side};
    // The map of the first room, with its slide finished.
    ASSERT_TRUE(wait_until(
        [&] {
            const screenshot a = shot();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            before = shot();
            return count_color(before, map, 0x000000, 0) < map.width * map.height * 9 / 10 &&
                   same_pixels(a, before, map);
        },
        screen_timeout_ms))
        << "no map drawn";

    ASSERT_TRUE(keys.send_line("north"));
    ASSERT_TRUE(wait_until([&] { return count_of(record, "north") == 1; }, screen_timeout_ms));
    screenshot after;
    EXPECT_TRUE(wait_until(
        [&] {
            after = shot();
            return !same_pixels(before, after, map);
        },
        screen_timeout_ms))
        << "the map did not change after walking north";

    // The compass's north arrow: pointing into the map shows the compass, a click walks.
    const int north_x = map.x + renderer_side / 2;
    const int north_y = map.y + renderer_side / 2 - renderer_side * 41 / 100;
    ASSERT_TRUE(keys.click(north_x, north_y));
    EXPECT_TRUE(wait_until([&] { return count_of(record, "north") == 2; }, screen_timeout_ms))
        << read_file(record);
}

// A character whose map is not docked sees it in its own small window, with the map drawn; the
// same character docked has no such window.
TEST_F(Automap, UndockedMapHasItsOwnWindowAndDockedHasNone) {
    for (const char* docked : {"0", "1"}) {
        SCOPED_TRACE(std::string("automap_docked ") + docked);
        temp_dir home;
        const std::string configs = home.path() + "/.MireVale/char_configs";
        ASSERT_EQ(mkdir((home.path() + "/.MireVale").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(configs.c_str(), 0700), 0);
        write_file(configs + "/Tester.cfg",
                   std::string("<single_config><name>Tester</name><automap_docked>") + docked +
                       "</automap_docked></single_config>\n");
        simulator sim(record, {"--scenario", "autologin", "--name", "Tester"});
        ASSERT_TRUE(sim.ready);
        kestrel_run k(x, {}, {"HOME=" + home.path()});
        ASSERT_TRUE(k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms).found);
        const window_info map_window = k.wait_for_window("Mire Vale Map", 3000);
        if (docked[0] == '1') {
            EXPECT_FALSE(map_window.found);
            continue;
        }
        ASSERT_TRUE(map_window.found);
        const rect inside{3, 24, renderer_side, renderer_side};
        EXPECT_TRUE(wait_until(
            [&] {
                const screenshot s = grab_window(x.display_name(), map_window.id);
                return s.ok() && s.width >= renderer_side + 2 &&
                       count_color(s, inside, 0x000000, 0) < inside.width * inside.height * 9 / 10;
            },
            screen_timeout_ms))
            << "no map in the map window";
    }
}

} // namespace
