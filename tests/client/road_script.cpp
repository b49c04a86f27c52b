/*
 * Feeds typed text and key events to the main window, works out where a menu button lies, and runs
 * the client against a login server process. ScriptLogin spreads its input over frames loginAt + 2
 * to loginAt + 7, so it must be called on each of them: a skipped frame loses its step.
 */
#include "road_script.h"

#include <cstdio>
#include <cstdlib>

#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginClient.h"
#include "client/frontend/Menu.h"
#include "client/kernel/Brenmoor.h"
#include "platform/input.h"
#include "login_server.h"
#include "platform/window.h"
#include "sample_game.h"

void ScriptFail(const std::string& why) {
    std::fprintf(stderr, "SCRIPT FAILED: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

void ScriptType(const char* text) {
    for (const char* c = text; *c; ++c) {
        const char one[2] = {*c, 0};
        plat::TextInput(MainWindow, one);
    }
}

void ScriptKey(unsigned vk, bool down) { plat::KeyInput(MainWindow, vk, down); }

void ScriptButtonCentre(int button, int& x, int& y) {
    const CheckButton& b = MenuButtons[button];
    // Align 1 takes b.x as the centre and 2 as the right edge: with x 100 and width 40, left is 80
    // or 60, otherwise 100.
    const int left = b.align == 1 ? b.x - b.width / 2 : b.align == 2 ? b.x - b.width : b.x;
    x = left + b.width / 2;
    y = b.y + b.height / 2;
}

void ScriptLogin(int frame, int loginAt, const char* name, const char* password) {
    if (frame == loginAt + 2) {
        ScriptType(name);
        ScriptKey(VK_TAB, true);
    }
    if (frame == loginAt + 3) ScriptKey(VK_TAB, false);
    if (frame == loginAt + 4) ScriptType(password);
    if (frame == loginAt + 6) ScriptKey(VK_RETURN, true);
    if (frame == loginAt + 7) ScriptKey(VK_RETURN, false);
}

int RunClientAgainst(const LoginScript& script) {
    // The server ends with this scope: it must not outlive the client's process.
    LoginServerProcess server;
    if (!server.Start(script)) ScriptFail("the stand-in server did not start");
    GetLoginClient().SetServerNumbers(server.serverNumber(), server.serverNumber());
    return RunClient();
}
