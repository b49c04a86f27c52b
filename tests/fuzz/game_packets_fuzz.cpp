// Every game-packet reader of both directions, the info blob's unpacking and
// the object-type table on arbitrary bytes. A payload a reader accepts writes
// back to the same bytes (SERVEREVENT keeps only its first two, a padded
// PLAYERSTATUS its short form), an accepted blob unpacks to at most its
// stated size, and an accepted object table has an entry for every id it
// lists.
//
// Input: a byte whose bit 0 picks the direction and bit 1 the object table,
// then the packet id (u16), then the payload.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/net/GameNetworkPackets.h"

namespace {

void ObjectTable(const BYTE* data, std::size_t size) {
    ObjectInfoEntry* table = nullptr;
    WORD count = 0;
    ObjectTypesReport report;
    if (BuildObjectTypes(data, size, &table, &count, &report) == ObjectTypesResult::Ok && table) {
        for (WORD i = 0; i < count; ++i)
            if (table[i].name && table[i].id != i) std::abort();
    }
    FreeObjectTypes(table, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const bool client = data[0] & 1;
    const DWORD id = data[1] | data[2] << 8;
    // Exactly the payload on the heap, so a read past it is seen.
    const std::vector<BYTE> payload(data + 3, data + size);
    if (data[0] & 2) {
        ObjectTable(payload.data(), payload.size());
        return 0;
    }
    const GamePacketSpec* spec = client ? FindClientPacket(id) : FindServerPacket(id);
    const PacketResult verdict = client ? CheckClientPacket(id, payload.data(), payload.size())
                                        : CheckServerPacket(id, payload.data(), payload.size());
    if (!spec) {
        if (verdict != PacketResult::UnknownId) std::abort();
        return 0;
    }
    std::vector<BYTE> again;
    if (spec->rewrite(payload.data(), payload.size(), again) != verdict) std::abort();
    if (verdict != PacketResult::Ok) return 0;
    const bool event = !client && id == ServerGamePacket::SERVEREVENT;
    // A status block padded up to its fixed size writes back in its short
    // form: the padding goes, and only a block within that size has any.
    const bool status = !client && id == ServerGamePacket::PLAYERSTATUS;
    if (status && again.size() != payload.size() &&
        (again.size() > payload.size() || payload.size() > PlayerStatusPacket::kBlockSize))
        std::abort();
    const std::size_t kept = event ? 2 : status ? again.size() : payload.size();
    if (again.size() != kept || (kept && std::memcmp(again.data(), payload.data(), kept) != 0)) std::abort();

    InfoBlob blob;
    const bool isBlob = !client && id >= ServerGamePacket::MAPINFO && id <= ServerGamePacket::OBJECTSINFO;
    if (isBlob && ReadPacket(payload.data(), payload.size(), blob) == PacketResult::Ok) {
        std::vector<BYTE> unpacked;
        if (UnpackInfoBlob(blob, unpacked) == PacketResult::Ok) {
            if (unpacked.size() != blob.unpackedSize) std::abort();
            if (id == ServerGamePacket::OBJECTSINFO) ObjectTable(unpacked.data(), unpacked.size());
        }
    }
    return 0;
}
