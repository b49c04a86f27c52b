// What the HUD panels' buttons do, and the side windows closed and reopened
// around the main world's frame loop.

#include <cstdio>

#include "client/windows/MenuButtons.h"
#include "client/windows/GameSound.h"
#include "client/net/GameNetwork.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ListWindows.h"
#include "client/windows/WindowsHooks.h"

namespace {

// Turns a click on a HUD panel's current button into its effect, and closes, hides or brings back
// the side windows around the main world's frame loop. HudBarButtonClick reads CurrentPanel and
// CurrentPanelNumber and hands the button to the main bar, to the menu code or to a WindowsGame
// hook that may be null. The main bar and the menus leave a chosen action in InterfaceAction and
// ActionOption instead of carrying it out. CloseHudPanels and ReopenHudPanels work from the three
// open flags and do nothing while panel 1 is not shown.
void OpenHudPanel(DWORD n) {
    if (WindowsGame.openPanel) WindowsGame.openPanel(n, 0);
}

// The action a button chooses; a second press on the button of the action
// pending leaves it.
void ChooseAction(InterfaceActionKind pending, InterfaceActionKind action) {
    InterfaceAction = pending == action ? IA_NONE : action;
}

void MainBarClick(int button) {
    // The old action is kept before the reset because ChooseAction needs it to tell a second
    // press: with IA_FIGHT pending, button 2 gives IA_NONE and button 3 gives IA_ACT. Buttons that
    // choose no action drop the pending one.
    const InterfaceActionKind pending = InterfaceAction;
    InterfaceAction = IA_NONE;
    switch (button) {
    case 0: OpenHudPanel(2); break;
    case 1: OpenHudPanel(3); break;
    case 2: ChooseAction(pending, IA_FIGHT); break;
    case 3: ChooseAction(pending, IA_ACT); break;
    case 4: ChooseAction(pending, IA_EXAMINE); break;
    case 5: OpenHudPanel(4); break;
    case 6: SetClientBusy(3); break;
    case kInventoryButton: ToggleInventoryPanel(); break;
    case kRoomLabelButton: TogglePlayerListWin(); break;
    default: break;
    }
}

// The talk, trade and clan menus choose the action's option, then close.
void MenuClick(int panel, SlidePanel* p, int button) {
    // Set first for the plain case; the branches below go back to IA_NONE when the button leads
    // elsewhere or the player does not qualify.
    InterfaceAction = panel == 2 ? IA_CHAT : panel == 3 ? IA_DEAL : IA_CLAN;
    if (panel == 3) {
        // Here button 0 is an option too (plain deal), so this test must come before the one for
        // button 0.
        ActionOption = button;
    } else if (button == 0) {
        InterfaceAction = IA_NONE;
        SetClientBusy(panel == 2 ? 5 : 1);
    } else if (panel == 2) {
        ActionOption = button;
    } else if (button == 1) {
        // Only the clan's leader invites.
        if (ClientLeadership() == -1.0f) {
            ActionOption = 1;
        } else {
            InterfaceAction = IA_NONE;
            ChatPrintf(0, "%s", GetText(254));
        }
    } else if (ClientClanId()) {
        ActionOption = 2;
    } else {
        ChatPrintf(6, "%s", GetText(464));
        InterfaceAction = IA_NONE;
    }
    // Cleared together with open, so the buttons no longer react while the run time closes the
    // panel.
    p->settled = 0;
    p->open = 0;
}

}  // namespace

void HudBarButtonClick() {
    SlidePanel* p = CurrentPanel;
    const int panel = CurrentPanelNumber;
    // current is -1 with no button under the pointer.
    if (!p || p->current < 0 || p->current >= p->buttonCount) return;
    const int button = p->current;
    switch (panel) {
    case 1: MainBarClick(button); break;
    case 2:
    case 3:
    case 4: MenuClick(panel, p, button); break;
    case 5:
        if (WindowsGame.boardBarClick) WindowsGame.boardBarClick(p, button);
        break;
    case 6:
        if (WindowsGame.cardBarClick) WindowsGame.cardBarClick(p, button);
        break;
    case 7:
        if (WindowsGame.saveLoadClick) WindowsGame.saveLoadClick(p, button);
        break;
    // An unknown panel number leaves without the click sound; a known one plays it even when its
    // hook is null.
    default: return;
    }
    if (MenuClickSample) PlayMenuSample(MenuClickSample);
}

namespace {

bool MainBarShown() { return SlidePanels[1] && SlidePanels[1]->shown; }

void SetWinHidden(DWORD id, BYTE hidden) {
    if (WindowRec* w = FindWin(id)) w->desc.hidden = hidden;
}

}  // namespace

void CloseHudPanels() {
    if (!MainBarShown()) return;
    if (EquipmentPanelOpen) CloseEquipmentPanel();
    if (InventoryPanelOpen) CloseInventoryPanel();
    if (PlayerListOpen) {
        // The bar's right image hangs below the open player list, so it returns to its home place
        // with the list.
        PanelImage& bar = SlidePanels[1]->images[kRightBarImage];
        bar.y = bar.homeY;
        ClosePlayerListWin();
        PlayerListOpen = 0;
    }
}

void ReopenHudPanels() {
    if (!MainBarShown()) return;
    if (EquipmentPanelOpen) OpenEquipmentPanel();
    if (InventoryPanelOpen) OpenInventoryPanel();
    if (PlayerListOpen) {
        // 210 repeats kPlayerListHeight of SidePanels.cpp, and the two must stay equal.
        SlidePanels[1]->images[kRightBarImage].y = SlidePanels[1]->height + 210;
        OpenPlayerListWin();
    }
}

void HideWorldHud() {
    CloseHudPanels();
    if (game_status != COMBATE) SetWinHidden(kChatWin, 1);
    SetWinHidden(kMultiChatWin, 1);
}

void ShowWorldHud() {
    ReopenHudPanels();
    SetWinHidden(kChatWin, 0);
    SetWinHidden(kMultiChatWin, 0);
}

void CloseGameWindows() {
    CloseHudPanels();
    MultiChatListBox = MultiChatUserListBox = nullptr;
    // CloseHudPanels returns early when the bar is not shown, so the flags are cleared here in
    // either case.
    InventoryPanelOpen = PlayerListOpen = EquipmentPanelOpen = 0;
    for (DWORD id = 2; id <= 69; ++id)
        if (WindowRec* w = FindWin(id)) CloseWin(w);
}

void CloseHudWindows() { CloseGameWindows(); }
