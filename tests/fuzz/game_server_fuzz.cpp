// The stand-in game server's behaviour on arbitrary sequences of players
// joining, leaving and sending packets, well-formed or not, through a link
// that records what the server does. Whatever the players send, every packet
// the server sends on its own passes its reader, every system message has its
// exact layout, and the server only ever addresses players that are there and
// rooms that it added.
//
// The server runs with the sample content (vendors, mobs, boxes, supplies).
//
// Input, repeated: an operation byte, a player byte, then by operation:
// 0 join, 1 leave, 2 a server packet {type u8, size u16, bytes}, 3 a room
// packet (the same), 4 a good PLAYERDEFINITION {aspect byte}, 5 a good
// INITIALPARAMS {x, y, z, heading as u8 each}, 6 PASSDOOR {code u8}, 7 a box
// use {variable u8 (+ 100), value u8, record type u8, record size u8, player
// u8}, 8 OPENSUPPLY {unique id u16}, 9 a mob command of the script hook
// {verb u8, mob u8 (+ 7000), three numbers u8}, 10 an object request {kind u8:
// use, loss, take from a supply or one of the wear and remove packets; object
// id u8 (+ 90); amount u8}, 11 a PLAYERDEFINITION carrying objects {count u8,
// then per object: id u8 (+ 90), count u8; a worn head piece id u8 (+ 90)}.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "game_server.h"

namespace {

constexpr std::size_t kDefinitionSize = 42, kAspectSize = 11;

class CheckingLink : public GameServerLink {
public:
    std::set<DWORD> players;
    std::set<WORD> rooms;
    DWORD clock = 0;

    void Report(const std::string&) override {}
    DWORD Now() override { return clock += 7; }
    WORD AddRoom(const std::string&, const std::vector<BYTE>& mobs) override {
        WORD room = static_cast<WORD>(rooms.size() + 1);
        rooms.insert(room);
        SetRoomMobs(room, mobs);
        return room;
    }
    void SetRoomMobs(WORD room, const std::vector<BYTE>& mobs) override {
        Room(room);
        std::vector<MobRecord> records;
        if (!ReadRoomExtraData(mobs.data(), mobs.size(), &records)) std::abort();
    }
    void SendServer(DWORD player, WORD type, const std::vector<BYTE>& payload) override {
        Present(player);
        if (CheckServerPacket(type, payload.data(), payload.size()) != PacketResult::Ok) std::abort();
    }
    void SendRoom(WORD room, WORD type, DWORD sender, const std::vector<BYTE>& payload) override {
        // The server's own: a box action relayed in its player's name.
        Room(room);
        Present(sender);
        if (type != ServerGamePacket::GAMECOM_ACTION) std::abort();
        GameComActionPacket action{};
        if (ReadPacket(payload.data(), payload.size(), action) != PacketResult::Ok || action.playerId != sender)
            std::abort();
    }
    void SendSystem(DWORD player, const std::vector<BYTE>& m) override {
        Present(player);
        if (m.size() < 2) std::abort();
        const WORD code = static_cast<WORD>(m[0] | m[1] << 8);
        std::size_t expected = 0;
        if (code == 2) {
            const void* nul = std::memchr(m.data() + 2, 0, m.size() - 2);
            if (!nul) std::abort();
            expected = static_cast<std::size_t>(static_cast<const BYTE*>(nul) - m.data()) + 1 + 8 + kAspectSize;
        } else if (code == 3) {
            expected = 2 + 4 + kDefinitionSize;
        }
        if (m.size() != expected) std::abort();
    }
    void OfferRoom(DWORD player, WORD room, const std::vector<BYTE>& data) override {
        Present(player);
        Room(room);
        // The room block as the client reads it; the server itself never places by position.
        RoomParamsBlock block{};
        if (ReadPacket(data.data(), data.size(), block) != PacketResult::Ok || block.doorCode == 254) std::abort();
    }
    void SetDefinition(DWORD player, const std::vector<BYTE>& definition) override {
        Present(player);
        if (definition.size() != kDefinitionSize) std::abort();
    }
    void SetAspect(DWORD player, const std::vector<BYTE>& aspect) override {
        Present(player);
        if (aspect.size() != kAspectSize) std::abort();
    }
    void EnterRoom(DWORD player, WORD room) override {
        Present(player);
        Room(room);
    }
    void LeaveRoom(DWORD player) override { Present(player); }
    void Kick(DWORD) override { std::abort(); }  // the script hook's alone
    void Remove(DWORD player) override { Present(player); }

private:
    void Present(DWORD player) const {
        if (!players.count(player)) std::abort();
    }
    void Room(WORD room) const {
        if (!rooms.count(room)) std::abort();
    }
};

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool More() const { return at < size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::vector<BYTE> Bytes(std::size_t n) {
        n = std::min(n, size - at);
        std::vector<BYTE> out(data + at, data + at + n);
        at += n;
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const nicks[] = {"Ana", "Bea", "Cid", "Dan"};
    CheckingLink link;
    static const GameServerScript script = [] {
        GameServerScript s;
        s.content = SampleRoomContent();
        return s;
    }();
    GameServerSession server(script, link);
    server.Start();
    Input in{data, size};
    while (in.More()) {
        const std::uint8_t op = in.Byte() % 12;
        const std::uint8_t who = in.Byte() % 4;
        const DWORD player = 2 + who;
        // Exactly the payload on the heap, so a read past it is seen.
        auto send = [&](bool room, DWORD type, const std::vector<BYTE>& payload) {
            if (!link.players.count(player)) return;
            if (room) server.RoomPacket(player, type, payload.data(), static_cast<DWORD>(payload.size()));
            else server.ServerPacket(player, type, payload.data(), static_cast<DWORD>(payload.size()));
        };
        switch (op) {
        case 0:
            link.players.insert(player);
            server.Joined(player, nicks[who], 0x7F000001);
            break;
        case 1:
            if (!link.players.count(player)) break;
            server.Left(player);
            link.players.erase(player);
            break;
        case 2:
        case 3: {
            const DWORD type = in.Byte();
            const std::size_t n = in.Byte() | in.Byte() << 8;
            send(op == 3, type, in.Bytes(n));
            break;
        }
        case 4: {
            PlayerDefinitionPacket def{};
            std::strcpy(def.nick, nicks[who]);
            std::memset(def.aspect, in.Byte(), sizeof def.aspect);
            std::vector<BYTE> bytes;
            WritePacket(def, bytes);
            send(false, ClientGamePacket::PLAYERDEFINITION, bytes);
            break;
        }
        case 5: {
            InitialParamsPacket initial{};
            initial.x = static_cast<float>(in.Byte());
            initial.y = static_cast<float>(in.Byte());
            initial.z = static_cast<float>(in.Byte());
            initial.heading = static_cast<float>(in.Byte()) / 40.0f;
            std::vector<BYTE> bytes;
            WritePacket(initial, bytes);
            send(false, ClientGamePacket::INITIALPARAMS, bytes);
            break;
        }
        case 6: send(false, ClientGamePacket::PASSDOOR, {in.Byte()}); break;
        case 7: {
            PacketWriter w;
            w.u32(100u + in.Byte());
            w.u32(in.Byte());
            w.u32(in.Byte());
            w.u16(in.Byte());
            const GameComActionPacket action{2u + in.Byte() % 4, 0, 0, 0};
            GameComActionPacket::Fields(w, action);
            send(false, ClientGamePacket::BOXUSE, w.bytesOut());
            break;
        }
        case 8: {
            const DWORD unique = in.Byte() | in.Byte() << 8;
            send(false, ClientGamePacket::OPENSUPPLY, {BYTE(unique), BYTE(unique >> 8), 0, 0});
            break;
        }
        case 10: {
            static const WORD kinds[] = {ClientGamePacket::OBJECT166, ClientGamePacket::PLAYERLOSTOBJECT,
                                         ClientGamePacket::REQUESTOBJECTFROMSUPPLY, 174, 175, 176, 177, 190, 194, 198,
                                         211, 215, 178, 179, 180, 181, 191, 195, 199, 213, 217};
            const WORD type = kinds[in.Byte() % (sizeof kinds / sizeof kinds[0])];
            const WORD object = static_cast<WORD>(90 + in.Byte());
            const DWORD amount = in.Byte();
            PacketWriter w;
            if (type == ClientGamePacket::OBJECT166 || type == ClientGamePacket::PLAYERLOSTOBJECT ||
                type == ClientGamePacket::REQUESTOBJECTFROMSUPPLY) {
                w.u16(object);
                w.u32(amount);
                w.u32(0);
            } else if (type < 178 || type == 190 || type == 194 || type == 198 || type == 211 || type == 215) {
                w.u16(object);
            }
            send(false, type, w.bytesOut());
            break;
        }
        case 11: {
            PlayerDefinitionPacket def{};
            std::strcpy(def.nick, nicks[who]);
            const std::uint8_t n = in.Byte() % 8;
            for (std::uint8_t i = 0; i < n; ++i) {
                const WORD id = static_cast<WORD>(90 + in.Byte());
                def.inventory.push_back({id, in.Byte(), 0});
            }
            def.worn[0].type = static_cast<WORD>(90 + in.Byte());
            def.hitPoints = in.Byte();
            def.maxHitPoints = 100;
            def.record278 = 0xfffffff0u;
            std::vector<BYTE> bytes;
            WritePacket(def, bytes);
            send(false, ClientGamePacket::PLAYERDEFINITION, bytes);
            break;
        }
        default: {
            static const char* const verbs[] = {"mobenter", "mobmove", "mobstatus", "mobleave", "mobleft", "mobnotice"};
            std::string line = std::string(verbs[in.Byte() % 6]) + " " + nicks[who] + " " + std::to_string(7000 + in.Byte());
            for (int i = 0; i < 3; ++i) line += " " + std::to_string(in.Byte());
            server.Command(line);
            break;
        }
        }
    }
    return 0;
}
