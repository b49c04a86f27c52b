// The launcher shows real windows; its command line is its arguments joined by spaces.
#include "Tidewell/Launcher.h"

#include "platform/backend.h"

#include <string>

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    plat::UseBackend(plat::Backend::Sdl);
    return LauncherMain(nullptr, commandLine.c_str());
}
