#pragma once
// The object types the server sends at world entry, as the game uses them:
// the weight label, using an object from the inventory and the server's
// confirmation of a use. The types' names, pictures, weights and the use and
// loss requests are windows/GameObjectTypes.h, included here.

#include "client/windows/GameObjectTypes.h"
#include "platform/types.h"

struct BLOCK;
struct InvItem;
struct ListBoxItem;
struct ObjectInfoEntry;

// Writes "carried/capacity" into the weight label.
void UpdateWeightLabel();
// The player double-clicked an inventory object.
void UseInventoryObject(InvItem* item, ListBoxItem* listItem);
// The server confirmed that the player used count units of an object.
struct ObjectUsedRecord {
    WORD id;
    DWORD count;
};
void OnObjectUsed(const ObjectUsedRecord& used);
// The objects' packets into the game packets' table (InstallFloorHooks).
void RegisterObjectPackets();
