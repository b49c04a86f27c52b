// Per-thread message queues: posting, sending across threads, retrieval in the
// Windows order (sent, posted, quit, paint, timers) and timers.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "internal.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "platform/threads.h"

namespace plat::detail {

namespace {

// The code here reaches this map with StateMutex held. Each queue sits behind its own pointer, so
// a ThreadQueue reference kept while the lock is dropped survives other threads' entries coming
// and going.
std::map<DWORD, std::unique_ptr<ThreadQueue>>& Queues() {
    static std::map<DWORD, std::unique_ptr<ThreadQueue>> queues;
    return queues;
}

// Starts at 1 because SetTimer returns 0 for failure.
std::atomic<UINT_PTR> g_nextThreadTimer{1};

// Two zero bounds mean no filter; otherwise both ends are included.
bool InRange(UINT message, UINT low, UINT high) {
    return (low == 0 && high == 0) || (message >= low && message <= high);
}

bool WindowMatches(HWND filter, HWND hwnd) {
    if (!filter) return true;
    if (filter == HWND_THREAD_ONLY) return hwnd == nullptr;
    return hwnd == filter || IsDescendantLocked(filter, hwnd);
}

// The procedure is looked up under the lock but called without it, since it may call functions
// here that take the same non-recursive mutex. A window destroyed in the meantime gives 0.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc;
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window) return 0;
        proc = window->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Runs the messages other threads sent to this one. Called and returns with the lock held.
void RunSentMessages(Lock& lock, ThreadQueue& queue) {
    while (!queue.sent.empty()) {
        SentMessage* sent = queue.sent.front();
        // Taken off before the call, so that a procedure which itself retrieves messages does not
        // run the same one again.
        queue.sent.pop_front();
        lock.unlock();
        const LRESULT result = CallProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
        lock.lock();
        sent->result = result;
        // The SentMessage lives on the sender's stack. Once done is set and the lock is let go,
        // the sender may return, so it must not be touched after that.
        sent->done = true;
        sent->sender->wake.notify_all();
    }
}

// Stamps the time and cursor position of this call: for a posted message that is when it was
// posted, for paint, timer and quit messages when they are retrieved.
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{hwnd, message, wParam, lParam, GetTickCount(), {0, 0}};
    GetCursorPos(&msg.pt);
    return msg;
}

// Takes (or looks at) the next message for the filter. Lock held.
bool Retrieve(Lock& lock, ThreadQueue& queue, MSG* out, HWND filter, UINT low, UINT high, bool remove) {
    // Sent messages run whatever the filter says. The lock is dropped meanwhile, so the queue is
    // examined only afterwards.
    RunSentMessages(lock, queue);
    // Scanned oldest first; messages that do not match keep their place.
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (InRange(it->message, low, high) && WindowMatches(filter, it->hwnd)) {
            *out = *it;
            if (remove) queue.posted.erase(it);
            return true;
        }
    }
    // Quit ignores both filters, but waits until no posted message matches. Being a flag, it
    // yields one WM_QUIT however often it was set.
    if (queue.quitPosted) {
        *out = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
        if (remove) queue.quitPosted = false;
        return true;
    }
    if (InRange(WM_PAINT, low, high)) {
        for (auto& [hwnd, window] : AllWindows()) {
            if (window->threadId == queue.threadId && window->needsPaint && (window->style & WS_VISIBLE) &&
                WindowMatches(filter, hwnd)) {
                // Validated when taken, so a procedure that does not paint is not called forever.
                if (remove) window->needsPaint = false;
                *out = MakeMessage(hwnd, WM_PAINT, 0, 0);
                return true;
            }
        }
    }
    if (InRange(WM_TIMER, low, high)) {
        const DWORD now = GetTickCount();
        for (Timer& timer : queue.timers) {
            // The signed difference stays right when the tick count wraps: due 0xFFFFFFF0 and now
            // 0x10 give 0x20, so the timer is 32 ms late, where a plain comparison would call it
            // early.
            if (static_cast<std::int32_t>(now - timer.due) >= 0 && WindowMatches(filter, timer.hwnd)) {
                *out = MakeMessage(timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.callback));
                // Counted from now, so missed periods do not pile up: a 50 ms timer due at 1000
                // and taken at 1230 is next due at 1280. A mere look leaves it due.
                if (remove) timer.due = now + timer.period;
                return true;
            }
        }
    }
    return false;
}

// How long GetMessageA may sleep before a timer falls due (ms, -1 forever). Lock held.
int WaitLimit(const ThreadQueue& queue) {
    int limit = TheBackend().pollInterval();
    if (plat::TestClockActive()) return limit;  // the test clock wakes the queues itself
    const DWORD now = GetTickCount();
    for (const Timer& timer : queue.timers) {
        // An overdue timer gives 0, so the caller does not sleep. With now at 1000 and a timer due
        // at 1040, a limit of -1 becomes 40 and a limit of 16 stays.
        const int left = std::max(0, static_cast<std::int32_t>(timer.due - now));
        if (limit < 0 || left < limit) limit = left;
    }
    return limit;
}

// The queue of a window's thread, or the calling thread's for null. Lock held.
ThreadQueue* QueueFor(HWND hwnd) {
    if (!hwnd) return &CurrentQueue();
    Window* window = FindWindowLocked(hwnd);
    return window ? FindQueue(window->threadId) : nullptr;
}

// Takes the lock itself, so it must be called before the caller locks.
bool ValidFilter(HWND filter) {
    if (!filter || filter == HWND_THREAD_ONLY) return true;
    Lock lock(StateMutex());
    return FindWindowLocked(filter) != nullptr;
}

}  // namespace

// One mutex guards both windows and queues. It is not recursive: code that holds it must use
// helpers such as PostLocked, not PostMessageA.
std::mutex& StateMutex() {
    static std::mutex mutex;
    return mutex;
}

// Creates the queue on first use, so it never fails for lack of one. The caller holds the lock.
ThreadQueue& CurrentQueue() {
    const DWORD id = GetCurrentThreadId();
    auto& slot = Queues()[id];
    if (!slot) {
        slot = std::make_unique<ThreadQueue>();
        slot->threadId = id;
    }
    return *slot;
}

// Unlike CurrentQueue it creates nothing: null means the thread has no queue. Lock held.
ThreadQueue* FindQueue(DWORD threadId) {
    auto it = Queues().find(threadId);
    return it == Queues().end() ? nullptr : it->second.get();
}

// Lets messages be posted to a thread before it has asked for any itself. An existing queue is
// left as it is.
void CreateQueue(DWORD threadId) {
    Lock lock(StateMutex());
    auto& slot = Queues()[threadId];
    if (!slot) {
        slot = std::make_unique<ThreadQueue>();
        slot->threadId = threadId;
    }
}

// Destroys the thread's windows while its queue still exists, then releases waiting senders, and
// only then erases the queue.
void EndThreadQueue(DWORD threadId) {
    std::vector<HWND> windows;
    {
        // Handles are collected first because DestroyWindow is called without the lock. Only
        // windows without a parent are listed; children go with their parents.
        Lock lock(StateMutex());
        for (auto& [hwnd, window] : AllWindows())
            if (window->threadId == threadId && !window->parent) windows.push_back(hwnd);
    }
    for (HWND hwnd : windows) DestroyWindow(hwnd);
    Lock lock(StateMutex());
    ThreadQueue* queue = FindQueue(threadId);
    if (!queue) return;
    // Without this, senders would wait forever for a thread that no longer answers. They get the 0
    // that SendMessageA put in the result.
    for (SentMessage* sent : queue->sent) {
        sent->done = true;
        sent->sender->wake.notify_all();
    }
    Queues().erase(threadId);
}

void WakeAllQueues() {
    Lock lock(StateMutex());
    for (auto& [id, queue] : Queues()) queue->wake.notify_all();
}

// Lock held. A queue that already holds kMaxPosted messages refuses the new one.
bool PostLocked(ThreadQueue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (queue.posted.size() >= kMaxPosted) return false;
    queue.posted.push_back(MakeMessage(hwnd, message, wParam, lParam));
    queue.wake.notify_all();
    return true;
}

}  // namespace plat::detail

using namespace plat::detail;

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Lock lock(StateMutex());
    ThreadQueue* queue = QueueFor(hwnd);
    return queue && PostLocked(*queue, hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

// Posted with a null window, so the message also passes the HWND_THREAD_ONLY filter.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    Lock lock(StateMutex());
    ThreadQueue* queue = FindQueue(threadId);
    return queue && PostLocked(*queue, nullptr, message, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    if (!window) return 0;
    if (window->threadId == GetCurrentThreadId()) {
        // Copied before unlocking, since the window may be destroyed once the lock is free.
        WNDPROC proc = window->proc;
        lock.unlock();
        return proc ? proc(hwnd, message, wParam, lParam) : 0;
    }
    ThreadQueue* target = FindQueue(window->threadId);
    if (!target) return 0;
    ThreadQueue& self = CurrentQueue();
    // Points at this thread's own queue, whose wake the receiver signals when it has the result.
    SentMessage sent{hwnd, message, wParam, lParam, 0, false, &self};
    target->sent.push_back(&sent);
    target->wake.notify_all();
    // While waiting, run what others send to this thread, so two threads that
    // send to each other do not lock up.
    while (!sent.done) {
        RunSentMessages(lock, self);
        // Tested again because RunSentMessages drops the lock: an answer that arrived then has
        // already sent its signal, and waiting for it could last forever.
        if (!sent.done) self.wake.wait(lock);
    }
    return sent.result;
}

// Never waits. Without PM_REMOVE the message stays in place, and WM_QUIT counts as a message like
// the others.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg || !ValidFilter(hwnd)) return FALSE;
    TheBackend().pump();
    {
        Lock lock(StateMutex());
        if (Retrieve(lock, CurrentQueue(), msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
            return TRUE;
    }
    TheBackend().drainEnded();
    return FALSE;
}

// Returns -1 for a null message or an unknown window, and FALSE only for WM_QUIT. The lock is
// scoped to one pass, so the backend is pumped without it.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg || !ValidFilter(hwnd)) return -1;
    for (;;) {
        // A program that takes its messages one by one has handled every press
        // it took: input held back for a polling program's frame is due.
        TheBackend().drainEnded();
        TheBackend().pump();
        Lock lock(StateMutex());
        ThreadQueue& queue = CurrentQueue();
        if (Retrieve(lock, queue, msg, hwnd, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // After any wake, by signal or by time, the loop pumps and looks again; a needless wake
        // does no harm.
        const int limit = WaitLimit(queue);
        if (limit < 0)
            queue.wake.wait(lock);
        else
            queue.wake.wait_for(lock, std::chrono::milliseconds(limit));
    }
}

// Waits for messages only: a call with handles fails.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD ms, DWORD) {
    if (count != 0) return WAIT_FAILED;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
    for (;;) {
        TheBackend().drainEnded();
        TheBackend().pump();
        Lock lock(StateMutex());
        ThreadQueue& queue = CurrentQueue();
        MSG msg;
        // Only looks, so the message is still there for the next retrieval. It comes before the
        // deadline test, so a wait of 0 ms still reports a waiting message.
        if (Retrieve(lock, queue, &msg, nullptr, 0, 0, false)) return WAIT_OBJECT_0;
        const Clock::time_point now = Clock::now();
        if (ms != INFINITE && now >= deadline) return WAIT_TIMEOUT;
        const int limit = WaitLimit(queue);
        if (limit < 0 && ms == INFINITE) {
            queue.wake.wait(lock);
            continue;
        }
        Clock::duration wait = std::chrono::milliseconds(limit);
        // The shorter wait wins: limit 16 with 5 ms left sleeps 5. A limit of -1 would be a
        // negative wait, so the time left replaces it.
        if (ms != INFINITE && (limit < 0 || deadline - now < wait)) wait = deadline - now;
        queue.wake.wait_for(lock, wait);
    }
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a callback a live timer was set with is called: a posted WM_TIMER
        // cannot make this thread jump to an arbitrary address.
        TIMERPROC callback = nullptr;
        {
            Lock lock(StateMutex());
            for (const Timer& timer : CurrentQueue().timers)
                if (timer.hwnd == msg->hwnd && timer.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(timer.callback) == msg->lParam)
                    callback = timer.callback;
        }
        // Called without the lock, so the callback may set or kill timers. If its timer was killed
        // after retrieval, nothing is called.
        if (callback) callback(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(msg->hwnd);
        // Checked here because SendMessageA would pass another thread's window on to that thread
        // and wait.
        if (!window || window->threadId != GetCurrentThreadId()) return 0;
    }
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int TranslateAcceleratorA(HWND, HACCEL, MSG*) { return 0; }

// Sets a flag instead of posting, so a full queue cannot refuse it; the last exit code wins.
void PostQuitMessage(int exitCode) {
    Lock lock(StateMutex());
    ThreadQueue& queue = CurrentQueue();
    queue.quitPosted = true;
    queue.quitCode = exitCode;
    queue.wake.notify_all();
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC callback) {
    Lock lock(StateMutex());
    ThreadQueue* queue = QueueFor(hwnd);
    if (!queue) return 0;
    // The upper bound keeps due times within the range where the signed tick difference works.
    const UINT period = std::clamp<UINT>(ms, USER_TIMER_MINIMUM, 0x7FFFFFFF);
    const DWORD due = GetTickCount() + period;
    for (Timer& timer : queue->timers) {
        // An existing timer is restarted in place. A null window with id 0 names no timer, so it
        // skips this match and gets a new one.
        if (timer.hwnd == hwnd && timer.id == id && (hwnd || id)) {
            timer.period = period;
            timer.callback = callback;
            timer.due = due;
            queue->wake.notify_all();
            return hwnd ? std::max<UINT_PTR>(id, 1) : id;
        }
    }
    // A timer without a window that matched none gets a fresh id, whatever id was passed.
    if (!hwnd) id = g_nextThreadTimer.fetch_add(1);
    queue->timers.push_back(Timer{hwnd, id, period, callback, due});
    queue->wake.notify_all();
    // A window timer with id 0 is reported as 1, since 0 means failure.
    return std::max<UINT_PTR>(id, 1);
}

// WM_TIMER is made only at retrieval, so removing the entry leaves no timer message queued by this
// code.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    Lock lock(StateMutex());
    ThreadQueue* queue = QueueFor(hwnd);
    if (!queue) return FALSE;
    auto& timers = queue->timers;
    const auto before = timers.size();
    std::erase_if(timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return timers.size() != before ? TRUE : FALSE;
}
