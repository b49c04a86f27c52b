// The game protocol's message procedure fed by a hostile server: packet
// blocks of any id and size, notifications, room packets from known and
// unknown players, frames of the actors' command stacks in between. Nothing
// may read past a block, leak or crash; the stacks stay within their limits.
//
// Input: records of an op byte, a u16 packet id (or notification), a u8
// sender pick and a u8 length, then that many payload bytes. Op 0 a packet
// of the server family, 1 of the room family (each from the server or a
// player), 2 a notification without data, 3 a frame.
// The room notifications go to the room loading and are fuzzed there.
// The ids that end the game by design (a refused connection, an info blob
// that does not unpack) are left out: they exit through AbortGame.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Orvane/Memory.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/services/log.h"
#include "client/windows/ItemLists.h"
#include "client/world/entity.h"
#include "game_room.h"

namespace {

constexpr DWORD kSession = 5;
// The server, then players: 7 and 8 known with entities, 9 known without, 10 unknown.
constexpr DWORD kSenders[] = {kNetServerPlayerId, 7, 8, 9, 10};
constexpr DWORD kOwnId = 2;
std::vector<NetPlayerRecord*> Records;

void SetUpRoom() {
    game_room::Connect(kSession, kOwnId);
    OwnPlayerId = kOwnId;
    CurrentRoomId = 3;
    game_status = BRENMOOR;
    NetState = NETSTATE_NORMAL;
    ClientEntity = game_room::NewEntity();
    AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
    for (DWORD id : {7u, 8u, 9u}) Records.push_back(game_room::AddPlayer(kSession, id, id == 7 ? "Bo" : "Cy", id != 9));
    for (DWORD mob = 0x50; mob < 0x53; ++mob) game_room::AddMob(mob);
    // Supplies 0 to 4 have the type of their number (the social packets' results).
    SupplyTypeHook = [](WORD id) { return id < 5 ? static_cast<int>(id) : -1; };
}

void TearDownRoom() {
    // What the procedure posted to the window (console lines) is freed unread.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DiscardNetMessage(msg.message, msg.wParam, msg.lParam);
    game_room::Clear();
    for (NetPlayerRecord* r : Records) delete r;
    Records.clear();
    FreeFirstRoomData();
    FreeGameItemLists();
    FreeSocialLists();
    SupplyTypeHook = nullptr;
    Camping = 0;
}

bool EndsTheGame(WORD id) { return id == 1 || (id >= 29 && id <= 32) || id == 160; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetUpRoom();
    std::size_t at = 0;
    while (at + 5 <= size) {
        const BYTE op = data[at] % 4;
        const WORD id = static_cast<WORD>(data[at + 1] | data[at + 2] << 8);
        const DWORD sender = kSenders[data[at + 3] % 5];
        std::size_t n = data[at + 4];
        at += 5;
        if (n > size - at) n = size - at;
        const std::uint8_t* payload = data + at;
        at += n;
        switch (op) {
        case 0:
        case 1: {
            const WORD type = op == 1 ? static_cast<WORD>(id % 240) : static_cast<WORD>(id % 300);
            if (EndsTheGame(type)) break;
            NetPacketBlock* block = NewNetPacketBlock(type, payload, static_cast<DWORD>(n));
            game_room::Notify(kSession, op == 0 ? NETMSG_SERVERPACKET : NETMSG_ROOMPACKET, sender,
                              reinterpret_cast<DWORD_PTR>(block));
            break;
        }
        case 2: {
            // Notifications that carry no block: session ends, pings, a player leaving.
            static const UINT kMessages[] = {NETMSG_CONNECTFAILED, NETMSG_UNKNOWNLEAVE,      NETMSG_SESSIONLOST,
                                             NETMSG_PINGSENT,      NETMSG_PINGANSWER,        NETMSG_QUEUENOTEMPTY,
                                             NETMSG_ALLACKED,      NETMSG_PLAYERLISTCHANGED};
            game_room::Notify(kSession, kMessages[id % 8], id, 0);
            break;
        }
        default: UpdatePlayerComs(); break;
        }
        for (PlayerCom* a = PlayerComList; a; a = a->next)
            if (a->count > kMaxGameComs) std::abort();
        if (PlayerComCount > kMaxPlayerComs) std::abort();
    }
    TearDownRoom();
    return 0;
}
