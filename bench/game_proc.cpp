// The game protocol's message procedure on a stream of typical room packets
// (movements of players and mobs, statuses, gestures), per packet, beside a
// plain copy of the same bytes: the ratio is what reading, checking and
// queueing cost over moving the bytes. Then the per-frame network update with
// 50 actors carrying queued commands.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Orvane/Memory.h"
#include "ZRN2Library/ZRN2.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/world/entity.h"
#include "game_room.h"

namespace {

constexpr DWORD kSession = 5;
constexpr int kPlayers = 25, kMobs = 25;
std::vector<NetPlayerRecord*> Records;

// A room of 25 players and 25 mobs, every one with an actor.
void SetUpRoom() {
    game_room::Connect(kSession, 2);
    CurrentRoomId = 3;
    game_status = BRENMOOR;
    NetState = NETSTATE_NORMAL;
    for (DWORD id = 100; id < 100 + kPlayers; ++id) Records.push_back(game_room::AddPlayer(kSession, id, "Bo", true));
    for (DWORD mob = 0; mob < kMobs; ++mob) game_room::AddMob(500 + mob);
}

void TearDownRoom() {
    game_room::Clear();
    for (NetPlayerRecord* r : Records) delete r;
    Records.clear();
}

template <class T>
NetPacketBlock* Block(WORD type, const T& record) {
    std::vector<BYTE> payload;
    WritePacket(record, payload);
    return NewNetPacketBlock(type, payload.data(), static_cast<DWORD>(payload.size()));
}

// One packet of each kind for every player or mob in turn.
std::vector<NetPacketBlock*> RoomStream() {
    std::vector<NetPacketBlock*> stream;
    for (int i = 0; i < kPlayers; ++i) {
        const DWORD player = 100 + i, mob = 500 + i;
        const float x = static_cast<float>(i);
        stream.push_back(Block(ServerGamePacket::ROOMMOVEMENT, MovementRecord{player, 3, x, 0, -x, 1}));
        stream.push_back(Block(ServerGamePacket::BOTMOVESINROOM, BotMovesPacket{mob, x, 0, x, 90, 1}));
        stream.push_back(Block(ServerGamePacket::PLAYERSTATUS, PlayerStatusPacket{player, 3, 0, 0, 0, 0, 0, "Von"}));
        stream.push_back(Block(ServerGamePacket::PLAYERMOVEMENT, MovementRecord{player, 3, -x, 0, x, 3}));
    }
    return stream;
}

void FreeStream(std::vector<NetPacketBlock*>& stream) {
    for (NetPacketBlock* b : stream) std::free(b);
    stream.clear();
}

void BM_DispatchRoomPackets(benchmark::State& state) {
    SetUpRoom();
    std::vector<NetPacketBlock*> stream = RoomStream();
    for (auto _ : state) {
        for (NetPacketBlock* b : stream)
            ClientGameProc(nullptr, NETMSG_SERVERPACKET, kNetServerPlayerId, reinterpret_cast<DWORD_PTR>(b), kSession);
        state.PauseTiming();
        for (PlayerCom* a = PlayerComList; a; a = a->next) CleanGameComsStack(a);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(stream.size()));
    FreeStream(stream);
    TearDownRoom();
}
BENCHMARK(BM_DispatchRoomPackets);

// The same blocks, only copied: the floor the procedure is measured against.
void BM_CopyRoomPackets(benchmark::State& state) {
    std::vector<NetPacketBlock*> stream = RoomStream();
    std::vector<BYTE> sink(256);
    for (auto _ : state) {
        for (NetPacketBlock* b : stream) {
            std::memcpy(sink.data(), b->data, b->size);
            benchmark::DoNotOptimize(sink.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(stream.size()));
    FreeStream(stream);
}
BENCHMARK(BM_CopyRoomPackets);

// UpdateNetState in the normal state: one step of every actor's stack. Each
// frame refills what drained, as the room's packets would.
void BM_UpdateNetState50(benchmark::State& state) {
    SetUpRoom();
    int frame = 0;
    for (auto _ : state) {
        for (PlayerCom* a = PlayerComList; a; a = a->next)
            while (a->count < 4) {
                const float x = static_cast<float>((frame + a->count) % 100);
                if (a->count % 2) NewGC_ORIENT(a->entity, 1.0f);
                else NewGC_GOTO3D(a->entity, 1, MC_GOTOROOM, x, 0.0f, -x, 1, nullptr);
            }
        UpdateNetState();
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * PlayerComCount);
    TearDownRoom();
}
BENCHMARK(BM_UpdateNetState50);

}  // namespace

BENCHMARK_MAIN();
