// A room of a game session for the message procedure's tests, fuzz target and benchmark.

#include "game_room.h"

#include <cstdlib>
#include <cstring>

#include "Orvane/Memory.h"
#include "ZRN2Library/ZRN2.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/world/entity.h"

namespace game_room {

void Notify(DWORD session, UINT message, WPARAM wParam, DWORD_PTR data) {
    DispatchNetMessage(nullptr, message, wParam, reinterpret_cast<LPARAM>(new NetMsgRecord{data, session}));
}

ENTITY* NewEntity() {
    ENTITY* e = MemNew<ENTITY>("game_room", __LINE__);
    LinkEntity(e);
    return e;
}

void Connect(DWORD session, DWORD ownId) {
    char* nick = static_cast<char*>(std::malloc(4));
    std::memcpy(nick, "Ana", 4);
    Notify(session, NETMSG_CONNECTEDTOSERVER, ownId, reinterpret_cast<DWORD_PTR>(nick));
    GameProcIds[0] = RegisterProc(ClientGameProc);
    GameConnection = session;
}

NetPlayerRecord* AddPlayer(DWORD session, DWORD id, const char* nick, bool withEntity) {
    auto* block = static_cast<NetPlayerBlock*>(std::calloc(1, sizeof(NetPlayerBlock)));
    const std::size_t n = std::strlen(nick) + 1;
    block->name = static_cast<char*>(std::malloc(n));
    std::memcpy(block->name, nick, n);
    Notify(session, NETMSG_PLAYERENTERED, id, reinterpret_cast<DWORD_PTR>(block));
    // The room code made its own record from the empty blocks; this room's record replaces it.
    FreeNetPlayerRecord(id);
    auto* record = new NetPlayerRecord{id, {}, withEntity ? NewEntity() : nullptr};
    std::strncpy(record->nick, nick, sizeof record->nick - 1);
    SetPlayerData(GameProcIds[0], id, reinterpret_cast<DWORD_PTR>(record), session);
    if (record->entity) AddPlayerCom(record->entity, PLAYERCOM_PLAYER, nullptr);
    return record;
}

PlayerCom* AddMob(DWORD serverId) {
    PlayerCom* mob = AddPlayerCom(NewEntity(), PLAYERCOM_MOB, nullptr);
    if (mob) mob->mob->serverId = serverId;
    return mob;
}

void Clear() {
    RemoveAllActionZones();
    RemoveAllPlayerComs();
    while (EntityList.head) DeleteEntity(EntityList.head);
    ResetNetRegistry();
    GameProcIds[0] = 0;
    GameConnection = 0;
}

}  // namespace game_room
