// The heap's free memory goes back to the system after frames: a crowd's
// memory, freed when it leaves, stays free inside the heap (between blocks
// still in use, and in the heaps of the threads that made it) unless it is
// handed back. At most every two seconds of the frames' time.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "../../platform/src/frames.h"
#include "process_memory.h"

namespace {


// 64 MB in blocks made by another thread (as the drawing threads make the
// characters' skinned vertices).
std::vector<std::unique_ptr<char[]>> ACrowd() {
    std::vector<std::unique_ptr<char[]>> blocks(2048);
    std::thread maker([&] {
        for (auto& b : blocks) {
            b.reset(new char[32 * 1024]);
            std::memset(b.get(), 1, 32 * 1024);  // resident
        }
    });
    maker.join();
    return blocks;
}

// The crowd leaves: every 32nd block is still in use (between them the rest
// stays free inside the heap), the others freed here.
std::vector<std::unique_ptr<char[]>> Leave(std::vector<std::unique_ptr<char[]>> crowd) {
    std::vector<std::unique_ptr<char[]>> kept;
    for (std::size_t i = 0; i < crowd.size(); ++i)
        if (i % 32 == 0) kept.push_back(std::move(crowd[i]));
    return kept;
}

TEST(HeapAfterFrames, AFreedCrowdsMemoryGoesBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#endif
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const Clock::time_point t0 = Clock::now() + std::chrono::hours(1);  // later than any earlier call
    plat::detail::GiveBackMemory(t0);  // the frames of a quiet room
    auto crowd = ACrowd();
    EXPECT_FALSE(plat::detail::GiveBackMemory(t0 + milliseconds(300)));  // frames of the crowd
    auto kept = Leave(std::move(crowd));
    const double left = ResidentMb();
    EXPECT_TRUE(plat::detail::GiveBackMemory(t0 + milliseconds(2600)));
    EXPECT_LT(ResidentMb(), left - 32.0) << "most of the 62 MB freed stays resident";
    // It comes again and leaves again within two seconds of the last time:
    // the frames hand its memory back at the next.
    crowd = ACrowd();
    EXPECT_FALSE(plat::detail::GiveBackMemory(t0 + milliseconds(2900)));
    kept = Leave(std::move(crowd));
    EXPECT_FALSE(plat::detail::GiveBackMemory(t0 + milliseconds(3300)));
    const double again = ResidentMb();
    EXPECT_TRUE(plat::detail::GiveBackMemory(t0 + milliseconds(4700)));
    EXPECT_LT(ResidentMb(), again - 32.0);
    // Nothing freed since: nothing to hand back.
    EXPECT_FALSE(plat::detail::GiveBackMemory(t0 + milliseconds(7000)));
}

}  // namespace
