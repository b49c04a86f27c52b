#pragma once
// The hot-zone window (40): who takes part in a shared activity of the room,
// and the join button. Until it is built this module holds what the game
// windows' handler calls, each marked below.

#include "platform/types.h"

struct WindowRec;

// The window's own drawing each frame (the counter, the capacity, the join bar).
// Seam (owner: HotZoneWin): does nothing.
void DrawHotZoneWin(WindowRec* window);
// The window is destroyed: its line array is freed.
// Seam (owner: HotZoneWin): does nothing.
void FreeHotZoneLines(WindowRec* window);
// The join button: the client joins the hot zone on the chosen line.
// Seam (owner: HotZoneWin): does nothing.
void JoinChosenHotZone(WindowRec* window);
struct ActionZone;
// Opens the hot-zone window (40) with the members of a hot zone.
// Seam (owner: HotZoneWin): does nothing.
void OpenHotZoneWin(ActionZone* zone);
