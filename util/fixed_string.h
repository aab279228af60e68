// fixed_string: a 6000-byte text buffer with a length that lives inside its owner.
#pragma once

#include <cstddef>
#include <cstdint>

// Messages, paths, URLs and protocol lines are built in one of these. The buffer holds at most
// 5999 characters plus the terminator; every append copies what fits and silently drops the rest.
struct fixed_string {
    static constexpr int capacity = 6000;           // bytes, terminator included
    static constexpr int max_length = capacity - 1; // characters

    char text[capacity];
    int32_t length;

    fixed_string() { clear(); }
    explicit fixed_string(const char* s) {
        clear();
        append(s);
    }
    fixed_string(const fixed_string&) = default;
    fixed_string& operator=(const fixed_string&) = default;

    void clear() {
        text[0] = 0;
        length = 0;
    }
    const char* c_str() const { return text; }
    bool empty() const { return length == 0; }

    // Each append returns the number of characters actually stored. A null string appends nothing.
    int append(const char* s);
    int append(const char* s, size_t n); // at most n bytes of s, stopping early at a NUL
    int append(char c);
    int append_int(long long value); // decimal
    int append(const fixed_string& other) { return append(other.text, (size_t)other.length); }

    // Replaces the content.
    void assign(const char* s) {
        clear();
        append(s);
    }
    // Cuts to at most n characters (no effect when already shorter).
    void truncate(int n);
};
