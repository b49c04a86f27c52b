#pragma once
// A main window for network tests: its procedure runs the library's dispatcher,
// and a registered procedure records every notification with copies of what it
// carried, so a test can wait for and read them.

#include <functional>
#include <string>
#include <vector>

#include "ZRN2Library/Wire.h"
#include "ZRN2Library/ZRN2.h"
#include "platform/window.h"

namespace nettest {

struct Note {
    UINT message;
    WPARAM wParam;
    DWORD_PTR data;
    DWORD session;
    std::string text;    // a text the notification carried (names, console lines)
    DWORD type = 0;      // game packets: the type
    zrn2::Bytes bytes;   // game packets: the payload; room data: the bytes
};

class NetWindow {
public:
    NetWindow();
    ~NetWindow();
    NetWindow(const NetWindow&) = delete;
    NetWindow& operator=(const NetWindow&) = delete;

    HWND hwnd = nullptr;
    DWORD procId = 0;
    std::vector<Note> notes;

    // Dispatches what is queued for the window.
    void Pump();
    // Pumps until pred() holds or timeoutMs of real time passed; true when it held.
    template <class Pred>
    bool PumpUntil(Pred pred, unsigned timeoutMs = 10000) {
        for (unsigned waited = 0;; waited += 2) {
            Pump();
            if (pred()) return true;
            if (waited >= timeoutMs) return false;
            SleepReal(2);
        }
    }
    std::size_t Count(UINT message) const;
    std::size_t Count(UINT message, DWORD session) const;
    // The notes of one message, in order.
    std::vector<Note> All(UINT message) const;
    // Messages that are not console lines, in order.
    std::vector<UINT> Sequence() const;

private:
    static void SleepReal(unsigned ms);
};

}  // namespace nettest

namespace nettest {

// A server number (1..9998) whose UDP port 25000 + number is free right now.
// Another test may bind it before the caller does: see OnFreeServerNumber.
DWORD FreeServerNumber();

// Calls start(number) with free-looking server numbers until one succeeds.
// start must bind the port itself, so a number taken by another test since the
// look fails there and the next one is tried; no two tests end up on one
// port. The number start took, or 0.
DWORD OnFreeServerNumber(const std::function<bool(DWORD number)>& start);

// Pumps the caller's window until done() holds or its time runs out.
using PumpUntilFn = std::function<bool(const std::function<bool()>& done)>;

struct ServerStart {
    DWORD number = 0;   // 0: no server could be started
    DWORD session = 0;
};
// 127.0.0.1 in host order: where the scripted servers listen unless told otherwise.
constexpr DWORD kLoopbackAddress = 0x7F000001;

// Starts the library's standalone server on one server number, listening on
// the local address (host order; 0: every address); number 0 in the result
// when it could not.
ServerStart StartServerOnNumber(const char* name, DWORD secondSize, DWORD firstSize, DWORD number,
                                const PumpUntilFn& pumpUntil, DWORD address = kLoopbackAddress);
// Starts the library's standalone server (NETCMD_STARTSERVER; the library
// must be started) on a free server number, retrying as above.
ServerStart StartServerOnFreeNumber(const char* name, DWORD secondSize, DWORD firstSize, const PumpUntilFn& pumpUntil,
                                    DWORD address = kLoopbackAddress);

}  // namespace nettest
