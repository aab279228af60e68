// random_generator: a lag-8 multiply-with-carry generator that can replay from its saved start.
#include "util/random.h"

random_generator global_random;
random_generator pattern_random;

namespace {

constexpr uint32_t lcg_multiplier = 1664525u;
constexpr uint32_t lcg_increment = 1013904223u;
constexpr uint64_t mwc_multiplier = 809430660u;
// 1 - 2^-24, the largest float below 1.
constexpr float largest_unit_below_one = 0.99999994f;

// Both generators hold a usable state before any code of the program runs, so a painter or a
// static initialiser elsewhere never draws from a zeroed generator.
struct random_startup {
    random_startup() {
        random_init(global_random);
        random_init(pattern_random);
    }
} random_startup_instance;

} // namespace

void random_init(random_generator& g) {
    uint32_t x = 123456789u;
    for (int k = 0; k < 8; k++) {
        g.saved_lags[k] = x;
        g.lags[k] = x;
        x = x * lcg_multiplier + lcg_increment;
    }
    g.saved_carry = g.carry = 362436u;
    g.index = g.saved_index = 0;
}

void random_reset(random_generator& g) {
    for (int k = 0; k < 8; k++)
        g.lags[k] = g.saved_lags[k];
    g.index = g.saved_index;
    g.carry = g.saved_carry;
}

void random_mix(random_generator& g, uint32_t v) {
    for (int k = 0; k < 8; k++) {
        v = v * lcg_multiplier + lcg_increment;
        g.lags[k] ^= v;
    }
    for (int k = 0; k < 8; k++)
        random_next(g);
}

uint32_t random_next(random_generator& g) {
    const uint64_t t = mwc_multiplier * g.lags[g.index] + g.carry;
    const uint32_t low = (uint32_t)t;
    g.lags[g.index] = low;
    g.carry = (uint32_t)(t >> 32);
    g.index = (g.index + 1) & 7;
    return low;
}

int32_t random_below(random_generator& g, int32_t n) {
    // The product wraps as 32-bit two's complement arithmetic would, but is formed unsigned so
    // that no n is undefined behaviour. For 0 < n <= 32767 it never wraps and the result lies in
    // [0, n).
    const uint32_t product = (uint32_t)n * (random_next(g) & 0xFFFFu);
    return (int32_t)product >> 16;
}

float random_unit(random_generator& g) {
    // A 31-bit value does not fit a float's 24-bit mantissa; the top 64 values would round up to
    // exactly 1, so the result is held just below it to keep the promised [0, 1).
    const float unit = (float)(random_next(g) >> 1) * (1.0f / 2147483648.0f);
    return unit < 1.0f ? unit : largest_unit_below_one;
}
