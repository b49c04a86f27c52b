// Placeholder bodies, replaced as the equipment code is built.

#include "client/windows/WornEquipment.h"

void SendPutHeadArmor(WORD) {}
void SendPutChestArmor(WORD) {}
void SendPutLegsArmor(WORD) {}
void SendPutFeetArmor(WORD) {}
void SendPutArmsArmor(WORD) {}
void SendPutHandsArmor(WORD) {}
void SendPutWaistArmor(WORD) {}
void SendPutWearChest(WORD) {}
void SendPutWearLegs(WORD) {}
void SendRemoveHeadArmor() {}
void SendRemoveChestArmor() {}
void SendRemoveLegsArmor() {}
void SendRemoveFeetArmor() {}
void SendRemoveArmsArmor() {}
void SendRemoveHandsArmor() {}
void SendRemoveWaistArmor() {}
void SendRemoveWearChest() {}
void SendRemoveWearLegs() {}
DWORD GetObjectStatBonus(WORD, BYTE) { return 0; }
DWORD GetObjectSkillBonus(WORD, BYTE) { return 0; }
DWORD SumWornStatBonus(BYTE) { return 0; }
DWORD SumWornSkillBonus(BYTE) { return 0; }
bool IsObjectWorn(WORD) { return false; }
int GetPlayerStat(BYTE) { return 0; }
