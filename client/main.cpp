// The game client hands over to the engine's WinMain, which runs the kernel's
// start-up, state loop and shutdown. It shows a real window; without a display
// it says so and ends (BRENMOOR_BACKEND=headless runs it without one). Its
// command line is its arguments joined by spaces.
#include "client/kernel/Brenmoor.h"

#include "platform/backend.h"
#include "platform/window.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    if (!plat::UseDisplayBackend()) {
        std::fprintf(stderr, "Brenmoorclient: no display to show the game on\n");
        return 1;
    }
    InstallGameEntryPoints();
    return WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
