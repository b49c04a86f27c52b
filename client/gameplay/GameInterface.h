#pragma once
// The world interface: what lies under the pointer in the room (an actor, a
// door, a room box, the floor), its hover text, marker and cursor, the clicks
// (single, double, right) with their own timing, what a click does by what was
// clicked and by the action chosen with the HUD, the world's Ctrl hotkeys, the
// hot-zone label and joining a hot zone, the movement mode that health and load
// allow, and the level-difference texts. Parts in GameInterface/.

#include "client/windows/ObjectRows.h"  // GetLevelDifferenceText, LevelDifferenceText
#include "client/windows/HudPanels.h"  // InterfaceAction, ActionOption
#include "platform/types.h"

struct ENTITY;
struct BLOCK;
struct PlayerCom;
struct RoomBox;
struct ActionZone;

// Pick kinds and click codes.
enum InterfacePick : int { PICK_NONE = 0, PICK_FLOOR = 1, PICK_DOOR = 2, PICK_ACTOR = 3, PICK_BOX = 4 };
enum InterfaceClick : BYTE { CLICK_NONE = 0, CLICK_SINGLE = 1, CLICK_RIGHT = 2, CLICK_DOUBLE = 3 };
// A single click fires once the button is up and this long has passed since its press.
constexpr DWORD kSingleClickMs = 222;
// The hot-zone label lists at most this many members, whatever the server counts.
constexpr int kMaxHotZoneLabelLines = 32;

// -- One game: reset by ResetMainGameState --
// What the pointer drives: 1 the room, 2 the slide-out panels, 3 a modal
// window state, 4 the board game, 5 the card table.
extern int InterfaceMode;

// -- The program: overwritten every frame by the picking, nothing to free --
// The mode UpdateGameInterface saw last (a change drops the held buttons).
extern int LastInterfaceMode;
// What lies under the pointer this frame: an entity, a door's code (0 none);
// the room box is HoveredBox of the room-box code.
extern ENTITY* PickedEntity;
extern BYTE PickedDoorId;
// Set when what lies under the pointer answers to a click: the cursor is animated.
extern BYTE HoverAnimated;

// The click detector: latches, the press time (GetTickCount ms, 0 none) and
// the pointer at the release.
struct ClickDetectorState {
    BYTE single = 0, dbl = 0, right = 0;
    DWORD pressTime = 0;
    float x = 0, y = 0;
};
// -- The program: cleared by a busy cursor and by each carried-out click --
extern ClickDetectorState ClickDetector;
// The pick kind of the last click carried out (the move warnings are said once).
extern int LastPickKind;
// The clicks carried out so far (ProcessInterfaceClick), for the screen report.
extern DWORD InterfaceClicks;
// -- The program: rebuilt every frame (freed by FreeHotZoneLabel) --
extern BLOCK* HotZoneLabel;

// What a click is carried out on: the actor, the door's code or the room box.
struct InterfaceTarget {
    PlayerCom* actor = nullptr;
    BYTE doorId = 0;
    RoomBox* box = nullptr;
};

// The world interface's frame.
void UpdateGameInterface();
// Picking and clicks in the room (mode 1).
void UpdateMousePicking();
// One frame of the click detector on the mouse state: the click code that fires now.
BYTE DetectInterfaceClick();
// Carries out a click of a pick kind on its target.
void ProcessInterfaceClick(BYTE code, int pickKind, const InterfaceTarget& target);
// 1 (and mode 2, the panels) when the pointer is over the top bar.
BYTE IsOverTopBar();
// The movement mode health and load allow for a requested mode; the warning
// texts are said only when the pick kind differs from the last one.
WORD GetPlayerMoveMode(BYTE requested, int pickKind, int lastPickKind);
// The same for the client actions' own walks: no warnings.
WORD GetPlayerMoveMode(BYTE requested);
// True only for the client's own entity below half its maximum hit points.
bool IsPlayerBelowHalfHealth(const ENTITY* entity);
// The hover text for an actor by its kind and the chosen action.
void SetPickHoverText(const char* name, int actorKind, PlayerCom* actor);
// The pick marker at the actor's figure; hidden again at the start of every picking frame.
void ShowPickMarker(PlayerCom* actor);
void HidePickMarker();
// The cursor shape for what lies under the pointer.
void ChooseHoverCursor();
// The world's keyboard shortcuts.
void ProcessWorldHotkeys();
// Index of the current zone's door of that code, -1 none.
int GetZoneDoorIndex(BYTE doorId);
// The framed label of the members of the hot zone the actor marks; a surface
// that cannot be made ends the game.
void CreateHotZoneLabel(PlayerCom* actor);
void FreeHotZoneLabel();
// Joins the activity of a hot zone (a fight on a side: team).
void JoinHotZone(ActionZone* zone, BYTE team);

// ---- What the hot zones ask of the trade and clan windows ----
// Ask the server for a private market, a multi-bet or a clan invitation chat
// with the named player.
void SendOpenPrivateMarket(const char* name);
void SendOpenMultiBet(const char* name);
void SendOpenClanInviteChat(const char* name);
