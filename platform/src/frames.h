#pragma once
// What the software device learns of the frames a program shows: the primary
// surface's presents mark them, and the host's pacing tells whether a frame
// waited for the display. The drawing threads' count is chosen from them.

#include <chrono>

namespace plat::detail {

// The primary surface is about to be shown: the frame's work is done.
void FrameWorkDone();
// Its present returned: the next frame's work begins.
void FramePresented();
// The host held the present back for its display's cadence.
void NotePacedPresent();
// Hands the memory the heap holds free back to the system, at most every
// two seconds (now: the time of the call) and when much was freed since: what
// a crowd of characters (or a room) took stays free in the heap after they
// have gone. Called after every frame; looks at the heap four times a second.
// True when memory was handed back.
bool GiveBackMemory(std::chrono::steady_clock::time_point now);

}  // namespace plat::detail
