// The theft answers and the options wheel's hit test on arbitrary bytes.
// Input: a first byte picking the target, then the bytes.
//   even: the bytes split into packets for OBJECTSTOLEN, FAILEDTOSTEAL and the
//         notice (a length byte before each); the inventory never holds more
//         than it was given and only objects of the table.
//   odd:  a wheel of w x h (the next two bytes, 1..64) whose mask is the rest,
//         with entries on every page; every hit names an entry of its page.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/windows/ItemLists.h"
#include "wheel_check.h"

namespace {

void MakeObjects() {
    if (ObjectInfo) return;
    ObjectInfoCount = 8;
    ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
    static char name[] = "objeto", image[] = "OBJETO.PCX";
    for (WORD id = 1; id < ObjectInfoCount; ++id) {
        ObjectInfo[id].id = id;
        ObjectInfo[id].name = name;
        ObjectInfo[id].imageName = image;
        ObjectInfo[id].objectClass = id < 4 ? 1 : 2;
    }
}

void Thefts(const std::uint8_t* data, std::size_t size) {
    OwnPlayerId = 1;
    void (*const handlers[3])(const BYTE*, DWORD) = {NetMsg_ObjectStolen, NetMsg_FailedToSteal, NetMsg_StealNotice};
    std::size_t at = 0;
    for (int k = 0; at < size; ++k) {
        const std::size_t n = data[at++];
        const std::size_t take = n < size - at ? n : size - at;
        std::vector<BYTE> packet(data + at, data + at + take);
        handlers[k % 3](packet.empty() ? nullptr : packet.data(), static_cast<DWORD>(packet.size()));
        at += take;
    }
    for (InvItem* item = InventoryItems; item; item = item->next)
        if (item->id == 0 || item->id == 1 || item->id >= ObjectInfoCount || item->count == 0) std::abort();
    FreeGameItemLists();
}

void Wheel(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const int w = data[0] % 64 + 1, h = data[1] % 64 + 1;
    std::vector<BYTE> mask(static_cast<std::size_t>(w) * h, 0);
    for (std::size_t i = 0; i < mask.size() && i + 2 < size; ++i) mask[i] = data[i + 2];
    CheckWheel(mask.data(), w, h, 1 + data[0] % 9);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    MakeObjects();
    if (data[0] & 1) Wheel(data + 1, size - 1);
    else Thefts(data + 1, size - 1);
    return 0;
}
