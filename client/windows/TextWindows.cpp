// Text windows. Seams: the windows come with the login road.

#include "client/windows/TextWindows.h"

void OpenLicenceTextWin() {}

void ToggleNotesWin() {}
void RebuildServerWins() {}
