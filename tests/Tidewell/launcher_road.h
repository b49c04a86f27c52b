#pragma once
// The real launcher under X driven with the mouse to its Play, and the
// client's window that Play opens: the start of the roads of the launcher's
// X tests. The test program is built with VORNHAL_PROGRAM, the launcher's path.

#include "login_testdir.h"
#include "x_road.h"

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
