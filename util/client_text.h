// Conversion between UTF-8 text (the toolkit's, the speech service's) and the client's 8-bit
// text.
#pragma once

#include <cstddef>
#include <string>

struct fixed_string;

// Decodes utf8 (n bytes, or up to a NUL) one code point at a time: sequences of 1 to 4 bytes, a
// sequence cut short yields the bits gathered so far, a stray continuation byte its low 6 bits, a
// lead byte 11111xxx yields '.'; conversion stops at the first code point 0. Code points 9, 10,
// 13 and 32-126 append one byte; other code points below 32 append '.'; above 126 append '.'
// followed by the code point's low 8 bits. out is replaced; the fixed_string form cuts at its
// capacity.
void utf8_to_client_text(const char* utf8, size_t n, fixed_string& out);
void utf8_to_client_text(const char* utf8, size_t n, std::string& out);

// Appends the 8-bit (Latin-1) text (n bytes; a NUL ends it early) to out as UTF-8, for whatever
// reads words rather than pixels. Control characters (below 32, 127, and 128-159) become a space
// each, so a server's stray escape never reaches a voice as a byte it cannot say.
void append_latin1_as_utf8(const char* text, size_t n, std::string& out);
std::string latin1_to_utf8(const std::string& text);
