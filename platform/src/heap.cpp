// The heap's free memory handed back to the system (frames.h).

#include <malloc.h>

#include <algorithm>
#include <chrono>

#include "frames.h"

namespace plat::detail {

namespace {

// The heaps' free memory is looked at this often, and handed back at most
// every kEvery when this much more of it is free than at its least since the
// last time.
constexpr std::chrono::milliseconds kLook{250}, kEvery{2000};
constexpr std::size_t kFreeBytes = std::size_t{16} << 20;

}  // namespace

bool GiveBackMemory(std::chrono::steady_clock::time_point now) {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point looked{}, handed{};
    static bool first = true;
    // The least free memory the heaps held since it was last handed back:
    // what was freed since then is the part the system does not have yet.
    static std::size_t least = 0;
    if (!first && now - looked < kLook) return false;
    looked = now;
    // Free chunks inside the heaps (mallinfo2 counts every arena); malloc_trim
    // gives the system the pages inside them.
    const std::size_t free = mallinfo2().fordblks;
    least = first ? free : std::min(least, free);
    const bool due = first || now - handed >= kEvery;
    first = false;
    if (!due || free < least + kFreeBytes) return false;
    handed = now;
    malloc_trim(0);
    least = mallinfo2().fordblks;
    return true;
}

}  // namespace plat::detail
