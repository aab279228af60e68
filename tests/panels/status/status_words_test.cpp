// The status display and status bar in words: the tags as the server sends them, read back.
#include "panels/status/status_bar_model.h"
#include "panels/status/status_display_model.h"
#include "panels/status/status_words.h"

#include "tests/hud/readable_font.h"
#include "tests/support/test_panel_host.h"

#include <gtest/gtest.h>
#include <string>

TEST(StatusWords, DisplayFromTags) {
    struct row {
        const char* hp;
        const char* xpp;
        const char* enemy;
        std::string expected;
    };
    const row rows[] = {
        {nullptr, nullptr, nullptr, "No health figures yet, no enemy, experience 0 percent"},
        {"142 150 88 120 97 110", "642 100", "",
         "Health 142 of 150, mana 88 of 120, movement 97 of 110, no enemy, experience 64 percent"},
        {"-5 150 0 0 97 110", "1000", "45 Goblin",
         "Health -5 of 150, mana 0 of 0, movement 97 of 110, enemy Goblin 45 percent, "
         "experience full"},
        // Numbers at the ends of the int range are said as held; a name in 8-bit text is UTF-8.
        {"99999999999 2147483647 1 1 1 1", "-7", "2147483647 Orc\xE9 \x1b[1m",
         "Health 2147483647 of 2147483647, mana 1 of 1, movement 1 of 1, enemy Orc\xC3\xA9  [1m "
         "2147483647 percent, experience 0 percent"},
        // Five of six numbers are no complete set yet.
        {"1 2 3 4 5", nullptr, nullptr, "No health figures yet, no enemy, experience 0 percent"},
    };
    test_panel_host host;
    const glyph_table font = test_support::readable_font();
    for (const row& r : rows) {
        // A fresh model for each row, so no figures from an earlier row carry over into the next.
        status_display_model model(host, font);
        // A null field means that tag is never sent; an empty string, as in the second row's
        // enemy, is sent and still reads as no enemy.
        if (r.hp)
            model.set_vitals(r.hp);
        if (r.xpp)
            model.set_experience(r.xpp);
        if (r.enemy)
            model.set_enemy(r.enemy);
        // The hp text is added to a failure message to name the row, and rows that sent no vitals
        // show "(no hp)" instead.
        EXPECT_EQ(status_display_words(model), r.expected) << (r.hp ? r.hp : "(no hp)");
    }

    // A reset forgets the figures again.
    status_display_model model(host, font);
    // A complete set of six numbers, so the reset below has real figures to forget.
    model.set_vitals("1 2 3 4 5 6");
    model.reset();
    EXPECT_EQ(status_display_words(model), "No health figures yet, no enemy, experience 0 percent");
}

// Each row again builds a fresh bar and feeds only the fields that are set, with pings fed in
// order and held deciding whether the main text is following.
TEST(StatusWords, BarFromTagsAndPings) {
    struct row {
        const char* icons;
        const char* sky;
        // Samples are long so that a value past the int range, such as 5000000000, can be checked
        // as said at 2147483647.
        std::vector<long> pings;
        bool held;
        std::string expected;
    };
    const row rows[] = {
        {nullptr, nullptr, {}, false, "No conditions, no ping yet, no game time yet"},
        {"11000",
         "111 0 900 3:25 pm",
         {100, 140},
         false,
         "Not wielding anything, asleep, ping 120 milliseconds, game time 3:25 pm"},
        {"00111",
         "111 0 900 Dawn of the 3rd day",
         {5000000000L},
         true,
         "Spell burning hands, spell shocking grasp, spell sickening touch, ping 2147483647 "
         "milliseconds, game time Dawn of the 3rd day, scrolling locked"},
        {"1x",
         "111 0 900 caf\xE9",
         {-3},
         false,
         "Not wielding anything, ping -3 milliseconds, game time caf\xC3\xA9"},
    };
    test_panel_host host;
    const glyph_table font = test_support::readable_font();
    for (const row& r : rows) {
        status_bar_model bar(host, font);
        // The lambda keeps a reference to the row, which lives in rows for the whole loop; held
        // true makes following return false, which the expected text reads as "scrolling locked".
        bar.main_text.following = [&r] { return !r.held; };
        if (r.icons)
            bar.set_conditions(r.icons);
        if (r.sky)
            bar.update_sky_display(r.sky);
        // The second row's samples, 100 and 140, are expected to be said as 120 milliseconds.
        for (long ms : r.pings)
            bar.add_ping_sample(ms);
        EXPECT_EQ(status_bar_words(bar), r.expected) << (r.icons ? r.icons : "(no icons)");
    }
}
