// The stand-in game server in its own process, driven over loopback by
// scripted clients of this process on the network library: the session's
// tables, room entry held until the initial parameters, players meeting,
// movement and chat, doors, busy and available, and the script hook; with
// the sample content, its tables and room block, box use, supplies and mobs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "game_server.h"
#include "net_window.h"

namespace {

using nettest::Note;

template <class T>
std::vector<BYTE> Bytes(const T& record) {
    std::vector<BYTE> out;
    EXPECT_EQ(WritePacket(record, out), PacketResult::Ok);
    return out;
}

// The first bytes of a room-parameter notification (1052), copied while it is delivered.
struct RoomOffer {
    DWORD session;
    WPARAM room;
    BYTE door;
    DWORD mapId;
};
std::vector<RoomOffer>* g_offers = nullptr;

DWORD RecordOffers(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    if (message == NETMSG_ROOMENTERED && data && g_offers) {
        const auto* bytes = reinterpret_cast<const BYTE*>(data);
        DWORD mapId;
        std::memcpy(&mapId, bytes + 14, 4);  // door, byte, time, access, vendors, variables, room id
        g_offers->push_back({session, wParam, bytes[0], mapId});
    }
    return 1;
}

class GameServerTest : public ::testing::Test {
protected:
    // The server's script: by default no content.
    virtual GameServerScript Script() const { return {}; }

    void SetUp() override {
        ASSERT_TRUE(server.Start(Script()));
        window = std::make_unique<nettest::NetWindow>();
        ASSERT_TRUE(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window->hwnd)));
        g_offers = &offers;
        offerProc = RegisterProc(RecordOffers);
    }
    void TearDown() override {
        if (HasFailure())
            for (const std::string& line : server.Lines()) std::printf("server: %s\n", line.c_str());
        FreeMapInfo();
        if (!window) return;
        UnregisterProc(offerProc);
        g_offers = nullptr;
        NetworkCommand(NETCMD_SHUTDOWN);
        window.reset();
        EXPECT_EQ(server.Finish(), 0);  // a fault of the server under the sanitizers shows here
    }

    DWORD Connect(const char* nick) {
        DWORD session = NetworkCommand(NETCMD_CONNECT, reinterpret_cast<DWORD_PTR>("127.0.0.1"),
                                       reinterpret_cast<DWORD_PTR>(nick), 42, 11, server.serverNumber(), 0);
        EXPECT_TRUE(window->PumpUntil([&] { return Count(NETMSG_CONNECTEDTOSERVER, session) > 0; }, 20000));
        return session;
    }
    static void Send(DWORD session, WORD type, const std::vector<BYTE>& payload) {
        NetworkCommand(NETCMD_SENDSERVER, type, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(), session);
    }
    static void SendToRoom(DWORD session, WORD type, const std::vector<BYTE>& payload) {
        NetworkCommand(NETCMD_SENDROOM, type, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(), session);
    }
    // The next game packet of that family and type the session got (each found once).
    Note PacketNote(DWORD session, WORD type, UINT family = NETMSG_SERVERPACKET) {
        Note found{};
        bool ok = window->PumpUntil([&] {
            for (std::size_t i = 0; i < window->notes.size(); ++i) {
                const Note& n = window->notes[i];
                if (n.message == family && n.session == session && n.type == type && !Taken(i)) {
                    taken.push_back(i);
                    found = n;
                    return true;
                }
            }
            return false;
        }, 15000);
        EXPECT_TRUE(ok) << "packet " << type << " for session " << session;
        return found;
    }
    std::vector<BYTE> Packet(DWORD session, WORD type, UINT family = NETMSG_SERVERPACKET) {
        return PacketNote(session, type, family).bytes;
    }
    bool Taken(std::size_t i) const { return std::find(taken.begin(), taken.end(), i) != taken.end(); }
    // Notes of a message for a session: room-ready and player-left carry the
    // session in their data word, the server's leave request in its first word.
    std::size_t Count(UINT message, DWORD session) const {
        std::size_t n = 0;
        for (const Note& note : window->notes) {
            if (note.message != message) continue;
            if (message == NETMSG_ROOMCONFIRMED || message == NETMSG_PLAYERLEFT) n += note.data == session;
            else if (message == NETMSG_SERVERASKSLEAVE) n += note.wParam == session;
            else n += note.session == session;
        }
        return n;
    }
    bool WaitCount(UINT message, DWORD session, std::size_t n) {
        return window->PumpUntil([&] { return Count(message, session) >= n; }, 15000);
    }
    // The player id the session knows for nick (from 1047), 0 when none.
    DWORD IdOf(DWORD session, const std::string& nick) const {
        for (const Note& n : window->notes)
            if (n.message == NETMSG_PLAYERENTERED && n.session == session && n.text == nick) return DWORD(n.wParam);
        return 0;
    }

    // Connects and comes into the first room as the client does it.
    DWORD Enter(const char* nick, BYTE aspectByte) {
        DWORD session = Connect(nick);
        PlayerDefinitionPacket def{};
        std::strncpy(def.nick, nick, sizeof def.nick - 1);
        std::memset(def.aspect, aspectByte, sizeof def.aspect);
        Send(session, ClientGamePacket::PLAYERDEFINITION, Bytes(def));
        Send(session, ClientGamePacket::PASSDOOR, {kDoorPlaceMe});
        EXPECT_TRUE(WaitCount(NETMSG_ROOMENTERED, session, 1));
        SendInitial(session);
        EXPECT_TRUE(WaitCount(NETMSG_ROOMCONFIRMED, session, 1));
        return session;
    }
    // The aspect (first block) and the definition (second block) the session
    // got with another player; empty / zero when it has none.
    std::vector<BYTE> Aspect(DWORD session, DWORD player) const {
        const BYTE* b = GetPlayerBlock(player, session, 0);
        return b ? std::vector<BYTE>(b, b + 11) : std::vector<BYTE>{};
    }
    PlayerDefinitionBlock Definition(DWORD session, DWORD player) const {
        PlayerDefinitionBlock d{};
        const BYTE* b = GetPlayerBlock(player, session, 1);
        EXPECT_TRUE(b && ReadPacket(b, PlayerDefinitionBlock::kSize, d) == PacketResult::Ok) << "player " << player;
        return d;
    }
    void SendInitial(DWORD session) {
        Send(session, ClientGamePacket::INITIALPARAMS, Bytes(InitialParamsPacket{1, 0, 2, 3.14159265f, 1, 1}));
    }

    GameServerProcess server;
    std::unique_ptr<nettest::NetWindow> window;
    std::vector<RoomOffer> offers;
    std::vector<std::size_t> taken;
    DWORD offerProc = 0;
};

TEST_F(GameServerTest, ASessionGetsItsTablesAndItsRoomOnlyAfterItsInitialParams) {
    DWORD ana = Connect("Ana");
    // A room asked for before the definition is not offered: the tables come first.
    Send(ana, ClientGamePacket::PASSDOOR, {kDoorPlaceMe});
    EXPECT_TRUE(server.WaitForLine("early door Ana"));
    PlayerDefinitionPacket def{};
    std::strcpy(def.nick, "Ana");
    Send(ana, ClientGamePacket::PLAYERDEFINITION, Bytes(def));

    ServerParamsPacket params;
    std::vector<BYTE> bytes = Packet(ana, ServerGamePacket::SERVERPARAMS);
    ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), params), PacketResult::Ok);
    EXPECT_GE(params.serverTime, 3600u);
    EXPECT_EQ(params.linkProblemsTime, 50);
    EXPECT_EQ(params.linkDroppedTime, 120);
    EXPECT_EQ(params.pingTime, 2000u);
    bytes = Packet(ana, ServerGamePacket::MAPINFO);
    ASSERT_EQ(LeechMapInfoPacket(bytes.data(), static_cast<DWORD>(bytes.size())), 1);
    EXPECT_STREQ(FindRoomInfoLoadName(1, nullptr), "CELDA_A");
    EXPECT_STREQ(FindRoomInfoLoadName(2, nullptr), "PASILLO");
    ASSERT_EQ(FindRoomInfo(1)->doorCount, 1);
    EXPECT_EQ(FindRoomInfo(1)->doors[0].doorCode, 1);
    EXPECT_EQ(FindRoomInfo(1)->doors[0].destMapId, 2u);
    for (WORD table : {ServerGamePacket::OBJECTSINFO, ServerGamePacket::BOTSINFO}) {
        bytes = Packet(ana, table);
        EXPECT_EQ(CheckServerPacket(table, bytes.data(), bytes.size()), PacketResult::Ok) << table;
    }

    Send(ana, ClientGamePacket::PASSDOOR, {kDoorPlaceMe});
    ASSERT_TRUE(WaitCount(NETMSG_ROOMENTERED, ana, 1));
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].door, kDoorPlaceMe);
    EXPECT_EQ(offers[0].mapId, 1u);
    // Busy is answered at once; the room is still not ready: it waits for INITIALPARAMS.
    Send(ana, ClientGamePacket::PLAYERBUSY, {});
    PlayerStatusPacket status;
    bytes = Packet(ana, ServerGamePacket::PLAYERSTATUS);
    ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), status), PacketResult::Ok);
    EXPECT_EQ(status.status, 23);
    EXPECT_EQ(status.roomId, offers[0].room);  // the room it is loading
    EXPECT_EQ(Count(NETMSG_ROOMCONFIRMED, ana), 0u);
    EXPECT_EQ(Count(NETMSG_ROOMDATA, ana), 0u);

    SendInitial(ana);
    bytes = Packet(ana, ServerGamePacket::BOXESINFO);
    EXPECT_EQ(CheckServerPacket(ServerGamePacket::BOXESINFO, bytes.data(), bytes.size()), PacketResult::Ok);
    ASSERT_TRUE(WaitCount(NETMSG_ROOMCONFIRMED, ana, 1));
    EXPECT_EQ(Count(NETMSG_ROOMDATA, ana), 1u);
    EXPECT_NE(IdOf(ana, "Ana"), 0u);  // the room's players include the client itself
    EXPECT_TRUE(server.WaitForLine("entered Ana 1 CELDA_A"));

    Send(ana, ClientGamePacket::PLAYERAVAILABLE, {});
    bytes = Packet(ana, ServerGamePacket::PLAYERSTATUS);
    ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), status), PacketResult::Ok);
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.roomId, offers[0].room);
}

TEST_F(GameServerTest, TwoPlayersMeetWalkChatAndOneLeavesThroughTheDoor) {
    DWORD ana = Enter("Ana", 0xA1);
    DWORD bea = Enter("Bea", 0xB2);
    ASSERT_TRUE(window->PumpUntil([&] { return IdOf(ana, "Bea") && IdOf(bea, "Ana"); }));
    const DWORD anaId = IdOf(bea, "Ana"), beaId = IdOf(ana, "Bea");

    // Each has the other's aspect with it, in the block of its system message 2.
    EXPECT_EQ(Aspect(ana, beaId), std::vector<BYTE>(11, 0xB2));
    EXPECT_EQ(Aspect(bea, anaId), std::vector<BYTE>(11, 0xA1));

    // Movement and room chat reach the other as room packets in the sender's name.
    const MovementRecord walk{anaId, 1, 10, 0, -20, 1};
    SendToRoom(ana, ClientGamePacket::ROOMMOVEMENT, Bytes(walk));
    EXPECT_EQ(Packet(bea, ServerGamePacket::ROOMMOVEMENT, NETMSG_ROOMPACKET), Bytes(walk));
    SendToRoom(ana, ClientGamePacket::ROOMSTRING, Bytes(TextPacket{"hola"}));
    EXPECT_EQ(Packet(bea, ServerGamePacket::ROOMSTRING, NETMSG_ROOMPACKET), Bytes(TextPacket{"hola"}));
    EXPECT_TRUE(server.WaitForLine("room Ana 10 ok"));
    // Server chat goes to everyone under the name the server knows.
    Send(bea, ClientGamePacket::SERVERSTRING, Bytes(NickTextPacket{"Otra", "buenas"}));
    for (DWORD s : {ana, bea}) EXPECT_EQ(Packet(s, ServerGamePacket::SERVERSTRING), Bytes(NickTextPacket{"Bea", "buenas"}));

    // A door that is not there is refused; door 1 leads to the corridor.
    Send(ana, ClientGamePacket::PASSDOOR, {7});
    Packet(ana, ServerGamePacket::NETMSG_PASSDOORDENIED);
    Send(ana, ClientGamePacket::PASSDOOR, {1});
    EXPECT_EQ(Packet(bea, ServerGamePacket::GC_EXITDOOR), Bytes(ExitDoorPacket{anaId, 1}));
    ASSERT_TRUE(WaitCount(NETMSG_PLAYERLEFT, bea, 1));
    ASSERT_TRUE(WaitCount(NETMSG_ROOMENTERED, ana, 2));
    EXPECT_EQ(offers.back().mapId, 2u);
    EXPECT_EQ(offers.back().door, 1);  // through the corridor's door back to the cell
    SendInitial(ana);
    ASSERT_TRUE(WaitCount(NETMSG_ROOMCONFIRMED, ana, 2));
    EXPECT_TRUE(server.WaitForLine("entered Ana 2 PASILLO"));

    // Back by the raw "goto": the boxes of a room come once per session.
    Send(ana, ClientGamePacket::RAWCOMMAND, Bytes(TextPacket{"goto 1"}));
    ASSERT_TRUE(WaitCount(NETMSG_ROOMENTERED, ana, 3));
    EXPECT_EQ(offers.back().door, kDoorPlaceMe);
    SendInitial(ana);
    ASSERT_TRUE(WaitCount(NETMSG_ROOMCONFIRMED, ana, 3));
    ASSERT_TRUE(window->PumpUntil([&] {
        std::size_t n = 0;
        for (const Note& note : window->notes)
            n += note.session == bea && note.message == NETMSG_PLAYERENTERED && note.text == "Ana";
        return n >= 2;
    }));
    std::size_t boxes = 0;
    for (const Note& n : window->notes)
        boxes += n.session == ana && n.message == NETMSG_SERVERPACKET && n.type == ServerGamePacket::BOXESINFO;
    EXPECT_EQ(boxes, 2u);
}

// A player who comes in after the others walked, changed clothes or went
// busy finds each of them with its looks, where it walked to, facing the way
// it walked, and busy; and is seen with its own looks by them.
TEST_F(GameServerTest, APlayerComingInLaterFindsTheOthersAsTheyAreNow) {
    DWORD ana = Enter("Ana", 0xA1);  // at 1, 0, 2
    DWORD bea = Enter("Bea", 0xB2);
    ASSERT_TRUE(window->PumpUntil([&] { return IdOf(ana, "Bea") && IdOf(bea, "Ana"); }));
    const DWORD anaId = IdOf(bea, "Ana"), beaId = IdOf(ana, "Bea");
    SendToRoom(ana, ClientGamePacket::ROOMMOVEMENT, Bytes(MovementRecord{anaId, 1, 10, 0, -20, 1}));
    // A walk in another's name changes nothing.
    SendToRoom(ana, ClientGamePacket::ROOMMOVEMENT, Bytes(MovementRecord{beaId, 1, 50, 0, 50, 1}));
    std::vector<BYTE> clothes(11, 0xA1);
    clothes[8] = 3, clothes[9] = 4;
    Send(ana, ClientGamePacket::NEWASPECT, clothes);
    Send(bea, ClientGamePacket::PLAYERBUSY, {});
    ASSERT_TRUE(server.WaitForLine("room Ana 10 ok"));
    Packet(bea, ServerGamePacket::PLAYERSTATUS);

    DWORD cid = Enter("Cid", 0xC3);
    ASSERT_TRUE(window->PumpUntil(
        [&] { return IdOf(cid, "Ana") && IdOf(cid, "Bea") && IdOf(ana, "Cid") && IdOf(bea, "Cid"); }));
    EXPECT_EQ(Aspect(cid, anaId), clothes);
    EXPECT_EQ(Aspect(cid, beaId), std::vector<BYTE>(11, 0xB2));
    const PlayerDefinitionBlock a = Definition(cid, anaId), b = Definition(cid, beaId);
    EXPECT_EQ(a.x, 10.0f);
    EXPECT_EQ(a.z, -20.0f);
    // From (1, 2) to (10, -20): 9 along x, 22 towards -z; heading 0 faces -z.
    EXPECT_NEAR(a.heading, 360.0f - std::atan2(9.0f, 22.0f) * 180.0f / 3.14159265f, 0.01f);
    EXPECT_EQ(b.x, 1.0f);
    EXPECT_EQ(b.status, 23) << "Bea is busy";
    EXPECT_EQ(a.status, 0);
    const DWORD cidId = IdOf(ana, "Cid");
    for (DWORD s : {ana, bea}) EXPECT_EQ(Aspect(s, cidId), std::vector<BYTE>(11, 0xC3)) << s;
}

TEST_F(GameServerTest, AMultichatGesturesHidingAndCamping) {
    DWORD ana = Enter("Ana", 0xA1);
    DWORD bea = Enter("Bea", 0xB2);
    ASSERT_TRUE(window->PumpUntil([&] { return IdOf(ana, "Bea") && IdOf(bea, "Ana"); }));
    const DWORD anaId = IdOf(bea, "Ana"), beaId = IdOf(ana, "Bea");
    // Bea, who came last, heard on her way in that Ana is free (status 0).
    {
        PlayerStatusPacket st{};
        std::vector<BYTE> b = Packet(bea, ServerGamePacket::PLAYERSTATUS);
        ASSERT_EQ(ReadPacket(b.data(), b.size(), st), PacketResult::Ok);
        EXPECT_EQ(st.playerId, anaId);
        EXPECT_EQ(st.status, 0);
    }

    // Ana hosts a multichat with Bea: both hear of it, lines go to the other member.
    Send(ana, ClientGamePacket::OPENMULTICHAT, Bytes(U32Packet{beaId}));
    const std::vector<BYTE> opened = Bytes(PlayerListPacket{anaId, {beaId}});
    for (DWORD s : {ana, bea}) EXPECT_EQ(Packet(s, ServerGamePacket::MULTICHATOPENED), opened);
    // The room sees the chat as a hot zone: Ana hosts (10), Bea joins (9), one activity id.
    const auto chatStatus = [&](DWORD id, BYTE status) {
        PlayerStatusPacket st{};
        std::vector<BYTE> b = Packet(bea, ServerGamePacket::PLAYERSTATUS);
        ASSERT_EQ(ReadPacket(b.data(), b.size(), st), PacketResult::Ok);
        EXPECT_EQ(st.playerId, id);
        EXPECT_EQ(st.status, status);
        EXPECT_EQ(st.actionId, status ? 300 + (anaId & 0xff) : 0);
    };
    chatStatus(anaId, 10);
    chatStatus(beaId, 9);
    Send(bea, ClientGamePacket::SAYMULTICHAT, Bytes(PlayerTextPacket{anaId, "hola"}));
    EXPECT_EQ(Packet(ana, ServerGamePacket::MULTICHATSTRING), Bytes(PlayerTextPacket{beaId, "hola"}));
    EXPECT_TRUE(server.WaitForLine("multichat line Bea hola"));
    Send(bea, ClientGamePacket::SAYMULTICHAT, Bytes(PlayerTextPacket{beaId, "mal"}));
    EXPECT_TRUE(server.WaitForLine("multichat line refused Bea")) << "Bea hosts none";
    Send(bea, ClientGamePacket::CLOSEMULTICHAT, Bytes(CloseMultiChatPacket{anaId}));
    for (DWORD s : {ana, bea})
        EXPECT_EQ(Packet(s, ServerGamePacket::MULTICHATCLOSED), Bytes(MultiChatClosedPacket{anaId, 0}));
    chatStatus(anaId, 0);
    chatStatus(beaId, 0);

    // A gesture is a room packet the library relays in the sender's name.
    SendToRoom(ana, ClientGamePacket::PLAYANIMATION, Bytes(PlayAnimationPacket{50, beaId}));
    EXPECT_EQ(Packet(bea, ServerGamePacket::PLAYANIMATION, NETMSG_ROOMPACKET), Bytes(PlayAnimationPacket{50, beaId}));

    // Hiding: the room sees status 25, the player its hidden mode; leaving it undoes both.
    Send(ana, ClientGamePacket::HIDE, {});
    Packet(ana, ServerGamePacket::HIDDENMODEON);
    PlayerStatusPacket status{};
    std::vector<BYTE> bytes = Packet(bea, ServerGamePacket::PLAYERSTATUS);
    ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), status), PacketResult::Ok);
    EXPECT_EQ(status.playerId, anaId);
    EXPECT_EQ(status.status, 25);
    Send(ana, ClientGamePacket::LEAVEHIDDEN, {});
    Packet(ana, ServerGamePacket::HIDDENMODEOFF);

    Send(ana, ClientGamePacket::CampHere, Bytes(CampHerePacket{10.0f, 0.0f, -5.0f, 3.14159265f}));
    EXPECT_TRUE(server.WaitForLine("camp Ana 10.0 0.0 -5.0 3.142"));
}

// Whois answers with the asked player's id, class, worn armour and its
// room's name; a chat hosted alone is joined by the player who names its host.
TEST_F(GameServerTest, WhoisAnswersAndAChatHostedAloneIsJoined) {
    DWORD ana = Enter("Ana", 0xA1);
    DWORD bea = Enter("Bea", 0xB2);
    ASSERT_TRUE(window->PumpUntil([&] { return IdOf(ana, "Bea") && IdOf(bea, "Ana"); }));
    const DWORD anaId = IdOf(bea, "Ana"), beaId = IdOf(ana, "Bea");
    // Ana's room heard of Bea's arrival with Bea's status 0, and Bea, who
    // came last, hears Ana's (she is free to be chosen for an action).
    PlayerStatusPacket arrival{};
    std::vector<BYTE> arrived = Packet(ana, ServerGamePacket::PLAYERSTATUS);
    ASSERT_EQ(ReadPacket(arrived.data(), arrived.size(), arrival), PacketResult::Ok);
    EXPECT_EQ(arrival.playerId, beaId);
    EXPECT_EQ(arrival.status, 0);
    arrived = Packet(bea, ServerGamePacket::PLAYERSTATUS);
    ASSERT_EQ(ReadPacket(arrived.data(), arrived.size(), arrival), PacketResult::Ok);
    EXPECT_EQ(arrival.playerId, anaId);
    EXPECT_EQ(arrival.status, 0);
    Send(ana, ClientGamePacket::PLAYERINFOREQUEST, Bytes(U32Packet{beaId}));
    const std::vector<BYTE> info = Packet(ana, ServerGamePacket::PLAYERINFO);
    ASSERT_GT(info.size(), 116u);
    DWORD asked = 0;
    std::memcpy(&asked, info.data(), 4);
    EXPECT_EQ(asked, beaId);
    EXPECT_EQ(info.back(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data() + 115)), "CELDA_A");
    EXPECT_TRUE(server.WaitForLine("whois Ana Bea"));
    Send(ana, ClientGamePacket::PLAYERINFOREQUEST, Bytes(U32Packet{12345}));
    EXPECT_TRUE(server.WaitForLine("whois Ana unknown 12345"));

    server.HostChat("Ana");
    EXPECT_EQ(Packet(ana, ServerGamePacket::MULTICHATOPENED), Bytes(PlayerListPacket{anaId, {}}));
    PlayerStatusPacket st{};
    std::vector<BYTE> b = Packet(bea, ServerGamePacket::PLAYERSTATUS);
    ASSERT_EQ(ReadPacket(b.data(), b.size(), st), PacketResult::Ok);
    EXPECT_EQ(st.playerId, anaId);
    EXPECT_EQ(st.status, 10);
    Send(bea, ClientGamePacket::OPENMULTICHAT, Bytes(U32Packet{anaId}));
    for (DWORD s : {ana, bea})
        EXPECT_EQ(Packet(s, ServerGamePacket::MULTICHATOPENED), Bytes(PlayerListPacket{anaId, {beaId}}));
    Packet(ana, ServerGamePacket::PLAYERSTATUS);  // its own, hosting
    b = Packet(ana, ServerGamePacket::PLAYERSTATUS);
    ASSERT_EQ(ReadPacket(b.data(), b.size(), st), PacketResult::Ok);
    EXPECT_EQ(st.playerId, beaId);
    EXPECT_EQ(st.status, 9);
    EXPECT_EQ(st.actionId, 300 + (anaId & 0xff));
    EXPECT_TRUE(server.WaitForLine("multichat join Bea Ana"));
    Send(bea, ClientGamePacket::OPENMULTICHAT, Bytes(U32Packet{anaId}));
    EXPECT_TRUE(server.WaitForLine("multichat join refused Bea"));
}

TEST_F(GameServerTest, TheScriptHookSendsAnyBytesAndBadClientPacketsAreOnlyReported) {
    DWORD ana = Enter("Ana", 1);
    const std::vector<BYTE> shortStatus = {1, 2};
    server.SendServer("Ana", ServerGamePacket::PLAYERSTATUS, shortStatus);
    std::vector<BYTE> got = Packet(ana, ServerGamePacket::PLAYERSTATUS);
    EXPECT_EQ(got, shortStatus);
    EXPECT_EQ(CheckServerPacket(ServerGamePacket::PLAYERSTATUS, got.data(), got.size()), PacketResult::Short);
    server.SendServer("Ana", 999, {});
    EXPECT_TRUE(Packet(ana, 999).empty());
    const std::vector<BYTE> noNul = {'h', 'o', 'l', 'a'};
    server.SendRoom("Ana", ServerGamePacket::ROOMSTRING, 77, noNul);
    Note room = PacketNote(ana, ServerGamePacket::ROOMSTRING, NETMSG_ROOMPACKET);
    EXPECT_EQ(room.bytes, noNul);
    EXPECT_EQ(room.wParam, 77u);
    // Room parameters with door code 254 but without its position.
    std::vector<BYTE> params = StandInRoomParams(1, 0, 1, 1);
    params[0] = 254;
    server.SendRoomEntered("Ana", params);
    ASSERT_TRUE(WaitCount(NETMSG_ROOMENTERED, ana, 2));
    EXPECT_EQ(offers.back().door, 254);
    // Any system message: a made-up player whose surname lacks its NUL, then
    // an entry for a player never added, which the library ignores.
    std::vector<BYTE> add = {2, 0, 'F', 'a', 'n', 't', 'a', 's', 'm', 'a', 0, 77, 0, 0, 0, 1, 0, 0, 127};
    add.resize(add.size() + 11, 0xC3);
    std::vector<BYTE> entered = {3, 0, 77, 0, 0, 0}, stranger = {3, 0, 78, 0, 0, 0};
    entered.resize(6 + 42, 'x');
    stranger.resize(6 + 42, 0);
    for (const auto* m : {&add, &entered, &stranger}) server.SendSystem("Ana", *m);
    server.SendServer("Ana", 999, {});
    Packet(ana, 999);
    EXPECT_EQ(IdOf(ana, "Fantasma"), 77u);
    EXPECT_EQ(std::count_if(window->notes.begin(), window->notes.end(),
                            [](const Note& n) { return n.message == NETMSG_PLAYERENTERED && n.wParam == 78; }),
              0);
    server.SendServer("Nadie", 1, {});
    EXPECT_TRUE(server.WaitForLine("no player Nadie"));

    const struct {
        WORD type;
        std::vector<BYTE> payload;
        const char* line;
    } bad[] = {
        {ClientGamePacket::PLAYERDEFINITION, {0x2a, 0}, "packet Ana 0 short"},
        {ClientGamePacket::PASSDOOR, {1, 2}, "packet Ana 6 long"},
        {ClientGamePacket::SERVERSTRING, {'a'}, "packet Ana 16 text without its NUL"},
        {ClientGamePacket::INITIALPARAMS, std::vector<BYTE>(19), "packet Ana 5 ok"},
        {250, {}, "packet Ana 250 unknown id"},
    };
    for (const auto& b : bad) {
        Send(ana, b.type, b.payload);
        EXPECT_TRUE(server.WaitForLine(b.line)) << b.line;
    }
    // None of them moved the player: an initial parameters without an offer is reported.
    EXPECT_TRUE(server.WaitForLine("unexpected initial Ana"));
    EXPECT_EQ(Count(NETMSG_ROOMENTERED, ana), 2u);

    server.Kick("Ana");
    EXPECT_TRUE(window->PumpUntil([&] { return Count(NETMSG_SERVERASKSLEAVE, ana) > 0; }));
}

TEST_F(GameServerTest, ASilentServerStopsAnsweringPingsAndAVanishedOneSaysNothing) {
    DWORD ana = Enter("Ana", 1);
    NetworkCommand(NETCMD_PINGINTERVAL, 40, ana);
    auto pings = [&] { return window->Count(NETMSG_PINGSENT); };
    auto answers = [&] { return window->Count(NETMSG_PINGANSWER); };
    // Waits until n more pings went out.
    auto pingsGo = [&](std::size_t n) {
        std::size_t target = pings() + n;
        return window->PumpUntil([&] { return pings() >= target; });
    };
    ASSERT_TRUE(window->PumpUntil([&] { return answers() > 0; }));

    // Paused, the server answers nothing (the answers in flight settle first).
    server.Pause();
    ASSERT_TRUE(pingsGo(5));
    const std::size_t silent = answers();
    ASSERT_TRUE(pingsGo(10));
    EXPECT_EQ(answers(), silent);
    // Back, it answers again and the session goes on.
    server.Resume();
    ASSERT_TRUE(window->PumpUntil([&] { return answers() > silent; }));
    Send(ana, ClientGamePacket::PLAYERBUSY, {});
    Packet(ana, ServerGamePacket::PLAYERSTATUS);
    ASSERT_TRUE(window->PumpUntil([&] { return window->Count(NETMSG_ALLACKED) == window->Count(NETMSG_QUEUENOTEMPTY); }));
    const std::size_t allAcked = window->Count(NETMSG_ALLACKED);

    // Vanished, the process ends cleanly and nothing answers any more, nor
    // says goodbye: the client learns of it only from the silence.
    server.Vanish();
    EXPECT_TRUE(server.WaitForLine("vanished"));
    EXPECT_EQ(server.Finish(), 0);
    Send(ana, ClientGamePacket::PLAYERAVAILABLE, {});
    ASSERT_TRUE(pingsGo(5));
    const std::size_t gone = answers();
    ASSERT_TRUE(pingsGo(10));
    EXPECT_EQ(answers(), gone);
    EXPECT_EQ(Count(NETMSG_SERVERASKSLEAVE, ana), 0u);
    EXPECT_EQ(window->Count(NETMSG_ALLACKED), allAcked);  // the last packet stays unacknowledged
}

// ---- With the sample content ----

class GameServerContentTest : public GameServerTest {
protected:
    GameServerScript Script() const override {
        GameServerScript script;
        script.content = SampleRoomContent();
        return script;
    }
    // An info blob's table, unpacked.
    static std::vector<BYTE> Unpacked(const std::vector<BYTE>& blob) {
        DWORD size = 0;
        BYTE* data = UnpackNetBlob(blob.data(), static_cast<DWORD>(blob.size()), &size);
        std::vector<BYTE> out(data, data + (data ? size : 0));
        std::free(data);
        return out;
    }
    // The room data (1053) the session got last.
    std::vector<BYTE> LastRoomData(DWORD session) const {
        std::vector<BYTE> out;
        for (const Note& n : window->notes)
            if (n.message == NETMSG_ROOMDATA && n.session == session) out = n.bytes;
        return out;
    }
    std::vector<DWORD> MobIds(DWORD session) const {
        std::vector<MobRecord> mobs;
        EXPECT_TRUE(ReadRoomExtraData(LastRoomData(session).data(), LastRoomData(session).size(), &mobs));
        std::vector<DWORD> ids;
        for (const MobRecord& m : mobs) ids.push_back(m.mobId);
        return ids;
    }
    // Packet 26 as the client writes it: the variable and value, then the
    // room's record (type, size, GAMECOM_ACTION).
    static std::vector<BYTE> BoxUse(DWORD var, DWORD value, DWORD type, WORD size, DWORD player) {
        PacketWriter w;
        w.u32(var); w.u32(value); w.u32(type); w.u16(size);
        const GameComActionPacket action{player, 0, 0, 0};
        GameComActionPacket::Fields(w, action);
        return w.bytesOut();
    }
};

TEST_F(GameServerContentTest, TheTablesRoomBlockAndRoomDataCarryTheSampleContent) {
    DWORD ana = Enter("Ana", 1);
    ServerParamsPacket params;
    std::vector<BYTE> bytes = Packet(ana, ServerGamePacket::SERVERPARAMS);
    ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), params), PacketResult::Ok);
    EXPECT_EQ(params.var1, 9000u);

    // The NPC types, read by the client's reader.
    bytes = Unpacked(Packet(ana, ServerGamePacket::BOTSINFO));
    NPCType* types = nullptr;
    DWORD count = 0;
    char** models = nullptr;
    WORD modelCount = 0;
    NPCInfoReport report{};
    ASSERT_EQ(ReadNPCInfo(bytes.data(), bytes.size(), &types, &count, &models, &modelCount, &report), NPCInfoResult::Ok);
    ASSERT_EQ(count, 4u);
    ASSERT_EQ(modelCount, 3);
    EXPECT_STREQ(models[0], "Lobo");
    EXPECT_STREQ(models[1], "Tendero");
    EXPECT_STREQ(models[2], "Mercader1");
    EXPECT_EQ(types[0].aspectId, 500);
    EXPECT_STREQ(types[0].info.name, "un lobo gris");
    // A mob's label leaves out the first word: the wolf's reads "lobo gris".
    EXPECT_STREQ(std::strchr(types[0].info.name, ' ') + 1, "lobo gris");
    EXPECT_STREQ(types[0].modelName, "Lobo");
    EXPECT_EQ(types[0].info.level, 3);
    EXPECT_GE(types[0].info.aggression, 3);  // an aggressive kind
    EXPECT_EQ(types[1].aspectId, 501);
    EXPECT_STREQ(types[1].info.name, "tendero Aldo");
    EXPECT_EQ(types[1].info.service, 0);
    EXPECT_EQ(types[2].aspectId, 502);
    EXPECT_STREQ(types[2].info.name, "el escribano Berto");
    EXPECT_EQ(types[2].info.service, 37) << "the clans' registrar";
    EXPECT_EQ(types[3].aspectId, 503);
    EXPECT_STREQ(types[3].info.name, "herrero Tom\xe1s");
    FreeNPCModelNames(models, modelCount);
    FreeNPCTypeTable(types, count);

    // The supplies.
    bytes = Unpacked(Packet(ana, ServerGamePacket::SUPPLIESINFO));
    ASSERT_EQ(ReadSuppliesInfo(bytes.data(), bytes.size()), PacketResult::Ok);
    ASSERT_EQ(SupplyCount, 5u);
    // The chest is a store: the client opens it as a container.
    const SupplyInfo* chest = GetSupplyInfo(1);
    ASSERT_TRUE(chest && chest->objects);
    EXPECT_EQ(chest->type, 4);
    EXPECT_GT(chest->objects->componentCount, 0);  // opened on the server
    const SupplyInfo* shop = GetSupplyInfo(2);
    ASSERT_TRUE(shop && shop->objects);
    EXPECT_STREQ(shop->name, "tienda de Aldo");
    EXPECT_EQ(shop->type, 0);
    EXPECT_EQ(shop->vendorTextId, 1);
    EXPECT_EQ(shop->objects->objectId, 2);
    ASSERT_TRUE(GetSupplyInfo(3));
    // The anvil combines two potions into a tonic; the smith's quest asks for
    // the helmet, gives the bag and says supplies text 3.
    const SupplyInfo* anvil = GetSupplyInfo(4);
    ASSERT_TRUE(anvil && anvil->objects && anvil->objects->components);
    EXPECT_EQ(anvil->type, 2);
    EXPECT_EQ(anvil->objects->objectId, 107);
    EXPECT_EQ(anvil->objects->components->id, 102);
    EXPECT_EQ(anvil->objects->components->amount, 2u);
    const SupplyInfo* board = GetSupplyInfo(5);
    ASSERT_TRUE(board && board->objects && board->objects->components);
    EXPECT_EQ(board->type, 1);
    EXPECT_EQ(board->objects->objectId, 120);
    EXPECT_EQ(board->objects->value30, 3);
    EXPECT_EQ(board->objects->components->id, 101);
    FreeSuppliesInfo();

    // The room block: its variables and its vendor.
    ASSERT_FALSE(offers.empty());
    const Note offer = [&] {
        for (const Note& n : window->notes)
            if (n.message == NETMSG_ROOMENTERED && n.session == ana) return n;
        return Note{};
    }();
    RoomParamsBlock block{};
    ASSERT_EQ(ReadPacket(offer.bytes.data(), offer.bytes.size(), block), PacketResult::Ok);
    ASSERT_EQ(block.vars.size(), 2u);
    EXPECT_EQ(block.vars[0].var, 100u);
    EXPECT_EQ(block.vars[0].value, 1u);
    EXPECT_EQ(block.vars[1].var, 101u);
    ASSERT_EQ(block.vendors.size(), 1u);
    EXPECT_STREQ(block.vendors[0].name, "tendero Aldo");
    EXPECT_EQ(block.vendors[0].aspectId, 501);
    EXPECT_EQ(block.vendors[0].supplyId, 2);
    EXPECT_EQ(block.vendors[0].uniqueSupplyId, 2002u);

    // The boxes of camera 0; camera 1 has none.
    bytes = Packet(ana, ServerGamePacket::BOXESINFO);
    BoxesInfoPacket boxesPacket{};
    ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), boxesPacket), PacketResult::Ok);
    CameraBoxes* cameras = nullptr;
    BYTE cameraCount = 0;
    ASSERT_EQ(ReadBoxesRecord(boxesPacket.record, boxesPacket.recordSize, &cameras, &cameraCount), PacketResult::Ok);
    ASSERT_EQ(cameraCount, 2);
    ASSERT_EQ(cameras[0].count, 5);
    EXPECT_EQ(cameras[1].count, 0);
    const RoomBox& taquilla = cameras[0].boxes[0];
    const RoomBox& cofre = cameras[0].boxes[1];
    const RoomBox& palanca = cameras[0].boxes[2];
    EXPECT_STREQ(taquilla.name, "TAQUILLA");
    EXPECT_EQ(taquilla.actions[0].vars[0], 100u);
    EXPECT_EQ(taquilla.actions[0].values[0], 0u);
    EXPECT_STREQ(cofre.name, "cofre");
    EXPECT_EQ(cofre.actions[0].vars[0], 9000u);
    EXPECT_EQ(cofre.actions[0].values[0], 1u);
    EXPECT_EQ(cofre.actions[0].values[1], 1001u);
    EXPECT_STREQ(palanca.name, "palanca");
    EXPECT_FALSE(palanca.alwaysActive);
    EXPECT_EQ(palanca.condVars[0], 101u);
    EXPECT_EQ(palanca.condValues[0], 1u);
    ASSERT_TRUE(palanca.anim);
    EXPECT_STREQ(palanca.anim->strip, "palanca.pcx");
    EXPECT_EQ(palanca.anim->frameCount, 4);
    EXPECT_EQ(palanca.anim->speed, 6);
    EXPECT_EQ(palanca.anim->x, 300);
    EXPECT_EQ(palanca.anim->rects[3].x, 96);
    EXPECT_EQ(palanca.anim->rects[3].height, 48);
    EXPECT_EQ(std::vector<BYTE>(palanca.anim->sequence, palanca.anim->sequence + palanca.anim->sequenceLength),
              (std::vector<BYTE>{0, 1, 2, 3, 2, 1}));
    FreeCameraBoxes(cameras, cameraCount);

    // The mobs of the room's data: a standing wolf and a dead one.
    std::vector<MobRecord> mobs;
    const std::vector<BYTE> data = LastRoomData(ana);
    ASSERT_TRUE(ReadRoomExtraData(data.data(), data.size(), &mobs));
    ASSERT_EQ(mobs.size(), 2u);
    EXPECT_EQ(mobs[0].mobId, 7001u);
    EXPECT_EQ(mobs[0].aspectId, 500);
    EXPECT_EQ(mobs[0].botStatus, 0);
    EXPECT_EQ(mobs[0].uniqueSupplyId, 3003u);
    EXPECT_EQ(mobs[1].mobId, 7002u);
    EXPECT_EQ(mobs[1].botStatus, 24);
    EXPECT_EQ(mobs[1].uniqueSupplyId, 3004u);
    EXPECT_EQ(mobs[1].supplyId, 3);
}

TEST_F(GameServerContentTest, ABoxUseSetsTheRoomsVariableForEveryoneThereAndLaterComers) {
    DWORD ana = Enter("Ana", 1);
    DWORD bea = Enter("Bea", 2);
    ASSERT_TRUE(window->PumpUntil([&] { return IdOf(ana, "Ana") && IdOf(bea, "Ana"); }));
    const DWORD anaId = IdOf(ana, "Ana");

    // Refused: not its own box action, another record, a variable the room has not.
    const struct {
        std::vector<BYTE> packet;
        const char* line;
    } refused[] = {
        {BoxUse(100, 0, ServerGamePacket::GAMECOM_ACTION, 8, anaId + 1), "boxuse Ana 100 0 refused: not its own"},
        {BoxUse(100, 0, ServerGamePacket::ROOMSTRING, 8, anaId), "boxuse Ana 100 0 refused: not its own"},
        {BoxUse(100, 0, ServerGamePacket::GAMECOM_ACTION, 9, anaId), "boxuse Ana 100 0 refused: not its own"},
        {BoxUse(555, 0, ServerGamePacket::GAMECOM_ACTION, 8, anaId), "boxuse Ana 555 0 refused: no such variable"},
    };
    for (const auto& r : refused) {
        Send(ana, ClientGamePacket::BOXUSE, r.packet);
        EXPECT_TRUE(server.WaitForLine(r.line)) << r.line;
    }

    Send(ana, ClientGamePacket::BOXUSE, BoxUse(100, 0, ServerGamePacket::GAMECOM_ACTION, 8, anaId));
    EXPECT_TRUE(server.WaitForLine("boxuse Ana 100 0"));
    // The room sees Ana's action; both get the new value, once (the refused ones sent none).
    const Note action = PacketNote(bea, ServerGamePacket::GAMECOM_ACTION, NETMSG_ROOMPACKET);
    EXPECT_EQ(action.bytes, Bytes(GameComActionPacket{anaId, 0, 0, 0}));
    for (DWORD s : {ana, bea}) EXPECT_EQ(Packet(s, ServerGamePacket::VARCHANGED), Bytes(VarChangePacket{100, 0}));
    EXPECT_EQ(std::count_if(window->notes.begin(), window->notes.end(),
                            [](const Note& n) { return n.type == ServerGamePacket::VARCHANGED; }),
              2);

    // Someone coming in later finds the variable as it is now.
    DWORD cid = Enter("Cid", 3);
    RoomParamsBlock block{};
    const Note& offer = *std::find_if(window->notes.begin(), window->notes.end(), [&](const Note& n) {
        return n.message == NETMSG_ROOMENTERED && n.session == cid;
    });
    ASSERT_EQ(ReadPacket(offer.bytes.data(), offer.bytes.size(), block), PacketResult::Ok);
    ASSERT_EQ(block.vars.size(), 2u);
    EXPECT_EQ(block.vars[0].value, 0u);
    EXPECT_EQ(block.vars[1].value, 1u);
}

// Each supply of the sample content is opened the way the client shows its
// kind: a quest by a character (its window bears the quester's name; a box
// would leave it nameless), a box's supply as a window of its own (a container
// box, type 3, opens none), a loot by a corpse.
TEST(SampleContent, EverySupplyIsOpenedByWhatItsWindowNeeds) {
    const StandInContent content = SampleRoomContent();
    std::map<WORD, std::set<std::string>> openedBy;  // supply id: "box", "vendor", "mob"
    for (const StandInRoomContent& room : content.rooms) {
        for (const StandInVendor& v : room.vendors) openedBy[v.supplyId].insert("vendor");
        for (const StandInMob& m : room.mobs) openedBy[m.lootSupplyId].insert("mob");
        for (const std::vector<StandInBox>& camera : room.cameras)
            for (const StandInBox& b : camera)
                if (!b.actions.empty() && !b.actions[0].vars.empty() && b.actions[0].vars[0].first == content.supplyVar)
                    openedBy[static_cast<WORD>(b.actions[0].vars[0].second)].insert("box");
    }
    const std::map<BYTE, std::string> kOpener = {{0, "vendor"}, {1, "vendor"}, {2, "box"}, {3, "mob"}, {4, "box"}};
    for (const StandInSupply& s : content.supplies) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(kOpener.count(s.type)) << "type " << int(s.type);
        EXPECT_EQ(openedBy[s.id], std::set<std::string>{kOpener.at(s.type)}) << "type " << int(s.type);
    }
}

TEST_F(GameServerContentTest, SuppliesOpenForTheRoomsBoxesVendorsAndCorpsesOnly) {
    DWORD ana = Enter("Ana", 1);
    // The standing wolf's loot stays shut until the script makes it a corpse.
    const struct {
        DWORD unique;
        WORD type;           // 203 opened, 210 denied
        WORD supply;         // in the answer
        DWORD money;
        std::size_t objects;
    } cases[] = {
        {1001, ServerGamePacket::SUPPLYOPENED, 1, 25, 1},       // the chest
        {2002, ServerGamePacket::SUPPLYOPENED, 2, 0, 3},        // the vendor's shop: its catalogue
        {1005, ServerGamePacket::SUPPLYOPENED, 4, 0, 0},        // the anvil: an empty give list
        {1006, ServerGamePacket::SUPPLYDENIED, 0, 0, 0},        // the smith's quest: he is in the corridor
        {3004, ServerGamePacket::SUPPLYOPENED, 0xffff, 10, 1},  // the dead wolf's loot
        {3003, ServerGamePacket::SUPPLYDENIED, 0xffff, 0, 0},   // the living wolf's
        {9999, ServerGamePacket::SUPPLYDENIED, 0, 0, 0},
        {0, ServerGamePacket::SUPPLYDENIED, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unique);
        Send(ana, ClientGamePacket::OPENSUPPLY, Bytes(U32Packet{c.unique}));
        const std::vector<BYTE> bytes = Packet(ana, c.type);
        if (c.type == ServerGamePacket::SUPPLYDENIED) {
            SupplyDeniedPacket denied{};
            ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), denied), PacketResult::Ok);
            EXPECT_EQ(denied.supplyId, c.supply);
            continue;
        }
        SupplyOpenedPacket opened{};
        ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), opened), PacketResult::Ok);
        EXPECT_EQ(opened.supplyId, c.supply);
        EXPECT_EQ(opened.money, c.money);
        ASSERT_EQ(opened.objects.size(), c.objects);
        if (c.objects) {
            EXPECT_EQ(opened.objects[0].type, 2);
        }
    }
    // Closing answers with the supply last opened, once.
    Send(ana, ClientGamePacket::CLOSESUPPLY, {});
    EXPECT_EQ(Packet(ana, ServerGamePacket::SUPPLYCLOSED), Bytes(SupplyClosedPacket{0, 0xffff}));
    Send(ana, ClientGamePacket::CLOSESUPPLY, {});
    EXPECT_TRUE(server.WaitForLine("closesupply Ana none"));

    // The wolf falls: its status carries its loot, which now opens.
    server.MobStatus("Ana", 7001, 24);
    BotStatusPacket status{};
    std::vector<BYTE> bytes = Packet(ana, ServerGamePacket::BOTSTATUS);
    ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), status), PacketResult::Ok);
    EXPECT_EQ(status.mobId, 7001u);
    EXPECT_EQ(status.status, 24);
    EXPECT_EQ(status.lootUniqueId, 3003u);
    EXPECT_EQ(status.lootSupplyId, 3);
    Send(ana, ClientGamePacket::OPENSUPPLY, Bytes(U32Packet{3003}));
    EXPECT_TRUE(server.WaitForLine("opensupply Ana 3003 opened 65535"));

    // In the corridor the smith's quest opens: a quest giver is a character.
    Send(ana, ClientGamePacket::RAWCOMMAND, Bytes(TextPacket{"goto 2"}));
    ASSERT_TRUE(WaitCount(NETMSG_ROOMENTERED, ana, 2));
    SendInitial(ana);
    ASSERT_TRUE(WaitCount(NETMSG_ROOMCONFIRMED, ana, 2));
    Send(ana, ClientGamePacket::OPENSUPPLY, Bytes(U32Packet{1006}));
    EXPECT_TRUE(server.WaitForLine("opensupply Ana 1006 opened 5"));
}

TEST_F(GameServerContentTest, TheScriptHookMovesMobsAndTheClientsNoticesAreReported) {
    DWORD ana = Enter("Ana", 1);
    DWORD bea = Enter("Bea", 2);
    server.MobEnters("Ana", StandInMob{7003, 500, 0, 0, 0, 0, 0, 3005, 3}, 1);
    for (DWORD s : {ana, bea})
        EXPECT_EQ(Packet(s, ServerGamePacket::BOTENTERSROOM), Bytes(BotEntersPacket{7003, 500, 1, 3005, 3}));
    server.MobMoves("Ana", 7003, 10, 0, -20.5f, 90);
    for (DWORD s : {ana, bea})
        EXPECT_EQ(Packet(s, ServerGamePacket::BOTMOVESINROOM), Bytes(BotMovesPacket{7003, 10, 0, -20.5f, 90, 0}));
    // Whoever comes in now finds it in the room's data, where it stands.
    DWORD cid = Enter("Cid", 3);
    std::vector<MobRecord> mobs;
    std::vector<BYTE> data = LastRoomData(cid);
    ASSERT_TRUE(ReadRoomExtraData(data.data(), data.size(), &mobs));
    ASSERT_EQ(mobs.size(), 3u);
    EXPECT_EQ(mobs[2].mobId, 7003u);
    EXPECT_EQ(mobs[2].position[2], -20.5f);
    EXPECT_EQ(mobs[2].heading, 90.0f);

    // One walks out through the door, one is gone at once: the room's data has neither.
    server.MobLeaves("Ana", 7003, 1);
    EXPECT_EQ(Packet(cid, ServerGamePacket::BOTLEAVESROOM), Bytes(ExitDoorPacket{7003, 1}));
    server.MobLeft("Ana", 7002);
    EXPECT_EQ(Packet(cid, ServerGamePacket::BOTLEFT), Bytes(U32Packet{7002}));
    Send(cid, ClientGamePacket::PASSDOOR, {1});
    ASSERT_TRUE(WaitCount(NETMSG_ROOMENTERED, cid, 2));
    SendInitial(cid);
    ASSERT_TRUE(WaitCount(NETMSG_ROOMCONFIRMED, cid, 2));
    Send(cid, ClientGamePacket::PASSDOOR, {1});
    ASSERT_TRUE(WaitCount(NETMSG_ROOMENTERED, cid, 3));
    SendInitial(cid);
    ASSERT_TRUE(WaitCount(NETMSG_ROOMCONFIRMED, cid, 3));
    EXPECT_EQ(MobIds(cid), std::vector<DWORD>{7001});

    // A mob noticing Ana is told to her alone; her client's answers are reported.
    server.MobNotices("Ana", 7001);
    EXPECT_EQ(Packet(ana, ServerGamePacket::MOBNOTICED), Bytes(MobPacket{0, 7001}));
    Send(ana, ClientGamePacket::MOBNOTICE, Bytes(U32Packet{7001}));
    EXPECT_TRUE(server.WaitForLine("notice Ana 7001"));
    Send(ana, ClientGamePacket::MOBAGGRESSION, {0x59, 0x1b, 0, 0, 5, 0});
    EXPECT_TRUE(server.WaitForLine("aggression Ana 7001 5"));
    server.MobNotices("Nadie", 7001);
    EXPECT_TRUE(server.WaitForLine("no player Nadie"));
    EXPECT_EQ(std::count_if(window->notes.begin(), window->notes.end(),
                            [](const Note& n) { return n.type == ServerGamePacket::MOBNOTICED; }),
              1);
}

}  // namespace
