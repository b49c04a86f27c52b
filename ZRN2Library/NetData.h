#pragma once
// Sizes of the notification blocks of 1052 and 1053, which travel without
// their size: the library records each block's size when it makes the block
// and forgets it when the block is freed, so receivers can read them bounded.

#include <cstddef>

#include "platform/types.h"

// Records the size of a block about to be posted (null is ignored).
void RememberNetDataSize(const void* block, std::size_t size);
// Forgets a block's size; called just before the block is freed.
void ForgetNetDataSize(const void* block);
