// The rooms map's reader on arbitrary tables: the input is MAPINFO's unpacked
// table, packed here into the packet's blob. An accepted map has upper-case
// load names, door codes that are their dummies' codes, and hover texts for
// every door of every room.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<BYTE> payload = PackInfoBlob(data, size);
    if (!LeechMapInfoPacket(payload.data(), static_cast<DWORD>(payload.size()))) return 0;
    for (WORD i = 0; i < RoomInfoCount; ++i) {
        RoomInfo& room = RoomInfoTable[i];
        for (const char* p = room.loadName; p && *p; ++p)
            if (std::islower(static_cast<unsigned char>(*p))) std::abort();
        if (!room.suffix) std::abort();
        ActiveNetRoom = CreateNetRoom(&room, i);
        for (BYTE d = 0; d < room.doorCount; ++d) {
            if (room.doors[d].doorCode != GetDoorCodeFromName(room.doors[d].dummyName)) std::abort();
            GetBoxNameWithDirection(room.doors[d].dummyName);
        }
    }
    FreeRoomBoxCache();
    FreeMapInfo();
    return 0;
}
