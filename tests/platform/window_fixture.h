#pragma once
// A window procedure that records what it receives, and helpers to make
// windows and pump the calling thread's queue.

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "platform/window.h"

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::mutex g_seenMutex;
inline std::vector<Seen> g_seen;

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard lock(g_seenMutex);
        g_seen.push_back({hwnd, message, wParam, lParam});
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Messages seen so far (only those listed, when a list is given); the record is emptied.
inline std::vector<Seen> TakeSeen(std::initializer_list<UINT> only = {}) {
    std::lock_guard lock(g_seenMutex);
    std::vector<Seen> out;
    for (const Seen& s : g_seen)
        if (only.size() == 0 || std::find(only.begin(), only.end(), s.message) != only.end()) out.push_back(s);
    g_seen.clear();
    return out;
}

inline std::vector<UINT> MessagesOf(const std::vector<Seen>& seen) {
    std::vector<UINT> out;
    for (const Seen& s : seen) out.push_back(s.message);
    return out;
}

// Registers (once) a recording class with the given style, named after it.
inline const char* RecordingClass(UINT classStyle = 0) {
    const char* name = (classStyle & CS_DBLCLKS) ? "RecDouble" : "RecPlain";
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = classStyle;
    wc.lpfnWndProc = RecordingProc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = name;
    RegisterClassExA(&wc);  // fails harmlessly when already registered
    return name;
}

inline HWND MakeTopLevel(DWORD style = WS_POPUP, RECT r = {0, 0, 320, 240}, UINT classStyle = 0) {
    return CreateWindowExA(0, RecordingClass(classStyle), "Test", style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
}

inline HWND MakeChild(HWND parent, int id, RECT r, DWORD style = WS_CHILD | WS_VISIBLE, UINT classStyle = 0) {
    return CreateWindowExA(0, RecordingClass(classStyle), "", style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                           nullptr, nullptr);
}

// Translates and dispatches everything queued for the calling thread.
inline void PumpAll() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
