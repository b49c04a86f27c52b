// The BOTSINFO table and the room's mob list on arbitrary bytes. An accepted
// table's model indexes and names are sound; a refused one returns nothing.
// Input: a first byte whose bit 0 picks the mob list, then the bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkNPC.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::vector<BYTE> bytes(data + 1, data + size);
    if (data[0] & 1) {
        std::vector<MobRecord> mobs;
        if (ReadRoomExtraData(bytes.data(), bytes.size(), &mobs) && 2 + mobs.size() * kMobRecordSize != bytes.size())
            std::abort();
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
