// HUD panels: windows 2 and 10 are real; the panels come with the world; each placeholder is marked as a seam.

#include "client/windows/HudPanels.h"

#include <cctype>
#include <cstdio>

#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkPackets.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/GameWinId.h"

namespace {
void SetHidden(DWORD id, BYTE hidden) {
    if (WindowRec* win = FindWin(id)) win->desc.hidden = hidden;
}
}  // namespace

void ShowWorldHud() {
    SetHidden(kChatWin, 0);
    SetHidden(kMultiChatWin, 0);
}

void HideWorldHud(bool keepChat) {
    if (!keepChat) SetHidden(kChatWin, 1);
    SetHidden(kMultiChatWin, 1);
}

// The HUD's panels come with the world's interface.
void BuildHud() {}
int HudPanelHeight(int) { return 0; }
void FreeHud() {}
void CloseHudWindows() {}
void RestoreHudSurfaces() {}
void GameWindowsFrame() {}

const char* BuildRoomTitle(const NetRoom* room) {
    static char title[128];
    if (!room) return "(NULL)";
    const char* name = room->info && room->info->name ? room->info->name : "";
    std::snprintf(title, sizeof title, "%s", name[0] ? name : GetText(266));
    for (char* c = title; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return title;
}
void UpdateRoomTitle() {}
int RoomPlayerCount = 0;
void UpdateRoomCompanyIcon(BYTE entered) { RoomPlayerCount += entered ? 1 : -1; }

void ToggleEquipmentPanel() {}
const char* RoomName() { return BuildRoomTitle(ActiveNetRoom); }

// ---- The slide-out panels' records ----
SlidePanel* SlidePanels[kSlidePanelCount] = {};
BYTE InventoryPanelOpen = 0;
BYTE EquipmentPanelOpen = 0;

namespace {
void SetBarButtonState(int panel, int n, BYTE state) {
    if (panel < 1 || panel >= kSlidePanelCount) return;
    SlidePanel* p = SlidePanels[panel];
    if (!p || !p->buttons || n < 0 || n >= p->buttonCount) return;
    p->buttons[n].state = state;
}
}  // namespace

void SetBarButtonNormal(int panel, int n) { SetBarButtonState(panel, n, 0); }
void ResetBarButton(int panel, int n) { SetBarButtonState(panel, n, 0); }
void SetBarButtonDisabled(int panel, int n) { SetBarButtonState(panel, n, 2); }
void SetBarButtonLit(int panel, int n) { SetBarButtonState(panel, n, 3); }
void HudBarButtonClick() {}
void CloseHudPanels() {}
void ReopenHudPanels() {}
void PushChatBelowPanels() {}
