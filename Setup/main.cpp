// The setup program shows a real window; without a display it says so and ends
// rather than waiting invisibly (BRENMOOR_BACKEND=headless still runs it headless).
#include "Setup/Setup.h"

#include "platform/backend.h"

#include <cstdio>

int main() {
    if (!plat::UseDisplayBackend()) {
        std::fprintf(stderr, "setup: no display to show the dialog on\n");
        return 1;
    }
    return SetupMain(nullptr);
}
