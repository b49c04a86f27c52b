// The NPC types, mobs and vendors: seams until they are built.

#include "client/net/GameNetworkNPC.h"

WORD GetNPCIndex(WORD) { return 0xffff; }
NPCInfo* GetNPCInfo(WORD) { return nullptr; }
ENTITY* CreateMobEntity(PlayerCom*) { return nullptr; }
int LeechNPCInfoPacket(const BYTE*, DWORD) { return 1; }
void NetMsg_RoomExtraData(WORD, const BYTE*, DWORD) {}
void CreateVendorNPCs() {}
void PlayCorpseAnimation(ENTITY*) {}
