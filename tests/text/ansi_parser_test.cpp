// Tests of the ANSI parser and color schemes: sequences, text hand-over, logging, every table.
#include "text/ansi_parser.h"
#include "text/color_schemes.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Formats one color event as text so whole event lists can be compared, for example rgb 0xAA0000,
// code 0x31 and flags 4 give "C:AA0000/31/4"; the six hex digits of %06X keep every packed color
// the same width.
std::string color_event(int rgb, int code, int flags) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "C:%06X/%02X/%d", rgb, code, flags);
    return buffer;
}

std::string text_event(const std::string& text) {
    return "T:" + text;
}

// Records what the parser sends, in order.
class recording_sink : public ansi_sink {
  public:
    // Rebuilding the piece with std::string(text) reads up to the first NUL, so the size check
    // also requires each piece to be NUL-terminated at exactly length bytes and to hold no
    // embedded NUL.
    void ansi_text(const char* text, size_t length) override {
        const std::string piece(text);
        EXPECT_EQ(piece.size(), length);
        EXPECT_FALSE(piece.empty());
        // No piece may be empty or longer than ansi_text_chunk; the hand-over test below expects
        // pieces of at most 256.
        EXPECT_LE((int)piece.size(), ansi_text_chunk);
        events.push_back(text_event(piece));
    }
    void ansi_color(int rgb, int code, int flags) override {
        events.push_back(color_event(rgb, code, flags));
    }
    // The parser asks the sink for this count when it handles ESC c and sizes its burst of
    // newlines from it.
    int ansi_visible_lines() override { return visible_lines; }

    // Adjacent text events joined: how a piece is cut depends on how the input was cut.
    std::vector<std::string> merged() const {
        std::vector<std::string> out;
        for (const std::string& e : events) {
            // rfind with position 0 only checks for a prefix, so this is a starts-with test for
            // "T:".
            if (!out.empty() && e.rfind("T:", 0) == 0 && out.back().rfind("T:", 0) == 0)
                out.back() += e.substr(2);
            else
                out.push_back(e);
        }
        return out;
    }

    // Every call in arrival order, as strings from color_event and text_event.
    std::vector<std::string> events;
    // Defaults to 0; the ESC c cases show that 0 still yields one newline.
    int visible_lines = 0;
};

// A parser as a display creates it: colors reset, and those first events forgotten.
struct fresh_parser {
    // sink is declared before parser, so it is constructed first and destroyed last, and the
    // pointer handed to the parser stays valid; swapping the two members would break that.
    fresh_parser() : parser(&sink) {
        // The yellow-then-white pair that reset_colors sends is cleared, so every expectation
        // starts from white at normal intensity.
        parser.reset_colors();
        sink.events.clear();
    }
    recording_sink sink;
    ansi_parser parser;
};

void feed(ansi_parser& parser, const std::string& bytes) {
    parser.add_ansi_text(bytes.data(), bytes.size());
}

// Feeds the whole input in one call and returns merged events, the reference that the cut-anywhere
// test compares against.
std::vector<std::string> parse_whole(const std::string& input, int visible_lines = 0) {
    fresh_parser p;
    p.sink.visible_lines = visible_lines;
    feed(p.parser, input);
    return p.sink.merged();
}

class AnsiParser : public ::testing::Test {
  protected:
    // The colour scheme is global state that select_color_scheme changes, so the default is
    // restored after each test to keep later tests from resolving colours in another scheme.
    void TearDown() override { select_color_scheme(color_scheme_default); }
};

// Every scheme's table: dim, normal, bright for each code.
struct scheme_row {
    int scheme;
    int code;
    // The colour expected at dim, normal and bright intensity, in that order; gmud rows list a
    // darker value under bright than under normal.
    int dim, normal, bright;
};

// Each scheme has seven colour codes plus code 0x00, which resolves like white (0x37).
const scheme_row scheme_rows[] = {
    {color_scheme_default, 0x37, 0x606060, 0xA0A0A0, 0xFFFFFF},
    {color_scheme_default, 0x31, 0x550000, 0xAA0000, 0xFF5555},
    {color_scheme_default, 0x33, 0x774000, 0xAA8800, 0xFFFF55},
    {color_scheme_default, 0x32, 0x005500, 0x00AA00, 0x55FF55},
    {color_scheme_default, 0x36, 0x008060, 0x0080AA, 0x40FFFF},
    {color_scheme_default, 0x34, 0x000088, 0x0000CC, 0x5050FF},
    {color_scheme_default, 0x35, 0x550088, 0xAA00CC, 0xFF40FF},
    {color_scheme_default, 0x00, 0x606060, 0xA0A0A0, 0xFFFFFF},
    {color_scheme_bright, 0x37, 0x404040, 0xCCCCCC, 0xFFFFFF},
    {color_scheme_bright, 0x31, 0x800000, 0xCC0000, 0xFF8080},
    {color_scheme_bright, 0x33, 0x808000, 0xCCCC00, 0xFFFF80},
    {color_scheme_bright, 0x32, 0x008000, 0x00CC00, 0x80FF80},
    {color_scheme_bright, 0x36, 0x008080, 0x00CCCC, 0x80FFFF},
    {color_scheme_bright, 0x34, 0x000080, 0x0000CC, 0x8080FF},
    {color_scheme_bright, 0x35, 0x800080, 0xCC00CC, 0xFF80FF},
    {color_scheme_bright, 0x00, 0x404040, 0xCCCCCC, 0xFFFFFF},
    {color_scheme_zmud, 0x37, 0x404040, 0x808080, 0xFFFFFF},
    {color_scheme_zmud, 0x31, 0x400000, 0x800000, 0xFF0000},
    {color_scheme_zmud, 0x33, 0x404000, 0x808000, 0xFFFF00},
    {color_scheme_zmud, 0x32, 0x008000, 0x00B300, 0x00FF00},
    {color_scheme_zmud, 0x36, 0x004040, 0x008080, 0x00FFFF},
    {color_scheme_zmud, 0x34, 0x000040, 0x000080, 0x0000FF},
    {color_scheme_zmud, 0x35, 0x400040, 0x800080, 0xFF00FF},
    {color_scheme_zmud, 0x00, 0x404040, 0x808080, 0xFFFFFF},
    {color_scheme_gmud, 0x37, 0x404040, 0xFFFFFF, 0x808080},
    {color_scheme_gmud, 0x31, 0x400000, 0x800000, 0xFF0000},
    {color_scheme_gmud, 0x33, 0x404000, 0x808000, 0xFFFF00},
    {color_scheme_gmud, 0x32, 0x008000, 0x00B300, 0x00FF00},
    {color_scheme_gmud, 0x36, 0x004040, 0x008080, 0x00FFFF},
    {color_scheme_gmud, 0x34, 0x000040, 0x000080, 0x0000FF},
    {color_scheme_gmud, 0x35, 0x400040, 0x800080, 0xFF00FF},
    {color_scheme_gmud, 0x00, 0x404040, 0xFFFFFF, 0x808080},
};

// The color a parser resolves after an attribute sequence and a color sequence, sent as the
// server sends them (the code's hex digits are its decimal text).
TEST_F(AnsiParser, EveryScheme_ResolvesEachCodeAtEachAttribute) {
    // One attribute sequence, the flags it should leave, and a pointer-to-member naming the
    // scheme_row column whose colour it should select.
    struct attribute {
        const char* sequence;
        int flags;
        // Blink and reverse pick the normal column, because only bright and dim change which
        // colour is chosen.
        int scheme_row::*want;
    };
    const attribute attributes[] = {
        {"\x1b[0m", ansi_attr_normal, &scheme_row::normal},
        {"\x1b[1m", ansi_attr_bright, &scheme_row::bright},
        {"\x1b[2m", ansi_attr_dim, &scheme_row::dim},
        {"\x1b[5m", ansi_attr_blink, &scheme_row::normal},
        {"\x1b[7m", ansi_attr_reverse, &scheme_row::normal},
        {"\x1b[22m", ansi_attr_normal, &scheme_row::normal},
    };
    for (const scheme_row& row : scheme_rows) {
        // select_color_scheme returns 1 when it accepts the setting and 0 otherwise.
        ASSERT_EQ(select_color_scheme(row.scheme), 1);
        for (const attribute& a : attributes) {
            fresh_parser p;
            char color[16];
            // %x prints the code in hex, so code 0x31 becomes the sequence "\x1b[31m", matching
            // the server's decimal text "31".
            snprintf(color, sizeof color, "\x1b[%xm", row.code);
            // Code 0 is also a reset, so it goes first; the attribute then stands.
            const std::string input =
                row.code == 0 ? std::string(color) + a.sequence : std::string(a.sequence) + color;
            // The trailing "x" makes the parser hand over text, and the colour event is expected
            // just before that text.
            feed(p.parser, input + "x");
            SCOPED_TRACE(std::string(active_color_scheme().name) + " code " +
                         std::to_string(row.code) + " after " + (a.sequence + 1));
            EXPECT_EQ(p.parser.current_color(), row.*a.want);
            EXPECT_EQ(p.parser.current_code(), row.code);
            EXPECT_EQ(p.parser.current_flags(), a.flags);
            ASSERT_FALSE(p.sink.events.empty());
            EXPECT_EQ(p.sink.events.back(), text_event("x"));
            // Normal white is what the reset left, so it is not sent again.
            // ("0m" also clears the code, so white comes back as a change.)
            if (row.code == ansi_code_white && a.flags == ansi_attr_normal &&
                std::string(a.sequence) != "\x1b[0m") {
                EXPECT_EQ(p.sink.events.size(), 1u);
                continue;
            }
            ASSERT_GE(p.sink.events.size(), 2u);
            EXPECT_EQ(p.sink.events[p.sink.events.size() - 2],
                      color_event(row.*a.want, row.code, a.flags));
        }
    }
}

// Settings 0 to 3 map to the four schemes, and each named scheme is compared by address with the
// active one.
TEST_F(AnsiParser, SchemeSelection_ByTheSettingsValuesOnly) {
    const struct {
        int setting;
        const char* name;
    } names[] = {{0, "default"}, {1, "bright"}, {2, "ZMud-style"}, {3, "GMud-style"}};
    for (const auto& n : names) {
        ASSERT_NE(color_scheme_for_setting(n.setting), nullptr);
        EXPECT_STREQ(color_scheme_for_setting(n.setting)->name, n.name);
        EXPECT_EQ(select_color_scheme(n.setting), 1);
        EXPECT_EQ(&active_color_scheme(), color_scheme_for_setting(n.setting));
    }
    // INT_MIN is spelled -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    for (int bad : {-1, 4, 99, -2147483647 - 1, 2147483647}) {
        EXPECT_EQ(color_scheme_for_setting(bad), nullptr) << bad;
        EXPECT_EQ(select_color_scheme(bad), 0) << bad;
        // A rejected setting leaves the selection alone, and the last accepted one in the loop
        // above was setting 3.
        EXPECT_STREQ(active_color_scheme().name, "GMud-style") << bad;
    }
}

TEST_F(AnsiParser, SchemeChange_AffectsOnlyColorsResolvedAfterIt) {
    fresh_parser p;
    feed(p.parser, "\x1b[31ma");
    select_color_scheme(color_scheme_zmud);
    // "b" produces no colour event: the red already resolved under the default scheme is not
    // re-resolved when the scheme changes; only the later bright sequence, the reset and "31m"
    // resolve in zmud.
    feed(p.parser, "b\x1b[1mc\x1b[0m\x1b[31md");
    const std::vector<std::string> want = {
        color_event(0xAA0000, 0x31, 0), text_event("a"), text_event("b"),
        color_event(0xFF0000, 0x31, 4), text_event("c"), color_event(0x808080, 0, 0),
        color_event(0x800000, 0x31, 0), text_event("d")};
    EXPECT_EQ(p.sink.events, want);
}

// Only flag value 16 (reverse) gives the grey background; flag values 0, 2, 4 and 8 give black.
TEST_F(AnsiParser, Backgrounds_BlackOrTheReverseGrey) {
    const struct {
        int flags;
        vorn_color want;
    } cases[] = {
        {0, {0, 0, 0}}, {2, {0, 0, 0}}, {4, {0, 0, 0}}, {8, {0, 0, 0}}, {16, {64, 64, 64}}};
    for (const auto& c : cases) {
        const vorn_color got = ansi_background(c.flags);
        EXPECT_EQ(got.red, c.want.red) << c.flags;
        EXPECT_EQ(got.green, c.want.green) << c.flags;
        EXPECT_EQ(got.blue, c.want.blue) << c.flags;
    }
    // ansi_foreground splits a packed 0xRRGGBB value into channels, and packed_from_color reverses
    // it exactly.
    const vorn_color fg = ansi_foreground(0xFF8040);
    EXPECT_EQ(fg.red, 0xFF);
    EXPECT_EQ(fg.green, 0x80);
    EXPECT_EQ(fg.blue, 0x40);
    EXPECT_EQ(packed_from_color(fg), 0xFF8040);
}

TEST_F(AnsiParser, ResetColors_GoesThroughYellowToWhite) {
    recording_sink sink;
    // Constructing the parser sends nothing; colours appear only once reset_colors is called.
    ansi_parser parser(&sink);
    EXPECT_TRUE(sink.events.empty());
    parser.reset_colors();
    const std::vector<std::string> first = {color_event(0xAA8800, 0x33, 0),
                                            color_event(0xA0A0A0, 0x37, 0)};
    EXPECT_EQ(sink.events, first);
    // Already white: the detour still re-applies it.
    sink.events.clear();
    parser.reset_colors();
    EXPECT_EQ(sink.events, first);
    // From bright red the attribute is cleared as well.
    sink.events.clear();
    // set_ansi_codes sends events itself: first white at the bright attribute, then bright red,
    // before the reset adds its yellow and white pair.
    parser.set_ansi_codes(1, 0x31);
    parser.reset_colors();
    const std::vector<std::string> from_red = {
        color_event(0xFFFFFF, 0x37, 4), color_event(0xFF5555, 0x31, 4),
        color_event(0xAA8800, 0x33, 0), color_event(0xA0A0A0, 0x37, 0)};
    EXPECT_EQ(sink.events, from_red);
}

TEST_F(AnsiParser, ReapplyColor_SendsTheUnchangedColorAgain) {
    fresh_parser p;
    p.parser.set_ansi_codes(1, 0x33);
    p.sink.events.clear();
    // With nothing changed, process_ansi_color sends nothing, while reapply_color sends the
    // current colour regardless.
    p.parser.process_ansi_color();
    EXPECT_TRUE(p.sink.events.empty());
    p.parser.reapply_color();
    EXPECT_EQ(p.sink.events, std::vector<std::string>{color_event(0xFFFF55, 0x33, 4)});
}

// Whole inputs and what they produce after a fresh reset (white, normal).
struct parse_case {
    const char* name;
    std::string input;
    std::vector<std::string> want;
    // Matched as a substring of everything captured at level 3; null means nothing may be logged.
    const char* log; // expected in the debug log, or null
};

const std::string esc = "\x1b";

// The expected events are merged events, so text split by the parser still compares as one piece.
const std::vector<parse_case> parse_cases = {
    {"bright red",
     esc + "[1m" + esc + "[31mred",
     {color_event(0xFFFFFF, 0x37, 4), color_event(0xFF5555, 0x31, 4), text_event("red")},
     nullptr},
    {"semicolon ends the sequence",
     esc + "[1;31mred",
     {text_event("31mred")},
     "process_ansi_code(2) - ignoring unhandled code 59.\n"},
    {"22 keeps the color at normal intensity",
     esc + "[1m" + esc + "[32m" + esc + "[22mg",
     {color_event(0xFFFFFF, 0x37, 4), color_event(0x55FF55, 0x32, 4),
      color_event(0x00AA00, 0x32, 0), text_event("g")},
     nullptr},
    {"39 is a bad value",
     esc + "[39mx",
     {text_event("x")},
     "error in vorn_ansi_display::process_ansi_code() - bad value '57'.\n"},
    {"attributes replace each other",
     esc + "[1m" + esc + "[7mr",
     {color_event(0xFFFFFF, 0x37, 4), color_event(0xA0A0A0, 0x37, 16), text_event("r")},
     nullptr},
    {"0 resets attribute and color",
     esc + "[1m" + esc + "[34m" + esc + "[0mz",
     {color_event(0xFFFFFF, 0x37, 4), color_event(0x5050FF, 0x34, 4),
      color_event(0xA0A0A0, 0x00, 0), text_event("z")},
     nullptr},
    {"repeats make no new color",
     esc + "[31ma" + esc + "[31mb" + esc + "[31m\nc",
     {color_event(0xAA0000, 0x31, 0), text_event("ab\nc")},
     nullptr},
    {"carriage return dropped, high byte a dot",
     "a\r\nb\xe9\xff\x80",
     {text_event("a\nb...")},
     nullptr},
    {"tab and the low printable range kept",
     "\t\x1c\x1d\x1e\x1f ~",
     {text_event("\t\x1c\x1d\x1e\x1f ~")},
     nullptr},
    {"other escape",
     esc + "xyz",
     {text_event("yz")},
     "process_ansi_code(1) - got unhandled code 120.\n"},
    {"escape right after escape",
     esc + esc + "[31ma",
     {text_event("[31ma")},
     "process_ansi_code(1) - got unhandled code 27.\n"},
    {"final other than m",
     esc + "[2Jtext",
     {text_event("text")},
     "process_ansi_code(2) - ignoring unhandled code 74.\n"},
    {"empty parameter is 0",
     esc + "[31m" + esc + "[mq",
     {color_event(0xAA0000, 0x31, 0), color_event(0xA0A0A0, 0x00, 0), text_event("q")},
     nullptr},
    {"leading zeros",
     esc + "[0000031mq",
     {color_event(0xAA0000, 0x31, 0), text_event("q")},
     nullptr},
    {"ten digits saturate, never wrap to a color",
     esc + "[1000000031mq",
     {text_event("q")},
     "bad value '16777215'.\n"},
    {"a very long parameter saturates",
     esc + "[" + std::string(5000, '9') + "m" + esc + "[36mq",
     {color_event(0x0080AA, 0x36, 0), text_event("q")},
     "bad value '16777215'.\n"},
    {"unfinished sequence at the end", "ab" + esc + "[3", {text_event("ab")}, nullptr},
};

TEST_F(AnsiParser, Sequences_GiveTheirTextAndColors) {
    for (const parse_case& c : parse_cases) {
        // The same table is run again at level 1 below, where none of these messages may appear.
        log_capture log(3);
        EXPECT_EQ(parse_whole(c.input), c.want) << c.name;
        if (c.log)
            EXPECT_NE(log.text().find(c.log), std::string::npos) << c.name << ": " << log.text();
        else
            EXPECT_EQ(log.text(), "") << c.name;
    }
}

TEST_F(AnsiParser, Messages_OnlyAboveLevelOne) {
    for (const parse_case& c : parse_cases) {
        if (!c.log)
            continue;
        log_capture log(1);
        parse_whole(c.input);
        EXPECT_EQ(log.text(), "") << c.name;
    }
}

// The ESC c input depends on visible_lines, so every run here uses 2; within an input, chunk
// boundaries move with the cut, which is why merged events are compared.
TEST_F(AnsiParser, Sequences_SameResultHoweverTheInputIsCut) {
    std::vector<std::string> inputs;
    for (const parse_case& c : parse_cases)
        inputs.push_back(c.input);
    inputs.push_back("line one\n" + esc + "[1;33mtwo\r\n" + esc + "c" + esc + "[35mthree\xe9\n");
    // The 600 y's cross the 256-byte chunk limit after a colour change, so the pieces the parser
    // sends depend on where the input is cut.
    inputs.push_back(std::string(300, 'x') + esc + "[32m" + std::string(600, 'y') + "\n");
    for (const std::string& input : inputs) {
        const std::vector<std::string> whole = parse_whole(input, 2);
        fresh_parser bytes;
        bytes.sink.visible_lines = 2;
        for (char c : input)
            bytes.parser.add_ansi_text(&c, 1);
        EXPECT_EQ(bytes.sink.merged(), whole) << "byte at a time: " << input.substr(0, 40);
        for (size_t cut = 0; cut <= input.size(); cut++) {
            fresh_parser p;
            p.sink.visible_lines = 2;
            feed(p.parser, input.substr(0, cut));
            feed(p.parser, input.substr(cut));
            // ASSERT stops the test at the first failing cut instead of reporting every later cut
            // of the same input.
            ASSERT_EQ(p.sink.merged(), whole) << "cut at " << cut << ": " << input.substr(0, 40);
        }
    }
}

TEST_F(AnsiParser, SplitSequence_CompletesOnTheNextCall) {
    fresh_parser p;
    feed(p.parser, "x" + esc + "[3");
    // The partly read "\x1b[3" is kept inside the parser between calls and produces nothing until
    // it is finished.
    EXPECT_TRUE(p.parser.in_escape());
    EXPECT_EQ(p.sink.events, std::vector<std::string>{text_event("x")});
    feed(p.parser, "1mred");
    EXPECT_FALSE(p.parser.in_escape());
    const std::vector<std::string> want = {text_event("x"), color_event(0xAA0000, 0x31, 0),
                                           text_event("red")};
    EXPECT_EQ(p.sink.events, want);
}

TEST_F(AnsiParser, ControlBytes_AreDropped) {
    std::vector<int> dropped;
    // 0x1B is the escape itself, and 0x1C–0x1F are kept as text, so the dropped range ends at
    // 0x1A; tab and newline are kept too.
    for (int b = 0x00; b <= 0x1A; b++)
        if (b != '\t' && b != '\n')
            dropped.push_back(b);
    dropped.push_back(0x7F);
    for (int b : dropped) {
        std::string input = "a";
        input += (char)b;
        input += "b";
        EXPECT_EQ(parse_whole(input), std::vector<std::string>{text_event("ab")}) << b;
    }
}

// A piece is cut at 256 bytes or just after a newline, with the newline counted in it, and a
// colour sequence also ends a piece; for example 255 x's, "\n" and "yz" give 256 and 2.
TEST_F(AnsiParser, PlainText_HandedOverIn256CharacterPiecesAndAtNewlines) {
    const struct {
        std::string input;
        std::vector<size_t> pieces;
    } cases[] = {
        {std::string(600, 'x'), {256, 256, 88}},
        {std::string(256, 'x'), {256}},
        {std::string(255, 'x') + "\n" + "yz", {256, 2}},
        {std::string(256, 'x') + "\n", {256, 1}},
        {"ab\ncd\n\nef", {3, 3, 1, 2}},
        {std::string(100, 'a') + esc + "[31m" + std::string(200, 'b'), {100, 200}},
        {std::string(513, '\xe9'), {256, 256, 1}},
    };
    for (const auto& c : cases) {
        fresh_parser p;
        feed(p.parser, c.input);
        std::vector<size_t> pieces;
        for (const std::string& e : p.sink.events)
            if (e.rfind("T:", 0) == 0)
                pieces.push_back(e.size() - 2);
        EXPECT_EQ(pieces, c.pieces) << c.input.substr(0, 20);
    }
}

TEST_F(AnsiParser, EscC_ResetsToWhiteAndPushesOutTheOldText) {
    const struct {
        int visible;
        int newlines;
    } cases[] = {{0, 1}, {1, 3}, {20, 41}, {-5, 1}, {2147483647, 2 * ansi_max_reset_lines + 1}};
    for (const auto& c : cases) {
        fresh_parser p;
        p.sink.visible_lines = c.visible;
        feed(p.parser, esc + "[1m" + esc + "[31mold" + esc + "cnew");
        std::vector<std::string> want = {
            color_event(0xFFFFFF, 0x37, 4), color_event(0xFF5555, 0x31, 4), text_event("old"),
            color_event(0xAA8800, 0x33, 0), color_event(0xA0A0A0, 0x37, 0)};
        for (int i = 0; i < c.newlines; i++)
            want.push_back(text_event("\n"));
        want.push_back(text_event("new"));
        EXPECT_EQ(p.sink.events, want) << c.visible;
        // ESC c leaves the parser at code 0x37 with no attribute, not at code 0 as "\x1b[0m" does.
        EXPECT_EQ(p.parser.attr_flags(), 0);
        EXPECT_EQ(p.parser.color_code(), 0x37);
    }
}

// Attribute values replace the flags and keep the colour code; colour values 0x31–0x37 replace the
// code and keep the flags; a bad value changes neither and is logged.
TEST_F(AnsiParser, ProcessAnsiCode_TableOfValues) {
    const struct {
        int value;
        int flags;
        int code;
        bool bad;
    } cases[] = {
        {0, 0, 0, false},        {1, 4, 0x35, false},
        {2, 8, 0x35, false},     {5, 2, 0x35, false},
        {7, 16, 0x35, false},    {0x22, 0, 0x35, false},
        {0x31, 16, 0x31, false}, {0x37, 16, 0x37, false},
        {0x30, 16, 0x35, true},  {0x38, 16, 0x35, true},
        {3, 16, 0x35, true},     {22, 16, 0x35, true},
        {-1, 16, 0x35, true},    {ansi_parameter_cap, 16, 0x35, true},
    };
    for (const auto& c : cases) {
        fresh_parser p;
        // Start from reverse purple so that what each value keeps is visible.
        p.parser.set_ansi_codes(7, 0x35);
        log_capture log(3);
        p.parser.process_ansi_code(c.value);
        EXPECT_EQ(p.parser.attr_flags(), c.flags) << c.value;
        EXPECT_EQ(p.parser.color_code(), c.code) << c.value;
        // Only values the parser rejects should log this line, using the decimal form of the
        // value.
        const std::string bad = "error in vorn_ansi_display::process_ansi_code() - bad value '" +
                                std::to_string(c.value) + "'.\n";
        EXPECT_EQ(log.text(), c.bad ? bad : "") << c.value;
    }
}

} // namespace
