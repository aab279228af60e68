// Tests of link recognition under a click: the scan, the trimming and the host-name rules.
#include "text/url_finder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct url_case {
    const char* name;
    const char* text;
    int click;
    const char* url; // null when the click must find nothing
};

// Offset of the first occurrence of needle in text, so the table stays readable.
int at(const char* text, const char* needle) {
    const char* p = strstr(text, needle);
    return p ? (int)(p - text) : -1000;
}

// Clicks that land on a link, and clicks that must not.
const url_case url_cases[] = {
    {"www word without its full stop", "see www.example.com. now", 8, "www.example.com"},
    {"the full stop itself is not part of it", "see www.example.com. now", 19, nullptr},
    {"host in parentheses loses both", "(example.com)", 5, "example.com"},
    {"click on a trimmed parenthesis", "(example.com)", 0, nullptr},
    {"click on the trimmed closing one", "(example.com)", 12, nullptr},
    {"scheme in parentheses keeps the closing one", "(http://example.com/a)", 8,
     "http://example.com/a)"},
    {"nested brackets of each kind", "{[(example.com)]}", 6, "example.com"},
    {"closing parenthesis inside a path stays", "example.com/wiki/Foo_(bar)", 3,
     "example.com/wiki/Foo_(bar)"},
    {"trailing question mark and comma", "https://example.com?,", 9, "https://example.com"},
    {"scheme with a trailing full stop", "get ftp://files.example.org.", 9,
     "ftp://files.example.org"},
    {"click on the scheme itself", "go http://example.com", 3, "http://example.com"},
    {"scheme fixes the start inside a word", "xhttp://example.com", 9, "http://example.com"},
    {"left of a scheme in the same word", "xhttp://example.com", 0, nullptr},
    {"upper-case scheme is no scheme", "HTTP://example.com", 9, nullptr},
    {"scheme without a dot", "http://localhost", 8, nullptr},
    {"quotes end the word", "'www.example.com'", 5, "www.example.com"},
    {"mail address without a scheme", "mail bob@example.com", 12, nullptr},
    {"at sign behind a scheme", "http://bob@example.com", 12, "http://bob@example.com"},
    {"six-letter ending", "example.abcdef", 3, nullptr},
    {"two-letter ending", "example.de", 3, "example.de"},
    {"four-letter ending with a path", "shop.info/a.b", 3, "shop.info/a.b"},
    {"upper-case ending", "EXAMPLE.COM", 3, nullptr},
    {"upper-case www is a plain host", "WWW.example.com", 3, "WWW.example.com"},
    {"host, port and path", "example.com:8080/", 3, "example.com:8080/"},
    {"host and port", "example.com:8080", 3, "example.com:8080"},
    {"port starting with 0", "example.com:0/", 3, nullptr},
    {"colon without a port", "example.com:/x", 3, nullptr},
    {"colon at the end", "example.com:", 3, nullptr},
    {"double dot", "foo..com", 1, nullptr},
    {"click on the first character", "example.com", 0, "example.com"},
    {"click on the last character", "example.com", 10, "example.com"},
    {"click just past the end", "example.com", 11, nullptr},
    {"click far beyond the line", "example.com", 5000, nullptr},
    {"negative click", "example.com", -1, nullptr},
    {"click on a space", "a example.com", 1, nullptr},
    {"only punctuation", "...,,,???", 3, nullptr},
    {"only brackets", "(((]]]", 2, nullptr},
    {"single full stop", ".", 0, nullptr},
    {"empty text", "", 0, nullptr},
};

TEST(UrlFinder, TableOfClicks) {
    for (const url_case& c : url_cases) {
        SCOPED_TRACE(c.name);
        const int length = (int)strlen(c.text);
        url_range range;
        const int found = find_url(c.text, length, c.click, &range);
        clicked_url clicked;
        const int opened = url_at_click(c.text, length, c.click, &clicked);
        ASSERT_EQ(found, opened);
        if (!c.url) {
            EXPECT_EQ(found, 0);
            continue;
        }
        ASSERT_EQ(found, 1);
        EXPECT_EQ(range.first, at(c.text, c.url));
        EXPECT_EQ(range.last, range.first + (int)strlen(c.url) - 1);
        EXPECT_EQ(clicked.range.first, range.first);
        EXPECT_EQ(clicked.range.last, range.last);
        EXPECT_EQ(clicked.url, c.url);
    }
}

// Every click inside the link finds the same range; every click outside it finds nothing.
TEST(UrlFinder, EveryOffsetOfALine) {
    const std::string line = "Visit (www.kestrel.example/map?x=1), then rest.";
    const int first = (int)line.find("www.");
    const int last = (int)line.find("=1") + 1;
    for (int click = -2; click < (int)line.size() + 2; click++) {
        SCOPED_TRACE(click);
        url_range range;
        const int found = find_url(line.data(), (int)line.size(), click, &range);
        if (click >= first && click <= last) {
            ASSERT_EQ(found, 1);
            EXPECT_EQ(range.first, first);
            EXPECT_EQ(range.last, last);
        } else {
            EXPECT_EQ(found, 0);
        }
    }
}

TEST(UrlFinder, VeryLongWords) {
    // A word far longer than a URL may be: its dot lies beyond the copied characters.
    const std::string word = std::string(20000, 'a') + ".com";
    url_range range;
    EXPECT_EQ(find_url(word.data(), (int)word.size(), 0, &range), 0);
    EXPECT_EQ(find_url(word.data(), (int)word.size(), (int)word.size() - 1, &range), 0);

    // A long link that still fits is found whole, from either end.
    const std::string path = "http://example.com/" + std::string(max_url_chars - 19, 'p');
    ASSERT_EQ((int)path.size(), max_url_chars);
    clicked_url clicked;
    ASSERT_EQ(url_at_click(path.data(), (int)path.size(), (int)path.size() - 1, &clicked), 1);
    EXPECT_EQ(clicked.range.first, 0);
    EXPECT_EQ(clicked.range.last, max_url_chars - 1);
    EXPECT_EQ(clicked.url, path);

    // A line of a single huge word of URL characters without a dot.
    const std::string noise(100000, '#');
    EXPECT_EQ(find_url(noise.data(), (int)noise.size(), 50000, &range), 0);
}

TEST(UrlFinder, LineIsCutAtTheSearchBuffer) {
    // The line is searched as its first max_url_line_chars characters only: a link straddling
    // the cut is what the cut leaves of it, and a click past the cut finds nothing.
    std::string line(max_url_line_chars - 9, ' ');
    line += "www.example.com and more";
    clicked_url clicked;
    ASSERT_EQ(url_at_click(line.data(), (int)line.size(), max_url_line_chars - 5, &clicked), 1);
    EXPECT_EQ(clicked.range.first, max_url_line_chars - 9);
    EXPECT_EQ(clicked.range.last, max_url_line_chars - 1);
    EXPECT_EQ(clicked.url, "www.examp");
    EXPECT_EQ(url_at_click(line.data(), (int)line.size(), max_url_line_chars, &clicked), 0);
}

TEST(UrlFinder, BytesOutsideAsciiAndNulEndWords) {
    const char text[] = "\xc3\xa9www.example.com\0www.other.org";
    const int length = (int)sizeof text - 1;
    url_range range;
    ASSERT_EQ(find_url(text, length, 5, &range), 1);
    EXPECT_EQ(range.first, 2);
    EXPECT_EQ(range.last, 16);
    ASSERT_EQ(find_url(text, length, 20, &range), 1);
    EXPECT_EQ(range.first, 18);
    EXPECT_EQ(find_url(text, length, 17, &range), 0);
    EXPECT_EQ(find_url(nullptr, 10, 0, &range), 0);
    EXPECT_EQ(url_at_click(nullptr, 10, 0, nullptr), 0);
}

} // namespace
