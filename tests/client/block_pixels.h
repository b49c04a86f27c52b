#pragma once
// The 16-bit pixels of an image block as a test reads them.

#include <cstdint>
#include <vector>

struct BLOCK;

// Every pixel of a 16-bit block, row by row without the pitch; empty when it does not lock.
std::vector<std::uint16_t> BlockPixels(BLOCK* block);
