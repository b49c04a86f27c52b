// The modal object windows state (game_status AUX_LOOP): its callbacks, the
// table of window types, opening, replacing and closing a window, the chat
// strip (window 12) and the empty framed window of the types not built yet.

#include <cstdio>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameplayHooks.h"
#include "client/windows/WindowsHooks.h"
#include "client/gameplay/Relations.h"
#include "client/services/GameStatus.h"
#include "client/world/StateLoop.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPing.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/MenuScreen.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameActions.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/ObjectRows.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemDescription.h"
#include "client/windows/MessageWin.h"
#include "platform/input.h"

DWORD AuxWindowType = 0;
BYTE EndAuxLoopFlag = 0;
int AuxSavedInterfaceMode = 0;

namespace {

// -- One screen: the type whose init ran and whose exit has not (0 none) --
// The exit step always goes to the window that was set up, whichever type
// AuxWindowType names by then (CloseAuxWindow clears it at once, so that the
// network's replies see no window open).
DWORD OpenAuxType = 0;
// -- One screen: the world-drawing flag as the state took it --
BYTE RoomWasRunning = 0;

// -- One screen: the world-drawing flag as the state took it, held from the
// first opening until EndAuxLoop gives it back --
bool HoldingRoom = false;

}  // namespace

AuxWindowSteps AuxWindowTable[kAuxWindowTypeCount] = {
    {InitTradeWindow, FrameTradeWindow, EndTradeWindow},                // 4
    {InitBankWindow, FrameBankWindow, EndBankWindow},                   // 5
    {InitShopWindow, FrameShopWindow, EndShopWindow},                   // 6
    {InitClanCreateWindow, FrameClanCreateWindow, EndClanCreateWindow}, // 7
    {InitClanInfoWindow, FrameClanInfoWindow, EndClanInfoWindow},       // 8
    {InitClanInviteWindow, FrameClanInviteWindow, EndClanInviteWindow}, // 9
    {InitMultiBetWindow, FrameMultiBetWindow, EndMultiBetWindow},       // 10
    {InitLevelUpWindow, FrameLevelUpWindow, EndLevelUpWindow},          // 11
    {InitAgendaWindow, FrameAgendaWindow, EndAgendaWindow},             // 12
    {InitSupplyWindow, FrameSupplyWindow, EndSupplyWindow},             // 13
};

namespace {

void RunInit(DWORD type) {
    const AuxWindowSteps* steps = GetAuxWindowSteps(type);
    if (!steps) {
        ClientDebugLog("Modal window type %u has no window", static_cast<unsigned>(type));
        return;
    }
    OpenAuxType = type;
    steps->init();
}

void RunExit() {
    const DWORD type = OpenAuxType;
    OpenAuxType = 0;
    if (const AuxWindowSteps* steps = GetAuxWindowSteps(type)) steps->exit();
}

// The room stops being drawn; the state remembers whether it was.
void StopDrawingRoom() {
    if (!HoldingRoom) RoomWasRunning = RoomRunning;
    HoldingRoom = true;
    RoomRunning = 0;
}

// After lost surfaces (restored by the nested world frame): the background's
// pixels and the strip's lines are put back.
void RestoreAuxSurfaces() {
    if (MenuBackground) MenuBackground->Restore();
    if (WindowRec* strip = FindWin(kAuxChatWin); strip && strip->listBoxes) {
        ListBoxInvalidateAll(strip->listBoxes);
        RenderListBox(strip->listBoxes, 0);
    }
}

}  // namespace

const AuxWindowSteps* GetAuxWindowSteps(DWORD type) {
    if (type < kFirstAuxWindowType || type >= kFirstAuxWindowType + kAuxWindowTypeCount) return nullptr;
    const AuxWindowSteps& steps = AuxWindowTable[type - kFirstAuxWindowType];
    return steps.init && steps.frame && steps.exit ? &steps : nullptr;
}

bool AuxChatStripRect(DWORD type, int& x, int& y, int& width, int& height) {
    switch (type) {
    case 4:
    case 10: x = 18, y = 385, width = 617, height = 78; return true;
    case 5: x = 18, y = 387, width = 617, height = 74; return true;
    case 6: x = 158, y = 386, width = 477, height = 78; return true;
    case 9:
    case 12: x = 160, y = 377, width = 450, height = 78; return true;
    case 13: x = 154, y = 386, width = 481, height = 78; return true;
    default: return false;
    }
}

// ---- Opening, replacing, closing --------------------------------------------------------

void OpenAuxWindow(DWORD type) {
    // One window replaces another: the state goes on with the new type's init.
    if (game_status == AUX_LOOP) RunInit(type);
    EndWorldLoop = 1;
    if (WindowsGame.endMenu) WindowsGame.endMenu();
    StopDrawingRoom();
    game_status = AUX_LOOP;
    AuxWindowType = type;
}

void OpenLevelUpWindow() {
    CloseCurrentAuxWindow();
    OpenAuxWindow(11);
}

void CloseCurrentAuxWindow() {
    // A window closed this frame still waits for its exit (EndAuxLoop): it
    // runs now, before the new window makes its strip, which it would close.
    if (game_status != AUX_LOOP && !OpenAuxType) return;
    FreeMenuBackground();
    RunExit();
}

void CreateAuxWindow(DWORD type) {
    int x, y, width, height;
    if (!AuxChatStripRect(type, x, y, width, height)) return;
    if (WindowRec* old = FindWin(kAuxChatWin)) CloseWin(old);
    WindowDesc* desc = NewWindowDesc(kAuxChatWin, x, y, width, height, GameWinEvent);
    // Shown by the type's init; when the shop's init ran before its strip
    // existed (it replaced another window), shown now.
    desc->hidden = OpenAuxType == type && game_status == AUX_LOOP ? 0 : 1;
    WindowRec* win = CreateWin(desc, nullptr);
    if (!win) return;
    auto* list = new ListBoxDesc{};
    const BitmapFont* font = FontOf(1);
    list->kind = 2;
    list->type = 1;
    list->font = 1;
    list->lineHeight = static_cast<WORD>((font ? font->lineHeight : 0) + 1);
    list->width = static_cast<WORD>(width);
    list->height = static_cast<WORD>(height);
    list->maxItems = kChatWinLines;
    CreateListBox(win, list);
}

void CloseAuxWindow() {
    EndAuxLoopFlag = 1;
    AuxWindowType = AUXWIN_NONE;
    game_status = BRENMOOR;
}

void ResetInterfaceForModal() {
    EndAuxLoopFlag = 0;
    MenuBackground = nullptr;
    SetBusyCursor(0);
    AuxSavedInterfaceMode = InterfaceMode;
    InterfaceMode = 3;
    SetMouseCursor(0, 0, 0);
}

// ---- The state's callbacks ---------------------------------------------------------------

int InitAuxLoop() {
    ClientDebugLog("Entering the modal window type %u", static_cast<unsigned>(AuxWindowType));
    StopDrawingRoom();
    CancelCamping();
    SetBusyCursor(1);
    ResetInterfaceForModal();
    SendStaticPosition();
    StopClientAction();
    CloseHudPanels();
    CloseAmountWindows();
    for (DWORD id : {DWORD{kClanQuestionWin}, DWORD{kHotZoneWin}})
        if (WindowRec* win = FindWin(id)) CloseWin(win);
    CloseGameInvitations();
    CloseMessageWins();
    RunInit(AuxWindowType);
    SetBusyCursor(0);
    return 1;
}

int FrameAuxLoop() {
    const bool restoring = SurfacesLost && AppActive;
    WorldFrameEmbedded = 1;
    if (StateLoop.mainWorldFrame) StateLoop.mainWorldFrame();
    WorldFrameEmbedded = 0;
    if (restoring) RestoreAuxSurfaces();
    // The room is not drawn under the window, but its last frame left its
    // depth: the window's translucent frames would fail the depth test where
    // the room's figures stood.
    Video3D.ClearZBuffer(1.0f);
    BlitWindowImage(MenuBackground, 0, 0, 0);
    HoveredObjectId = 0;
    const int describeX = AuxWindowType == AUXWIN_TRADE || AuxWindowType == AUXWIN_BET ? 29 : 76;
    if (const AuxWindowSteps* steps = GetAuxWindowSteps(AuxWindowType); steps && OpenAuxType == AuxWindowType) {
        steps->frame();
    } else if (!EndAuxLoopFlag) {
        // No window to show or to close: the player is not left in the state.
        ClientDebugLog("Modal window type %u has no window: back to the world", static_cast<unsigned>(AuxWindowType));
        CloseAuxWindow();
    }
    if (HoveredObjectId) DescribeItem(HoveredObjectId, describeX, 308, 0);
    ApplyFKeyMacro();
    UpdatePingDisplay(0);
    DrawMouseCursor();
    UpdateNetState();
    return EndAuxLoopFlag ? 0 : 1;
}

int EndAuxLoop() {
    FreeMenuBackground();
    CloseAmountWindows();
    CloseGameInvitations();
    if (WindowRec* win = FindWin(kClanQuestionWin)) CloseWin(win);
    RunExit();
    InterfaceAction = IA_NONE;
    MouseState.LeftDown = MouseState.LeftClick = 0;
    MouseState.RightDown = MouseState.RightClick = 0;
    InterfaceMode = AuxSavedInterfaceMode;
    // The chat line keeps what was typed into the window's line.
    char typed[kInputLineSize];
    std::snprintf(typed, sizeof typed, "%s", InputLine.text);
    GameInput.SetFocus(IsInMultiChat() ? 2 : 1, 1);
    if (typed[0]) SetInputText(typed);
    RefreshCharacterSheet();
    SetBusyCursor(0);
    if (HoldingRoom) RoomRunning = RoomWasRunning;
    HoldingRoom = false;
    ClientDebugLog("Left the modal windows for game_status %d", static_cast<int>(game_status));
    return 1;
}

// ---- The empty framed window -------------------------------------------------------------

namespace {

constexpr int kEmptyX = 60, kEmptyY = 40, kEmptyWidth = 520, kEmptyHeight = 320;

}  // namespace

void FrameEmptyAuxWindow() {
    if (BackBlock && BackBlock->surface) FillRect(BackBlock->surface, 0, 0, 640, 480, 0);
    DrawFrame(kEmptyX, kEmptyY, kEmptyWidth, kEmptyHeight, 96, 72, 40, 0, 2);
    DrawFrame(kEmptyX + 3, kEmptyY + 3, kEmptyWidth - 6, kEmptyHeight - 6, 28, 22, 16, 0, 2);
    const char* title = (AuxWindowType == AUXWIN_BANK || AuxWindowType == AUXWIN_SUPPLY) ? SupplyWinTitle : "";
    if (title[0] && BackBlock) {
        UseFontOwnColours(9, title);
        PrintFontText(9, BackBlock, kEmptyX + 16, kEmptyY + 12, title, 1, 0);
    }
    ProcessWinMouse();
    if (IsTextInputActive()) DrawTextInput(0);
    DrawButtons();
    UpdateButtonsHover(1);
    if (MenuLeftPressed()) {
        MouseState.LeftClick = 0;
        if (HoveredButton == 0) return CloseAuxWindow();
    }
    if (!ConsoleOpen && KeyHit[VK_ESCAPE]) {
        KeyHit[VK_ESCAPE] = 0;
        CloseAuxWindow();
    }
}

