// The room parameters' reader on arbitrary blocks, as the client takes them
// between rooms: a block it accepts writes back to the same bytes and queues
// exactly one room load on the client; vendors become actors; nothing of the
// block is kept past the room's end.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Orvane/Memory.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets.h"
#include "client/world/entity.h"

namespace {

// The rooms map of the sample game: map ids 1 and 2.
void LoadMap() {
    MapInfoTable table{{{1, "Celda A", "CELDA_A", 0, {{2, "p1", 0}}}, {2, "Modulo 3N", "PASILLO", 1, {{1, "p1", 0}}}}};
    std::vector<BYTE> bytes;
    WritePacket(table, bytes);
    const std::vector<BYTE> payload = PackInfoBlob(bytes.data(), bytes.size());
    if (!LeechMapInfoPacket(payload.data(), static_cast<DWORD>(payload.size()))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        LoadMap();
        ready = true;
    }
    // The client stands in a room: its entity and actor take the load.
    ClientEntity = MemNew<ENTITY>("room_params_fuzz", __LINE__);
    AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
    FirstRoomFlag = 0;

    RoomParamsBlock read;
    const bool accepted = ReadPacket(data, size, read) == PacketResult::Ok;
    if (accepted) {
        std::vector<BYTE> written;
        if (WritePacket(read, written) != PacketResult::Ok || written != std::vector<BYTE>(data, data + size))
            std::abort();
    }
    NetMsg_RoomParams(7, data, static_cast<DWORD>(size));
    const bool known = accepted && (read.mapId == 1 || read.mapId == 2);
    if ((FindGameCom(ClientEntity, GC_LOADROOM) != nullptr) != known) std::abort();
    if (known && PlayerComCount != 1 + read.vendors.size()) std::abort();

    RemoveAllPlayerComs();
    FreeRoomBoxCache();
    RoomLoadingFlag = 0;
    return 0;
}
