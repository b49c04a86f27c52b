#pragma once
// The classic 15-bit linear congruential generator the game's formulas assume.
// The C library's rand() is never used: its range and sequence differ by platform.

namespace plat {

// RAND_MAX of the classic generator (the C library's may differ).
constexpr int kRandMax = 32767;

// Next value in 0..32767.
int rand();
// Restart the sequence from a seed (the initial seed is 1).
void srand(unsigned seed);

}  // namespace plat
