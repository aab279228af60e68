// Saving the main window's text: the plain and HTML logs byte for byte, escaping, whole runs, every
// run kept since the last clear, and failures that say so.
#include "text/log_export.h"

#include "tests/support/process.h"
#include "text/ansi_display_core.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

struct log_pane {
    log_pane() : core(model) {
        static const glyph_table table = glyph_table::uniform(6, 13, 255);
        model.compute_char_widths(table, false);
        model.on_resize(600, 400);
    }
    void feed(const std::string& bytes) { core.add_ansi_text(bytes.data(), bytes.size()); }
    // What a writer puts in a file.
    std::string export_to_string(log_format format) {
        FILE* f = tmpfile();
        const bool ok =
            format == log_format::html ? write_html_log(core, f, noon) : write_text_log(core, f);
        EXPECT_TRUE(ok);
        std::string out;
        rewind(f);
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        fclose(f);
        return out;
    }
    static constexpr time_t noon = 1765627200; // Sat Dec 13 12:00:00 2025 UTC

    vorn_text_model model;
    ansi_display_core core;
};

const char* const html_head =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
    "<html>\n<head>\n<title>Mire Vale Logfile - Sat Dec 13 12:00:00 2025\n</title>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n"
    "<style type=\"text/css\">\n"
    "body     {background-color:#000000}\n"
    ".dwhite  {color:606060}\n.white   {color:a0a0a0}\n.bwhite  {color:ffffff}\n"
    ".dred    {color:550000}\n.red     {color:aa0000}\n.bred    {color:ff5555}\n"
    ".dyellow {color:774000}\n.yellow  {color:aa8800}\n.byellow {color:ffff55}\n"
    ".dgreen  {color:005500}\n.green   {color:00aa00}\n.bgreen  {color:55ff55}\n"
    ".dcyan   {color:008060}\n.cyan    {color:0080aa}\n.bcyan   {color:40ffff}\n"
    ".dblue   {color:000088}\n.blue    {color:0000cc}\n.bblue   {color:5050ff}\n"
    ".dpurple {color:550088}\n.purple  {color:aa00cc}\n.bpurple {color:ff40ff}\n"
    "</style>\n</head>\n<body><pre><tt>\n";
const char* const html_tail = "\n</tt></pre></body>\n</html>\n";

class LogExport : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    test_support::temp_dir dir;
};

} // namespace

TEST_F(LogExport, PlainAndHtmlByteForByte) {
    log_pane p;
    // The parser keeps 0x1C and shows bytes above 127 as "."; the client's own text keeps them,
    // and the log writes "." and the byte.
    p.feed("plain a<b & c>d\n\x1b[1m\x1b[31mbold red\x1b[0m tab\there\x01\x1c\xe9\n");
    p.core.add_text("caf\xe9\n");
    EXPECT_EQ(p.export_to_string(log_format::plain_text),
              "plain a<b & c>d\nbold red tab\there..\ncaf.\xe9\n");
    EXPECT_EQ(p.export_to_string(log_format::html),
              std::string(html_head) +
                  "<span class=\"white\">plain a&lt;b &amp; c&gt;d\n</span>"
                  "<span class=\"bred\">bold red</span>"
                  "<span class=\"white\"> tab\there..\ncaf.\xe9\n</span>" +
                  html_tail);
}

// Pieces join into one span while their color and attributes hold, whatever escape chose the
// color; the span takes the class of its first piece.
TEST_F(LogExport, SpansJoinWhileColorAndAttributesHold) {
    struct {
        const char* stream;
        const char* spans;
    } cases[] = {
        {"\x1b[37mHello\x1b[0m world\n", "<span class=\"white\">Hello world\n</span>"},
        {"\x1b[0mA\x1b[37mB", "<span class=\"white\">AB</span>"},
        {"\x1b[1m\x1b[31mA\x1b[0m\x1b[31mB",
         "<span class=\"bred\">A</span><span class=\"red\">B</span>"},
        {"\x1b[31mA\x1b[7mB", "<span class=\"red\">A</span><span class=\"red\">B</span>"},
    };
    for (const auto& c : cases) {
        log_pane p;
        p.feed(c.stream);
        EXPECT_EQ(p.export_to_string(log_format::html),
                  std::string(html_head) + c.spans + html_tail)
            << c.stream;
    }
}

TEST_F(LogExport, RightAfterAClearThereAreNoSpans) {
    log_pane p;
    p.feed("gone\n");
    p.core.clear_display();
    EXPECT_EQ(p.export_to_string(log_format::html), std::string(html_head) + html_tail);
    EXPECT_EQ(p.export_to_string(log_format::plain_text), "");
}

TEST_F(LogExport, ClassesFollowCodeAndFlags) {
    struct {
        int code, flags;
        const char* name;
    } cases[] = {{0, 0, "white"},    {0x37, 4, "bwhite"},  {0x37, 8, "dwhite"}, {0x31, 12, "bred"},
                 {0x32, 0, "green"}, {0x33, 8, "dyellow"}, {0x34, 4, "bblue"},  {0x35, 0, "purple"},
                 {0x36, 8, "dcyan"}, {0x30, 0, "bogus"},   {0x38, 4, "bogus"}};
    for (const auto& c : cases)
        EXPECT_STREQ(html_class_of(c.code, c.flags), c.name) << c.code << "/" << c.flags;
}

// A single run longer than the old 5999-byte cut and everything since the last clear, even beyond
// the 16 MiB the list once kept.
TEST_F(LogExport, WholeRunsAndEverythingSinceTheClear) {
    log_pane p;
    const std::string long_run(70000, 'x');
    p.feed(long_run);
    EXPECT_EQ(p.export_to_string(log_format::plain_text), long_run);

    log_pane q;
    q.feed("the first line\n");
    const std::string line = "\x1b[32m0123456789\x1b[0m0123456789012345678901234567890123456789\n";
    std::string block;
    for (int i = 0; i < 4096; i++)
        block += line;
    for (int i = 0; i < 80; i++) // about 20 MiB
        q.feed(block);
    const std::string out = q.export_to_string(log_format::plain_text);
    EXPECT_EQ(out.compare(0, 15, "the first line\n"), 0);
    EXPECT_EQ(out.size(), 15 + 80 * 4096 * (line.size() - 9));
}

TEST_F(LogExport, HtmlTextEqualsThePlainLogAndParses) {
    log_pane p;
    p.feed("one <two> & three\n\x1b[34mblue\x1b[0m\n\x1b[1mbright \"quoted\"\x1b[0m end\n");
    const std::string plain = p.export_to_string(log_format::plain_text);
    const std::string html_path = dir.path() + "/log.html";
    test_support::write_file(html_path, p.export_to_string(log_format::html));
    const std::string script = dir.path() + "/tt.py";
    test_support::write_file(script, "import sys, html.parser\n"
                                     "class P(html.parser.HTMLParser):\n"
                                     "    inside = False\n"
                                     "    text = ''\n"
                                     "    def handle_starttag(self, tag, attrs):\n"
                                     "        if tag == 'tt': self.inside = True\n"
                                     "    def handle_endtag(self, tag):\n"
                                     "        if tag == 'tt': self.inside = False\n"
                                     "    def handle_data(self, data):\n"
                                     "        if self.inside: self.text += data\n"
                                     "p = P(convert_charrefs=True)\n"
                                     "p.feed(open(sys.argv[1], encoding='latin-1').read())\n"
                                     "sys.stdout.write(p.text)\n");
    int code = -1;
    const std::string tt =
        test_support::run_capture({"python3", script, html_path}, {}, 10000, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(tt, "\n" + plain + "\n");
    code = -1;
    test_support::run_capture({"xmllint", "--html", "--noout", html_path}, {}, 10000, &code);
    EXPECT_EQ(code, 0) << "xmllint refused the page";
}

TEST_F(LogExport, SaveSaysWhereOrThatItFailed) {
    log_pane p;
    p.feed("hello\n");
    const std::string html_name = dir.path() + "/chosen.html";
    EXPECT_EQ(save_logfile(p.core, html_name, log_format::plain_text, log_pane::noon),
              "\n\nPlain text log saved to file '" + html_name + "'.\n\n");
    EXPECT_EQ(test_support::read_file(html_name), "hello\n") << "the filter decides, not the name";
    const std::string txt = dir.path() + "/log.txt";
    EXPECT_EQ(save_logfile(p.core, txt, log_format::html, log_pane::noon),
              "\n\nHTML log saved to file '" + txt + "'.\n\n");

    const std::string missing = dir.path() + "/no/such/dir/log.txt";
    EXPECT_EQ(save_logfile(p.core, missing, log_format::plain_text, log_pane::noon),
              "\n\nError - unable to open file '" + missing + "'.\nLogfile was not saved!\n\n");

    // A full disk: the write fails and says so; the device stays.
    EXPECT_EQ(save_logfile(p.core, "/dev/full", log_format::html, log_pane::noon),
              "\n\nError - unable to write file '/dev/full'.\nLogfile was not saved!\n\n");
    struct stat st;
    EXPECT_EQ(stat("/dev/full", &st), 0);
}

namespace {

// A pane past its memory ceiling drops the oldest text of both its stores, tells its owner once,
// stays within the ceiling, and a saved log says at its top that the session's start is missing.
TEST(ScrollbackCeiling, DropsOldestTextTellsOnceAndTheLogSaysSo) {
    log_pane p;
    constexpr size_t ceiling = 2u << 20;
    p.core.set_scrollback_ceiling(ceiling);
    int told = 0;
    p.core.scrollback_dropped = [&] { told++; };
    char line[64];
    for (int i = 0; i < 2000; i++) {
        snprintf(line, sizeof line, "\x1b[3%dmline %06d\x1b[0m of the early game\r\n", i % 7 + 1,
                 i);
        p.feed(line);
    }
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(p.core.start_dropped());
    EXPECT_EQ(p.export_to_string(log_format::plain_text).rfind("line 000000", 0), 0u);

    for (int i = 2000; i < 120000; i++) {
        snprintf(line, sizeof line, "\x1b[3%dmline %06d\x1b[0m of the later game\r\n", i % 7 + 1,
                 i);
        p.feed(line);
    }
    EXPECT_EQ(told, 1) << "the player is told once";
    EXPECT_TRUE(p.core.start_dropped());
    EXPECT_GT(p.model.first_line(), 0);
    // Within the ceiling, give or take the storage block still shared with kept lines.
    EXPECT_LE(p.core.scrollback_use(), ceiling + (1u << 20));

    for (log_format format : {log_format::plain_text, log_format::html}) {
        const std::string log = p.export_to_string(format);
        const size_t note = log.find("[The start of this session was dropped");
        EXPECT_NE(note, std::string::npos);
        EXPECT_EQ(log.find("line 000000"), std::string::npos);
        EXPECT_LT(note, log.find("line 1")) << "the note comes first";
        EXPECT_NE(log.find("line 119999"), std::string::npos);
    }
    // In the page the note has a color of its own: outside a span it would be black on black.
    EXPECT_NE(p.export_to_string(log_format::html)
                  .find("<body><pre><tt>\n<span class=\"white\">[The start of this session"),
              std::string::npos);

    // A clear starts a whole session again.
    p.core.clear_display();
    EXPECT_FALSE(p.core.start_dropped());
    p.feed("fresh\r\n");
    EXPECT_EQ(p.export_to_string(log_format::plain_text), "fresh\n");
}

} // namespace
