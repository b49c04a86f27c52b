// Room loading. For now only the first room's record and the zone's load.

#include "client/net/GameNetworkPackets.h"

#include <cstdio>

#include "Orvane/Complex.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/HoverText.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/ConsoleCommand.h"
#include "client/kernel/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/world/entity.h"
#include "client/world/zone.h"

FirstRoomRecord* FirstRoomData = nullptr;
BYTE BedFlag = 0;
WORD CurrentRoomId = 0;

void FreeFirstRoomData() {
    if (!FirstRoomData) return;
    StrFree(&FirstRoomData->loadName);
    StrFree(&FirstRoomData->doorName);
    delete FirstRoomData;
    FirstRoomData = nullptr;
}

namespace {

[[noreturn]] void RoomLoadFailed(const char* where) { AbortGame(GetText(6), GetFormat(115, "%s"), where); }

// The dummy the player appears on: the door's, else for "start" the first "p*",
// else the first "personaje".
DUMMY* FindDoorDummy(COMPLEX* scene, const char* doorName) {
    if (!scene || !doorName) return nullptr;
    if (DUMMY* dummy = scene->FindDummy(doorName)) return dummy;
    if (!EqualsNoCase(doorName, "start")) return nullptr;
    ClientDebugLog("%s", RoomIsCell ? "Dummy <start> not found, using first Dummy I can found" : "TELEPORT done");
    DUMMY* dummy = scene->MatchDummy("p*");
    return dummy ? dummy : scene->MatchDummy("personaje");
}

}  // namespace

void LoadNetRoom(WORD roomId, BYTE accessMask, const char* loadName, const char* doorName, BYTE explicitPosition,
                 float x, float y, float z, float /*heading: turns the model, which comes with the entities*/) {
    RoomRunning = 0;
    SetHoverText(nullptr);
    ClientDebugLog("LoadNetRoom()");
    NetState = 5;
    RoomAccessMask = accessMask;
    CurrentRoomId = roomId;
    LoadingProgressStep();
    ClientDebugLog("LoadNetRoom <%s>, door <%s>, accessmask<0x%02lx>)", loadName ? loadName : "",
                   doorName ? doorName : "", static_cast<unsigned long>(accessMask));
    ClientDebugLog("desalojando zona");
    delete CurZone;
    CurZone = nullptr;
    ClientDebugLog("Loading new zone...");
    auto* zone = new ZONE;
    if (!zone->LoadZone(loadName, 0, nullptr, 0)) RoomLoadFailed("... Could not LoadZone at LoadNetRoom");
    if (ENTITY* entity = ClientEntity) {
        if (explicitPosition) {
            entity->position = {x, y, z};
            StopEntity(entity);
        } else {
            ClientDebugLog(" NOT Spawning");
            DUMMY* dummy = FindDoorDummy(zone->scene, doorName);
            if (!dummy) RoomLoadFailed("Can't find door dummy at LoadNetRoom");
            char orientName[64];
            std::snprintf(orientName, sizeof orientName, "_%s", doorName ? doorName : "");
            DUMMY* orientation = zone->scene->FindDummy("_tolvark");
            if (!orientation) orientation = zone->scene->FindDummy(orientName);
            if (orientation) {
                ClientDebugLog("ClientEntity oriented to <%s>", orientation->name ? orientation->name : "");
                SetEntityOnDummy(entity, dummy, orientation);
            } else {
                if (doorName && !EqualsNoCase(doorName, "start"))
                    ClientDebugLog("#dERROR #aDoor <%s> has no orient dummy", doorName);
                SetEntityOnDummyPos(entity, dummy);
            }
            StopEntity(entity);
        }
    }
    ClientDebugLog("   Setting active camera...");
    zone->UpdateZoneFrame();
    if (zone->currentCamera < 0) zone->SetZoneCamera(0);
    ClientDebugLog("...LoadNetroom DONE, waiting for RoomReady");
}
