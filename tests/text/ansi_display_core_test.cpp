// Tests of the ANSI pane core: runs, rerender, clear, suspend, following, scrolling, lines.
#include "text/ansi_display_core.h"
#include "text/color_schemes.h"
#include "util/object_pool.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

// Glyphs 10 pixels wide and 12 high; a control 1000 x 120 shows 100 columns and 10 lines.
constexpr int glyph_px = 10;
constexpr int glyph_height = 12;
constexpr int pane_width = 1000;
constexpr int pane_height = 120;
constexpr int pane_lines = pane_height / glyph_height;

glyph_table& fixed_pitch() {
    static glyph_table table = glyph_table::uniform(glyph_px, glyph_height, 255);
    return table;
}

struct model_at : vorn_text_model {
    model_at() {
        compute_char_widths(fixed_pitch(), false);
        on_resize(pane_width, pane_height);
    }
};

// A model and the core over it, with the hooks recorded.
struct pane {
    explicit pane(size_t ceiling = ansi_display_core::default_scrollback_ceiling)
        : core(model, ceiling) {
        core.line_completed = [this](const std::string& line) { lines.push_back(line); };
        core.scrollbar_needs_update = [this] { scrollbar_updated = true; };
        core.status_repaint = [this] { status_repainted = true; };
    }
    void feed(const std::string& bytes) { core.add_ansi_text(bytes.data(), bytes.size()); }
    void add_lines(int n) {
        for (int i = 0; i < n; i++)
            core.add_text(("line " + std::to_string(i) + "\n").c_str());
    }
    std::string model_line(int n) const {
        std::string s;
        model.line_text(n, &s);
        return s;
    }
    // The runs since the last clear as "text@RRGGBB/code/flags", pieces received one after
    // another in one style joined (as a saved log joins them).
    std::vector<std::string> runs() {
        std::vector<std::string> out;
        std::string text;
        vorn_run_style last{-1, -1, -1};
        auto close = [&] {
            if (text.empty())
                return;
            char buffer[48];
            snprintf(buffer, sizeof buffer, "@%06X/%02X/%d", last.rgb, last.code, last.flags);
            out.push_back(text + buffer);
            text.clear();
        };
        core.for_each_run([&](std::string_view piece, const vorn_run_style& style) {
            if (style.rgb != last.rgb || style.code != last.code || style.flags != last.flags)
                close();
            last = style;
            text += piece;
        });
        close();
        return out;
    }
    model_at model;
    ansi_display_core core;
    std::vector<std::string> lines;
    bool scrollbar_updated = false;
    bool status_repainted = false;
};

// Every raw run of the model as "text@RRGGBB".
std::vector<std::string> model_runs(const vorn_text_model& m) {
    std::vector<std::string> out;
    m.for_each_raw_run([&out](const vorn_text_model::raw_run& r) {
        char buffer[16];
        snprintf(buffer, sizeof buffer, "@%06X", packed_from_color(r.color));
        out.push_back(std::string(r.text, (size_t)r.length) + buffer);
    });
    return out;
}

class AnsiDisplayCore : public ::testing::Test {
  protected:
    void TearDown() override { select_color_scheme(color_scheme_default); }
};

TEST_F(AnsiDisplayCore, ServerTextBecomesColorRuns) {
    struct {
        const char* input;
        std::vector<std::string> runs;
    } cases[] = {
        {"\x1b[1m\x1b[31mred", {"red@FF5555/31/4"}},
        {"a\x1b[31mb", {"a@A0A0A0/37/0", "b@AA0000/31/0"}},
        {"a\x1b[37mb\x1b[37mc", {"abc@A0A0A0/37/0"}},
        {"\x1b[1;31mred", {"31mred@A0A0A0/37/0"}},
        {"x\x1b[7my", {"x@A0A0A0/37/0", "y@A0A0A0/37/16"}},
        {"\x1b[1m\x1b[32mg\x1b[22mh", {"g@55FF55/32/4", "h@00AA00/32/0"}},
        {"one\ntwo\r\n", {"one\ntwo\n@A0A0A0/37/0"}},
    };
    for (const auto& c : cases) {
        pane p;
        p.feed(c.input);
        EXPECT_EQ(p.runs(), c.runs) << c.input;
        EXPECT_EQ(p.core.received_text, 1);
    }
}

TEST_F(AnsiDisplayCore, ControlGetsTextAndColors) {
    pane p;
    p.feed("\x1b[31mred\x1b[0m plain\n\x1b[7mrev");
    EXPECT_EQ(p.model_line(0), "red plain");
    EXPECT_EQ(p.model_line(1), "rev");
    EXPECT_EQ(model_runs(p.model),
              (std::vector<std::string>{"red@AA0000", " plain\n@A0A0A0", "rev@A0A0A0"}));
    EXPECT_EQ(packed_from_color(p.model.background), 0x404040);
    p.feed("\x1b[0m");
    EXPECT_EQ(packed_from_color(p.model.background), 0x000000);
}

TEST_F(AnsiDisplayCore, SplitSequenceTakesEffect) {
    pane p;
    p.feed("\x1b[3");
    p.feed("1mred");
    EXPECT_EQ(p.runs(), std::vector<std::string>{"red@AA0000/31/0"});
}

TEST_F(AnsiDisplayCore, ResetSequencePushesOldTextOut) {
    pane p;
    p.feed("\x1b[31mold\n");
    const int before = p.model.current_line();
    p.feed("\033c");
    EXPECT_EQ(p.model.current_line(), before + 2 * pane_lines + 1);
    EXPECT_EQ(p.core.current_color(), 0xA0A0A0);
    EXPECT_EQ(p.model.bottom_line(), p.model.current_line());
}

TEST_F(AnsiDisplayCore, RerenderKeepsStoredColorsAfterSchemeChange) {
    pane p;
    p.feed("\x1b[31mred\n\x1b[32mgreen\n");
    ASSERT_EQ(select_color_scheme(color_scheme_bright), 1);
    p.core.rerender();
    EXPECT_EQ(model_runs(p.model), (std::vector<std::string>{"red\n@AA0000", "green\n@00AA00"}));
    EXPECT_EQ(p.model.bottom_line(), p.model.current_line());
    // New text after a rerender takes the current color, not that of the last run.
    p.feed("\x1b[33m");
    p.core.rerender();
    p.core.add_text("y");
    EXPECT_EQ(model_runs(p.model).back(), "y@CCCC00");
}

// A rerender shows a run as completely as it was shown when it arrived, however long it is and
// however far its tabs expand.
TEST_F(AnsiDisplayCore, RerenderSplitsRunsLongerThanOneAppend) {
    const std::string tabs(800, '\t');
    const struct {
        std::string run;
        std::string expected;
    } cases[] = {
        {std::string(vorn_text_model::max_run_chars * 2 + 7, 'x'),
         std::string(vorn_text_model::max_run_chars * 2 + 7, 'x')},
        {tabs + "x", std::string(800 * vorn_text_model::tab_stop, ' ') + "x"},
    };
    for (const auto& c : cases) {
        pane p;
        p.feed(c.run);
        p.core.rerender();
        std::string shown;
        for (int n = 0; n <= p.model.current_line(); n++)
            shown += p.model_line(n);
        EXPECT_EQ(shown, c.expected);
    }
}

TEST_F(AnsiDisplayCore, SuspendedTextReachesControlOnResume) {
    pane p;
    p.feed("before\n");
    p.core.suspend_updates();
    p.feed("\x1b[31mduring\n");
    EXPECT_EQ(model_runs(p.model), std::vector<std::string>{"before\n@A0A0A0"});
    EXPECT_EQ(packed_from_color(p.model.foreground), 0xA0A0A0);
    p.core.resume_updates();
    EXPECT_FALSE(p.core.suspended());
    EXPECT_EQ(model_runs(p.model),
              (std::vector<std::string>{"before\n@A0A0A0", "during\n@AA0000"}));
    EXPECT_EQ(p.model.bottom_line(), p.model.current_line());

    // A pop-up refilled from scratch: cleared while suspended, it shows its old text until the
    // resume puts the new text in its place.
    p.core.suspend_updates();
    p.core.clear_display();
    p.feed("\x1b[32mnew\n");
    EXPECT_EQ(p.model_line(0), "before");
    EXPECT_EQ(p.runs(), std::vector<std::string>{"new\n@00AA00/32/0"});
    p.core.resume_updates();
    EXPECT_EQ(model_runs(p.model), std::vector<std::string>{"new\n@00AA00"});
    EXPECT_EQ(p.core.held_runs().size(), 0u);
}

// A refilled pane drops the leading newlines of its first run of text, however many pieces the
// parser handed it in; a run of another color after it keeps its own.
TEST_F(AnsiDisplayCore, ResumeDropsTheLeadingNewlinesOfTheFirstRun) {
    struct {
        bool cleared; // a pop-up refilled over old text, or an empty pane filled while suspended
        const char* text;
        std::vector<std::string> lines;
        const char* logged; // what a saved log keeps: every byte received
    } cases[] = {
        {true,
         "\n\nWho is online:\nBob\n",
         {"Who is online:", "Bob", ""},
         "\n\nWho is online:\nBob\n"},
        {false,
         "\n\nWho is online:\nBob\n",
         {"Who is online:", "Bob", ""},
         "\n\nWho is online:\nBob\n"},
        {true, "\n\n\n\x1b[37m\nx\n", {"x", ""}, "\n\n\n\nx\n"},
        {true, "\x1b[31m\n\x1b[37m\nabc\n", {"", "abc", ""}, "\n\nabc\n"},
        {true, "a\n\nb\n", {"a", "", "b", ""}, "a\n\nb\n"},
    };
    for (const auto& c : cases) {
        pane p;
        if (c.cleared)
            p.feed("old text\n");
        p.core.suspend_updates();
        if (c.cleared)
            p.core.clear_display();
        p.feed(c.text);
        p.core.resume_updates();
        std::vector<std::string> shown;
        for (int n = 0; n <= p.model.current_line(); n++)
            shown.push_back(p.model_line(n));
        EXPECT_EQ(shown, c.lines) << c.text << (c.cleared ? " cleared" : "");
        EXPECT_EQ(p.core.all_text(), c.logged) << c.text;
    }
}

TEST_F(AnsiDisplayCore, ResumeWithoutSuspendLogsAndDoesNothing) {
    log_capture log(3);
    pane p;
    p.feed("text");
    p.core.resume_updates();
    EXPECT_NE(log.text().find("updates were not suspended?"), std::string::npos);
    EXPECT_EQ(p.core.all_text(), "text");
}

TEST_F(AnsiDisplayCore, ClearDisplayEmptiesAndResetsColors) {
    struct {
        bool suspended;
        bool model_kept;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        pane p;
        p.feed("\x1b[1m\x1b[31mred\n");
        if (c.suspended)
            p.core.suspend_updates();
        p.core.clear_display();
        EXPECT_EQ(p.core.run_count(), 0u);
        EXPECT_EQ(p.core.all_text(), "");
        EXPECT_EQ(p.model.has_raw_runs(), c.model_kept);
        p.core.add_text("w");
        EXPECT_EQ(p.runs(), std::vector<std::string>{"w@A0A0A0/37/0"});
    }
}

TEST_F(AnsiDisplayCore, TextArrivesWholeAndHeldTextStaysWithinTheCeiling) {
    // One endless line, in pieces as the socket hands them on: nothing of it is lost.
    pane p;
    const std::string piece(ansi_text_chunk, 'a');
    const size_t total = 200000;
    for (size_t sent = 0; sent < total; sent += piece.size())
        p.feed(piece);
    EXPECT_EQ(p.core.all_text().size(),
              (total + ansi_text_chunk - 1) / ansi_text_chunk * ansi_text_chunk);

    // Text held while suspended is kept within the ceiling too, the oldest runs dropped first.
    constexpr size_t ceiling = vorn_text_model::min_memory_ceiling;
    pane q(ceiling);
    int dropped = 0;
    q.core.scrollback_dropped = [&dropped] { dropped++; };
    q.core.suspend_updates();
    for (int i = 0; i < 20000; i++)
        q.feed(i % 2 ? "\x1b[31m12345" : "\x1b[32m67890");
    EXPECT_LE(q.core.scrollback_use(), ceiling + q.model.memory_use());
    EXPECT_EQ(q.runs().back(), "12345@AA0000/31/0");
    EXPECT_TRUE(q.core.start_dropped());
    EXPECT_EQ(dropped, 1);
}

// Text with no break the width finds (bytes without width, or a pane narrower than one glyph)
// is cut into bounded lines like unwrapped text, so the ceiling holds.
TEST_F(AnsiDisplayCore, UnbreakableTextInAWrappedPaneStaysWithinTheCeiling) {
    struct {
        int width;
        char byte;
    } cases[] = {{pane_width, '\x1c'}, {glyph_px / 2, 'a'}};
    for (const auto& c : cases) {
        constexpr size_t ceiling = vorn_text_model::min_memory_ceiling;
        pane p(ceiling);
        p.model.on_resize(c.width, pane_height);
        const std::string piece(ansi_text_chunk, c.byte);
        for (size_t sent = 0; sent < (1u << 20); sent += piece.size())
            p.feed(piece);
        EXPECT_LE(p.core.scrollback_use(),
                  ceiling + ceiling / vorn_text_model::drop_fraction + (size_t)ansi_text_chunk * 64)
            << c.width;
        EXPECT_TRUE(p.core.start_dropped());
        for (int n = p.model.first_line(); n <= p.model.current_line(); n++)
            ASSERT_LE(p.model.line_length(n), vorn_text_model::max_unwrapped_line_bytes) << n;
    }
}

// The debug fill shows in the pane and never reaches a saved log.
TEST_F(AnsiDisplayCore, UnloggedTextIsShownButNotLogged) {
    pane p;
    p.feed("before\n");
    p.core.add_unlogged_text("dcb ", 0x102030, 0x405060);
    p.core.add_unlogged_text("\n", 0xFFFFFF, 0);
    p.core.reapply_color();
    p.feed("after\n");
    EXPECT_EQ(p.model_line(1), "dcb ");
    EXPECT_EQ(p.core.all_text(), "before\nafter\n");
    EXPECT_EQ(p.runs(), std::vector<std::string>{"before\nafter\n@A0A0A0/37/0"});
    EXPECT_TRUE(p.lines == (std::vector<std::string>{"before", "after"})) << "nor the collector";
}

// The store behind the held runs, against a plain queue: runs cross text blocks and record
// blocks, the list empties and fills again, and one run is longer than a block.
TEST(RenderRunList, MatchesAQueueAcrossBlocks) {
    render_run_list list;
    struct run_of {
        std::string text;
        int rgb, code, flags;
    };
    std::deque<run_of> expected;
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto check = [&] {
        ASSERT_EQ(list.size(), expected.size());
        size_t i = 0;
        for (const vorn_render_list& run : list) {
            ASSERT_EQ(run.text, expected[i].text) << i;
            ASSERT_EQ((run.red << 16) | (run.green << 8) | run.blue, expected[i].rgb) << i;
            ASSERT_EQ(run.code, expected[i].code) << i;
            ASSERT_EQ(run.flags, expected[i].flags) << i;
            i++;
        }
        i = expected.size();
        for (auto run = list.rbegin(); run != list.rend(); ++run) {
            i--;
            ASSERT_EQ(run->text, expected[i].text) << i;
        }
        if (!expected.empty()) {
            EXPECT_EQ(list.front().text, expected.front().text);
            EXPECT_EQ(list.back().text, expected.back().text);
        }
    };
    auto push = [&](std::string text) {
        const run_of run = {std::move(text), (int)(next() & 0xFFFFFF), (int)(next() % 300) - 150,
                            (int)(next() % 16)};
        list.push_back(run.text.data(), run.text.size(), run.rgb, run.code, run.flags);
        expected.push_back(run);
    };
    // Two and a half text blocks of short runs (about 200 000 records, more than one block),
    // then the front half dropped.
    for (size_t bytes = 0; bytes < arena_block_bytes * 5 / 2;) {
        const size_t length = 1 + next() % 24;
        push(std::string(length, (char)('a' + next() % 26)));
        bytes += length;
    }
    ASSERT_NO_FATAL_FAILURE(check());
    while (expected.size() > 100000) {
        EXPECT_EQ(list.pop_front(), expected.front().text.size());
        expected.pop_front();
    }
    ASSERT_NO_FATAL_FAILURE(check());
    // A run longer than a block between short ones, and the list dropped to empty and refilled.
    push(std::string(arena_block_bytes + 3, 'L'));
    push("after");
    ASSERT_NO_FATAL_FAILURE(check());
    while (!expected.empty()) {
        list.pop_front();
        expected.pop_front();
    }
    EXPECT_EQ(list.pop_front(), 0u);
    ASSERT_NO_FATAL_FAILURE(check());
    push("again");
    push(std::string(arena_block_bytes, 'x'));
    ASSERT_NO_FATAL_FAILURE(check());
    list.clear();
    expected.clear();
    ASSERT_NO_FATAL_FAILURE(check());
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RENDER_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RENDER_TEST_ASAN 1
#endif

#ifdef RENDER_TEST_ASAN
// The text of a dropped run is poisoned like a released pool object.
TEST(RenderRunListDeathTest, DroppedTextIsPoisoned) {
    render_run_list list;
    list.push_back("first run", 9, 0, 0, 0);
    list.push_back("second run", 10, 0, 0, 0);
    const char* dropped = list.front().text.data();
    list.pop_front();
    volatile const char* stale = dropped;
    EXPECT_DEATH((void)stale[2], "use-after-poison");
    EXPECT_EQ(list.front().text, "second run");
}
#endif

TEST_F(AnsiDisplayCore, LineCollectorPassesCompletedLines) {
    struct {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
        std::string partial;
    } cases[] = {
        {{"one\ntwo\n"}, {"one", "two"}, ""},
        {{"sp", "lit\nprompt> "}, {"split"}, "prompt> "},
        {{"\n\n"}, {"", ""}, ""},
        {{"\x1b[31mco\x1b[0mlor\n"}, {"color"}, ""},
    };
    for (const auto& c : cases) {
        pane p;
        for (const std::string& piece : c.pieces)
            p.feed(piece);
        EXPECT_EQ(p.lines, c.lines);
        EXPECT_EQ(p.core.collected_line(), c.partial);
    }
}

TEST_F(AnsiDisplayCore, LineCollectorDropsTheRestOfLongLines) {
    pane p;
    const std::string piece(ansi_text_chunk, 'z');
    for (int i = 0; i < 30; i++)
        p.core.add_text(piece.c_str());
    EXPECT_EQ((int)p.core.collected_line().size(), ansi_display_core::line_collect_size - 1);
    p.core.add_text("\n");
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.lines[0], std::string(ansi_display_core::line_collect_size - 1, 'z'));
}

TEST_F(AnsiDisplayCore, PartialLinePassedAfterThreeQuietTicks) {
    struct {
        int ticks_before_text;
        int ticks_after_text;
        std::vector<std::string> lines;
    } cases[] = {
        {0, ansi_display_core::partial_line_ticks - 1, {}},
        {0, ansi_display_core::partial_line_ticks, {"prompt> more"}},
        {ansi_display_core::partial_line_ticks - 1, 1, {}},
    };
    for (const auto& c : cases) {
        pane p;
        p.core.add_text("prompt> ");
        for (int i = 0; i < c.ticks_before_text; i++)
            p.core.partial_line_tick();
        p.core.add_text("more");
        for (int i = 0; i < c.ticks_after_text; i++)
            p.core.partial_line_tick();
        EXPECT_EQ(p.lines, c.lines);
        EXPECT_EQ(p.core.collected_line().empty(), !c.lines.empty());
    }
    pane empty;
    for (int i = 0; i < ansi_display_core::partial_line_ticks; i++)
        empty.core.partial_line_tick();
    EXPECT_TRUE(empty.lines.empty());
}

// The main window's tick runs only while a step has work: a partial line keeps it running, and is
// passed on at exactly the third tick from its last text, however the ticks stood before it came
// (the tick that took the text counts as the first).
TEST_F(AnsiDisplayCore, PartialLineKeepsTheTickForExactlyThreeTicksFromItsText) {
    struct {
        const char* before; // what happened earlier, the ticks run until none had work
        int ticks_before;   // ticks run into the prompt's wait before its last text came
    } cases[] = {
        {"", 0},
        {"a whole line\n", 0},
        {"a prompt passed on long ago> ", 0},
        {"half a line", 0},
        {"", ansi_display_core::partial_line_ticks - 1},
    };
    for (const auto& c : cases) {
        pane p;
        p.feed(c.before);
        for (int n = 0; p.core.partial_line_has_work() && n < 10; n++)
            p.core.partial_line_tick();
        EXPECT_FALSE(p.core.partial_line_has_work()) << c.before;
        p.lines.clear();

        p.feed("HP:100> ");
        for (int i = 0; i < c.ticks_before; i++)
            p.core.partial_line_tick();
        p.feed("more> ");
        int ticks = 0;
        while (p.core.partial_line_has_work() && ticks < 10) {
            EXPECT_TRUE(p.lines.empty()) << c.before << ": passed on before tick " << ticks + 1;
            p.core.partial_line_tick();
            ticks++;
        }
        EXPECT_EQ(ticks, ansi_display_core::partial_line_ticks) << c.before;
        EXPECT_EQ(p.lines, std::vector<std::string>{"HP:100> more> "}) << c.before;
    }
}

TEST_F(AnsiDisplayCore, TextWrittenByTheHookIsNotCollected) {
    pane p;
    p.core.line_completed = [&p](const std::string& line) {
        p.lines.push_back(line);
        p.core.add_text("echo\n");
    };
    p.feed("hello\n");
    EXPECT_EQ(p.lines, std::vector<std::string>{"hello"});
    EXPECT_EQ(p.model_line(1), "echo");
    p.feed("again\n");
    EXPECT_EQ(p.lines, (std::vector<std::string>{"hello", "again"}));
}

TEST_F(AnsiDisplayCore, ArrivingTextMovesOnlyAFollowingView) {
    pane p;
    p.add_lines(30);
    EXPECT_EQ(p.model.bottom_line(), p.model.current_line());
    p.core.hold_if_following();
    EXPECT_FALSE(p.core.is_following());
    EXPECT_EQ(p.model.view_held, 1);
    EXPECT_TRUE(p.status_repainted);
    const int held_at = p.model.bottom_line();
    p.add_lines(5);
    EXPECT_EQ(p.model.bottom_line(), held_at);
    p.core.follow_if_held();
    EXPECT_TRUE(p.core.is_following());
    EXPECT_EQ(p.model.view_held, 0);
    EXPECT_EQ(p.model.bottom_line(), p.model.current_line());
    p.add_lines(2);
    EXPECT_EQ(p.model.bottom_line(), p.model.current_line());
}

enum class op { up, down, lines, half_up, half_down, wheel };

struct scroll_step {
    op what;
    int amount;
    int from_end; // expected scroll position, counted back from the last line
    bool following;
};

void run(pane& p, const scroll_step& s) {
    switch (s.what) {
    case op::up:
        p.core.scroll_up(s.amount);
        break;
    case op::down:
        p.core.scroll_down(s.amount);
        break;
    case op::lines:
        p.core.scroll_lines(s.amount);
        break;
    case op::half_up:
        p.core.half_page_up();
        break;
    case op::half_down:
        p.core.half_page_down();
        break;
    case op::wheel:
        p.core.mouse_wheel(s.amount);
        break;
    }
}

TEST_F(AnsiDisplayCore, ScrollOperationsMoveAndHoldTheView) {
    constexpr int half = pane_lines / 2;
    const std::vector<std::vector<scroll_step>> sequences = {
        {{op::up, 3, 3, false}, {op::down, 2, 1, false}, {op::down, 1, 0, true}},
        {{op::up, 100, half, false}, {op::up, 0, half + 1, false}, {op::down, -4, half, false}},
        {{op::half_up, 0, half, false}, {op::half_down, 0, 0, true}},
        {{op::wheel, 1, 3, false},
         {op::wheel, 1, 6, false},
         {op::wheel, -1, 3, false},
         {op::wheel, -1, 0, true}},
        {{op::lines, 1000, 0, true}},
    };
    for (const auto& steps : sequences) {
        pane p;
        p.add_lines(40);
        const int last = p.model.current_line();
        for (const scroll_step& s : steps) {
            if (s.what != op::wheel)
                p.core.hold_if_following();
            run(p, s);
            EXPECT_EQ(p.core.get_scroll_position(), last - s.from_end) << (int)s.what;
            EXPECT_EQ(p.model.bottom_line(), last - s.from_end) << (int)s.what;
            EXPECT_EQ(p.core.is_following() != 0, s.following) << (int)s.what;
            EXPECT_EQ(p.model.view_held, s.following ? 0 : 1) << (int)s.what;
        }
    }
}

TEST_F(AnsiDisplayCore, ScrollingBackStopsWithTheFirstLineAtTheTop) {
    pane p;
    p.add_lines(40);
    p.core.hold_if_following();
    p.core.scroll_lines(-1000);
    EXPECT_EQ(p.core.get_scroll_position(), pane_lines - 1);
    EXPECT_EQ(p.core.get_scroll_top(), -1);
    p.core.scroll_lines(-1);
    EXPECT_EQ(p.model.bottom_line(), pane_lines - 1);
}

TEST_F(AnsiDisplayCore, NeverHoldMovesTheViewButKeepsFollowing) {
    pane p;
    p.core.never_hold = 1;
    p.add_lines(40);
    const int last = p.model.current_line();
    p.core.hold_if_following();
    p.core.scroll_up(3);
    EXPECT_EQ(p.model.bottom_line(), last - 3);
    EXPECT_TRUE(p.core.is_following());
    EXPECT_EQ(p.model.view_held, 0);
    p.add_lines(1);
    EXPECT_EQ(p.model.bottom_line(), p.model.current_line());
}

TEST_F(AnsiDisplayCore, ScrollBarDragHoldsOrFollows) {
    struct {
        int lines;
        int from_bottom; // thumb this many lines above the bottom position
        int never_hold;
        bool following;
    } cases[] = {
        {40, 0, 0, true}, {40, 1, 0, false}, {40, 10, 0, false}, {40, 1, 1, true}, {3, 1, 0, true},
    };
    for (const auto& c : cases) {
        pane p;
        p.core.never_hold = c.never_hold;
        p.add_lines(c.lines);
        p.core.hold_if_following();
        const int last = p.model.current_line();
        const int pos = last - pane_lines - c.from_bottom;
        p.core.scroll_bar_moved(pos);
        EXPECT_EQ(p.core.is_following() != 0, c.following) << c.lines << "/" << c.from_bottom;
        // A pane shorter than a page cannot be scrolled back: it returns to following the end.
        const int expected = pane_lines < last ? last - c.from_bottom : last;
        EXPECT_EQ(p.model.bottom_line(), expected);
        EXPECT_EQ(p.core.get_scroll_position(), expected);
    }
}

TEST_F(AnsiDisplayCore, ScrollBarStateFollowsTheModel) {
    pane p;
    p.add_lines(40);
    p.scrollbar_updated = false;
    p.core.set_scroll_top(5);
    EXPECT_TRUE(p.scrollbar_updated);
    EXPECT_EQ(p.model.bottom_line(), 5 + pane_lines);
    EXPECT_EQ(p.core.get_scroll_position(), 5 + pane_lines);
    const ansi_scroll_bar_state state = p.core.scroll_bar_state();
    EXPECT_EQ(state.first, 5);
    EXPECT_EQ(state.last, p.model.current_line());
    EXPECT_EQ(state.page, pane_lines);
    EXPECT_EQ(p.core.get_scroll_top(), 5);
    p.scrollbar_updated = false;
    p.core.scroll_to_end();
    EXPECT_TRUE(p.scrollbar_updated);
    EXPECT_EQ(p.core.get_scroll_top(), p.model.current_line() - pane_lines);
}

// A pane read from the top (a pop-up) shows its end with the last line at the bottom edge; a
// shorter text stays at the top. Putting the last line at the top would leave the pane blank
// after text that ends in a line feed.
TEST_F(AnsiDisplayCore, TopAnchoredPaneEndsWithItsLastLineAtTheBottom) {
    for (const int lines : {3, pane_lines, 40}) {
        pane p;
        p.model.top_anchored = 1;
        p.add_lines(lines);
        p.core.scroll_to_end();
        const int last = p.model.current_line();
        EXPECT_EQ(p.model.bottom_line(), std::max(0, last - pane_lines + 1)) << lines;
        EXPECT_EQ(p.core.get_scroll_position(), p.model.bottom_line()) << lines;
        // The last line that holds text is on the page.
        EXPECT_LE(last - 1, p.model.bottom_line() + pane_lines - 1) << lines;
    }
}

// With the split on, a held pane's lower part shows the newest lines (three of the ten here) and
// the player scrolls the six lines above it: by halves of those, back to the first line at their
// top, and to the end, which follows again and closes the split. The switch takes effect on a
// held view at once.
TEST_F(AnsiDisplayCore, SplitViewScrollsByTheHeldPartsPages) {
    constexpr int upper = 6;
    pane p;
    p.core.set_split_when_held(true);
    p.add_lines(40);
    const int last = p.model.current_line();
    EXPECT_FALSE(p.model.split_layout().shown) << "a following view is not split";
    p.core.hold_if_following();
    ASSERT_TRUE(p.model.split_layout().shown);
    EXPECT_EQ(p.model.split_layout().upper_lines, upper);
    p.core.half_page_up();
    EXPECT_EQ(p.model.bottom_line(), last - upper / 2);
    EXPECT_EQ(p.core.scroll_bar_state().page, upper);
    p.core.scroll_lines(-1000);
    EXPECT_EQ(p.model.bottom_line(), upper - 1);

    p.scrollbar_updated = false;
    p.core.set_split_when_held(false);
    EXPECT_TRUE(p.scrollbar_updated);
    EXPECT_FALSE(p.model.split_layout().shown);
    EXPECT_EQ(p.core.scroll_bar_state().page, pane_lines);
    p.core.set_split_when_held(true);
    EXPECT_TRUE(p.model.split_layout().shown);

    p.core.scroll_lines(1000);
    EXPECT_TRUE(p.core.is_following());
    EXPECT_FALSE(p.model.split_layout().shown);
}

// A search shows its newest match at once: the view is held with the match in the middle of the
// upper part, the match highlighted and nothing selected; older and newer matches follow in turn,
// text that arrives is counted while the view stays, and ending the search follows the output
// again. A match among the newest lines holds the view at the end. With the split off the view
// is held whole (as a held view was before).
TEST_F(AnsiDisplayCore, SearchShowsTheMatchInTheHeldView) {
    for (const bool split : {true, false}) {
        SCOPED_TRACE(split ? "split" : "split off");
        pane p;
        p.core.set_split_when_held(split);
        int line_of[2] = {0, 0};
        for (int i = 0; i < 200; i++) {
            if (i == 50 || i == 150) {
                line_of[i / 100] = p.model.current_line();
                p.core.add_text(("an orc attacks " + std::to_string(i) + "\n").c_str());
            }
            p.core.add_text(("line " + std::to_string(i) + "\n").c_str());
        }
        const int page = split ? 6 : pane_lines;
        p.status_repainted = false;
        p.core.begin_search("ORC ATTACKS", 11);
        EXPECT_TRUE(p.core.search_step());
        EXPECT_EQ(p.core.search().status_text(), "Match 1 of 2");
        EXPECT_FALSE(p.core.is_following());
        EXPECT_TRUE(p.status_repainted);
        EXPECT_EQ(p.model.split_layout().shown, split);
        EXPECT_EQ(p.model.bottom_line(), line_of[1] + (page - 1) / 2);
        EXPECT_EQ(p.core.get_scroll_position(), p.model.bottom_line());
        EXPECT_TRUE(p.model.highlight().active);
        EXPECT_EQ(p.model.highlight().start_line, line_of[1]);
        EXPECT_EQ(p.model.highlight().start_offset, 3);
        EXPECT_EQ(p.model.highlight().end_offset, 13);
        EXPECT_FALSE(p.model.selection.selection_active);
        std::string matched;
        ASSERT_TRUE(p.core.search_match_line(&matched));
        EXPECT_EQ(matched, "an orc attacks 150");

        EXPECT_TRUE(p.core.search_older());
        EXPECT_EQ(p.model.highlight().start_line, line_of[0]);
        EXPECT_EQ(p.model.bottom_line(), line_of[0] + (page - 1) / 2);
        EXPECT_EQ(p.core.search().status_text(), "Match 2 of 2");
        EXPECT_FALSE(p.core.search_older());
        EXPECT_TRUE(p.core.search_newer());
        EXPECT_EQ(p.model.highlight().start_line, line_of[1]);
        EXPECT_FALSE(p.core.search_newer());

        const int held_at = p.model.bottom_line();
        p.core.add_text("the orc attacks again\n");
        p.core.search_step();
        EXPECT_EQ(p.core.search().status_text(), "Match 2 of 3");
        EXPECT_EQ(p.model.bottom_line(), held_at);
        EXPECT_TRUE(p.core.search_newer());
        EXPECT_EQ(p.model.bottom_line(), p.model.current_line()) << "at the end, still held";
        EXPECT_FALSE(p.core.is_following());

        p.core.end_search();
        EXPECT_TRUE(p.core.is_following());
        EXPECT_FALSE(p.model.highlight().active);
        EXPECT_FALSE(p.model.split_layout().shown);
        EXPECT_EQ(p.core.search().status_text(), "");
    }
}

// A cleared pane has nothing to show: the highlight goes and the count says so.
TEST_F(AnsiDisplayCore, SearchAfterAClearFindsOnlyNewText) {
    pane p;
    p.core.add_text("a goblin\n");
    p.core.begin_search("goblin", 6);
    EXPECT_TRUE(p.model.highlight().active);
    p.core.clear_display();
    p.core.search_step();
    EXPECT_FALSE(p.model.highlight().active);
    EXPECT_EQ(p.core.search().status_text(), "No match");
    p.core.add_text("another goblin\n");
    p.core.search_step();
    EXPECT_EQ(p.core.search().status_text(), "Match 1 of 1");
    EXPECT_EQ(p.model.highlight().start_offset, 8);
}

TEST_F(AnsiDisplayCore, TextControlDrivesScrollingThroughItsOwner) {
    pane p;
    p.add_lines(40);
    const int last = p.model.current_line();
    text_owner& owner = p.core;
    owner.hold_if_following();
    owner.scroll_up(4);
    EXPECT_EQ(p.model.bottom_line(), last - 4);
    owner.scroll_down(4);
    EXPECT_TRUE(p.core.is_following());
    owner.hold_if_following();
    owner.scroll_up(2);
    owner.follow_if_held();
    EXPECT_EQ(p.model.bottom_line(), last);
    EXPECT_TRUE(p.core.is_following());
}

} // namespace

namespace {

std::string text_of(const ansi_scroll_bar_state& s) {
    return "first " + std::to_string(s.first) + ", last " + std::to_string(s.last) + ", page " +
           std::to_string(s.page);
}

// The toolkit's scroll bar takes a position from 0 to a page before the end of a range of at least
// a page; the pane's state leaves that while its text fits a page. Each setting is given just
// after a nudge one line off, so the toolkit always sees a change.
TEST(ToolkitScrollBar, GetsAPositionAndRangeItCanTakeAfterANudge) {
    struct scroll_case {
        const char* what;
        ansi_scroll_bar_state state, shown, nudge;
    } cases[] = {
        {"following a long text", {65, 100, 35}, {65, 100, 35}, {64, 100, 35}},
        {"held at the first line", {0, 100, 35}, {0, 100, 35}, {1, 100, 35}},
        {"one line more than a page, at its end", {1, 36, 35}, {1, 36, 35}, {0, 36, 35}},
        {"one line more than a page, from above", {-1, 36, 35}, {0, 36, 35}, {1, 36, 35}},
        {"empty, at the name prompt", {-35, 0, 35}, {0, 35, 35}, {0, 36, 35}},
        {"a few lines", {-32, 3, 35}, {0, 35, 35}, {0, 36, 35}},
        {"a view past the last page", {80, 100, 35}, {65, 100, 35}, {64, 100, 35}},
        {"no whole line in view", {5, 5, 0}, {5, 5, 0}, {4, 5, 0}},
        {"nothing at all", {0, 0, 0}, {0, 0, 0}, {0, 1, 0}},
    };
    for (const scroll_case& c : cases) {
        SCOPED_TRACE(c.what);
        const toolkit_scroll_bar_settings got = toolkit_scroll_bar(c.state);
        EXPECT_EQ(text_of(got.shown), text_of(c.shown));
        EXPECT_EQ(text_of(got.nudge), text_of(c.nudge));
        for (const ansi_scroll_bar_state& s : {got.nudge, got.shown}) {
            EXPECT_GE(s.first, 0) << text_of(s);
            EXPECT_GE(s.last, s.page) << text_of(s);
            EXPECT_LE(s.first, s.last - s.page) << text_of(s);
        }
    }
}

} // namespace
