// The BOTSINFO table and the room's mob list on arbitrary bytes. An accepted
// table's model indexes and names are sound; a refused one returns nothing.
// A mob list becomes actors whose places are numbers, and the room-ready pass
// over them (no NPC types: no entity) leaves them without entity.
// Input: a first byte whose bit 0 picks the mob list, then the bytes.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "client/net/GameComs.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkNPC.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::vector<BYTE> bytes(data + 1, data + size);
    if (data[0] & 1) {
        std::vector<MobRecord> mobs;
        if (ReadRoomExtraData(bytes.data(), bytes.size(), &mobs) && 2 + mobs.size() * kMobRecordSize != bytes.size())
            std::abort();
        NPCLoadingScreen = [](int, int) {};
        NetMsg_RoomExtraData(1, bytes.data(), static_cast<DWORD>(bytes.size()));
        CreateVendorNPCs();
        for (PlayerCom* a = PlayerComList; a; a = a->next)
            if (!a->mob || a->entity || !std::isfinite(a->mob->x) || !std::isfinite(a->mob->y) ||
                !std::isfinite(a->mob->z) || !std::isfinite(a->mob->heading))
                std::abort();
        RemoveAllPlayerComs();
        return 0;
    }
    NPCType* types = nullptr;
    DWORD count = 0;
    char** models = nullptr;
    WORD modelCount = 0;
    NPCInfoReport report{};
    if (ReadNPCInfo(bytes.data(), bytes.size(), &types, &count, &models, &modelCount, &report) != NPCInfoResult::Ok) {
        if (types || count || models || modelCount) std::abort();
        return 0;
    }
    for (WORD i = 0; i < modelCount; ++i)
        if (!IsGameFolderName(models[i])) std::abort();
    FreeNPCModelNames(models, modelCount);
    FreeNPCTypeTable(types, count);
    return 0;
}
