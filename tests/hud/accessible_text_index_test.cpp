// The character offsets a screen reader uses on a scrollback: display lines joined, a newline only
// where the text had one, growth by the new lines only, and bounded requests.
#include "hud/accessible_text_index.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct fake_lines : accessible_text_lines {
    std::vector<std::pair<std::string, bool>> rows;
    uint64_t generation = 1;
    int first = 0; // rows below it were dropped
    int accessible_first_line() const override { return first; }
    mutable int reads = 0;
    int accessible_line_count() const override { return (int)rows.size(); }
    void accessible_line(int n, std::string* out, bool* hard_end) const override {
        reads++;
        out->append(rows[(size_t)n].first);
        *hard_end = rows[(size_t)n].second;
    }
    uint64_t accessible_generation() const override { return generation; }
};

TEST(AccessibleTextIndex, WrappedLinesJoinAndHardEndsGiveNewlines) {
    fake_lines lines;
    lines.rows = {{"You stand in a ", false}, {"clearing.", true}, {"Exits: north", false}};
    accessible_text_index index;
    index.update(lines);
    EXPECT_EQ(index.char_count(), 15 + 10 + 12);
    EXPECT_EQ(index.text(lines, 0, -1), "You stand in a clearing.\nExits: north");
    EXPECT_EQ(index.text(lines, 10, 28), "in a clearing.\nExi");

    int64_t start = 0, end = 0;
    index.line_bounds(20, &start, &end); // inside "clearing."
    EXPECT_EQ(start, 15);
    EXPECT_EQ(end, 25);
    index.line_bounds(999, &start, &end); // clamped into the open last line
    EXPECT_EQ(start, 25);
    EXPECT_EQ(end, 37);
}

TEST(AccessibleTextIndex, GrowsByNewLinesAndRebuildsOnANewGeneration) {
    fake_lines lines;
    for (int i = 0; i < 1000; i++)
        lines.rows.push_back({"line " + std::to_string(i), true});
    accessible_text_index index;
    index.update(lines);
    const int64_t before = index.char_count();

    // The open line grows and a line is added: only those two are read again.
    lines.rows.back().first += "!";
    lines.rows.push_back({"prompt> ", false});
    lines.reads = 0;
    index.update(lines);
    EXPECT_EQ(lines.reads, 2);
    EXPECT_EQ(index.char_count(), before + 1 + 8);
    EXPECT_EQ(index.text(lines, before - 9, -1), "line 999!\nprompt> ");

    // A rewrap (or a clear) may change every line: everything is measured afresh.
    lines.rows = {{"ab", true}, {"c", false}};
    lines.generation++;
    index.update(lines);
    EXPECT_EQ(index.text(lines, 0, -1), "ab\nc");
    lines.rows.clear();
    lines.generation++;
    index.update(lines);
    EXPECT_EQ(index.char_count(), 0);
    EXPECT_EQ(index.text(lines, 0, -1), "");
}

// A scrollback past its ceiling drops its oldest lines: their characters leave the front, the
// offsets of the rest move down by as many, and nothing already measured is read again.
TEST(AccessibleTextIndex, LinesDroppedFromTheFrontTakeTheirCharacters) {
    fake_lines lines;
    for (int i = 0; i < 10; i++)
        lines.rows.push_back({"row " + std::to_string(i), true}); // 6 characters each
    lines.rows.push_back({"", false});
    accessible_text_index index;
    index.update(lines);
    ASSERT_EQ(index.char_count(), 60);
    EXPECT_EQ(index.take_dropped(), 0);

    lines.first = 4;
    lines.rows[3].first = "gone"; // a dropped line is never read again
    lines.rows.back().first = "new";
    lines.reads = 0;
    index.update(lines);
    EXPECT_EQ(lines.reads, 1) << "only the open line is measured";
    EXPECT_EQ(index.take_dropped(), 24);
    EXPECT_EQ(index.take_dropped(), 0);
    EXPECT_EQ(index.char_count(), 36 + 3);
    EXPECT_EQ(index.text(lines, 0, 6), "row 4\n");
    int64_t start = 0, end = 0;
    index.line_bounds(7, &start, &end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 12);
    EXPECT_EQ(index.text(lines, 30, -1), "row 9\nnew");
}

TEST(AccessibleTextIndex, RequestsAreClampedBoundedAndPrintable) {
    fake_lines lines;
    lines.rows = {{std::string("a\rb\x01", 4), true}, {std::string(200000, 'x'), true}};
    accessible_text_index index;
    index.update(lines);
    struct {
        int64_t start, end;
        std::string expect_prefix;
        size_t expect_size;
    } cases[] = {
        {-50, 3, "a b", 3},                                           // negative start
        {0, 6, "a b \nx", 6},                                         // control bytes as blanks
        {5, -1, "x", (size_t)accessible_text_index::max_range_chars}, // capped
        {index.char_count() + 10, index.char_count() + 20, "", 0},    // past the end
        {7, 3, "", 0},                                                // reversed
    };
    for (const auto& c : cases) {
        const std::string got = index.text(lines, c.start, c.end);
        EXPECT_EQ(got.size(), c.expect_size) << c.start << ".." << c.end;
        EXPECT_EQ(got.substr(0, c.expect_prefix.size()), c.expect_prefix) << c.start;
    }
}

} // namespace
