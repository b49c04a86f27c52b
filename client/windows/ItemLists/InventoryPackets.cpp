// The inventory's packets: an object added, a mob's gift, notice and text.

#include <cstddef>
#include <cstdio>

#include "client/net/GameNetwork.h"
#include "client/net/GameNetwork/GameProc.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/windows/ItemLists.h"

namespace S = ServerGamePacket;

namespace {

// Reads the block's payload into its record; false (logged) when it does not read.
template <class T>
bool Read(const NetPacketBlock* block, T& record) {
    return ReadPacketBlock(block, record);
}

// Both a missing actor and an actor without a name give an empty string, so the callers can pass
// the result straight to a %s format.
const char* MobName(const PlayerCom* actor) {
    const char* name = actor ? GetPlayerComName(actor) : nullptr;
    return name ? name : "";
}

// Serves three packet types. The gift is split off first because its payload is a MobObjectPacket,
// while the other two are read as MobPacket.
void OnMobText(const NetPacketBlock* block) {
    if (block->type == S::MOBGAVEOBJECT) {
        MobObjectPacket p;
        if (!Read(block, p)) return;
        if (PlayerCom* actor = GetMobPlayerCom(p.mobId))
            NetChatPrintf(0, GetFormat(894, "%s %s"), MobName(actor), ObjectTypeName(p.type));
        // The gift enters the inventory as one piece with extra 0 even when the mob is not known
        // here; only the chat line needs the actor.
        AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, p.type, 0, 1);
        return;
    }
    MobPacket p;
    if (!Read(block, p)) return;
    PlayerCom* actor = GetMobPlayerCom(p.mobId);
    if (block->type == S::MOBNOTICED) {
        if (actor) {
            char name[64];
            // The name is const, so a copy of at most 63 characters is changed instead: "rat"
            // becomes "Rat", and a first character outside a..z stays.
            std::snprintf(name, sizeof name, "%s", MobName(actor));
            if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
            NetChatPrintf(0, GetFormat(895, "%s"), name);
        }
        // The answer needs only the id from the packet, so it goes out for an unknown mob too.
        SendMSG_MOBNOTICE(p.mobId);
        return;
    }
    if (actor) NetChatPrintf(0, GetFormat(896, "%s"), MobName(actor));
}

void OnObjectAdded(const NetPacketBlock* block) {
    ObjectAddedPacket p;
    // The packet's value becomes the entry's extra, which AddInvItemCount takes before the amount.
    // A packet that does not read changes nothing.
    if (Read(block, p))
        AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, p.object.type, p.object.value, p.object.count);
}

}  // namespace

void RegisterInventoryPackets() {
    SetGamePacketHandler(S::OBJECTADDED, BlockHandler<OnObjectAdded>);
    for (DWORD id : {S::MOBGAVEOBJECT, S::MOBNOTICED, S::MOBTEXT896}) SetGamePacketHandler(id, BlockHandler<OnMobText>);
}
