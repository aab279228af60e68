// plain_lines: the text of lines as the panes show them. Colour escapes (ESC [ ... final byte)
// and control bytes are dropped, a tab is a space, and a line feed ends the line. Speech and the
// channels' recent lines read the server's text through it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class plain_lines {
  public:
    // A line keeps at most max_line_bytes bytes; the rest of a line a server never ends is not
    // kept.
    explicit plain_lines(size_t max_line_bytes) : cap(max_line_bytes) {}

    // Feeds a run of bytes. At each line feed line_end() is called with the finished line in
    // text(), which is emptied after it. True when the run brought text or a line's end (escape
    // sequences alone bring neither).
    template <class LineEnd> bool add(const char* bytes, size_t length, LineEnd&& line_end) {
        bool took = false;
        size_t i = 0;
        while (i < length) {
            // Plain text is taken a run at a time: only escapes, line feeds, tabs and other
            // control bytes need the byte-by-byte path.
            if (escape == escape_state::text) {
                const size_t end = text_end(bytes, i, length);
                if (end > i) {
                    const size_t room = cap - std::min(line.size(), cap);
                    line.append(bytes + i, std::min(end - i, room));
                    took = true;
                    i = end;
                    continue;
                }
                // So is a whole colour sequence (ESC [ parameters final byte) within the run;
                // one cut by the run's end or by a byte that cannot belong to it goes byte by
                // byte.
                if (const size_t after = sequence_end(bytes, i, length)) {
                    i = after;
                    continue;
                }
            }
            switch (add_byte((unsigned char)bytes[i++])) {
            case byte_kind::none:
                break;
            case byte_kind::text:
                took = true;
                break;
            case byte_kind::line_end:
                took = true;
                line_end();
                line.clear();
                break;
            }
        }
        return took;
    }

    // The line collected so far.
    std::string& text() { return line; }
    const std::string& text() const { return line; }
    // Forgets the line and any escape sequence begun.
    void reset();

  private:
    enum class escape_state { text, escape, sequence };
    enum class byte_kind { none, text, line_end };
    static bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }
    // The end of the plain text from bytes[at] on: the first control byte, or length. Eight
    // bytes are looked at together while none of them is one (a flood's text is nearly all plain).
    static size_t text_end(const char* bytes, size_t at, size_t length) {
        constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        for (; at + 8 <= length; at += 8) {
            uint64_t word;
            memcpy(&word, bytes + at, sizeof word);
            // Any byte below 0x20, or any equal to 0x7F (the usual tests for a byte below n and
            // a zero byte: exact about whether there is one, which is all that is asked).
            const uint64_t del = word ^ (0x7F * ones);
            if (((word - 0x20 * ones) & ~word & highs) | ((del - ones) & ~del & highs))
                break;
        }
        while (at < length && !control((unsigned char)bytes[at]))
            at++;
        return at;
    }
    // Where the escape sequence starting at bytes[at] ends (the index after its final byte), or
    // 0 when no whole sequence starts there.
    static size_t sequence_end(const char* bytes, size_t at, size_t length) {
        if (bytes[at] != '\x1b' || at + 1 >= length || bytes[at + 1] != '[')
            return 0;
        size_t end = at + 2;
        while (end < length && (unsigned char)bytes[end] >= 0x20 &&
               (unsigned char)bytes[end] <= 0x3F)
            end++;
        if (end < length && (unsigned char)bytes[end] >= 0x40 && (unsigned char)bytes[end] <= 0x7E)
            return end + 1;
        return 0;
    }
    byte_kind add_byte(unsigned char byte);

    size_t cap;
    escape_state escape = escape_state::text;
    std::string line;
};
