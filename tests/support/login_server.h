#pragma once
// A scripted login and update server in a child process, on the network
// library's standalone server over loopback UDP, and the window and message
// pump a test process needs to talk to it through the network library.

#include <sys/types.h>

#include <functional>
#include <vector>

#include "login_script.h"
#include "platform/types.h"

class LoginServerProcess {
public:
    LoginServerProcess() = default;
    ~LoginServerProcess();
    LoginServerProcess(const LoginServerProcess&) = delete;
    LoginServerProcess& operator=(const LoginServerProcess&) = delete;

    // Forks the server with its script; true once it listens on a port of its
    // own (serverNumber). Call before the test process starts any thread of its own.
    bool Start(const LoginScript& script);
    int serverNumber() const { return number_; }

private:
    pid_t pid_ = -1;
    int number_ = 0;
};

// Runs the scripted server in this process: on the given server numbers (the
// login and update servers share one script), or on a free number when none
// is given, listening on the local address (host order; 0: every address).
// ready(number) tells the first number, or 0 when one could not be taken; then
// it serves until stop() holds or lifetimeMs passed. False when it could not start.
bool RunLoginServer(LoginScript& script, const std::vector<DWORD>& numbers, const std::function<void(DWORD)>& ready,
                    const std::function<bool()>& stop, DWORD lifetimeMs, DWORD address = 0x7F000001);

// A hidden window whose messages pass through the network library's
// dispatcher, as the game's main window does.
class LoginTestWindow {
public:
    LoginTestWindow();
    ~LoginTestWindow();
    LoginTestWindow(const LoginTestWindow&) = delete;
    LoginTestWindow& operator=(const LoginTestWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    // Pumps messages until done() is true; false after timeoutMs.
    bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 15000);

private:
    HWND hwnd_ = nullptr;
};
