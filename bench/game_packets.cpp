// Reading and writing a typical stream of room packets (movements, statuses,
// chat, mob moves, events, a bank list) per packet, beside a plain copy of the
// same bytes into a fresh block (what the library does with every packet): the
// read's time per packet over the copy's is the reader's cost.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "client/net/GameNetworkPackets/GamePackets.h"

namespace {

struct Packet {
    WORD id;
    std::vector<BYTE> bytes;
};

template <class T>
Packet Make(WORD id, const T& record) {
    Packet p{id, {}};
    WritePacket(record, p.bytes);
    return p;
}

std::vector<Packet> Mix() {
    namespace S = ServerGamePacket;
    BankOpenedPacket bank{500, {}};
    for (WORD i = 0; i < 12; ++i) bank.objects.push_back({i, 1u + i, 0});
    std::vector<Packet> mix;
    for (int i = 0; i < 4; ++i) {
        mix.push_back(Make(S::ROOMMOVEMENT, MovementRecord{DWORD(2 + i), 3, 1.5f, 0, -4.0f, 1}));
        mix.push_back(Make(S::BOTMOVESINROOM, BotMovesPacket{DWORD(100 + i), 2, 0, 3, 90, 1}));
    }
    mix.push_back(Make(S::PLAYERSTATUS, PlayerStatusPacket{5, 3, 23, 0, 0xFFFF, 0, 0, "Ruiz"}));
    mix.push_back(Make(S::ROOMSTRING, TextPacket{"hola a todos, nos vemos en la plaza"}));
    mix.push_back(Make(S::SERVERSTRING, NickTextPacket{"Alba", "subasta en la torre"}));
    mix.push_back(Make(S::SERVEREVENT, ServerEventPacket{112}));
    mix.push_back(Make(S::BANKOPENED, bank));
    return mix;
}

// One read of every packet in the stream by its id (the message procedure's
// dispatch), counted per packet.
void BM_ReadMix(benchmark::State& state) {
    const std::vector<Packet> mix = Mix();
    for (auto _ : state) {
        for (const Packet& p : mix) {
            PacketResult r = CheckServerPacket(p.id, p.bytes.data(), p.bytes.size());
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * mix.size());
}
BENCHMARK(BM_ReadMix);

void BM_WriteMix(benchmark::State& state) {
    namespace S = ServerGamePacket;
    const MovementRecord move{2, 3, 1.5f, 0, -4.0f, 1};
    const BotMovesPacket bot{100, 2, 0, 3, 90, 1};
    const PlayerStatusPacket status{5, 3, 23, 0, 0xFFFF, 0, 0, "Ruiz"};
    const TextPacket text{"hola a todos, nos vemos en la plaza"};
    std::vector<BYTE> out;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            WritePacket(move, out);
            WritePacket(bot, out);
        }
        WritePacket(status, out);
        WritePacket(text, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_WriteMix);

// The same bytes copied into a fresh block each, as the library hands them on.
void BM_CopyMix(benchmark::State& state) {
    const std::vector<Packet> mix = Mix();
    for (auto _ : state) {
        for (const Packet& p : mix) {
            std::vector<BYTE> copy(p.bytes);
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * mix.size());
}
BENCHMARK(BM_CopyMix);

}  // namespace

BENCHMARK_MAIN();
