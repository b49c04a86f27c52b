// Threads, events and critical sections over the standard library. A handle is
// a key into a table of kernel objects, so a stale or foreign handle fails
// cleanly instead of touching freed memory.
#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "internal.h"
#include "platform/testing.h"

namespace {

// One type serves events and threads alike. The mutex guards the other fields, and every change
// that can end a wait notifies the condition. For a thread, signaled means finished, and
// manualReset keeps its default of true, so one end satisfies any number of waits.
struct KernelObject {
    std::mutex mutex;
    std::condition_variable changed;
    bool signaled = false;
    bool manualReset = true;
    // Threads only.
    bool isThread = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    bool suspended = false;
};

// Guards the table and the counter below, not the objects, which have a mutex each.
std::mutex g_handleMutex;
std::map<HANDLE, std::shared_ptr<KernelObject>> g_handles;
std::uintptr_t g_nextHandle = 0x1000;

// Values climb by 4, the first being 0x1004, and a closed one is not handed out again. That is why
// an old handle misses in the table rather than reaching a newer object.
HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard lock(g_handleMutex);
    g_nextHandle += 4;
    HANDLE handle = reinterpret_cast<HANDLE>(g_nextHandle);
    g_handles.emplace(handle, std::move(object));
    return handle;
}

// Returns a shared owner, so the object outlives a close on another thread while the caller uses
// it. The table lock is released on return, before the caller locks the object.
std::shared_ptr<KernelObject> FindHandle(HANDLE handle) {
    std::lock_guard lock(g_handleMutex);
    auto it = g_handles.find(handle);
    return it == g_handles.end() ? nullptr : it->second;
}

// Ids start at 1, which leaves 0 in the thread's own copy to mean that none has been assigned yet.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

}  // namespace

namespace plat::detail {

DWORD NewThreadId() { return g_nextThreadId.fetch_add(1); }
void AdoptThreadId(DWORD id) { t_threadId = id; }

}  // namespace plat::detail

DWORD GetCurrentThreadId() {
    // A thread not started by CreateThread, such as the main one, gets its id on first asking.
    if (t_threadId == 0) t_threadId = plat::detail::NewThreadId();
    return t_threadId;
}

// The security attributes and the stack size are ignored. The thread is detached, so its end is
// learned through the handle's object and not by a join.
HANDLE CreateThread(SECURITY_ATTRIBUTES*, std::size_t, LPTHREAD_START_ROUTINE fn, LPVOID parameter,
                    DWORD flags, DWORD* threadId) {
    if (!fn) return nullptr;
    auto object = std::make_shared<KernelObject>();
    object->isThread = true;
    object->suspended = (flags & CREATE_SUSPENDED) != 0;
    const DWORD id = plat::detail::NewThreadId();
    // Done here and not in the new thread, so that it has happened before the caller can learn the
    // id.
    plat::detail::CreateQueue(id);
    HANDLE handle = AddHandle(object);
    try {
        // The lambda holds its own reference to the object, so closing the handle early leaves a
        // running thread unharmed.
        std::thread([object, fn, parameter, id] {
            plat::detail::AdoptThreadId(id);
            {
                std::unique_lock lock(object->mutex);
                // The predicate covers a resume that comes before this thread gets here, as well
                // as spurious wakeups.
                object->changed.wait(lock, [&] { return !object->suspended; });
            }
            const DWORD result = fn(parameter);
            // Comes before the signal: whoever sees the thread as finished can rely on this call
            // having returned.
            plat::detail::EndThreadQueue(id);
            std::lock_guard lock(object->mutex);
            object->exitCode = result;
            object->signaled = true;
            object->changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // The system could not start a thread, so the function never runs, and the handle made
        // above is closed before null is returned.
        plat::detail::EndThreadQueue(id);
        CloseHandle(handle);
        return nullptr;
    }
    if (threadId) *threadId = id;
    return handle;
}

// Suspension is a flag and not a count: the result is 1 if the thread was held, 0 if it was
// already let go, and -1 for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread) {
    auto object = FindHandle(thread);
    if (!object || !object->isThread) return static_cast<DWORD>(-1);
    std::lock_guard lock(object->mutex);
    const DWORD previous = object->suspended ? 1 : 0;
    object->suspended = false;
    object->changed.notify_all();
    return previous;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    auto object = FindHandle(thread);
    if (!object || !object->isThread) return FALSE;
    std::lock_guard lock(object->mutex);
    // Only recorded, for GetThreadPriority to report.
    object->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    auto object = FindHandle(thread);
    if (!object || !object->isThread) return THREAD_PRIORITY_NORMAL;
    std::lock_guard lock(object->mutex);
    return object->priority;
}

// The code reads STILL_ACTIVE until the thread's function has returned.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    auto object = FindHandle(thread);
    if (!object || !object->isThread || !exitCode) return FALSE;
    std::lock_guard lock(object->mutex);
    *exitCode = object->exitCode;
    return TRUE;
}

// A time of 0 merely tests the state. The time limit covers the whole wait, however often the
// condition is notified meanwhile.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms) {
    auto object = FindHandle(handle);
    if (!object) return WAIT_FAILED;
    std::unique_lock lock(object->mutex);
    auto ready = [&] { return object->signaled; };
    if (ms == INFINITE) {
        object->changed.wait(lock, ready);
    } else if (!object->changed.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
        return WAIT_TIMEOUT;
    }
    // Still under the lock, so of several waiters woken by one SetEvent on an auto-reset event one
    // takes the signal, and the rest find it gone and wait on.
    if (!object->manualReset) object->signaled = false;
    return WAIT_OBJECT_0;
}

// Drops only the table's reference. A waiter or running thread that holds the object keeps it
// alive.
bool plat::detail::CloseKernelObject(HANDLE handle) {
    std::lock_guard lock(g_handleMutex);
    return g_handles.erase(handle) != 0;
}

// The name is ignored, so two calls with the same name make two separate events.
HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR) {
    auto object = std::make_shared<KernelObject>();
    object->manualReset = manualReset != FALSE;
    object->signaled = initialState != FALSE;
    return AddHandle(object);
}

static BOOL SignalEvent(HANDLE event, bool set) {
    auto object = FindHandle(event);
    // Thread objects are refused, since signaling one would report a running thread as finished.
    if (!object || object->isThread) return FALSE;
    std::lock_guard lock(object->mutex);
    object->signaled = set;
    if (set) object->changed.notify_all();
    return TRUE;
}

BOOL SetEvent(HANDLE event) { return SignalEvent(event, true); }
BOOL ResetEvent(HANDLE event) { return SignalEvent(event, false); }

// The mutex is recursive, so the owning thread may enter again and must leave as many times.
static std::recursive_mutex* Impl(CRITICAL_SECTION* section) {
    return static_cast<std::recursive_mutex*>(section->impl);
}

void InitializeCriticalSection(CRITICAL_SECTION* section) { section->impl = new std::recursive_mutex; }

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    delete Impl(section);
    section->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) { Impl(section)->lock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return Impl(section)->try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(CRITICAL_SECTION* section) { Impl(section)->unlock(); }

// Increment and decrement return the new value, while exchange returns the old one.
LONG InterlockedIncrement(volatile LONG* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(volatile LONG* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(volatile LONG* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

// The abrupt-exit handlers live in a fixed table of atomics: they are read
// from inside another library's call, where no lock of ours may be taken.
namespace {
constexpr int kAbruptExitSlots = 8;
std::atomic<void (*)()> g_abruptExit[kAbruptExitSlots];
std::atomic<int> g_abruptExitCount{0};
}  // namespace

void AtAbruptExit(void (*fn)()) {
    if (!fn) return;
    // Claims a slot without a lock. The counter keeps rising past the table: a ninth handler gets
    // slot 8 and is dropped.
    const int slot = g_abruptExitCount.fetch_add(1);
    if (slot < kAbruptExitSlots) g_abruptExit[slot].store(fn);
}

namespace plat {

// The handlers run on a thread of their own, so one that hangs delays the caller by little more
// than ms. On a timeout the result is false and the runner carries on.
bool RunAbruptExitHandlers(DWORD ms) {
    // Shared with the runner, which may outlive the wait.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([done] {
        // The counter may exceed the table, hence the limit. A slot may also be claimed but not
        // yet filled, hence the null test in the loop.
        const int count = std::min(g_abruptExitCount.load(), kAbruptExitSlots);
        for (int i = 0; i < count; ++i)
            if (void (*fn)() = g_abruptExit[i].load()) fn();
        done->store(true);
    }).detach();
    // Polled, not waited on a condition: waiting would take a lock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done->load()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace plat
