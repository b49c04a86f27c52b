#pragma once
// Doors of the room: the game commands that open, pass and close a door, and
// the sequences that walk other characters out of and into the room.

#include "platform/types.h"

struct ENTITY;

// Queues the walk out of the room through the door of that index of the
// current zone (another player or a mob leaving). Seam: nothing yet.
void EntityExitDoor(ENTITY* entity, BYTE doorIndex);
// Places the entity at the door of that index and queues its walk into the
// room. Seam: nothing yet.
void EntityEnterDoor(ENTITY* entity, BYTE doorIndex);
