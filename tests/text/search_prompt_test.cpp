// The search field's prompt over a real pane core: a query searches as it is typed, the tick
// reads the rest of a long scrollback a slice at a time, and what was found is told once, when
// the whole scrollback has been read; steps are told too, text that arrives later only counted.
#include "text/ansi_display_core.h"
#include "text/search_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct searched_pane {
    searched_pane() : core(model), prompt(core) {
        glyphs = glyph_table::uniform(10, 12, 255);
        model.compute_char_widths(glyphs, false);
        model.on_resize(1000, 120);
        prompt.found = [this](const std::string& status, const std::string& line) {
            told.push_back(status + " | " + line);
        };
        prompt.status_changed = [this] { statuses.push_back(prompt.status()); };
    }
    // Ticks until the prompt has no work left; the number of ticks it took.
    int ticks_until_idle() {
        int n = 0;
        while (prompt.has_work() && n < 1000) {
            prompt.tick();
            n++;
        }
        return n;
    }

    glyph_table glyphs;
    vorn_text_model model;
    ansi_display_core core;
    search_prompt prompt;
    std::vector<std::string> told;
    std::vector<std::string> statuses;
};

// About ten storage blocks of text, the first match near the oldest end, the second among the
// newest lines: the prompt says nothing until the last slice has been read.
TEST(SearchPrompt, TellsWhatItFoundOnceTheWholeScrollbackWasRead) {
    searched_pane p;
    const std::string filler(190, '.');
    p.core.add_text("an ORC near the gate\n");
    for (int i = 0; i < 55000; i++)
        p.core.add_text((filler + std::to_string(i) + "\n").c_str());
    p.core.add_text("the orc flees\n");

    EXPECT_FALSE(p.prompt.has_work()) << "closed";
    p.prompt.set_query("orc");
    EXPECT_TRUE(p.prompt.query().empty()) << "typed into a closed field";
    p.prompt.open();
    EXPECT_FALSE(p.prompt.has_work()) << "nothing typed yet";

    p.prompt.slice_bytes = 1; // a storage block per tick
    p.prompt.set_query("orc");
    EXPECT_EQ(p.prompt.status(), "Match 1 of 1") << "the newest match shows at once";
    EXPECT_FALSE(p.core.is_following());
    EXPECT_TRUE(p.told.empty()) << "the count is not known yet";
    EXPECT_GE(p.ticks_until_idle(), 3);
    EXPECT_EQ(p.told, (std::vector<std::string>{"Match 1 of 2 | the orc flees"}));
    EXPECT_EQ(p.statuses, (std::vector<std::string>{"Match 1 of 1", "Match 1 of 2"}));

    // Enter and Shift+Enter: each step told at once, the search being read whole.
    p.told.clear();
    p.prompt.older();
    p.prompt.older(); // there is no older one: the same match is told again
    p.prompt.newer();
    EXPECT_EQ(p.told, (std::vector<std::string>{"Match 2 of 2 | an ORC near the gate",
                                                "Match 2 of 2 | an ORC near the gate",
                                                "Match 1 of 2 | the orc flees"}));
    EXPECT_FALSE(p.prompt.has_work());

    // Text that arrives while the field is open is searched by the tick, and only counted.
    p.told.clear();
    p.core.add_text("orcs everywhere\n");
    EXPECT_TRUE(p.prompt.has_work());
    p.ticks_until_idle();
    EXPECT_EQ(p.prompt.status(), "Match 2 of 3");
    EXPECT_TRUE(p.told.empty());

    // Escape: the search ends, the view follows, and nothing more is read.
    p.prompt.close();
    EXPECT_FALSE(p.prompt.is_open());
    EXPECT_TRUE(p.core.is_following());
    EXPECT_FALSE(p.model.highlight().active);
    EXPECT_EQ(p.prompt.status(), "");
    p.core.add_text("an orc returns\n");
    EXPECT_FALSE(p.prompt.has_work());
}

// A query typed letter by letter is told once it has stood; one found nowhere is told as such;
// emptying the field ends the matches without a word and leaves the view where it is; the same
// query again starts nothing new.
TEST(SearchPrompt, NoMatchAndAnEmptyQuery) {
    searched_pane p;
    for (int i = 0; i < 50; i++)
        p.core.add_text(("line " + std::to_string(i) + "\n").c_str());
    p.prompt.open();
    // Typed letter by letter: only the query that stood is told, once it has stood.
    for (const char* typed : {"l", "li", "lin", "line", "line ", "line 7"}) {
        p.prompt.set_query(typed);
        p.prompt.tick();
    }
    for (int i = 2; i < search_prompt::settle_ticks; i++)
        p.prompt.tick();
    EXPECT_TRUE(p.told.empty());
    EXPECT_EQ(p.prompt.status(), "Match 1 of 1");
    p.prompt.tick();
    EXPECT_EQ(p.told, (std::vector<std::string>{"Match 1 of 1 | line 7"}));
    EXPECT_FALSE(p.prompt.has_work());
    p.prompt.set_query("line 7");
    p.prompt.set_query("line 7x");
    p.ticks_until_idle();
    EXPECT_EQ(p.told.back(), "No match | ");
    EXPECT_FALSE(p.model.highlight().active);
    const int held_at = p.model.bottom_line();

    p.told.clear();
    p.prompt.set_query("");
    p.ticks_until_idle();
    EXPECT_TRUE(p.told.empty());
    EXPECT_EQ(p.prompt.status(), "");
    EXPECT_EQ(p.model.bottom_line(), held_at);
    p.prompt.older(); // nothing to step through
    EXPECT_TRUE(p.told.empty());
}

} // namespace
