// URL recognition in scrollback text: which link, if any, a click on a line lands on.
#pragma once

#include <string>

// A clicked line is searched as one text of at most this many characters (the chunk texts joined
// into the control's fixed search buffer of 6000 bytes with its terminator); a click past it finds
// nothing.
constexpr int max_url_line_chars = 5999;
// A URL is copied out of that buffer, so it can never be longer than the buffer itself.
constexpr int max_url_chars = max_url_line_chars;

// Byte offsets into the searched text; both ends are inclusive, like the ends of a selection.
struct url_range {
    int first = 0;
    int last = 0;
};

// 1 and *range set when the byte at offset click of text (length bytes, NULs allowed) belongs to
// a URL, else 0. Only the first max_url_chars characters of a URL take part in the host checks.
int find_url(const char* text, int length, int click, url_range* range);

// What a click on a URL selects and opens.
struct clicked_url {
    url_range range;
    std::string url; // exactly the selected characters, handed unchanged to the browser request
};

// The display-free part of a click on a line: line_text is the line's chunk texts joined
// (length bytes), offset the clicked character. Cuts the line to max_url_line_chars, then finds
// the URL. 1 with *out filled, 0 when the click is not on a URL.
int url_at_click(const char* line_text, int length, int offset, clicked_url* out);
