#pragma once
// The real launcher under X driven with the mouse to its Play, and the
// client's window that Play opens: the start of the roads of the launcher's
// X tests. The test program is built with VORNHAL_PROGRAM (the launcher),
// BUILD_FOLDER and SAMPLE_GAME_MAKE (make.sh of the sample folder).

#include "login_testdir.h"
#include "x_display.h"
#include "x_road.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Starts the launcher under X in the folder and drives it with the mouse: the
// account dialog's button leads to the main dialog, Connect runs an update
// against the server (which brings the file `arrives`, when one is named),
// Play starts the client. The launcher's standard error goes to stderr.txt of
// the folder. `skipped` tells that the program has no SDL2 backend.
void DriveLauncherToPlay(LoginTestFolder& dir, Reaper& launcher, bool& skipped, const char* arrives = "Leeme.txt");

// The launcher driven to Play (see DriveLauncherToPlay), then the client's
// window that Play opens, and the client's process.
void PlayUntilTheClientShows(LoginTestFolder& dir, const char* arrives, Reaper& launcher, Reaper& client,
                             std::string& window, bool& skipped);

// The start of a person's road from Play on the sample folder: the folder
// made, the stand-in servers started (the game server too, when asked), a
// private X server, the launcher driven to Play and the client's window
// shown; the road's screenshots go to the build's test-artefacts/<shots>.
// Members end in reverse order: the client and the launcher before the X
// server, the servers and the folder last.
struct RoadFromPlay {
    LoginTestFolder dir;
    StandInServers servers;
    std::optional<PrivateXDisplay> display;
    Reaper launcher, client;
    std::optional<ScreenLayouts> layouts;
    std::optional<XRoad> road;
    // Called with the game folder once it is made, before anything starts in it.
    std::function<void(const std::filesystem::path&)> madeFolder;

    // Fails the test, or sets `skipped` when the program has no SDL2 backend.
    void Start(bool withGameServer, const char* shots, bool& skipped);
    // What the client and the servers said, for failure messages.
    std::string Log() const;
};
