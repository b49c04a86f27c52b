// Placeholder bodies, replaced as the object code is built.

#include "client/gameplay/GameObjects.h"

#include "client/net/GameNetwork.h"

DWORD CarriedWeight = 0;

bool IsValidObjectId(WORD) { return false; }
ObjectInfoEntry* FindObjectTypeInList(WORD) { return nullptr; }
const char* GetObjectShortName(WORD id) { return ObjectTypeName(id); }
const char* GetWeaponName(WORD) { return ""; }
const char* GetObjectKindName(WORD) { return ""; }
const char* GetObjectKindNarration(WORD) { return ""; }
bool CanClassUseObject(WORD) { return false; }
const char* GetCharacterClassName(BYTE) { return ""; }
bool IsAboveHalfHealth() { return false; }
void LoadObjectImage(ObjectInfoEntry*) {}
void DrawObjectImage(BLOCK*, ObjectInfoEntry*, int, int) {}
void DrawObjectStats(ObjectInfoEntry*, int, int, BLOCK*) {}
DWORD GetObjectWeight(WORD, DWORD) { return 0; }
void GetCarriedWeight() {}
void UpdateWeightLabel() {}
void UseInventoryObject(InvItem*, ListBoxItem*) {}
void OnObjectUsed(const ObjectUsedRecord&) {}
void FreeObjectTypes() {}
void SendUseObject(const InvItem*, DWORD) {}
void SendPlayerLostObject(const InvItem*, DWORD) {}
void RemoveOneInventoryUnit(WORD) {}
void FreeHeldBlock(void**) {}
