#pragma once
// The NPC types of BOTSINFO, the room's mobs and vendors. For now only the
// seams the message procedure calls.

#include "platform/types.h"

struct NPCInfo;
struct PlayerCom;
struct ENTITY;

// The index of the NPC type of an aspect id, 0xffff none. For now: none.
WORD GetNPCIndex(WORD aspectId);
// The NPC type of an index, or null. For now: null.
NPCInfo* GetNPCInfo(WORD index);
// Makes the entity of a mob's actor from its NPC type. For now: none.
ENTITY* CreateMobEntity(PlayerCom* actor);
// The unpacked BOTSINFO table; 0 refuses it (the game ends). For now: 1, nothing kept.
int LeechNPCInfoPacket(const BYTE* data, DWORD size);
// 1053: the room's mob list (size bytes). For now: nothing.
void NetMsg_RoomExtraData(WORD roomId, const BYTE* data, DWORD size);
// At room ready: the entities of the room's vendors and mobs. For now: none are made.
void CreateVendorNPCs();
// A character falling dead where it stands. For now: nothing.
void PlayCorpseAnimation(ENTITY* entity);
