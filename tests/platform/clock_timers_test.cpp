// Clocks and timers; timers run on the test clock.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/testing.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "window_fixture.h"

TEST(Clock, RealClockStartsNearZeroAndAgrees) {
    const DWORD start = timeGetTime();
    EXPECT_LT(start, 60000u);  // counted from program start, not from boot
    LARGE_INTEGER frequency, count;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&count));
    EXPECT_EQ(frequency.QuadPart, 1000000);
    Sleep(5);
    const DWORD later = GetTickCount();
    EXPECT_GE(later - start, 5u);
    LARGE_INTEGER count2;
    QueryPerformanceCounter(&count2);
    EXPECT_GE(count2.QuadPart - count.QuadPart, 5000);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Clock, TestClockMovesOnlyWhenTold) {
    plat::SetTestClock(1000);
    struct Step {
        enum { Advance, SleepFor } how;
        DWORD ms;
        DWORD expected;
    };
    const Step steps[] = {
        {Step::Advance, 0, 1000},
        {Step::Advance, 250, 1250},
        {Step::SleepFor, 0, 1250},  // Sleep(0) only yields
        {Step::SleepFor, 40, 1290},
    };
    for (const Step& s : steps) {
        if (s.how == Step::Advance)
            plat::AdvanceTestClock(s.ms);
        else
            Sleep(s.ms);
        EXPECT_EQ(timeGetTime(), s.expected);
        EXPECT_EQ(GetTickCount(), s.expected);
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);
        EXPECT_EQ(count.QuadPart, static_cast<LONGLONG>(s.expected) * 1000);
    }
    plat::UseRealClock();
    EXPECT_FALSE(plat::TestClockActive());
}

namespace {

int g_callbackCount = 0;
UINT_PTR g_callbackId = 0;
void CALLBACK CountingTimer(HWND, UINT message, UINT_PTR id, DWORD) {
    EXPECT_EQ(message, WM_TIMER);
    ++g_callbackCount;
    g_callbackId = id;
}

// WM_TIMER messages the calling thread takes now (dispatching them).
std::vector<UINT_PTR> TakeTimers() {
    std::vector<UINT_PTR> ids;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_TIMER) ids.push_back(msg.wParam);
        DispatchMessageA(&msg);
    }
    return ids;
}

}  // namespace

TEST(Timers, FireOnTheTestClock) {
    plat::SetTestClock(0);
    HWND w = MakeTopLevel();
    ASSERT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
    ASSERT_EQ(SetTimer(w, 8, 3, nullptr), 8u);  // raised to the 10 ms minimum
    struct Step {
        DWORD advance;
        std::vector<UINT_PTR> fired;
    };
    const Step steps[] = {
        {9, {}},
        {1, {8}},
        {89, {8}},      // several periods of timer 8 passed: one message, not a backlog
        {1, {7}},
        {0, {}},        // taken timers wait a full period again
        {100, {7, 8}},
    };
    int i = 0;
    for (const Step& s : steps) {
        plat::AdvanceTestClock(s.advance);
        EXPECT_EQ(TakeTimers(), s.fired) << "step " << i++;
    }
    // Restarting with the same id moves its due time; killing stops it.
    ASSERT_EQ(SetTimer(w, 7, 50, nullptr), 7u);
    EXPECT_TRUE(KillTimer(w, 8));
    EXPECT_FALSE(KillTimer(w, 8));
    plat::AdvanceTestClock(50);
    EXPECT_EQ(TakeTimers(), std::vector<UINT_PTR>{7});
    // A destroyed window's timers go with it.
    DestroyWindow(w);
    plat::AdvanceTestClock(1000);
    EXPECT_EQ(TakeTimers(), std::vector<UINT_PTR>{});
    EXPECT_EQ(SetTimer(w, 1, 10, nullptr), 0u);
}

TEST(Timers, CallbacksAndPostedMessagesFirst) {
    plat::SetTestClock(0);
    HWND w = MakeTopLevel();
    SetTimer(w, 3, 20, CountingTimer);
    plat::AdvanceTestClock(20);
    PostMessageA(w, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);  // posted messages come before timers
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.hwnd, w);
    DispatchMessageA(&msg);
    EXPECT_EQ(g_callbackCount, 1);
    EXPECT_EQ(g_callbackId, 3u);
    // A forged WM_TIMER naming another callback is not called.
    MSG forged{w, WM_TIMER, 3, reinterpret_cast<LPARAM>(&TakeTimers), 0, {}};
    DispatchMessageA(&forged);
    EXPECT_EQ(g_callbackCount, 1);
}

namespace {

struct TimerWorker {
    HANDLE started, ticked;
    int ticks = 0;
    bool hwndWasNull = true;
};

DWORD WINAPI ThreadTimerLoop(LPVOID p) {
    auto* job = static_cast<TimerWorker*>(p);
    const UINT_PTR id = SetTimer(nullptr, 0, 15, nullptr);
    SetEvent(job->started);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.wParam == id) {
            job->hwndWasNull = job->hwndWasNull && msg.hwnd == nullptr;
            if (++job->ticks == 3) {
                KillTimer(nullptr, id);
                PostQuitMessage(0);
            }
            SetEvent(job->ticked);
        }
    }
    return 0;
}

}  // namespace

TEST(Timers, ThreadTimerWakesAWorkerBlockedInGetMessage) {
    plat::SetTestClock(0);
    TimerWorker job{CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    HANDLE worker = CreateThread(nullptr, 0, ThreadTimerLoop, &job, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(job.started, 5000), WAIT_OBJECT_0);
    // Each advance is one period; the worker, asleep in GetMessageA, wakes for each.
    for (int i = 0; i < 3; ++i) {
        plat::AdvanceTestClock(15);
        ASSERT_EQ(WaitForSingleObject(job.ticked, 5000), WAIT_OBJECT_0) << "tick " << i;
    }
    ASSERT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(job.ticks, 3);
    EXPECT_TRUE(job.hwndWasNull);
    for (HANDLE h : {worker, job.started, job.ticked}) CloseHandle(h);
}

TEST(Timers, RealClockTimerEndsAWait) {
    // GetMessageA sleeps only until the next timer falls due.
    const UINT_PTR id = SetTimer(nullptr, 0, 10, nullptr);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, id);
}
