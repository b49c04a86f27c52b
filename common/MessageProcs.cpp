/*
 * Keeps the message procedures in one list in the order added, each with an id from a counter.
 * Adding searches by procedure, removing by id, and a walk remembers the ids it has called, so the
 * list may change under it.
 */
#include "common/MessageProcs.h"

#include <algorithm>
#include <cstdint>
#include <vector>

void (*MessageProcNotice)(const char* format, ...) = nullptr;

namespace {

struct ProcEntry {
    MessageProc proc;
    DWORD id;
};

std::vector<ProcEntry> g_procs;
DWORD g_nextProcId = 1;

}  // namespace

DWORD AddMessageProc(MessageProc proc) {
    for (const ProcEntry& e : g_procs) {
        if (e.proc == proc) {
            if (MessageProcNotice)
                MessageProcNotice("Proc ya registrado! (%lx)",
                                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(proc)));
            return e.id;
        }
    }
    g_procs.push_back({proc, g_nextProcId});
    return g_nextProcId++;
}

void RemoveMessageProc(DWORD id) {
    auto it = std::find_if(g_procs.begin(), g_procs.end(), [id](const ProcEntry& e) { return e.id == id; });
    if (it == g_procs.end()) {
        if (MessageProcNotice) MessageProcNotice("Proc ya eliminado! (%d)", int(id));
        return;
    }
    g_procs.erase(it);
}

void CallMessageProcs(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    // Each walk keeps its own list of the procedures already called.
    std::vector<DWORD> called;
    // The search starts again at the front after each call, because the procedure may have changed
    // g_procs and left iterators invalid.
    for (;;) {
        auto next = std::find_if(g_procs.begin(), g_procs.end(), [&](const ProcEntry& e) {
            return std::find(called.begin(), called.end(), e.id) == called.end();
        });
        if (next == g_procs.end()) break;
        called.push_back(next->id);
        // Copied out before the call, since the call may erase or move the entry.
        MessageProc proc = next->proc;
        if (proc(window, message, wParam, data, session) == 0) break;
    }
}

void ClearMessageProcs() { g_procs.clear(); }
