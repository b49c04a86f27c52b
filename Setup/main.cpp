// The setup program shows a real window; without a display it says so and ends
// rather than waiting invisibly (BRENMOOR_BACKEND=headless still runs it headless).
#include "Setup/Setup.h"

#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
    plat::UseBackend(plat::Backend::Sdl);
    const char* forced = std::getenv("BRENMOOR_BACKEND");
    const bool headlessAsked = forced && std::strcmp(forced, "headless") == 0;
    if (!headlessAsked && plat::ActiveBackend() != plat::Backend::Sdl) {
        std::fprintf(stderr, "setup: no display to show the dialog on\n");
        return 1;
    }
    return SetupMain(nullptr);
}
