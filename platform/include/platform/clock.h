#pragma once
// Time: millisecond ticks and the performance counter, counted from program
// start. Tests can switch to a test clock (testing.h) that only moves when told
// to; it also drives the timers of window.h.

#include "platform/types.h"

// Milliseconds since program start (wraps after 49.7 days, as on Windows).
DWORD timeGetTime();
// Same clock as timeGetTime.
DWORD GetTickCount();
// Counter ticks since program start; always succeeds.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
// Ticks per second of QueryPerformanceCounter (1,000,000).
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Blocks the thread for ms milliseconds (0 yields). Under the test clock it
// advances the clock by ms instead of waiting.
void Sleep(DWORD ms);
// Multimedia timer resolution requests: accepted, nothing to change.
UINT timeBeginPeriod(UINT ms);
UINT timeEndPeriod(UINT ms);
constexpr UINT TIMERR_NOERROR = 0;
