// The game client hands over to the engine's WinMain, which runs the kernel's
// start-up, state loop and shutdown. It shows a real window; without a display
// it says so and ends (BRENMOOR_BACKEND=headless runs it without one). Its
// command line is its arguments joined by spaces.
#include "client/kernel/Brenmoor.h"

#include "platform/backend.h"
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// BRENMOOR_EXIT_AFTER_FIRST_FRAME=1 ends the program at once when the main
// menu's first frame has been presented: start-up benchmarks time the whole
// process from outside.
StateFunc MenuFrame = nullptr;

int MenuFrameThenExit() {
    static bool shown = false;
    if (shown) {  // the loop presented the frame before this one
        std::fflush(nullptr);
        std::_Exit(0);
    }
    shown = true;
    return MenuFrame();
}

}  // namespace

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
    if (const char* exit = std::getenv("BRENMOOR_EXIT_AFTER_FIRST_FRAME"); exit && std::strcmp(exit, "1") == 0) {
        MenuFrame = GameScreens[MENU].frame;
        if (MenuFrame) GameScreens[MENU].frame = MenuFrameThenExit;
    }
    return WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
