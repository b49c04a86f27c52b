// The program's own random generator.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "client/services/random.h"

namespace {

std::vector<int> Bytes(std::uint32_t seed, int n) {
    SeedRandom(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(RandomByte());
    return out;
}

TEST(RandomTest, EverySeedGivesARepeatableSequenceInsideTheTable) {
    // Seeds from 2^31 on (times after 2038) once pointed the first warm-up step
    // past the table; under the sanitizers any such read fails the test.
    const std::uint32_t seeds[] = {0, 1, 1234567, 0x7EFFFFFFu, 0x7F000000u, 0x7FFFFFFFu,
                                   0x80000000u, 0x80000001u, 0xC0FFEE00u, 0xFF000000u, 0xFFFFFFFFu};
    for (std::uint32_t seed : seeds) {
        const std::vector<int> first = Bytes(seed, 300);
        EXPECT_EQ(Bytes(seed, 300), first) << seed;
        SeedRandom(seed);
        for (int i = 0; i < 3000; ++i) Random16();
    }
}

TEST(RandomTest, Random16TakesBothBytesFromOneEntry) {
    SeedRandom(20240229);
    for (int i = 0; i < 1000; ++i) {
        // The entry moves from high to low by the index before the call + 2, so
        // low - high is that index + 2 (mod 256), and the index is below 127.
        const std::uint16_t v = Random16();
        const int step = ((v & 0xFF) - (v >> 8)) & 0xFF;
        EXPECT_GE(step, 2) << i;
        EXPECT_LE(step, 128) << i;
    }
}

}  // namespace
