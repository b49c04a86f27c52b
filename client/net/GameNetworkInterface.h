#pragma once
// The local player's requests that move it (stop where it stands, through a
// door of the room), the lookup of the door sector an entering player stands
// in, and small utilities of the game network client.

#include "platform/types.h"

struct ENTITY;

// Stops the local player where it stands: no more following, its queue
// emptied, its entity stopped. The room learns the standing position when the
// player was walking (other clients would walk it on to its last target) and
// when the stop was refused (a death animation plays).
void SendStaticPosition();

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
// Frees the NPC types (their texts and the table; pointer and count 0).
void FreeNPCInfo();
// Frees the room load queued during a fight (DataRoomToStack with its two
// names; null afterwards): a newer load replaces it, FreeMainGame ends one the
// game never ran.
void FreeQueuedRoomLoad();
