// Tests of the XML writer: exact bytes of files, escaping, end tags, sink failures, and reading
// back what was written.
#include "config/vorn_xml_reader.h"
#include "config/vorn_xml_writer.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// Collects the output in a string; from the call numbered fail_from on, every write fails.
class string_writer : public vorn_xml_writer {
  public:
    // A negative fail_from, the default, lets every write succeed; zero makes the very first write
    // fail.
    explicit string_writer(int fail_from = -1) : fail_from(fail_from) {}
    int write(const char* text) override {
        // Calls are counted only when fail_from is set, and failed calls count too. With fail_from
        // 4, calls 0 to 3 append and return 1, and every later call returns 0 and appends nothing.
        if (fail_from >= 0 && calls++ >= fail_from)
            return 0;
        out += text;
        return 1;
    }
    std::string out;

  private:
    int fail_from;
    int calls = 0;
};

std::string read_stream(FILE* f) {
    std::string s;
    // The stream is rewound first, so the whole content is returned wherever the last writer left
    // the position.
    rewind(f);
    for (int c; (c = fgetc(f)) != EOF;)
        s += (char)c;
    return s;
}

} // namespace

TEST(XmlWriter, WritesContainersAndValueElementsIndented) {
    log_capture log;
    string_writer w;
    // A second argument of 1 on write_tag and end_tag puts the tag on its own line, indented two
    // spaces for each element that is open. write_value puts a whole value element on one line at
    // the current indent.
    EXPECT_EQ(w.write_header(), 1);
    w.write_tag("system_config_list", 1);
    w.write_value("uuid", "a&b");
    w.write_value("uuid_create_time", 0);
    // INT_MIN is written out in full as -2147483648.
    w.write_value("voting_reminders", INT_MIN);
    w.write_tag("popup_window_list", 1);
    w.write_tag("single_popup_window", 1);
    // The depth counts open elements: system_config_list, popup_window_list and
    // single_popup_window give 3.
    EXPECT_EQ(w.get_depth(), 3);
    w.write_value("name", "<w>");
    w.write_value("x", 48);
    w.end_tag("single_popup_window", 1);
    // A null name closes whatever is on top of the stack, here popup_window_list.
    w.end_tag(nullptr, 1);
    w.end_tag("system_config_list", 1);
    // This adds the empty last line seen as the final "\n" of the expected text.
    w.write_newline();
    EXPECT_EQ(w.out, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                     "<system_config_list>\n"
                     "  <uuid>a&amp;b</uuid>\n"
                     "  <uuid_create_time>0</uuid_create_time>\n"
                     "  <voting_reminders>-2147483648</voting_reminders>\n"
                     "  <popup_window_list>\n"
                     "    <single_popup_window>\n"
                     "      <name>&lt;w&gt;</name>\n"
                     "      <x>48</x>\n"
                     "    </single_popup_window>\n"
                     "  </popup_window_list>\n"
                     "</system_config_list>\n"
                     "\n");
    EXPECT_EQ(w.get_depth(), 0);
    EXPECT_FALSE(w.failed());
    EXPECT_EQ(log.text(), "");
}

TEST(XmlWriter, EscapesOnlyTheThreeSpecialCharacters) {
    string_writer w;
    // Only "<", ">" and "&" are escaped. Quotes, tab, high bytes, CR and LF go out unchanged.
    w.write_string("\"q\" 'a' \t\xe9\r\n;#");
    EXPECT_EQ(w.out, "\"q\" 'a' \t\xe9\r\n;#");

    // Long texts go out in pieces; the pieces must join up exactly.
    std::string amps(1000, '&');
    std::string expected;
    for (int i = 0; i < 1000; i++)
        expected += "&amp;";
    string_writer long_text;
    long_text.write_string(amps.c_str());
    EXPECT_EQ(long_text.out, expected);

    // The "<" sits at offset 251, where its escape may fall across a piece boundary; only the
    // joined output is checked.
    const std::string mixed = std::string(251, 'x') + "<" + std::string(300, 'y') + ">&";
    string_writer boundary;
    boundary.write_string(mixed.c_str());
    EXPECT_EQ(boundary.out, std::string(251, 'x') + "&lt;" + std::string(300, 'y') + "&gt;&amp;");

    string_writer tag;
    // Tag names are escaped too. With 0 there is no indent and no line break after the opening
    // tag, yet the closing tag still ends with a line break.
    tag.write_tag("a<b", 0);
    tag.end_tag("a<b", 0);
    EXPECT_EQ(tag.out, "<a&lt;b></a&lt;b>\n");
}

TEST(XmlWriter, EndTagClosesWhatIsOpenWhateverWasExpected) {
    log_capture log;
    string_writer w;
    w.write_tag("a", 1);
    w.write_tag("b", 1);
    // The name comes from the writer's own stack, so "</b>" is written even though "a" was asked
    // for, and a warning is logged.
    w.end_tag("a", 1);
    EXPECT_EQ(log.text(), "Warning in vorn_xml_writer::end_tag(), tried to close wrong tag.\n\n");
    w.end_tag("a", 1);
    EXPECT_EQ(w.out, "<a>\n  <b>\n  </b>\n</a>\n");

    // Nothing open: a placeholder name, and depth goes below zero.
    log_capture empty;
    w.out.clear();
    // With nothing open, a placeholder end tag is written and the depth falls to -1. Later calls
    // go on from there without failing.
    w.end_tag("a", 1);
    EXPECT_EQ(w.out, "</_BOGUS_ENDING_TAG_>\n");
    EXPECT_EQ(w.get_depth(), -1);
    EXPECT_EQ(empty.text(), "Error in vorn_xml_writer::end_tag(), tag stack empty.\n\n");
    w.out.clear();
    // At depth -1 a value is written with no indent.
    w.write_value("k", 1);
    EXPECT_EQ(w.out, "<k>1</k>\n");
    EXPECT_EQ(w.get_depth(), -1);

    // The stack keeps 999 characters of a name; the opening tag is written whole.
    const std::string long_name(1500, 'n');
    string_writer longw;
    longw.write_tag(long_name.c_str(), 0);
    // The end tag is taken from the stack copy, so only the first 999 characters of the name
    // appear in it.
    longw.end_tag(long_name.c_str(), 0);
    EXPECT_EQ(longw.out, "<" + long_name + "></" + long_name.substr(0, 999) + ">\n");
}

TEST(XmlWriter, NullNamesAndTextsAreLoggedAndWriteNothing) {
    log_capture log;
    string_writer w;
    w.write_tag("top", 1);
    // A null tag is logged, nothing is written and nothing is pushed, so the depth stays 1.
    w.write_tag(nullptr, 1);
    EXPECT_EQ(w.get_depth(), 1);
    w.write_string(nullptr);
    // A null text still writes the surrounding tags, with an empty value, and logs the same error
    // as write_string.
    w.write_value("k", (const char*)nullptr);
    EXPECT_EQ(w.out, "<top>\n  <k></k>\n");
    EXPECT_EQ(log.text(), "Error in vorn_xml_writer::write_tag(), NULL tag.\n\n"
                          "Error in vorn_xml_writer::write_string(), NULL data.\n\n"
                          "Error in vorn_xml_writer::write_string(), NULL data.\n\n");
    EXPECT_FALSE(w.failed());
}

TEST(XmlWriter, FailedSinkIsRemembered) {
    string_writer dead(0);
    // The header's write fails at once, so write_header returns 0 and failed() turns true.
    EXPECT_EQ(dead.write_header(), 0);
    EXPECT_TRUE(dead.failed());

    // A sink that fails later: every operation goes on, the failure stays recorded.
    string_writer later(4);
    EXPECT_EQ(later.write_header(), 1);
    later.write_tag("a", 1);
    EXPECT_FALSE(later.failed());
    later.write_value("k", "v");
    // end_tag still pops its entry when the write fails, so the depth returns to 0.
    later.end_tag(nullptr, 1);
    EXPECT_TRUE(later.failed());
    EXPECT_EQ(later.get_depth(), 0);
}

TEST(XmlWriter, FileWriterUsesTheBorrowedStream) {
    log_capture log;
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    {
        // The writer is destroyed before the stream is read, yet the stream stays open for the
        // test to read and close.
        vorn_xml_file_writer w(f);
        EXPECT_EQ(w.write_header(), 1);
        // The percent signs come out as they are, so the text is not used as a format.
        w.write_value("percent", "%s%n%d");
        EXPECT_FALSE(w.failed());
    }
    EXPECT_EQ(read_stream(f), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                              "<percent>%s%n%d</percent>\n");
    fclose(f);

    FILE* read_only = fopen("/dev/null", "r");
    ASSERT_NE(read_only, nullptr);
    // A stream opened only for reading makes the first write fail.
    vorn_xml_file_writer unwritable(read_only);
    EXPECT_EQ(unwritable.write_header(), 0);
    EXPECT_TRUE(unwritable.failed());
    fclose(read_only);

    // The null handle is logged once, at construction; every write after that fails without
    // further log lines.
    vorn_xml_file_writer none(nullptr);
    EXPECT_EQ(none.write_header(), 0);
    none.write_value("k", 1);
    EXPECT_TRUE(none.failed());
    EXPECT_EQ(log.text(),
              "Error in vorn_xml_file_writer::vorn_xml_file_writer(), NULL file handle.\n\n");
}

TEST(XmlWriter, WhatIsWrittenReadsBack) {
    const char* texts[] = {"plain", "a<b>c&d", "&amp; stays &amp;", "\"quoted\" 'too'", "",
                           "</k>",  ">>><<<"};
    string_writer w;
    w.write_header();
    w.write_tag("list", 1);
    for (const char* t : texts)
        w.write_value("k", t);
    w.write_value("n", -12345);
    w.write_value("a&b", INT_MAX);
    w.end_tag("list", 1);
    w.write_newline();

    log_capture log;
    // The buffer is read in place, so w.out must not change while f is open.
    FILE* f = fmemopen((void*)w.out.data(), w.out.size(), "r");
    ASSERT_NE(f, nullptr);
    char line[100];
    // fgets takes off the header line, which is checked as a string; the reader then starts at
    // "<list>".
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    vorn_xml_file_reader r(f);
    EXPECT_EQ(r.check_xml_header_string(line), 1);
    char tag[16];
    char text[32];
    int value = 0;
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "list");
    for (const char* t : texts) {
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
        EXPECT_STREQ(tag, "k");
        ASSERT_EQ(r.read_data(text, sizeof text), 1);
        EXPECT_STREQ(text, t);
    }
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    ASSERT_EQ(r.read_data(&value), 1);
    EXPECT_EQ(value, -12345);
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    // The escaped tag name "a&amp;b" comes back decoded as "a&b".
    EXPECT_STREQ(tag, "a&b");
    ASSERT_EQ(r.read_data(&value), 1);
    EXPECT_EQ(value, INT_MAX);
    // The closing tag of "list" ends its children with 0 and empties the stack.
    EXPECT_EQ(r.read_tag(tag, sizeof tag), 0);
    EXPECT_EQ(r.stack_depth(), 0);
    EXPECT_EQ(log.text(), "");
    fclose(f);
}
