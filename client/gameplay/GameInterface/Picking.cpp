// What lies under the pointer in the room, the click detector, the hover text
// of an actor and the pick marker.

#include <cstdio>

#include "Orvane/Complex.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameInterface/internal.h"
#include "client/gameplay/GameplayHooks.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/windows/GameActions.h"
#include "client/world/Detect2D.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/fx.h"
#include "client/world/zone.h"
#include "platform/clock.h"

namespace {

// Pointer positions are accepted from 0 up to but not including these, so 639.5 is inside and 640
// is out.
constexpr float kScreenWidth = 640.0f, kScreenHeight = 480.0f;
constexpr WORD kClanServiceKind = 37;

// Set once the marker's colour and scale have been applied, so ShowPickMarker does it a single
// time.
bool MarkerLookSet = false;

// The actor's name as its hover text names it; null for a hot-zone marker.
const char* PickName(PlayerCom* actor) {
    switch (actor->kind) {
    case PLAYERCOM_PLAYER:
    case PLAYERCOM_MOB:
    case PLAYERCOM_VENDOR: return GetPlayerComName(actor);
    default: return nullptr;
    }
}

// Picks the entity and the door under the pointer; the nearer stays.
void PickUnderPointer() {
    const float point[2] = {MouseState.FX, MouseState.FY};
    ENTITY* entity = PickEntityAtScreen(point, PICK_NEAREST, ClientEntity);
    ZoneDoor* door = PickZoneDoorAtScreen(point, PICK_NEAREST);
    if (entity && door) {
        // At equal depth the entity wins. Clearing the loser leaves at most one of the two, so one
        // click cannot reach both an actor and a door.
        if (GetObjectViewDepth(entity->model) <= GetObjectViewDepth(door->model)) door = nullptr;
        else entity = nullptr;
    }
    PickedEntity = entity;
    // Code 0 stands for no door. A door without its dummy has no name to derive a code from and
    // counts as none.
    PickedDoorId = door && door->dummy ? GetDoorCodeFromName(door->dummy->name) : 0;
    // An actor or door takes the pointer from a room box, which keeps UpdateMousePicking from
    // handling the same click twice.
    if (entity || PickedDoorId) HoveredBox = nullptr;
}

}  // namespace

// Gives 0 for null, for an actor that is not an NPC, and for an NPC whose type info is absent, so
// callers need no checks of their own.
WORD NpcServiceKind(const PlayerCom* actor) {
    return actor && actor->kind == PLAYERCOM_MOB && actor->mob && actor->mob->info ? actor->mob->info->service : 0;
}
// Both 0 and 0xFFFF mean no action.
bool NpcHostsAction(const PlayerCom* actor) {
    return actor && actor->kind == PLAYERCOM_MOB && actor->mob && actor->mob->actionId != 0 &&
           actor->mob->actionId != 0xFFFF;
}
BYTE NpcKind(const PlayerCom* actor) {
    return actor && actor->mob && actor->mob->info ? actor->mob->info->aggression : 0;
}
BYTE NpcLevel(const PlayerCom* actor) {
    const WORD level = actor && actor->mob && actor->mob->info ? actor->mob->info->level : 0;
    // The limit comes before the cast, which would otherwise wrap: level 300 gives 255 and not 44.
    return static_cast<BYTE>(level > 255 ? 255 : level);
}

// Called once per pass to turn button states into at most one click code. A left click counts at
// release; a single one is held back until kSingleClickMs after its press, so that a double click
// is not first reported as a single.
BYTE DetectInterfaceClick() {
    ClickDetectorState& c = ClickDetector;
    const DWORD now = GetTickCount();
    BYTE code = CLICK_NONE;
    if (!MouseState.LeftDown) {
        if (c.single) {
            // The release only records the place. pressTime stays set, and a later pass reports
            // the click when the wait is over.
            c.single = 0;
            c.x = MouseState.FX;
            c.y = MouseState.FY;
        } else if (c.dbl) {
            c.dbl = 0;
            c.x = MouseState.FX;
            c.y = MouseState.FY;
            // Cancels the single click still waiting from the first press, so a double click
            // yields one code.
            c.pressTime = 0;
            code = CLICK_DOUBLE;
        } else if (c.pressTime && now - c.pressTime > kSingleClickMs) {
            // Unsigned: a tick count that wrapped still gives the time since the press.
            c.pressTime = 0;
            code = CLICK_SINGLE;
        }
    } else if (!c.single) {
        // A press flagged as double marks only dbl. The dbl test in the other branch keeps the
        // same held button from starting a new single click once the flag drops.
        if (MouseState.LeftDouble) {
            c.dbl = 1;
        } else if (!c.dbl) {
            c.single = 1;
            c.pressTime = now;
        }
    }
    if (MouseState.RightDown) {
        c.right = 1;
    } else if (c.right) {
        c.right = 0;
        // The right button also counts at release. If a left click is reported in the same pass,
        // the right one is dropped.
        if (code == CLICK_NONE) code = CLICK_RIGHT;
    }
    return code;
}

// Runs the pointer's work for one pass: hides the marker, picks what is under the pointer, detects
// a click, then serves actor, box, door and floor in that order. Early returns leave out picking
// while the game is busy, an action is under way, or the pointer is elsewhere.
void UpdateMousePicking() {
    HidePickMarker();
    if (BusyCursor) {
        // Resets the detector so that a press begun before the busy state does not become a click
        // after it.
        ClickDetector = {};
        return;
    }
    if (ClientActionTarget || ClientActionKind) return ProcessWorldHotkeys();
    if ((GameplayUp.miniGameJoinPending && GameplayUp.miniGameJoinPending()) || IsOverTopBar()) return;
    if (MouseState.FX < 0 || MouseState.FY < 0 || MouseState.FX >= kScreenWidth || MouseState.FY >= kScreenHeight)
        return;
    HoverAnimated = 0;
    PickedEntity = nullptr;
    PickedDoorId = 0;
    // The chat line takes its clicks like a window: they do not reach the floor behind it.
    if (MouseOverWin || MouseCapturedByWin || IsOverTextInput(MouseState.X, MouseState.Y)) {
        HoveredBox = nullptr;
        SetMouseCursor(0, 0, 0);
        return ProcessWorldHotkeys();
    }
    PickUnderPointer();
    const BYTE code = DetectInterfaceClick();

    PlayerCom* actor = PickedEntity ? GetPlayerCom(PickedEntity) : nullptr;
    // The label belongs to the marker under the pointer, so it goes as soon as no actor is picked.
    if (!actor) FreeHotZoneLabel();
    if (actor && actor->entity != ClientEntity) {
        if (actor->kind == PLAYERCOM_ACTIONBOT) {
            CreateHotZoneLabel(actor);
            HoverAnimated = 1;
        }
        if (const char* name = PickName(actor)) SetPickHoverText(name, actor->kind, actor);
        const bool hostsZone = actor->kind == PLAYERCOM_ACTIONBOT && actor->bot && actor->bot->zone;
        // Among actors, only a marker with a zone receives the right button.
        if (code == CLICK_RIGHT && hostsZone) ProcessInterfaceClick(CLICK_RIGHT, PICK_ACTOR, {actor, 0, nullptr});
        if (code == CLICK_SINGLE || code == CLICK_DOUBLE) ProcessInterfaceClick(code, PICK_ACTOR, {actor, 0, nullptr});
    }
    if (RoomBox* box = HoveredBox) {
        if (InterfaceAction == IA_NONE && box->name) {
            SetHoverText(box->name);  // upper-cased as a copy: the box keeps its own name
            HoverAnimated = 1;
        }
        if (code) ProcessInterfaceClick(code, PICK_BOX, {nullptr, 0, box});
    }
    if (PickedDoorId) {
        if (InterfaceAction == IA_NONE) {
            const ZONE* zone = GetCurZone();
            const int index = GetZoneDoorIndex(PickedDoorId);
            // The index is checked before use, since an unknown door gives a negative one.
            const ZoneDoor* door = zone && index >= 0 ? zone->doors[index] : nullptr;
            const char* text = door && door->dummy ? GetBoxNameWithDirection(door->dummy->name) : nullptr;
            SetHoverText(text);
            HoverAnimated = 1;
        }
        if (code) ProcessInterfaceClick(code, PICK_DOOR, {nullptr, PickedDoorId, nullptr});
    }
    // Decides whether the click also falls through to the floor. Players, markers and NPCs with
    // neither service nor activity let it pass, so they do not block walking. Vendors and serving
    // NPCs keep it.
    if (code && InterfaceAction == IA_NONE && !HoveredBox && !PickedDoorId) {
        const bool toFloor = !actor || actor->kind == PLAYERCOM_PLAYER || actor->kind == PLAYERCOM_ACTIONBOT ||
                             (actor->kind == PLAYERCOM_MOB && !NpcServiceKind(actor) && !NpcHostsAction(actor));
        if (toFloor) ProcessInterfaceClick(code, PICK_FLOOR, {});
    }
    // Cleared last, so that the handlers above still see the action the right click cancels.
    if (code == CLICK_RIGHT) InterfaceAction = IA_NONE;
    ChooseHoverCursor();
    ProcessWorldHotkeys();
}

// Picks a text number from the actor's kind, the chosen action and its option. Number 0 means
// there is nothing to offer, and then neither text nor marker is shown.
void SetPickHoverText(const char* name, int actorKind, PlayerCom* actor) {
    if (!name || !actor) return;
    const InterfaceActionKind a = InterfaceAction;
    const int o = ActionOption;
    int text = 0;
    bool withName = true, marker = actorKind == PLAYERCOM_PLAYER || actorKind == PLAYERCOM_MOB;
    char buffer[kHoverTextMax + 1];
    if (actorKind == PLAYERCOM_PLAYER) {
        if (a == IA_CHAT) text = o == 1 ? 120 : o == 2 ? 121 : 0;
        else if (a == IA_DEAL) text = o == 0 ? 122 : o == 1 ? 123 : o == 2 ? 124 : 0;
        else if (a == IA_FIGHT) text = 127;
        else if (a == IA_ACT) text = 128;
        else if (a == IA_EXAMINE) text = 126;
        else if (a == IA_CLAN) text = o == 1 ? 125 : o == 2 ? 537 : 0;
    } else if (actorKind == PLAYERCOM_MOB && NpcHostsAction(actor)) {
        // An NPC hosting an activity shows this text whatever the action, matching ClickNpc, which
        // tests for it first. It gets no marker.
        std::snprintf(buffer, sizeof buffer, "%s %s", GetText(843), name);
        SetHoverText(buffer);
        HoverAnimated = 1;
        return;
    } else if (actorKind == PLAYERCOM_MOB) {
        const WORD service = NpcServiceKind(actor);
        // The clan service has a complete text without the name, and which one depends on whether
        // the player has a clan id.
        if (a == IA_NONE && service == kClanServiceKind) text = ClientClanId() ? 130 : 129, withName = false;
        else if (a == IA_NONE && service) text = 122;
        else if (a == IA_DEAL && o == 0) text = 122;
        else if (a == IA_FIGHT) text = 127;
        else if (a == IA_ACT) text = 128;
        else if (a == IA_EXAMINE) text = 126;
    } else if (actorKind == PLAYERCOM_VENDOR) {
        marker = false;
        if (a == IA_NONE || (a == IA_DEAL && o == 0)) text = 122;
        else if (a == IA_FIGHT) text = 127;
        else if (a == IA_ACT) text = 128;
    }
    if (!text) return;
    // The language text is a format given the name (a server's name only as its argument).
    if (withName) std::snprintf(buffer, sizeof buffer, GetFormat(text, "%s"), name);
    else std::snprintf(buffer, sizeof buffer, "%s", GetText(text));
    SetHoverText(buffer);
    HoverAnimated = 1;
    if (marker) ShowPickMarker(actor);
}

// Moves the shared FightFx model to the actor and switches it on. UpdateMousePicking hides it at
// the start of each pass, so it must be shown again for as long as the pointer stays on the actor.
void ShowPickMarker(PlayerCom* actor) {
    ENTITY* e = actor ? actor->entity : nullptr;
    COMPLEX* m = FightFx ? FightFx->model : nullptr;
    if (!e || !m) return;
    if (!MarkerLookSet) {
        const COLOR white(1, 1, 1, 1);
        m->SetColor(&white);
        m->SetScaleFactors(1, 1, 1);
        MarkerLookSet = true;
    }
    m->position = e->position;
    m->flags |= COMPLEX_ACTIVE;
}

void HidePickMarker() {
    // Clears only the active flag and leaves the model's other flags alone.
    if (FightFx && FightFx->model) FightFx->model->flags &= ~COMPLEX_ACTIVE;
}
