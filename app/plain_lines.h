// plain_lines: the text of lines as the panes show them. Colour escapes (ESC [ ... final byte)
// and control bytes are dropped, a tab is a space, and a line feed ends the line. Speech and the
// channels' recent lines read the server's text through it.
#pragma once

#include <algorithm>
#include <cstddef>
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
                size_t end = i;
                while (end < length && !control((unsigned char)bytes[end]))
                    end++;
                if (end > i) {
                    const size_t room = cap - std::min(line.size(), cap);
                    line.append(bytes + i, std::min(end - i, room));
                    took = true;
                    i = end;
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
    byte_kind add_byte(unsigned char byte);

    size_t cap;
    escape_state escape = escape_state::text;
    std::string line;
};
