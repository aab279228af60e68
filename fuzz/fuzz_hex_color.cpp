// libFuzzer target: RRGGBB colors, checked against the C library's reading of the same digits.
#include "text/color_hex.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A broken invariant is a finding: stop so that libFuzzer keeps the input.
void require(bool ok) {
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text((const char*)data, size);
    const vorn_color c = GetColorFromHexString(text.c_str());
    require(c.red >= 0 && c.red <= 255 && c.green >= 0 && c.green <= 255 && c.blue >= 0 &&
            c.blue <= 255);

    const size_t length = strlen(text.c_str());
    bool hex = length >= 6;
    for (size_t i = 0; hex && i < 6; i++)
        hex = isxdigit((unsigned char)text[i]) != 0;
    const unsigned long want = hex ? strtoul(text.substr(0, 6).c_str(), nullptr, 16) : 0;
    require((unsigned long)((c.red << 16) | (c.green << 8) | c.blue) == want);
    return 0;
}
