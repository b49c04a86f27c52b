// The character sheet's and worn objects' packets: the character's values,
// an object worn or removed; the rows of the worn objects and the sheet follow.

#include <cstddef>
#include <cstdio>

#include "client/services/GameStatus.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetwork/CharacterFields.h"
#include "client/net/GameNetwork/GameProc.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/kernelvornhal.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ObjectRows.h"

namespace S = ServerGamePacket;
using namespace CharacterRecordFields;

namespace {

// Reads the block's payload into its record; false (logged) when it does not read.
template <class T>
bool Read(const NetPacketBlock* block, T& record) {
    return ReadPacketBlock(block, record);
}

// The record offset of the worn slot a wearing or removal packet names, or 0.
std::size_t WornSlot(WORD id, bool* removal) {
    // The slots lie 10 bytes apart within each run (120, 130 ... 180 and 292, 302) because a slot
    // takes 10 bytes: the id in 2, the count in 4 at +2 and the extra value in 4 at +6.
    static const struct {
        WORD wear, remove;
        std::size_t offset;
    } kSlots[] = {
        {S::CURRENTHEADARMOR, S::REMOVEDHEADARMOR, 120},   {S::CURRENTCHESTARMOR, S::REMOVEDCHESTARMOR, 130},
        {S::CURRENTLEGSARMOR, S::REMOVEDLEGSARMOR, 140},   {S::CURRENTFEETARMOR, S::REMOVEDFEETARMOR, 150},
        {S::CURRENTARMSARMOR, S::REMOVEDARMSARMOR, 160},   {S::CURRENTHANDSARMOR, S::REMOVEDHANDSARMOR, 170},
        {S::CURRENTWAISTARMOR, S::REMOVEDWAISTARMOR, 180}, {S::CURRENTWEARCHEST, S::REMOVEDWEARCHEST, 292},
        {S::CURRENTWEARLEGS, S::REMOVEDWEARLEGS, 302},
    };
    for (const auto& s : kSlots) {
        if (s.wear == id || s.remove == id) {
            *removal = s.remove == id;
            return s.offset;
        }
    }
    // 0 can stand for "no slot" because no row of the table has that offset.
    return 0;
}

// Moves one object between the inventory list and its slot in the character record; the packet's
// id picks both the slot and the direction.
void OnWornObject(const NetPacketBlock* block) {
    ObjectTypePacket p;
    if (!Read(block, p)) return;
    bool removal = false;
    const std::size_t slot = WornSlot(WORD(block->type), &removal);
    if (!removal) {
        InvItem* item = FindInvItem(InventoryItems, p.type);
        if (!item) return;
        // The slot is filled before one piece is taken from the list, since item is not to be read
        // after that call.
        PutU16(slot, item->id);
        PutU32(slot + 2, item->count);
        PutU32(slot + 6, item->extra);
        RemoveInvItemCount(&InventoryItems, &InventoryItemCount, InventoryPanelListBox(), item, 1);
        RefreshWornObjects();
        return;
    }
    // An empty slot holds 0, so a removal of type 0 would match it and add an object from nowhere.
    // Only the id is cleared afterwards; count and extra stay until the next wearing overwrites
    // them.
    if (p.type == 0 || p.type != GetU16(slot)) return;
    AddInvItemCount(&InventoryItems, &InventoryItemCount, InventoryPanelListBox(), p.type, GetU32(slot + 6), 1);
    PutU16(slot, 0);
    RefreshWornObjects();
}

void OnCharacterValues(const NetPacketBlock* block) {
    CharacterValuesPacket p;
    // Values that arrive during a fight are dropped, not kept for later.
    if (!Read(block, p) || InFight()) return;
    PutU32(kRecordHitPoints, p.hitPoints);
    PutU16(kRecord334, p.field334);
    *Field(kRecord336) = p.field336;
    PutU32(kRecord278, p.field278);
    // Compared before the new value is stored: 5 followed by 0 prints the text once, a second 0
    // prints nothing.
    if (p.field274 == 0 && GetU32(kRecord274) != 0) NetChatPrintf(0, "%s", GetText(846));
    PutU32(kRecord274, p.field274);
    RefreshCharacterSheet();
}

void OnWornObjectPacket(DWORD, const NetPacketBlock* block) { OnWornObject(block); }

}  // namespace

void RegisterObjectRowPackets() {
    // Asking WornSlot about each id makes its table the only list to extend. kGamePacketIds must
    // fit a WORD, or id would wrap and the loop never end.
    for (WORD id = 0; id < kGamePacketIds; ++id) {
        bool removal = false;
        if (WornSlot(id, &removal)) SetGamePacketHandler(id, OnWornObjectPacket);
    }
    SetGamePacketHandler(S::CHARACTERVALUES, BlockHandler<OnCharacterValues>);
}
