// Tests of the XML reader: header check, tags, element text, skipping, the open-element stack
// and damaged input.
#include "config/vorn_xml_reader.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Serves the bytes of a string one at a time, as a file would.
class string_reader : public vorn_xml_reader {
  public:
    explicit string_reader(std::string input) : input(std::move(input)) {}
    int read_byte() override {
        if (pos >= input.size())
            return -1;
        return (unsigned char)input[pos++];
    }
    std::string rest() const { return input.substr(pos); }

  private:
    std::string input;
    size_t pos = 0;
};

// What a loader does with each element name: read an integer, read a text, descend into the
// children; anything else is skipped.
struct schema {
    std::set<std::string> numbers;
    std::set<std::string> texts;
    std::set<std::string> containers;
};

// Walks the children of the current element the way the configuration loader does and records
// every value it got: "<name" for an opened element, "=n" for an integer, "'text'" for a text.
void walk(vorn_xml_reader& r, const schema& s, std::vector<std::string>& got) {
    char tag[100];
    while (r.read_tag(tag, sizeof tag)) {
        got.push_back(std::string("<") + tag);
        if (s.numbers.count(tag)) {
            int value = 0;
            if (r.read_data(&value))
                got.push_back("=" + std::to_string(value));
        } else if (s.texts.count(tag)) {
            char text[100];
            if (r.read_data(text, sizeof text))
                got.push_back("'" + std::string(text) + "'");
        } else if (s.containers.count(tag)) {
            walk(r, s, got);
        } else {
            r.skip_data();
        }
    }
}

std::vector<std::string> walk_all(vorn_xml_reader& r, const schema& s) {
    std::vector<std::string> got;
    // The top level is walked until the input ends, as the loader walks a file.
    for (int i = 0; i < 10; i++)
        walk(r, s, got);
    return got;
}

const schema config_schema = {
    {"font_size", "x", "y", "b"},
    {"name", "font", "c"},
    {"single_config", "popup_window_list", "single_popup_window", "a"},
};

// A character file as the client writes it, with an element the loader does not know.
const std::string character_file = "<single_config>\n"
                                   "  <name>Ab &amp; &lt;c&gt;</name>\n"
                                   "  <font_size>12</font_size>\n"
                                   "  <retired><p><q>z</q></p></retired>\n"
                                   "  <popup_window_list>\n"
                                   "    <single_popup_window>\n"
                                   "      <name>w</name>\n"
                                   "      <x>-48</x>\n"
                                   "    </single_popup_window>\n"
                                   "  </popup_window_list>\n"
                                   "</single_config>";

const std::vector<std::string> character_values = {"<single_config",
                                                   "<name",
                                                   "'Ab & <c>'",
                                                   "<font_size",
                                                   "=12",
                                                   "<retired",
                                                   "<popup_window_list",
                                                   "<single_popup_window",
                                                   "<name",
                                                   "'w'",
                                                   "<x",
                                                   "=-48"};

} // namespace

TEST(XmlHeader, AcceptsDeclarationsWithVersionAndEncoding) {
    struct row {
        const char* line;
        int expected;
        const char* log; // without the line break the log adds
    };
    const std::string w = "Warning in vorn_xml_reader::check_xml_header_string(), ";
    const row rows[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 1, ""},
        // Capitals, encoding first, any quoted values, spaces around "=", no closing "?>".
        {"<?XML encoding=\"x\"  version = \"9 ?> z\"", 1, ""},
        {"<?xml\tversion=\"1\"\tencoding=\"2\"", 1, ""},
        {"<?xml version=\"1\" encoding=\"2\" ?> anything", 1, ""},
        {"<?xml version=\"1\" encoding=\"2\"\n", 1, ""},
        {"<?xml version=\"1.0\"?>", 0, "didn't get encoding."},
        {"<?xml version=\"1\" version=\"2\"", 0, "didn't get encoding."},
        {"<?xml encoding=\"x\"?>", 0, "didn't get version."},
        {"<?xml", 0, "didn't get either version or encoding."},
        {"<?xml   ", 0, "didn't get either version or encoding."},
        {"<?xml version=\"1\" encoding=\"2\" standalone=\"yes\"?>", 0, "unknown tag found."},
        {"<?xml Version=\"1\" encoding=\"2\"", 0, "unknown tag found."},
        {"<?xml ?>", 0, "unknown tag found."},
        {"<?xml version \"1\"", 0, "'version' tag found, but no version."},
        {"<?xml version=1", 0, "'version' tag found, but no opening version quote."},
        {"<?xml version='1'", 0, "'version' tag found, but no opening version quote."},
        {"<?xml version=\"1", 0, "'version' tag found, but no closing version quote."},
        {"<?xml encoding", 0, "'encoding' tag found, but no encoding."},
        {"<?xml encoding= x", 0, "'encoding' tag found, but no opening encoding quote."},
        {"<?xml version=\"1\" encoding=\"x", 0,
         "'encoding' tag found, but no closing encoding quote."},
        {"<?xmlversion=\"1\" encoding=\"2\"", 0, "missing opening '<?xml' tag."},
        {"<xml version=\"1\" encoding=\"2\"", 0, "missing opening '<?xml' tag."},
        {" <?xml version=\"1\" encoding=\"2\"", 0, "missing opening '<?xml' tag."},
        {"", 0, "missing opening '<?xml' tag."},
        {nullptr, 0, "missing opening '<?xml' tag."},
    };
    for (const row& r : rows) {
        log_capture log;
        string_reader reader("");
        EXPECT_EQ(reader.check_xml_header_string(r.line), r.expected) << (r.line ? r.line : "null");
        EXPECT_EQ(log.text(), *r.log ? w + r.log + "\n" : "") << (r.line ? r.line : "null");
    }
}

TEST(XmlReader, WalksNestedValuesAndClosesEveryElement) {
    log_capture log;
    string_reader r("<a><b>1</b><c>x &amp; y</c></a>\n");
    char tag[100];
    char text[100];
    int value = 0;
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "a");
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "b");
    EXPECT_EQ(r.stack_depth(), 2);
    EXPECT_STREQ(r.top_of_stack(), "b");
    ASSERT_EQ(r.read_data(&value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(r.stack_depth(), 1);
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "c");
    ASSERT_EQ(r.read_data(text, sizeof text), 1);
    EXPECT_STREQ(text, "x & y");
    // The closing tag of "a" ends the loop over its children.
    EXPECT_EQ(r.read_tag(tag, sizeof tag), 0);
    EXPECT_EQ(r.stack_depth(), 0);
    EXPECT_EQ(r.top_of_stack(), nullptr);
    EXPECT_EQ(r.rest(), "\n");
    EXPECT_EQ(r.read_tag(tag, sizeof tag), 0); // end of input: silent
    EXPECT_EQ(log.text(), "");
}

TEST(XmlReader, LoaderWalkOfACharacterFile) {
    log_capture log;
    string_reader r(character_file);
    EXPECT_EQ(walk_all(r, config_schema), character_values);
    EXPECT_EQ(r.stack_depth(), 0);
    EXPECT_EQ(log.text(), "");

    // The same file through a stdio stream.
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs(character_file.c_str(), f);
    rewind(f);
    {
        vorn_xml_file_reader file_reader(f);
        EXPECT_EQ(walk_all(file_reader, config_schema), character_values);
    }
    // The stream was only borrowed: still open and usable after the reader is gone.
    rewind(f);
    EXPECT_EQ(fgetc(f), '<');
    fclose(f);
}

TEST(XmlReader, FileCutAtEveryOffsetYieldsOnlyValuesOfTheWholeFile) {
    // A cut never makes a value up: what is read from a prefix is a prefix of what the whole
    // file gives, and an element cut inside its text gives nothing.
    for (size_t cut = 0; cut <= character_file.size(); cut++) {
        log_capture log(0);
        string_reader r(character_file.substr(0, cut));
        const std::vector<std::string> got = walk_all(r, config_schema);
        ASSERT_LE(got.size(), character_values.size()) << "cut at " << cut;
        for (size_t i = 0; i < got.size(); i++)
            ASSERT_EQ(got[i], character_values[i]) << "cut at " << cut;
        EXPECT_EQ(r.rest(), "");
    }
}

TEST(XmlReader, ReadBlockStopsAtEitherBracket) {
    struct row {
        std::string input;
        int size;
        int expect_closing;
        int result;
        std::string dest;
        std::string rest;
        const char* log;
    };
    const std::string w = "Warning in vorn_xml_reader::";
    const std::string eof = "read_block(), file corruption - got EOF before trailing bracket.";
    const row rows[] = {
        {"abc>rest", 10, 1, 1, "abc", "rest", ""},
        {"abc<rest", 10, 0, 1, "abc", "rest", ""},
        {"abc<x", 10, 1, 1, "abc", "x", "read_block(), got second open bracket?"},
        {"abc>x", 10, 0, 1, "abc", "x", "read_block(), got second closing bracket?"},
        // Bytes beyond the buffer are dropped silently, up to the bracket.
        {"abcdef>x", 4, 1, 1, "abc", "x", ""},
        {"abc>", 1, 1, 1, "", "", ""},
        // A byte that was dropped is not checked; one that was stored is.
        {"abc\tdef>", 4, 1, 1, "abc", "", ""},
        {std::string("a\tb>x"), 10, 1, 0, "a\tb", "x", ""},
        {std::string("a\nb>"), 10, 1, 0, "a\nb", "", ""},
        {std::string("a\0b>", 4), 10, 1, 0, "a", "", ""},
        {"a\x7f>", 10, 1, 0, "a\x7f", "", ""},
        {"a\xe9>", 10, 1, 0, "a\xe9", "", ""},
        {"x &amp; &lt;y&gt;<", 20, 0, 1, "x & <y>", "", ""},
        {"abc", 10, 1, 0, "abc", "", eof.c_str()},
        {"", 10, 0, 0, "", "", eof.c_str()},
    };
    for (const row& r : rows) {
        log_capture log;
        string_reader reader(r.input);
        char dest[32];
        memset(dest, '#', sizeof dest);
        EXPECT_EQ(reader.read_block(dest, r.size, r.expect_closing), r.result) << r.input;
        EXPECT_EQ(std::string(dest), r.dest) << r.input;
        EXPECT_EQ(reader.rest(), r.rest) << r.input;
        EXPECT_EQ(log.text(), *r.log ? w + r.log + "\n" : "") << r.input;
    }
}

TEST(XmlReader, CompactStringReplacesTheThreeEntities) {
    struct row {
        const char* text;
        const char* expected;
        int warnings;
    };
    const row rows[] = {
        {"a&lt;b&gt;c&amp;d", "a<b>c&d", 0},
        {"&amp;lt;", "&lt;", 0}, // one pass: the result is not scanned again
        {"&lt;&lt;&lt;", "<<<", 0},
        {"", "", 0},
        {"&LT;", "&LT;", 1},
        {"&lt", "&lt", 1},
        {"&quot;", "&quot;", 1},
        {"a&", "a&", 1},
        {"a&&lt;", "a&<", 1},
    };
    const std::string warning =
        "Warning in vorn_xml_reader::compact_string(), unknown '&' conversion found?\n";
    for (const row& r : rows) {
        log_capture log;
        char text[32];
        snprintf(text, sizeof text, "%s", r.text);
        vorn_xml_reader::compact_string(text);
        EXPECT_STREQ(text, r.expected);
        std::string expected_log;
        for (int i = 0; i < r.warnings; i++)
            expected_log += warning;
        EXPECT_EQ(log.text(), expected_log) << r.text;
    }
    vorn_xml_reader::compact_string(nullptr);
}

TEST(XmlReader, BadDestinationsAreRefusedWithoutReading) {
    struct row {
        std::function<int(vorn_xml_reader&)> call;
        const char* log;
    };
    char buf[8];
    const row rows[] = {
        {[](vorn_xml_reader& r) { return r.read_tag(nullptr, 10); },
         "Error in vorn_xml_reader::read_tag(), NULL dest?"},
        {[&](vorn_xml_reader& r) { return r.read_tag(buf, 0); },
         "Error in vorn_xml_reader::read_tag(), dest is too small?"},
        {[&](vorn_xml_reader& r) { return r.read_tag(buf, -5); },
         "Error in vorn_xml_reader::read_tag(), dest is too small?"},
        {[](vorn_xml_reader& r) { return r.read_data(nullptr, 10); },
         "Error in vorn_xml_reader::read_data(char[]), NULL dest?"},
        {[&](vorn_xml_reader& r) { return r.read_data(buf, 0); },
         "Error in vorn_xml_reader::read_data(char[]), dest is too small?"},
        {[](vorn_xml_reader& r) { return r.read_data((int*)nullptr); },
         "Error in vorn_xml_reader::read_data(int), NULL dest?"},
        {[](vorn_xml_reader& r) { return r.read_block(nullptr, 10, 1); },
         "Error in vorn_xml_reader::read_block(), NULL dest?"},
        {[&](vorn_xml_reader& r) { return r.read_block(buf, INT_MIN, 0); },
         "Error in vorn_xml_reader::read_block(), dest is too small?"},
    };
    for (const row& r : rows) {
        log_capture log;
        string_reader reader("<a>1</a>");
        EXPECT_EQ(r.call(reader), 0);
        EXPECT_EQ(reader.rest(), "<a>1</a>");
        EXPECT_EQ(log.text(), std::string(r.log) + "\n");
    }
}

TEST(XmlReader, IntegerData) {
    struct row {
        std::string text;
        int result;
        int value; // 555 when left alone
        const char* log;
    };
    const std::string digits150(150, '9');
    const row rows[] = {
        {"42", 1, 42, ""},
        {"-7", 1, -7, ""},
        {"+3", 1, 3, ""},
        {"12abc", 1, 12, ""},
        {"99999999999", 1, INT_MAX, ""},
        {"-99999999999", 1, INT_MIN, ""},
        {digits150, 1, INT_MAX, ""},
        {"&lt;5", 0, 555, "Warning in vorn_xml_reader::read_data(int) - got non-number'<5'."},
        {"abc", 0, 555, "Warning in vorn_xml_reader::read_data(int) - got non-number'abc'."},
        {" 5", 0, 555, "Warning in vorn_xml_reader::read_data(int) - got non-number' 5'."},
        {"", 0, 555, "Warning in vorn_xml_reader::read_data(int) - got non-number''."},
    };
    for (const row& r : rows) {
        log_capture log;
        string_reader reader("<n>" + r.text + "</n>rest");
        char tag[8];
        ASSERT_EQ(reader.read_tag(tag, sizeof tag), 1);
        int value = 555;
        EXPECT_EQ(reader.read_data(&value), r.result) << r.text;
        EXPECT_EQ(value, r.value) << r.text;
        // The closing tag is read and popped whether or not the text was a number.
        EXPECT_EQ(reader.stack_depth(), 0) << r.text;
        EXPECT_EQ(reader.rest(), "rest") << r.text;
        EXPECT_EQ(log.text(), *r.log ? std::string(r.log) + "\n" : "") << r.text;
    }
}

TEST(XmlReader, UnreadableTextLeavesTheElementOpen) {
    log_capture log;
    string_reader r("<k>a\tb</k><m>2</m>");
    char tag[8];
    char text[8];
    int value = 555;
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_EQ(r.read_data(text, sizeof text), 0);
    EXPECT_EQ(r.stack_depth(), 1);
    EXPECT_STREQ(r.top_of_stack(), "k");
    // "/k>" is passed over as stray text; "m" opens inside the still open "k".
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "m");
    EXPECT_EQ(r.stack_depth(), 2);
    EXPECT_EQ(r.read_data(&value), 1);
    EXPECT_EQ(value, 2);
    EXPECT_STREQ(r.top_of_stack(), "k");
    EXPECT_EQ(log.text(), "");

    // The integer form gives up the same way.
    string_reader n("<n>4\t2</n>");
    ASSERT_EQ(n.read_tag(tag, sizeof tag), 1);
    EXPECT_EQ(n.read_data(&value), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(n.stack_depth(), 1);
    EXPECT_EQ(n.rest(), "/n>");
}

TEST(XmlReader, ClosingTagsThatDoNotMatch) {
    struct row {
        std::string input;
        int opens;    // read_tag calls that open an element first
        bool by_data; // close with read_data instead of read_tag
        int depth_after;
        std::string next_tag; // what the following read_tag gives ("" for none)
        std::string log;
    };
    const std::string w = "Warning in vorn_xml_reader::pop_stack_entry() - ";
    const row rows[] = {
        {"<y></x>", 1, false, 0, "", w + "popped tag 'x' did not match expected tag 'y'.\n"},
        {"<a><y></x><b>", 2, false, 1, "b", w + "popped tag 'x' did not match expected tag 'y'.\n"},
        // Nothing open: reported, nothing popped, reading goes on.
        {"</x><a>", 0, false, 0, "a", w + "got closing tag 'x' with no open element.\n"},
        {"</><a>", 0, false, 0, "a", w + "got closing tag '' with no open element.\n"},
        // A closing tag without "/" (read after element text) is used whole as the name.
        {"<k>v<k>", 1, true, 0, "", w + "got bad closing tag 'k'?\n"},
        {"<k>v<j><a>", 1, true, 0, "a",
         w + "got bad closing tag 'j'?\n" + w + "popped tag 'j' did not match expected tag 'k'.\n"},
        {"v</x>", 0, true, 0, "", w + "got closing tag 'x' with no open element.\n"},
    };
    for (const row& r : rows) {
        log_capture log;
        string_reader reader(r.input);
        char tag[16];
        for (int i = 0; i < r.opens; i++)
            ASSERT_EQ(reader.read_tag(tag, sizeof tag), 1) << r.input;
        if (r.by_data) {
            EXPECT_EQ(reader.read_data(tag, sizeof tag), 1) << r.input;
            EXPECT_STREQ(tag, "v");
        } else {
            EXPECT_EQ(reader.read_tag(tag, sizeof tag), 0) << r.input;
        }
        EXPECT_EQ(reader.stack_depth(), r.depth_after) << r.input;
        EXPECT_EQ(log.text(), r.log) << r.input;
        EXPECT_EQ(reader.read_tag(tag, sizeof tag), r.next_tag.empty() ? 0 : 1) << r.input;
        if (!r.next_tag.empty()) {
            EXPECT_EQ(tag, r.next_tag);
        }
    }
}

TEST(XmlReader, SkipDataPassesOverTheWholeElement) {
    struct row {
        std::string input; // starts with the opening tag of the skipped element
        int depth_after;
        std::string next_tag;
        std::string log;
    };
    const std::string w = "Warning in vorn_xml_reader::";
    const row rows[] = {
        {"<unknown><p><q>z</q></p></unknown><next>", 0, "next", ""},
        {"<unknown>plain text</unknown><next>", 0, "next", ""},
        {"<u><!-- a note --><p>x</p></u><next>", 0, "next", ""},
        {"<u>a > b</u><next>", 0, "next", w + "skip_chunk(), got closing bracket?\n"},
        {"<u><p></q></u><next>", 0, "next",
         w + "pop_stack_entry() - popped tag 'q' did not match expected tag 'p'.\n"},
        // The skipped element is finished by whatever closing tag meets it on top.
        {"<u></v><next>", 0, "next",
         w + "pop_stack_entry() - popped tag 'v' did not match expected tag 'u'.\n"},
        {"<u><p>", 2, "", w + "skip_data() - unable to read chunk?\n"},
        {"<u><p", 1, "",
         w + "read_block(), file corruption - got EOF before trailing bracket.\n" + w +
             "skip_data() - unable to read block?\n"},
        // The element stays open; its closing tag is then what the caller's read_tag meets.
        {"<u><p\tq></u><next>", 1, "", w + "skip_data() - unable to read block?\n"},
    };
    for (const row& r : rows) {
        log_capture log;
        string_reader reader(r.input);
        char tag[16];
        ASSERT_EQ(reader.read_tag(tag, sizeof tag), 1) << r.input;
        reader.skip_data();
        EXPECT_EQ(reader.stack_depth(), r.depth_after) << r.input;
        EXPECT_EQ(log.text(), r.log) << r.input;
        EXPECT_EQ(reader.read_tag(tag, sizeof tag), r.next_tag.empty() ? 0 : 1) << r.input;
        if (!r.next_tag.empty()) {
            EXPECT_EQ(tag, r.next_tag);
        }
    }

    // Only the element opened last is skipped; its parent stays open.
    log_capture log;
    string_reader nested("<a><u><v>1</v></u><b>2</b></a>");
    char tag[16];
    ASSERT_EQ(nested.read_tag(tag, sizeof tag), 1);
    ASSERT_EQ(nested.read_tag(tag, sizeof tag), 1);
    nested.skip_data();
    EXPECT_EQ(nested.stack_depth(), 1);
    EXPECT_STREQ(nested.top_of_stack(), "a");
    ASSERT_EQ(nested.read_tag(tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "b");

    // Nothing open: nothing to skip, nothing read.
    string_reader none("<a>");
    none.skip_data();
    EXPECT_EQ(none.rest(), "<a>");
    EXPECT_EQ(log.text(), "Error in vorn_xml_reader::skip_data() - you must read at least the "
                          "opening tag before skipping data.\n");
}

TEST(XmlReader, ElementTextIsKeptToNineHundredNinetyNineCharacters) {
    log_capture log;
    const std::string long_name(1500, 'n');
    string_reader r("<" + long_name + ">");
    std::vector<char> tag(2000);
    ASSERT_EQ(r.read_tag(tag.data(), (int)tag.size()), 1);
    EXPECT_EQ(std::string(tag.data()), long_name); // the caller's buffer gets all it can hold
    EXPECT_EQ(std::string(r.top_of_stack()), long_name.substr(0, 999));

    // A closing tag read after element text is read into 999 characters too.
    const std::string name998(998, 'm');
    string_reader fits("<" + name998 + ">v</" + name998 + ">");
    ASSERT_EQ(fits.read_tag(tag.data(), (int)tag.size()), 1);
    char text[4];
    EXPECT_EQ(fits.read_data(text, sizeof text), 1);
    EXPECT_EQ(fits.stack_depth(), 0);
    EXPECT_EQ(log.text(), "");
}

TEST(XmlReader, DeepNestingEndsTheInput) {
    log_capture log;
    std::string deep;
    for (int i = 0; i <= vorn_xml_reader::max_open_elements; i++)
        deep += "<a>";
    string_reader r(deep + "<b></b>");
    char tag[8];
    for (int i = 0; i < vorn_xml_reader::max_open_elements; i++)
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_EQ(r.read_tag(tag, sizeof tag), 0);
    EXPECT_EQ(r.stack_depth(), vorn_xml_reader::max_open_elements);
    // The rest reads like a file that ended.
    EXPECT_EQ(r.read_tag(tag, sizeof tag), 0);
    EXPECT_EQ(r.rest(), "<b></b>");
    EXPECT_EQ(log.text(), "Warning in vorn_xml_reader::push_stack_entry() - too many open "
                          "elements, ignoring the rest of the input.\n");

    // Skipping a deep element stops the same way.
    string_reader skipped("<u>" + deep + "</a>");
    ASSERT_EQ(skipped.read_tag(tag, sizeof tag), 1);
    skipped.skip_data();
    EXPECT_EQ(skipped.stack_depth(), vorn_xml_reader::max_open_elements);
    EXPECT_EQ(skipped.rest(), "<a></a>");
}

TEST(XmlReader, NullFileReadsAsEmpty) {
    log_capture log;
    vorn_xml_file_reader r(nullptr);
    char tag[8];
    EXPECT_EQ(r.read_tag(tag, sizeof tag), 0);
    EXPECT_STREQ(tag, "");
    EXPECT_EQ(log.text(),
              "Error in vorn_xml_file_reader::vorn_xml_file_reader(), NULL file handle.\n");
}
