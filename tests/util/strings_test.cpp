// Tests of fixed_string, safe_strcpy, fget_line and the UTF-8 conversion.
#include "util/client_text.h"
#include "util/fixed_string.h"
#include "util/string_utils.h"

#include "tests/support/log_capture.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(FixedString, AppendsCutAtFiveThousandNineHundredNinetyNine) {
    fixed_string s;
    const std::string long_text(7000, 'x');
    EXPECT_EQ(s.append(long_text.c_str()), 5999);
    EXPECT_EQ(s.length, 5999);
    EXPECT_EQ(strlen(s.c_str()), 5999u);
    EXPECT_EQ(s.append('y'), 0);
    EXPECT_EQ(s.append_int(5), 0);
    EXPECT_EQ(s.length, 5999);

    s.truncate(5995);
    EXPECT_EQ(s.append("abcdef"), 4);
    EXPECT_STREQ(s.c_str() + 5995, "abcd");
    s.truncate(5997);
    EXPECT_EQ(s.append_int(-12345), 2); // the number is cut like any text
    EXPECT_STREQ(s.c_str() + 5997, "-1");
}

TEST(FixedString, AppendFormsAndTruncate) {
    fixed_string s("ab");
    EXPECT_EQ(s.append(nullptr), 0);
    EXPECT_EQ(s.append("cdef", 2), 2);
    EXPECT_EQ(s.append("g\0h", 3), 1); // stops at the NUL
    EXPECT_EQ(s.append('!'), 1);
    EXPECT_STREQ(s.c_str(), "abcdg!");
    s.truncate(10);
    EXPECT_EQ(s.length, 6);
    s.truncate(2);
    EXPECT_STREQ(s.c_str(), "ab");
    s.truncate(-1);
    EXPECT_TRUE(s.empty());

    const long long numbers[] = {0, 7, -7, 1234567890123LL, LLONG_MAX, LLONG_MIN};
    const char* texts[] = {
        "0", "7", "-7", "1234567890123", "9223372036854775807", "-9223372036854775808"};
    for (int i = 0; i < 6; i++) {
        fixed_string n;
        n.append_int(numbers[i]);
        EXPECT_STREQ(n.c_str(), texts[i]);
    }
}

TEST(SafeStrcpy, CopiesOrRefusesAndLogs) {
    log_capture log(1);
    char dest[4];
    EXPECT_EQ(safe_strcpy(dest, "abc", 4), 1);
    EXPECT_STREQ(dest, "abc");
    EXPECT_EQ(log.text(), "");

    EXPECT_EQ(safe_strcpy(dest, "abcdef", 4), 0);
    EXPECT_STREQ(dest, "abc");
    EXPECT_EQ(safe_strcpy(dest, "abcd", 4), 0);
    EXPECT_STREQ(dest, "abc");
    EXPECT_EQ(safe_strcpy(dest, nullptr, 4), 0);
    EXPECT_STREQ(dest, "");
    EXPECT_EQ(safe_strcpy(nullptr, "abc", 4), 0);
    EXPECT_EQ(safe_strcpy(dest, "abc", 0), 0);
    EXPECT_EQ(log.text(), "Error in safe_strcpy(), src overflow. String was: ->abcdef<-\n"
                          "Error in safe_strcpy(), src overflow. String was: ->abcd<-\n"
                          "Error in safe_strcpy(), NULL src.\n"
                          "Error in safe_strcpy(), NULL dest.\n"
                          "Error in safe_strcpy(), dest too short.\n");
}

namespace {

// A stream over the given bytes (which may contain NULs).
FILE* stream_of(const std::string& bytes) {
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return f;
}

} // namespace

TEST(FgetLine, SplitsLinesAndDropsCarriageReturns) {
    FILE* f = stream_of(std::string("ab\r\ncd\n\nx\ry\0z\r", 15));
    char buf[16];
    const struct {
        int result;
        const char* text;
    } expected[] = {{3, "ab"}, {3, "cd"}, {1, ""}, {3, "xy"}, {2, "z"}};
    for (const auto& e : expected) {
        EXPECT_EQ(fget_line(f, buf, sizeof(buf)), e.result);
        EXPECT_STREQ(buf, e.text);
    }
    strcpy(buf, "kept");
    EXPECT_EQ(fget_line(f, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "kept"); // untouched at end of file
    fclose(f);
}

TEST(FgetLine, OverflowCutsLosesOneCharacterAndLogs) {
    log_capture log(1);
    FILE* f = stream_of("abcdefgh\nabc\nab\r\r\nq");
    char buf[4];
    EXPECT_EQ(fget_line(f, buf, sizeof(buf)), 4);
    EXPECT_STREQ(buf, "abc"); // "d" is consumed and lost
    EXPECT_EQ(fget_line(f, buf, sizeof(buf)), 4);
    EXPECT_STREQ(buf, "efg"); // "h" lost
    EXPECT_EQ(fget_line(f, buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(fget_line(f, buf, sizeof(buf)), 4); // exactly fits: no overflow
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(fget_line(f, buf, sizeof(buf)), 3); // carriage returns after a full line are dropped
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(fget_line(f, buf, sizeof(buf)), 2);
    EXPECT_STREQ(buf, "q");
    fclose(f);
    EXPECT_EQ(log.text(), "Warning in fget_line(), string overflow.  String was:\nabc\n"
                          "Warning in fget_line(), string overflow.  String was:\nefg\n");
}

TEST(FgetLine, BufferTooSmallForAnyCharacter) {
    log_capture log(1);
    FILE* f = stream_of("xy\n");
    char buf[2] = {'Q', 'Q'};
    EXPECT_EQ(fget_line(f, buf, 1), 1);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 'Q');
    EXPECT_EQ(fget_line(f, buf, 0), 1); // nothing can be stored at all
    EXPECT_EQ(fgetc(f), '\n');          // each call consumed one character
    EXPECT_EQ(log.text(), "Warning in fget_line(), string overflow.  String was:\n\n"
                          "Warning in fget_line(), string overflow.  String was:\n\n");
    EXPECT_EQ(fget_line(f, buf, 1), 0);
    fclose(f);
}

namespace {

std::string as_bytes(const fixed_string& s) {
    return std::string(s.text, (size_t)s.length);
}

} // namespace

TEST(ClientText, ConvertsCodePoints) {
    struct row {
        std::string utf8;
        std::string expected;
    };
    const row rows[] = {
        {"plain text ~", "plain text ~"},
        {"tab\there\r\nnext", "tab\there\r\nnext"},
        {"\x01\x1f\x7f", "...\x7f"},                   // controls, and 127 is above 126
        {"caf\xC3\xA9", "caf.\xE9"},                   // U+00E9
        {"\xE2\x82\xAC", ".\xAC"},                     // U+20AC keeps its low byte
        {"\xF0\x9F\x98\x81!", ".\x01!"},               // U+1F601
        {"\xF0\x9F\x98\x80!", std::string(".\0!", 3)}, // U+1F600: its low byte is 0
        {"\xE2\x82", ".\x82"},                         // cut short: the bits so far, 0x82
        {"\xE2\x82x", ".\x82x"},                       // the byte that cuts is decoded anew
        {"\xF0\x9F", "."},                             // 0x1F
        {"\xC3", "."},                                 // 3
        {"\xA9z", ")z"},                               // stray continuation: low 6 bits
        {std::string("\xF8\xFF") + "a", "..a"},        // 11111xxx leads
        {std::string("ab\xC0\x80") + "cd", "ab"},      // an overlong 0 still stops
        {std::string("ab\0cd", 5), "ab"},              // conversion stops at code point 0
    };
    for (const row& r : rows) {
        fixed_string fixed("old");
        std::string grown = "old";
        utf8_to_client_text(r.utf8.data(), r.utf8.size(), fixed);
        utf8_to_client_text(r.utf8.data(), r.utf8.size(), grown);
        EXPECT_EQ(as_bytes(fixed), r.expected) << r.utf8;
        EXPECT_EQ(grown, r.expected) << r.utf8;
    }
}

TEST(ClientText, LengthLimitsAndNull) {
    std::string grown = "old";
    utf8_to_client_text("abc", 2, grown);
    EXPECT_EQ(grown, "ab");
    utf8_to_client_text(nullptr, 5, grown);
    EXPECT_EQ(grown, "");

    // 3000 two-byte letters become 6000 bytes: the growable form keeps them all, the fixed form
    // cuts after 5999, between the dot and its byte.
    std::string accents;
    for (int i = 0; i < 3000; i++)
        accents += "\xC3\xA9";
    utf8_to_client_text(accents.data(), accents.size(), grown);
    EXPECT_EQ(grown.size(), 6000u);
    fixed_string fixed;
    utf8_to_client_text(accents.data(), accents.size(), fixed);
    EXPECT_EQ(fixed.length, 5999);
    EXPECT_EQ(as_bytes(fixed), grown.substr(0, 5999));
}

TEST(ClientText, Latin1BecomesUtf8) {
    struct row {
        std::string latin1;
        std::string expected;
    };
    const row rows[] = {
        {"Temple Square", "Temple Square"},
        {"caf\xE9 \xFF\xA0", "caf\xC3\xA9 \xC3\xBF\xC2\xA0"}, // two-byte forms, no-break space
        {"a\x1b[31mb\tc\r\n", "a [31mb c  "},                 // controls are spaces
        {"\x7f\x80\x9f", "   "},                              // DEL and the C1 controls too
        {std::string("ab\0cd", 5), "ab"},                     // a NUL ends the text
    };
    for (const row& r : rows)
        EXPECT_EQ(latin1_to_utf8(r.latin1), r.expected) << r.latin1;

    std::string out = "kept ";
    append_latin1_as_utf8("abc", 2, out);
    append_latin1_as_utf8(nullptr, 4, out);
    EXPECT_EQ(out, "kept ab");
}
