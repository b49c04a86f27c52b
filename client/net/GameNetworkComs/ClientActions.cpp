// Client actions on a target: the approach walk and the EXEACTION command.
#include "client/net/GameNetworkComs.h"

PlayerCom* SupplyActor = nullptr;
COMPLEX* SupplyModel = nullptr;
RoomBox* BoxInUse = nullptr;
WORD BoxInUseVar = 0;
CAMERA* BoxInUseCamera = nullptr;
NPCInfo* LootNPCInfo = nullptr;

// Not built yet: nothing is queued.
void ClientGoExecuteAction(WORD, ENTITY*, const char*, BYTE, RoomBox*) {}
void NewGC_EXEACTION(ENTITY*, ENTITY*, WORD, const char*, DWORD) {}
BYTE ExeAction_CALLBACK(PlayerCom*, GameCom*, int) { return 1; }
void LootNearestCorpse() {}
