#pragma once
// Aligned allocation and the free physical memory figure.

#include <cstddef>
#include <cstdint>

// Raw block of the latest AlignedAlloc (free it with MemFree).
extern void* AlignedAllocBlock;
// size bytes at a multiple of alignment inside a block of size + alignment - 1
// bytes of the engine allocator; null when memory is short.
void* AlignedAlloc(std::size_t size, std::size_t alignment);
// Free physical memory in bytes.
std::uint32_t GetFreePhysMemory();
