// Player and mob statuses from a hostile server in any order, with frames of
// the actors (mob aggression, fades, figures) in between: hosts, joins and
// leaves of made-up activities, statuses past 127, action ids 0 and 0xffff,
// corpses. Nothing may leak or crash; the zone list stays consistent.
//
// Input: records of 5 bytes: an actor pick (own player, two players, two
// mobs; 5 and above a frame), a status byte, a u16 action id (taken modulo 8,
// with 0xffff kept) and a byte for the mob aggression kind and the sight.

#include <cstdint>
#include <cstdlib>

#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/world/entity.h"
#include "game_room.h"

namespace {

DWORD Tick = 1;
bool Sees = false;
NPCInfo Infos[2];

void Sink(UINT, WORD, const BYTE*, std::size_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GamePacketSinkHook = Sink;
    GameComWorld = DefaultGameComWorld();
    GameComWorld.tick = [] { return Tick; };
    ActorStatusWorld = DefaultActorStatusWorld();
    ActorStatusWorld.cloneActionBot = [](int, const VECTOR& p) {
        ENTITY* e = game_room::NewEntity();
        e->position = p;
        return e;
    };
    MobAggressionWorld = DefaultMobAggressionWorld();
    MobAggressionWorld.headSees = [](ENTITY*, const VECTOR&, float) { return Sees; };
    Infos[0].name = const_cast<char*>("lobo");
    Infos[1].name = const_cast<char*>("oso pardo");
    ClientEntity = game_room::NewEntity();
    PlayerCom* actors[5] = {AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr),
                            AddPlayerCom(game_room::NewEntity(), PLAYERCOM_PLAYER, nullptr),
                            AddPlayerCom(game_room::NewEntity(), PLAYERCOM_PLAYER, nullptr), game_room::AddMob(0x50),
                            game_room::AddMob(0x51)};
    actors[0]->available = 1;
    actors[3]->mob->info = &Infos[0];
    actors[4]->mob->info = &Infos[1];
    for (std::size_t at = 0; at + 5 <= size; at += 5) {
        const std::uint8_t pick = data[at], status = data[at + 1], extra = data[at + 4];
        WORD actionId = static_cast<WORD>(data[at + 2] | data[at + 3] << 8);
        if (actionId != 0xffff) actionId %= 8;
        if (pick >= 5) {
            Tick += extra * 100u;
            Sees = extra & 1;
            UpdatePlayerComs();
            continue;
        }
        PlayerCom* a = actors[pick];
        if (a->mob) {
            Infos[pick - 3].aggression = static_cast<BYTE>(extra % 7);
            ChangeBotStatus(a, BotStatusPacket{a->mob->serverId, 0, status, actionId, extra, 0, extra, extra});
        } else {
            ChangePlayerStatus(a, PlayerStatusPacket{0, 0, status, 0, actionId, extra, 0, "surname"});
        }
        WORD zones = 0;
        for (ActionZone* z = ActionZoneList; z; z = z->next) ++zones;
        if (zones != ActionZoneCount) std::abort();
    }
    game_room::Clear();
    GameComWorld = DefaultGameComWorld();
    GamePacketSinkHook = nullptr;
    return 0;
}
