// The automap in words: the area's name, the exits in compass order and the combat state.
#include "panels/automap/automap_model.h"
#include "panels/automap/automap_words.h"

#include "tests/hud/readable_font.h"
#include "tests/support/test_panel_host.h"

#include <gtest/gtest.h>
#include <string>

TEST(AutomapWords, AreaExitsAndCombat) {
    struct row {
        const char* area;
        unsigned exits;
        bool combat;
        std::string expected;
    };
    const row rows[] = {
        {nullptr, 0, false, "Unknown area, no exits, not in combat"},
        {"Temple Square", 1 | 4 | 256, false,
         "Temple Square, exits north, east and up, not in combat"},
        {"Dark Wood", 512, true, "Dark Wood, exit down, in combat"},
        {"All Ways", 1023, false,
         "All Ways, exits north, northeast, east, southeast, south, southwest, west, northwest, "
         "up and down, not in combat"},
        // Bits above the ten exits are not exits; 8-bit names come back as UTF-8.
        {"For\xEAt\x07", 0xFFFFFC00u | 16 | 64, false,
         "For\xC3\xAAt , exits south and west, not in combat"},
        {"   ", 2, false, "Unknown area, exit northeast, not in combat"},
    };
    test_panel_host host;
    const glyph_table font = test_support::readable_font();
    for (const row& r : rows) {
        automap_model map(host, font, font);
        if (r.area)
            map.automap_areaname(r.area);
        map.exit_code(r.exits);
        if (r.combat)
            map.combat_started();
        EXPECT_EQ(room_words(map), r.expected) << (r.area ? r.area : "(no area)");
    }
}
