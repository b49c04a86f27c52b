// The launcher shows real windows; its command line is its arguments joined by
// spaces. Without a display it says so and ends rather than waiting invisibly
// (BRENMOOR_BACKEND=headless still runs it headless); the self-install mode
// needs no display.
#include "Tidewell/Launcher.h"

#include "platform/backend.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    if (!plat::UseDisplayBackend() && !IsSelfInstallCommand(commandLine.c_str())) {
        std::fprintf(stderr, "Vornhal: no display to show the dialogs on\n");
        return 1;
    }
    return LauncherMain(nullptr, commandLine.c_str());
}
