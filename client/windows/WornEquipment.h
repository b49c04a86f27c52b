#pragma once
// The nine equipment slots: the wear and remove requests, one per slot, and
// what the character sheet and the item descriptions ask of worn objects.

#include "platform/types.h"

// Wear requests (packet by slot, u16 object id): nothing for an invalid id or
// a required level above the player's.
void SendPutHeadArmor(WORD id);
void SendPutChestArmor(WORD id);
void SendPutLegsArmor(WORD id);
void SendPutFeetArmor(WORD id);
void SendPutArmsArmor(WORD id);
void SendPutHandsArmor(WORD id);
void SendPutWaistArmor(WORD id);
void SendPutWearChest(WORD id);
void SendPutWearLegs(WORD id);
// Remove requests: nothing when the slot holds no object of its class.
void SendRemoveHeadArmor();
void SendRemoveChestArmor();
void SendRemoveLegsArmor();
void SendRemoveFeetArmor();
void SendRemoveArmsArmor();
void SendRemoveHandsArmor();
void SendRemoveWaistArmor();
void SendRemoveWearChest();
void SendRemoveWearLegs();

// The first modifier of an object for an attribute or a skill (0 for none).
DWORD GetObjectStatBonus(WORD id, BYTE attribute);
DWORD GetObjectSkillBonus(WORD id, BYTE skill);
// Sums over the seven armour slots (shirt and trousers never count).
DWORD SumWornStatBonus(BYTE attribute);
DWORD SumWornSkillBonus(BYTE skill);
// True when one of the seven armour slots holds the object.
bool IsObjectEquipped(WORD id);
// The player's base attribute by index (6: maximum health); 0 above 6.
int GetPlayerStat(BYTE index);
