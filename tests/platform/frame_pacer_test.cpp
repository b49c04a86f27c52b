// The SDL2 backend's pacing of presents: a program's loop of frames, each
// frame's work taking its time before the present, and the present sleeping
// until the time the pacer gives. Times in milliseconds on a 10 ms display.

#include <gtest/gtest.h>

#include <vector>

#include "../../platform/src/pacer.h"

namespace {

using plat::detail::FramePacer;
using Ms = std::chrono::milliseconds;

// The times (from the loop's start) at which each frame is shown, when frame
// i takes work[i] ms to draw after the last present returned.
std::vector<long> Shown(int runAheadMs, const std::vector<int>& work) {
    FramePacer pacer{Ms(runAheadMs)};
    const FramePacer::Clock::time_point start{};
    FramePacer::Clock::time_point now = start;
    std::vector<long> shown;
    for (int w : work) {
        now += Ms(w);
        now = std::max(now, pacer.Show(now, Ms(10)));  // the present sleeps until then
        shown.push_back(static_cast<long>(std::chrono::duration_cast<Ms>(now - start).count()));
    }
    return shown;
}

TEST(FramePacer, ALoopIsHeldToTheCadenceAfterAShortRunAhead) {
    struct Case {
        const char* what;
        int runAhead;
        std::vector<int> work;
        std::vector<long> shown;
    };
    const Case cases[] = {
        {"without a run-ahead every present after the first waits its turn", 0, {1, 1, 1, 1, 1},
         {1, 11, 21, 31, 41}},
        {"a loop of quick frames runs ahead by 30 ms, then keeps the cadence", 30, {1, 1, 1, 1, 1, 1, 1, 1},
         {1, 2, 3, 4, 11, 21, 31, 41}},
        {"frames slower than the display never wait", 30, {15, 12, 20, 11}, {15, 27, 47, 58}},
        {"a loading screen's frames, one after each short step, go as they come", 30, {4, 6, 3, 5, 7},
         {4, 10, 13, 18, 25}},
        {"a late frame starts the cadence anew: it buys no run of frames beyond the run-ahead", 30,
         {1, 100, 1, 1, 1, 1, 1, 1}, {1, 101, 102, 103, 104, 111, 121, 131}},
    };
    for (const Case& c : cases) EXPECT_EQ(Shown(c.runAhead, c.work), c.shown) << c.what;
}

}  // namespace
