#pragma once
// The object types the server sends at world entry, as the windows show them:
// valid ids, the names shown for an object, its picture and statistics
// column, its weight and the player's carried weight; freeing the table, and
// the use and loss requests.

#include "platform/types.h"

struct BLOCK;
struct InvItem;
struct ObjectInfoEntry;

constexpr WORD kMoneyObjectId = 1;

// ---- Object types ----
// False before the table is loaded, for id 0, ids past the table and records
// without an id, a name or an image name; always true for money (1).
bool IsValidObjectId(WORD id);
// The record of a valid id, or null.
ObjectInfoEntry* FindObjectTypeInList(WORD id);
// The name after the first blank with its first letter upper-cased; empty
// for an invalid id or a one-word name. One static buffer, overwritten by
// each call.
const char* GetObjectShortName(WORD id);
// The class name of an object (its own static buffer).
const char* GetWeaponName(WORD id);
// The kind name for descriptions and the fight narration's kind name (one
// shared static buffer); "---" for kind 8 and unknown kinds.
const char* GetObjectKindName(WORD id);
const char* GetObjectAttributeText(WORD id);
// True when the player's character class has its bit set in the mask.
bool CanClassUseObject(WORD classMask);
// A character class's name, female or male by the player's sex.
const char* GetCharacterClassName(BYTE characterClass);
// True while the player's health is above half its maximum.
bool IsAboveHalfHealth();
// Loads the record's picture from the object pictures' folder (magenta key)
// when it has none.
void LoadObjectImage(ObjectInfoEntry* record);
// Blits the record's picture with its key, clipped; nothing without one.
void DrawObjectImage(BLOCK* destination, ObjectInfoEntry* record, int x, int y);
// The statistics column of an object list row.
void DrawObjectStats(ObjectInfoEntry* record, int x, int y, BLOCK* surface);
// The weight of count units (0 for money and invalid ids).
DWORD GetObjectWeight(WORD id, DWORD count);
// -- One game: recomputed by GetCarriedWeight and the trade window --
extern DWORD CarriedWeight;
// Sums the inventory's weight into CarriedWeight.
void GetCarriedWeight();
// Frees every record's texts and picture, then the table; the object
// pictures' folder leaves the search path.
void FreeObjectTypes();


// ---- Use and loss requests ----
// Packet 166 {id, amount, extra} to the server; nothing for no item.
void SendUseObject(const InvItem* item, DWORD amount);
// Packet 24 with the amount limited to the item's count; nothing for no item.
void SendPlayerLostObject(const InvItem* item, DWORD amount);
// The inventory entry of that id loses one unit (removed at 0).
void RemoveOneInventoryItem(WORD id);
// Frees the block a pointer slot holds and clears the slot.
void FreeHeldBlock(void** slot);
