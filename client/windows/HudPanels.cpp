// HUD panels. Seams: the panels come with the world; windows 2 and 10 are real.

#include "client/windows/HudPanels.h"

#include "client/toolkit/CustomWin.h"

namespace {
void SetHidden(DWORD id, BYTE hidden) {
    if (WindowRec* win = FindWin(id)) win->desc.hidden = hidden;
}
}  // namespace

void ShowWorldHud() {
    SetHidden(2, 0);
    SetHidden(10, 0);
}

void HideWorldHud(bool keepChat) {
    if (!keepChat) SetHidden(2, 1);
    SetHidden(10, 1);
}

// Seams: the HUD's panels come with the world's interface.
void BuildHud() {}
void FreeHud() {}
void CloseHudWindows() {}
void RestoreHudSurfaces() {}
void GameWindowsFrame() {}
void DrawStatusIcons() {}
