// Word and argument scanning for command texts, tag payloads and protocol lines.
#pragma once

// A word is a run of characters ended by NUL, space, tab or line feed; carriage return and every
// other byte are ordinary word characters. Matching folds only ASCII 'A'-'Z'.

// Words of this many characters or more never compare equal or match as prefixes: the scanners
// stop there so that a hostile payload cannot make every comparison walk an arbitrarily long word.
constexpr int max_compared_word = 400;

// Start of the second word of text, or null when there is none.
const char* next_arg(const char* text);
// 1 when the first words of a and b are equal under case folding.
int arg_equal(const char* a, const char* b);
// Length of abbrev's first word when it is a case-folded prefix of full, else 0.
int arg_prefix(const char* abbrev, const char* full);
// As arg_prefix, but an abbreviation shorter than min_len only matches an exact word.
int arg_prefix_min(const char* abbrev, const char* full, int min_len);
// 1 when word equals some word of the space-separated list.
int arg_in_list(const char* word, const char* list);
// Converts a leading decimal number ("+", "-" followed by a digit, or a digit first).
int arg_to_int(const char* text, int* out);

// True for the bytes that end a word.
inline bool is_word_end(char c) {
    return c == 0 || c == ' ' || c == '\t' || c == '\n';
}
