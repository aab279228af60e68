// Word and argument scanning: the small matchers every command and tag parser is built from.
#include "util/args.h"

#include "util/debug_log.h"

#include <climits>
#include <cstdlib>

namespace {

inline char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}
inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
inline bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Length of the word at text, or max_compared_word when it is at least that long; the scan never
// looks further than that.
int bounded_word_length(const char* text) {
    int n = 0;
    while (n < max_compared_word && !is_word_end(text[n]))
        n++;
    return n;
}

} // namespace

const char* next_arg(const char* text) {
    if (!text) {
        vorn_client_debug_log_flagged("Error in next_arg(), NULL pointer passed in.",
                                      log_category_verbose, log_module_support);
        return nullptr;
    }
    const char* p = text;
    while (is_separator(*p))
        p++;
    while (!is_word_end(*p))
        p++;
    while (is_separator(*p))
        p++;
    return *p ? p : nullptr;
}

int arg_equal(const char* a, const char* b) {
    if (!a || !b)
        return 0;
    // Both words are compared from the pointers given: callers hand in word starts (the text
    // itself or a next_arg result), so a leading separator is an empty first word.
    for (int i = 0; i < max_compared_word; i++) {
        const bool a_end = is_word_end(a[i]);
        const bool b_end = is_word_end(b[i]);
        if (a_end || b_end)
            return a_end && b_end;
        if (fold(a[i]) != fold(b[i]))
            return 0;
    }
    return 0;
}

int arg_prefix(const char* abbrev, const char* full) {
    if (!abbrev || !full)
        return 0;
    const int n = bounded_word_length(abbrev);
    if (n == 0 || n >= max_compared_word)
        return 0;
    // abbrev's characters are never word ends, so full ending early shows up as a mismatch.
    for (int i = 0; i < n; i++)
        if (fold(abbrev[i]) != fold(full[i]))
            return 0;
    return n;
}

int arg_prefix_min(const char* abbrev, const char* full, int min_len) {
    const int n = arg_prefix(abbrev, full);
    if (n == 0)
        return 0;
    if (min_len > 0 && n < min_len && !is_word_end(full[n]))
        return 0;
    return n;
}

int arg_in_list(const char* word, const char* list) {
    if (!word || !list)
        return 0;
    const char* w = list;
    while (is_separator(*w))
        w++;
    if (!*w)
        return 0;
    for (; w; w = next_arg(w))
        if (arg_equal(word, w))
            return 1;
    return 0;
}

int arg_to_int(const char* text, int* out) {
    if (!text)
        return 0;
    if (!(is_digit(text[0]) || text[0] == '+' || (text[0] == '-' && is_digit(text[1]))))
        return 0;
    long long v = strtoll(text, nullptr, 10);
    // Numbers beyond the range of int are held at its ends rather than wrapped.
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    if (out)
        *out = (int)v;
    return 1;
}
