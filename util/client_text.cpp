// UTF-8 to the client's 8-bit text (a forgiving decoder that never fails on malformed input), and
// the 8-bit text back to UTF-8.
#include "util/client_text.h"

#include "util/fixed_string.h"

#include <cstdint>

namespace {

// Calls emit(byte) for every output byte of the conversion and stops at the first code point 0.
// emit returns false when the output is full so that the walk can end early.
template <typename Emit> void convert(const char* utf8, size_t n, Emit emit) {
    if (!utf8)
        return;
    const unsigned char* s = (const unsigned char*)utf8;
    size_t i = 0;
    while (i < n) {
        const unsigned b = s[i++];
        uint32_t cp;
        int continuation;
        if (b < 0x80) {
            cp = b;
            continuation = 0;
        } else if ((b & 0xC0) == 0x80) {
            cp = b & 0x3F; // a stray continuation byte
            continuation = 0;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            continuation = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            continuation = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            continuation = 3;
        } else {
            // 11111xxx leads no valid sequence; it stands alone as a dot.
            if (!emit('.'))
                return;
            continue;
        }
        // A sequence cut short keeps the bits gathered so far; the byte that cut it is decoded
        // afresh. A NUL is never a continuation byte, so the walk never passes a terminator.
        while (continuation > 0 && i < n && (s[i] & 0xC0) == 0x80) {
            cp = (cp << 6) | (s[i++] & 0x3F);
            continuation--;
        }
        if (cp == 0)
            return;
        if (cp == 9 || cp == 10 || cp == 13 || (cp >= 32 && cp <= 126)) {
            if (!emit((char)cp))
                return;
        } else if (cp < 32) {
            if (!emit('.'))
                return;
        } else {
            // The low 8 bits keep Latin-1 text readable; higher code points keep their low byte.
            if (!emit('.') || !emit((char)(cp & 0xFF)))
                return;
        }
    }
}

} // namespace

void utf8_to_client_text(const char* utf8, size_t n, fixed_string& out) {
    out.clear();
    convert(utf8, n, [&out](char c) { return out.append(c) == 1; });
}

void utf8_to_client_text(const char* utf8, size_t n, std::string& out) {
    out.clear();
    convert(utf8, n, [&out](char c) {
        out.push_back(c);
        return true;
    });
}

void append_latin1_as_utf8(const char* text, size_t n, std::string& out) {
    if (!text)
        return;
    for (size_t i = 0; i < n; i++) {
        // Printable ASCII, nearly all of a game's text, is the same bytes: taken a run at a time.
        size_t end = i;
        while (end < n && (unsigned char)text[end] >= 32 && (unsigned char)text[end] < 127)
            end++;
        out.append(text + i, end - i);
        if (end == n || text[end] == 0)
            return;
        i = end;
        const unsigned char b = (unsigned char)text[i];
        if (b < 32 || (b >= 127 && b < 160)) {
            out.push_back(' ');
        } else if (b < 128) {
            out.push_back((char)b);
        } else {
            out.push_back((char)(0xC0 | (b >> 6)));
            out.push_back((char)(0x80 | (b & 0x3F)));
        }
    }
}

std::string latin1_to_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    append_latin1_as_utf8(text.data(), text.size(), out);
    return out;
}
