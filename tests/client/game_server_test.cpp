// The stand-in game server in its own process, driven over loopback by
// scripted clients of this process on the network library: the session's
// tables, room entry held until the initial parameters, players meeting,
// movement and chat, doors, busy and available, and the script hook.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets.h"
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
    void SetUp() override {
        ASSERT_TRUE(server.Start(GameServerScript{}));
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

    // The library carries no aspects: each learns the other's from an aspect change.
    AspectChangePacket aspect;
    std::vector<BYTE> bytes = Packet(ana, ServerGamePacket::PLAYERCHANGESASPECT);
    ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), aspect), PacketResult::Ok);
    EXPECT_EQ(aspect.playerId, beaId);
    EXPECT_EQ(aspect.aspect[10], 0xB2);
    bytes = Packet(bea, ServerGamePacket::PLAYERCHANGESASPECT);
    ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), aspect), PacketResult::Ok);
    EXPECT_EQ(aspect.playerId, anaId);
    EXPECT_EQ(aspect.aspect[0], 0xA1);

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

}  // namespace
