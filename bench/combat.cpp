// A combat frame of four fighters (two teams of two) as the turns run it:
// each frame the server's blow, its narration and its hit points, the turn
// passing to the next fighter, the queued fight events drained from the own
// figure's stack, the turn's countdown and the target cursor. Told as time per
// frame and as a share of a 60 Hz frame in percent (share_of_60Hz_pct). The arena's scene
// is not built nor drawn here, and the figures have no animations for the blows to play.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameCombat/FightPackets.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/world/entity.h"
#include "game_room.h"

namespace {

constexpr DWORD kSession = 6, kOwnId = 2;
std::vector<NetPlayerRecord*> Records;

template <class T>
std::vector<BYTE> Bytes(const T& record) {
    std::vector<BYTE> out;
    WritePacket(record, out);
    return out;
}

void Post(WORD type, const std::vector<BYTE>& payload) {
    NetPacketBlock* b = NewNetPacketBlock(type, payload.data(), static_cast<DWORD>(payload.size()));
    ClientGameProc(nullptr, NETMSG_SERVERPACKET, kNetServerPlayerId, reinterpret_cast<DWORD_PTR>(b), kSession);
}

FighterEntryRecord Fighter(BYTE slot, DWORD id, BYTE team) {
    FighterEntryRecord e;
    e.slot = slot;
    e.netId = id;
    e.team = team;
    e.maxHitPoints = e.hitPoints = 1000000;
    e.actionPoints = 4;
    e.attacks = 2;
    return e;
}

void BM_CombatFrameFourFighters(benchmark::State& state) {
    game_room::Connect(kSession, kOwnId);
    OwnPlayerId = kOwnId;
    CurrentRoomId = 3;
    game_status = BRENMOOR;
    NetState = 3;
    ClientEntity = game_room::NewEntity();
    ClientPlayerCom = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
    for (DWORD id = 100; id < 103; ++id) Records.push_back(game_room::AddPlayer(kSession, id, "Bo", true));
    JoinedToFightPacket join;
    join.fightId = 1;
    join.entries = {Fighter(0, kOwnId, 0), Fighter(1, 100, 1), Fighter(2, 101, 0), Fighter(3, 102, 1)};
    join.names = {{"Ana"}, {"Bo"}, {"Cy"}, {"Di"}};
    join.seconds = {{""}, {""}, {""}, {""}};
    Post(ServerGamePacket::JOINEDTOFIGHT, Bytes(join));
    InitCombatOptionMarks(kLocalFighter, 4, 2, 0x11);
    CombatRunning = 1;
    std::int32_t hp = 1000000;
    BYTE turn = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const BYTE attacker = turn, target = static_cast<BYTE>((turn + 1) % 4);
        AttackDonePacket a;
        a.attacker = attacker;
        a.target = target;
        a.damage = 12;
        a.newHitPoints = hp -= 12;
        a.result = static_cast<BYTE>(turn % 3 == 2 ? 8 : 1);
        a.equipmentSlot = 7;
        Post(ServerGamePacket::ATTACKDONE, Bytes(a));
        turn = target;
        Post(ServerGamePacket::FIGHTTURNPASSED, Bytes(TurnPassedPacket{0, turn, 4, 2, 0x11}));
        while (ClientPlayerCom->head) UpdatePlayerComs();
        TickTurnCountdown();
        UpdateTargetCursor();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Percent of a 60 Hz frame (16.7 ms) one combat frame takes.
    state.counters["share_of_60Hz_pct"] = 100.0 * 60.0 * seconds / static_cast<double>(state.iterations());
    for (int i = 0; i < kFighterRecords; ++i) {
        FreeFighterRecord(i);
        CombatPlayers[i].nameLabel.Reset();
        CombatPlayers[i].secondLabel.Reset();
        CombatPlayers[i].levelLabel.Reset();
    }
    ResetFightState();
    game_status = BRENMOOR;
    ClientPlayerCom = nullptr;
    ClientEntity = nullptr;
    game_room::Clear();
    for (NetPlayerRecord* r : Records) delete r;
    Records.clear();
}
BENCHMARK(BM_CombatFrameFourFighters);

}  // namespace

BENCHMARK_MAIN();
