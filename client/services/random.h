#pragma once
// The program's own pseudo-random generator: a 128-byte table of lagged sums
// whose last byte holds the generator's index; and a range drawn from the
// platform's 15-bit rand. Main thread only.

#include <cstdint>

// Fills the table with the seed's four bytes and runs 2048 warm-up steps.
void SeedRandom(std::uint32_t seed);
// Next byte of the sequence.
std::uint8_t RandomByte();
// Next 16-bit value: two bytes taken from one table entry.
std::uint16_t Random16();
// A random integer from lo to hi with the 15-bit generator (rand).
int RandomRange(int lo, int hi);
