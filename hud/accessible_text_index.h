// accessible_text_index: a scrollback's display lines seen as one run of characters, the way the
// accessibility bus addresses text (character offsets from the start). Each line gives its bytes,
// and a "\n" when a newline of the text ended it. The index keeps the start offset of every line,
// so a screen reader's request for a few lines costs a search and a copy of those lines, however
// long the scrollback; it grows by the new lines only, and starts afresh when the lines are
// rewrapped or cleared.
#pragma once

#include "hud/accessible_peer.h"

#include <cstdint>
#include <string>
#include <vector>

class accessible_text_index {
  public:
    // The longest text one request returns, in characters: a request for the whole of a
    // million-line scrollback gets its start only (and the reader asks on by offset).
    static constexpr int64_t max_range_chars = 65536;

    // Brings the index up to the lines' current state. Lines dropped from the front take their
    // characters with them: the offsets of the rest move down by as many (take_dropped).
    void update(const accessible_text_lines& lines);
    // Characters dropped from the front since the last call.
    int64_t take_dropped() {
        const int64_t n = dropped;
        dropped = 0;
        return n;
    }
    // Characters of the text as last updated.
    int64_t char_count() const { return last_start + last_length; }
    // Characters [start, end) (end < 0: to the end), clamped to the text and to max_range_chars.
    // Control bytes read as spaces, so offsets stay those of the bytes.
    std::string text(const accessible_text_lines& lines, int64_t start, int64_t end) const;
    // The display line holding offset (clamped to the text): its first offset, and the offset
    // after it (after its newline, if it has one).
    void line_bounds(int64_t offset, int64_t* start, int64_t* end) const;

    // The display line (its number among the lines) and the column within it of offset
    // (clamped to the text).
    void locate(int64_t offset, int* line, int* column) const;
    // The offset of column of display line n, limited to the line (its newline included); -1
    // for a line the index does not hold.
    int64_t offset_of(int n, int column) const;

  private:
    // The line holding offset, which must lie in [0, char_count()].
    int line_of(int64_t offset) const;
    int64_t line_start(int n) const {
        return n < (int)starts.size() ? starts[(size_t)n] : last_start;
    }

    uint64_t generation = 0;
    bool built = false;
    // The line starts[0] belongs to (line_of and line_start count from it), and characters
    // dropped before it not yet taken.
    int base_line = 0;
    int64_t dropped = 0;
    // Start offsets of the complete lines (every line but the last), and where the last starts.
    std::vector<int64_t> starts;
    int64_t last_start = 0;
    // Characters of the last line, its newline included.
    int64_t last_length = 0;
    mutable std::string scratch;
};
