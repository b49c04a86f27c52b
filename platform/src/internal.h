#pragma once
// Shared state of the window, message, input and backend modules. One lock
// guards all queues and windows; window procedures and backend calls never run
// while it is held, so a procedure may call anything.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/window.h"

namespace plat::detail {

std::mutex& StateMutex();
using Lock = std::unique_lock<std::mutex>;

struct ThreadQueue;

// A SendMessageA from another thread, waiting on the sender's stack.
struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    ThreadQueue* sender;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    TIMERPROC callback;
    DWORD due;
};

// Characters a key-down types, kept until TranslateMessage meets that key-down.
struct TypedText {
    UINT vk;
    std::string text;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::deque<MSG> posted;
    std::deque<SentMessage*> sent;
    std::vector<Timer> timers;
    std::deque<TypedText> typed;
    bool quitPosted = false;
    int quitCode = 0;
    std::condition_variable wake;
};

// The calling thread's queue, made on first use. Lock held.
ThreadQueue& CurrentQueue();
// A thread's queue or null. Lock held.
ThreadQueue* FindQueue(DWORD threadId);
// Made by CreateThread before the thread runs, so posts to it succeed at once.
void CreateQueue(DWORD threadId);
// At thread end: destroys the thread's windows, releases waiting senders, drops the queue.
void EndThreadQueue(DWORD threadId);
// Wakes every waiting GetMessageA (the test clock moved).
void WakeAllQueues();
// Most messages a queue holds; posts beyond fail, as on Windows, so a flood
// cannot take all memory (posters that must get through retry).
constexpr std::size_t kMaxPosted = 10000;
// Appends a posted message and wakes the queue; false when the queue is full. Lock held.
bool PostLocked(ThreadQueue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Releases a thread or event handle (CloseHandle); false when it is not one.
bool CloseKernelObject(HANDLE handle);

// Thread ids for threads made by CreateThread.
DWORD NewThreadId();
void AdoptThreadId(DWORD id);

struct WindowClass {
    std::string name;
    ATOM atom;
    UINT style;
    WNDPROC proc;
    int classExtra, windowExtra;
    HINSTANCE instance;
    HICON icon, smallIcon;
    HCURSOR cursor;
    HBRUSH background;
};

struct Window {
    HWND handle;
    DWORD threadId;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc;
    DWORD style, exStyle;
    HWND parent;          // child windows only
    HWND owner;           // top-level windows only
    UINT_PTR id;          // control id of a child
    HINSTANCE instance;
    std::string text;
    RECT rect;            // child: in the parent's client area; top-level: on the screen
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    std::vector<HWND> children;  // creation order
    HWND lastFocus = nullptr;    // focus to give back when reactivated
    bool needsPaint = false;
    bool destroying = false;
};

// A live window or null. Lock held.
Window* FindWindowLocked(HWND hwnd);
// All windows. Lock held.
const std::map<HWND, std::unique_ptr<Window>>& AllWindows();
// True when window is child (at any depth) of ancestor. Lock held.
bool IsDescendantLocked(HWND ancestor, HWND window);
// The top-level window above a window. Lock held.
HWND TopLevelLocked(HWND window);
// Screen position of a window's client origin. Lock held.
POINT ClientOriginLocked(const Window& window);
// Client area size. Lock held.
SIZE ClientSizeLocked(const Window& window);
// Deepest visible, enabled child of a window at a point of its client area
// (the window itself when no child is there); the point becomes client
// coordinates of the window returned. Lock held.
HWND ChildAtLocked(HWND window, POINT& point);

// The host moved or resized a top-level window's client area (screen coordinates).
void HostMovedWindow(HWND window, int clientX, int clientY);
void HostResizedWindow(HWND window, int clientWidth, int clientHeight);
void HostMinimizedWindow(HWND window, bool minimized);
// Index of a stock cursor (0 arrow ... ) or -1.
int StockCursorIndex(HCURSOR cursor);

// Key input bookkeeping: what TranslateMessage posts for a key-down (US layout
// with the modifiers held now).
std::string CharsForKey(UINT vk, bool controlOnly);
// Clears input state of a destroyed window (capture, double-click memory).
void ForgetWindowInput(HWND window);
// Sets the pointer position (screen).
void SetCursorPosition(POINT screen);

// The interface a backend implements. Called without the state lock.
class BackendImpl {
public:
    virtual ~BackendImpl() = default;
    virtual Backend kind() const = 0;
    virtual SIZE screenSize() = 0;
    virtual void createWindow(HWND, const std::string& /*title*/, RECT /*client*/, DWORD /*style*/) {}
    virtual void destroyWindow(HWND) {}
    virtual void showWindow(HWND, int /*SW_HIDE, SW_SHOW, SW_MINIMIZE or SW_RESTORE*/) {}
    virtual void placeWindow(HWND, RECT /*client, screen*/) {}
    virtual void setTitle(HWND, const std::string&) {}
    virtual bool present(HWND, const void* pixels, int width, int height, int pitch,
                         PixelFormat format) = 0;
    virtual bool setFullscreen(HWND, int /*width*/, int /*height*/) { return true; }
    virtual unsigned long nativeId(HWND) { return 0; }
    // Turns host events into input; called by the message functions of every thread.
    virtual void pump() {}
    // Longest wait (ms) before the calling thread must pump again, -1 for none.
    virtual int pollInterval() { return -1; }
    // The calling thread found its message queue empty: a program that polls
    // its input once a frame runs that frame now.
    virtual void drainEnded() {}
    virtual int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
    virtual void setCursor(bool /*visible*/, int /*stockIndex*/) {}
    virtual void clipCursor(HWND /*window*/, bool /*clip*/) {}
};

BackendImpl& TheBackend();
std::unique_ptr<BackendImpl> MakeHeadlessBackend();
std::unique_ptr<BackendImpl> MakeSdlBackend();  // null when SDL cannot start
// The first button of a message box type (the default answer).
int FirstButton(UINT type);

}  // namespace plat::detail
