// The sky view in words: the part of the day at its boundaries and the weather by flag.
#include "panels/sky/sky_model.h"
#include "panels/sky/sky_words.h"

#include <gtest/gtest.h>
#include <string>

TEST(SkyWords, PartOfDayAndWeather) {
    struct row {
        bool outdoors, visible, overcast;
        int minute;
        std::string expected;
    };
    const row rows[] = {
        {true, true, false, 0, "Night, clear sky"},
        {true, true, false, 359, "Night, clear sky"},
        {true, true, true, 360, "Dawn, cloudy and overcast"},
        {false, true, true, 434, "Dawn, overcast sky seen from inside"},
        {false, true, false, 435, "Day, clear sky seen from inside"},
        {true, false, true, 1124, "Day, the sky cannot be seen from here"},
        {true, true, false, 1125, "Dusk, clear sky"},
        {true, true, false, 1199, "Dusk, clear sky"},
        {true, true, false, 1200, "Night, clear sky"},
        // Any minute the server sends lands on the clock: -1 is the day's last minute.
        {true, true, false, -1, "Night, clear sky"},
        {true, true, false, 1440 + 500, "Day, clear sky"},
        {true, true, false, -2147483647 - 1, "Night, clear sky"}, // 128 minutes before midnight
    };
    for (const row& r : rows) {
        sky_model sky;
        EXPECT_EQ(sky_words(sky), "No report of the sky yet");
        sky.set_sky(r.outdoors, r.visible, r.overcast, 0, r.minute);
        EXPECT_EQ(sky_words(sky), r.expected) << r.minute;
    }
}
