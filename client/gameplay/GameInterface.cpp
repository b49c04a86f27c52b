// The world interface's state, its frame, the movement mode, the level texts,
// the hover cursor and the world's hotkeys. Picking and the click detector are
// in GameInterface/Picking.cpp, what a click does in Clicks.cpp, the hot zones
// in HotZones.cpp.

#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameInterface/internal.h"

#include <cstdio>

#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameObjects.h"
#include "client/gameplay/Panels.h"
#include "client/services/settings.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkNPC.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/windows/MessageWin.h"
#include "client/windows/ObjectRows.h"
#include "client/windows/TextWindows.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "platform/byteorder.h"
#include "platform/input.h"

// Runs the world interface once per frame and decides how clicks, movement and keys are
// understood. UpdateGameInterface first gives way to a multi-chat, the console or a modal window,
// and otherwise hands the frame to the code for InterfaceMode. Picking leaves its results in
// shared globals such as PickedEntity, PickedDoorId and HoverAnimated, which ChooseHoverCursor
// turns into a cursor. ProcessWorldHotkeys sets InterfaceAction, which also affects that cursor.
// Keys are consumed by clearing their KeyHit entry, so whichever handler runs first takes the key.
int InterfaceMode = 1;
InterfaceActionKind InterfaceAction = IA_NONE;
int ActionOption = 0;
int LastInterfaceMode = 1;
ENTITY* PickedEntity = nullptr;
BYTE PickedDoorId = 0;
BYTE HoverAnimated = 0;
ClickDetectorState ClickDetector;
int LastPickKind = PICK_NONE;
DWORD InterfaceClicks = 0;
BLOCK* HotZoneLabel = nullptr;
char LevelDifferenceText[256] = {};

namespace {

// Byte offsets into the ClientCharacter record. The health values and the speed flag are read as
// 32 bits, the capacity as 16. Offset 274 is not a multiple of four, so these go through the plat
// loaders rather than a pointer cast.
constexpr std::size_t kMaxHealthAt = 52, kHealthAt = 56, kSpeedFlagAt = 274, kCapacityAt = 334;
constexpr int kTopBarHeight = 28;

void DrawOpenPanels() {
    DrawPanels();
}

}  // namespace

void UpdateGameInterface() {
    if (InterfaceMode != LastInterfaceMode) {
        LastInterfaceMode = InterfaceMode;
        // Without this, a button pressed in the old mode would act again in the new one.
        MouseState.LeftClick = MouseState.LeftDown = MouseState.RightClick = MouseState.RightDown = 0;
        SetMouseCursor(0, 0, 0);
    }
    // Hover text and label last one frame; they are dropped before the early returns so that none
    // stays on screen under a chat or modal window.
    SetHoverText(nullptr);
    FreeHotZoneLabel();
    if (IsInMultiChat()) {
        DrawOpenPanels();
        SetMouseCursor(0, 0, 0);
        if (KeyHit[VK_TAB]) {
            KeyHit[VK_TAB] = 0;
            // Focus alternates between 1 and 2; from any other value it goes to 1.
            GameInput.SetFocus(GameInput.GetFocus() == 1 ? 2 : 1, 1);
        }
        if (KeyHit[VK_ESCAPE]) {
            KeyHit[VK_ESCAPE] = 0;
            CloseMultiChat();
        }
        return;
    }
    // Panels are still drawn, but no picking runs, so the room does not react behind the window.
    if (ConsoleOpen || ModalWin) {
        DrawOpenPanels();
        SetMouseCursor(0, 0, 0);
        return;
    }
    // Mode 3 has no case and does nothing here.
    switch (InterfaceMode) {
    case 1:
        UpdateMousePicking();
        DrawOpenPanels();
        break;
    case 2: UpdatePanels(); break;
    case 4: UpdateInputAD(); break;
    case 5: UpdateInputMus(); break;
    default: break;
    }
}

BYTE IsOverTopBar() {
    // Rows 0 to 27 count as the bar. A hit has a side effect: it changes the mode, and the next
    // UpdateGameInterface then clears the buttons if the mode is new to it.
    if (BusyCursor || MouseState.Y >= kTopBarHeight) return 0;
    InterfaceMode = 2;
    return 1;
}

bool IsPlayerBelowHalfHealth(const ENTITY* entity) {
    if (!entity || entity != ClientEntity) return false;
    // Integer halving rounds down: with a maximum of 101 the limit is 50, so 50 passes and 49 is
    // below half.
    return plat::LoadU32(ClientCharacter + kHealthAt) < plat::LoadU32(ClientCharacter + kMaxHealthAt) / 2;
}

WORD GetPlayerMoveMode(BYTE requested, int pickKind, int lastPickKind) {
    const bool speed = plat::LoadU32(ClientCharacter + kSpeedFlagAt) != 0;
    const bool say = pickKind != lastPickKind;
    const auto warn = [say](int text) {
        if (say) ChatPrintf(0, "%s", GetText(text));
    };
    // Low health is tested first and outranks load and speed.
    if (IsPlayerBelowHalfHealth(ClientEntity)) {
        warn(1013);
        return 31;
    }
    // Called for its effect on CarriedWeight, which is read just below; the order matters.
    GetCarriedWeight();
    // Widened to 64 bits so that neither the sum nor its doubling can wrap.
    const std::uint64_t capacity = std::uint64_t{plat::LoadU16(ClientCharacter + kCapacityAt)} + GetBagBonus();
    const std::uint64_t weight = CarriedWeight;
    // With a capacity of 100, a weight of 100 is free, 150 gives mode 3 with speed or 1 without,
    // and 201 gives 1 with speed or 31 without. Exactly 200 still falls in the middle band.
    if (weight > 2 * capacity) {
        if (speed) {
            warn(1014);
            return 1;
        }
        warn(1015);
        return 31;
    }
    if (weight > capacity) {
        if (speed) return 3;
        warn(1014);
        return 1;
    }
    // Unburdened, speed replaces whatever mode was requested.
    return speed ? 16 : requested;
}

// Passing the same kind twice makes the two compare equal, which silences the warnings.
WORD GetPlayerMoveMode(BYTE requested) { return GetPlayerMoveMode(requested, LastPickKind, LastPickKind); }

char GetLevelDifferenceText(BYTE ownLevel, BYTE otherLevel) {
    // Signed: a lower level gives a negative difference, never a wrapped byte.
    const int d = int{otherLevel} - int{ownLevel};
    int text;
    char letter;
    // Own level 10 against 4 gives -6 and text 371; against 12 it gives 2 and text 376.
    // Neighbouring bands can share a letter, so the letter alone does not identify the text.
    if (d < -5) text = 371, letter = 'f';
    else if (d <= -3) text = 375, letter = 'j';
    else if (d <= -1) text = 374, letter = 'j';
    else if (d == 0) text = 373, letter = 'r';
    else if (d <= 2) text = 376, letter = 'n';
    else if (d <= 5) text = 377, letter = 'n';
    else text = 372, letter = 'd';
    // The text is passed as an argument, so percent signs in it are not interpreted. It stays in
    // the shared buffer until the next call overwrites it.
    std::snprintf(LevelDifferenceText, sizeof LevelDifferenceText, "%s", GetText(text));
    return letter;
}

void ChooseHoverCursor() {
    // The tests run from strongest to weakest and the first match returns. A window that has
    // captured the mouse keeps the plain cursor even when the pointer has left it.
    if (MouseOverWin || MouseCapturedByWin) return SetMouseCursor(0, 0, 0);
    if (InterfaceAction != IA_NONE) {
        const BYTE shape = InterfaceAction == IA_CHAT || InterfaceAction == IA_DEAL ? 17
                           : InterfaceAction == IA_EXAMINE                          ? 15
                                                                                    : 13;
        return SetMouseCursor(shape, HoverAnimated, 0);
    }
    // Actors of kind PLAYERCOM_PLAYER fall through to the door and box tests.
    if (PlayerCom* actor = PickedEntity ? GetPlayerCom(PickedEntity) : nullptr; actor && actor->kind != PLAYERCOM_PLAYER) {
        BYTE shape = 13;
        if (actor->kind == PLAYERCOM_MOB && NpcServiceKind(actor)) shape = NpcHostsAction(actor) ? 14 : 17;
        return SetMouseCursor(shape, HoverAnimated, 0);
    }
    if (PickedDoorId) return HoverAnimated ? SetMouseCursor(2, 1, 0) : SetMouseCursor(0, 0, 0);
    if (!HoveredBox) {
        const float point[2] = {MouseState.FX, MouseState.FY};
        return UpdateZoneEdgeCursor(point);
    }
    const RoomBox* box = HoveredBox;
    // Only the box's first action and its first variable are examined; the matching value is the
    // supply's id. An unknown supply gets shape 16, like one whose type is not 3.
    if (box->actions && box->actionCount && box->actions[0].vars[0] == Var1) {
        const SupplyInfo* supply = GetSupplyInfo(static_cast<WORD>(box->actions[0].values[0]));
        return SetMouseCursor(supply && supply->type == 3 ? 14 : 16, HoverAnimated, 0);
    }
    return HoverAnimated ? SetMouseCursor(13, 1, 0) : SetMouseCursor(0, 0, 0);
}

void ProcessWorldHotkeys() {
    // Returns before any key is consumed, so the hits remain for other handlers.
    if (ConsoleOpen || IsJoinPendingAD() || IsJoinPendingMus()) return;
    const auto hit = [](int key) {
        if (!KeyHit[key]) return false;
        KeyHit[key] = 0;
        return true;
    };
    if (KeyDown[VK_CONTROL]) {
        // On Windows, AltGr arrives as Ctrl with Alt, so typing an AltGr character on 1 or 2 must
        // not toggle a panel.
        const bool alt = KeyDown[VK_MENU] != 0;
        if (!alt && hit('1')) ToggleInventoryPanel();
        if (!alt && hit('2')) TogglePlayerListWin();
        if (hit('G')) SetClientBusy(5, 0);
        if (hit('A')) InterfaceAction = IA_FIGHT;
        if (hit('R')) InterfaceAction = IA_ACT;
        if (hit('E')) InterfaceAction = IA_EXAMINE;
        if (hit('S')) InterfaceAction = IA_CLAN, ActionOption = 2;
        if (hit('O')) SetClientBusy(3);
        if (hit('N')) {
            // The same key closes the window when it is already open.
            if (WindowRec* win = FindWin(kTextFileWin)) {
                CloseWin(win);
            } else {
                // The language file names the file: only a file inside the game folder is opened.
                const char* name = GetText(756);
                if (IsGameFolderName(name)) OpenTextFileWin(name);
                else ClientDebugLog("#dERROR #aText file name refused <%s>", name);
            }
        }
        // The digits do not follow the values sent: Ctrl+6 sends 1 and Ctrl+5 sends 6.
        static constexpr struct {
            int key;
            BYTE desire;
        } kDesires[] = {{'0', 0}, {'6', 1}, {'7', 2}, {'8', 3}, {'9', 4}, {'5', 6}};
        for (const auto& d : kDesires)
            if (hit(d.key)) SendMSG_SETDESIRE(d.desire);
    }
    // Works with or without Ctrl, and returns so that one Escape does a single thing.
    if (hit(VK_ESCAPE)) {
        // Escape first leaves an action chosen on the HUD, as the right button does.
        if (IsInMultiChat()) CloseMultiChat();
        else if (InterfaceAction != IA_NONE) InterfaceAction = IA_NONE;
        else OpenCampWin(GetText(507), GetText(101), "%s", "   ");
        return;
    }
    // When a macro was applied, Tab is left unconsumed in KeyHit.
    if (ApplyFKeyMacro()) return;
    if (IsInMultiChat() && hit(VK_TAB)) GameInput.SetFocus(GameInput.GetFocus() == 1 ? 2 : 1, 1);
}


