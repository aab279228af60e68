// Tests of the random generator's sequences and replay, and of angle_degrees.
#include "util/geometry.h"
#include "util/random.h"

#include <gtest/gtest.h>

namespace {

// The first outputs after random_init, worked out once from the generator's definition.
const uint32_t first_outputs[10] = {3206204568u, 4161915722u, 2486896948u, 4201678858u,
                                    1546165613u, 2420294731u, 569842678u,  608736427u,
                                    2395396475u, 3021709071u};

} // namespace

TEST(Random, BothInstancesStartInitialised) {
    // No test code has touched them: the start-up initialiser has already run.
    random_generator g = pattern_random;
    EXPECT_EQ(random_next(g), first_outputs[0]);
    EXPECT_EQ(global_random.carry, 362436u);
    EXPECT_EQ(global_random.saved_lags[0], 123456789u);
}

TEST(Random, SequenceResetAndMix) {
    random_generator g;
    random_init(g);
    for (uint32_t expected : first_outputs)
        EXPECT_EQ(random_next(g), expected);
    random_reset(g);
    for (uint32_t expected : first_outputs)
        EXPECT_EQ(random_next(g), expected);

    // Mixing changes the working state only: a reset returns to the saved start.
    random_reset(g);
    random_mix(g, 42);
    EXPECT_EQ(random_next(g), 8593038u);
    EXPECT_EQ(random_next(g), 2411340753u);
    EXPECT_EQ(random_next(g), 3367827164u);
    random_reset(g);
    EXPECT_EQ(random_next(g), first_outputs[0]);
}

TEST(Random, BelowAndUnit) {
    random_generator g;
    random_init(g);
    const int32_t expected_below[8] = {79, 79, 3, 53, 61, 76, 10, 58};
    for (int32_t expected : expected_below)
        EXPECT_EQ(random_below(g, 100), expected);

    random_init(g);
    EXPECT_FLOAT_EQ(random_unit(g), 0.746502673f);
    EXPECT_FLOAT_EQ(random_unit(g), 0.969021516f);

    for (int32_t n : {1, 2, 7, 32767}) {
        for (int i = 0; i < 2000; i++) {
            const int32_t r = random_below(g, n);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, n);
        }
    }
    for (int i = 0; i < 20000; i++) {
        const float u = random_unit(g);
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
}

TEST(Random, UnitStaysBelowOneAtTheTop) {
    // A lag that makes the next output 0xFFFFFFFF: 809430660 * lag + carry = 2^32 - 1.
    random_generator g;
    random_init(g);
    g.lags[0] = 5;
    g.carry = 4294967295u - 809430660u * 5u;
    EXPECT_LT(random_unit(g), 1.0f);
}

TEST(AngleDegrees, Table) {
    struct row {
        double dx, dy;
        int degrees;
    };
    const row rows[] = {
        {0, 0, 90},
        {1, 0, 0},
        {0, 5, 90},
        {-1, 0, 180},
        {0, -5, 270},
        {1, 1, 45},
        {-1, 1, 135},
        {-1, -1, 225},
        {1, -1, 315},
        {3, 4, 53},
        {-3, -4, 233},
        {1000, 1, 0},
        {1, 1000, 90},
        // Where the 0.001 and 6.2832 constants move the result off the rounded true angle
        // (66.5 and 293.5 degrees).
        {10, 23, 66},
        {10, -23, 294},
    };
    for (const row& r : rows)
        EXPECT_EQ(angle_degrees(r.dx, r.dy), r.degrees) << r.dx << ", " << r.dy;
}
