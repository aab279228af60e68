// Test helper: a picture written as rows of characters, one per pixel, for exact comparisons.
#pragma once

#include "hud/vorn_bitmap.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace test_support {

using rows = std::vector<std::string>;

struct color_key {
    char symbol;
    vorn_color color;
};

// The symbol of the first key whose color matches the pixel's red, green and blue bytes exactly,
// or '?' when none does; alpha is not looked at.
inline char symbol_of(const std::array<uint8_t, 4>& p, std::initializer_list<color_key> keys) {
    for (const color_key& k : keys)
        if (p[0] == k.color.red && p[1] == k.color.green && p[2] == k.color.blue)
            return k.symbol;
    return '?';
}

// Each of width x height pixels, read by pixel(x, y), becomes its symbol.
template <class Pixel>
rows symbols_of(int width, int height, Pixel&& pixel, std::initializer_list<color_key> keys) {
    rows out;
    for (int y = 0; y < height; y++) {
        std::string row;
        for (int x = 0; x < width; x++)
            row += symbol_of(pixel(x, y), keys);
        out.push_back(row);
    }
    return out;
}

inline rows picture_text(const vorn_bitmap& b, std::initializer_list<color_key> keys) {
    return symbols_of(
        b.width(), b.height(), [&b](int x, int y) { return b.pixel(x, y); }, keys);
}

// The same for every device pixel of a picture of scale above 1.
inline rows device_picture_text(const vorn_bitmap& b, std::initializer_list<color_key> keys) {
    return symbols_of(
        b.device_width(), b.device_height(), [&b](int x, int y) { return b.device_pixel(x, y); },
        keys);
}

// FNV-1a over red, green, blue and alpha of every pixel, rows top to bottom: a fingerprint that
// does not depend on how the picture keeps its pixels in memory.
inline uint64_t picture_hash(const vorn_bitmap& b) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < b.height(); y++)
        for (int x = 0; x < b.width(); x++)
            for (uint8_t channel : b.pixel(x, y))
                h = (h ^ channel) * 1099511628211ull;
    return h;
}

} // namespace test_support
