// random_generator: the reproducible lag-8 multiply-with-carry generator and its two instances.
#pragma once

#include <cstdint>

struct random_generator {
    uint32_t index;
    uint32_t saved_index;
    uint32_t saved_lags[8];
    uint32_t lags[8];
    uint32_t saved_carry;
    uint32_t carry;
};

void random_init(random_generator& g);
void random_reset(random_generator& g);
void random_mix(random_generator& g, uint32_t v);
uint32_t random_next(random_generator& g);
int32_t random_below(random_generator& g, int32_t n);
float random_unit(random_generator& g);

// General use (default uuid, sound and display effects); seeded with the time at start-up.
extern random_generator global_random;
// Reset by the background painters before each row so a pattern repaints identically.
extern random_generator pattern_random;
