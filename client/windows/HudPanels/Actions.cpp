// What the HUD panels' buttons do, and the side windows closed and reopened
// around the main world's frame loop.

#include <strings.h>

#include <cstdio>

#include "client/frontend/Menu.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameSound.h"
#include "client/gameplay/Panels.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameNetwork.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ListWindows.h"

namespace {

// The action a button chooses; a second press on the button of the action
// pending leaves it.
void ChooseAction(InterfaceActionKind pending, InterfaceActionKind action) {
    InterfaceAction = pending == action ? IA_NONE : action;
}

void MainBarClick(int button) {
    const InterfaceActionKind pending = InterfaceAction;
    InterfaceAction = IA_NONE;
    switch (button) {
    case 0: OpenPanel(2); break;
    case 1: OpenPanel(3); break;
    case 2: ChooseAction(pending, IA_FIGHT); break;
    case 3: ChooseAction(pending, IA_ACT); break;
    case 4: ChooseAction(pending, IA_EXAMINE); break;
    case 5: OpenPanel(4); break;
    case 6: SetClientBusy(3); break;
    case kInventoryButton: ToggleInventoryPanel(); break;
    case kRoomLabelButton: TogglePlayerListWin(); break;
    default: break;
    }
}

// The talk, trade and clan menus choose the action's option, then close.
void MenuClick(int panel, SlidePanel* p, int button) {
    InterfaceAction = panel == 2 ? IA_CHAT : panel == 3 ? IA_DEAL : IA_CLAN;
    if (panel == 3) {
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
    p->settled = 0;
    p->open = 0;
}

void BoardBarClick(SlidePanel* p, int button) {
    switch (button) {
    case 0:
        p->open = 0;
        ADQuit = 1;
        SendADQuit();
        break;
    case 1: RequestNewGameAD(); break;
    case 2: TurnBoardAD(); break;
    case 3: RequestUndoAD(); break;
    case 4: RequestRedoAD(); break;
    case 5: OpenPanel(7, 1); break;
    case 6: OpenPanel(7, 2); break;
    default: break;
    }
}

void CardBarClick(SlidePanel* p, int button) {
    switch (button) {
    case 0:
        p->open = 0;
        if (MusGame.MusHost)
            SendMusQuit(MusGame.MusHostId);
        else
            SendMusRequestQuit();
        MusTable.MusLeaveTable = 1;
        break;
    case 1: MusGame.MusHost ? RequestDealMus() : SendMusAskCards(); break;
    case 2: MusGame.MusHost ? NewHandMus() : SendMusAskNewGame(); break;
    case 3:
    case 4: MusTable.QuieroDescartarme ? CancelDiscardMus() : RequestDiscardMus(); break;
    case 5: RequestShowCardsMus(); break;
    case 6: RequestGivePotMus(); break;
    case 7: OpenPanel(7, 1); break;
    case 8: OpenPanel(7, 2); break;
    default: break;
    }
}

// The slot file of the mini-game being played, false for no mini-game.
bool SlotFile(char (&file)[64]) {
    static const char* const kFolders[5] = {nullptr, "Ajedrez", "Damas", "Mus", "Poker"};
    if (MiniGameKind < 1 || MiniGameKind > 4) return false;
    std::snprintf(file, sizeof file, "Partidas\\%s\\slot%d.game", kFolders[MiniGameKind], SelectedSaveSlot & 7);
    return true;
}

void SaveLoadClick(SlidePanel* p, int button) {
    if (button == 0 || button == 4) {
        p->open = 0;
    } else if (button == 2) {
        char file[64];
        const bool board = MiniGameKind == 1 || MiniGameKind == 2;
        if (SlotFile(file)) {
            if (p->mode == 1) board ? SaveGameAD(file) : SaveGameMus(file);
            if (p->mode == 2) board ? LoadGameAD(file) : LoadGameMus(file);
        }
        p->open = 0;
    } else if (button >= 6 && button <= 13) {
        SelectedSaveSlot = static_cast<BYTE>(button - 6);
        if (p->mode == 2) {
            // An empty slot's label reads text 790: nothing to load.
            const CheckButton& label = p->buttons[SelectedSaveSlot + 14];
            const bool empty = label.text.Text() && strcasecmp(label.text.Text(), GetText(790)) == 0;
            p->buttons[2].state = empty ? 2 : 0;
        }
    }
}

}  // namespace

void HudBarButtonClick() {
    SlidePanel* p = CurrentPanel;
    const int panel = CurrentPanelNumber;
    if (!p || p->current < 0 || p->current >= p->buttonCount) return;
    const int button = p->current;
    switch (panel) {
    case 1: MainBarClick(button); break;
    case 2:
    case 3:
    case 4: MenuClick(panel, p, button); break;
    case 5: BoardBarClick(p, button); break;
    case 6: CardBarClick(p, button); break;
    case 7: SaveLoadClick(p, button); break;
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
    InventoryPanelOpen = PlayerListOpen = EquipmentPanelOpen = 0;
    for (DWORD id = 2; id <= 69; ++id)
        if (WindowRec* w = FindWin(id)) CloseWin(w);
}

void CloseHudWindows() { CloseGameWindows(); }
