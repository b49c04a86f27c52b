#pragma once
// Doors of the room: the game commands that open, pass and close a door, and
// the sequences that walk other characters out of and into the room.

#include "Orvane/Vector.h"
#include "platform/types.h"

struct ENTITY;
struct PlayerCom;
struct GameCom;
struct ZoneDoor;

// The data of a CLOSEDOOR command: the door and the point from which the
// character's distance to the door is measured.
struct CloseDoorData {
    BYTE door = 0;
    VECTOR point{0, 0, 0};
};

// Sub-ids of OPENDOOR and CLOSEDOOR: a character leaving (0) or entering (6).
constexpr WORD kDoorLeaving = 0, kDoorEntering = 6;

// While a fight runs (the arena in use), the room's zone kept by the fight
// (UseRoomWorld) or the arena's (UseCombatWorld) becomes the current zone;
// outside a fight nothing.
void UseRoomWorld();
void UseCombatWorld();

// Door n of the current zone, or null (no zone, an index beyond its doors).
ZoneDoor* GetZoneDoor(BYTE doorIndex);
// The floor point in front of door n: x and z of its leave point, as height
// the door model's height less half its vertical size; (0, 0, 0) without a
// current zone or for an index that names no door.
void GetDoorFloorPosition(VECTOR* out, BYTE doorIndex);

// Queues the walk out of the room through the door of that index of the
// current zone (another player or a mob leaving): walk to the leave point,
// turn to the door, open it, pass, close it, and the character is destroyed.
void EntityExitDoor(ENTITY* entity, BYTE doorIndex);
// Places the entity at the door of that index, turned inwards, and queues its
// walk in: the door opens, the character walks to the leave point, the door closes.
void EntityEnterDoor(ENTITY* entity, BYTE doorIndex);

// The door commands: OPENDOOR (the door index in the data word), CLOSEDOOR
// (a CloseDoorData the command owns). Dropped when the entity cannot take them.
void NewGC_OPENDOOR(ENTITY* entity, BYTE ready, WORD subId, BYTE doorIndex);
void NewGC_CLOSEDOOR(ENTITY* entity, BYTE ready, WORD subId, BYTE doorIndex, const VECTOR& point);

// Callbacks of OPENDOOR (22), CLOSEDOOR (23) and SEND_PASSDOOR (5).
BYTE OpenDoor_CALLBACK(PlayerCom* actor, GameCom* command, int phase);
BYTE CloseDoor_CALLBACK(PlayerCom* actor, GameCom* command, int phase);
BYTE SendPassDoor_CALLBACK(PlayerCom* actor, GameCom* command, int phase);
