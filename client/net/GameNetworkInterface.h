#pragma once
// The local player's requests that move it: through a door of the room, and
// the lookup of the door sector an entering player stands in.

#include "platform/types.h"

struct ENTITY;

// Sends the local player through door n of the current zone: the walk to the
// door's leave point in the movement mode, the turn to the door, then the
// request to the server (SEND_PASSDOOR), which waits for the answer. A door
// index beyond the zone's doors, or a door without model, queues nothing.
void ClientGotoDoor(BYTE doorIndex, BYTE mode);
// The name of the door sector of the current zone the entity stands in (a
// compass door whose bit of the room's access mask is clear does not count);
// of several, the one whose dummy is nearest along z; null when none.
const char* GetSectorDoor(const ENTITY* entity);
// The supplies text of an index (counted from 0); language text 967 for an
// index past the table or when no table is loaded.
const char* GetSupplyText(DWORD index);
