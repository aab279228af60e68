// Tests of word and argument scanning: separators, case folding and the long-word limit.
#include "util/args.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The two words sit on either side of the length limit that the tests below rely on. A
// 399-character word still compares equal and can still be abbreviated, while a 400-character one
// never matches.
const std::string word399(399, 'w');
const std::string word400(400, 'w');

} // namespace

// The rows show that spaces, tabs and newlines separate words and a carriage return does not. For
// example, "a\rb c" skips the single word "a\rb" and yields "c".
TEST(NextArg, FindsTheSecondWord) {
    struct row {
        const char* text;
        const char* expected; // null: no second word
    };
    const row rows[] = {
        {"  look   at  me", "at  me"},
        {"look", nullptr},
        {"look   ", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"a\rb c", "c"}, // carriage return belongs to the word
        {"a\tb", "b"},
        {"a\n\tb", "b"},
        {"a\n", nullptr},
    };
    for (const row& r : rows) {
        // The result points into r.text itself, so STREQ checks the whole rest of the line.
        // Leading blanks are skipped, and the spacing inside the rest is kept, as "  look   at
        // me" gives "at  me".
        const char* got = next_arg(r.text);
        if (!r.expected)
            EXPECT_EQ(got, nullptr) << "text: " << r.text;
        else
            EXPECT_STREQ(got, r.expected) << "text: " << r.text;
    }
}

// The null-pointer message appears only when the capture is made at level 3. At level 2 the same
// call leaves the log empty, so the report needs the higher level.
TEST(NextArg, NullIsLoggedAsVerbose) {
    log_capture log(3);
    EXPECT_EQ(next_arg(nullptr), nullptr);
    EXPECT_EQ(log.text(), "Error in next_arg(), NULL pointer passed in.\n");

    log_capture quiet(2);
    EXPECT_EQ(next_arg(nullptr), nullptr);
    EXPECT_EQ(quiet.text(), "");
}

// Only the first word of each side counts, and the whole word must match. '[' and '{' differ by
// 32, just as case pairs do, yet stay unequal, so folding is limited to A-Z. A null on either side
// gives 0.
TEST(ArgEqual, ComparesFirstWordsFoldingAsciiCase) {
    struct row {
        const char* a;
        const char* b;
        int expected;
    };
    const row rows[] = {
        {"Look", "LOOK at", 1},
        {"look\n", "look", 1},
        {"look\tx", "look y", 1},
        {"look", "lo", 0},
        {"lo", "look", 0},
        {"look\r", "look", 0},         // carriage return is a word character
        {"\xC9t\xE9", "\xE9t\xE9", 0}, // only A-Z fold
        {"[", "{", 0},
        {nullptr, "look", 0},
        {"look", nullptr, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(arg_equal(r.a, r.b), r.expected)
            << (r.a ? r.a : "(null)") << " vs " << (r.b ? r.b : "(null)");
}

// A 400-character word fails even against itself and even when more text follows it.
TEST(ArgEqual, WordsOfFourHundredCharactersNeverMatch) {
    EXPECT_EQ(arg_equal(word399.c_str(), word399.c_str()), 1);
    EXPECT_EQ(arg_equal(word400.c_str(), word400.c_str()), 0);
    EXPECT_EQ(arg_equal((word400 + " x").c_str(), word400.c_str()), 0);
}

// The result is the length of the first word of a when that word starts the first word of b, and 0
// otherwise. "looks" is longer than "look", and "lo ok" offers only "lo", so both give 0.
TEST(ArgPrefix, AbbreviationsAndMinimumLengths) {
    EXPECT_EQ(arg_prefix("lo", "look"), 2);
    EXPECT_EQ(arg_prefix("LO at", "look"), 2);
    EXPECT_EQ(arg_prefix("lo", "LOOK"), 2);
    EXPECT_EQ(arg_prefix("looks", "look"), 0);
    EXPECT_EQ(arg_prefix("look", "lo ok"), 0);
    EXPECT_EQ(arg_prefix("", "look"), 0);
    EXPECT_EQ(arg_prefix(" lo", "look"), 0); // an empty first word
    EXPECT_EQ(arg_prefix(nullptr, "look"), 0);
    EXPECT_EQ(arg_prefix("lo", nullptr), 0);
    EXPECT_EQ(arg_prefix(word399.c_str(), (word399 + "x").c_str()), 399);
    EXPECT_EQ(arg_prefix(word400.c_str(), word400.c_str()), 0);

    // A minimum length is enforced only when the abbreviation is shorter than the whole word. "l"
    // against "l" passes with a minimum of 2. A minimum of zero or below imposes nothing.
    EXPECT_EQ(arg_prefix_min("l", "look", 2), 0);
    EXPECT_EQ(arg_prefix_min("l", "l", 2), 1);
    EXPECT_EQ(arg_prefix_min("l", "l at", 2), 1);
    EXPECT_EQ(arg_prefix_min("lo", "look", 2), 2);
    EXPECT_EQ(arg_prefix_min("l", "look", 0), 1);
    EXPECT_EQ(arg_prefix_min("l", "look", -3), 1);
    EXPECT_EQ(arg_prefix_min("x", "look", 0), 0);
}

// The first word of the argument must equal a whole word of the list, folding case. An
// abbreviation such as "sa" does not count, and blanks before the list are skipped.
TEST(ArgInList, MatchesAnyWordOfTheList) {
    EXPECT_EQ(arg_in_list("Say", "tell say shout"), 1);
    EXPECT_EQ(arg_in_list("shout now", "tell say shout"), 1);
    EXPECT_EQ(arg_in_list("tell", "  tell say"), 1);
    EXPECT_EQ(arg_in_list("sa", "tell say shout"), 0);
    EXPECT_EQ(arg_in_list("tell", ""), 0);
    EXPECT_EQ(arg_in_list("", "tell"), 0);
    EXPECT_EQ(arg_in_list(nullptr, "tell"), 0);
    EXPECT_EQ(arg_in_list("tell", nullptr), 0);
}

// A number is read only from the very first character, with one optional sign and clamping to the
// int range. A lone "+" succeeds with 0, while a lone "-" fails.
TEST(ArgToInt, LeadingDecimalNumbers) {
    struct row {
        const char* text;
        int result;
        int value; // expected out when result is 1
    };
    const row rows[] = {
        {"12abc", 1, 12},
        {"+", 1, 0},
        {"+7", 1, 7},
        {"-42 rest", 1, -42},
        {"007", 1, 7},
        {"99999999999", 1, 2147483647},
        {"-99999999999", 1, -2147483647 - 1},
        {"-x", 0, 0},
        {"-", 0, 0},
        {" 5", 0, 0},
        {"x5", 0, 0},
        {"", 0, 0},
        {nullptr, 0, 0},
    };
    for (const row& r : rows) {
        // The sentinel shows that a failed parse leaves out untouched.
        int out = 1234;
        EXPECT_EQ(arg_to_int(r.text, &out), r.result) << (r.text ? r.text : "(null)");
        EXPECT_EQ(out, r.result ? r.value : 1234) << (r.text ? r.text : "(null)");
    }
    // A null output pointer does not stop a valid number from being reported as parsed.
    EXPECT_EQ(arg_to_int("5", nullptr), 1);
}
