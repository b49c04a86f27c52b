// The per-frame update of the actors' command stacks: 50 actors, each with
// room movements and turns queued; every frame also queues what drained, as
// the server's packets would. Items per second are actor turns.

#include <benchmark/benchmark.h>

#include "Orvane/Memory.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetworkComs.h"
#include "client/world/entity.h"

namespace {

void Refill(PlayerCom* actor, int frame) {
    while (actor->count < 4) {
        const float x = static_cast<float>((frame + actor->count) % 100);
        if (actor->count % 2)
            NewGC_ORIENT(actor->entity, 1.0f);
        else
            NewGC_GOTO3D(actor->entity, 1, MC_GOTOROOM, x, 0.0f, -x, 1, nullptr);
    }
}

void BM_UpdatePlayerComs(benchmark::State& state) {
    const int actors = static_cast<int>(state.range(0));
    for (int i = 0; i < actors; ++i) {
        ENTITY* e = MemNew<ENTITY>("bench", __LINE__);
        LinkEntity(e);
        AddPlayerCom(e, i % 2 ? PLAYERCOM_MOB : PLAYERCOM_PLAYER, nullptr);
    }
    int frame = 0;
    for (auto _ : state) {
        for (PlayerCom* a = PlayerComList; a; a = a->next) Refill(a, frame);
        UpdatePlayerComs();
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * actors);
    RemoveAllPlayerComs();
    while (EntityList.head) DeleteEntity(EntityList.head);
}
BENCHMARK(BM_UpdatePlayerComs)->Arg(50);

}  // namespace

BENCHMARK_MAIN();
