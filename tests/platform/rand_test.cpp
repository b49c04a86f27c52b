#include "platform/rand.h"

#include <gtest/gtest.h>

// The classic generator's first values for seed 1 and seed 42; formulas in the
// game (rand() % n) depend on this exact sequence and range.
TEST(Rand, ClassicSequence) {
    struct Case { unsigned seed; int expected[5]; };
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {42, {175, 400, 17869, 30056, 16083}},
    };
    for (const Case& c : cases) {
        plat::srand(c.seed);
        for (int v : c.expected) EXPECT_EQ(plat::rand(), v) << "seed " << c.seed;
    }
}

TEST(Rand, StaysInFifteenBits) {
    plat::srand(12345);
    for (int i = 0; i < 100000; ++i) {
        int v = plat::rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, plat::kRandMax);
    }
}
