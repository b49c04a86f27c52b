#pragma once
// NPC information, mobs and vendors. Until the NPC tables are built this
// module holds the entry points the room code calls.

#include "platform/types.h"

struct ENTITY;
struct NPCInfo;

// The index of an NPC aspect in the NPC table; 0xffff when unknown (no table yet: always).
WORD GetNPCIndex(WORD aspectId);
// The NPC record of an index, or null.
NPCInfo* GetNPCEntry(WORD index);
// At room ready: the entities of the room's vendors and mobs. For now: none are made.
void CreateVendorNPCs();
// A character falling dead where it stands. For now: nothing.
void PlayCorpseAnimation(ENTITY* entity);
