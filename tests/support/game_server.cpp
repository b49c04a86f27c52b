#include "game_server.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "ZRN2Library/Standalone.h"
#include "ZRN2Library/ZRN2.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "game_server_agenda.h"
#include "game_server_trade.h"
#include "game_server_supply.h"
#include "game_server_clan.h"
#include "game_server_fight.h"
#include "game_server_minigames.h"
#include "net_peer.h"
#include "net_window.h"
#include "platform/clock.h"

namespace {

constexpr DWORD kDefinitionSize = 42;  // the per-player block of system message 3
constexpr DWORD kAspectSize = 11;      // the per-player block of system message 2
constexpr BYTE kStatusBusy = 23;
constexpr BYTE kStatusHidden = 25;
// The chats as hot zones: their statuses, the activity id of a host's chat
// (this base plus the host's low id byte), the whois answer's layout and the
// clan of the "clan" command.
constexpr BYTE kJoinMultiChat = 9, kHostMultiChat = 10, kJoinPrivateChat = 11, kHostPrivateChat = 12;
constexpr WORD kChatActionBase = 300;
constexpr std::size_t kWhoisClass = 12, kWhoisSlots = 45, kWhoisText = 115;
constexpr DWORD kSampleClanId = 77;
constexpr BYTE kBotCorpse = 24;
constexpr WORD kLootSupply = 0xffff;  // the supply id of a corpse's loot
constexpr BYTE kSupplyDeniedNotAllowed = 0;
constexpr WORD kSystemAddPlayer = 2;       // name, u32 id, u32 address, aspect
constexpr WORD kSystemPlayerEntered = 3;   // u32 id, definition
constexpr char kServerName[] = "Stand-in game server";
constexpr WORD kSupplyNothingToTake = 0xfff8;  // 207's message code: the take gave nothing

// The nine worn slots: the seven armour pieces in the definition's order, then
// the shirt and the trousers; each slot's requests and answers and the object
// class it takes.
struct WornSlot {
    const char* name;
    WORD wear, remove;   // client packets
    WORD worn, removed;  // the server's answers
    BYTE objectClass;
};
constexpr std::size_t kWornSlots = 9;
constexpr WornSlot kSlots[kWornSlots] = {
    {"head", ClientGamePacket::PUTHEADARMOR, ClientGamePacket::REMOVEHEADARMOR, ServerGamePacket::CURRENTHEADARMOR,
     ServerGamePacket::REMOVEDHEADARMOR, standin_object::kHead},
    {"chest", ClientGamePacket::PUTCHESTARMOR, ClientGamePacket::REMOVECHESTARMOR, ServerGamePacket::CURRENTCHESTARMOR,
     ServerGamePacket::REMOVEDCHESTARMOR, standin_object::kChest},
    {"legs", ClientGamePacket::PUTLEGSARMOR, ClientGamePacket::REMOVELEGSARMOR, ServerGamePacket::CURRENTLEGSARMOR,
     ServerGamePacket::REMOVEDLEGSARMOR, standin_object::kLegs},
    {"feet", ClientGamePacket::PUTFEETARMOR, ClientGamePacket::REMOVEFEETARMOR, ServerGamePacket::CURRENTFEETARMOR,
     ServerGamePacket::REMOVEDFEETARMOR, standin_object::kFeet},
    {"arms", ClientGamePacket::PUTARMSARMOR, ClientGamePacket::REMOVEARMSARMOR, ServerGamePacket::CURRENTARMSARMOR,
     ServerGamePacket::REMOVEDARMSARMOR, standin_object::kArms},
    {"hands", ClientGamePacket::PUTHANDSARMOR, ClientGamePacket::REMOVEHANDSARMOR, ServerGamePacket::CURRENTHANDSARMOR,
     ServerGamePacket::REMOVEDHANDSARMOR, standin_object::kHands},
    {"waist", ClientGamePacket::PUTWAISTARMOR, ClientGamePacket::REMOVEWAISTARMOR, ServerGamePacket::CURRENTWAISTARMOR,
     ServerGamePacket::REMOVEDWAISTARMOR, standin_object::kWaist},
    {"shirt", ClientGamePacket::PUTWEARCHEST, ClientGamePacket::REMOVEWEARCHEST,
     ServerGamePacket::CURRENTWEARCHEST, ServerGamePacket::REMOVEDWEARCHEST, standin_object::kShirt},
    {"trousers", ClientGamePacket::PUTWEARLEGS, ClientGamePacket::REMOVEWEARLEGS,
     ServerGamePacket::CURRENTWEARLEGS, ServerGamePacket::REMOVEDWEARLEGS, standin_object::kTrousers},
};

std::string HexText(const std::vector<BYTE>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out.empty() ? "-" : out;
}

std::vector<BYTE> HexBytes(const std::string& text) {
    std::vector<BYTE> out;
    if (text == "-") return out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<BYTE>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

template <class T>
std::vector<BYTE> Write(const T& record) {
    std::vector<BYTE> out;
    WritePacket(record, out);
    return out;
}

// ---- The server's behaviour ----

struct ClientPacket {
    DWORD type;
    const BYTE* data;
    DWORD size;
};

struct Player {
    std::string nick;
    DWORD mapId = 0;         // the room it is in (0: none yet)
    DWORD pendingMapId = 0;  // the room whose parameters went out, awaiting INITIALPARAMS
    BYTE pendingDoor = 0;
    DWORD address = 0;       // as the library saw it join
    BYTE aspect[kAspectSize] = {};
    // Where it stands in its room and what it does there, as its definition
    // (system message 3) gives it to the players who come in later: the place
    // of its last walk, the heading of that walk in degrees, its status.
    float x = 0, y = 0, z = 0, heading = 0;
    BYTE enterMode = 0;  // 0xff: it appeared in place; 0: it walked in by a door
    BYTE status = 0;
    WORD actionId = 0;
    BYTE team = 0;
    bool defined = false;
    std::vector<DWORD> visited;  // rooms whose boxes it has had
    std::optional<WORD> openSupply;  // the supply it has open (kLootSupply a loot)
    DWORD openUnique = 0;            // the unique id it opened that supply by
    // The character as its first definition gave it, kept as the server changes it.
    std::vector<GameObjectEntry> inventory;
    GameObjectEntry worn[kWornSlots] = {};  // by WornSlots() order
    DWORD money = 0;
    DWORD hitPoints = 0, maxHitPoints = 0;
    DWORD field278 = 0, field274 = 0;
    WORD field334 = 0;
    BYTE field336 = 0;
    BYTE classIndex = 0;
    WORD bargain = 0;  // the sixth attribute (record 75): the shops' prices
};

// A corpse's loot as it is now: what is left of it once players took from it.
struct LootLeft {
    DWORD money = 0;
    std::vector<GameObjectEntry> objects;
};

// The bank's base size and most bags (SERVERPARAMS), and the supply type of a container.
constexpr WORD kStandInBankSize = 20, kStandInBankBags = 3;
constexpr BYTE kStandInContainerType = 4;

// What OPENSUPPLY found for a unique supply id of the player's room.
struct SupplyOpening {
    WORD supplyId = 0;        // the supply whose objects and money go out
    WORD shownId = 0;         // the supply id of the answer (kLootSupply for a loot)
    bool open = false;        // false: refused
};

}  // namespace

struct GameServerSession::State {
    GameServerScript script;
    GameServerLink& link;
    std::map<DWORD, WORD> roomNumbers;  // map id -> library room
    std::map<DWORD, Player> players;
    std::map<DWORD, StandInRoomContent> live;  // each room's content as it is now
    std::map<DWORD, std::vector<DWORD>> multichats;  // host -> its members, host first
    std::map<DWORD, LootLeft> loots;  // a corpse's loot by its unique id, once opened
    DWORD startTick = 0;
    bool vanished = false;  // told to disappear: the serving loop ends
    // The players' agendas and their packets.
    StandInAgendas agendas{[this](DWORD player, WORD type, const std::vector<BYTE>& payload) {
                               link.SendServer(player, type, payload);
                           },
                           [this](const std::string& line) { link.Report(line); }};
    // Markets, bets, banks and containers (game_server_trade.h).
    StandInTrades trades{[this](DWORD player, WORD type, const std::vector<BYTE>& payload) {
                             link.SendServer(player, type, payload);
                         },
                         [this](const std::string& line) { link.Report(line); },
                         [this](DWORD player) -> std::optional<StandInTrades::Holdings> {
                             auto it = players.find(player);
                             if (it == players.end()) return std::nullopt;
                             return StandInTrades::Holdings{it->second.nick, it->second.mapId, &it->second.inventory,
                                                            &it->second.money};
                         },
                         [this](WORD id) { return Object(id); },
                         [this](DWORD player, BYTE status, DWORD host) {
                             auto it = players.find(player);
                             if (it != players.end() && it->second.mapId)
                                 Status(player, it->second, status, status ? ChatActionId(host) : WORD{0}, 0);
                         },
                         kStandInBankSize, kStandInBankBags};
    // The shops, quest givers and combinators, on the players' inventories and money.
    StandInSupplies shops{script.objects, script.content,
                             [this](DWORD player, WORD type, const std::vector<BYTE>& payload) {
                                 link.SendServer(player, type, payload);
                             },
                             [this](const std::string& line) { link.Report(line); }};
    // The clans and the level-ups; fees move between the players' money.
    StandInClans clans{[this](DWORD player, WORD type, const std::vector<BYTE>& payload) {
                           link.SendServer(player, type, payload);
                       },
                       [this](const std::string& line) { link.Report(line); },
                       [this](DWORD player) -> DWORD* {
                           auto it = players.find(player);
                           return it == players.end() ? nullptr : &it->second.money;
                       }};
    // The fights and thefts (game_server_fight.h).
    StandInFights fights{FightHooks(), script.combatTurnSeconds};
    StandInFights::Hooks FightHooks();
    // The mini-game tables (150, 151, 152) and their statuses.
    StandInMiniGames minigames{[this](DWORD player, BYTE status, WORD actionId) {
                                   if (auto p = players.find(player); p != players.end() && p->second.mapId)
                                       Status(player, p->second, status, actionId, 0);
                               },
                               [this](const std::string& line) { link.Report(line); }};

    State(const GameServerScript& s, GameServerLink& l) : script(s), link(l), startTick(l.Now()) {
        for (const StandInRoom& r : script.rooms) {
            const StandInRoomContent* content = script.content.Room(r.mapId);
            live[r.mapId] = content ? *content : StandInRoomContent{r.mapId, {}, {}, {}, {}};
        }
    }

    void Report(const std::string& line) const { link.Report(line); }

    const StandInRoom* Room(DWORD mapId) const {
        for (const StandInRoom& r : script.rooms)
            if (r.mapId == mapId) return &r;
        return nullptr;
    }
    Player* Find(const std::string& nick) {
        for (auto& [id, p] : players)
            if (p.nick == nick) return &p;
        return nullptr;
    }
    DWORD IdOf(const Player* player) const {
        for (const auto& [id, p] : players)
            if (&p == player) return id;
        return 0;
    }
    // The library's room of a map room, 0 when none.
    WORD RoomNumber(DWORD mapId) const {
        auto room = roomNumbers.find(mapId);
        return room == roomNumbers.end() ? 0 : room->second;
    }
    // Game seconds run 16 times as fast as real ones.
    DWORD GameTime() const { return script.serverTime + (link.Now() - startTick) * 16 / 1000; }

    void SendServer(DWORD player, WORD type, const std::vector<BYTE>& payload) const {
        link.SendServer(player, type, payload);
    }
    // A room-family packet to every player of the map room, in the name of sender.
    void SendRoom(DWORD mapId, WORD type, DWORD sender, const std::vector<BYTE>& payload) const {
        auto room = roomNumbers.find(mapId);
        if (room != roomNumbers.end()) link.SendRoom(room->second, type, sender, payload);
    }
    // Server-family packet to every player of a map room but one.
    void SendOthers(DWORD mapId, DWORD except, WORD type, const std::vector<BYTE>& payload) const {
        for (const auto& [id, p] : players)
            if (id != except && p.mapId == mapId) SendServer(id, type, payload);
    }

    void Start() {
        for (const StandInRoom& r : script.rooms)
            roomNumbers[r.mapId] = link.AddRoom(r.loadName, WriteRoomMobs(live[r.mapId].mobs));
    }

    // The tables every session starts with.
    void SendTables(DWORD player) const {
        ServerParamsPacket params{};
        params.serverTime = GameTime();
        params.linkProblemsTime = script.linkProblemsSeconds;
        params.linkDroppedTime = script.linkDroppedSeconds;
        params.pingTime = script.pingMs;
        params.var1 = script.content.supplyVar;
        params.campingTime = script.campingSeconds;
        params.baseBankSize = kStandInBankSize;
        params.maxBankBags = kStandInBankBags;
        params.combatTurnTime = script.combatTurnSeconds;
        SendServer(player, ServerGamePacket::SERVERPARAMS, Write(params));
        std::vector<BYTE> map = StandInMapTable(script.rooms);
        SendServer(player, ServerGamePacket::MAPINFO, PackInfoBlob(map.data(), map.size()));
        const std::vector<BYTE> objects = WriteObjectsInfo(script.objects);
        SendServer(player, ServerGamePacket::OBJECTSINFO, PackInfoBlob(objects.data(), objects.size()));
        const std::vector<BYTE> bots = WriteBotsInfo(script.content.npcTypes);
        SendServer(player, ServerGamePacket::BOTSINFO, PackInfoBlob(bots.data(), bots.size()));
        const std::vector<BYTE> supplies = WriteSuppliesInfo(script.content.supplies);
        SendServer(player, ServerGamePacket::SUPPLIESINFO, PackInfoBlob(supplies.data(), supplies.size()));
    }

    // Sends the room's parameters; the player enters once its INITIALPARAMS come.
    void OfferRoom(DWORD id, Player& p, DWORD mapId, BYTE door) {
        auto room = roomNumbers.find(mapId);
        if (room == roomNumbers.end()) return;
        std::vector<BYTE> params = StandInRoomParams(door, GameTime(), room->second, mapId, &live[mapId]);
        link.OfferRoom(id, room->second, params);
        p.pendingMapId = mapId;
        p.pendingDoor = door;
        Report("offered " + p.nick + " " + std::to_string(mapId) + " " + std::to_string(door));
    }

    void LeaveRoom(DWORD id, Player& p, BYTE door) {
        if (!p.mapId) return;
        // The others see it walk out through the door, then leave.
        SendOthers(p.mapId, id, ServerGamePacket::GC_EXITDOOR, Write(ExitDoorPacket{id, door}));
        link.LeaveRoom(id);
        Report("left room " + p.nick + " " + std::to_string(p.mapId));
        p.mapId = 0;
        p.openSupply.reset();
        p.openUnique = 0;
    }

    void EnterRoom(DWORD id, Player& p, const InitialParamsPacket& initial) {
        DWORD mapId = p.pendingMapId;
        p.pendingMapId = 0;
        const StandInRoom* room = Room(mapId);
        p.x = initial.x, p.y = initial.y, p.z = initial.z;
        p.heading = p.pendingDoor == 254 ? initial.heading : initial.heading * 180.0f / 3.14159265f;
        p.enterMode = p.pendingDoor == 255 ? 0xff : 0;  // 0xff: appears in place; else walks in from the door
        const std::vector<BYTE> definition = Definition(p);
        link.SetDefinition(id, definition);
        // The room's boxes go once per session and room, before the room is ready.
        if (room && std::find(p.visited.begin(), p.visited.end(), mapId) == p.visited.end()) {
            p.visited.push_back(mapId);
            // One box list per camera of the room, empty past the content's.
            std::vector<std::vector<StandInBox>> cameras = live[mapId].cameras;
            cameras.resize(std::max<std::size_t>(cameras.size(), room->cameras));
            PacketWriter boxes;
            boxes.u32(0); boxes.u8(0);  // not packed
            for (BYTE b : WriteBoxesRecord(cameras)) boxes.u8(b);
            SendServer(id, ServerGamePacket::BOXESINFO, boxes.bytesOut());
        }
        // The room's players include the client itself: its own 2 and 3 go
        // first, then the library's entry brings the others and room-ready.
        PacketWriter add;
        add.u16(kSystemAddPlayer);
        add.text(p.nick.c_str());
        add.u32(id);
        add.u32(p.address);
        add.bytes(p.aspect);
        PacketWriter entered;
        entered.u16(kSystemPlayerEntered);
        entered.u32(id);
        for (BYTE b : definition) entered.u8(b);
        link.SendSystem(id, add.bytesOut());
        link.SendSystem(id, entered.bytesOut());
        link.EnterRoom(id, RoomNumber(mapId));
        p.mapId = mapId;
        // The room's players learn the newcomer's status: a player who
        // appears in place is not chosen for anything by their clients until
        // a status, a walk or a line of it has come.
        SendOthers(mapId, id, ServerGamePacket::PLAYERSTATUS, Write(StatusPacket(id, p)));
        Report("entered " + p.nick + " " + std::to_string(mapId) + " " + (room ? room->loadName : ""));
    }

    static std::vector<BYTE> AspectPacket(DWORD id, const Player& p) {
        AspectChangePacket a{};
        a.playerId = id;
        std::memcpy(a.aspect, p.aspect, kAspectSize);
        return Write(a);
    }

    // The 42-byte definition the room's players get in system message 3.
    static std::vector<BYTE> Definition(const Player& p) {
        PacketWriter w;
        w.f32(p.x); w.f32(p.y); w.f32(p.z); w.f32(p.heading);
        w.u8(p.enterMode);
        w.u8(p.status);
        w.i32(0);  // no marker (-1 and -2 mark special accounts)
        w.u16(p.actionId);
        w.u16(p.team);
        for (int i = 0; i < 16; ++i) w.u8(0);  // no surname
        return w.bytesOut();
    }

    // The player's status as it is now, with its activity and team.
    PlayerStatusPacket StatusPacket(DWORD id, const Player& p) const {
        PlayerStatusPacket s{};
        s.playerId = id;
        // The client drops a status for another room than its current one,
        // which between rooms is the room it was offered.
        s.roomId = RoomNumber(p.mapId ? p.mapId : p.pendingMapId);
        s.status = p.status;
        s.actionId = p.actionId;
        s.byte13 = p.team;
        s.surname = "";
        return s;
    }

    // A player's status, with the activity it takes part in and its team, to
    // every player of its room (itself included), or to itself alone while it
    // is in no room; its definition keeps it for those who come in later.
    void Status(DWORD id, Player& p, BYTE status, WORD actionId = 0, BYTE team = 0) {
        p.status = status, p.actionId = actionId, p.team = team;
        const PlayerStatusPacket s = StatusPacket(id, p);
        if (!p.mapId) return SendServer(id, ServerGamePacket::PLAYERSTATUS, Write(s));
        link.SetDefinition(id, Definition(p));
        SendOthers(p.mapId, 0, ServerGamePacket::PLAYERSTATUS, Write(s));
    }

    // A newcomer learns the status of each player of its room who is free to
    // be chosen (no status, or a wish's icon): its client takes a player it
    // found in the room for the target of an action (a talk, a market, a clan
    // invitation) only once a status, a walk or a chat line of it has come.
    void StatusesOfTheRoom(DWORD id, const Player& newcomer) {
        for (const auto& [other, q] : players) {
            if (other == id || !q.mapId || q.mapId != newcomer.mapId || (q.status != 0 && q.status < 26)) continue;
            PlayerStatusPacket s{};
            s.playerId = other;
            s.roomId = RoomNumber(q.mapId);
            s.status = q.status;
            s.surname = "";
            SendServer(id, ServerGamePacket::PLAYERSTATUS, Write(s));
        }
    }

    // A walk the player told its room of (room packet 10): it will stand at
    // its target, facing the way it walked.
    void Walked(DWORD id, Player& p, const MovementRecord& walk) {
        if (!p.mapId || walk.playerId != id || !std::isfinite(walk.x) || !std::isfinite(walk.y) || !std::isfinite(walk.z))
            return;
        if (walk.x != p.x || walk.z != p.z) p.heading = HeadingTo(p.x, p.z, walk.x, walk.z) * 180.0f / 3.14159265f;
        p.x = walk.x, p.y = walk.y, p.z = walk.z;
        link.SetDefinition(id, Definition(p));
    }

    void PassDoor(DWORD id, Player& p, BYTE code) {
        if (!p.defined) {
            // A room before the tables would leave the client without its server parameters.
            Report("early door " + p.nick);
            return;
        }
        if (!p.mapId) {
            // The first request of a session: its first room.
            if (p.pendingMapId == 0) OfferRoom(id, p, script.firstMapId, script.firstDoor);
            return;
        }
        const StandInRoom* here = Room(p.mapId);
        const StandInRoom* there = nullptr;
        for (const StandInDoor& d : here->doors)
            if (d.code == code) there = Room(d.destMapId);
        if (!there) {
            SendServer(id, ServerGamePacket::NETMSG_PASSDOORDENIED, {});
            Report("denied " + p.nick + " " + std::to_string(code));
            return;
        }
        // It comes in through the door of the other room that leads back, else at the start.
        BYTE back = 255;
        for (const StandInDoor& d : there->doors)
            if (d.destMapId == p.mapId) back = d.code;
        LeaveRoom(id, p, code);
        OfferRoom(id, p, there->mapId, back);
    }

    // ---- Boxes, supplies and mobs ----

    StandInVarValue* RoomVar(DWORD mapId, DWORD var) {
        for (StandInVarValue& v : live[mapId].vars)
            if (v.first == var) return &v;
        return nullptr;
    }

    // 26: the variable the box sets, then the room's record to relay (a
    // GAMECOM_ACTION of the sender's own); the room sees the action, every
    // player of it the variable's new value.
    void BoxUse(DWORD id, Player& p, const ClientPacket& b) {
        PacketReader in(b.data, b.size);
        DWORD var = 0, value = 0, type = 0;
        WORD size = 0;
        GameComActionPacket action{};
        in.u32(var); in.u32(value); in.u32(type); in.u16(size);
        GameComActionPacket::Fields(in, action);
        const std::string head = "boxuse " + p.nick + " " + std::to_string(var) + " " + std::to_string(value);
        if (!p.mapId) return Report(head + " refused: in no room");
        if (type != ServerGamePacket::GAMECOM_ACTION || size != 8 || action.playerId != id)
            return Report(head + " refused: not its own box action");
        StandInVarValue* v = RoomVar(p.mapId, var);
        if (!v) return Report(head + " refused: no such variable");
        v->second = value;
        SendRoom(p.mapId, ServerGamePacket::GAMECOM_ACTION, id, Write(action));
        SendOthers(p.mapId, 0, ServerGamePacket::VARCHANGED, Write(VarChangePacket{var, value}));
        Report(head);
    }

    // The supply a unique id of the player's room opens: a supply box's, a
    // vendor's, or a corpse's loot (a mob that is not a corpse keeps its loot).
    SupplyOpening FindSupply(DWORD mapId, DWORD unique) {
        const StandInRoomContent& room = live[mapId];
        if (!unique) return {};
        for (const std::vector<StandInBox>& camera : room.cameras)
            for (const StandInBox& box : camera) {
                if (box.actions.empty()) continue;
                const std::vector<StandInVarValue>& vars = box.actions[0].vars;
                if (vars.size() >= 2 && vars[0].first == script.content.supplyVar && vars[1].second == unique) {
                    const WORD supply = static_cast<WORD>(vars[0].second);
                    return {supply, supply, true};
                }
            }
        for (const StandInVendor& v : room.vendors)
            if (v.uniqueSupplyId == unique) return {v.supplyId, v.supplyId, true};
        for (const StandInMob& m : room.mobs)
            if (m.lootUniqueId == unique) return {m.lootSupplyId, kLootSupply, m.botStatus == kBotCorpse};
        return {};
    }

    void OpenSupply(DWORD id, Player& p, DWORD unique) {
        const SupplyOpening found = p.mapId ? FindSupply(p.mapId, unique) : SupplyOpening{};
        const StandInSupply* supply = found.open ? script.content.Supply(found.supplyId) : nullptr;
        const std::string head = "opensupply " + p.nick + " " + std::to_string(unique);
        // A corpse's loot is shared: what players took from it is gone, and an empty one opens no more.
        LootLeft* loot = nullptr;
        if (supply && found.shownId == kLootSupply) {
            auto [it, fresh] = loots.try_emplace(unique);
            if (fresh) {
                it->second.money = supply->money;
                for (const StandInSupplyObject& o : supply->objects) AddObject(it->second.objects, o.objectId, 1, 0);
            }
            loot = &it->second;
            if (!loot->money && loot->objects.empty()) supply = nullptr;
        }
        if (!supply) {
            SendServer(id, ServerGamePacket::SUPPLYDENIED,
                       Write(SupplyDeniedPacket{unique, found.shownId, kSupplyDeniedNotAllowed}));
            return Report(head + " denied");
        }
        SupplyOpenedPacket opened{unique, found.shownId, supply->money, {}};
        if (loot) {
            opened.money = loot->money;
            opened.objects = loot->objects;
        } else if (supply->type == kStandInContainerType) {
            std::vector<GameObjectEntry> first;
            for (const StandInSupplyObject& o : supply->objects) first.push_back({o.objectId, 1, 0});
            trades.OpenContainer(id, found.supplyId, supply->money, first, opened);
        } else if (StandInSupplies::Handles(supply->type)) {
            opened.objects = StandInSupplies::OpeningEntries(*supply);
        } else {
            for (const StandInSupplyObject& o : supply->objects) opened.objects.push_back({o.objectId, 1, 0});
        }
        SendServer(id, ServerGamePacket::SUPPLYOPENED, Write(opened));
        p.openSupply = found.shownId;
        p.openUnique = unique;
        Report(head + " opened " + std::to_string(found.shownId));
    }

    void CloseSupply(DWORD id, Player& p) {
        if (!p.openSupply) return Report("closesupply " + p.nick + " none");
        SendServer(id, ServerGamePacket::SUPPLYCLOSED, Write(SupplyClosedPacket{0, *p.openSupply}));
        Report("closesupply " + p.nick + " " + std::to_string(*p.openSupply));
        p.openSupply.reset();
        p.openUnique = 0;
    }

    StandInMob* Mob(DWORD mapId, DWORD mob) {
        for (StandInMob& m : live[mapId].mobs)
            if (m.id == mob) return &m;
        return nullptr;
    }
    void RemoveMob(DWORD mapId, DWORD mob) {
        std::vector<StandInMob>& mobs = live[mapId].mobs;
        mobs.erase(std::remove_if(mobs.begin(), mobs.end(), [mob](const StandInMob& m) { return m.id == mob; }),
                   mobs.end());
    }

    // A mob's status (BOTSTATUS, with its loot) to everyone in its room, and
    // in the room's mob list for later comers.
    void SetMobStatus(DWORD mapId, DWORD mob, BYTE status) {
        StandInMob* m = Mob(mapId, mob);
        if (m) m->botStatus = status;
        SendOthers(mapId, 0, ServerGamePacket::BOTSTATUS,
                   Write(BotStatusPacket{mob, 0, status, 0, 0, 0, m ? m->lootUniqueId : 0, m ? m->lootSupplyId : WORD{0}}));
        link.SetRoomMobs(RoomNumber(mapId), WriteRoomMobs(live[mapId].mobs));
    }

    // A mob command of the script hook for the player's room: the packet to
    // everyone there, the room's mob list kept for later comers.
    void MobCommand(const std::string& verb, std::istream& in, DWORD id, const Player& p) {
        const DWORD mapId = p.mapId;
        unsigned mob = 0;
        in >> mob;
        auto toRoom = [&](WORD type, const std::vector<BYTE>& payload) { SendOthers(mapId, 0, type, payload); };
        if (verb == "mobenter") {
            StandInMob m;
            unsigned aspect = 0, door = 0, supply = 0, status = 0;
            in >> aspect >> door >> m.lootUniqueId >> supply >> status;
            m.id = mob;
            m.aspectId = static_cast<WORD>(aspect);
            m.lootSupplyId = static_cast<WORD>(supply);
            m.botStatus = static_cast<BYTE>(status);
            RemoveMob(mapId, mob);
            live[mapId].mobs.push_back(m);
            toRoom(ServerGamePacket::BOTENTERSROOM,
                   Write(BotEntersPacket{mob, m.aspectId, static_cast<BYTE>(door), m.lootUniqueId, m.lootSupplyId}));
        } else if (verb == "mobmove") {
            float x = 0, y = 0, z = 0, heading = 0;
            in >> x >> y >> z >> heading;
            if (StandInMob* m = Mob(mapId, mob)) {
                m->x = x;
                m->y = y;
                m->z = z;
                m->heading = heading;
            }
            toRoom(ServerGamePacket::BOTMOVESINROOM, Write(BotMovesPacket{mob, x, y, z, heading, 0}));
        } else if (verb == "mobstatus") {
            unsigned status = 0;
            in >> status;
            SetMobStatus(mapId, mob, static_cast<BYTE>(status));
        } else if (verb == "mobleave") {
            unsigned door = 0;
            in >> door;
            RemoveMob(mapId, mob);
            toRoom(ServerGamePacket::BOTLEAVESROOM, Write(ExitDoorPacket{mob, static_cast<BYTE>(door)}));
        } else if (verb == "mobleft") {
            RemoveMob(mapId, mob);
            toRoom(ServerGamePacket::BOTLEFT, Write(U32Packet{mob}));
        } else {  // mobnotice: to the player alone
            SendServer(id, ServerGamePacket::MOBNOTICED, Write(MobPacket{0, mob}));
        }
        link.SetRoomMobs(RoomNumber(mapId), WriteRoomMobs(live[mapId].mobs));
    }

    // A multichat hosted by the opener with the invited player of its room:
    // both get MULTICHATOPENED (the host and the other members).
    void OpenMultiChat(DWORD id, Player& p, DWORD guest) {
        auto g = players.find(guest);
        if (guest == id || g == players.end() || !p.mapId || g->second.mapId != p.mapId || multichats.count(id))
            return Report("multichat refused " + p.nick);
        multichats[id] = {id, guest};
        const std::vector<BYTE> opened = Write(PlayerListPacket{id, {guest}});
        SendServer(id, ServerGamePacket::MULTICHATOPENED, opened);
        SendServer(guest, ServerGamePacket::MULTICHATOPENED, opened);
        ChatStatuses(id, p, guest, false);
        Report("multichat " + p.nick + " " + g->second.nick);
    }
    // A member's line goes to the other members as MULTICHATSTRING.
    void SayMultiChat(DWORD id, const Player& p, const PlayerTextPacket& say) {
        auto chat = multichats.find(say.playerId);
        if (chat == multichats.end() ||
            std::find(chat->second.begin(), chat->second.end(), id) == chat->second.end())
            return Report("multichat line refused " + p.nick);
        const std::vector<BYTE> line = Write(PlayerTextPacket{id, say.text});
        for (DWORD member : chat->second)
            if (member != id) SendServer(member, ServerGamePacket::MULTICHATSTRING, line);
        Report(std::string("multichat line ") + p.nick + " " + say.text);
    }
    // Any member closing it closes it for all (reason 0).
    void CloseMultiChat(DWORD id, const Player& p, DWORD host) {
        auto chat = multichats.find(host);
        if (chat == multichats.end() ||
            std::find(chat->second.begin(), chat->second.end(), id) == chat->second.end())
            return Report("multichat close refused " + p.nick);
        const std::vector<BYTE> closed = Write(MultiChatClosedPacket{host, 0});
        for (DWORD member : chat->second) SendServer(member, ServerGamePacket::MULTICHATCLOSED, closed);
        ChatEnded(chat->second);
        multichats.erase(chat);
        Report("multichat closed " + p.nick);
    }

    // ---- Objects: inventories, use, loss, wearing, loots ----

    const StandInObjectType* Object(WORD id) const { return id ? FindObjectType(script.objects, id) : nullptr; }

    static GameObjectEntry* Held(std::vector<GameObjectEntry>& list, WORD id) {
        for (GameObjectEntry& o : list)
            if (o.type == id) return &o;
        return nullptr;
    }
    // Units of an object join its entry (counts saturate), else a new entry at the end.
    static void AddObject(std::vector<GameObjectEntry>& list, WORD id, DWORD count, DWORD value) {
        if (GameObjectEntry* o = Held(list, id)) {
            o->count = count > 0xffffffffu - o->count ? 0xffffffffu : o->count + count;
            return;
        }
        list.push_back({id, count, value});
    }
    // Takes count units (at most the entry's); the entry goes at 0.
    static void TakeObject(std::vector<GameObjectEntry>& list, WORD id, DWORD count) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->type != id) continue;
            it->count -= std::min(count, it->count);
            if (!it->count) list.erase(it);
            return;
        }
    }

    // The first definition's character: its values, inventory and worn
    // objects; objects the catalogue does not know, and worn ones of another
    // slot's class, are left out.
    void TakeCharacter(Player& p, const PlayerDefinitionPacket& def) {
        p.money = def.money;
        p.hitPoints = def.hitPoints;
        p.maxHitPoints = def.maxHitPoints;
        p.field278 = def.record278;
        p.field274 = def.record274;
        p.field334 = def.record334;
        p.field336 = def.record336;
        p.classIndex = def.classIndex;
        p.bargain = def.attributes[5];
        for (const GameObjectEntry& o : def.inventory) {
            if (!Object(o.type) || o.type == standin_object::kMoney || !o.count) {
                Report("definition " + p.nick + " object " + std::to_string(o.type) + " left out");
                continue;
            }
            AddObject(p.inventory, o.type, o.count, o.value);
        }
        std::size_t worn = 0;
        for (std::size_t i = 0; i < kWornSlots; ++i) {
            const GameObjectEntry& o = i < 7 ? def.worn[i] : def.garments[i - 7];
            if (!o.type) continue;
            const StandInObjectType* t = Object(o.type);
            if (!t || t->objectClass != kSlots[i].objectClass) {
                Report("definition " + p.nick + " worn " + std::to_string(o.type) + " left out");
                continue;
            }
            p.worn[i] = {o.type, 1, o.value};
            ++worn;
        }
        Report("character " + p.nick + " " + std::to_string(p.inventory.size()) + " " + std::to_string(worn));
    }

    // The 10-byte object request of 24, 166 and 206: object id, amount, extra word.
    static void ReadObjectRequest(const ClientPacket& b, WORD& object, DWORD& amount, DWORD& extra) {
        PacketReader in(b.data, b.size);
        in.u16(object);
        in.u32(amount);
        in.u32(extra);
    }

    // 166: consumables are eaten (ITEMUSED, then the character's new values);
    // a game set is only named back (it is not consumed).
    void UseObject(DWORD id, Player& p, const ClientPacket& b) {
        using namespace standin_object;
        WORD object = 0;
        DWORD amount = 0, extra = 0;
        ReadObjectRequest(b, object, amount, extra);
        const std::string head = "use " + p.nick + " " + std::to_string(object) + " " + std::to_string(amount);
        const StandInObjectType* t = Object(object);
        if (!t) return Report(head + " refused: unknown object");
        const GameObjectEntry* held = Held(p.inventory, object);
        if (!held) return Report(head + " refused: not held");
        if (!amount || amount > held->count) return Report(head + " refused: amount");
        PacketWriter used;
        if (t->objectClass == kGameSet && object >= 93 && object <= 96) {
            used.u16(object);
            used.u32(1);
            SendServer(id, ServerGamePacket::ITEMUSED, used.bytesOut());
            return Report(head + " game set");
        }
        const bool consumable = t->objectClass == kFood || t->objectClass == kOwnAmmunitionChemical;
        if (!consumable || (t->kind != 1 && t->kind != 4 && t->kind != 11 && t->kind != 13))
            return Report(head + " refused: not usable");
        TakeObject(p.inventory, object, amount);
        const std::uint64_t effect = static_cast<std::uint64_t>(std::max(0, t->modifier)) * amount;
        if (t->kind == 1)
            p.hitPoints = static_cast<DWORD>(std::min<std::uint64_t>(p.maxHitPoints, p.hitPoints + effect));
        else if (t->kind == 13)
            p.field274 = 1;
        else
            p.field278 -= static_cast<DWORD>(std::min<std::uint64_t>(p.field278, effect * 10));
        used.u16(object);
        used.u32(amount);
        SendServer(id, ServerGamePacket::ITEMUSED, used.bytesOut());
        SendServer(id, ServerGamePacket::CHARACTERVALUES,
                   Write(CharacterValuesPacket{p.hitPoints, p.field278, p.field274, p.field334, p.field336}));
        Report(head);
    }

    // 24: the units are gone; the client removes them itself, nothing is answered.
    void LoseObject(Player& p, const ClientPacket& b) {
        WORD object = 0;
        DWORD amount = 0, extra = 0;
        ReadObjectRequest(b, object, amount, extra);
        const std::string head = "lost " + p.nick + " " + std::to_string(object) + " " + std::to_string(amount);
        if (!Object(object) || object == standin_object::kMoney) return Report(head + " refused: unknown object");
        const GameObjectEntry* held = Held(p.inventory, object);
        if (!held) return Report(head + " refused: not held");
        if (!amount) return Report(head + " refused: amount");
        TakeObject(p.inventory, object, amount);
        Report(head);
    }

    // A wear request of slot i: an object of the slot's class, held, that the
    // player's class may wear. What the slot held goes back first (its removed
    // answer), then the worn answer.
    void Wear(DWORD id, Player& p, std::size_t i, const ClientPacket& b) {
        const WornSlot& slot = kSlots[i];
        ObjectTypePacket wear{};
        ReadPacket(b.data, b.size, wear);
        const std::string head = std::string("wear ") + p.nick + " " + slot.name + " " + std::to_string(wear.type);
        const StandInObjectType* t = Object(wear.type);
        if (!t) return Report(head + " refused: unknown object");
        if (t->objectClass != slot.objectClass) return Report(head + " refused: not for this slot");
        if (p.classIndex >= 16 || !(t->classMask >> p.classIndex & 1)) return Report(head + " refused: class");
        const GameObjectEntry* held = Held(p.inventory, wear.type);
        if (!held) return Report(head + " refused: not held");
        const GameObjectEntry taken{wear.type, 1, held->value};
        TakeObject(p.inventory, wear.type, 1);
        if (p.worn[i].type) {
            AddObject(p.inventory, p.worn[i].type, 1, p.worn[i].value);
            SendServer(id, slot.removed, Write(ObjectTypePacket{p.worn[i].type}));
        }
        p.worn[i] = taken;
        SendServer(id, slot.worn, Write(ObjectTypePacket{wear.type}));
        Report(head);
    }

    void Unwear(DWORD id, Player& p, std::size_t i) {
        const WornSlot& slot = kSlots[i];
        const std::string head = std::string("remove ") + p.nick + " " + slot.name;
        if (!p.worn[i].type) return Report(head + " refused: nothing worn");
        const WORD object = p.worn[i].type;
        AddObject(p.inventory, object, 1, p.worn[i].value);
        p.worn[i] = {};
        SendServer(id, slot.removed, Write(ObjectTypePacket{object}));
        Report(head + " " + std::to_string(object));
    }

    // 206 from an open loot: the units taken (at most what is left) come into
    // the inventory, money into the player's money; a take that finds nothing
    // (or a unique object already held) is answered with no objects.
    void TakeFromSupply(DWORD id, Player& p, const ClientPacket& b) {
        WORD object = 0;
        DWORD amount = 0, extra = 0;
        ReadObjectRequest(b, object, amount, extra);
        const std::string head = "take " + p.nick + " " + std::to_string(object) + " " + std::to_string(amount);
        if (!p.openSupply) return Report(head + " refused: no supply open");
        if (*p.openSupply != kLootSupply) return Report(head + " refused: not a loot");
        const StandInObjectType* t = Object(object);
        if (!t) return Report(head + " refused: unknown object");
        if (!amount) return Report(head + " refused: amount");
        auto loot = loots.find(p.openUnique);
        if (loot == loots.end()) return Report(head + " refused: no loot");
        SupplyResultPacket result{0, kLootSupply, id, p.money, 0, {}};
        DWORD taken = 0;
        if (object == standin_object::kMoney) {
            taken = std::min(amount, loot->second.money);
            loot->second.money -= taken;
            p.money = taken > 0xffffffffu - p.money ? 0xffffffffu : p.money + taken;
            result.money = p.money;
            if (taken) result.objects.push_back({object, taken, 0});
        } else if (GameObjectEntry* left = Held(loot->second.objects, object)) {
            const bool uniqueHeld = (t->flags & standin_object::kFlagUnique) && Held(p.inventory, object);
            if (!uniqueHeld) {
                taken = std::min(amount, left->count);
                const DWORD value = left->value;
                AddObject(p.inventory, object, taken, value);
                TakeObject(loot->second.objects, object, taken);
                result.objects.push_back({object, taken, value});
            }
        }
        if (!taken) result.messageCode = kSupplyNothingToTake;
        SendServer(id, ServerGamePacket::GOTOBJECTSFROMSUPPLY, Write(result));
        Report(head + " took " + std::to_string(taken));
    }

    void Goto(DWORD id, Player& p, DWORD mapId) {
        if (!Room(mapId)) return Report("goto unknown " + p.nick + " " + std::to_string(mapId));
        LeaveRoom(id, p, 255);
        OfferRoom(id, p, mapId, 255);
    }

    // ---- Whois, clans for following, and the chats as hot zones ----

    WORD ChatActionId(DWORD host) const { return static_cast<WORD>(kChatActionBase + (host & 0xff)); }

    // PLAYERINFOREQUEST: the asked player's id, class, experience (0: the
    // stand-in keeps none), worn armour and the name of its room as the text.
    void Whois(DWORD id, Player& p, DWORD asked) {
        auto it = players.find(asked);
        if (it == players.end()) return Report("whois " + p.nick + " unknown " + std::to_string(asked));
        const Player& q = it->second;
        std::vector<BYTE> out(kWhoisText, 0);
        std::memcpy(out.data(), &asked, 4);
        out[kWhoisClass] = q.classIndex;
        for (std::size_t i = 0; i < 7; ++i) {
            const WORD type = q.worn[i].type;
            std::memcpy(out.data() + kWhoisSlots + i * 10, &type, 2);
            const DWORD one = type ? 1 : 0;
            std::memcpy(out.data() + kWhoisSlots + i * 10 + 2, &one, 4);
        }
        const StandInRoom* room = Room(q.mapId);
        const std::string text = room ? room->loadName : "";
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        SendServer(id, ServerGamePacket::PLAYERINFO, out);
        Report("whois " + p.nick + " " + q.nick);
    }

    // A player hosts a multichat of its own (script command "hostchat").
    void HostChat(DWORD id, Player& p) {
        if (!p.mapId || multichats.count(id)) return Report("hostchat refused " + p.nick);
        multichats[id] = {id};
        SendServer(id, ServerGamePacket::MULTICHATOPENED, Write(PlayerListPacket{id, {}}));
        Status(id, p, kHostMultiChat, ChatActionId(id), 0);
        Report("hostchat " + p.nick);
    }

    // OPENMULTICHAT naming a player that hosts a multichat: the sender joins it.
    bool JoinHostedChat(DWORD id, Player& p, DWORD host) {
        auto chat = multichats.find(host);
        if (chat == multichats.end() || host == id) return false;
        auto& members = chat->second;
        if (std::find(members.begin(), members.end(), id) != members.end()) {
            Report("multichat join refused " + p.nick);
            return true;
        }
        members.push_back(id);
        const std::vector<BYTE> opened = Write(PlayerListPacket{host, {members.begin() + 1, members.end()}});
        for (DWORD member : members) SendServer(member, ServerGamePacket::MULTICHATOPENED, opened);
        Status(id, p, kJoinMultiChat, ChatActionId(host), 0);
        Report("multichat join " + p.nick + " " + players[host].nick);
        return true;
    }

    // A new chat's statuses: its host hosts, its guest joins.
    void ChatStatuses(DWORD host, Player& p, DWORD guest, bool isPrivate) {
        Status(host, p, isPrivate ? kHostPrivateChat : kHostMultiChat, ChatActionId(host), 0);
        if (auto g = players.find(guest); g != players.end())
            Status(guest, g->second, isPrivate ? kJoinPrivateChat : kJoinMultiChat, ChatActionId(host), 0);
    }

    // OPENPRIVATECHAT (111) with a player of the room: PRIVATECHATOPENED (112) to both.
    void OpenPrivateChat(DWORD id, Player& p, DWORD guest) {
        auto g = players.find(guest);
        if (guest == id || g == players.end() || !p.mapId || g->second.mapId != p.mapId || multichats.count(id))
            return Report("privatechat refused " + p.nick);
        multichats[id] = {id, guest};
        const std::vector<BYTE> opened = Write(PlayerListPacket{id, {guest}});
        SendServer(id, ServerGamePacket::PRIVATECHATOPENED, opened);
        SendServer(guest, ServerGamePacket::PRIVATECHATOPENED, opened);
        ChatStatuses(id, p, guest, true);
        Report("privatechat " + p.nick + " " + g->second.nick);
    }

    // The members of an ended chat are free again.
    void ChatEnded(const std::vector<DWORD>& members) {
        for (DWORD member : members)
            if (auto m = players.find(member); m != players.end() && m->second.mapId)
                Status(member, m->second, 0, 0, 0);
    }

    // Script command "clan <nick> <member>...": CLAN_INFO (90) with clan 77
    // "Prueba" of those players to each of them, so that they may follow each other.
    void SendClan(std::istringstream& in, const std::string& first) {
        std::vector<std::string> nicks{first};
        for (std::string n; in >> n;) nicks.push_back(n);
        ClanInfoPacket info{};
        info.clan.clanId = kSampleClanId;
        std::snprintf(info.clan.name, sizeof info.clan.name, "%s", "Prueba");
        info.clan.logo = 1;
        for (const std::string& n : nicks) info.members.push_back({IdOf(Find(n)), 0, 1, n.c_str()});
        const std::vector<BYTE> out = Write(info);
        for (const std::string& n : nicks)
            if (Find(n)) SendServer(IdOf(Find(n)), ServerGamePacket::CLAN_INFO, out);
    }

    void ServerPacket(DWORD id, const ClientPacket& b) {
        auto it = players.find(id);
        if (it == players.end()) return;
        Player& p = it->second;
        PacketResult verdict = CheckClientPacket(b.type, b.data, b.size);
        Report("packet " + p.nick + " " + std::to_string(b.type) + " " + PacketResultName(verdict));
        if (verdict != PacketResult::Ok) return;
        if (agendas.Packet(id, b.type, b.data, b.size)) return;
        if (trades.Packet(id, b.type, b.data, b.size)) return;
        if (p.openSupply &&
            shops.Packet(id, {p.nick, &p.inventory, &p.money, p.bargain}, *p.openSupply, b.type, b.data, b.size))
            return;
        if (clans.Packet(id, b.type, b.data, b.size)) return;
        if (fights.Packet(id, b.type, b.data, b.size)) return;
        if (minigames.Packet(id, p.nick, b.type, b.data, b.size)) return;
        switch (b.type) {
        case ClientGamePacket::PLAYERDEFINITION: {
            PlayerDefinitionPacket def;
            ReadPacket(b.data, b.size, def);
            std::memcpy(p.aspect, def.aspect, kAspectSize);
            link.SetAspect(id, std::vector<BYTE>(p.aspect, p.aspect + kAspectSize));
            if (!p.defined) TakeCharacter(p, def);
            if (!p.defined) SendTables(id);
            if (!p.defined) agendas.Defined(id, p.nick);
            if (!p.defined) clans.Defined(id, p.nick, def);
            p.defined = true;
            break;
        }
        case ClientGamePacket::PASSDOOR: {
            BytePacket door;
            ReadPacket(b.data, b.size, door);
            PassDoor(id, p, door.value);
            break;
        }
        case ClientGamePacket::INITIALPARAMS: {
            InitialParamsPacket initial;
            ReadPacket(b.data, b.size, initial);
            if (p.pendingMapId) {
                EnterRoom(id, p, initial);
                StatusesOfTheRoom(id, p);
            } else {
                Report("unexpected initial " + p.nick);
            }
            break;
        }
        case ClientGamePacket::SERVERSTRING: {
            NickTextPacket text;
            ReadPacket(b.data, b.size, text);
            // Everyone gets it under the sender's name as the server knows it.
            std::vector<BYTE> out = Write(NickTextPacket{p.nick.c_str(), text.text});
            for (const auto& [other, q] : players) SendServer(other, ServerGamePacket::SERVERSTRING, out);
            break;
        }
        case ClientGamePacket::PLAYERBUSY: Status(id, p, kStatusBusy); break;
        case ClientGamePacket::PLAYERAVAILABLE: Status(id, p, 0); break;
        case ClientGamePacket::RAWCOMMAND: {
            TextPacket text;
            ReadPacket(b.data, b.size, text);
            unsigned mapId = 0;
            if (std::sscanf(text.text, "goto %u", &mapId) == 1) Goto(id, p, mapId);
            break;
        }
        case ClientGamePacket::NEWASPECT: {
            std::memcpy(p.aspect, b.data, kAspectSize);
            link.SetAspect(id, std::vector<BYTE>(p.aspect, p.aspect + kAspectSize));
            std::vector<BYTE> out = AspectPacket(id, p);
            for (const auto& [other, q] : players)
                if (other == id || (p.mapId && q.mapId == p.mapId))
                    SendServer(other, ServerGamePacket::PLAYERCHANGESASPECT, out);
            break;
        }
        case ClientGamePacket::OPENMULTICHAT: {
            U32Packet guest;
            ReadPacket(b.data, b.size, guest);
            if (!JoinHostedChat(id, p, guest.value)) OpenMultiChat(id, p, guest.value);
            break;
        }
        case ClientGamePacket::OPENPRIVATECHAT: {
            U32Packet guest;
            ReadPacket(b.data, b.size, guest);
            OpenPrivateChat(id, p, guest.value);
            break;
        }
        case ClientGamePacket::PLAYERINFOREQUEST: {
            U32Packet asked;
            ReadPacket(b.data, b.size, asked);
            Whois(id, p, asked.value);
            break;
        }
        case ClientGamePacket::SAYMULTICHAT: {
            PlayerTextPacket say;
            ReadPacket(b.data, b.size, say);
            SayMultiChat(id, p, say);
            break;
        }
        case ClientGamePacket::CLOSEMULTICHAT: {
            CloseMultiChatPacket close;
            ReadPacket(b.data, b.size, close);
            CloseMultiChat(id, p, close.host);
            break;
        }
        case ClientGamePacket::HIDE:
            Report("hide " + p.nick);
            Status(id, p, kStatusHidden);
            SendServer(id, ServerGamePacket::HIDDENMODEON, {});
            break;
        case ClientGamePacket::LEAVEHIDDEN:
            Report("unhide " + p.nick);
            Status(id, p, 0);
            SendServer(id, ServerGamePacket::HIDDENMODEOFF, {});
            break;
        case ClientGamePacket::CampHere: {
            CampHerePacket camp{};
            ReadPacket(b.data, b.size, camp);
            char line[160];
            std::snprintf(line, sizeof line, "camp %s %.1f %.1f %.1f %.3f", p.nick.c_str(), camp.x, camp.y, camp.z,
                          camp.heading);
            Report(line);
            break;
        }
        case ClientGamePacket::BOXUSE: BoxUse(id, p, b); break;
        case ClientGamePacket::OPENSUPPLY: {
            U32Packet unique;
            ReadPacket(b.data, b.size, unique);
            OpenSupply(id, p, unique.value);
            break;
        }
        case ClientGamePacket::CLOSESUPPLY: CloseSupply(id, p); break;
        case ClientGamePacket::OBJECT166: UseObject(id, p, b); break;
        case ClientGamePacket::PLAYERLOSTOBJECT: LoseObject(p, b); break;
        case ClientGamePacket::REQUESTOBJECTFROMSUPPLY: TakeFromSupply(id, p, b); break;
        case ClientGamePacket::MOBNOTICE: {
            U32Packet mob;
            ReadPacket(b.data, b.size, mob);
            Report("notice " + p.nick + " " + std::to_string(mob.value));
            break;
        }
        case ClientGamePacket::MOBAGGRESSION: {
            PacketReader in(b.data, b.size);
            DWORD mob = 0;
            WORD action = 0;
            in.u32(mob);
            in.u16(action);
            Report("aggression " + p.nick + " " + std::to_string(mob) + " " + std::to_string(action));
            break;
        }
        default:
            for (std::size_t i = 0; i < kWornSlots; ++i) {
                if (b.type == kSlots[i].wear) Wear(id, p, i, b);
                if (b.type == kSlots[i].remove) Unwear(id, p, i);
            }
            break;
        }
    }

    void Command(const std::string& line) {
        std::istringstream in(line);
        std::string verb, nick, hex;
        in >> verb >> nick;
        if (verb == "vanish") {
            vanished = true;
            return;
        }
        if (verb == "fightclock") {  // "fightclock <ms>": the fights' clock moves on
            fights.Advance(static_cast<DWORD>(std::stoul(nick.empty() ? "0" : nick)));
            return;
        }
        Player* p = Find(nick);
        DWORD id = IdOf(p);
        if (!p) return Report("no player " + nick);
        if (verb == "server") {
            unsigned type = 0;
            in >> type >> hex;
            SendServer(id, static_cast<WORD>(type), HexBytes(hex));
        } else if (verb == "room") {
            unsigned type = 0, sender = 0;
            in >> type >> sender >> hex;
            SendRoom(p->mapId, static_cast<WORD>(type), sender, HexBytes(hex));
        } else if (verb == "entered") {
            in >> hex;
            link.OfferRoom(id, RoomNumber(p->mapId), HexBytes(hex));
        } else if (verb == "system") {
            in >> hex;
            link.SendSystem(id, HexBytes(hex));
        } else if (verb == "kick") {
            link.Kick(id);
        } else if (verb == "player") {
            unsigned type = 0, sender = 0;
            in >> type >> sender >> hex;
            link.SendPlayerPacket(id, static_cast<WORD>(type), sender, HexBytes(hex));
        } else if (verb == "hostchat") {
            HostChat(id, *p);
        } else if (verb == "clan") {
            SendClan(in, nick);
        } else if (verb == "betrolls") {
            std::vector<WORD> rolls;
            for (unsigned r; in >> r;) rolls.push_back(static_cast<WORD>(r));
            trades.SetRolls(rolls);
        } else if (verb == "holdings") {
            // What the server keeps of the player: "holdings <nick> <money> <id>:<count>...".
            std::string text = "holdings " + nick + " " + std::to_string(p->money);
            for (const GameObjectEntry& o : p->inventory)
                text += " " + std::to_string(o.type) + ":" + std::to_string(o.count);
            Report(text);
        } else if (verb == "points") {
            unsigned stat = 0, skill = 0;
            in >> stat >> skill;
            clans.GivePoints(id, static_cast<WORD>(stat), static_cast<WORD>(skill));
        } else if (verb.rfind("mob", 0) == 0) {
            if (!p->mapId) return Report("no room " + nick);
            MobCommand(verb, in, id, *p);
        }
        Report("done " + verb + " " + nick);
    }
};

GameServerSession::GameServerSession(const GameServerScript& script, GameServerLink& link)
    : state_(std::make_unique<State>(script, link)) {}

// What the fights read and change of the players, the rooms and the catalogue.
StandInFights::Hooks GameServerSession::State::FightHooks() {
    StandInFights::Hooks h;
    h.send = [this](DWORD player, WORD type, const std::vector<BYTE>& payload) { SendServer(player, type, payload); };
    h.report = [this](const std::string& line) { Report(line); };
    h.player = [this](DWORD player, StandInFights::PlayerFacts& out) {
        auto it = players.find(player);
        if (it == players.end() || !it->second.defined) return false;
        const Player& p = it->second;
        out.nick = p.nick;
        out.mapId = p.mapId;
        std::memcpy(out.aspect, p.aspect, sizeof out.aspect);
        out.hitPoints = static_cast<std::int32_t>(p.hitPoints);
        out.maxHitPoints = static_cast<std::int32_t>(p.maxHitPoints);
        out.classIndex = p.classIndex;
        out.money = p.money;
        out.capacity = p.field334;
        out.byte336 = p.field336;
        for (std::size_t i = 0; i < std::size(out.worn); ++i) out.worn[i] = p.worn[i].type;
        return true;
    };
    h.mob = [this](DWORD mapId, DWORD mob, WORD& aspectId, std::string& name) {
        auto room = live.find(mapId);
        if (room == live.end()) return false;
        for (const StandInMob& m : room->second.mobs)
            if (m.id == mob && m.botStatus != kBotCorpse) {
                aspectId = m.aspectId;
                name = "?";
                for (const StandInNPCType& t : script.content.npcTypes)
                    if (t.aspectId == m.aspectId) name = t.name;
                return true;
            }
        return false;
    };
    h.mobFell = [this](DWORD mapId, DWORD mob) { SetMobStatus(mapId, mob, kBotCorpse); };
    h.settle = [this](DWORD player, std::int32_t hitPoints, DWORD money) {
        auto it = players.find(player);
        if (it == players.end()) return;
        it->second.hitPoints = static_cast<DWORD>(std::max<std::int32_t>(hitPoints, 0));
        it->second.money = money;
    };
    h.status = [this](DWORD player, BYTE status, WORD actionId) {
        auto it = players.find(player);
        if (it != players.end() && it->second.mapId) Status(player, it->second, status, actionId);
    };
    h.takeFirstObject = [this](DWORD victim, GameObjectEntry& taken) {
        auto it = players.find(victim);
        if (it == players.end()) return false;
        for (const GameObjectEntry& o : it->second.inventory)
            if (o.type != 1 && o.count > 0) {  // money (type 1) is not stolen
                taken = o;
                TakeObject(it->second.inventory, o.type, o.count);
                return true;
            }
        return false;
    };
    h.giveObject = [this](DWORD thief, const GameObjectEntry& o) {
        auto it = players.find(thief);
        if (it != players.end()) AddObject(it->second.inventory, o.type, o.count, o.value);
    };
    h.objectCost = [this](WORD object) -> BYTE {
        for (const StandInObjectType& t : script.objects)
            if (t.id == object) return t.secondValue;
        return 1;
    };
    return h;
}

GameServerSession::~GameServerSession() = default;

void GameServerSession::Start() { state_->Start(); }

void GameServerSession::Joined(DWORD player, const std::string& nick, DWORD address) {
    Player& p = state_->players[player];
    p = Player{};
    p.nick = nick;
    p.address = address;
    state_->Report("joined " + p.nick + " " + std::to_string(player));
}

void GameServerSession::Left(DWORD player) {
    auto it = state_->players.find(player);
    if (it == state_->players.end()) return;
    // The library takes it out of its room: the room's players see it go.
    state_->Report("left " + it->second.nick);
    state_->agendas.Left(player);
    state_->trades.Left(player);
    state_->clans.Left(player);
    state_->fights.Left(player);
    state_->minigames.Left(player);
    // A multichat it took part in ends for the others.
    for (auto chat = state_->multichats.begin(); chat != state_->multichats.end();) {
        const auto& members = chat->second;
        if (std::find(members.begin(), members.end(), player) == members.end()) {
            ++chat;
            continue;
        }
        const std::vector<BYTE> closed = Write(MultiChatClosedPacket{chat->first, 0});
        for (DWORD member : members)
            if (member != player) state_->SendServer(member, ServerGamePacket::MULTICHATCLOSED, closed);
        chat = state_->multichats.erase(chat);
    }
    state_->link.Remove(player);
    state_->players.erase(it);
}

void GameServerSession::ServerPacket(DWORD player, DWORD type, const BYTE* data, DWORD size) {
    state_->ServerPacket(player, {type, data, size});
}

void GameServerSession::RoomPacket(DWORD player, DWORD type, const BYTE* data, DWORD size) {
    // The library relays room packets itself; the server checks them and
    // keeps where each player walks to.
    auto it = state_->players.find(player);
    std::string nick = it == state_->players.end() ? "?" : it->second.nick;
    const PacketResult result = CheckClientPacket(type, data, size);
    std::string line = "room " + nick + " " + std::to_string(type) + " " + PacketResultName(result);
    // A movement says where to: the target on the floor and the walk mode.
    MovementRecord move{};
    if (type == ClientGamePacket::ROOMMOVEMENT && ReadPacket(data, size, move) == PacketResult::Ok) {
        char to[96];
        std::snprintf(to, sizeof to, " to %.1f %.1f %.1f mode %u", static_cast<double>(move.x),
                      static_cast<double>(move.y), static_cast<double>(move.z), static_cast<unsigned>(move.mode));
        line += to;
        if (it != state_->players.end() && result == PacketResult::Ok) state_->Walked(player, it->second, move);
    }
    state_->Report(line);
}

void GameServerSession::Command(const std::string& line) { state_->Command(line); }

void GameServerSession::Tick() {
    if (state_->script.fightsOnRealTime) state_->fights.Follow(state_->link.Now());
}

bool GameServerSession::vanished() const { return state_->vanished; }

// ---- On the network library's standalone server ----

namespace {

class LibraryLink : public GameServerLink {
public:
    DWORD session = 0;
    int reportFd = -1;

    void Report(const std::string& line) override { nettest::Report(reportFd, line); }
    DWORD Now() override { return timeGetTime(); }
    WORD AddRoom(const std::string& name, const std::vector<BYTE>& mobs) override {
        DWORD room = NetworkCommand(NETCMD_ADDROOM, reinterpret_cast<DWORD_PTR>(name.c_str()), session);
        SetRoomMobs(static_cast<WORD>(room), mobs);
        return static_cast<WORD>(room);
    }
    void SetRoomMobs(WORD room, const std::vector<BYTE>& mobs) override {
        NetworkCommand(NETCMD_ROOMDATA2, room, reinterpret_cast<DWORD_PTR>(mobs.data()), mobs.size(), session);
    }
    void SendServer(DWORD player, WORD type, const std::vector<BYTE>& payload) override {
        NetworkCommand(NETCMD_SAS_SENDPLAYER, type, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(),
                       player, 1, session);
    }
    void SendRoom(WORD room, WORD type, DWORD sender, const std::vector<BYTE>& payload) override {
        NetworkCommand(NETCMD_SAS_SENDROOM, type, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(), room,
                       sender, session);
    }
    void SendSystem(DWORD player, const std::vector<BYTE>& message) override {
        SendSASSystemMessage(player, message.data(), static_cast<DWORD>(message.size()), session);
    }
    void OfferRoom(DWORD player, WORD room, const std::vector<BYTE>& data) override {
        NetworkCommand(NETCMD_SENDROOMENTERED, player, room, reinterpret_cast<DWORD_PTR>(data.data()), data.size(),
                       session);
    }
    void SetAspect(DWORD player, const std::vector<BYTE>& aspect) override {
        SetSASFirstBlock(player, aspect.data(), static_cast<DWORD>(aspect.size()), session);
    }
    void SetDefinition(DWORD player, const std::vector<BYTE>& definition) override {
        // The library takes over a heap block of exactly the definition's size.
        auto* block = static_cast<BYTE*>(std::calloc(1, kDefinitionSize));
        std::memcpy(block, definition.data(), std::min<std::size_t>(definition.size(), kDefinitionSize));
        NetworkCommand(NETCMD_SAS_PLAYERDATA, player, reinterpret_cast<DWORD_PTR>(block), session);
    }
    void EnterRoom(DWORD player, WORD room) override { NetworkCommand(NETCMD_ENTERROOM, player, room, session); }
    void LeaveRoom(DWORD player) override { NetworkCommand(NETCMD_LEAVEROOM, player, session); }
    void Kick(DWORD player) override { NetworkCommand(NETCMD_KICK, player, session); }
    void Remove(DWORD player) override { NetworkCommand(NETCMD_REMOVEPLAYER, player, session); }
    void SendPlayerPacket(DWORD player, WORD type, DWORD sender, const std::vector<BYTE>& payload) override {
        SendSASRelayedPlayerPacket(type, payload.data(), static_cast<DWORD>(payload.size()), player, sender, session);
    }
};

struct Running {
    LibraryLink* link;
    GameServerSession* server;
};
Running g_running{};

DWORD ServerProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    // A player's leave or drop names its session in the data word.
    const bool gone = message == NETMSG_SRV_PLAYERLEFT || message == NETMSG_SRV_PLAYERDROPPED;
    if (gone) session = static_cast<DWORD>(data);
    if (!g_running.server || session != g_running.link->session) return 1;
    GameServerSession& server = *g_running.server;
    DWORD id = static_cast<DWORD>(wParam);
    switch (message) {
    case NETMSG_SRV_PLAYERJOINED: {
        const auto* block = reinterpret_cast<const NetPlayerBlock*>(data);
        server.Joined(id, block && block->name ? block->name : "", block ? block->address : 0);
        break;
    }
    case NETMSG_SRV_PLAYERLEFT:
    case NETMSG_SRV_PLAYERDROPPED: server.Left(id); break;
    case NETMSG_SRV_SERVERPACKET:
    case NETMSG_SRV_SERVERPACKET_NG:
        if (const auto* b = reinterpret_cast<const NetPacketBlock*>(data)) server.ServerPacket(id, b->type, b->data, b->size);
        break;
    case NETMSG_SRV_ROOMPACKET:
    case NETMSG_SRV_ROOMPACKET_NG:
        if (const auto* b = reinterpret_cast<const NetPacketBlock*>(data)) server.RoomPacket(id, b->type, b->data, b->size);
        break;
    default: break;
    }
    return 1;
}

// Takes whole command lines from the pipe; false once the pipe ended.
bool ReadCommands(int fd, std::string& pending) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return false;
        if (n < 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    for (std::size_t at; !g_running.server->vanished() && (at = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, at);
        pending.erase(0, at + 1);
        g_running.server->Command(line);
    }
    return true;
}

}  // namespace

int RunGameServer(const GameServerScript& script, const GameServerRun& run) {
    LibraryLink link;
    link.reportFd = run.reportFd;
    nettest::NetWindow window;
    if (!NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd))) return 2;
    auto pumpUntil = [&](const std::function<bool()>& done) { return window.PumpUntil(done, 20000); };
    nettest::ServerStart start =
        run.number ? nettest::StartServerOnNumber(kServerName, kDefinitionSize, kAspectSize, run.number, pumpUntil,
                                                  run.address)
                   : nettest::StartServerOnFreeNumber(kServerName, kDefinitionSize, kAspectSize, pumpUntil, run.address);
    if (!start.number) {
        NetworkCommand(NETCMD_SHUTDOWN);
        return 3;
    }
    link.session = start.session;
    GameServerSession server(script, link);
    server.Start();
    g_running = {&link, &server};
    DWORD proc = RegisterProc(ServerProc);
    link.Report("ready " + std::to_string(start.number));
    std::string pending;
    bool open = run.commandFd >= 0;
    window.PumpUntil(
        [&] {
            window.notes.clear();  // the server keeps what it needs itself
            open = open && ReadCommands(run.commandFd, pending);
            server.Tick();
            return server.vanished() || (run.commandFd >= 0 && !open) || (run.stop && run.stop());
        },
        run.lifetimeMs);
    // The library's shutdown sends nothing: the players find the server gone.
    NetworkCommand(NETCMD_SHUTDOWN);
    window.Pump();
    UnregisterProc(proc);
    g_running = {};
    link.Report(server.vanished() ? "vanished" : "closed");
    return 0;
}

std::vector<StandInRoom> GameServerScript::SampleRooms() {
    return {
        {1, "Celda A", "CELDA_A", 2, {{1, 2}}},
        {2, "Pasillo", "PASILLO", 2, {{1, 1}}},
    };
}

std::vector<BYTE> StandInRoomParams(BYTE doorCode, DWORD serverTime, DWORD roomId, DWORD mapId,
                                    const StandInRoomContent* content) {
    RoomParamsBlock block{};
    block.doorCode = doorCode;
    block.serverTime = serverTime;
    block.accessMask = 0xff;  // every exit open
    block.roomId = roomId;
    block.mapId = mapId;
    if (content) {
        for (const auto& [var, value] : content->vars) block.vars.push_back({var, value});
        for (const StandInVendor& v : content->vendors)
            block.vendors.push_back({v.id, v.x, v.y, v.z, v.heading, v.aspectId, v.status, 0, v.uniqueSupplyId,
                                     v.supplyId, v.name.c_str()});
    }
    return Write(block);
}

std::vector<BYTE> StandInMapTable(const std::vector<StandInRoom>& rooms) {
    MapInfoTable table;
    std::vector<std::string> dummies;  // the door names, alive until written
    for (const StandInRoom& r : rooms)
        for (const StandInDoor& d : r.doors) dummies.push_back("p" + std::to_string(d.code));
    std::size_t next = 0;
    for (const StandInRoom& r : rooms) {
        MapRoomEntry entry{r.mapId, r.name.c_str(), r.loadName.c_str(), 0, {}};
        for (const StandInDoor& d : r.doors) entry.doors.push_back({d.destMapId, dummies[next++].c_str(), 0});
        table.rooms.push_back(entry);
    }
    return Write(table);
}

GameServerProcess::GameServerProcess() = default;

GameServerProcess::~GameServerProcess() {
    if (commandFd_ >= 0) ::close(commandFd_);
}

bool GameServerProcess::Start(const GameServerScript& script, DWORD lifetimeMs) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    process_ = std::make_unique<nettest::PeerProcess>([&script, fds, lifetimeMs](int reportFd) {
        ::close(fds[1]);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        GameServerRun run;
        run.lifetimeMs = lifetimeMs;
        run.commandFd = fds[0];
        run.reportFd = reportFd;
        return RunGameServer(script, run);
    });
    ::close(fds[0]);
    commandFd_ = fds[1];
    std::optional<std::string> ready = process_->WaitForLine("ready ", 60000);
    number_ = ready ? static_cast<DWORD>(std::atoi(ready->c_str())) : 0;
    return number_ != 0;
}

void GameServerProcess::Command(const std::string& line) {
    std::string l = line + "\n";
    if (commandFd_ >= 0) (void)!::write(commandFd_, l.data(), l.size());
}

void GameServerProcess::SendServer(const std::string& nick, WORD type, const std::vector<BYTE>& payload) {
    Command("server " + nick + " " + std::to_string(type) + " " + HexText(payload));
}

void GameServerProcess::SendRoom(const std::string& nick, WORD type, DWORD sender, const std::vector<BYTE>& payload) {
    Command("room " + nick + " " + std::to_string(type) + " " + std::to_string(sender) + " " + HexText(payload));
}

void GameServerProcess::SendPlayer(const std::string& nick, WORD type, DWORD sender, const std::vector<BYTE>& payload) {
    Command("player " + nick + " " + std::to_string(type) + " " + std::to_string(sender) + " " + HexText(payload));
}

void GameServerProcess::SendRoomEntered(const std::string& nick, const std::vector<BYTE>& data) {
    Command("entered " + nick + " " + HexText(data));
}

void GameServerProcess::SendSystem(const std::string& nick, const std::vector<BYTE>& message) {
    Command("system " + nick + " " + HexText(message));
}

void GameServerProcess::Kick(const std::string& nick) { Command("kick " + nick); }

void GameServerProcess::HostChat(const std::string& nick) { Command("hostchat " + nick); }

void GameServerProcess::SetBetRolls(const std::string& nick, const std::vector<WORD>& rolls) {
    std::string line = "betrolls " + nick;
    for (WORD r : rolls) line += " " + std::to_string(r);
    Command(line);
}
void GameServerProcess::TellHoldings(const std::string& nick) { Command("holdings " + nick); }
void GameServerProcess::GivePoints(const std::string& nick, WORD statPoints, WORD skillPoints) {
    Command("points " + nick + " " + std::to_string(statPoints) + " " + std::to_string(skillPoints));
}
void GameServerProcess::FightClock(unsigned ms) { Command("fightclock " + std::to_string(ms)); }

void GameServerProcess::ShareClan(const std::vector<std::string>& nicks) {
    std::string line = "clan";
    for (const std::string& n : nicks) line += " " + n;
    Command(line);
}

void GameServerProcess::MobEnters(const std::string& nick, const StandInMob& mob, BYTE door) {
    Command("mobenter " + nick + " " + std::to_string(mob.id) + " " + std::to_string(mob.aspectId) + " " +
            std::to_string(door) + " " + std::to_string(mob.lootUniqueId) + " " + std::to_string(mob.lootSupplyId) +
            " " + std::to_string(mob.botStatus));
}

void GameServerProcess::MobMoves(const std::string& nick, DWORD mob, float x, float y, float z, float heading) {
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "%g %g %g %g", static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z), static_cast<double>(heading));
    Command("mobmove " + nick + " " + std::to_string(mob) + " " + numbers);
}

void GameServerProcess::MobStatus(const std::string& nick, DWORD mob, BYTE status) {
    Command("mobstatus " + nick + " " + std::to_string(mob) + " " + std::to_string(status));
}

void GameServerProcess::MobLeaves(const std::string& nick, DWORD mob, BYTE door) {
    Command("mobleave " + nick + " " + std::to_string(mob) + " " + std::to_string(door));
}

void GameServerProcess::MobLeft(const std::string& nick, DWORD mob) {
    Command("mobleft " + nick + " " + std::to_string(mob));
}

void GameServerProcess::MobNotices(const std::string& nick, DWORD mob) {
    Command("mobnotice " + nick + " " + std::to_string(mob));
}

void GameServerProcess::Vanish() { Command("vanish -"); }

void GameServerProcess::Pause() {
    if (process_) process_->Signal(SIGSTOP);
}

void GameServerProcess::Resume() {
    if (process_) process_->Signal(SIGCONT);
}

int GameServerProcess::Finish(unsigned timeoutMs) {
    Resume();  // a paused server could not see its pipe end
    if (commandFd_ >= 0) ::close(commandFd_);
    commandFd_ = -1;
    return process_ ? process_->Wait(timeoutMs) : -1;
}

void GameServerProcess::Stop() {
    if (process_) process_->Wait(0);
}

std::optional<std::string> GameServerProcess::WaitForLine(const std::string& prefix, unsigned timeoutMs) {
    if (!process_) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::vector<std::string>& lines = process_->Lines();
        taken_.resize(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!taken_[i] && lines[i].rfind(prefix, 0) == 0) {
                taken_[i] = true;
                return lines[i].substr(prefix.size());
            }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        // Reads what the child reported meanwhile ("\n" starts no line).
        process_->WaitForLine("\n", 20);
    }
}

std::vector<std::string> GameServerProcess::Lines() {
    if (!process_) return {};
    process_->WaitForLine("\n", 1);
    return process_->Lines();
}
