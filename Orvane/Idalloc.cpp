/*
 * Over-allocates so that an aligned address always lies inside the block, and asks the system for
 * free memory.
 */
#include "Orvane/Idalloc.h"

#include "Orvane/Memory.h"
#include "platform/files.h"

void* AlignedAllocBlock = nullptr;

void* AlignedAlloc(std::size_t size, std::size_t alignment) {
    if (alignment == 0) alignment = 1;
    if (size > SIZE_MAX - alignment) return nullptr;
    void* block = MemAlloc(size + alignment - 1, "Orvane/Idalloc", __LINE__);
    if (!block) return nullptr;
    AlignedAllocBlock = block;
    auto at = reinterpret_cast<std::uintptr_t>(block);
    // Rounds up to a multiple: a block at 1003 with alignment 16 gives 1008, five bytes in.
    auto aligned = (at + alignment - 1) / alignment * alignment;
    return static_cast<char*>(block) + (aligned - at);
}

std::uint32_t GetFreePhysMemory() {
    MEMORYSTATUS status{};
    status.dwLength = 32;
    GlobalMemoryStatus(&status);
    return status.dwAvailPhys;
}
