// The group display in words: each member's bars in percent, whatever numbers the server sends.
#include "panels/group/group_model.h"
#include "panels/group/group_words.h"

#include "tests/hud/readable_font.h"
#include "tests/support/test_panel_host.h"

#include <gtest/gtest.h>
#include <string>

TEST(GroupWords, MembersInPercent) {
    struct row {
        const char* payload;
        std::string expected;
    };
    const row rows[] = {
        {"", "No group"},
        {"100 120 50 60 80 90 Bob\n20 20 0 0 30 30 -Rex-",
         "Bob: health 83 percent, mana 83 percent, movement 88 percent; "
         "Rex: health 100 percent, movement 100 percent"},
        // Numbers beyond the bars' ends are held to 0 .. 100 percent without overflow; a maximum
        // of 0 counts as 1.
        {"2147483647 2 -5 10 7 0 .Pet", "Pet: health 100 percent, movement 100 percent"},
        {"2147483647 2147483647 -2147483648 2147483647 1 2147483647 Zo\xEB",
         "Zo\xC3\xAB: health 100 percent, mana 0 percent, movement 0 percent"},
    };
    test_panel_host host;
    const glyph_table font = test_support::readable_font();
    for (const row& r : rows) {
        group_model model(host, font);
        model.set_group(r.payload);
        EXPECT_EQ(group_words(model), r.expected) << r.payload;
    }
}
