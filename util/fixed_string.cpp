// fixed_string: the appends that copy what fits and silently drop the rest.
#include "util/fixed_string.h"

#include <cstring>

int fixed_string::append(const char* s) {
    if (!s)
        return 0;
    // One bounded scan: never look further into s than the room left.
    const size_t take = strnlen(s, (size_t)(max_length - length));
    memcpy(text + length, s, take);
    length += (int32_t)take;
    text[length] = 0;
    return (int)take;
}

int fixed_string::append(const char* s, size_t n) {
    if (!s)
        return 0;
    const size_t room = (size_t)(max_length - length);
    const size_t limit = n < room ? n : room;
    const char* end = (const char*)memchr(s, 0, limit);
    const size_t take = end ? (size_t)(end - s) : limit;
    memcpy(text + length, s, take);
    length += (int32_t)take;
    text[length] = 0;
    return (int)take;
}

int fixed_string::append(char c) {
    if (length >= max_length)
        return 0;
    text[length++] = c;
    text[length] = 0;
    return 1;
}

int fixed_string::append_int(long long value) {
    // 20 digits of the largest magnitude, a sign and the terminator.
    char digits[24];
    int pos = (int)sizeof(digits);
    digits[--pos] = 0;
    // Work with a negative magnitude so that the smallest long long needs no special case.
    long long v = value < 0 ? value : -value;
    do {
        digits[--pos] = (char)('0' - (int)(v % 10));
        v /= 10;
    } while (v != 0);
    if (value < 0)
        digits[--pos] = '-';
    return append(digits + pos);
}

void fixed_string::truncate(int n) {
    if (n < 0)
        n = 0;
    if (n >= length)
        return;
    length = n;
    text[length] = 0;
}
