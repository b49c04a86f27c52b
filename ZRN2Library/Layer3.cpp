// Layer 3, on the main thread: the registry of sessions and players that the
// notifications keep up to date, and the dispatcher that the window procedure
// calls first for every message; it walks the chain of message procedures
// (common/MessageProcs), where the library's own procedures and the client's
// input register alike.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZRN2Library/NetData.h"
#include "ZRN2Library/ZRN2.h"
#include "common/MessageProcs.h"

namespace {

// The chain reports a procedure registered twice or an unknown id through the library's console print.
const bool ChainNoticeInstalled = (MessageProcNotice = ConsolePrint, true);

struct RegistryPlayer {
    BYTE* secondBlock = nullptr;
    BYTE* firstBlock = nullptr;
    DWORD id = 0;
    std::string name;
    std::vector<std::pair<DWORD, DWORD_PTR>> data;  // {procedure id, word}

    ~RegistryPlayer() {
        std::free(secondBlock);
        std::free(firstBlock);
    }
};

struct RegistrySession {
    DWORD id = 0;
    DWORD ownPlayer = 0;
    std::vector<std::unique_ptr<RegistryPlayer>> players;
    DWORD state = SESSION_UNKNOWN;
    std::string name;
    DWORD roomCounter = 1;
};

std::vector<std::unique_ptr<RegistrySession>> g_sessions;

RegistrySession* FindSession(DWORD id) {
    for (auto& s : g_sessions)
        if (s->id == id) return s.get();
    return nullptr;
}

RegistryPlayer* FindPlayer(RegistrySession* s, DWORD player) {
    if (!s) return nullptr;
    for (auto& p : s->players)
        if (p->id == player) return p.get();
    return nullptr;
}

void RemoveSession(DWORD id) {
    std::erase_if(g_sessions, [id](const auto& s) { return s->id == id; });
}

void AddSession(DWORD id, DWORD ownPlayer, const char* name, DWORD state) {
    RegistrySession* s = FindSession(id);
    if (!s) {
        g_sessions.push_back(std::make_unique<RegistrySession>());
        s = g_sessions.back().get();
    }
    s->id = id;
    s->ownPlayer = ownPlayer;
    s->name = name ? name : "";
    s->state = state;
}

void SetState(DWORD id, DWORD state) {
    if (RegistrySession* s = FindSession(id)) s->state = state;
}

// The registry takes over the two data blocks of 1047 and 1065; with no such
// session they are freed here, as nothing else will. A player announced again
// keeps its place and the procedures' data words (their records of it, which
// would otherwise be lost); its name and blocks become the new ones.
void AddPlayer(DWORD session, DWORD id, NetPlayerBlock* block) {
    if (!block) return;
    RegistrySession* s = FindSession(session);
    if (!s) {
        std::free(block->secondBlock);
        std::free(block->firstBlock);
    } else {
        RegistryPlayer* p = FindPlayer(s, id);
        if (!p) {
            s->players.push_back(std::make_unique<RegistryPlayer>());
            p = s->players.back().get();
            p->id = id;
        }
        std::free(p->secondBlock);
        std::free(p->firstBlock);
        p->name = block->name ? block->name : "";
        p->secondBlock = block->secondBlock;
        p->firstBlock = block->firstBlock;
    }
    block->secondBlock = block->firstBlock = nullptr;
    NotifyGame(NETMSG_PLAYERLISTCHANGED, session, 0, 0);
}

void RenamePlayer(DWORD session, DWORD id, const char* name) {
    if (RegistryPlayer* p = FindPlayer(FindSession(session), id)) p->name = name ? name : "";
}

void RemovePlayer(DWORD session, DWORD id) {
    RegistrySession* s = FindSession(session);
    if (!s) return;
    std::erase_if(s->players, [id](const auto& p) { return p->id == id; });
    NotifyGame(NETMSG_PLAYERLISTCHANGED, session, 0, 0);
}

void* DataPointer(DWORD_PTR data) { return reinterpret_cast<void*>(data); }

void UpdateBeforeProcs(UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    const char* text = static_cast<const char*>(DataPointer(data));
    switch (message) {
    case NETMSG_CONNECTEDTOSERVER: AddSession(session, DWORD(wParam), text, SESSION_CONNECTED); break;
    case NETMSG_CONNECTFAILED: SetState(DWORD(wParam), SESSION_CONNECTFAILED); break;
    case NETMSG_SESSIONCLOSED:
    case NETMSG_UNKNOWNLEAVE: SetState(DWORD(wParam), SESSION_CLOSED); break;
    case NETMSG_PLAYERENTERED:
    case NETMSG_SRV_PLAYERJOINED:
        AddPlayer(session, DWORD(wParam), static_cast<NetPlayerBlock*>(DataPointer(data)));
        break;
    case NETMSG_PLAYERRENAMED:
    case NETMSG_SRV_PLAYERRENAMED: RenamePlayer(session, DWORD(wParam), text); break;
    case NETMSG_SERVERSTARTED:
        AddSession(DWORD(data), 1, reinterpret_cast<const char*>(wParam), SESSION_OWNSERVER);
        break;
    default: break;
    }
}

// Frees what a notification carries, by the release rules of the table below.
// True when the message carries something of its own to free.
bool ReleaseData(UINT message, WPARAM wParam, DWORD_PTR data) {
    switch (message) {
    case NETMSG_ROOMENTERED:
    case NETMSG_ROOMDATA: ForgetNetDataSize(DataPointer(data)); [[fallthrough]];
    case NETMSG_CONNECTEDTOSERVER:
    case NETMSG_SERVERPACKET:
    case NETMSG_ROOMPACKET:
    case NETMSG_PLAYERPACKET:
    case NETMSG_SERVERPACKET_NG:
    case NETMSG_ROOMPACKET_NG:
    case NETMSG_PLAYERPACKET_NG:
    case NETMSG_CONSOLEOUTPUT:
    case NETMSG_PLAYERRENAMED:
    case NETMSG_SRV_SERVERPACKET:
    case NETMSG_SRV_ROOMPACKET:
    case NETMSG_SRV_SERVERPACKET_NG:
    case NETMSG_SRV_ROOMPACKET_NG:
    case NETMSG_SRV_ROOMADDED:
    case NETMSG_SRV_PLAYERRENAMED: std::free(DataPointer(data)); return true;
    case NETMSG_PLAYERENTERED:
    case NETMSG_SRV_PLAYERJOINED: {
        auto* block = static_cast<NetPlayerBlock*>(DataPointer(data));
        if (block) {
            std::free(block->name);
            std::free(block->secondBlock);
            std::free(block->firstBlock);
        }
        std::free(block);
        return true;
    }
    case NETMSG_SERVERSTARTED: std::free(reinterpret_cast<void*>(wParam)); return true;
    default: return false;
    }
}

// The actions after the procedures; the result tells the window procedure
// whether to go on with the message.
DWORD UpdateAfterProcs(UINT message, WPARAM wParam, DWORD_PTR data) {
    if (ReleaseData(message, wParam, data)) return 0;
    switch (message) {
    case NETMSG_SERVERASKSLEAVE: NetworkCommand(NETCMD_LEAVE, wParam); return 0;
    case NETMSG_SESSIONCLOSED:
    case NETMSG_SERVERBROKEN: RemoveSession(DWORD(wParam)); return 0;
    case NETMSG_PLAYERLEFT:
    case NETMSG_SRV_PLAYERREMOVED: RemovePlayer(DWORD(data), DWORD(wParam)); return 0;
    case NETMSG_SESSIONLOST:
        SetState(DWORD(wParam), SESSION_LOST);
        RemoveSession(DWORD(wParam));
        return 0;
    case NETMSG_SERVERLOST: NetworkCommand(NETCMD_CLOSESERVER, wParam); return 0;
    default: return 1;
    }
}

}  // namespace

DWORD RegisterProc(NetMsgProc proc) { return AddMessageProc(proc); }

void UnregisterProc(DWORD id) { RemoveMessageProc(id); }

DWORD CALLBACK DispatchNetMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR data = DWORD_PTR(lParam);
    DWORD session = 0;
    if (message >= NETMSG_FIRST && message <= NETMSG_RANGE_LAST) {
        auto* record = reinterpret_cast<NetMsgRecord*>(lParam);
        data = record ? record->data : 0;
        session = record ? record->session : 0;
        delete record;
    }
    UpdateBeforeProcs(message, wParam, data, session);
    // A procedure may register or unregister procedures, or cause a nested
    // dispatch, and still every procedure runs at most once per message.
    CallMessageProcs(window, message, wParam, data, session);
    return UpdateAfterProcs(message, wParam, data);
}

void DiscardNetMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message < NETMSG_FIRST || message > NETMSG_RANGE_LAST) return;
    auto* record = reinterpret_cast<NetMsgRecord*>(lParam);
    if (!record) return;
    ReleaseData(message, wParam, record->data);
    delete record;
}

DWORD GetSessionState(DWORD session) {
    RegistrySession* s = FindSession(session);
    return s ? s->state : SESSION_UNKNOWN;
}

DWORD* GetPlayerIds(DWORD session) {
    RegistrySession* s = FindSession(session);
    if (!s || s->players.empty()) return nullptr;
    auto* ids = static_cast<DWORD*>(std::malloc(s->players.size() * sizeof(DWORD)));
    for (std::size_t i = 0; i < s->players.size(); ++i) ids[i] = s->players[i]->id;
    return ids;
}

DWORD GetPlayerCount(DWORD session) {
    RegistrySession* s = FindSession(session);
    return s ? DWORD(s->players.size()) : 0;
}

const char* GetPlayerName(DWORD player, DWORD session) {
    RegistryPlayer* p = FindPlayer(FindSession(session), player);
    return p ? p->name.c_str() : nullptr;
}

const BYTE* GetPlayerBlock(DWORD player, DWORD session, int second) {
    RegistryPlayer* p = FindPlayer(FindSession(session), player);
    return p ? (second ? p->secondBlock : p->firstBlock) : nullptr;
}

void SetPlayerData(DWORD procId, DWORD player, DWORD_PTR data, DWORD session) {
    RegistryPlayer* p = FindPlayer(FindSession(session), player);
    if (!p) return;
    for (auto& [id, word] : p->data) {
        if (id == procId) {
            word = data;
            return;
        }
    }
    p->data.emplace_back(procId, data);
}

DWORD_PTR GetPlayerData(DWORD procId, DWORD player, DWORD session) {
    RegistryPlayer* p = FindPlayer(FindSession(session), player);
    if (!p) return 0;
    for (auto& [id, word] : p->data)
        if (id == procId) return word;
    return 0;
}

DWORD TakeRoomNumber(DWORD session) {
    RegistrySession* s = FindSession(session);
    return s ? s->roomCounter++ : 0;
}

void SetSessionState(DWORD state, DWORD session) { SetState(session, state); }

void ResetNetRegistry() {
    ClearMessageProcs();
    g_sessions.clear();
}

// --- Sizes of the 1052/1053 blocks ---
// The blocks are made on the network thread and freed on the main thread.

namespace {
std::mutex g_dataSizesLock;
std::unordered_map<const void*, DWORD> g_dataSizes;
}  // namespace

void RememberNetDataSize(const void* block, std::size_t size) {
    if (!block) return;
    std::lock_guard lock(g_dataSizesLock);
    g_dataSizes[block] = DWORD(size);
}

void ForgetNetDataSize(const void* block) {
    if (!block) return;
    std::lock_guard lock(g_dataSizesLock);
    g_dataSizes.erase(block);
}

DWORD NetDataSize(const void* block) {
    if (!block) return 0;
    std::lock_guard lock(g_dataSizesLock);
    auto it = g_dataSizes.find(block);
    return it == g_dataSizes.end() ? 0 : it->second;
}
