// Unit tests of searching the scrollback: matches over wraps, colors and storage blocks, the
// dropped head, case, the order of stepping, slices, text arriving and the highlight.
#include "text/scrollback_search.h"
#include "text/vorn_text_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using text_place = vorn_text_model::text_place;

// Glyphs 10 pixels wide: a store 200 pixels wide wraps after 19 characters.
glyph_table& fixed_pitch() {
    static glyph_table table = glyph_table::uniform(10, 12, 255);
    return table;
}

struct model_at : vorn_text_model {
    explicit model_at(int width) {
        compute_char_widths(fixed_pitch(), false);
        on_resize(width, 120);
    }
};

constexpr vorn_color red{200, 0, 0}, green{0, 200, 0}, blue{0, 0, 200};

// A scrollback with everything a search must see through: a head of lines that the ceiling
// dropped, a million bytes and more of lines whose "DragonFLY" is cut by a color change, one of
// them across the end of a storage block, a line in mixed case, a match in two colors among the
// newest lines and a match cut by a wrap.
struct searched_store {
    model_at m{200};
    int straddle_line = -1; // the line whose match goes on in the next storage block
    int wrap_line = -1;     // "wyvern" begins at its offset 16 and ends in the line below
    int newest_line = -1;   // "A dragonfly buzzes."

    searched_store() {
        m.set_memory_ceiling(3u << 20);
        for (int i = 0; i < 200; i++)
            m.append_text(("a kobold waits " + std::to_string(i) + "\n").c_str());
        const vorn_color colors[] = {red, green, blue};
        for (int i = 0; straddle_line < 0; i++) {
            m.foreground = colors[i % 3];
            m.append_text(("f" + std::to_string(i % 1000) + " Drag").c_str());
            const int line = m.current_line();
            const long block = m.last_block();
            m.foreground = colors[(i + 1) % 3];
            m.append_text("onFLY and the rest\n");
            // A pair whose second run starts a storage block, after the ceiling dropped the head.
            if (m.last_block() > block && m.first_line() > 0)
                straddle_line = line;
        }
        m.foreground = color_white;
        m.append_text("The ORC hits you.\n");
        newest_line = m.current_line();
        m.append_text("A drag");
        m.foreground = green;
        m.append_text("onfly buzzes.\n");
        m.foreground = color_white;
        wrap_line = m.current_line();
        m.append_text("xxxxxxxxxxxxxxxxwyvernxxxx\nprompt> ");
    }
};

// How many times query occurs in the kept text as shown, found naively: lines joined, a newline
// after each line a newline ended.
size_t occurrences(const vorn_text_model& m, std::string query) {
    std::string all;
    for (int n = m.first_line(); n <= m.current_line(); n++) {
        m.line_text(n, &all);
        if (m.line(n) && m.line(n)->hard_end)
            all += '\n';
    }
    auto lower = [](std::string s) {
        for (char& c : s)
            c = (char)tolower((unsigned char)c);
        return s;
    };
    all = lower(all);
    query = lower(query);
    size_t count = 0;
    for (size_t at = all.find(query); at != std::string::npos; at = all.find(query, at + 1))
        count++;
    return count;
}

// The places of every match, newest first, stepping with older() from the current one.
std::vector<text_place> walk_older(scrollback_search& s) {
    std::vector<text_place> places;
    text_place at = 0;
    int length = 0;
    if (!s.current_match(&at, &length))
        return places;
    places.push_back(at);
    while (s.older()) {
        EXPECT_TRUE(s.current_match(&at, &length));
        places.push_back(at);
    }
    return places;
}

// The characters the highlight marks, lines joined.
std::string highlighted_text(const vorn_text_model& m) {
    std::string out;
    const vorn_text_highlight& h = m.highlight();
    if (!h.active)
        return out;
    for (int n = h.start_line; n <= h.end_line; n++) {
        std::string line;
        m.line_text(n, &line);
        int from = 0, to = 0;
        if (!m.line_highlight_range(n, &from, &to))
            continue;
        const int last = std::min<long long>(to, (long long)line.size() - 1);
        if (from <= last)
            out += line.substr((size_t)from, (size_t)(last - from + 1));
    }
    return out;
}

TEST(ScrollbackSearch, FindsWhatTheStoreShows) {
    searched_store store;
    vorn_text_model& m = store.m;
    ASSERT_GT(m.first_line(), 200) << "the ceiling dropped the head";
    ASSERT_GE(m.last_block() - m.first_block(), 2) << "the text fills several storage blocks";
    const size_t pairs = occurrences(m, "dragonfly");
    ASSERT_GT(pairs, 1000u);

    struct row {
        const char* query;
        size_t count;
        int newest_line;   // where the newest match starts
        int newest_offset; // and at which offset; -1: not checked
        int end_line;      // where the highlight of the newest match ends
        int end_offset;
    };
    const int wrap = store.wrap_line, newest = store.newest_line;
    const row rows[] = {
        {"basilisk", 0, -1, -1, -1, -1},                    // in no line
        {"kobold", 0, -1, -1, -1, -1},                      // only in the dropped head
        {"the orc HITS", 1, newest - 1, 0, newest - 1, 11}, // case
        {"dragonfly", pairs, newest, 2, newest, 10},        // in two colors
        {"DRAG", pairs, newest, 2, newest, 5},
        {"wyvern", 1, wrap, 16, wrap + 1, 2},                      // over a wrap
        {"xxwyv", 1, wrap, 14, wrap, 18},                          // up to the wrap
        {"hits you.\nA", 1, newest - 1, 8, newest - 1, 16},        // a query ends at its newline
        {"prompt> ", 1, m.current_line(), 0, m.current_line(), 7}, // in the open line
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.query);
        scrollback_search s(m);
        s.begin(r.query, strlen(r.query));
        EXPECT_TRUE(s.step(SIZE_MAX));
        ASSERT_EQ(s.match_count(), r.count);
        EXPECT_EQ(s.match_count(), occurrences(m, s.query()));
        text_place at = 0;
        int length = 0;
        if (r.count == 0) {
            EXPECT_EQ(s.current(), 0u);
            EXPECT_FALSE(s.current_match(&at, &length));
            EXPECT_EQ(s.status_text(), "No match");
            continue;
        }
        EXPECT_EQ(s.current(), 1u);
        ASSERT_TRUE(s.current_match(&at, &length));
        EXPECT_EQ(s.status_text(), "Match 1 of " + std::to_string(r.count));
        int line = 0, offset = 0;
        ASSERT_TRUE(m.locate(at, &line, &offset));
        EXPECT_EQ(line, r.newest_line);
        EXPECT_EQ(offset, r.newest_offset);
        ASSERT_TRUE(m.set_highlight(at, length));
        EXPECT_EQ(m.highlight().start_line, r.newest_line);
        EXPECT_EQ(m.highlight().start_offset, r.newest_offset);
        EXPECT_EQ(m.highlight().end_line, r.end_line);
        EXPECT_EQ(m.highlight().end_offset, r.end_offset);
        std::string shown = highlighted_text(m);
        std::string wanted = s.query();
        std::transform(shown.begin(), shown.end(), shown.begin(), ::tolower);
        std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::tolower);
        EXPECT_EQ(shown, wanted);
    }

    // Older and older, then back: every match once, each older than the last, the one that goes
    // on in the next storage block among them.
    scrollback_search s(m);
    s.begin("dragonfly", 9);
    s.step(SIZE_MAX);
    const std::vector<text_place> places = walk_older(s);
    ASSERT_EQ(places.size(), pairs);
    EXPECT_EQ(s.current(), pairs);
    EXPECT_FALSE(s.older()) << "the oldest match stays current";
    bool straddle_found = false;
    for (size_t i = 0; i < places.size(); i++) {
        if (i > 0) {
            EXPECT_LT(places[i], places[i - 1]);
        }
        int line = 0, offset = 0;
        ASSERT_TRUE(m.locate(places[i], &line, &offset));
        straddle_found |= line == store.straddle_line;
    }
    EXPECT_TRUE(straddle_found) << "a match over the end of a storage block";
    for (size_t i = pairs - 1; i > 0; i--) {
        ASSERT_TRUE(s.newer());
        text_place at = 0;
        int length = 0;
        ASSERT_TRUE(s.current_match(&at, &length));
        EXPECT_EQ(at, places[i - 1]);
    }
    EXPECT_EQ(s.current(), 1u);
    EXPECT_FALSE(s.newer());
}

// A search read a block a step finds what one long step finds, the newest match first; until it
// is done the count grows, and an older match asked for before it was found comes when it is.
TEST(ScrollbackSearch, SlicesFindWhatOneStepFinds) {
    searched_store store;
    scrollback_search whole(store.m);
    whole.begin("dragonfly", 9);
    whole.step(SIZE_MAX);
    const std::vector<text_place> everything = walk_older(whole);

    scrollback_search sliced(store.m);
    sliced.begin("dragonfly", 9);
    int steps = 0;
    size_t last_count = 0;
    bool asked_early = false;
    while (!sliced.step(1)) {
        steps++;
        EXPECT_GE(sliced.match_count(), last_count);
        last_count = sliced.match_count();
        ASSERT_EQ(sliced.current(), 1u) << "the newest match is current from the first step on";
        if (!asked_early) {
            // Past every match found so far: taken once the next slice finds more.
            asked_early = true;
            while (sliced.older()) {
            }
            EXPECT_FALSE(sliced.older());
            const size_t at = sliced.current();
            sliced.take_current_changed();
            ASSERT_FALSE(sliced.step(1));
            steps++;
            EXPECT_EQ(sliced.current(), at + 1);
            EXPECT_TRUE(sliced.take_current_changed());
            while (sliced.newer()) {
            }
        }
    }
    EXPECT_GE(steps, (int)(store.m.last_block() - store.m.first_block()));
    EXPECT_EQ(sliced.match_count(), everything.size());
    EXPECT_EQ(walk_older(sliced), everything);
}

// Text that arrives while a search is open is searched too (a match may begin in the text read
// before and end in the new), the current match staying; lines the ceiling drops take their
// matches; a clear starts the search over.
TEST(ScrollbackSearch, FollowsTheStoreAsItChanges) {
    searched_store store;
    vorn_text_model& m = store.m;
    scrollback_search s(m);
    s.begin("dragonfly", 9);
    m.append_text("a dragonfly comes before the first step\n");
    EXPECT_TRUE(s.step(SIZE_MAX));
    EXPECT_EQ(s.match_count(), occurrences(m, "dragonfly")) << "a finished step read it all";
    const size_t before = s.match_count();
    text_place current = 0, at = 0;
    int length = 0;
    ASSERT_TRUE(s.current_match(&current, &length));
    int line = 0, offset = 0;
    ASSERT_TRUE(m.locate(current, &line, &offset));
    std::string shown;
    m.line_text(line, &shown);
    EXPECT_EQ(shown.substr((size_t)offset), "dragonfly comes ") << "the newest is shown first";
    s.take_current_changed();

    m.append_text("drag");
    s.step(SIZE_MAX);
    EXPECT_EQ(s.match_count(), before);
    m.append_text("onfl");
    m.foreground = red;
    m.append_text("y and more\nDragonfly!\n");
    s.step(SIZE_MAX);
    EXPECT_EQ(s.match_count(), before + 2);
    EXPECT_EQ(s.current(), 3u) << "the match looked at stays current";
    ASSERT_TRUE(s.current_match(&at, &length));
    EXPECT_EQ(at, current);
    EXPECT_FALSE(s.take_current_changed());
    ASSERT_TRUE(s.newer());
    ASSERT_TRUE(s.newer());
    ASSERT_TRUE(s.current_match(&at, &length));
    ASSERT_TRUE(m.locate(at, &line, &offset));
    EXPECT_EQ(line, m.current_line() - 1);

    // A lower ceiling drops the oldest lines and their matches.
    while (s.older()) {
    }
    m.set_memory_ceiling(2u << 20);
    s.step(SIZE_MAX);
    EXPECT_EQ(s.match_count(), occurrences(m, "dragonfly"));
    EXPECT_LT(s.match_count(), before);
    EXPECT_GT(s.match_count(), 0u);
    EXPECT_EQ(s.current(), s.match_count()) << "the oldest kept match is current";
    ASSERT_TRUE(s.current_match(&at, &length));
    EXPECT_GE(at, m.kept_start());

    // A clear: nothing, until the text comes again.
    m.clear_text();
    EXPECT_TRUE(s.step(SIZE_MAX));
    EXPECT_EQ(s.match_count(), 0u);
    EXPECT_EQ(s.status_text(), "No match");
    m.append_text("\n\na DRAGONFLY\n");
    s.step(SIZE_MAX);
    EXPECT_EQ(s.match_count(), 1u);
    EXPECT_EQ(s.status_text(), "Match 1 of 1");
}

// A search begun on a small store whose every storage block the ceiling gives back before the
// search reads anything still finds what is kept then.
TEST(ScrollbackSearch, FindsTheKeptTextWhenTheCeilingTookAllItBeganWith) {
    model_at m(400);
    m.set_memory_ceiling(vorn_text_model::min_memory_ceiling);
    m.append_text("a first dragonfly\n");
    scrollback_search s(m);
    s.begin("dragonfly", 9);
    int i = 0;
    while (m.first_block() < 2)
        m.append_text(("line " + std::to_string(i++) + " of a dragonfly's flight\n").c_str());
    for (int more = 0; more < 200; more++)
        m.append_text(("line " + std::to_string(i++) + " of a dragonfly's flight\n").c_str());
    EXPECT_TRUE(s.step(SIZE_MAX));
    EXPECT_GT(s.match_count(), 100u);
    EXPECT_EQ(s.match_count(), occurrences(m, "dragonfly"));
}

// The highlight marks the same characters after a rewrap, goes with a clear, and a place that no
// line shows (a newline) marks nothing.
TEST(ScrollbackSearch, HighlightKeepsItsTextOverARewrap) {
    model_at m(200);
    m.append_text("first line\nthe xxxxxxxxxxxxwyvern flies\nlast");
    scrollback_search s(m);
    s.begin("WYVERN FL", 9);
    s.step(SIZE_MAX);
    text_place at = 0;
    int length = 0;
    ASSERT_TRUE(s.current_match(&at, &length));
    ASSERT_TRUE(m.set_highlight(at, length));
    const int wrapped_at = m.highlight().start_line;
    EXPECT_EQ(m.highlight().end_line, wrapped_at + 1) << "the match goes on over a wrap";
    EXPECT_EQ(highlighted_text(m), "wyvern fl");
    m.on_resize(120, 120);
    EXPECT_EQ(highlighted_text(m), "wyvern fl");
    EXPECT_GT(m.highlight().start_line, wrapped_at);
    m.on_resize(1000, 120);
    EXPECT_EQ(m.highlight().start_line, m.highlight().end_line);
    EXPECT_EQ(highlighted_text(m), "wyvern fl");

    s.begin("line\n", 5);
    s.step(SIZE_MAX);
    ASSERT_TRUE(s.current_match(&at, &length));
    EXPECT_FALSE(m.set_highlight(at + 4, 1)) << "a newline shows in no line";
    EXPECT_FALSE(m.highlight().active);

    ASSERT_TRUE(m.set_highlight(at, length));
    m.clear_text();
    EXPECT_FALSE(m.highlight().active);
}

TEST(ScrollbackSearch, CountText) {
    EXPECT_EQ(search_count_text(3, 17), "Match 3 of 17");
    EXPECT_EQ(search_count_text(1, 1), "Match 1 of 1");
    EXPECT_EQ(search_count_text(0, 0), "No match");
}

} // namespace
