// Unit tests of the scrollback store: runs, lines, word wrap, rewrap, clear and scrolling.
#include "text/text_painter.h"
#include "text/vorn_text_model.h"
#include "util/object_pool.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every printable glyph is 10 pixels wide and 12 high, so widths in pixels are ten times the
// character counts and wrap points can be stated exactly.
constexpr int glyph_px = 10;
constexpr int glyph_height = 12;

glyph_table& fixed_pitch() {
    static glyph_table table = glyph_table::uniform(glyph_px, glyph_height, 255);
    return table;
}

struct model_at : vorn_text_model {
    explicit model_at(int width, int height = 120) {
        compute_char_widths(fixed_pitch(), false);
        on_resize(width, height);
    }
};

// Lines 0..current_line as strings.
std::vector<std::string> lines_of(const vorn_text_model& m) {
    std::vector<std::string> out;
    for (int n = 0; n <= m.current_line(); n++) {
        std::string s;
        m.line_text(n, &s);
        out.push_back(s);
    }
    return out;
}

// Every line's width and length agree with the text it walks to, which holds no newline.
void expect_consistent(const vorn_text_model& m) {
    for (int n = 0; n <= m.current_line(); n++) {
        const vorn_textctrl_line* l = m.line(n);
        if (!l)
            continue;
        int width = 0, length = 0;
        m.for_each_piece(l, [&](const vorn_text_piece& p) {
            for (int i = 0; i < p.length; i++)
                width += m.char_width()[(unsigned char)p.text[i]];
            EXPECT_EQ(memchr(p.text, '\n', (size_t)p.length), nullptr) << "line " << n;
            length += p.length;
        });
        EXPECT_EQ(l->width, width) << "line " << n;
        EXPECT_EQ(l->length, length) << "line " << n;
    }
}

// The pieces of line n: text and color.
std::vector<vorn_text_piece> pieces_of(const vorn_text_model& m, int n) {
    std::vector<vorn_text_piece> out;
    m.for_each_piece(m.line(n), [&out](const vorn_text_piece& p) { out.push_back(p); });
    return out;
}

// The pieces of line n as "text@RRGGBB".
std::vector<std::string> described(const vorn_text_model& m, int n) {
    std::vector<std::string> out;
    for (const vorn_text_piece& p : pieces_of(m, n)) {
        char color[16];
        snprintf(color, sizeof color, "@%02X%02X%02X", p.color.red, p.color.green, p.color.blue);
        out.push_back(std::string(p.text, (size_t)p.length) + color);
    }
    return out;
}

using lines = std::vector<std::string>;

TEST(TextWrap, BreaksWhereTheWidthIsReached) {
    struct wrap_case {
        int width;
        const char* text;
        lines expected;
    };
    const wrap_case cases[] = {
        {60, "aaaa bbbb", {"aaaa ", "bbbb"}},
        // The space itself reaches 50, and " bbbb" reaches it again after its leading space.
        {50, "aaaa bbbb", {"aaaa", " ", "bbbb"}},
        // Exactly as wide as the control wraps; one pixel narrower does not.
        {50, "aaaaa", {"aaaa", "a"}},
        {51, "aaaaa", {"aaaaa"}},
        // A word longer than the line breaks at the overflowing character, repeatedly.
        {30, "abcdefgh", {"ab", "cd", "ef", "gh"}},
        // The break goes after the last space before the overflow, not the first.
        {100, "a b c d e f", {"a b c d ", "e f"}},
        // Carriage returns draw nothing, so they do not count towards the width.
        {50, "ab\r\r\rcd", {"ab\r\r\rcd"}},
    };
    for (const wrap_case& c : cases) {
        model_at m(c.width);
        m.append_text(c.text);
        EXPECT_EQ(lines_of(m), c.expected) << c.width << " '" << c.text << "'";
        for (int n = 0; n <= m.current_line(); n++)
            EXPECT_EQ(m.line(n)->hard_end, 0);
        expect_consistent(m);
    }
}

TEST(TextWrap, SplitsAChunkKeepingColorsAndFollowers) {
    model_at m(60);
    m.foreground = color_red;
    m.append_text("aaa");
    m.foreground = color_green;
    m.append_text("bb bb");
    m.foreground = color_blue;
    m.append_text("c\n");
    // "aaabb" fills 50 pixels; the space reaches 60 and so does not count as a break point.
    EXPECT_EQ(lines_of(m), (lines{"aaabb", " bbc", ""}));
    EXPECT_EQ(described(m, 0), (lines{"aaa@FF0000", "bb@00FF00"}));
    EXPECT_EQ(described(m, 1), (lines{" bb@00FF00", "c@0000FF"}));
    EXPECT_EQ(m.line(0)->hard_end, 0);
    EXPECT_EQ(m.line(1)->hard_end, 1);
    expect_consistent(m);
}

TEST(TextWrap, GlyphWiderThanTheControlIsNotBrokenOff) {
    glyph_table wide = fixed_pitch();
    wide.set_glyph('W', 40, glyph_height, nullptr);
    vorn_text_model m;
    m.compute_char_widths(wide, false);
    m.on_resize(30, 100);
    m.append_text("aaW");
    EXPECT_EQ(lines_of(m), (lines{"aa", "W"}));
    // A line whose first character alone reaches the width is left as it is, whatever follows.
    m.append_text("bb");
    m.append_text("W\n");
    EXPECT_EQ(lines_of(m), (lines{"aa", "WbbW", ""}));
    // A control narrower than every glyph wraps nothing and does not loop.
    m.on_resize(5, 100);
    EXPECT_EQ(lines_of(m), (lines{"aaWbbW", ""}));
}

TEST(TextWrap, DisabledWrapKeepsLongLines) {
    model_at m(30);
    m.wrap_enabled = 0;
    m.append_text("abcdefgh\nxy");
    EXPECT_EQ(lines_of(m), (lines{"abcdefgh", "xy"}));
}

// Without wrapping, text that never ends a line is still cut into lines of a bounded length: a
// server that sends no newline to a pane that does not wrap cannot grow it past its ceiling.
TEST(TextWrap, UnwrappedTextWithoutNewlinesIsCutIntoBoundedLines) {
    constexpr int cap = vorn_text_model::max_unwrapped_line_bytes;
    model_at whole(100);
    whole.wrap_enabled = 0;
    std::string text;
    for (int i = 0; text.size() < 3 * (size_t)cap + 1234; i++) {
        const std::string piece(700 + i % 13, (char)('a' + i % 26));
        whole.foreground = vorn_color(i % 5, 0, 0);
        whole.append_text(piece.c_str());
        text += piece;
    }
    std::string joined;
    for (int n = 0; n <= whole.current_line(); n++) {
        EXPECT_EQ(whole.line_length(n), n < whole.current_line() ? cap : (int)text.size() % cap)
            << n;
        EXPECT_EQ(whole.line(n)->hard_end, 0);
        whole.line_text(n, &joined);
    }
    EXPECT_EQ(whole.current_line(), 3);
    EXPECT_TRUE(joined == text);
    expect_consistent(whole);

    // Storage goes back a block at a time, so the ceiling holds to within one block.
    constexpr size_t ceiling = 2u << 20;
    model_at bounded(100);
    bounded.wrap_enabled = 0;
    bounded.set_memory_ceiling(ceiling);
    const std::string piece(700, 'z');
    for (int i = 0; i < 15000; i++)
        bounded.append_text(piece.c_str());
    EXPECT_GT(bounded.first_line(), 0);
    EXPECT_LE(bounded.memory_use(),
              ceiling + ceiling / vorn_text_model::drop_fraction + arena_block_bytes);
    expect_consistent(bounded);
}

// The cut comes only past the limit: a line of exactly the limit that a newline ends leaves no
// empty line behind it, wrapped (bytes without width) or not.
TEST(TextWrap, LinesAreCutOnlyPastTheLimit) {
    constexpr int cap = vorn_text_model::max_unwrapped_line_bytes;
    struct {
        int length;
        std::vector<int> lines; // lengths, the "end" line included
    } cases[] = {
        {cap - 1, {cap - 1, 3}}, {cap, {cap, 3}}, {cap + 1, {cap, 1, 3}}, {2 * cap, {cap, cap, 3}}};
    for (const bool wrap : {false, true}) {
        for (const auto& c : cases) {
            model_at m(100);
            m.wrap_enabled = wrap ? 1 : 0;
            // 0x1C has no glyph: a wrapped pane finds no width to break at.
            const std::string text(c.length, wrap ? '\x1c' : 'x');
            for (int at = 0; at < c.length; at += 500)
                m.append_text(text.data() + at, (size_t)std::min(500, c.length - at));
            m.append_text("\nend");
            std::vector<int> lengths;
            for (int n = 0; n <= m.current_line(); n++)
                lengths.push_back(m.line_length(n));
            EXPECT_EQ(lengths, c.lines) << c.length << (wrap ? " wrapped" : "");
            expect_consistent(m);
        }
    }
}

// A line wider than 16 bits of pixels (the widest glyphs, no wrap) keeps its whole width.
TEST(TextWrap, LineWiderThanSixteenBitsKeepsItsWidth) {
    glyph_table huge;
    huge.fill_uniform(glyph_table::max_glyph_side, glyph_height, 255);
    vorn_text_model m;
    m.compute_char_widths(huge, false);
    m.on_resize(100, 100);
    m.wrap_enabled = 0;
    m.foreground = color_cyan;
    const std::string text(150, 'w');
    m.append_text((text + "\nok").c_str());
    EXPECT_EQ(lines_of(m), (lines{text, "ok"}));
    const vorn_textctrl_line* l = m.line(0);
    EXPECT_EQ(l->width, 150 * glyph_table::max_glyph_side);
    ASSERT_EQ(pieces_of(m, 0).size(), 1u);
    EXPECT_EQ(pieces_of(m, 0)[0].color.green, 255);
    expect_consistent(m);
}

// Runs name their color through a small palette; runs in colors beyond it carry the color
// themselves. Either way every run and every line piece keeps its own color through a rewrap.
TEST(TextAppend, EveryRunKeepsItsColorBeyondThePalette) {
    model_at m(70);
    constexpr int colors = 700;
    for (int i = 0; i < colors; i++) {
        m.foreground = vorn_color(i % 256, i / 256, i % 3 == 0 ? -i : 7);
        m.append_text(i % 2 ? "ab\n" : "cd ef gh ");
    }
    auto expect_colors = [&] {
        int i = 0;
        m.for_each_raw_run([&i](const vorn_text_model::raw_run& r) {
            EXPECT_EQ(r.color.red, i % 256) << i;
            EXPECT_EQ(r.color.green, i / 256) << i;
            EXPECT_EQ(r.color.blue, i % 3 == 0 ? -i : 7) << i;
            EXPECT_EQ(std::string(r.text, (size_t)r.length), i % 2 ? "ab\n" : "cd ef gh ") << i;
            EXPECT_EQ(r.text[r.length], '\0') << i;
            i++;
        });
        EXPECT_EQ(i, colors);
        // Line n holds run 2n ("cd ef gh ", wrapped after "cd ef ") and run 2n + 1.
        for (int n = 0; n < colors / 2; n++) {
            const vorn_color first = pieces_of(m, 2 * n)[0].color;
            const std::vector<vorn_text_piece> below = pieces_of(m, 2 * n + 1);
            ASSERT_EQ(below.size(), 2u);
            const vorn_color last = below[1].color;
            EXPECT_EQ(first.red, (2 * n) % 256) << n;
            EXPECT_EQ(first.blue, (2 * n) % 3 == 0 ? -2 * n : 7) << n;
            EXPECT_EQ(last.red, (2 * n + 1) % 256) << n;
            EXPECT_EQ(last.green, (2 * n + 1) / 256) << n;
        }
    };
    EXPECT_EQ(lines_of(m)[0], "cd ef ");
    EXPECT_EQ(lines_of(m)[1], "gh ab");
    expect_colors();
    m.on_resize(71, 120);
    expect_colors();
    expect_consistent(m);
}

TEST(TextAppend, TabsStopEveryEightColumns) {
    struct tab_case {
        std::vector<const char*> appends;
        lines expected;
    };
    const tab_case cases[] = {
        {{"a\tb"}, {"a       b"}},
        {{"12345678\tx"}, {"12345678        x"}},
        // The column carries over from one append to the next.
        {{"ab", "\tc"}, {"ab      c"}},
        // A newline or carriage return starts the count again; the carriage return stays.
        {{"xyz\n\tq"}, {"xyz", "        q"}},
        {{"abc\r\tx"}, {"abc\r        x"}},
        // A replaced high byte is one column.
        {{"\xE9\tx"}, {"e       x"}},
    };
    for (const tab_case& c : cases) {
        model_at m(100000);
        for (const char* a : c.appends)
            m.append_text(a);
        EXPECT_EQ(lines_of(m), c.expected) << c.appends[0];
    }
}

TEST(TextAppend, LeadingNewlinesAreDroppedOnceAfterCreationAndClear) {
    model_at m(1000);
    m.append_text("\n\nabc");
    EXPECT_EQ(lines_of(m), (lines{"abc"}));
    m.append_text("\n\nx");
    EXPECT_EQ(lines_of(m), (lines{"abc", "", "x"}));

    m.clear_text();
    m.append_text("\n\nnew");
    EXPECT_EQ(lines_of(m), (lines{"new"}));

    // The flag goes after the first append even when it had nothing to drop.
    m.clear_text();
    m.append_text("a");
    m.append_text("\n\nb");
    EXPECT_EQ(lines_of(m), (lines{"a", "", "b"}));
}

TEST(TextAppend, HighBytesBecomePrintableCharacters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\xE9", "e"},      {"\x93quoted\x94", "\"quoted\""},
        {"\xA0", " "},      {"\x80", "E"},
        {"\xFF", "y"},      {"\xC7\xE7", "Cc"},
        {"\xBF\xA1", "?!"},
    };
    for (const auto& c : cases) {
        model_at m(100000);
        m.append_text(c.in);
        EXPECT_EQ(lines_of(m), (lines{c.out})) << c.out;
        expect_consistent(m);
    }
}

TEST(TextAppend, LongRunIsCutButItsColumnsStillCount) {
    model_at m(100000);
    m.wrap_enabled = 0;
    const std::string long_run(6003, 'a');
    m.append_text(long_run.c_str());
    std::vector<int> run_lengths;
    m.for_each_raw_run([&](const vorn_text_model::raw_run& r) { run_lengths.push_back(r.length); });
    EXPECT_EQ(run_lengths, std::vector<int>{vorn_text_model::max_run_chars});
    // Column 6003 is five short of the next stop, though only 5999 characters were kept.
    m.append_text("\tx");
    EXPECT_EQ(m.line_length(0), vorn_text_model::max_run_chars + 5 + 1);
    std::string s;
    m.line_text(0, &s);
    EXPECT_EQ(s.substr(5999), "     x");
}

TEST(TextLines, TableGrowsPastItsFirstBlockKeepingEarlierLines) {
    model_at m(100000);
    const int count = 70000;
    char buffer[32];
    for (int i = 0; i < count; i++) {
        snprintf(buffer, sizeof(buffer), "L%d\n", i);
        m.append_text(buffer);
    }
    EXPECT_EQ(m.current_line(), count);
    EXPECT_EQ(m.line_capacity(), 2 * vorn_text_model::line_table_step);
    for (int n : {0, 1, 65535, 65536, count - 1}) {
        std::string s;
        ASSERT_TRUE(m.line_text(n, &s)) << n;
        EXPECT_EQ(s, "L" + std::to_string(n));
        EXPECT_EQ(m.line(n)->hard_end, 1);
    }
    EXPECT_EQ(m.line_length(count), 0);
    EXPECT_EQ(m.bottom_line(), count);
}

// Lines are walked across the storage blocks their text fills: one long unwrapped line in many
// colors, then the same text wrapped into short lines, some of which span a block's end.
TEST(TextLines, LinesAreReadAcrossStorageBlocks) {
    model_at m(100000);
    m.wrap_enabled = 0;
    std::string expected;
    std::string piece;
    for (int i = 0; expected.size() < 3 * arena_block_bytes; i++) {
        piece.assign(4000 + i % 11, (char)('a' + i % 26));
        m.foreground = vorn_color(i % 7, 0, 0);
        m.append_text(piece.c_str());
        expected += piece;
    }
    // Unwrapped, the text is cut into long lines only, many of which span a block's end.
    std::string s;
    size_t pieces = 0;
    for (int n = 0; n <= m.current_line(); n++) {
        ASSERT_TRUE(m.line_text(n, &s));
        pieces += pieces_of(m, n).size();
    }
    EXPECT_TRUE(s == expected) << s.size() << " of " << expected.size() << " bytes";
    EXPECT_GT(pieces, 700u);
    expect_consistent(m);

    m.wrap_enabled = 1;
    m.on_resize(37 * glyph_px, 100);
    std::string joined;
    for (int n = 0; n <= m.current_line(); n++) {
        ASSERT_LE(m.line_length(n), 36) << n;
        m.line_text(n, &joined);
    }
    EXPECT_TRUE(joined == expected);
    expect_consistent(m);
}

// The text of all lines with a newline where the text had one: what a rewrap must preserve.
std::string joined(const vorn_text_model& m) {
    std::string s;
    for (int n = 0; n <= m.current_line(); n++) {
        m.line_text(n, &s);
        if (m.line(n) && m.line(n)->hard_end)
            s += '\n';
    }
    return s;
}

TEST(TextRewrap, WidthChangeRebuildsSameTextWithNewBreaks) {
    model_at m(120);
    const char* text = "the quick brown fox\njumps over\tthe lazy dog\n\nend";
    m.foreground = color_yellow;
    m.append_text(text);
    const std::string before = joined(m);
    EXPECT_EQ(lines_of(m), (lines{"the quick ", "brown fox", "jumps over ", "     the ", "lazy dog",
                                  "", "end"}));

    const size_t use_before = m.memory_use();
    m.on_resize(250, 120);
    EXPECT_EQ(m.laid_out_width(), 250);
    EXPECT_EQ(joined(m), before);
    EXPECT_EQ(lines_of(m),
              (lines{"the quick brown fox", "jumps over      the ", "lazy dog", "", "end"}));
    // Fewer line records now, and the text was not copied again.
    EXPECT_EQ(m.memory_use(), use_before - 2 * vorn_text_model::line_record_bytes);
    expect_consistent(m);
    EXPECT_EQ(pieces_of(m, 0)[0].color.green, 255);

    // Back to the old width gives the old lines.
    m.on_resize(120, 120);
    EXPECT_EQ(m.current_line(), 6);
    EXPECT_EQ(m.bottom_line(), 6);
    EXPECT_EQ(joined(m), before);
}

TEST(TextRewrap, HeightOnlyChangeKeepsLinesAndSelection) {
    model_at m(60);
    int repaints = 0;
    m.repaint_request = [&repaints] { repaints++; };
    m.append_text("aaaa bbbb");
    m.selection.selection_active = 1;
    m.selection.sel_end_line = 1;
    m.on_resize(60, 300);
    EXPECT_EQ(m.selection.selection_active, 1);
    EXPECT_EQ(repaints, 1);
    // A rewrap clears the selection (it would point at other characters) and repaints.
    m.on_resize(50, 300);
    EXPECT_EQ(m.selection.selection_active, 0);
    EXPECT_EQ(m.selection.sel_end_line, 0);
    EXPECT_GE(repaints, 3);
}

// Logins apply the font again and again: only other glyphs (another table, or the same table
// changed) or another compact setting may rewrap; anything else keeps lines and selection.
TEST(TextRewrap, SetFontRewrapsOnlyForOtherGlyphsOrCompactSetting) {
    glyph_table narrow = glyph_table::uniform(glyph_px, glyph_height, 255);
    const glyph_table same_content = narrow; // a copy: same glyphs, same generation
    const glyph_table wide = glyph_table::uniform(2 * glyph_px, glyph_height, 255);
    model_at m(100);
    m.append_text("aaaa bbbb cccc dddd\n");
    m.set_font(narrow, false);
    const long first = m.rewrap_count();
    const int narrow_lines = m.current_line();
    m.selection.selection_active = 1;

    struct step {
        const char* what;
        const glyph_table* glyphs;
        bool compact;
        bool rewraps;
    };
    const step steps[] = {
        {"the same table again", &narrow, false, false},
        {"a copy of it", &same_content, false, false},
        {"compact on", &narrow, true, true},
        {"compact again", &narrow, true, false},
        {"compact off", &narrow, false, true},
        {"wider glyphs", &wide, false, true},
        {"wider glyphs again", &wide, false, false},
        {"back to narrow", &narrow, false, true},
    };
    long expected = first;
    for (const step& s : steps) {
        m.selection.selection_active = 1;
        m.set_font(*s.glyphs, s.compact);
        expected += s.rewraps;
        EXPECT_EQ(m.rewrap_count(), expected) << s.what;
        EXPECT_EQ(m.selection.selection_active, s.rewraps ? 0 : 1) << s.what;
        EXPECT_EQ(m.line_height(), glyph_height - (s.compact ? 1 : 0)) << s.what;
        if (s.glyphs == &wide)
            EXPECT_GT(m.current_line(), narrow_lines) << s.what;
        else
            EXPECT_EQ(m.current_line(), narrow_lines) << s.what;
        expect_consistent(m);
    }

    // The same table changed in place is other glyphs.
    std::vector<uint8_t> cell(3 * glyph_px * glyph_height, 255);
    ASSERT_TRUE(narrow.set_glyph('a', 3 * glyph_px, glyph_height, cell.data()));
    m.set_font(narrow, false);
    EXPECT_EQ(m.rewrap_count(), ++expected);
    EXPECT_EQ(m.char_width()['a'], 3 * glyph_px);
    expect_consistent(m);

    // Widths measured without a rewrap may not be the ones the lines were wrapped with.
    m.compute_char_widths(wide, false);
    m.set_font(narrow, false);
    EXPECT_EQ(m.rewrap_count(), ++expected);
}

TEST(TextClear, ForgetsEveryLineAndStartsOver) {
    {
        model_at m(50);
        for (int i = 0; i < 1000; i++) {
            m.foreground = vorn_color(i % 256, 0, 0);
            m.append_text("aaaa bbbb cc\tdd\n");
        }
        EXPECT_GT(m.memory_use(), 1000 * 4 * vorn_text_model::line_record_bytes);
        EXPECT_GT(m.text_bytes(), 0);
        m.clear_text();
        EXPECT_EQ(m.memory_use(), vorn_text_model::line_record_bytes);
        EXPECT_EQ(m.text_bytes(), 0);
        EXPECT_FALSE(m.has_raw_runs());
        EXPECT_EQ(m.current_line(), 0);
        EXPECT_EQ(m.bottom_line(), 0);
        EXPECT_EQ(m.line_capacity(), vorn_text_model::line_table_step);
        ASSERT_NE(m.line(0), nullptr);
        EXPECT_EQ(m.line(0)->run, nullptr);
        EXPECT_EQ(m.line_length(0), 0);
        // Records past the end may remain from before, but empty.
        EXPECT_EQ(m.line_length(1), 0);

        // The tab column restarted too.
        m.wrap_enabled = 0;
        m.append_text("x");
        m.append_text("\ty");
        EXPECT_EQ(lines_of(m), (lines{"x       y"}));
    }
}

// Addresses of every raw run's text, in the order a fill wrote them.
std::vector<const void*> run_addresses(const vorn_text_model& m) {
    std::vector<const void*> out;
    m.for_each_raw_run([&out](const vorn_text_model::raw_run& r) { out.push_back(r.text); });
    return out;
}

TEST(TextClear, RefillReusesTheSameStorage) {
    // A cleared pane is usually filled again at once: it keeps its first storage block.
    model_at m(60);
    auto fill = [&m] {
        for (int i = 0; i < 200; i++) {
            m.foreground = vorn_color(i % 256, 0, 0);
            m.append_text("ab ");
            m.foreground = color_green;
            m.append_text(i % 3 ? "cd\n" : "aaaa bbbb cc\n");
        }
    };
    fill();
    m.clear_text();
    fill();
    const std::vector<const void*> first = run_addresses(m);
    m.clear_text();
    fill();
    EXPECT_EQ(run_addresses(m), first);
}

TEST(TextScroll, VisibleLineCount) {
    model_at m(100, 100);
    EXPECT_EQ(m.get_visible_line_count(), 100 / glyph_height);
    m.on_resize(100, 5);
    EXPECT_EQ(m.get_visible_line_count(), 1);

    log_capture log(2);
    vorn_text_model no_font;
    EXPECT_EQ(no_font.get_visible_line_count(), 20);
    EXPECT_NE(log.text().find("Error in vorn_textctrl::get_visible_line_count(), font height 0.\n"),
              std::string::npos);

    // Compact mode takes a pixel off the line height.
    vorn_text_model compact;
    compact.compute_char_widths(fixed_pitch(), true);
    EXPECT_EQ(compact.line_height(), glyph_height - 1);
}

TEST(TextScroll, BottomAnchoredView) {
    model_at m(1000, 5 * glyph_height); // five visible lines
    for (int i = 0; i < 30; i++)
        m.append_text("line\n");
    EXPECT_EQ(m.bottom_line(), 30);

    // view_held keeps the view where it is while text arrives.
    m.scroll_to_line(10);
    m.view_held = 1;
    m.append_text("more\n");
    EXPECT_EQ(m.bottom_line(), 10);
    int first, last, page;
    m.get_scroll_range(&first, &last, &page);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 31);
    EXPECT_EQ(page, 5);

    m.scroll_to_line(-4);
    EXPECT_EQ(m.bottom_line(), 0);
    m.scroll_to_line(1000);
    EXPECT_EQ(m.bottom_line(), 31 + 5);
    EXPECT_EQ(m.scroll_to_offset(3), 8);
    EXPECT_EQ(m.bottom_line(), 8);

    // The painter walks bottom-up from bottom_line until a line would be wholly above the top.
    std::vector<std::pair<int, int>> drawn;
    m.for_each_visible_line([&drawn](int n, const vorn_textctrl_line* l, int y) {
        EXPECT_NE(l, nullptr);
        drawn.emplace_back(n, y);
    });
    const int h = 5 * glyph_height;
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn.front(), std::make_pair(8, h - glyph_height - 1));
    EXPECT_EQ(drawn.back(), std::make_pair(4, h - 5 * glyph_height - 1));
}

TEST(TextScroll, TopAnchoredView) {
    model_at m(1000, 5 * glyph_height);
    m.top_anchored = 1;
    for (int i = 0; i < 30; i++)
        m.append_text("line\n");
    // New lines never move a top-anchored view.
    EXPECT_EQ(m.bottom_line(), 0);
    m.scroll_to_line(1000);
    EXPECT_EQ(m.bottom_line(), 30);
    EXPECT_EQ(m.scroll_to_offset(7), 7);
    int first, last, page;
    m.get_scroll_range(&first, &last, &page);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 30 + 5 + 1);
    EXPECT_EQ(page, 5);

    std::vector<std::pair<int, int>> drawn;
    m.for_each_visible_line(
        [&drawn](int n, const vorn_textctrl_line*, int y) { drawn.emplace_back(n, y); });
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn.front(), std::make_pair(7, 0));
    EXPECT_EQ(drawn.back(), std::make_pair(11, 4 * glyph_height));

    // Near the end the walk stops at the last line.
    m.scroll_to_line(28);
    drawn.clear();
    m.for_each_visible_line(
        [&drawn](int n, const vorn_textctrl_line*, int y) { drawn.emplace_back(n, y); });
    EXPECT_EQ(drawn.size(), 3u);

    int line_index, offset;
    m.translate_xy_to_line_and_offset(25, glyph_height + 1, &line_index, &offset);
    EXPECT_EQ(line_index, 29);
    EXPECT_EQ(offset, 2);
}

TEST(TextSelection, PointerMapsToCharacters) {
    model_at m(1000, 3 * glyph_height);
    m.append_text("abc\ndefgh\nij");
    const int h = 3 * glyph_height;
    struct xy_case {
        int x, y, line, offset;
    };
    const xy_case cases[] = {
        {0, h - 1, 2, 0},              // bottom row, left edge
        {10, h - 1, 2, 0},             // the first glyph ends at 10: still it
        {11, h - 1, 2, 1},             //
        {500, h - 1, 2, 2},            // past the end: one past the last character
        {-30, h - glyph_height, 2, 0}, // negative x counts as 0
        {35, h - glyph_height - 1, 1, 3},
        {0, 0, 0, 0},
        {0, -1, 0, 0}, // above the control rounds down and clamps at line 0
        {0, 5 * h, 2, 0},
    };
    for (const xy_case& c : cases) {
        int line_index = -1, offset = -1;
        m.translate_xy_to_line_and_offset(c.x, c.y, &line_index, &offset);
        EXPECT_EQ(line_index, c.line) << c.x << "," << c.y;
        EXPECT_EQ(offset, c.offset) << c.x << "," << c.y;
    }
}

TEST(TextSelection, CopyJoinsWrappedPiecesAndKeepsNewlines) {
    model_at m(60);
    m.append_text("aaaa bbbb cc\nnext line\nz");
    ASSERT_EQ(lines_of(m), (lines{"aaaa ", "bbbb ", "cc", "next ", "line", "z"}));
    vorn_text_selection& s = m.selection;
    s.selection_active = 1;
    s.sel_start_line = 0;
    s.sel_start_offset = 2;
    s.sel_end_line = 4;
    s.sel_end_offset = 1;
    std::string text;
    ASSERT_TRUE(m.selection_text(&text));
    EXPECT_EQ(text, "aa bbbb cc\nnext li");

    int from, to;
    EXPECT_TRUE(m.line_selection_range(0, &from, &to));
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, INT_MAX);
    EXPECT_TRUE(m.line_selection_range(2, &from, &to));
    EXPECT_EQ(from, 0);
    EXPECT_TRUE(m.line_selection_range(4, &from, &to));
    EXPECT_EQ(to, 1);
    EXPECT_FALSE(m.line_selection_range(5, &from, &to));

    s.sel_start_line = s.sel_end_line = 3;
    s.sel_start_offset = 1;
    s.sel_end_offset = 3;
    text.clear();
    ASSERT_TRUE(m.selection_text(&text));
    EXPECT_EQ(text, "ext");

    log_capture log(2);
    s.sel_end_line = 9;
    text = "kept";
    EXPECT_FALSE(m.selection_text(&text));
    EXPECT_EQ(text, "kept");
    EXPECT_NE(log.text().find("Error in copy_selection_to_clipboard(), line 6 NULL.\n"),
              std::string::npos);
}

TEST(TextAppend, EmptyAndNullTextsAddNothing) {
    model_at m(100);
    const size_t use = m.memory_use();
    m.append_text(nullptr);
    m.append_text("");
    EXPECT_EQ(m.memory_use(), use);
    EXPECT_FALSE(m.has_raw_runs());
    // Leading newlines show nothing, but a saved log still has them.
    model_at fresh(100);
    fresh.append_text("\n\n\n");
    EXPECT_EQ(fresh.current_line(), 0);
    EXPECT_EQ(fresh.line_length(0), 0);
    std::vector<std::string> received;
    fresh.for_each_raw_run([&](const vorn_text_model::raw_run& r) {
        EXPECT_EQ(r.length, 0);
        received.emplace_back(r.received, (size_t)r.received_length);
    });
    EXPECT_EQ(received, std::vector<std::string>{"\n\n\n"});
}

// What appending changes (tabs, high bytes, leading newlines, the rest of an overlong run) is
// shown changed, and kept as received beside it; anything else is kept once. Styles go with the
// runs, through the palette and beyond it.
TEST(TextAppend, RunsKeepTheBytesAsReceivedAndTheirStyle) {
    const std::string overlong(vorn_text_model::max_run_chars + 10, 'o');
    const struct {
        std::string in;
        std::string shown;
        bool copied;
    } cases[] = {
        {"plain text\n", "plain text\n", false},
        {"\n\nlead", "lead", true},
        {"a\tb", "a       b", true},
        {"caf\xE9", "cafe", true},
        {overlong, overlong.substr(0, vorn_text_model::max_run_chars), true},
    };
    for (const auto& c : cases) {
        model_at m(100000);
        m.style = {0x123456, 0x31, 4};
        const size_t before = m.memory_use();
        m.append_text(c.in.c_str());
        int runs = 0;
        m.for_each_raw_run([&](const vorn_text_model::raw_run& r) {
            runs++;
            EXPECT_EQ(std::string(r.text, (size_t)r.length), c.shown);
            const std::string received(r.received, (size_t)r.received_length);
            EXPECT_EQ(received, c.in.substr(0, vorn_text_model::max_run_chars)) << c.shown;
            EXPECT_EQ(r.received == r.text, !c.copied) << c.shown;
            EXPECT_EQ(r.style.rgb, 0x123456);
            EXPECT_EQ(r.style.code, 0x31);
            EXPECT_EQ(r.style.flags, 4);
        });
        EXPECT_EQ(runs, 1);
        // The store counts the copy.
        const size_t text = c.shown.size() + 1 + (c.copied ? 4 + c.in.size() : 0);
        EXPECT_GE(m.memory_use() - before, std::min(text, (size_t)(2 * 6000)));
    }

    // Beyond the palette a run carries its color and style itself.
    model_at m(100000);
    for (int i = 0; i < 600; i++) {
        m.style = {i, i % 8, i % 3};
        m.append_text("x");
    }
    int i = 0;
    m.for_each_raw_run([&i](const vorn_text_model::raw_run& r) {
        EXPECT_EQ(r.style.rgb, i);
        EXPECT_EQ(r.style.code, i % 8);
        EXPECT_EQ(r.style.flags, i % 3);
        i++;
    });
    EXPECT_EQ(i, 600);
}

} // namespace

namespace {

// Painting leaves nothing of the previous picture: a pane painted over garbage equals the same
// pane painted over a fresh picture, with lines tiling their bands (normal) and overlapping them
// by a row (compact), colored runs, a selection and a partly scrolled view.
TEST(TextPainting, EveryPixelIsPaintedAfresh) {
    for (bool compact : {false, true}) {
        // Glyphs with blank rows above and below the ink, as real faces have.
        glyph_table face;
        std::vector<uint8_t> cell(6 * 13, 0);
        for (int i = 3 * 6; i < 10 * 6; i++)
            cell[(size_t)i] = (uint8_t)(i * 37 % 256);
        for (int code = glyph_table::first_code; code <= glyph_table::last_code; code++)
            face.set_glyph(code, 6, 13, code == ' ' ? nullptr : cell.data());
        vorn_text_model m;
        m.compute_char_widths(face, compact);
        m.on_resize(200, 100);
        const vorn_color colors[] = {{255, 0, 0}, {0, 200, 30}, {90, 90, 255}};
        for (int i = 0; i < 40; i++) {
            m.set_text_colors(colors[i % 3], i % 5 == 0 ? vorn_color{64, 64, 64} : color_black);
            m.append_text(
                ("line " + std::to_string(i) + " of some words that wrap around\n").c_str());
        }
        m.selection.selection_active = 1;
        m.selection.sel_start_line = m.current_line() - 3;
        m.selection.sel_start_offset = 2;
        m.selection.sel_end_line = m.current_line() - 2;
        m.selection.sel_end_offset = 4;
        m.scroll_to_line(m.current_line() - 2);

        vorn_bitmap fresh(200, 100), garbage(200, 100);
        const vorn_color magenta{250, 0, 250};
        garbage.Clear(&magenta);
        paint_text_model(m, face, &fresh);
        paint_text_model(m, face, &garbage);
        ASSERT_EQ(memcmp(fresh.data(), garbage.data(), 200 * 100 * 4), 0) << "compact " << compact;
        // And something was drawn in more than the background.
        int inked = 0;
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 200; x++)
                inked += fresh.pixel(x, y)[0] != m.background.red;
        EXPECT_GT(inked, 100) << "compact " << compact;
    }
}

} // namespace

namespace {

// A scrollback past its memory ceiling drops its oldest lines in large blocks; line numbers
// stay, the view and a selection move with the kept text, and a rewrap rebuilds only what is
// kept, starting with a whole text line.
TEST(TextModelCeiling, DropsTheOldestLinesInBlocksAndKeepsWhatStays) {
    constexpr size_t ceiling = 4u << 20;
    model_at m(400);
    m.set_memory_ceiling(ceiling);
    int drops = 0;
    long dropped_by_calls = 0;
    m.front_dropped = [&](int lines) {
        drops++;
        dropped_by_calls += lines;
    };
    char line[96];
    auto add = [&](int from, int to) {
        for (int i = from; i < to; i++) {
            // Three runs in two colors, long enough to wrap at 40 columns.
            m.foreground = vorn_color(i % 200, 100, 50);
            snprintf(line, sizeof line, "line %07d ", i);
            m.append_text(line);
            m.foreground = color_white;
            m.append_text("with some words after it to wrap ");
            m.append_text("and an end\n");
        }
    };
    int added = 0;
    while (m.memory_use() < ceiling - ceiling / 4) {
        add(added, added + 500);
        added += 500;
    }
    ASSERT_EQ(drops, 0) << "nothing is dropped below the ceiling";
    EXPECT_EQ(m.first_line(), 0);

    // A selection from an early line to one far down, made before the first drop: the drop takes
    // its head, and it starts at the first kept line.
    m.selection.selection_active = 1;
    m.selection.sel_start_line = 30;
    m.selection.sel_start_offset = 3;
    m.selection.sel_end_line = m.current_line() - 100;
    m.selection.sel_end_offset = INT_MAX;
    while (drops == 0) {
        add(added, added + 100);
        added += 100;
    }
    EXPECT_TRUE(m.selection.selection_active);
    EXPECT_EQ(m.selection.sel_start_line, m.first_line());
    EXPECT_EQ(m.selection.sel_start_offset, 0);
    std::string selected;
    EXPECT_TRUE(m.selection_text(&selected));
    EXPECT_EQ(selected.rfind("line ", 0), 0u) << "the selection starts with a whole text line";

    add(added, 200000);
    EXPECT_GT(drops, 1);
    EXPECT_EQ(dropped_by_calls, m.dropped_line_count());
    // Blocks, not lines: every drop takes at least an eighth of the ceiling's worth of lines.
    EXPECT_GT(m.dropped_line_count() / drops, 1000) << drops << " drops";
    EXPECT_LE(m.memory_use(), ceiling + ceiling / vorn_text_model::drop_fraction + (2u << 20));
    EXPECT_EQ(m.first_line(), m.dropped_line_count());
    EXPECT_EQ(m.line(m.first_line() - 1), nullptr);

    // The first kept line starts a text line; the last one is the newest text.
    std::string first, last;
    ASSERT_TRUE(m.line_text(m.first_line(), &first));
    EXPECT_EQ(first.rfind("line ", 0), 0u) << first;
    ASSERT_TRUE(m.line_text(m.current_line() - 1, &last));
    EXPECT_NE(last.find("and an end"), std::string::npos) << last;
    EXPECT_EQ(m.bottom_line(), m.current_line()) << "a following view stays at the end";

    EXPECT_FALSE(m.selection.selection_active) << "a selection whose lines all went goes too";

    // The scroll bar counts from the first kept line.
    int top = 0, end = 0, page = 0;
    m.get_scroll_range(&top, &end, &page);
    EXPECT_EQ(end, m.current_line() - m.first_line());
    EXPECT_GE(top, 0);

    // A held view whose lines go shows the first kept line at its top; a rewrap keeps the
    // numbering.
    m.view_held = 1;
    m.scroll_to_line(m.first_line());
    const int kept_lines = m.current_line() - m.first_line();
    add(200000, 260000);
    EXPECT_EQ(m.bottom_line(), m.first_line() + m.get_visible_line_count() - 1);
    m.rewrap_all();
    expect_consistent(m);
    std::string after_rewrap;
    ASSERT_TRUE(m.line_text(m.first_line(), &after_rewrap));
    EXPECT_EQ(after_rewrap.rfind("line ", 0), 0u) << after_rewrap;
    last.clear();
    ASSERT_TRUE(m.line_text(m.current_line() - 1, &last));
    EXPECT_EQ(last, "to wrap and an end");
    EXPECT_GT(m.current_line() - m.first_line(), kept_lines / 2);

    // A clear forgets the drops.
    m.clear_text();
    EXPECT_EQ(m.first_line(), 0);
    EXPECT_EQ(m.dropped_line_count(), 0);
    EXPECT_LT(m.memory_use(), 1000u);
}

} // namespace

namespace {

// The lines a view shows, as "line@top", in the order they are drawn.
std::vector<std::string> shown(vorn_text_model& m) {
    std::vector<std::string> out;
    m.for_each_visible_line([&](int n, const vorn_textctrl_line*, int top) {
        out.push_back(std::to_string(n) + "@" + std::to_string(top));
    });
    return out;
}

// A held view with the split on keeps the held lines above a divider and shows the newest lines
// below it, a third of the pane and at least three lines; panes too low for that, views that
// follow, top-anchored views and the split off show one part as before. Pages of scrolling are
// the upper part's.
TEST(TextSplitView, HeldViewShowsTheNewestLinesBelowADivider) {
    struct row {
        int height;
        int split, held, anchored;
        bool shown;
        int upper_height, lower_top, upper_lines, tail_lines;
    };
    const row rows[] = {
        {120, 1, 1, 0, true, 80, 83, 6, 3},     // ten lines: three below
        {360, 1, 1, 0, true, 236, 239, 19, 10}, // thirty lines: a third below
        {60, 1, 1, 0, true, 20, 23, 1, 3},      // five lines: one above
        {48, 1, 1, 0, false, 0, 0, 0, 0},       // four lines: too low
        {120, 0, 1, 0, false, 0, 0, 0, 0},      // the split off (as before)
        {120, 1, 0, 0, false, 0, 0, 0, 0},      // following
        {120, 1, 1, 1, false, 0, 0, 0, 0},      // a pane read from the top
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.height * 10 + r.split * 4 + r.held * 2 + r.anchored);
        model_at m(300, r.height);
        for (int i = 0; i < 60; i++)
            m.append_text(("line " + std::to_string(i) + "\n").c_str());
        m.split_when_held = r.split;
        m.view_held = r.held;
        m.top_anchored = r.anchored;
        const vorn_view_split s = m.split_layout();
        ASSERT_EQ(s.shown, r.shown);
        const int page = r.height / glyph_height;
        if (!r.shown) {
            EXPECT_EQ(m.get_view_line_count(), page);
            continue;
        }
        EXPECT_EQ(s.upper_height, r.upper_height);
        EXPECT_EQ(s.divider_top, r.upper_height);
        EXPECT_EQ(s.lower_top, r.lower_top);
        EXPECT_EQ(s.upper_lines, r.upper_lines);
        EXPECT_EQ(s.tail_lines, r.tail_lines);
        EXPECT_EQ(m.get_view_line_count(), r.upper_lines);
        int first = 0, last = 0, range_page = 0;
        m.get_scroll_range(&first, &last, &range_page);
        EXPECT_EQ(range_page, r.upper_lines);
    }

    // Ten lines held at line 20: the upper part ends with line 20 above the divider, the lower
    // part shows the open line 60 and the two lines above it; new lines move the lower part only.
    model_at m(300, 120);
    for (int i = 0; i < 60; i++)
        m.append_text(("line " + std::to_string(i) + "\n").c_str());
    m.split_when_held = 1;
    m.view_held = 1;
    m.scroll_to_line(20);
    const std::vector<std::string> upper = {"20@67", "19@55", "18@43", "17@31",
                                            "16@19", "15@7",  "14@-5"};
    std::vector<std::string> expected = upper;
    for (const char* lower : {"60@107", "59@95", "58@83"})
        expected.push_back(lower);
    EXPECT_EQ(shown(m), expected);
    m.append_text("line 60\nline 61\n");
    expected = upper;
    for (const char* lower : {"62@107", "61@95", "60@83"})
        expected.push_back(lower);
    EXPECT_EQ(shown(m), expected);

    // The pointer maps in the part under it, the divider as the upper part's last row; a drag
    // that began in a part goes on mapping there.
    struct point {
        int y;
        int line;
        int offset; // x = 25 is the third character; the open line is empty
    };
    for (const point& p : {point{70, 20, 2}, point{79, 20, 2}, point{81, 20, 2}, point{0, 14, 2},
                           point{84, 60, 2}, point{110, 62, 0}, point{200, 62, 0}}) {
        int line = 0, offset = 0;
        m.translate_xy_to_line_and_offset(25, p.y, &line, &offset);
        EXPECT_EQ(line, p.line) << "y " << p.y;
        EXPECT_EQ(offset, p.offset) << "y " << p.y;
    }
    int line = 0, offset = 0;
    m.translate_in_part(vorn_text_model::lower_part, 0, 10, &line, &offset);
    EXPECT_EQ(line, 60) << "a drag in the lower part ends at its first line";
    m.translate_in_part(vorn_text_model::upper_part, 0, 100, &line, &offset);
    EXPECT_EQ(line, 22) << "past the upper part the held lines go on";
    int top = 0;
    EXPECT_TRUE(m.line_top_in_part(vorn_text_model::lower_part, 61, &top));
    EXPECT_EQ(top, 95);
    EXPECT_FALSE(m.line_top_in_part(vorn_text_model::upper_part, 61, &top));
    EXPECT_TRUE(m.line_top_in_part(vorn_text_model::upper_part, 15, &top));
    EXPECT_EQ(top, 7);

    // Following again: one part, as before.
    m.view_held = 0;
    m.scroll_to_line(m.current_line());
    EXPECT_FALSE(m.split_layout().shown);
    EXPECT_EQ(shown(m).front(), "62@107");
    EXPECT_EQ(shown(m).size(), 10u);
}

// A held, split view whose lines the ceiling drops shows the first kept line at the top of its
// upper part; the lower part goes on showing the newest lines.
TEST(TextSplitView, DroppedLinesMoveTheUpperPartOnly) {
    model_at m(300, 120);
    m.set_memory_ceiling(vorn_text_model::min_memory_ceiling);
    m.split_when_held = 1;
    m.view_held = 1;
    m.append_text("first\n");
    m.scroll_to_line(m.first_line());
    for (int i = 0; m.first_line() == 0; i++)
        m.append_text(("line " + std::to_string(i) + " with some text\n").c_str());
    const vorn_view_split s = m.split_layout();
    ASSERT_TRUE(s.shown);
    EXPECT_EQ(m.bottom_line(), m.first_line() + s.upper_lines - 1);
    const std::vector<std::string> lines = shown(m);
    EXPECT_EQ(lines.back(), std::to_string(m.current_line() - 2) + "@83");
}

} // namespace
