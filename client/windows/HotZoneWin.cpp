// Placeholder bodies, replaced as the hot-zone window is built.

#include "client/windows/HotZoneWin.h"

void DrawHotZoneWin(WindowRec*) {}
void FreeHotZoneLines(WindowRec*) {}
void JoinChosenHotZone(WindowRec*) {}
void OpenHotZoneWin(ActionZone*) {}
