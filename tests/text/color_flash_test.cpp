// Tests of color flashes and RRGGBB colors: parsing, every tick's background, and bad input.
#include "text/color_flash.h"
#include "text/color_hex.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The base background every flash returns to; it matches no flash color used in these tests, so a
// tick that shows base can be told apart from a flash tick.
const vorn_color base{10, 20, 30};

// Compares the three channels one by one; show prints the same three channels, so a failing tick
// reports both colors.
bool same(vorn_color a, vorn_color b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::string show(vorn_color c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
           std::to_string(c.blue) + ")";
}

// The background when the flash starts, then after each of total ticks, as the control sees it.
std::vector<vorn_color> run_flash(color_flash_list& list, const char* arguments, int* total) {
    std::vector<vorn_color> backgrounds;
    // A failed parse leaves the vector empty, so expect_colors then fails on the size check unless
    // nothing was expected.
    if (!list.parse_colorflash(arguments, total))
        return backgrounds;
    // Each call to current_flash_color moves the running flashes on by one tick, so the first call
    // shows the start color. The last of the total + 1 calls returns base once the flash is over;
    // a total of zero or less skips the loop.
    backgrounds.push_back(list.current_flash_color(base));
    for (int tick = 0; tick < *total; tick++)
        backgrounds.push_back(list.current_flash_color(base));
    return backgrounds;
}

void expect_colors(const std::vector<vorn_color>& got, const std::vector<vorn_color>& want) {
    // Sizes are asserted first so the loop never indexes past the shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_TRUE(same(got[i], want[i]))
            << "tick " << i << ": " << show(got[i]) << " want " << show(want[i]);
}

TEST(ColorFlash, RedToBlackOverTenTicksThenBase) {
    // Even captured at level 3, a well-formed flash writes nothing to the log.
    log_capture log(3);
    color_flash_list list;
    int total = 0;
    const auto got = run_flash(list, "FF0000 000000 10", &total);
    // Each segment counts its duration plus one, so ten ticks give 11, and the call after the
    // eleventh tick returns base.
    EXPECT_EQ(total, 11);
    // Each value is 255 times the ticks left over ten, rounded down: after one tick 255 * 9 / 10 =
    // 229.5 gives 229, and after three ticks 255 * 7 / 10 = 178.5 gives 178.
    expect_colors(got, {{255, 0, 0},
                        {229, 0, 0},
                        {204, 0, 0},
                        {178, 0, 0},
                        {153, 0, 0},
                        {127, 0, 0},
                        {102, 0, 0},
                        {76, 0, 0},
                        {51, 0, 0},
                        {25, 0, 0},
                        {0, 0, 0},
                        base});
    // The call that returned base also removed the finished flash from the list.
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(log.text(), "");
}

TEST(ColorFlash, ChainedSegmentsIncludingAZeroDuration) {
    color_flash_list list;
    int total = 0;
    // The zero-length segment jumps to its target without a division.
    const auto got = run_flash(list, "  ff0000\t000000 2   0000FF 0\n00ff00 +2", &total);
    // The three segments count (2 + 1) + (0 + 1) + (2 + 1) = 7; "+2" parses as 2, and tabs and
    // newlines separate fields as spaces do.
    EXPECT_EQ(total, 7);
    // Red to black over two ticks gives 255, 127, 0. The zero segment shows blue for its one tick.
    // The last segment starts from blue and passes (0, 127, 127) on its way to green.
    expect_colors(got, {{255, 0, 0},
                        {127, 0, 0},
                        {0, 0, 0},
                        {0, 0, 255},
                        {0, 0, 255},
                        {0, 127, 127},
                        {0, 255, 0},
                        base});
    EXPECT_TRUE(list.empty());
}

TEST(ColorFlash, ShortAndNegativeDurations) {
    struct duration_case {
        const char* arguments;
        int total;
        std::vector<vorn_color> backgrounds;
    };
    // Duration 0 shows only the target and then base; duration 1 shows start, target, base. With a
    // negative duration the total of duration + 1 is zero or less, so only the start color is
    // recorded.
    const duration_case cases[] = {
        {"FF0000 00FF00 0", 1, {{0, 255, 0}, base}},
        {"FF0000 00FF00 1", 2, {{255, 0, 0}, {0, 255, 0}, base}},
        // A negative duration ends its segment at once, on the start color.
        {"FF0000 00FF00 -5", -4, {{255, 0, 0}}},
        {"FF0000 00FF00 -1", 0, {{255, 0, 0}}},
    };
    for (const duration_case& c : cases) {
        SCOPED_TRACE(c.arguments);
        color_flash_list list;
        int total = 0;
        expect_colors(run_flash(list, c.arguments, &total), c.backgrounds);
        EXPECT_EQ(total, c.total);
    }
}

TEST(ColorFlash, BadSecondDurationKeepsTheFirstSegment) {
    const char* const arguments[] = {"FF0000 000000 10 00FF00 x", "FF0000 000000 10 00FF00",
                                     "FF0000 000000 10 00FF00 -"};
    for (const char* a : arguments) {
        SCOPED_TRACE(a);
        log_capture log(2);
        color_flash_list list;
        int total = 0;
        // A bad later duration still counts as success and keeps the segments already parsed; the
        // third text has a sign with no digits after it.
        ASSERT_EQ(list.parse_colorflash(a, &total), 1);
        EXPECT_EQ(log.text(), "vorn_textctrl::parse_colorflash() - bad subsequent duration.\n");
        EXPECT_EQ(total, 11);
        ASSERT_EQ(list.flashes().size(), 1u);
        ASSERT_EQ(list.flashes()[0].segments.size(), 1u);
        // Only the first segment survives, so its 10 ticks give the total of 11, and the trailing
        // color without a valid duration is dropped.
        EXPECT_EQ(list.flashes()[0].segments[0].duration, 10);
        // The kept flash begins on its start color.
        EXPECT_TRUE(same(list.current_flash_color(base), {255, 0, 0}));
    }
}

TEST(ColorFlash, BadFirstDurationAddsNothing) {
    // A non-digit before the number, a missing duration, a lone sign, a fraction, an empty or
    // blank text and a null pointer each fail on the first segment.
    const char* const arguments[] = {
        "FF0000 000000 x10", "FF0000 000000",   "FF0000", "", "   ", nullptr,
        "FF0000 000000 -",   "FF0000 000000 .5"};
    for (const char* a : arguments) {
        SCOPED_TRACE(a ? a : "(null)");
        log_capture log(2);
        color_flash_list list;
        // -7 is a sentinel: a failed parse must leave total unwritten.
        int total = -7;
        EXPECT_EQ(list.parse_colorflash(a, &total), 0);
        EXPECT_EQ(total, -7);
        EXPECT_TRUE(list.empty());
        // The message is searched for rather than matched exactly, so other warnings may come
        // before it.
        EXPECT_NE(log.text().find("vorn_textctrl::parse_colorflash() - bad duration.\n"),
                  std::string::npos);
        // Nothing is running after the failure, so the base background shows.
        EXPECT_TRUE(same(list.current_flash_color(base), base));
    }
    // Warnings are written from level 2 on.
    log_capture quiet(1);
    color_flash_list list;
    int total = 0;
    EXPECT_EQ(list.parse_colorflash("FF0000 000000 x", &total), 0);
    EXPECT_EQ(quiet.text(), "");
}

TEST(ColorFlash, BadColorsBecomeBlackAndTheFlashRuns) {
    log_capture log(2);
    color_flash_list list;
    int total = 0;
    // "ZZ0000" is not hex and "FFF" is too short. Both become black, and the flash still runs for
    // its two ticks.
    const auto got = run_flash(list, "ZZ0000 FFF 2", &total);
    EXPECT_EQ(log.text(),
              "vorn_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n"
              "vorn_textctrl::GetColorFromHexString() - string too short.\n");
    // Black to black over two ticks gives three black frames, then base.
    expect_colors(got, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, base});
}

TEST(ColorFlash, HugeDurationsAreBounded) {
    struct huge_case {
        const char* arguments;
        int held;
    };
    // The twenty-digit value overflows int, and INT_MAX lies past the limit; both are held at
    // max_flash_duration_ticks. INT_MIN is held at its negative.
    const huge_case cases[] = {
        {"FFFFFF 000000 99999999999999999999", max_flash_duration_ticks},
        {"FFFFFF 000000 2147483647", max_flash_duration_ticks},
        {"FFFFFF 000000 -2147483648", -max_flash_duration_ticks},
    };
    for (const huge_case& c : cases) {
        SCOPED_TRACE(c.arguments);
        log_capture log(2);
        color_flash_list list;
        int total = 0;
        ASSERT_EQ(list.parse_colorflash(c.arguments, &total), 1);
        // The total still follows duration plus one, taken on the held value.
        EXPECT_EQ(total, c.held + 1);
        EXPECT_EQ(list.flashes()[0].segments[0].duration, c.held);
        // The warning names the value the duration was held at.
        EXPECT_NE(log.text().find("held at " + std::to_string(c.held)), std::string::npos);
    }

    // The longest flash fades exactly and still ends on the base background.
    color_flash_list list;
    int total = 0;
    const auto got = run_flash(list, "FFFFFF 000000 99999999999", &total);
    ASSERT_EQ(total, max_flash_duration_ticks + 1);
    ASSERT_EQ((int)got.size(), total + 1);
    // Halfway through the fade from 255 the channels read 127, rounded down as in the ten-tick
    // fade.
    EXPECT_TRUE(same(got[max_flash_duration_ticks / 2], {127, 127, 127}));
    EXPECT_TRUE(same(got[max_flash_duration_ticks], {0, 0, 0}));
    EXPECT_TRUE(same(got.back(), base));

    // The most segments at the longest durations: the total still fits.
    std::string many = "FFFFFF 000000 40000";
    // Twice the segment limit is offered, so the parser must stop at max_flash_segments and log
    // that the rest is ignored.
    for (int i = 0; i < 2 * max_flash_segments; i++)
        many += " 123456 40000";
    log_capture log(2);
    ASSERT_EQ(list.parse_colorflash(many.c_str(), &total), 1);
    EXPECT_EQ(list.flashes()[0].segments.size(), (size_t)max_flash_segments);
    // parse_colorflash overwrites *total rather than adding to it, because total still held the
    // previous flash's count here. The product also shows that each 40000 counted as
    // max_flash_duration_ticks.
    EXPECT_EQ(total, max_flash_segments * (max_flash_duration_ticks + 1));
    EXPECT_NE(log.text().find("segments, rest ignored"), std::string::npos);
}

TEST(ColorFlash, SeveralFlashesTakeTheBrightestChannel) {
    color_flash_list list;
    int total = 0;
    ASSERT_EQ(list.parse_colorflash("FF0000 000000 4", &total), 1);
    ASSERT_EQ(list.parse_colorflash("000000 0000FF 4", &total), 1);
    EXPECT_TRUE(same(list.current_flash_color(base), {255, 0, 0}));
    // Each channel takes the larger of the two flashes. Red fading over four ticks gives 255 * 3 /
    // 4 = 191.25, so 191; blue rising gives 255 / 4 = 63.75, so 63. The next tick gives 127 for
    // both.
    EXPECT_TRUE(same(list.current_flash_color(base), {191, 0, 63}));
    EXPECT_TRUE(same(list.current_flash_color(base), {127, 0, 127}));
}

TEST(ColorFlash, AFinishedFlashEndsThatTicksWalk) {
    // Newest first: the short flash in front finishes, and the tick that removes it walks no
    // further, so that tick shows the base background although the older flash still runs.
    color_flash_list list;
    int total = 0;
    ASSERT_EQ(list.parse_colorflash("0000FF 0000FF 5", &total), 1);
    ASSERT_EQ(list.parse_colorflash("00FF00 00FF00 0", &total), 1);
    // The newest flash, green with zero duration, shows its target for its one tick while the
    // older flash shows blue; their channel-wise maximum is (0, 255, 255).
    EXPECT_TRUE(same(list.current_flash_color(base), {0, 255, 255}));
    EXPECT_TRUE(same(list.current_flash_color(base), base));
    EXPECT_EQ(list.flashes().size(), 1u);
    EXPECT_TRUE(same(list.current_flash_color(base), {0, 0, 255}));
}

TEST(ColorFlash, RunningFlashesAreBounded) {
    color_flash_list list;
    int total = 0;
    for (int i = 0; i < max_running_flashes; i++)
        ASSERT_EQ(list.parse_colorflash("FF0000 000000 100", &total), 1);
    log_capture log(2);
    // One flash past max_running_flashes is refused with 0, and the list keeps its size.
    EXPECT_EQ(list.parse_colorflash("FF0000 000000 100", &total), 0);
    EXPECT_NE(log.text().find("flash ignored"), std::string::npos);
    EXPECT_EQ((int)list.flashes().size(), max_running_flashes);
    // clear drops every running flash at once.
    list.clear();
    EXPECT_TRUE(list.empty());
}

TEST(HexColor, GoodAndBadTexts) {
    const char* const too_short = "vorn_textctrl::GetColorFromHexString() - string too short.\n";
    const char* const not_hex =
        "vorn_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n";
    struct hex_case {
        const char* text;
        vorn_color color;
        const char* logged;
    };
    // Only the first six characters count, so extra digits or words after them are ignored. Fewer
    // than six characters, or null, logs too short. Any non-hex character among the six, including
    // a space, a sign or an "0x" prefix, logs not hex. Both failures give black.
    const hex_case cases[] = {
        {"FF8000", {255, 128, 0}, ""},
        {"a0B1c2", {160, 177, 194}, ""},
        {"000000", {0, 0, 0}, ""},
        {"ffffff", {255, 255, 255}, ""},
        {"123456789", {0x12, 0x34, 0x56}, ""},
        {"123456 trailing words", {0x12, 0x34, 0x56}, ""},
        {"", {0, 0, 0}, too_short},
        {"FFFFF", {0, 0, 0}, too_short},
        {nullptr, {0, 0, 0}, too_short},
        {"GG0000", {0, 0, 0}, not_hex},
        {"FFFFFg", {0, 0, 0}, not_hex},
        {"FF 000", {0, 0, 0}, not_hex},
        {"0x1234", {0, 0, 0}, not_hex},
        {"-12345", {0, 0, 0}, not_hex},
        {"+FFFFF", {0, 0, 0}, not_hex},
        {"\xff\xff\xff\xff\xff\xff", {0, 0, 0}, not_hex},
    };
    for (const hex_case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        log_capture log(2);
        // Each case has its own capture, so the logged text belongs to that call alone.
        EXPECT_TRUE(same(GetColorFromHexString(c.text), c.color));
        EXPECT_EQ(log.text(), c.logged);
    }
}

} // namespace
