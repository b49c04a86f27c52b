#pragma once
// Holds a window's presents to its display's cadence: a loop of presents is
// shown at most once a refresh interval, asleep in between, so that it does
// not spin. A present may still run up to `runAhead` ahead of the cadence
// without waiting: a short run of frames drawn between pieces of other work
// (a loading screen's, one after each loading step) is shown as it comes.

#include <algorithm>
#include <chrono>

namespace plat::detail {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(Clock::duration runAhead) : runAhead_(runAhead) {}

    // The time at which a present made at `now` is shown, on a display of
    // that refresh interval: `now` itself, or later when the cadence is ahead
    // of it by more than the run-ahead.
    Clock::time_point Show(Clock::time_point now, Clock::duration interval) {
        if (!started_) started_ = true, due_ = now;
        const Clock::time_point at = std::max(now, due_ - runAhead_);
        // A late present starts the cadence anew rather than hurrying the ones after it.
        due_ = std::max(due_, at) + interval;
        return at;
    }

private:
    Clock::duration runAhead_;
    Clock::time_point due_{};  // the cadence's next slot
    bool started_ = false;
};

}  // namespace plat::detail
