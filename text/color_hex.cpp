// Colors written as six hexadecimal digits RRGGBB: the parser and its complaints.
#include "text/color_hex.h"

#include "util/debug_log.h"

namespace {

// Two digits per channel, red first.
constexpr int hex_color_digits = 6;

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

vorn_color GetColorFromHexString(const char* text) {
    // Only the first six characters are looked at, so a hostile long word costs nothing extra.
    int length = 0;
    while (text && length < hex_color_digits && text[length])
        length++;
    if (length < hex_color_digits) {
        vorn_log_if(log_warnings, "vorn_textctrl::GetColorFromHexString() - string too short.\n");
        return color_black;
    }
    int value = 0;
    for (int i = 0; i < hex_color_digits; i++) {
        const int digit = hex_digit_value(text[i]);
        if (digit < 0) {
            vorn_log_if(log_warnings,
                        "vorn_textctrl::GetColorFromHexString() - string doesn't appear to be "
                        "hex.\n");
            return color_black;
        }
        value = value * 16 + digit;
    }
    return vorn_color((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}
