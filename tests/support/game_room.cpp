// A room of a game session for the message procedure's tests, fuzz target and benchmark.

#include "game_room.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Orvane/Memory.h"
#include "ZRN2Library/ZRN2.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/world/entity.h"

namespace game_room {

// Calls the dispatch directly with no window. The record is made anew for each call, as the
// dispatch frees it.
void Notify(DWORD session, UINT message, WPARAM wParam, DWORD_PTR data) {
    DispatchNetMessage(nullptr, message, wParam, reinterpret_cast<LPARAM>(new NetMsgRecord{data, session}));
}

ENTITY* NewEntity() {
    ENTITY* e = MemNew<ENTITY>("game_room", __LINE__);
    LinkEntity(e);
    return e;
}

// Comes before AddPlayer, which files its record under the procedure id kept in slot 0 here.
void Connect(DWORD session, DWORD ownId) {
    char* nick = static_cast<char*>(std::malloc(4));
    // Four bytes: the three letters and the NUL.
    std::memcpy(nick, "Ana", 4);
    Notify(session, NETMSG_CONNECTEDTOSERVER, ownId, reinterpret_cast<DWORD_PTR>(nick));
    GameProcIds[0] = RegisterProc(ClientGameProc);
    GameConnection = session;
}

NetPlayerRecord* AddPlayer(DWORD session, DWORD id, const char* nick, bool withEntity) {
    // Zeroed, so the fields other than the name set below are empty.
    auto* block = static_cast<NetPlayerBlock*>(std::calloc(1, sizeof(NetPlayerBlock)));
    const std::size_t n = std::strlen(nick) + 1;
    block->name = static_cast<char*>(std::malloc(n));
    std::memcpy(block->name, nick, n);
    Notify(session, NETMSG_PLAYERENTERED, id, reinterpret_cast<DWORD_PTR>(block));
    // The room code made its own record from the empty blocks; this room's record replaces it.
    FreeNetPlayerRecord(id);
    auto* record = new NetPlayerRecord{id, {}, withEntity ? NewEntity() : nullptr};
    // The record starts zeroed and the copy stops one short of the array, so a long nick is cut
    // and still ends in a NUL.
    std::strncpy(record->nick, nick, sizeof record->nick - 1);
    SetPlayerData(GameProcIds[0], id, reinterpret_cast<DWORD_PTR>(record), session);
    // The actor is made after the record is attached to the player, and only when there is an
    // entity.
    if (record->entity) AddPlayerCom(record->entity, PLAYERCOM_PLAYER, nullptr);
    return record;
}

// Returns null when no actor could be made; the server id is then not set.
PlayerCom* AddMob(DWORD serverId) {
    PlayerCom* mob = AddPlayerCom(NewEntity(), PLAYERCOM_MOB, nullptr);
    if (mob) mob->mob->serverId = serverId;
    return mob;
}

void Clear() {
    FreeRoom(RoomActors::All);
    ResetNetRegistry();
    GameProcIds[0] = 0;
    GameConnection = 0;
}

// A message of 0 stands for NETMSG_SERVERPACKET, so 0 itself cannot be sent.
void PostPacket(DWORD session, WORD type, const std::vector<BYTE>& payload, DWORD sender, UINT message) {
    NetPacketBlock* block = NewNetPacketBlock(type, payload.data(), static_cast<DWORD>(payload.size()));
    Notify(session, message ? message : NETMSG_SERVERPACKET, sender, reinterpret_cast<DWORD_PTR>(block));
}

// The window must exist and have a list box. With seen at 2 and five items, it returns items 2 to
// 4 and sets seen to 5.
std::vector<std::string> NewListLines(DWORD winId, int& seen) {
    std::vector<std::string> lines;
    int index = 0;
    for (ListBoxItem* item = FindWin(winId)->listBoxes->items; item; item = item->next, ++index)
        if (index >= seen) lines.emplace_back(reinterpret_cast<const char*>(item->data));
    seen = index;
    return lines;
}

std::string ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string NewFileText(const char* name, std::size_t& seen) {
    const std::string all = ReadFile(name);
    // A file shorter than seen was started anew, so all of it counts as new: with seen at 100 and
    // 40 bytes now, all 40 are returned and seen becomes 40.
    const std::string fresh = all.size() >= seen ? all.substr(seen) : all;
    seen = all.size();
    return fresh;
}

}  // namespace game_room
