// NPC information, mobs and vendors: seams until the NPC tables are built.

#include "client/net/GameNetworkNPC.h"

WORD GetNPCIndex(WORD) { return 0xffff; }
NPCInfo* GetNPCEntry(WORD) { return nullptr; }
void CreateVendorNPCs() {}
void PlayCorpseAnimation(ENTITY*) {}
