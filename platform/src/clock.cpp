// Millisecond and microsecond clocks from program start, with a test clock.
#include "platform/clock.h"
#include "platform/testing.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "internal.h"

namespace {

// The local static is set on the first call, so a static initialiser elsewhere that asks for the
// time before g_startInit is built still gets a valid start.
std::chrono::steady_clock::time_point Start() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}
// Taken at load time so the clocks start near zero at program start.
const auto g_startInit = Start();

std::atomic<bool> g_testClock{false};
std::atomic<std::int64_t> g_testMicros{0};

std::int64_t NowMicros() {
    // The acquire load pairs with the release store in SetTestClock: a thread that sees the flag
    // set also sees the time stored before it.
    if (g_testClock.load(std::memory_order_acquire)) return g_testMicros.load();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start())
        .count();
}

}  // namespace

// The cast keeps the low 32 bits, so the count wraps to 0 after 2^32 ms, about 49.7 days; unsigned
// differences stay right across one wrap.
DWORD timeGetTime() { return static_cast<DWORD>(NowMicros() / 1000); }
DWORD GetTickCount() { return timeGetTime(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    count->QuadPart = NowMicros();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    // Must match the unit of NowMicros, which QueryPerformanceCounter returns unscaled.
    frequency->QuadPart = 1000000;
    return TRUE;
}

void Sleep(DWORD ms) {
    if (g_testClock.load()) {
        // On the test clock a sleep moves the time forward itself and returns without waiting.
        if (ms) plat::AdvanceTestClock(ms);
        std::this_thread::yield();
    } else if (ms == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

UINT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
UINT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

namespace plat {

void SetTestClock(DWORD ms) {
    // Widened before multiplying, as a 32-bit product would overflow above 4294967 ms.
    g_testMicros.store(static_cast<std::int64_t>(ms) * 1000);
    g_testClock.store(true, std::memory_order_release);
    detail::WakeAllQueues();
}

void AdvanceTestClock(DWORD ms) {
    g_testMicros.fetch_add(static_cast<std::int64_t>(ms) * 1000);
    detail::WakeAllQueues();
}

void UseRealClock() {
    g_testClock.store(false, std::memory_order_release);
    detail::WakeAllQueues();
}

bool TestClockActive() { return g_testClock.load(); }

}  // namespace plat
