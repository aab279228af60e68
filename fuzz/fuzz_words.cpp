// libFuzzer target: word scanning, fixed_string, the line reader and the UTF-8 conversion.
#include "util/args.h"
#include "util/client_text.h"
#include "util/fixed_string.h"
#include "util/string_utils.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A broken invariant is a finding: stop so that libFuzzer keeps the input.
void require(bool ok) {
    if (!ok)
        abort();
}

// The input is two texts: the bytes before the first NUL and the bytes after it. Without a NUL
// both texts are the whole input, so a long word is also compared with itself.
void split(const uint8_t* data, size_t size, std::string& a, std::string& b) {
    const void* nul = memchr(data, 0, size);
    if (!nul) {
        a.assign((const char*)data, size);
        b = a;
        return;
    }
    const size_t at = (size_t)((const uint8_t*)nul - data);
    a.assign((const char*)data, at);
    b.assign((const char*)data + at + 1, size - at - 1);
}

void words(const char* a, const char* b) {
    // Every word of a: next_arg must keep moving forward and stay inside the text.
    const size_t len = strlen(a);
    for (const char* p = next_arg(a); p; p = next_arg(p))
        require(p > a && p < a + len);

    const int eq = arg_equal(a, b);
    require(eq == arg_equal(b, a));
    require(arg_equal(a, a) == (strcspn(a, " \t\n") < (size_t)max_compared_word));
    const int prefix = arg_prefix(a, b);
    require(prefix >= 0 && prefix < max_compared_word);
    if (eq)
        require(prefix == (int)strcspn(a, " \t\n"));
    for (int min_len : {-1, 0, 1, 3, 500}) {
        const int with_min = arg_prefix_min(a, b, min_len);
        require(with_min == 0 || with_min == prefix);
    }
    arg_in_list(a, b);
    arg_in_list(b, a);
    int value = 0;
    arg_to_int(a, &value);
    arg_to_int(b, nullptr);
}

void fixed(const char* a, const uint8_t* data, size_t size) {
    fixed_string s(a);
    int appended = s.append((const char*)data, size);
    require(appended >= 0 && (size_t)appended <= size);
    for (int i = 0; i < 3; i++)
        s.append(a);
    int value = 0;
    if (arg_to_int(a, &value))
        s.append_int(value);
    s.append('x');
    require(s.length >= 0 && s.length <= fixed_string::max_length && s.text[s.length] == 0);
    s.truncate(s.length / 2);
    require(s.text[s.length] == 0);
}

void lines(const uint8_t* data, size_t size, int buffer_size) {
    if (size == 0)
        return;
    FILE* f = fmemopen((void*)data, size, "rb");
    if (!f)
        return;
    std::vector<char> buf((size_t)(buffer_size > 0 ? buffer_size : 1));
    // Every call consumes at least one byte, so size + 1 calls always reach the end.
    int r;
    size_t calls = 0;
    while ((r = fget_line(f, buf.data(), buffer_size)) > 0) {
        require(r <= (buffer_size < 2 ? 1 : buffer_size));
        if (buffer_size > 0)
            require(strlen(buf.data()) == (size_t)(r - 1));
        require(++calls <= size);
    }
    fclose(f);
}

void conversion(const uint8_t* data, size_t size) {
    fixed_string cut;
    std::string whole;
    utf8_to_client_text((const char*)data, size, cut);
    utf8_to_client_text((const char*)data, size, whole);
    require(whole.size() <= 2 * size);
    // The fixed form is the growable form cut to the buffer.
    require(whole.compare(0, (size_t)cut.length, cut.text, (size_t)cut.length) == 0);
    require(cut.length == (int)std::min(whole.size(), (size_t)fixed_string::max_length));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string a, b;
    split(data, size, a, b);
    words(a.c_str(), b.c_str());
    fixed(a.c_str(), data, size);
    lines(data, size, 1);
    lines(data, size, 8);
    lines(data, size, 4096);
    conversion(data, size);
    return 0;
}
