// Doors: the three door commands and the walks of other characters out of
// and into the room. A door's animation opens it in frames 0..29, shows it
// open from frame 30 (held there) and closes it from frame 60.

#include "client/gameplay/GameDoors.h"

#include <cmath>
#include <new>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "client/gameplay/GameCombat.h"
#include "client/windows/GameSound.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/services/log.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "platform/window.h"

namespace {

// Walks characters through a zone's doors by queueing commands on the entity and answering their
// phases in callbacks. EntityExitDoor and EntityEnterDoor compute stand points and queue the
// opening before the closing. OpenDoor_CALLBACK starts the animation and the walk;
// CloseDoor_CALLBACK waits until the character is clear, then jumps the animation to its closing
// part. Both share the actor's inDoor flag, set when opening and cleared after passing, so a door
// stays open while another actor is in a doorway. Door indexes are looked up in the current zone,
// so the room's zone must be selected first.
constexpr int kDoorOpenFrame = 30, kDoorCloseFrame = 60;
constexpr float kDoorPassedDistance = 370.0f, kDoorClearDistance = 40.0f;

// The room's zone is current for the length of a door function.
struct RoomZoneScope {
    RoomZoneScope() { UseRoomWorld(); }
    // During a fight this selects the arena's zone, not whichever was current before. A nested
    // scope would therefore leave the rest of the outer one working in the arena's zone.
    ~RoomZoneScope() { UseCombatWorld(); }
    RoomZoneScope(const RoomZoneScope&) = delete;
    RoomZoneScope& operator=(const RoomZoneScope&) = delete;
};

// Takes the model's position as its vertical centre: at y 100 with a size of 60, the floor is at
// 70.
float DoorFloorHeight(const ZoneDoor* door) { return door->model->position.y - door->model->size.y * 0.5f; }

// A stand point of the door (mode 0 enter, 1 leave) on the door's floor.
VECTOR DoorStandPoint(const ZoneDoor* door, float* heading, int mode) {
    VECTOR p = CalcDoorPos(door, heading, mode);
    p.y = DoorFloorHeight(door);
    return p;
}

AnimState* DoorAnim(const ZoneDoor* door) { return door && door->model ? door->model->animState : nullptr; }

// Valid only for commands whose data word is the index itself. CLOSEDOOR keeps a pointer there and
// must not be read this way.
BYTE DoorIndexOf(const GameCom* command) { return static_cast<BYTE>(command->data); }

// The flag does not say which door, so an actor busy at a different door counts too.
bool AnyOtherActorInDoor(const PlayerCom* actor) {
    for (const PlayerCom* a = PlayerComList; a; a = a->next)
        if (a != actor && a->inDoor) return true;
    return false;
}

// A character leaving walks on through the open doorway and beyond it: the
// walk status, on a straight path past the door (walkers move along a path).
void WalkThrough(ENTITY* e, const ZoneDoor* door) {
    // Must stay above kDoorPassedDistance: EntityExitDoor has the distance measured from the same
    // leave point, so a path ending at 400 passes the 370 mark that releases the close command.
    constexpr float kBeyond = 400.0f;
    const VECTOR inside = DoorStandPoint(door, nullptr, 1), outside = DoorStandPoint(door, nullptr, 0);
    // The direction runs from the leave point to the enter point. With inside z 0 and outside z 50
    // at equal x, the unit step is (0, 1) and the path ends at z 400.
    const float dx = outside.x - inside.x, dz = outside.z - inside.z, length = std::sqrt(dx * dx + dz * dz);
    // Coinciding stand points give no direction and would divide by zero, so then only the status
    // changes.
    if (length > 0.0f) StartEntityPath(e, {inside.x + dx / length * kBeyond, inside.y, inside.z + dz / length * kBeyond}, WALK, 1);
    e->Status = WALK;
}

void QueueOrDrop(ENTITY* entity, GameCom* command, GameComCallback callback) {
    if (!command) return;
    if (!AddGameCom(entity, command, callback)) {
        // CloseDoor_CALLBACK is what frees a CloseDoorData, so a refused command is given its
        // callback before it is discarded.
        command->callback = callback;
        DiscardGameCom(command);
    }
}

}  // namespace

void UseRoomWorld() {
    if (Combat.CombatRunning && Combat.CombatRoomZone) CurZone = Combat.CombatRoomZone;
}
void UseCombatWorld() {
    if (Combat.CombatRunning && CombatZone) CurZone = CombatZone;
}

ZoneDoor* GetZoneDoor(BYTE doorIndex) {
    // The slot itself may be null, so callers test the result even for an index within both
    // bounds.
    ZONE* zone = GetCurZone();
    if (!zone || doorIndex >= zone->doorCount || doorIndex >= kZoneMaxDoors) return nullptr;
    return zone->doors[doorIndex];
}

void GetDoorFloorPosition(VECTOR* out, BYTE doorIndex) {
    if (!out) return;
    RoomZoneScope room;
    const ZoneDoor* door = GetZoneDoor(doorIndex);
    *out = door && door->model ? DoorStandPoint(door, nullptr, 1) : VECTOR{0, 0, 0};
}

void NewGC_OPENDOOR(ENTITY* entity, BYTE ready, WORD subId, BYTE doorIndex) {
    GameCom* command = NewGameCom(GC_OPENDOOR, ready, subId);
    if (command) command->data = doorIndex;
    QueueOrDrop(entity, command, OpenDoor_CALLBACK);
}

void NewGC_CLOSEDOOR(ENTITY* entity, BYTE ready, WORD subId, BYTE doorIndex, const VECTOR& point) {
    GameCom* command = NewGameCom(GC_CLOSEDOOR, ready, subId);
    if (!command) return;
    CloseDoorData* data = new (std::nothrow) CloseDoorData{doorIndex, point};
    if (!data) {
        // The command is neither queued nor owner of any data yet, so a plain delete is enough.
        delete command;
        return;
    }
    command->data = reinterpret_cast<std::uintptr_t>(data);
    QueueOrDrop(entity, command, CloseDoor_CALLBACK);
}

void EntityExitDoor(ENTITY* entity, BYTE doorIndex) {
    RoomZoneScope room;
    const ZoneDoor* door = GetZoneDoor(doorIndex);
    if (!door || !door->model) {
        ClientDebugLog("#dERROR #aCan't resolve door on EntityExitDoor()");
        return;
    }
    float heading = 0.0f;
    const VECTOR p = DoorStandPoint(door, &heading, 1);
    NewGC_GOTO3D(entity, 1, MD_GOTOFENCEDOOR, p.x, p.y, p.z, WALK, nullptr);
    NewGC_ORIENT(entity, heading);
    NewGC_OPENDOOR(entity, 0, kDoorLeaving, doorIndex);
    // The leave point doubles as the measuring point: the distance starts near zero there and
    // grows as the character walks out.
    NewGC_CLOSEDOOR(entity, 0, kDoorLeaving, doorIndex, p);
    NewGC_DESTROY(entity);
}

void EntityEnterDoor(ENTITY* entity, BYTE doorIndex) {
    RoomZoneScope room;
    const ZoneDoor* door = GetZoneDoor(doorIndex);
    if (!entity || !door || !door->model) return;
    float heading = 0.0f;
    const VECTOR e = DoorStandPoint(door, &heading, 0);
    entity->position = e;
    entity->FloorY = e.y;
    // The model is moved along with the entity because CloseDoor_CALLBACK measures from the
    // model's position when there is one. Only the heading turns; the other two angles are kept.
    if (COMPLEX* model = entity->model) {
        model->position = e;
        model->SetRotation(model->angles.x, heading, model->angles.z);
    }
    const VECTOR doorPoint = door->dummy ? door->dummy->position : door->model->worldCentre;
    NewGC_OPENDOOR(entity, 0, kDoorEntering, doorIndex);
    NewGC_CLOSEDOOR(entity, 0, kDoorEntering, doorIndex, doorPoint);
}

BYTE OpenDoor_CALLBACK(PlayerCom* actor, GameCom* command, int phase) {
    RoomZoneScope room;
    ENTITY* e = actor ? actor->entity : nullptr;
    ZoneDoor* door = GetZoneDoor(DoorIndexOf(command));
    AnimState* anim = DoorAnim(door);
    switch (phase) {
    case GCS_WAITING:
        // Set even while the command still waits, so another actor's close command already sees
        // this one and leaves the door open.
        if (actor) actor->inDoor = 1;
        // A closing door is let finish first.
        return anim && anim->animation && anim->frameA >= kDoorCloseFrame ? 0 : 1;
    case GCS_START:
        // An entering character sets off as soon as the command starts, without waiting for an
        // opening frame.
        if (e && command->subId == kDoorEntering && door && door->model)
            StartEntityPath(e, DoorStandPoint(door, nullptr, 1), WALK, 1);
        // A door already animated by someone else is joined as it is; relaunching would throw it
        // back to its first frame and repeat the sound.
        if (anim && !anim->animation) {
            LaunchDoorAniFromName(door->model);
            PlayDoorOpenSound(e, door);
        }
        return 1;
    case GCS_RUNNING: {
        int frame = 0;
        if (!door) {
            ClientDebugLog("FATAL ERROR: GCS_RUNNING: Door is Null");
            MessageBeep(0);
        } else if (anim) {
            frame = static_cast<BYTE>(anim->frameA);
        }
        // Doors of styles 3 and 4 must be fully open before a leaving character moves; the others
        // let it go from frame 8.
        const bool waitsForOpenDoor = door && (door->style == 3 || door->style == 4);
        // The status test keeps the path from being started anew on each call, since WalkThrough
        // sets WALK.
        if (frame >= 8 && e && !waitsForOpenDoor && command->subId == kDoorLeaving && e->Status != WALK)
            WalkThrough(e, door);
        if (frame >= kDoorOpenFrame && frame < kDoorCloseFrame) {
            // Here anim cannot be null: without it frame stays 0 and this range is not reached.
            // Play state 3 holds the door open until CloseDoor_CALLBACK changes it.
            anim->playState = 3;
            if (waitsForOpenDoor && e && command->subId == kDoorLeaving) WalkThrough(e, door);
            return 1;
        }
        return 0;
    }
    default:
        return 0;  // the data word is the index
    }
}

BYTE CloseDoor_CALLBACK(PlayerCom* actor, GameCom* command, int phase) {
    RoomZoneScope room;
    CloseDoorData* d = reinterpret_cast<CloseDoorData*>(command->data);
    ENTITY* e = actor ? actor->entity : nullptr;
    switch (phase) {
    case GCS_WAITING: {
        if (!e || !d) return 1;
        if (command->subId == kDoorEntering) {
            // Entering ends by arrival at the path's end, not by distance; until then inDoor stays
            // set.
            if (!GameComWorld.hasArrived(e)) return 0;
            if (actor->kind != PLAYERCOM_MOB) StopEntity(e);
            actor->inDoor = 0;
            return 1;
        }
        const VECTOR at = e->model ? e->model->position : e->position;
        const float dx = at.x - d->point.x, dy = at.y - d->point.y, dz = at.z - d->point.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // At 370 or less the command keeps waiting, except for the own player, who is released and
        // stopped beyond 40. At distance 100 the own player is done, while others walk on.
        if (distance > kDoorPassedDistance) {
            actor->inDoor = 0;
            return 1;
        }
        if (actor == ClientPlayerCom && distance > kDoorClearDistance) {
            actor->inDoor = 0;
            StopEntity(e);
            return 1;
        }
        return 0;
    }
    case GCS_START: {
        ZoneDoor* door = d ? GetZoneDoor(d->door) : nullptr;
        AnimState* anim = DoorAnim(door);
        // The own player's door never closes here: the room changes instead.
        if (anim && actor != ClientPlayerCom && !AnyOtherActorInDoor(actor)) {
            // Read before playState is overwritten below, because it decides the time stamp: the
            // current timer for a held door, 0 for one still moving.
            const bool held = anim->playState == 3;
            anim->SetFrame(static_cast<float>(kDoorCloseFrame));
            anim->playState = 1;
            anim->timeStamp = held ? GetTimer() : 0;
            PlayDoorCloseSound(e, door);
        }
        return 1;
    }
    case GCS_RUNNING:
        return 1;
    default:
        // Reached in the destroy phase. Clearing the data word makes a repeated call delete null,
        // which does nothing.
        delete d;
        command->data = 0;
        return 0;
    }
}

BYTE SendPassDoor_CALLBACK(PlayerCom*, GameCom* command, int phase) {
    switch (phase) {
    case GCS_START:
        // Done before the message is sent, and skipped when there is no own player; the message
        // goes out either way.
        if (ClientPlayerCom) ClientPlayerCom->available = 1;
        ClientDebugLog("Sent PASSDOOR message");
        SendMSG_PASSDOOR(DoorIndexOf(command));
        return 1;
    case GCS_RUNNING:
        return 0;  // the server's answer finishes it
    case GCS_DESTROY:
        return 0;
    default:
        return 1;
    }
}
