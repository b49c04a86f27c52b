// Layer 2: NetworkCommand on the caller's thread, and the Layer2 thread that
// owns every session, turns requests into layer-1 sends and what layer 1
// delivers into notifications for the main window. The same thread runs the
// standalone server's sessions, players and rooms.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZRN2Library/Layer1.h"
#include "ZRN2Library/NetLog.h"
#include "ZRN2Library/NetData.h"
#include "ZRN2Library/ZRN2.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "platform/window.h"

// The standalone server's calls beyond the game's requests.
#include "ZRN2Library/Standalone.h"

using namespace zrn2;

namespace {

// --- Requests, as posted to the Layer2 thread ---

// How a send is addressed.
enum class Scope { Server, Room, Player, AllPlayers, ServerRoom, AllRooms, System };

// One send on its way to the Layer2 thread. The message that carries it owns it: PostSend deletes
// it when the post fails, otherwise HandleMessage does after HandleSend has run. On a client
// session HandleSend ignores the source given here and uses the session's own id.
struct SendRequest {
    u32 source;       // -1: the session's own player
    u32 destination;  // 1 server, 0 room, or a player; a room id for Scope::ServerRoom
    // Complete layer-2 packet: the 16-bit code first, then the payload, so HandleSend can pass it
    // on unchanged.
    Bytes packet;
    bool guaranteed;
    // An id rather than a pointer, so a session that ended while the request was queued is simply
    // not found.
    u32 session;
    Scope scope;
};

// A NetworkCommand call on its way to the Layer2 thread. a[1] to a[6] hold the call's arguments a1
// to a6 at the same index, and a[0] holds the new session id of a connect or server start. The
// destructor frees the block, so requests are handled by pointer: a copy would free the same block
// twice.
struct Request {
    DWORD_PTR a[7] = {};
    std::string text1, text2;
    Bytes data;
    BYTE* block = nullptr;  // a caller's heap block that the request takes over
    ~Request() { std::free(block); }
};

HWND g_window = nullptr;
// Set while the library ends at exit: nothing would dispatch a notification then.
std::atomic<bool> g_endingAtExit{false};
HANDLE g_thread = nullptr;
DWORD g_threadId = 0;
// Set just before the thread is created and cleared only once it has ended. PostToLayer2 refuses
// work while it is false.
std::atomic<bool> g_running{false};
// One counter numbers client sessions, server sessions and reserved ids alike, so a session id
// alone tells FindSession which session is meant, whatever its kind.
std::atomic<DWORD> g_nextRequest{1};

// Posting to a thread fails while it has no message queue yet, as just after CreateThread, or when
// the queue is full, hence the retries that yield the processor. On true the block belongs to the
// Layer2 thread; on false it is still the caller's to delete.
bool PostToLayer2(UINT message, void* block) {
    if (!g_running) return false;
    for (int tries = 0; tries < 1000; ++tries) {
        if (PostThreadMessageA(g_threadId, message, 0, reinterpret_cast<LPARAM>(block))) return true;
        Sleep(0);
    }
    return false;
}

void Post(UINT message, Request* r) {
    if (!PostToLayer2(message, r)) delete r;
}

void PostSend(SendRequest* s) {
    // The two message numbers are handled alike by HandleMessage; what decides where the packet
    // goes is the scope stored in the request.
    UINT message = s->scope == Scope::Room ? L2MSG_SENDROOM : L2MSG_SENDOTHER;
    if (!PostToLayer2(message, s)) delete s;
}

// --- Heap blocks for notifications (malloc, freed by the receiver) ---

char* HeapText(const std::string& s) {
    char* t = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(t, s.c_str(), s.size() + 1);
    return t;
}

// The bytes of 1052/1053 travel without their size and receivers read them as
// text: the copy is zero-filled with the same 8 spare bytes as a packet block,
// so it always ends in a NUL.
BYTE* HeapCopy(const u8* data, std::size_t size) {
    // Empty data becomes a null pointer, so receivers of these notifications have to expect null
    // as well as a block.
    if (size == 0) return nullptr;
    auto* b = static_cast<BYTE*>(std::calloc(size + kSpareBytes, 1));
    std::memcpy(b, data, size);
    RememberNetDataSize(b, size);
    return b;
}


// A zero-filled copy of a per-player block of the session's size. A session
// with blocks of size 0 holds empty blocks, whose data() may be null.
BYTE* HeapBlock(const Bytes& b, std::size_t size) {
    // A session size of 0 still allocates one byte, so that the result does not depend on what
    // calloc does with 0. A shorter source is padded: 4 bytes in a session of size 16 give those 4
    // bytes and 12 zeros; a longer one is cut.
    auto* out = static_cast<BYTE*>(std::calloc(size ? size : 1, 1));
    if (std::size_t n = std::min(size, b.size())) std::memcpy(out, b.data(), n);
    return out;
}

// Ownership of the data passes to the window's side only when the post succeeds. On failure the
// remembered size is dropped before the memory is freed, because a later block may get the same
// address.
void Notify(UINT message, WPARAM wParam, void* data, DWORD session) {
    if (NotifyGame(message, wParam, reinterpret_cast<DWORD_PTR>(data), session)) return;
    ForgetNetDataSize(data);
    std::free(data);
}

// For notifications whose data is a number, so there is nothing to free when the post fails.
// Callers differ in where the session id goes: in wParam, in data or in session, depending on the
// message.
void NotifyWord(UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    NotifyGame(message, wParam, data, session);
}

// The block owns three further allocations, so a failed post frees those first and the block that
// points to them last.
void NotifyPlayerBlock(UINT message, u32 player, NetPlayerBlock* block, DWORD session) {
    if (NotifyGame(message, player, reinterpret_cast<DWORD_PTR>(block), session)) return;
    std::free(block->name);
    std::free(block->secondBlock);
    std::free(block->firstBlock);
    std::free(block);
}

// --- Layer-2 packets ---

Bytes Packet(u16 code) {
    Bytes b;
    AppendU16(b, code);
    return b;
}

void AppendBytes(Bytes& b, const u8* data, std::size_t size) { b.insert(b.end(), data, data + size); }
void AppendBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
// Copies size() + 1 bytes so that the terminating NUL goes on the wire: the reader needs it to
// find where the text ends and the next field begins.
void AppendText(Bytes& b, const std::string& s) { b.insert(b.end(), s.c_str(), s.c_str() + s.size() + 1); }

// Codes of the packets the layer itself handles. They lie below 5000, where the game packet
// families begin, and both ends of the link use these values, so renumbering one breaks the
// exchange with the other side.
enum SystemMessage : u16 {
    SYS_ROOMENTERED = 0,
    SYS_LEAVE = 1,
    SYS_ADDPLAYER = 2,
    SYS_PLAYERENTERED = 3,
    SYS_PLAYERLEFT = 4,
    SYS_MULTIPACKET = 5,
    SYS_ROOMCONFIRMED = 6,
    SYS_RENAME = 7,
    SYS_ROOMDATA = 8,
    PROTOCOLMSG_CLIENTPING = 9,
};

// --- Sessions ---

struct Layer2Player {
    std::string name = "-UnKNoWN-";
    u32 id = 0;
    u32 address = 0;
    u16 port = 0;
    // The first block travels in SYS_ADDPLAYER and the second in SYS_PLAYERENTERED. Their lengths
    // are not sent; both ends take them from their own session's firstSize and secondSize, which
    // therefore have to agree.
    Bytes first;
    Bytes second;
    u32 session = 0;
    // 0 means the player is in no room.
    u16 room = 0;
    // Set on a server when the player is kicked or its link is gone. The record stays in the list,
    // and in its room, until NETCMD_REMOVEPLAYER, but ordinary sends skip it.
    bool leaving = false;
};

// A room of a server session. The player pointers are borrowed from the session's players list and
// stay valid while that list grows, because each player is a separate allocation.
struct ServerRoom {
    u16 id = 0;
    std::string name;
    std::vector<Layer2Player*> players;
    // Two independent data blocks: data is appended to the SYS_ROOMENTERED message, while data2 is
    // sent as SYS_ROOMDATA to a player who enters the room.
    Bytes data;
    Bytes data2;
};

// One connection as layer 2 sees it, either a client's or a standalone server's. On a client,
// players holds those the server has announced for the current room; on a server it holds the
// joined players of the whole session, whatever their room. A null link means the link has been
// torn down.
struct Layer2Session {
    UdpLink* link = nullptr;
    u32 id = 0;
    // On a client this is 0 until layer 1 reports the join; on a server it is kServerId from the
    // start.
    u32 ownId = 0;
    std::vector<std::unique_ptr<Layer2Player>> players;
    u16 currentRoom = 0;
    std::vector<ServerRoom> rooms;  // sorted by id
    u32 firstSize = 0;
    u32 secondSize = 0;
    // Makes repeated leave requests count once, both in Leave and in SayGoodbye.
    bool leaving = false;
    UINT_PTR pingTimer = 0;
    u32 pingInterval = 0;
    // The last measured round trip in milliseconds. A client sends it along with its next ping,
    // which is how the server learns it.
    u32 lastPing = 0;
    bool server = false;

    Layer2Player* Find(u32 player) {
        for (auto& p : players)
            if (p->id == player) return p.get();
        return nullptr;
    }
    ServerRoom* Room(u16 room) {
        // A binary search, so it depends on the rooms staying sorted. With ids 2, 5 and 9, asking
        // for 6 lands on 9, and the id check turns that into null. The pointer returned is into
        // the vector and is invalid once a room is added or removed.
        auto it = std::lower_bound(rooms.begin(), rooms.end(), room,
                                   [](const ServerRoom& r, u16 wanted) { return r.id < wanted; });
        return it != rooms.end() && it->id == room ? &*it : nullptr;
    }
    Bytes FirstBlock(const Layer2Player& p) const {
        Bytes b = p.first;
        // Pads with zeros or cuts to exactly the session's size. The client reads that many bytes
        // without a length field, so any other size would shift or truncate what it reads.
        b.resize(firstSize);
        return b;
    }
    Bytes SecondBlock(const Layer2Player& p) const {
        Bytes b = p.second;
        b.resize(secondSize);
        return b;
    }
};

// Everything below belongs to the Layer2 thread.
std::vector<std::unique_ptr<Layer2Session>> g_sessions;

Layer2Session* FindSession(u32 id) {
    for (auto& s : g_sessions)
        if (s->id == id) return s.get();
    return nullptr;
}

// By pointer and serial, so data queued by a link already torn down never
// reaches a newer link that happens to get the same address.
Layer2Session* FindSessionByLink(UdpLink* link, u32 serial) {
    for (auto& s : g_sessions)
        if (s->link == link && s->link->serial == serial) return s.get();
    return nullptr;
}

void RemoveSession(Layer2Session* s) {
    // The timer goes first, since it is only known through the session. The session is destroyed
    // below, so callers copy the id they still need beforehand.
    if (s->pingTimer) KillTimer(nullptr, s->pingTimer);
    std::erase_if(g_sessions, [s](const auto& p) { return p.get() == s; });
}

void CloseLink(Layer2Session* s) {
    if (s->server)
        DestroyServer(s->link);
    else
        DisconnectFromServer(s->link);
    // The link object is gone after the teardown. HandleSend and AnyClientLink test for null to
    // see that.
    s->link = nullptr;
}

// A send from this side: the session's own id as source unless one is given.
void SendTo(Layer2Session* s, u32 source, u32 destination, const Bytes& packet, bool guaranteed) {
    // The last two arguments say one fragment, index 0: the packet goes down whole, and any
    // cutting is left to layer 1.
    Layer1Send(source, destination, guaranteed, packet.data(), packet.size(), s->link, 1, 0);
}

// The 8 bytes that follow a player-entered notification's block.
NetPlayerBlock* PlayerBlock(const Layer2Session* s, const Layer2Player& p, bool withAddress) {
    auto* b = static_cast<NetPlayerBlock*>(std::calloc(1, sizeof(NetPlayerBlock)));
    b->name = HeapText(p.name);
    b->secondBlock = HeapBlock(p.second, s->secondSize);
    b->firstBlock = HeapBlock(p.first, s->firstSize);
    // The address is filled in only for the server's join notification; a client's player-entered
    // notification gets 0.
    b->address = withAddress ? p.address : 0;
    return b;
}

// --- Client side ---

void ClearPlayers(Layer2Session* s) {
    // With nobody listed nothing is reported, not even the own player. Otherwise the own id is
    // reported as left first, then the others, and the list is emptied only after the loop that
    // reads it.
    if (s->players.empty()) return;
    NotifyWord(NETMSG_PLAYERLEFT, s->ownId, s->id, 0);
    for (auto& p : s->players)
        if (p->id != s->ownId) NotifyWord(NETMSG_PLAYERLEFT, p->id, s->id, 0);
    s->players.clear();
}

// Declared ahead because the two call each other: a multipacket received by ClientSystemMessage
// hands its pieces back to HandlePacket.
void HandlePacket(Layer2Session* s, u32 sender, u32 destination, const u8* data, std::size_t size, int depth);

// Handles a system message on the client; data begins after the code. Messages with fields are
// read in full and checked with Failed() before anything is changed, so a truncated one is dropped
// without leaving a half-updated player or room.
void ClientSystemMessage(Layer2Session* s, u32 sender, u16 code, const u8* data, std::size_t size, int depth) {
    ByteReader r(data, size);
    switch (code) {
    case SYS_ROOMENTERED: {
        u16 room = r.U16();
        if (r.Failed()) break;
        s->currentRoom = room;
        ClearPlayers(s);
        // Whatever follows the room id is passed on as one uninterpreted block. The server builds
        // it from the request's data followed by the room's own data.
        Notify(NETMSG_ROOMENTERED, room, HeapCopy(r.Here(), r.Left()), s->id);
        break;
    }
    // The link is not closed here. The program is told that the server wants it gone and has to
    // issue the leave itself.
    case SYS_LEAVE: NotifyWord(NETMSG_SERVERASKSLEAVE, s->id, 0, 0); break;
    case SYS_ADDPLAYER: {
        std::string name = r.Text();
        u32 id = r.U32();
        u32 address = r.U32();
        const u8* first = r.Take(s->firstSize);
        if (r.Failed()) break;
        // A player announced again replaces its old entry, so an id appears at most once in the
        // list.
        std::erase_if(s->players, [id](const auto& p) { return p->id == id; });
        auto p = std::make_unique<Layer2Player>();
        p->name = name;
        p->id = id;
        p->address = address;
        p->first.assign(first, first + s->firstSize);
        p->session = s->id;
        // No notification yet: the program hears of the player when SYS_PLAYERENTERED brings the
        // second block. That message looks the player up here, so it has to arrive after this one.
        s->players.push_back(std::move(p));
        break;
    }
    case SYS_PLAYERENTERED: {
        u32 id = r.U32();
        const u8* second = r.Take(s->secondSize);
        Layer2Player* p = s->Find(id);
        if (r.Failed() || !p) break;
        p->second.assign(second, second + s->secondSize);
        NotifyPlayerBlock(NETMSG_PLAYERENTERED, id, PlayerBlock(s, *p, false), s->id);
        break;
    }
    case SYS_PLAYERLEFT: {
        u32 id = r.U32();
        if (r.Failed()) break;
        // The server also tells the leaver itself. For a client its own departure means that
        // nobody of that room is visible any more, so the whole list is cleared.
        if (id == s->ownId) {
            ClearPlayers(s);
        } else if (s->Find(id)) {
            NotifyWord(NETMSG_PLAYERLEFT, id, s->id, 0);
            std::erase_if(s->players, [id](const auto& p) { return p->id == id; });
        }
        break;
    }
    case SYS_MULTIPACKET:
        // Pieces of a multipacket are not multipackets themselves, so hostile
        // nesting cannot run the stack down.
        if (depth > 0) break;
        // Each piece is a 16-bit length followed by that many bytes, which start with the piece's
        // own code. A length beyond the end ends the loop, and a single leftover byte is ignored.
        // Pieces handled before a bad one keep their effect.
        while (r.Left() >= 2) {
            u16 length = r.U16();
            const u8* piece = r.Take(length);
            if (!piece) break;
            HandlePacket(s, sender, s->ownId, piece, length, depth + 1);
        }
        break;
    // EnterRoom puts this piece last in its multipacket, so by now the players and the room data
    // that came with it have been processed.
    case SYS_ROOMCONFIRMED: NotifyWord(NETMSG_ROOMCONFIRMED, s->currentRoom, s->id, 0); break;
    case SYS_RENAME: {
        // The server tells every player of the room, the renamed one included,
        // which is told too although it is not in its own player list.
        u32 id = r.U32();
        std::string name = r.Text();
        Layer2Player* p = s->Find(id);
        if (r.Failed() || (!p && id != s->ownId)) break;
        if (p) p->name = name;
        Notify(NETMSG_PLAYERRENAMED, id, HeapText(name), s->id);
        break;
    }
    case SYS_ROOMDATA: {
        u16 room = r.U16();
        u32 length = r.U32();
        const u8* bytes = r.Take(length);
        // Data for a room other than the current one is dropped, so a message that arrives after a
        // room change does not reach the new room.
        if (r.Failed() || room != s->currentRoom) break;
        Notify(NETMSG_ROOMDATA, room, HeapCopy(bytes, length), s->id);
        break;
    }
    case PROTOCOLMSG_CLIENTPING: {
        // The first field is the round trip this client reported in its own ping, echoed back, so
        // it is read only to get past it.
        r.U32();
        u32 stamp = r.U32();
        if (r.Failed()) break;
        NetLog(4, "Recibido PROTOCOLMSG_CLIENTPING desde el server!");
        u32 now = GetTickCount();
        // The stamp is this machine's own tick count, returned unchanged: sent at 5000 and back at
        // 5080 gives 80 ms. The tick count wraps to 0 after about 49.7 days, and an answer that
        // crosses the wrap is skipped rather than reported as a huge time.
        if (now >= stamp) {
            s->lastPing = now - stamp;
            NotifyWord(NETMSG_PINGANSWER, s->lastPing, s->id, 0);
        }
        break;
    }
    default: break;
    }
}

// The notification of a game packet's family, or 0 to drop it.
UINT GamePacketMessage(u16 code, bool server, u32& base) {
    // Each family covers 10000 consecutive codes, and base receives its first code so the caller
    // can recover the type: 15007 gives base 15000 and type 7. Codes below 5000 or above 64999
    // match nothing, and base is then left untouched.
    struct Family {
        u32 first, last;
        UINT client, server;
    };
    static const Family families[] = {
        {5000, 14999, NETMSG_SERVERPACKET, NETMSG_SRV_SERVERPACKET},
        {15000, 24999, NETMSG_ROOMPACKET, NETMSG_SRV_ROOMPACKET},
        {25000, 34999, NETMSG_PLAYERPACKET, NETMSG_PLAYERPACKET},
        {35000, 44999, NETMSG_SERVERPACKET_NG, NETMSG_SRV_SERVERPACKET_NG},
        {45000, 54999, NETMSG_ROOMPACKET_NG, NETMSG_SRV_ROOMPACKET_NG},
        {55000, 64999, NETMSG_PLAYERPACKET_NG, NETMSG_PLAYERPACKET_NG},
    };
    for (const Family& f : families) {
        if (code >= f.first && code <= f.last) {
            base = f.first;
            return server ? f.server : f.client;
        }
    }
    return 0;
}

// --- Standalone server side ---

void SendSystemTo(Layer2Session* s, Layer2Player& p, const Bytes& packet) {
    // Clients accept system codes only from kServerId, so the source matters here. The send is
    // guaranteed because lost messages would leave a client's player list out of step with the
    // server's.
    SendTo(s, kServerId, p.id, packet, true);
}

// The field order has to match what ClientSystemMessage reads for SYS_ADDPLAYER: NUL-terminated
// name, id, address, first block.
Bytes AddPlayerMessage(const Layer2Session* s, const Layer2Player& p) {
    Bytes b = Packet(SYS_ADDPLAYER);
    AppendText(b, p.name);
    AppendU32(b, p.id);
    AppendU32(b, p.address);
    AppendBytes(b, s->FirstBlock(p));
    return b;
}

Bytes PlayerEnteredMessage(const Layer2Session* s, const Layer2Player& p) {
    Bytes b = Packet(SYS_PLAYERENTERED);
    AppendU32(b, p.id);
    AppendBytes(b, s->SecondBlock(p));
    return b;
}

void AppendPiece(Bytes& multi, const Bytes& piece) {
    AppendU16(multi, u16(piece.size()));
    AppendBytes(multi, piece);
}

// Takes a player out of its room: every player of the room, the leaver
// included, is told with system message 4. Returns the room it was in.
u16 LeaveRoom(Layer2Session* s, Layer2Player& p) {
    ServerRoom* room = s->Room(p.room);
    u16 id = p.room;
    // Cleared even when the room no longer exists; the old id is kept to be returned to the
    // caller.
    p.room = 0;
    if (!room) return id;
    Bytes left = Packet(SYS_PLAYERLEFT);
    AppendU32(left, p.id);
    // The message goes out before the player is erased from the room, which is how the leaver gets
    // it too. Other players marked as leaving are skipped, but the leaver is told even if it is
    // marked.
    for (Layer2Player* other : room->players)
        if (!other->leaving || other == &p) SendSystemTo(s, *other, left);
    std::erase(room->players, &p);
    return id;
}

void EnterRoom(Layer2Session* s, Layer2Player& p, ServerRoom& room) {
    // A player is in one room at a time. Re-entering the same room also goes through a full leave
    // first. LeaveRoom changes the room's player list but not the session's room vector, so the
    // reference to the new room stays valid.
    if (p.room) LeaveRoom(s, p);
    Bytes add = AddPlayerMessage(s, p);
    Bytes entered = PlayerEnteredMessage(s, p);
    // Those already in the room are told before the newcomer is added, so the newcomer does not
    // receive its own announcement. Add has to precede entered, as clients ignore an entered
    // message for a player they do not know.
    for (Layer2Player* other : room.players) {
        if (other->leaving) continue;
        SendSystemTo(s, *other, add);
        SendSystemTo(s, *other, entered);
    }
    room.players.push_back(&p);
    p.room = room.id;
    // The newcomer gets everything in a single packet: an add and an entered piece per occupant,
    // the room data if there is any, then the confirmation. The client processes the pieces in
    // that order.
    Bytes multi = Packet(SYS_MULTIPACKET);
    for (Layer2Player* other : room.players) {
        if (other == &p || other->leaving) continue;
        AppendPiece(multi, AddPlayerMessage(s, *other));
        AppendPiece(multi, PlayerEnteredMessage(s, *other));
    }
    if (!room.data2.empty()) {
        Bytes data = Packet(SYS_ROOMDATA);
        AppendU16(data, room.id);
        AppendU32(data, u32(room.data2.size()));
        AppendBytes(data, room.data2);
        AppendPiece(multi, data);
    }
    AppendPiece(multi, Packet(SYS_ROOMCONFIRMED));
    SendSystemTo(s, p, multi);
}

void RemoveServerPlayer(Layer2Session* s, u32 id) {
    std::erase_if(s->players, [id](const auto& p) { return p->id == id; });
}

// Relays a packet a client addressed to anyone but the server; true when the
// server itself should not see it.
bool Relay(Layer2Session* s, u32 sender, u32 destination, u16 code, const u8* data, std::size_t size) {
    // The two top families, room and player packets without guarantee, are relayed without it;
    // other codes are sent guaranteed. A room packet 15003 is thus relayed reliably and 45003 is
    // not.
    bool guaranteed = !(code >= 45000 && code <= 64999);
    Bytes packet(data, data + size);
    // Destination 0 means the sender's room. The other players there get a copy under the original
    // sender's id, and the false result lets the server handle the packet as well.
    if (destination == 0) {
        Layer2Player* from = s->Find(sender);
        ServerRoom* room = from ? s->Room(from->room) : nullptr;
        if (room)
            for (Layer2Player* p : room->players)
                if (p != from && !p->leaving) SendTo(s, sender, p->id, packet, guaranteed);
        return false;
    }
    Layer2Player* to = s->Find(destination);
    // A packet for an unknown or leaving player is dropped silently, and the server does not see
    // it either.
    if (to && !to->leaving) SendTo(s, sender, destination, packet, guaranteed);
    return true;
}

void ServerPing(Layer2Session* s, u32 sender, const u8* data, std::size_t size) {
    // Unlike the client's handler, this one gets the packet with its code still in front.
    // HandlePacket has checked that there are at least 2 bytes, so the subtraction cannot wrap.
    ByteReader r(data + 2, size - 2);
    u32 ping = r.U32();
    r.U32();
    if (r.Failed()) return;
    NetLog(4, "Recibido PROTOCOLMSG_CLIENTPING desde un client!");
    NotifyWord(NETMSG_SRV_CLIENTPING, sender, ping, s->id);
    // Echoes code, round trip and stamp, 2 + 4 + 4 = 10 bytes, which the reads above have shown to
    // be present. The client's stamp has to come back unchanged, since the client subtracts it
    // from its own clock. The answer is not guaranteed: a resent one would measure the delay of
    // the resend.
    SendTo(s, kServerId, sender, Bytes(data, data + 10), false);
}

// --- Packets from layer 1 ---

void HandlePacket(Layer2Session* s, u32 sender, u32 destination, const u8* data, std::size_t size, int depth) {
    // Needed before the code is loaded, and because size - 2 below would wrap around to a huge
    // value.
    if (size < 2) {
        NetLog(2, "BAD SIZED PACKET RECEIVED AT LAYER 2!!!");
        return;
    }
    u16 code = LoadU16(data);
    // On a server, what is addressed elsewhere is relayed first, whatever its code. Only packets
    // for the server itself, and copies of room packets, continue below.
    if (s->server && destination != kServerId && Relay(s, sender, destination, code, data, size)) return;
    if (code < 5000) {
        // System messages come from the server itself; one that another
        // player had relayed (to make this one leave, say) is dropped.
        if (!s->server && sender == kServerId)
            ClientSystemMessage(s, sender, code, data + 2, size - 2, depth);
        else if (s->server && code == PROTOCOLMSG_CLIENTPING)
            ServerPing(s, sender, data, size);
        return;
    }
    u32 base = 0;
    UINT message = GamePacketMessage(code, s->server, base);
    if (!message) return;
    // The receiver gets the type without its family and the payload without the code: 25012
    // arrives as type 12 with 2 bytes less.
    NetPacketBlock* block = NewNetPacketBlock(code - base, data + 2, DWORD(size - 2));
    Notify(message, sender, block, s->id);
}

void ClientEvent(Layer2Session* s, u32 event, ByteReader& r) {
    if (event == kEventJoined) {
        u32 own = r.U32();
        Notify(NETMSG_CONNECTEDTOSERVER, own, HeapText(s->link->name), s->id);
        // From now on sends carry this id as their source.
        s->ownId = own;
        return;
    }
    struct Ending {
        u32 event;
        const char* line;
        UINT message;
    };
    static const Ending endings[] = {
        {kEventLost, "<L2> Perdida la sesion con el server principal!!!", NETMSG_SESSIONLOST},
        {kEventFailed, "<L2> Network Game unable to connect to server! NARF!!!", NETMSG_CONNECTFAILED},
        {kEventClosed, "<L2> Network Game is completely fucked! NARF!!!", NETMSG_SESSIONCLOSED},
    };
    for (const Ending& e : endings) {
        if (e.event != event) continue;
        // The session is destroyed below, so its id is copied for the final notification. The
        // players are reported as left first, then the link is closed, because removing a session
        // does not close its link.
        u32 id = s->id;
        ClearPlayers(s);
        CloseLink(s);
        RemoveSession(s);
        NetLog(2, "%s", e.line);
        NotifyWord(e.message, id, 0, 0);
        return;
    }
    NetLog(2, "Recibido mensaje de sistema no contemplado de tipo <%lx>", static_cast<unsigned long>(event));
}

void ServerEvent(Layer2Session* s, u32 event, ByteReader& r) {
    switch (event) {
    case kEventPlayerJoined: {
        u32 id = r.U32();
        u32 address = r.U32();
        u16 port = r.U16();
        std::string nick = r.Text();
        if (r.Failed()) return;
        NetLog(2, "<L2> Recibido un JOIN en el standaloneserver (%s)!!!", nick.c_str());
        RemoveServerPlayer(s, id);
        auto p = std::make_unique<Layer2Player>();
        p->name = nick.empty() ? "-UnKNoWN-" : nick;
        p->id = id;
        p->address = address;
        p->port = port;
        // Both blocks start as zeros of the session's sizes and stay so until the program supplies
        // them through FirstBlock and PlayerData.
        p->first.assign(s->firstSize, 0);
        p->second.assign(s->secondSize, 0);
        p->session = s->id;
        // Has to come before the move into the list, which leaves p null.
        NotifyPlayerBlock(NETMSG_SRV_PLAYERJOINED, id, PlayerBlock(s, *p, true), s->id);
        s->players.push_back(std::move(p));
        return;
    }
    case kEventPlayerLeft: {
        u32 id = r.U32();
        u32 dropped = r.U32();
        Layer2Player* p = s->Find(id);
        if (!p) {
            NetLog(2, "<L2> Recibido un LEAVE en el standaloneserver pero el player NO EXISTE!!!");
            return;
        }
        if (dropped) {
            NetLog(2, "<L2> Recibido un DROPPED de un player en el standaloneserver!!!");
            NotifyWord(NETMSG_SRV_PLAYERDROPPED, id, s->id, 0);
        } else {
            NetLog(2, "<L2> Recibido un LEAVE de un player en el standaloneserver!!!");
            NotifyWord(NETMSG_SRV_PLAYERLEFT, id, s->id, 0);
        }
        // The record is kept so that the program can still refer to the player. It is removed, and
        // its room told, when the program asks for NETCMD_REMOVEPLAYER.
        p->leaving = true;
        return;
    }
    // Only reported: the session and its link stay in place until the closed event.
    case kEventLost:
        NetLog(2, "<L2> Perdida la sesion de SERVER!!!");
        NotifyWord(NETMSG_SERVERLOST, s->id, 0, 0);
        return;
    case kEventClosed: {
        u32 id = s->id;
        for (auto& p : s->players) {
            // LeaveRoom sends to those still in the room, so it has to run while the link exists.
            // It alters only rooms, which keeps this loop over the players valid.
            LeaveRoom(s, *p);
            NotifyWord(NETMSG_SRV_PLAYERREMOVED, p->id, id, 0);
        }
        s->players.clear();
        s->rooms.clear();
        CloseLink(s);
        RemoveSession(s);
        NetLog(2, "<L2> Network Game SERVER is completely fucked! NARF!!!");
        NotifyWord(NETMSG_SERVERBROKEN, id, 0, 0);
        return;
    }
    default:
        NetLog(2, "Recibido mensaje de sistema no contemplado de tipo <%lx>", static_cast<unsigned long>(event));
    }
}

void HandleLayer1Data(Layer1Data* d) {
    Layer2Session* s = FindSessionByLink(d->link, d->serial);
    if (!s) return;
    // Source 0 marks an event of layer 1 itself, with the event number as its first field. Any
    // other source is a peer's packet.
    if (d->source == 0) {
        ByteReader r(d->data.data(), d->data.size());
        u32 event = r.U32();
        if (r.Failed()) return;
        if (s->server)
            ServerEvent(s, event, r);
        else
            ClientEvent(s, event, r);
        return;
    }
    HandlePacket(s, d->source, d->destination, d->data.data(), d->data.size(), 0);
}

// --- Sends ---

void HandleSend(SendRequest* q) {
    Layer2Session* s = FindSession(q->session);
    // A send for a session that is gone is dropped without a notification; the caller was answered
    // when the request was queued.
    if (!s || !s->link) return;
    if (!s->server) {
        if (q->scope == Scope::System) return;  // system messages are the server's alone
        // A client has one room, so a room send goes to destination 0 and the server finds the
        // room from the sender.
        u32 destination = q->scope == Scope::Room ? 0 : q->destination;
        // Refuses players this client has not been told about. 0 and 1 are let through because
        // they address the room and the server, not entries in the list.
        if (q->scope == Scope::Player && destination != 0 && destination != 1 && !s->Find(destination)) {
            NetLog(2, "<L2> Mal Narf! (%d)", int(destination));
            return;
        }
        SendTo(s, s->ownId, destination, q->packet, q->guaranteed);
        return;
    }
    // Room sends skip their source player; sends to every player do not.
    auto sendTo = [&](Layer2Player& p, bool skipSource) {
        if (!p.leaving && !(skipSource && p.id == q->source)) SendTo(s, q->source, p.id, q->packet, q->guaranteed);
    };
    switch (q->scope) {
    case Scope::System:
    case Scope::Player:
        // Destination 0 names no single player and falls through to the send to everybody.
        if (q->destination != 0) {
            if (Layer2Player* p = s->Find(q->destination)) sendTo(*p, false);
            break;
        }
        [[fallthrough]];
    case Scope::AllPlayers:
        for (auto& p : s->players) sendTo(*p, false);
        break;
    case Scope::ServerRoom:
        if (ServerRoom* room = s->Room(u16(q->destination)))
            for (Layer2Player* p : room->players) sendTo(*p, true);
        break;
    case Scope::AllRooms:
        // Goes by room membership, so players in no room are not reached.
        for (ServerRoom& room : s->rooms)
            for (Layer2Player* p : room.players) sendTo(*p, true);
        break;
    default: break;
    }
}

// --- Requests in the Layer2 thread ---

void Connect(Request* r) {
    u32 id = u32(r->a[0]);
    u32 number = u32(r->a[5]);
    // Valid numbers 1 to 9999 map to ports 25001 to 34999; number 7 uses port 25007. The failure
    // carries the id that NetworkCommand has already returned, so the program can match it to its
    // call.
    if (number == 0 || number > 9999) {
        NotifyWord(NETMSG_CONNECTFAILED, id, 0, 0);
        return;
    }
    // Made on this thread because the thread that creates a link is the one that receives its
    // data. Success here means only that the link has started; the join is reported later by an
    // event.
    UdpLink* link = StartClientLink(r->text1.c_str(), r->text2.c_str(), id, 25000 + number, u32(r->a[6]));
    if (!link) {
        NotifyWord(NETMSG_CONNECTFAILED, id, 0, 0);
        return;
    }
    auto s = std::make_unique<Layer2Session>();
    s->link = link;
    s->id = id;
    s->secondSize = u32(r->a[3]);
    s->firstSize = u32(r->a[4]);
    // What the new link delivers waits in this thread's queue until this handler returns, so the
    // session is listed before the first event is looked up.
    g_sessions.push_back(std::move(s));
}

void StartServer(Request* r) {
    u32 id = u32(r->a[0]);
    u32 number = u32(r->a[5]);
    UdpLink* link =
        number == 0 || number > 9999 ? nullptr
                                     : StartStandaloneServer(r->text1.c_str(), id, 25000 + number, u32(r->a[2]));
    if (!link) {
        NotifyWord(NETMSG_SERVERSTARTFAILED, id, 0, 0);
        return;
    }
    auto s = std::make_unique<Layer2Session>();
    s->link = link;
    s->id = id;
    s->ownId = kServerId;
    s->server = true;
    s->secondSize = u32(r->a[3]);
    s->firstSize = u32(r->a[4]);
    g_sessions.push_back(std::move(s));
    char* name = HeapText(link->name);
    // The name travels in wParam, which Notify would not free, so the post and the cleanup on
    // failure are done here.
    if (!NotifyGame(NETMSG_SERVERSTARTED, reinterpret_cast<WPARAM>(name), id, 0)) std::free(name);
}

void Leave(Request* r) {
    u32 id = u32(r->a[1]);
    Layer2Session* s = FindSession(id);
    if (!s) {
        NotifyWord(NETMSG_UNKNOWNLEAVE, id, 0, 0);
        return;
    }
    // Only the first request reaches the link. The session itself stays until the link reports how
    // it ended.
    if (!s->leaving) {
        RequestLeave(s->link);
        s->leaving = true;
    }
}

void PlayerData(Request* r, bool server) {
    Layer2Session* s = FindSession(u32(r->a[3]));
    Layer2Player* p = s ? s->Find(u32(r->a[1])) : nullptr;
    if (!p || !r->block || (server && p->leaving)) return;
    // The block's length is not part of the request, so it has to hold at least secondSize bytes.
    // It is freed with the request, also when the checks above refuse it.
    p->second.assign(r->block, r->block + s->secondSize);
}

void FirstBlock(Request* r) {
    Layer2Session* s = FindSession(u32(r->a[3]));
    Layer2Player* p = s && s->server ? s->Find(u32(r->a[1])) : nullptr;
    if (!p || p->leaving) return;
    // Takes effect in the add messages built from now on; players already told about this one are
    // not told again.
    p->first = r->data;
    p->first.resize(s->firstSize);
}

void PingInterval(Request* r) {
    Layer2Session* s = FindSession(u32(r->a[2]));
    if (!s) return;
    // The old timer is ended in any case, so interval 0 just stops the pings. Other values are
    // raised to at least 20 ms: 5 becomes 20.
    if (s->pingTimer) KillTimer(nullptr, s->pingTimer);
    s->pingTimer = 0;
    u32 interval = u32(r->a[1]);
    if (interval == 0) return;
    s->pingInterval = std::max<u32>(interval, 20);
    // With no window the system picks the timer id and the ticks arrive as WM_TIMER in this
    // thread's queue. PingTimer uses the id to find the session.
    s->pingTimer = SetTimer(nullptr, 0, s->pingInterval, nullptr);
}

void PingTimer(UINT_PTR timer) {
    for (auto& s : g_sessions) {
        if (s->pingTimer != timer || s->server) continue;
        Bytes ping = Packet(PROTOCOLMSG_CLIENTPING);
        // The field order is what ServerPing reads and the client's own handler expects back: last
        // round trip first, then the send time.
        AppendU32(ping, s->lastPing);
        AppendU32(ping, GetTickCount());
        SendTo(s.get(), s->ownId, kServerId, ping, false);
        NotifyWord(NETMSG_PINGSENT, s->id, 0, 0);
        NetLog(4, "Enviado PROTOCOLMSG_CLIENTPING!");
    }
}

void ServerRequest(UINT request, Request* r) {
    const DWORD_PTR* a = r->a;
    // Each request names its session in a different argument.
    static const struct {
        UINT request;
        int sessionArg;
    } sessionArgs[] = {{NETCMD_CLOSESERVER, 1}, {NETCMD_KICK, 2},     {NETCMD_REMOVEPLAYER, 2},
                       {NETCMD_ADDROOM, 2},     {NETCMD_REMOVEROOM, 2}, {NETCMD_ENTERROOM, 3},
                       {NETCMD_LEAVEROOM, 2},   {NETCMD_ROOMDATA, 4}, {NETCMD_SENDROOMENTERED, 5},
                       {NETCMD_RENAME, 3},      {NETCMD_ROOMDATA2, 4}};
    int arg = 0;
    // Index 0 holds the new session id of other requests and is not a session argument here, so 0
    // can stand for a request missing from the table. A request added to the switch below needs an
    // entry above too, or it is dropped here.
    for (const auto& sa : sessionArgs)
        if (sa.request == request) arg = sa.sessionArg;
    if (arg == 0) return;
    u32 sessionId = u32(a[arg]);
    Layer2Session* s = FindSession(sessionId);
    if (!s || !s->server) {
        if (request == NETCMD_CLOSESERVER) NotifyWord(NETMSG_UNKNOWNCLOSE, sessionId, 0, 0);
        return;
    }
    switch (request) {
    case NETCMD_CLOSESERVER:
        // The players are asked to leave before the link starts dropping them. The session is
        // taken apart later, when the link reports that it has closed.
        for (auto& p : s->players) SendSystemTo(s, *p, Packet(SYS_LEAVE));
        RequestServerClose(s->link);
        break;
    case NETCMD_KICK:
        if (Layer2Player* p = s->Find(u32(a[1]))) {
            SendSystemTo(s, *p, Packet(SYS_LEAVE));
            NotifyWord(NETMSG_SRV_PLAYERLEFT, p->id, s->id, 0);
            // Marking comes after the leave message. From here on sends to this player stop, but
            // its record and room membership stay until it is removed.
            p->leaving = true;
            NetLog(2, "<L2> Recibido un KICK en el standaloneserver!!!");
        }
        break;
    case NETCMD_REMOVEPLAYER:
        if (Layer2Player* p = s->Find(u32(a[1]))) {
            NetLog(2, "<L2> Recibido un REMOVEPLAYER de <%s> en el standaloneserver!!!", p->name.c_str());
            // Must precede the removal: the room holds a plain pointer to the player, and the
            // others in the room need to be told.
            LeaveRoom(s, *p);
            NotifyWord(NETMSG_SRV_PLAYERREMOVED, p->id, s->id, 0);
            RemoveServerPlayer(s, p->id);
        } else {
            NetLog(2, "Intentado eliminar player inexistente...");
        }
        break;
    case NETCMD_ADDROOM: {
        ServerRoom room;
        room.id = u16(a[3]);
        room.name = r->text1;
        // Inserts at the sorted position that Room's binary search relies on. With rooms 2 and 9,
        // room 5 goes between them.
        auto at = std::lower_bound(s->rooms.begin(), s->rooms.end(), room.id,
                                   [](const ServerRoom& x, u16 id) { return x.id < id; });
        s->rooms.insert(at, std::move(room));
        // Built from the request, because the room object has been moved into the list.
        Notify(NETMSG_SRV_ROOMADDED, u16(a[3]), HeapText(r->text1), s->id);
        break;
    }
    case NETCMD_REMOVEROOM: {
        u16 id = u16(a[1]);
        ServerRoom* room = s->Room(id);
        if (!room) break;
        // The players only lose their room number; no message is sent to them. The erase below
        // invalidates the room pointer, which is why the id was copied.
        for (Layer2Player* p : room->players) p->room = 0;
        std::erase_if(s->rooms, [id](const ServerRoom& x) { return x.id == id; });
        NotifyWord(NETMSG_SRV_ROOMREMOVED, id, s->id, 0);
        break;
    }
    case NETCMD_ENTERROOM: {
        Layer2Player* p = s->Find(u32(a[1]));
        ServerRoom* room = s->Room(u16(a[2]));
        if (!p || !room) break;
        EnterRoom(s, *p, *room);
        NotifyWord(NETMSG_SRV_ENTEREDROOM, p->id, room->id, s->id);
        break;
    }
    case NETCMD_LEAVEROOM:
        if (Layer2Player* p = s->Find(u32(a[1]))) {
            u16 room = LeaveRoom(s, *p);
            NotifyWord(NETMSG_SRV_LEFTROOM, p->id, room, s->id);
        }
        break;
    case NETCMD_ROOMDATA:
    case NETCMD_ROOMDATA2:
        // Only stored, replacing the old block. Players see data in the next SYS_ROOMENTERED and
        // data2 when they next enter the room.
        if (ServerRoom* room = s->Room(u16(a[1]))) (request == NETCMD_ROOMDATA ? room->data : room->data2) = r->data;
        break;
    case NETCMD_SENDROOMENTERED:
        if (Layer2Player* p = s->Find(u32(a[1]))) {
            u16 id = u16(a[2]);
            Bytes b = Packet(SYS_ROOMENTERED);
            AppendU16(b, id);
            AppendBytes(b, r->data);
            // The room's block follows the request's data with no separator, so the receiver gets
            // them as one block. An unknown room is still announced, without this part.
            if (ServerRoom* room = s->Room(id)) AppendBytes(b, room->data);
            SendSystemTo(s, *p, b);
        }
        break;
    case NETCMD_RENAME:
        if (Layer2Player* p = s->Find(u32(a[1]))) {
            p->name = r->text1;
            Notify(NETMSG_SRV_PLAYERRENAMED, p->id, HeapText(p->name), s->id);
            Bytes b = Packet(SYS_RENAME);
            AppendU32(b, p->id);
            AppendText(b, p->name);
            // The whole room is told, the renamed player included. A player in no room is told
            // alone.
            if (ServerRoom* room = s->Room(p->room)) {
                for (Layer2Player* other : room->players)
                    if (!other->leaving) SendSystemTo(s, *other, b);
            } else {
                SendSystemTo(s, *p, b);
            }
        }
        break;
    default: break;
    }
}

// Dispatches one queued message. The unique_ptr of each branch takes the block over, so it is
// freed whichever way the handler returns; handlers must not keep pointers into it.
void HandleMessage(const MSG& msg) {
    UINT m = msg.message;
    if (m == WM_TIMER) {
        PingTimer(msg.wParam);
        return;
    }
    if (m == L2MSG_DATA) {
        std::unique_ptr<Layer1Data> d(reinterpret_cast<Layer1Data*>(msg.lParam));
        HandleLayer1Data(d.get());
        return;
    }
    if (m == L2MSG_FIRSTBLOCK) {
        std::unique_ptr<Request> r(reinterpret_cast<Request*>(msg.lParam));
        if (r) FirstBlock(r.get());
        return;
    }
    if (m == L2MSG_SENDROOM || m == L2MSG_SENDOTHER) {
        std::unique_ptr<SendRequest> q(reinterpret_cast<SendRequest*>(msg.lParam));
        HandleSend(q.get());
        return;
    }
    // Everything below treats lParam as a Request, so messages outside the range have to be turned
    // away before the cast.
    if (m < NETCMD_START || m > NETMSG_RANGE_LAST) return;
    std::unique_ptr<Request> r(reinterpret_cast<Request*>(msg.lParam));
    if (!r) return;
    switch (m) {
    case NETCMD_CONNECT: Connect(r.get()); break;
    case NETCMD_LEAVE:
    case NETCMD_LEAVE2: Leave(r.get()); break;
    case NETCMD_PLAYERDATA: PlayerData(r.get(), false); break;
    case NETCMD_SAS_PLAYERDATA: PlayerData(r.get(), true); break;
    case NETCMD_PINGINTERVAL: PingInterval(r.get()); break;
    case NETCMD_STARTSERVER: StartServer(r.get()); break;
    default: ServerRequest(m, r.get()); break;
    }
}

// Frees a message's block without acting on it. The types have to match the casts in
// HandleMessage, since the destructors free the strings, packets and blocks inside.
void FreeQueuedMessage(const MSG& msg) {
    if (msg.message == L2MSG_SENDROOM || msg.message == L2MSG_SENDOTHER)
        delete reinterpret_cast<SendRequest*>(msg.lParam);
    else if (msg.message == L2MSG_FIRSTBLOCK || (msg.message >= NETCMD_START && msg.message <= NETMSG_RANGE_LAST))
        delete reinterpret_cast<Request*>(msg.lParam);
    else
        FreeLayerMessage(msg.message, msg.lParam);
}

// How long the end of the library waits for its client links to be let go:
// time for the leave request and a few of its repeats, short enough that a
// server that is gone does not hold the quitting player up.
constexpr std::chrono::milliseconds kGoodbyeTime{1000};

bool AnyClientLink() {
    return std::any_of(g_sessions.begin(), g_sessions.end(), [](const auto& s) { return !s->server && s->link; });
}

// Each client link still open asks its server to let it go, so that the
// server sees the player leave rather than fall silent; the answers (or the
// link's end) are awaited for a bounded time. What else arrives meanwhile is
// dropped.
void SayGoodbye() {
    for (auto& s : g_sessions) {
        if (s->server || !s->link || s->leaving) continue;
        RequestLeave(s->link);
        s->leaving = true;
    }
    const auto deadline = std::chrono::steady_clock::now() + kGoodbyeTime;
    MSG msg;
    while (AnyClientLink()) {
        // Recomputed on every pass, so a steady stream of messages cannot stretch the total wait
        // beyond the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // The queue is emptied before waiting, because the wait wakes for new input and not for
        // messages already looked at.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left.count()), QS_ALLINPUT);
            continue;
        }
        // Layer-1 data is still handled because it carries the events that close the links and so
        // end this loop.
        if (msg.message == L2MSG_DATA)
            HandleMessage(msg);
        else
            FreeQueuedMessage(msg);
    }
}

DWORD WINAPI Layer2Thread(LPVOID) {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) HandleMessage(msg);
    SayGoodbye();
    // Shutting down closes the links still open, then frees what is queued.
    for (auto& s : g_sessions) {
        if (s->pingTimer) KillTimer(nullptr, s->pingTimer);
        // Closing a link ends its threads, so nothing new is posted while the queue is drained
        // below.
        if (s->link) CloseLink(s.get());
    }
    g_sessions.clear();
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) FreeQueuedMessage(msg);
    return 0;
}

// --- Caller-side sends ---

DWORD SendGamePacket(const char* name, Scope scope, bool guaranteed, DWORD_PTR type, const void* data, DWORD_PTR size,
                     u32 source, u32 destination, u32 session, u16 guaranteedBase, u16 plainBase) {
    // The limit keeps a type inside its family: 5000 + 9999 = 14999, the last code before the room
    // packets. A refused send is logged and still returns 1.
    if (type > 9999) {
        NetLog(2, "Identificador fuera de rango en %s()!! (%d)", name, int(type));
        return 1;
    }
    if (size > kMaxPayload) {
        NetLog(0, "Packet size %d too large in %s()", int(size), name);
        return 1;
    }
    // The code tells the receiver both family and reliability: player type 12 becomes 25012 when
    // guaranteed and 55012 when not.
    auto* q = new SendRequest{source, destination, Packet(u16(type + (guaranteed ? guaranteedBase : plainBase))),
                              guaranteed, session, scope};
    if (size) AppendBytes(q->packet, static_cast<const u8*>(data), size);
    PostSend(q);
    return 1;
}

// The named sends: each one the request pair it serves, with its own log name and code bases.
DWORD SendServerPacket(DWORD_PTR type, const void* data, DWORD_PTR size, u32 session, bool guaranteed) {
    return SendGamePacket("SendServerPacket", Scope::Server, guaranteed, type, data, size, kNoPlayer, kServerId,
                          session, 5000, 35000);
}

DWORD SendRoomPacket(DWORD_PTR type, const void* data, DWORD_PTR size, u32 session, bool guaranteed) {
    return SendGamePacket("SendRoomPacket", Scope::Room, guaranteed, type, data, size, kNoPlayer, 0, session, 15000,
                          45000);
}

DWORD SendPlayerPacket(DWORD_PTR type, const void* data, DWORD_PTR size, u32 session, u32 player, bool guaranteed) {
    return SendGamePacket("SendPlayerPacket", Scope::Player, guaranteed, type, data, size, kNoPlayer, player, session,
                          25000, 55000);
}

// Standalone server: to one player, or (everyPlayer) to all of them; the source is the sending player.
DWORD SendSASPlayerPacket(DWORD_PTR type, const void* data, DWORD_PTR size, u32 destination, u32 source, u32 session,
                          bool guaranteed, bool everyPlayer) {
    // Uses the code bases of server packets, so clients report it as a server packet whose sender
    // is the given source.
    return SendGamePacket("SendSASPlayerPacket", everyPlayer ? Scope::AllPlayers : Scope::Player, guaranteed, type,
                          data, size, source, destination, session, 5000, 35000);
}

// Standalone server: to one room, or (everyRoom) to all rooms, never back to the source.
DWORD SendSASRoomPacket(DWORD_PTR type, const void* data, DWORD_PTR size, u32 room, u32 source, u32 session,
                        bool guaranteed, bool everyRoom) {
    return SendGamePacket("SendSASRoomPacket", everyRoom ? Scope::AllRooms : Scope::ServerRoom, guaranteed, type,
                          data, size, source, room, session, 15000, 45000);
}

// Copies the text on the caller's thread, so the caller's buffer need not outlive the call.
std::string TextArg(DWORD_PTR a) { return a ? std::string(reinterpret_cast<const char*>(a)) : std::string(); }

Bytes DataArg(DWORD_PTR data, DWORD_PTR size) {
    if (!data || !size) return {};
    const u8* p = reinterpret_cast<const u8*>(data);
    return Bytes(p, p + size);
}

// Start, shut down and the end at exit, which may come from any thread.
std::mutex g_lifeMutex;

// How long an end at exit waits for the Layer2 thread: its goodbyes take at
// most kGoodbyeTime, closing the links a moment more.
constexpr DWORD kExitWaitMs = 4000;

// Ends the Layer2 thread, which closes every link and ends their threads,
// waiting at most waitMs for it (a shut down waits as long as it takes). A
// thread that does not end in time is left running. Lock held.
void StopLayer2(DWORD waitMs) {
    DebugLog("Killing Layer2 thread");
    for (int tries = 0; tries < 1000 && !PostThreadMessageA(g_threadId, WM_QUIT, 0, 0); ++tries) Sleep(0);
    DebugLog("Waiting for thread to terminate....");
    // After a timeout the handle and g_running are left as they are, because the thread still
    // exists and still uses the clock and Winsock.
    if (WaitForSingleObject(g_thread, waitMs) != WAIT_OBJECT_0) {
        DebugLog("Thread Layer2 did not end in time");
        return;
    }
    CloseHandle(g_thread);
    g_thread = nullptr;
    g_running = false;
    DebugLog("Thread Layer2 killed");
    // Last, since closing the links in the ending thread still needs Winsock.
    StopClock();
}

// exit() without a shut down destroys the static tables of the platform and
// of this library while the library's threads still use them: they are
// ended first, for a bounded time. The handler is registered after those
// tables exist, so it runs before they are destroyed. When Xlib ends the
// process (the display is lost) it runs earlier, as an abrupt-exit handler
// of the platform, and the atexit call that follows finds nothing to do and
// takes no lock. It runs once. No notification is posted from then on, and
// those queued are left alone: taking them would run the display backend
// again.
void EndAtExit() {
    // The thread cannot wait for itself.
    if (!g_running || GetCurrentThreadId() == g_threadId || g_endingAtExit.exchange(true)) return;
    // A shut down on another thread may have held the lock and finished meanwhile, hence the
    // second look at g_running.
    std::lock_guard lock(g_lifeMutex);
    if (g_running) StopLayer2(kExitWaitMs);
}

DWORD Start(HWND window) {
    std::lock_guard lock(g_lifeMutex);
    // Starting again while running succeeds but keeps the first window.
    if (g_running) return 1;
    g_window = window;
    if (!StartClock()) {
        ConsolePrint("Invalid Winsock interface");
        return 0;
    }
    NetLog(2, "<L2> Primary Network SubSystem Starting...");
    // Set before the thread exists, so posts are accepted from the outset; PostToLayer2 retries
    // until the new thread has its queue. Undone below when the creation fails.
    g_running = true;
    g_thread = CreateThread(nullptr, 0, Layer2Thread, nullptr, 0, &g_threadId);
    if (!g_thread) {
        g_running = false;
        StopClock();
        ConsolePrint("Can't initialize Network System");
        return 0;
    }
    SetThreadPriority(g_thread, THREAD_PRIORITY_ABOVE_NORMAL);
    // The library can be started again after a shut down, but the exit handlers are registered
    // once per process.
    static std::once_flag atExit;
    std::call_once(atExit, [] {
        std::atexit(EndAtExit);
        AtAbruptExit(EndAtExit);
    });
    NetLog(2, "<L2> Network SubSystem Fully Operational.");
    return 1;
}

DWORD Shutdown() {
    {
        std::lock_guard lock(g_lifeMutex);
        if (!g_running) return 1;
        StopLayer2(INFINITE);
    }
    // Notifications still queued for the window would never be dispatched
    // once the program stops pumping: what they carry is freed here (only the
    // window's own thread can take them).
    MSG msg;
    while (g_window && PeekMessageA(&msg, g_window, NETMSG_FIRST, NETMSG_RANGE_LAST, PM_REMOVE))
        DiscardNetMessage(msg.message, msg.wParam, msg.lParam);
    return 1;
}

}  // namespace

DWORD SendSASSystemMessage(DWORD player, const void* message, DWORD size, DWORD session) {
    // Player 0 is refused because HandleSend would read it as every player. The message brings its
    // own 2-byte code, hence the minimum of 2 and the 2 extra bytes in the limit. The result 1
    // says the send was handed over, not that it arrived.
    if (!player || !message || size < 2 || size > kMaxPayload + 2 || !g_running) return 0;
    auto* q = new SendRequest{kServerId, player, DataArg(reinterpret_cast<DWORD_PTR>(message), size), true, session,
                              Scope::System};
    PostSend(q);
    return 1;
}

DWORD SendSASRelayedPlayerPacket(DWORD type, const void* payload, DWORD size, DWORD player, DWORD sender,
                                 DWORD session) {
    if (!player || type > 9999 || size > kMaxPayload || (size && !payload) || !g_running) return 0;
    // Carries the code of a guaranteed player packet and the given sender as source, so the
    // receiving client reports it like a packet relayed from that player.
    auto* q = new SendRequest{sender, player, Packet(u16(type + 25000)), true, session, Scope::Player};
    if (size) AppendBytes(q->packet, static_cast<const u8*>(payload), size);
    PostSend(q);
    return 1;
}

DWORD SetSASFirstBlock(DWORD player, const void* block, DWORD size, DWORD session) {
    if (!player || !block || !g_running) return 0;
    auto* r = new Request;
    // The indexes are those FirstBlock reads: 1 for the player, 3 for the session.
    r->a[1] = player;
    r->a[3] = session;
    r->data.assign(static_cast<const u8*>(block), static_cast<const u8*>(block) + size);
    if (PostToLayer2(L2MSG_FIRSTBLOCK, r)) return 1;
    delete r;
    return 0;
}

NetPacketBlock* NewNetPacketBlock(DWORD type, const void* payload, DWORD size) {
    // Header, payload and zeroed spare bytes in one allocation. The size field leaves the spare
    // bytes out, but they end a text payload with a NUL.
    auto* b = static_cast<NetPacketBlock*>(std::calloc(1, offsetof(NetPacketBlock, data) + size + kSpareBytes));
    b->type = type;
    b->size = size;
    if (size) std::memcpy(b->data, payload, size);
    return b;
}

bool NotifyGame(UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    if (!g_window || g_endingAtExit) return false;
    LPARAM lParam = LPARAM(data);
    NetMsgRecord* record = nullptr;
    // Messages in this range carry a record with both data and session in lParam; for others the
    // data goes directly and the session is not passed on.
    if (message >= NETMSG_FIRST && message <= NETMSG_RANGE_LAST) {
        record = new NetMsgRecord{data, session};
        lParam = reinterpret_cast<LPARAM>(record);
    }
    if (PostMessageA(g_window, message, wParam, lParam)) return true;
    // Only the record is undone here. On false the data still belongs to the caller, and Notify
    // and NotifyPlayerBlock free it then.
    delete record;
    return false;
}

// Entry point for the program's thread. Start and shutdown run here; most other requests are
// copied into a block and posted, so their outcome comes later as a notification. Text and data
// are copied before returning, except the player data block, whose ownership is handed over.
DWORD NetworkCommand(UINT request, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5,
                     DWORD_PTR a6) {
    // Only builds the request; sending it is left to Post, so that callers can attach text or data
    // first.
    auto post = [&](DWORD id = 0) {
        auto* r = new Request;
        r->a[0] = id;
        r->a[1] = a1;
        r->a[2] = a2;
        r->a[3] = a3;
        r->a[4] = a4;
        r->a[5] = a5;
        r->a[6] = a6;
        return r;
    };
    switch (request) {
    case NETCMD_START: return Start(reinterpret_cast<HWND>(a1));
    case NETCMD_SHUTDOWN: return Shutdown();
    case NETCMD_CONNECT: {
        DWORD id = g_nextRequest++;
        Request* r = post(id);
        r->text1 = TextArg(a1);
        r->text2 = TextArg(a2);
        Post(request, r);
        return id;
    }
    case NETCMD_RESERVED: return g_nextRequest++;
    case NETCMD_LEAVE:
    case NETCMD_LEAVE2:
        // The state changes on the caller's side at once, before the Layer2 thread has seen the
        // request.
        if (GetSessionState(DWORD(a1)) == SESSION_CONNECTED) SetSessionState(SESSION_LEAVING, DWORD(a1));
        Post(request, post());
        return 0;
    case NETCMD_SENDSERVER:
    case NETCMD_SENDSERVER_NG:
        return SendServerPacket(a1, reinterpret_cast<const void*>(a2), a3, u32(a4), request == NETCMD_SENDSERVER);
    case NETCMD_SENDROOM:
    case NETCMD_SENDROOM_NG:
        return SendRoomPacket(a1, reinterpret_cast<const void*>(a2), a3, u32(a4), request == NETCMD_SENDROOM);
    case NETCMD_SENDPLAYER:
    case NETCMD_SENDPLAYER_NG:
        // 0 would address the room instead of one player, and values above 0x7FFFFFFF are negative
        // when read as signed.
        if (a5 == 0 || a5 > 0x7FFFFFFF) return 1;
        return SendPlayerPacket(a1, reinterpret_cast<const void*>(a2), a3, u32(a4), u32(a5),
                                request == NETCMD_SENDPLAYER);
    case NETCMD_PLAYERDATA:
    case NETCMD_SAS_PLAYERDATA: {
        Request* r = post();
        r->block = reinterpret_cast<BYTE*>(a2);  // taken over
        Post(request, r);
        return 0;
    }
    case NETCMD_PINGINTERVAL: Post(request, post()); return 0;
    case NETCMD_STARTSERVER: {
        DWORD id = g_nextRequest++;
        Request* r = post(id);
        r->text1 = TextArg(a1);
        Post(request, r);
        return id;
    }
    case NETCMD_SAS_SENDPLAYER:
    case NETCMD_SAS_SENDPLAYER_NG:
        // Negative destinations are refused, but 0 is allowed and reaches every player, because
        // HandleSend falls through to the send to all.
        if (LONG(a4) < 0) return 1;
        return SendSASPlayerPacket(a1, reinterpret_cast<const void*>(a2), a3, u32(a4), u32(a5), u32(a6),
                                   request == NETCMD_SAS_SENDPLAYER, false);
    case NETCMD_SAS_SENDALL:
    case NETCMD_SAS_SENDALL_NG:
        return SendSASPlayerPacket(a1, reinterpret_cast<const void*>(a2), a3, 0, u32(a4), u32(a5),
                                   request == NETCMD_SAS_SENDALL, true);
    case NETCMD_SAS_SENDROOM:
    case NETCMD_SAS_SENDROOM_NG:
        return SendSASRoomPacket(a1, reinterpret_cast<const void*>(a2), a3, u32(a4), u32(a5), u32(a6),
                                 request == NETCMD_SAS_SENDROOM, false);
    case NETCMD_SAS_SENDALLROOMS:
    case NETCMD_SAS_SENDALLROOMS_NG:
        return SendSASRoomPacket(a1, reinterpret_cast<const void*>(a2), a3, 0, u32(a4), u32(a5),
                                 request == NETCMD_SAS_SENDALLROOMS, true);
    case NETCMD_ADDROOM: {
        // The number is taken here so that it can be returned immediately; the room itself is
        // created later on the Layer2 thread. ServerRequest expects the number in a[3].
        DWORD room = TakeRoomNumber(DWORD(a2));
        Request* r = post();
        r->text1 = TextArg(a1);
        r->a[3] = room;
        Post(request, r);
        return room;
    }
    case NETCMD_ROOMDATA:
    case NETCMD_ROOMDATA2: {
        Request* r = post();
        r->data = DataArg(a2, a3);
        Post(request, r);
        return 0;
    }
    case NETCMD_SENDROOMENTERED: {
        Request* r = post();
        r->data = DataArg(a3, a4);
        Post(request, r);
        return 0;
    }
    case NETCMD_RENAME: {
        Request* r = post();
        r->text1 = TextArg(a2);
        Post(request, r);
        return 0;
    }
    case NETCMD_CLOSESERVER:
    case NETCMD_KICK:
    case NETCMD_REMOVEPLAYER:
    case NETCMD_REMOVEROOM:
    case NETCMD_ENTERROOM:
    case NETCMD_LEAVEROOM: Post(request, post()); return 0;
    default: return 0;
    }
}
