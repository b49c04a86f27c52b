// Mob aggression: the server does not watch where players stand, so each
// client tells it when one of the room's mobs notices its player (146), or
// notices a fight its player takes part in (147). One flag per mob is shared
// by the three tests; it is set once and cleared only when a test finds the
// player out of reach.

#include <cmath>
#include <cstdio>

#include "client/services/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkNPC.h"
#include "client/services/log.h"
#include "client/world/entity.h"
#include "client/world/zone.h"

namespace {

bool HeadSees(ENTITY* mob, const VECTOR& point, float reach) {
    ComputeEntityGaze(mob);
    return IsPointSeenByEntity(mob, point, reach) != 0;
}
bool HeadReaches(ENTITY* mob, const VECTOR& point, float reach) { return IsPointWithinSightReach(mob, point, reach) != 0; }
// The timed-action kind of a box search (TimedActionKind, windows/GameActions.h).
constexpr int kTimedBoxSearch = 4;
// The client's timed action as the aggression counts it: a box search (4) is its kind 3.
int TimedActionNow() {
    const int kind = NetGame.clientActionKind ? NetGame.clientActionKind() : 0;
    return kind == kTimedBoxSearch ? 3 : kind;
}

bool WearsObject(WORD objectId) { return NetGame.wearsObject && NetGame.wearsObject(objectId); }

float Distance(const ENTITY* a, const ENTITY* b) {
    const float dx = a->position.x - b->position.x, dy = a->position.y - b->position.y,
                dz = a->position.z - b->position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

ENTITY* ClientActorEntity() { return ClientPlayerCom ? ClientPlayerCom->entity : nullptr; }
WORD ClientActionId() { return ClientPlayerCom && ClientPlayerCom->player ? ClientPlayerCom->player->actionId : 0; }

// A player inside a fight, or in an activity without zone, is not tested by
// the radius and action tests.
bool ClientInFightOrZoneless() {
    const WORD id = ClientActionId();
    if (!id) return false;
    for (const PlayerCom* a = PlayerComList; a; a = a->next) {
        if (!a->bot || a->bot->actionId != id) continue;
        if (!a->bot->zone || a->bot->zone->kind == JOIN_FIGHT || a->bot->zone->kind == HOST_FIGHT) return true;
    }
    return false;
}

// Sets the flag and tells the server; an already set flag sends nothing.
void TurnOn(PlayerCom* mob, const char* line, bool fight, WORD actionId) {
    MobData* m = mob->mob;
    if (m->aggro) return;
    m->aggro = 1;
    ClientDebugLog(line, static_cast<int>(m->serverId));
    if (fight) {
        SendMSG_MOBAGGRESSION(m->serverId, actionId);
        return;
    }
    SendMSG_MOBNOTICE(m->serverId);
    const char* name = GetPlayerComName(mob);
    const char* capital = CapitalizeFirstLetter(name ? name : "");
    NetChatPrintf(0, GetFormat(898, "%s"), capital ? capital : "");
}

void TurnOff(PlayerCom* mob, const char* line) {
    if (!mob->mob->aggro) return;
    ClientDebugLog(line, static_cast<int>(mob->mob->serverId));
    mob->mob->aggro = 0;
}

bool IsPassiveKind(int kind) { return kind <= 2; }

}  // namespace

MobAggressionHooks DefaultMobAggressionWorld() { return {HeadSees, HeadReaches, ClientLevel, TimedActionNow, WearsObject}; }
MobAggressionHooks MobAggressionWorld = DefaultMobAggressionWorld();

int MobLevel(const PlayerCom* mob) { return mob && mob->mob && mob->mob->info ? mob->mob->info->level : 0; }
int MobAggressionKind(const PlayerCom* mob) {
    return mob && mob->mob && mob->mob->info ? mob->mob->info->aggression : 0;
}
WORD MobPacifyingObject(const PlayerCom* mob) {
    const NPCType* type = mob && mob->mob ? GetNPCType(mob->mob->info) : nullptr;
    return type ? type->pacifyingObject : 0;
}

bool IsMobAggressiveToClient(int mobLevel) { return MobAggressionWorld.clientLevel() <= mobLevel + 5; }

// A mob that noticed the player keeps its flag while the player stays within
// the reach of its sight: its head sways with its idle motions, so a player
// near the edge of its view is seen and missed by turns, and clearing the
// flag at each miss would send the notice and its warning again and again.
void TestMobAggroRadius(PlayerCom* mob) {
    constexpr float kSightTolerance = 50.0f;
    ENTITY* own = ClientActorEntity();
    if (!mob || !mob->mob || !mob->entity || !own || ClientInFightOrZoneless()) return;
    if (MobAggressionWorld.headSees(mob->entity, own->position, kSightTolerance) &&
        IsMobAggressiveToClient(MobLevel(mob))) {
        TurnOn(mob, "#n[] #aMob[%d] has agro-radius for CLIENT!", false, 0);
    } else if (mob->mob->aggro && Distance(mob->entity, own) > PickupReach &&
               !MobAggressionWorld.headReaches(mob->entity, own->position, kSightTolerance)) {
        TurnOff(mob, "Mob[%d] no longer has agro-radius for CLIENT");
    }
}

void TestMobActionAggro(PlayerCom* mob) {
    ENTITY* own = ClientActorEntity();
    if (!mob || !mob->mob || !mob->entity || !own || ClientInFightOrZoneless()) return;
    const int kind = MobAggressionKind(mob);
    const int action = MobAggressionWorld.timedActionKind();
    if (kind < 3 || kind > 5 || action < 1 || action > 3) return;
    if (Distance(own, mob->entity) < 2.0f * PickupReach) TurnOn(mob, "#n[] #aMob[%d] has action-agro-radius for CLIENT!", false, 0);
    else TurnOff(mob, "Mob[%d] no longer has action-agro-radius for CLIENT");
}

void TestMobHotZoneAggro(PlayerCom* mob) {
    const WORD id = ClientActionId();
    if (!mob || !mob->mob || !mob->entity || !id) return;
    const int kind = MobAggressionKind(mob);
    for (const PlayerCom* a = PlayerComList; a; a = a->next) {
        const ActionZone* zone = a->bot ? a->bot->zone : nullptr;
        if (!zone || a->bot->actionId != id || zone->kind != HOST_FIGHT || !zone->composition) continue;
        if (!zone->first || !zone->first->entity || !zone->second || !zone->second->entity) continue;
        const bool reacts = (IsPassiveKind(kind) && kind >= 1 && (zone->composition == 1 || zone->composition == 3)) ||
                            kind == 4 || kind == 5;
        const float reach = 1.5f * PickupReach;
        if (!reacts || (Distance(mob->entity, zone->first->entity) >= reach &&
                        Distance(mob->entity, zone->second->entity) >= reach)) {
            TurnOff(mob, "** Mob[%d] no longer has agro-radius for HOTZONE");
            continue;
        }
        TurnOn(mob, "#n[] #aMob[%d] has agro radius for HOTZONE", true, zone->actionId);
        return;
    }
}

void UpdateMobAggression(PlayerCom* actor) {
    MobData* m = actor ? actor->mob : nullptr;
    if (!m || !actor->entity) return;
    if (m->catchTime) {
        if (GameComWorld.tick() - m->catchTime <= kMobBreathingTime) {
            ClientDebugLog(">> TimeToBreath...");
            return;
        }
        ClientDebugLog("#nElapsed CatchTimeLeft!");
        m->catchTime = 0;
    }
    if (m->actionId || !m->info || m->corpse || !ClientPlayerCom || !ClientPlayerCom->available) return;
    if (const WORD pacifier = MobPacifyingObject(actor); pacifier && MobAggressionWorld.wearsObject(pacifier)) return;
    static const struct { bool hotZone, radius, action; } kTests[6] = {
        {false, false, false}, {true, false, false}, {true, true, false},
        {false, false, true},  {true, false, true},  {true, true, true},
    };
    const int kind = MobAggressionKind(actor);
    if (kind < 0 || kind > 5) return;
    if (kTests[kind].hotZone) TestMobHotZoneAggro(actor);
    if (kTests[kind].radius) TestMobAggroRadius(actor);
    if (kTests[kind].action) TestMobActionAggro(actor);
}
