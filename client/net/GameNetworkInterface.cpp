// The local player's stop and door walk, the door-sector lookup and small
// utilities of the game network client.

#include "client/services/textfile.h"
#include "client/net/GameNetworkInterface.h"

#include <cmath>
#include <cstring>

#include "Orvane/Complex.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkNPC.h"
#include "client/services/log.h"
#include "client/world/WorldHooks.h"
#include "client/world/entity.h"
#include "client/world/zone.h"

void SendStaticPosition() {
    if (NetGame.stopFollowPlayer) NetGame.stopFollowPlayer();
    if (ClientPlayerCom) {
        ClientPlayerCom->running = ClientPlayerCom->finished = 0;
        CleanGameComsStack(ClientPlayerCom);
    }
    ENTITY* e = ClientEntity;
    if (!e) return;
    const bool walking = IsWalkMode(e->Status) || e->path.count > 0;
    StopEntity(e);
    if (e->Status != STOP && e->Status != SPEAK) {
        // The stop was refused (a death animation): the walk planner's
        // position of the spot it stands on goes to the room.
        e->GO(e->position, WALK, 0x22);
        SendClientMovement(e->NetPos.x, e->NetPos.y, e->NetPos.z);
        StopEntity(e);
    } else if (walking) {
        // Stopped in the middle of a walk: without this the others would
        // walk it on to the last target they were sent.
        SendClientMovement(e->position.x, e->position.y, e->position.z);
    } else {
        return;
    }
    ClientDebugLog("Enviada Nueva Posicion estática");
}

void ClientGotoDoor(BYTE doorIndex, BYTE mode) {
    ZONE* zone = GetCurZone();
    const ZoneDoor* door = zone && doorIndex < zone->doorCount ? zone->doors[doorIndex] : nullptr;
    if (!door) {
        ClientDebugLog("#dERROR #aNo door at ClientGotoDoor()");
        return;
    }
    if (!door->model) {
        ClientDebugLog("#dERROR #aNo complex at ClientGotoDoor()");
        return;
    }
    ENTITY* e = ClientEntity;
    VECTOR p;
    if (NetGame.doorFloorPosition) NetGame.doorFloorPosition(&p, doorIndex);
    float heading = 0.0f;
    CalcDoorPos(door, &heading, 1);
    NewGC_GOTO3D(e, 1, MD_GOTOFENCEDOOR, p.x, p.y, p.z, mode, nullptr);
    NewGC_ORIENT(e, heading);
    GameCom* pass = NewGameCom(GC_SEND_PASSDOOR, 1, 0);
    if (!pass) return;
    pass->data = doorIndex;
    if (!AddGameCom(e, pass, NetGame.passDoorCallback)) DiscardGameCom(pass);
}

namespace {
// The compass doors "pn", "ps", "pe", "po" need their bit of the access mask.
bool DoorOpenByMask(const char* name) {
    static const char* const kCompass[4] = {"pn", "ps", "pe", "po"};
    for (int bit = 0; bit < 4; ++bit)
        if (EqualsNoCase(name, kCompass[bit])) return (RoomAccessMask >> bit) & 1;
    return true;
}
}  // namespace

const char* GetSectorDoor(const ENTITY* entity) {
    if (!entity) {
        ClientDebugLog("#dERROR #aNo entity at GetSectorDoor()");
        return nullptr;
    }
    if (WorldGame.useRoomWorld) WorldGame.useRoomWorld();
    const char* found = nullptr;
    ZONE* zone = GetCurZone();
    if (!zone || !zone->scene) {
        ClientDebugLog("#dERROR #aNo CurZone at DoorThroughCheck");
    } else {
        float best = 0.0f;
        for (OBJECT* o = zone->scene->objects; o; o = o->next) {
            if (!o->name || !StrMatch(o->name, "p*") || !IsPointInSector(o, entity->position) ||
                !DoorOpenByMask(o->name))
                continue;
            const DUMMY* dummy = zone->scene->FindDummy(o->name);
            if (!dummy) continue;
            const float dz = std::fabs(dummy->position.z - entity->position.z);
            if (!found || dz < best) {
                found = o->name;
                best = dz;
            }
        }
    }
    if (WorldGame.useCombatWorld) WorldGame.useCombatWorld();
    return found;
}

const char* GetSupplyText(DWORD index) {
    if (!SuppliesTexts || index >= SuppliesTextCount) return GetText(967);
    return SuppliesTexts[index];
}

void FreeNPCInfo() { FreeNPCTypes(); }
