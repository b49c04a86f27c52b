// Threads, kernel objects, critical sections, and messages crossing threads.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/testing.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "window_fixture.h"

namespace {

// Used both as a thread message and as a window message. The tests also use the next value up,
// WM_USER + 2, written there as kNumber + 1, for posts that EchoProc does not answer itself.
constexpr UINT kNumber = WM_USER + 1;

// One producer's orders. The index travels as wParam and the running number as lParam, so the
// receiver can sort the mixed stream back into one sequence per sender.
struct Producers {
    DWORD target;
    int index;
    int count;
};

// Posting is retried until it succeeds, because a post fails while the target has no message queue
// yet, and the worker may not have reached its first GetMessageA. The target must stay alive until
// this returns, or the loop would not end.
DWORD WINAPI ProduceThreadMessages(LPVOID p) {
    auto* job = static_cast<Producers*>(p);
    for (int i = 0; i < job->count; ++i)
        while (!PostThreadMessageA(job->target, kNumber, static_cast<WPARAM>(job->index), i)) Sleep(0);
    return 0;
}

// Collects thread messages until WM_QUIT; returns the sequence per producer.
struct Collected {
    std::map<WPARAM, std::vector<LPARAM>> byProducer;
    int afterQuit = 0;
};

// GetMessageA gives 0 for WM_QUIT and -1 for an error, and either ends the loop. The quit message
// is still in msg afterwards, so its wParam can be kept. The 7 is an arbitrary exit code that the
// test looks for.
DWORD WINAPI CollectUntilQuit(LPVOID p) {
    auto* out = static_cast<Collected*>(p);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) out->byProducer[msg.wParam].push_back(msg.lParam);
    out->afterQuit = static_cast<int>(msg.wParam);
    return 7;
}

}  // namespace

TEST(Threads, PostsFromManyThreadsArriveCompleteAndInOrderPerSender) {
    struct Case {
        int producers, messages;
    };
    const Case cases[] = {{1, 200}, {4, 250}, {8, 60}};
    for (const Case& c : cases) {
        Collected collected;
        DWORD workerId = 0;
        HANDLE worker = CreateThread(nullptr, 0, CollectUntilQuit, &collected, 0, &workerId);
        ASSERT_NE(worker, nullptr);
        std::vector<Producers> jobs;
        for (int p = 0; p < c.producers; ++p) jobs.push_back({workerId, p, c.messages});
        std::vector<HANDLE> threads;
        // The threads get pointers into jobs, so the vector is filled completely first; a later
        // push_back could move the elements while a thread reads them.
        for (auto& job : jobs) threads.push_back(CreateThread(nullptr, 0, ProduceThreadMessages, &job, 0, nullptr));
        for (HANDLE t : threads) {
            EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
            CloseHandle(t);
        }
        // Posted only after every producer has ended, so it stands behind all their messages and
        // nothing is cut off. The 42 comes back as afterQuit.
        ASSERT_TRUE(PostThreadMessageA(workerId, WM_QUIT, 42, 0));
        EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(worker, &code));
        EXPECT_EQ(code, 7u);
        CloseHandle(worker);
        // The collector's data has no lock. It is read here because the wait above has shown that
        // the worker ended.
        EXPECT_EQ(collected.afterQuit, 42);
        ASSERT_EQ(collected.byProducer.size(), static_cast<std::size_t>(c.producers));
        for (auto& [producer, seq] : collected.byProducer) {
            ASSERT_EQ(seq.size(), static_cast<std::size_t>(c.messages)) << "producer " << producer;
            // Only the order within one sender is checked; how the producers' messages interleave
            // is left open.
            for (int i = 0; i < c.messages; ++i) ASSERT_EQ(seq[i], i) << "producer " << producer;
        }
        // The worker's queue went with it.
        EXPECT_FALSE(PostThreadMessageA(workerId, kNumber, 0, 0));
    }
}

namespace {

HWND g_mainWindow;
// Written by whichever thread runs EchoProc and read by the test, hence atomic.
std::atomic<DWORD> g_procThread{0};

// Answers kNumber with an odd number, 5 giving 11 and 20 giving 41, so a real answer can't be
// mistaken for the 0 of a send that reached no procedure. It also notes the thread it ran on.
LRESULT CALLBACK EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kNumber) {
        g_procThread = GetCurrentThreadId();
        return static_cast<LRESULT>(wParam * 2 + 1);
    }
    return RecordingProc(hwnd, message, wParam, lParam);
}

// The window belongs to the thread that calls this, which the tests rely on. More than one test
// calls it, so the class may already exist and the result of RegisterClassA is not checked.
HWND MakeEchoWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = EchoProc;
    wc.lpszClassName = "Echo";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "Echo", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// The send blocks until the window's thread has answered, and only then is the message posted.
// Receiving the post therefore proves that the send has returned and the result is stored.
DWORD WINAPI SendFromWorker(LPVOID p) {
    auto* result = static_cast<LRESULT*>(p);
    *result = SendMessageA(g_mainWindow, kNumber, 20, 0);
    PostMessageA(g_mainWindow, WM_USER + 2, 0, 0);
    return 0;
}

}  // namespace

TEST(Threads, SendMessageRunsTheProcedureOnTheWindowsThread) {
    g_mainWindow = MakeEchoWindow();
    ASSERT_NE(g_mainWindow, nullptr);
    const DWORD self = GetCurrentThreadId();

    // Same thread: a direct call.
    EXPECT_EQ(SendMessageA(g_mainWindow, kNumber, 5, 0), 11);
    EXPECT_EQ(g_procThread.load(), self);

    // From a worker: carried to this thread, which runs it while pumping.
    LRESULT result = 0;
    HANDLE worker = CreateThread(nullptr, 0, SendFromWorker, &result, 0, nullptr);
    MSG msg;
    // GetMessageA runs the worker's send inside the call without returning it, so the first
    // message it hands back is the post.
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);  // the worker's post, after the send returned
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
    CloseHandle(worker);
    EXPECT_EQ(result, 41);
    EXPECT_EQ(g_procThread.load(), self);
    // A handle that names no window gives 0, where EchoProc would have answered 3.
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x1234), kNumber, 1, 0), 0);
}

namespace {

// Two threads with a window each send to each other at the same time.
struct PingPong {
    // Each thread fills its own slot before it sets its ready event, and the other reads that slot
    // only after waiting for the event.
    HWND windows[2] = {};
    HANDLE ready[2] = {};
    // Zero means not answered yet, which PingThread's last loop depends on.
    std::atomic<LRESULT> results[2] = {0, 0};
};
PingPong g_pingPong;

// Adding 100 keeps the reply to thread 0, which sends 0, from being zero; with a zero reply the
// other thread would wait for it forever.
LRESULT CALLBACK PingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kNumber) return static_cast<LRESULT>(wParam + 100);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

DWORD WINAPI PingThread(LPVOID p) {
    const int self = static_cast<int>(reinterpret_cast<std::intptr_t>(p));
    g_pingPong.windows[self] =
        CreateWindowExA(0, "Ping", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetEvent(g_pingPong.ready[self]);
    WaitForSingleObject(g_pingPong.ready[1 - self], INFINITE);
    // Both threads may be inside this call at once, so each must run the other's message while it
    // waits for its own reply. If a blocked sender did not serve incoming sends, neither would
    // return.
    g_pingPong.results[self] = SendMessageA(g_pingPong.windows[1 - self], kNumber, static_cast<WPARAM>(self), 0);
    // Keep serving the other side's send until it is done too.
    MSG msg;
    while (g_pingPong.results[1 - self] == 0) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    return 0;
}

}  // namespace

TEST(Threads, ThreadsSendingToEachOtherDoNotLockUp) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PingProc;
    wc.lpszClassName = "Ping";
    ASSERT_NE(RegisterClassA(&wc), 0);
    // Manual reset: each thread waits for the other's window and the flag must stay up.
    for (HANDLE& e : g_pingPong.ready) e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE a = CreateThread(nullptr, 0, PingThread, reinterpret_cast<LPVOID>(0), 0, nullptr);
    HANDLE b = CreateThread(nullptr, 0, PingThread, reinterpret_cast<LPVOID>(1), 0, nullptr);
    // A bounded wait turns a deadlock into a failed check instead of a test that hangs.
    EXPECT_EQ(WaitForSingleObject(a, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(g_pingPong.results[0].load(), 100);  // thread 0 sent 0
    EXPECT_EQ(g_pingPong.results[1].load(), 101);
    for (HANDLE h : {a, b, g_pingPong.ready[0], g_pingPong.ready[1]}) CloseHandle(h);
}

namespace {

DWORD WINAPI PostToMainWindow(LPVOID p) {
    const int base = static_cast<int>(reinterpret_cast<std::intptr_t>(p));
    for (int i = 0; i < 100; ++i) PostMessageA(g_mainWindow, kNumber + 1, static_cast<WPARAM>(base), i);
    return 0;
}

}  // namespace

TEST(Threads, PostsToAWindowFromWorkersAreDispatchedOnItsThread) {
    g_mainWindow = MakeTopLevel();
    TakeSeen();
    HANDLE workers[3];
    for (int i = 0; i < 3; ++i)
        workers[i] = CreateThread(nullptr, 0, PostToMainWindow, reinterpret_cast<LPVOID>(std::intptr_t{i}), 0, nullptr);
    // All workers are finished before pumping starts, so the 300 messages are already queued and
    // one pass of PumpAll can be expected to deal with them.
    for (HANDLE w : workers) {
        WaitForSingleObject(w, INFINITE);
        CloseHandle(w);
    }
    PumpAll();
    std::map<WPARAM, std::vector<LPARAM>> seen;
    for (const Seen& s : TakeSeen({kNumber + 1})) {
        EXPECT_EQ(s.hwnd, g_mainWindow);
        seen[s.wParam].push_back(s.lParam);
    }
    ASSERT_EQ(seen.size(), 3u);
    for (auto& [sender, seq] : seen) {
        ASSERT_EQ(seq.size(), 100u);
        for (int i = 0; i < 100; ++i) EXPECT_EQ(seq[i], i);
    }
}

TEST(Threads, KernelObjectsAndHandles) {
    // Events: manual-reset stays set, auto-reset lets one wait through.
    struct Case {
        BOOL manual;
        DWORD secondWait;
    };
    for (const Case& c : {Case{TRUE, WAIT_OBJECT_0}, Case{FALSE, WAIT_TIMEOUT}}) {
        HANDLE e = CreateEventA(nullptr, c.manual, FALSE, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(SetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
        // The first successful wait consumes an auto-reset event, so this one times out; a
        // manual-reset event is still set.
        EXPECT_EQ(WaitForSingleObject(e, 0), c.secondWait);
        EXPECT_TRUE(ResetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 1), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(e));
        // A closed handle is refused, not reused.
        EXPECT_FALSE(CloseHandle(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
        EXPECT_FALSE(SetEvent(e));
    }

    // A suspended thread does not run until resumed; its exit code shows when it ends.
    static std::atomic<bool> ran{false};
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { ran = true; return 3; }, nullptr, CREATE_SUSPENDED, nullptr);
    DWORD code = 0;
    // The short wait gives a thread that wrongly started time to show itself before ran is
    // checked.
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_ABOVE_NORMAL);
    // ResumeThread returns the suspend count from before the call: 1 for a thread created
    // suspended and not yet resumed.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(Threads, CriticalSectionIsRecursiveAndExcludesOthers) {
    // Static, so the lambdas below can use it without a capture; one with a capture would not
    // convert to a thread procedure.
    static CRITICAL_SECTION section;
    static long counter = 0;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));  // the owner may enter again
    LeaveCriticalSection(&section);
    // The section was entered twice and left once, so it is still held here. One leave must not
    // let another thread in.
    std::thread other([] { EXPECT_FALSE(TryEnterCriticalSection(&section)); });
    other.join();
    LeaveCriticalSection(&section);

    auto add = [](LPVOID) -> DWORD {
        for (int i = 0; i < 10000; ++i) {
            EnterCriticalSection(&section);
            // A plain read and write, not an atomic step: without the section, updates from the
            // four threads could be lost and the total would fall short of 4 * 10000.
            counter = counter + 1;
            LeaveCriticalSection(&section);
        }
        return 0;
    };
    HANDLE threads[4];
    for (HANDLE& t : threads) t = CreateThread(nullptr, 0, add, nullptr, 0, nullptr);
    for (HANDLE t : threads) {
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    }
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&section);

    volatile LONG value = 5;
    // Increment and decrement return the new value, while exchange returns the old one.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(value, 9);
}

namespace {

// Shared by the owner, the sender and the test. It lives on the test's stack, so both threads must
// end before the test returns.
struct Ending {
    HANDLE ready, go;
    HWND window = nullptr;
};

DWORD WINAPI OwnWindowThenEnd(LPVOID p) {
    auto* job = static_cast<Ending*>(p);
    job->window = MakeEchoWindow();
    SetEvent(job->ready);
    WaitForSingleObject(job->go, INFINITE);  // never pumps: sends to it wait
    return 0;
}

DWORD WINAPI SendToEnding(LPVOID p) {
    auto* job = static_cast<Ending*>(p);
    // The added 100 makes the outcome readable from the exit code: 100 if the send was released
    // with 0, 103 if EchoProc had answered.
    return static_cast<DWORD>(SendMessageA(job->window, kNumber, 1, 0) + 100);
}

}  // namespace

TEST(Threads, AThreadThatEndsReleasesWhoeverWaitsOnItsWindows) {
    Ending job{CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE owner = CreateThread(nullptr, 0, OwnWindowThenEnd, &job, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(job.ready, 5000), WAIT_OBJECT_0);
    HANDLE sender = CreateThread(nullptr, 0, SendToEnding, &job, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(sender, 50), WAIT_TIMEOUT);  // the owner does not pump
    SetEvent(job.go);
    ASSERT_EQ(WaitForSingleObject(sender, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(sender, &code);
    EXPECT_EQ(code, 100u);  // SendMessageA gave 0
    // The sender may be released before the owner has fully ended, so the owner is waited for
    // before its window is checked.
    WaitForSingleObject(owner, 5000);
    EXPECT_FALSE(IsWindow(job.window));  // the thread's windows went with it
    for (HANDLE h : {owner, sender, job.ready, job.go}) CloseHandle(h);
}

namespace {

// Three abrupt-exit handlers: two that note their turn and thread, and one
// that hangs until its gate opens.
std::mutex g_abruptMutex;
std::vector<int> g_abruptTurns;
std::vector<DWORD> g_abruptThreads;
HANDLE g_abruptGate = nullptr;
std::atomic<bool> g_hangerDone{false};

// Turn and thread are noted under one lock, as the handlers run on another thread than the test
// that reads the lists.
void Note(int turn) {
    std::lock_guard lock(g_abruptMutex);
    g_abruptTurns.push_back(turn);
    g_abruptThreads.push_back(GetCurrentThreadId());
}
void FirstHandler() { Note(1); }
void SecondHandler() { Note(2); }
void HangingHandler() {
    WaitForSingleObject(g_abruptGate, INFINITE);
    g_hangerDone = true;
}

}  // namespace

// What a lost display runs before Xlib's exit: the handlers in the order they
// were registered, on a thread other than the caller's (which holds the dying
// library's lock), and one that hangs holds the caller only for the bound.
TEST(Threads, AbruptExitHandlersRunInOrderElsewhereAndAreWaitedForABoundedTime) {
    // Manual reset, so that once opened the gate stays open and the second run passes straight
    // through it.
    g_abruptGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    AtAbruptExit(FirstHandler);
    AtAbruptExit(SecondHandler);
    // Registered last, so the two noting handlers have already had their turn when this one
    // blocks.
    AtAbruptExit(HangingHandler);
    EXPECT_FALSE(plat::RunAbruptExitHandlers(300)) << "the hanging handler was not waited for with a bound";
    {
        // The lock is held only in this block. The second run calls Note again, which needs the
        // same mutex.
        std::lock_guard lock(g_abruptMutex);
        EXPECT_EQ(g_abruptTurns, (std::vector<int>{1, 2}));
        for (DWORD id : g_abruptThreads) EXPECT_NE(id, GetCurrentThreadId());
    }
    SetEvent(g_abruptGate);
    // Polls for up to 500 * 10 ms, about five seconds, for the handler left over from the first
    // run to finish.
    for (int i = 0; i < 500 && !g_hangerDone; ++i) Sleep(10);
    EXPECT_TRUE(g_hangerDone);
    EXPECT_TRUE(plat::RunAbruptExitHandlers(5000));
    std::lock_guard lock(g_abruptMutex);
    // The handlers stay registered after a run, so the second run repeats the same order.
    EXPECT_EQ(g_abruptTurns, (std::vector<int>{1, 2, 1, 2}));
    CloseHandle(g_abruptGate);
}
