#pragma once
// Threads, kernel objects (threads and events) and critical sections. Each
// thread has a message queue (window.h) from its start, so PostThreadMessageA to
// the id CreateThread returns works at once.

#include "platform/types.h"

using LPTHREAD_START_ROUTINE = DWORD (WINAPI*)(LPVOID parameter);
struct SECURITY_ATTRIBUTES;

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x4;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Starts fn(parameter) on a new thread; the handle is waitable and must be closed.
HANDLE CreateThread(SECURITY_ATTRIBUTES* security, std::size_t stackSize, LPTHREAD_START_ROUTINE fn,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
// Starts a thread created with CREATE_SUSPENDED; returns the previous suspend count.
DWORD ResumeThread(HANDLE thread);
// Priorities are recorded only; the host scheduler decides.
BOOL SetThreadPriority(HANDLE thread, int priority);
// The recorded priority.
int GetThreadPriority(HANDLE thread);
// The thread's return value, or STILL_ACTIVE while it runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// Id of the calling thread (never 0).
DWORD GetCurrentThreadId();
// Waits until a thread ends or an event is set; WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE object, DWORD ms);
// Releases a handle; the object lives on while a thread still runs.
BOOL CloseHandle(HANDLE object);

// An event; manual-reset events stay set until ResetEvent, auto-reset ones wake one waiter.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState, LPCSTR name);
// Sets an event.
BOOL SetEvent(HANDLE event);
// Clears an event.
BOOL ResetEvent(HANDLE event);

// A recursive lock, as the Windows critical section.
struct CRITICAL_SECTION { void* impl = nullptr; };
// Prepares a critical section before first use.
void InitializeCriticalSection(CRITICAL_SECTION* section);
// Frees it; it must not be held.
void DeleteCriticalSection(CRITICAL_SECTION* section);
// Takes the lock (the owner may take it again).
void EnterCriticalSection(CRITICAL_SECTION* section);
// Takes the lock if free; TRUE when taken.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
// Releases one level of the lock.
void LeaveCriticalSection(CRITICAL_SECTION* section);

// Registers fn to run when a library the platform uses is about to end the
// process from inside one of its calls (Xlib does so when the connection to
// the X display breaks), before exit() runs the atexit handlers: threads can
// be ended while the tables they use still exist. The handlers run in order
// on a thread of their own, since the dying call may hold that library's
// locks, and are waited for a bounded time. At most eight.
void AtAbruptExit(void (*fn)());

// Atomic 32-bit operations; each returns the new value (Exchange: the old one).
LONG InterlockedIncrement(volatile LONG* value);
LONG InterlockedDecrement(volatile LONG* value);
LONG InterlockedExchange(volatile LONG* target, LONG value);
