// The whole client on the sample game folder goes the room road without a
// server: the first room's parameters start the main game and load the cell,
// INITIALPARAMS reports where the player stands, room ready ends the loading;
// then the player walks to the door, asks to pass it, and the answer (the
// corridor's parameters, with its room ready arriving before the load has
// run) opens and closes the door and loads the corridor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "client/frontend/Menu.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkPackets.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "sample_game.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "SCRIPT FAILED: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

struct Packet {
    WORD type;
    std::vector<BYTE> bytes;
};
std::vector<Packet> Sent;
void Catch(UINT, WORD type, const BYTE* data, std::size_t size) { Sent.push_back({type, {data, data + size}}); }

std::vector<InitialParamsPacket> InitialParams() {
    std::vector<InitialParamsPacket> out;
    for (const Packet& p : Sent) {
        InitialParamsPacket r{};
        if (p.type == 5 && ReadPacket(p.bytes.data(), p.bytes.size(), r) == PacketResult::Ok) out.push_back(r);
    }
    return out;
}

std::vector<BYTE> Params(BYTE door, DWORD roomId, DWORD mapId) {
    RoomParamsBlock p{};
    p.doorCode = door;
    p.serverTime = 3600;
    p.accessMask = 0xff;
    p.roomId = roomId;
    p.mapId = mapId;
    std::vector<BYTE> out;
    if (WritePacket(p, out) != PacketResult::Ok) Fail("room parameters not written");
    return out;
}

void Send(WORD roomId, const std::vector<BYTE>& bytes) {
    NetMsg_RoomParams(roomId, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// The session's start as the server's first packets leave it: the map, the
// empty first-room record, the first-room flag; then the cell's parameters.
void FirstRoom(int frame) {
    if (frame != 1) return;
    std::memset(ClientCharacter, 0, sizeof ClientCharacter);
    std::strcpy(reinterpret_cast<char*>(ClientCharacter + 2), "Visitante");
    MapInfoTable map{{{1, "Celda A", "CELDA_A", 0, {{2, "p1", 0}}}, {2, "Pasillo", "PASILLO", 0, {{1, "p1", 0}}}}};
    std::vector<BYTE> table;
    WritePacket(map, table);
    const std::vector<BYTE> blob = PackInfoBlob(table.data(), table.size());
    if (!LeechMapInfoPacket(blob.data(), static_cast<DWORD>(blob.size()))) Fail("no map");
    IntegrityCheckIndex = RoomInfoCount;  // no integrity check
    FreeFirstRoomData();
    FirstRoomData = new FirstRoomRecord;
    FirstRoomFlag = 1;
    GamePacketSinkHook = Catch;
    Send(1, Params(255, 1, 1));
    if (game_status != BRENMOOR) Fail("the first room did not start the main game");
    MenuDone = 1;  // the menu's frame ends: the world's begin
    if (!CurZone || std::strcmp(CurZone->name, "CELDA_A") != 0) Fail("the cell is not loaded");
    if (NetState != NETSTATE_LOADING || RoomRunning) Fail("the cell runs before its room ready");
    const std::vector<InitialParamsPacket> sent = InitialParams();
    if (sent.size() != 1) Fail("INITIALPARAMS sent " + std::to_string(sent.size()) + " times");
    // On the start dummy (40, 0, -40), facing "_start".
    const InitialParamsPacket& p = sent[0];
    if (p.roomId != 1 || std::abs(p.x - 40.0f) > 0.5f || std::abs(p.z + 40.0f) > 0.5f)
        Fail("INITIALPARAMS does not report the start dummy");
    // The server sends a room's boxes on its first visit only: the flag is the loaded room's.
    if (p.newRoom != 1) Fail("INITIALPARAMS does not say the cell is new");
}

int asked = -1;  // the world frame at which the door was asked for

void ThroughTheDoor(int frame) {
    UpdatePlayerComs();  // the network update's actors
    if (frame == 0) {
        NetMsg_RoomReady(1);
        if (NetState != NETSTATE_NORMAL || !RoomRunning || FirstRoomFlag || RoomLoadingFlag) Fail("the cell's room ready");
        if (!ActiveNetRoom || ActiveNetRoom != pNewRoom) Fail("the cell's record is not active");
        if (!ClientPlayerCom || !ClientPlayerCom->available) Fail("the client's actor is not available in the cell");
        ClientGotoDoor(0, WALK);
        return;
    }
    const bool passAsked = std::any_of(Sent.begin(), Sent.end(), [](const Packet& p) { return p.type == 6; });
    if (passAsked && asked < 0) {
        asked = frame;
        // The server's answer, and the corridor's ready ahead of its load.
        Send(2, Params(1, 2, 2));
        NetMsg_RoomReady(2);
        if (!CurZone || std::strcmp(CurZone->name, "CELDA_A") != 0) Fail("the corridor loaded before the door closed");
        if (ActiveNetRoom == pNewRoom) Fail("the room ready ran before its room was loaded");
    }
    if (asked >= 0 && CurZone && std::strcmp(CurZone->name, "PASILLO") == 0 && NetState == NETSTATE_NORMAL && RoomRunning) {
        const std::vector<InitialParamsPacket> sent = InitialParams();
        if (sent.size() != 2 || sent[1].roomId != 2 || sent[1].newRoom != 1) Fail("the corridor's INITIALPARAMS");
        if (ActiveNetRoom != pNewRoom || RoomLoadingFlag) Fail("the corridor's room ready did not run");
        FreeMainGame();
        EndWorldLoop = 1;
        QuitGame();
        return;
    }
    if (ClientRunMs() > kRoadMs) {
        Fail("stuck: net state " + std::to_string(NetState) + ", zone " + (CurZone ? CurZone->name : "none") +
             ", pass asked at frame " + std::to_string(asked) + " of " + std::to_string(frame));
    }
}

using RoomRoadTest = SampleGameTest;

TEST_F(RoomRoadTest, TheFirstRoomLoadsAndADoorLeadsToTheNextEvenWhenItsReadyComesFirst) {
    MenuFrameHook = FirstRoom;
    WorldFrameHook = ThroughTheDoor;
    EXPECT_EXIT(std::exit(RunClient()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
