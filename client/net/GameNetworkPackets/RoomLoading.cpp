// Room loading: the room parameters the server sends when it moves the client
// into a room, the load of the room's zone with the client placed in it, and
// the room ready that ends the loading state.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/world/StateLoop.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/services/textfile.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPing.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/sys_entity.h"
#include "client/world/zone.h"
#include "platform/clock.h"
#include "platform/window.h"

// Moves the client from one room to the next in three steps. NetMsg_RoomParams parses the server's
// block, sets the room globals, finds or creates pNewRoom, then fills FirstRoomData and starts the
// main game, or queues a load. LoadNetRoom swaps the zone, places the client and reports its
// position with INITIALPARAMS. NetMsg_RoomReady makes pNewRoom the ActiveNetRoom, creates the
// vendors' entities and ends the loading state. FirstRoomFlag selects the first-room path in all
// three, while RoomLoadQueued and RoomReadyDeferred hold back a ready that overtakes its load.
BYTE BedFlag = 0;
WORD CurrentRoomId = 0;
// Nonzero until the first room is ready; NetMsg_RoomReady clears it after its own first-room work.
BYTE FirstRoomFlag = 0;
BYTE RoomLoadingFlag = 0;
BYTE ClientLeftFlag = 0;
BYTE RoomInterfaceFlag = 0;
DWORD RoomTemplateId = 0;
// The one load held back while the client is in a fight. It owns its two names, so release it
// through FreeQueuedRoomLoad.
FirstRoomRecord* DataRoomToStack = nullptr;
// Position in RoomInfoTable of the room tour that NetMsg_RoomReady drives; a value of
// RoomInfoCount or more means no tour is running.
DWORD IntegrityCheckIndex = 0;
BYTE GotoRequested = 0;

namespace {

// A load queued on the client and not yet run, and a room ready that came
// before it: the ready runs when that load ends, so the room never stays in
// the loading state.
BYTE RoomLoadQueued = 0;
BYTE RoomReadyDeferred = 0;
WORD DeferredRoomId = 0;

[[noreturn]] void RoomLoadFailed(const char* where) { AbortGame(GetText(6), GetFormat(115, "%s"), where); }

// The dummy the player appears on: the door's, else for "start" the first "p*",
// else the first "personaje".
DUMMY* FindDoorDummy(COMPLEX* scene, const char* doorName) {
    if (!scene || !doorName) return nullptr;
    if (DUMMY* dummy = scene->FindDummy(doorName)) return dummy;
    // Only "start" has fallbacks. Another missing door yields null, which PlaceClientOnDoor treats
    // as fatal.
    if (!EqualsNoCase(doorName, "start")) return nullptr;
    ClientDebugLog("%s", RoomIsCell ? "Dummy <start> not found, using first Dummy I can found" : "TELEPORT done");
    DUMMY* dummy = scene->MatchDummy("p*");
    return dummy ? dummy : scene->MatchDummy("personaje");
}

// Code 250 gives "pn", 253 gives "po" and 7 gives "p7"; the spawn code gives an empty name because
// the position comes with the parameters. The longest result, "start", takes six of the eight
// bytes.
void DoorNameOfCode(BYTE code, char (&name)[8]) {
    static const char* const kCompass[4] = {"pn", "ps", "pe", "po"};
    if (code >= 250 && code <= 253) std::snprintf(name, sizeof name, "%s", kCompass[code - 250]);
    else if (code == kDoorCodeSpawn) name[0] = 0;
    else if (code == kDoorCodeStart) std::snprintf(name, sizeof name, "start");
    else std::snprintf(name, sizeof name, "p%u", static_cast<unsigned>(code));
}

// A cell room's id: block, module direction, floor and cell.
void DecodeCellRoom(DWORD roomId) {
    static const char* const kModules[4] = {"Modulo NORTE", "Modulo SUR", "Modulo ESTE", "Modulo OESTE"};
    RoomTemplateId = roomId;
    // The low 28 bits hold the packed number plus one. For 0x800001A6, v is 0x1A5: block 1, module
    // 2 (ESTE), floor 2, cell 5, logged as Bloque 2, Planta 3, Celda f.
    const DWORD v = (roomId & 0x0FFFFFFF) - 1;
    RoomBlock = static_cast<BYTE>(v >> 8);
    RoomModule = static_cast<BYTE>((v >> 6) & 3);
    RoomFloor = static_cast<BYTE>((v >> 4) & 3);
    RoomCell = static_cast<BYTE>(v & 15);
    ClientDebugLog("We are on [CELDA_x] Modulo[%s], Bloque[%d], Planta[%d], Celda[%c]", kModules[RoomModule],
                   RoomBlock + 1, RoomFloor + 1, 'a' + RoomCell);
    RoomIsCell = 1;
}

// A module room's block and direction from its display name.
void DetectModuleRoom(const char* name) {
    RoomIsModule = 0;
    const std::size_t n = name ? std::strlen(name) : 0;
    // The literal is split after \xF3 because a hex escape takes in every hex digit that follows,
    // and the "d" of "dulo" is one. The length test protects the reads of the last two characters.
    if (n >= 2 && (StrMatch(name, "Modulo*") || StrMatch(name, "M\xF3" "dulo*"))) {
        // "Modulo 3E" gives block 3 and module 2. The digit is stored as written, whereas
        // DecodeCellRoom stores a block counted from zero.
        RoomBlock = static_cast<BYTE>(name[n - 2] - '0');
        switch (name[n - 1]) {
        case 'N': RoomModule = 0; break;
        case 'S': RoomModule = 1; break;
        case 'E': RoomModule = 2; break;
        case 'W': RoomModule = 3; break;
        default: break;
        }
        ClientDebugLog("We are on [MODULO %d%c]", RoomBlock, name[n - 1]);
        RoomIsModule = 1;
    } else if (n >= 1 && StrMatch(name, "Hall*")) {
        // A hall sets the block from its last character but leaves RoomIsModule at 0.
        RoomBlock = static_cast<BYTE>(name[n - 1] - '0');
    }
}

// The room's vendors become actors without entity; their entities come at room ready.
void AddRoomVendors(const std::vector<RoomVendorRecord>& vendors) {
    // Vendors that never got their entity belong to an earlier room.
    for (PlayerCom* a = PlayerComList; a;) {
        // Read before the removal, since the node may be gone afterwards.
        PlayerCom* next = a->next;
        if (a->kind == PLAYERCOM_VENDOR && !a->entity) RemovePlayerCom(a);
        a = next;
    }
    ClientDebugLog("    [%d] Vendors in this room", static_cast<int>(vendors.size()));
    for (const RoomVendorRecord& v : vendors) {
        auto* data = new (std::nothrow) VendorData;
        if (!data) return;
        data->vendorId = v.vendorId;
        data->x = v.x, data->y = v.y, data->z = v.z, data->heading = v.heading;
        data->aspectId = v.aspectId;
        data->status = v.status;
        data->noShadow = v.noShadow;
        data->uniqueSupplyId = v.uniqueSupplyId;
        data->supplyId = v.supplyId;
        data->name = CopyString(v.name);
        const WORD index = GetNPCIndex(v.aspectId);
        // An aspect without an index leaves info null. The vendor is still added, after the error
        // has been logged and the console opened.
        data->info = index == 0xffff ? nullptr : GetNPCInfo(index);
        if (!data->info) {
            ClientDebugLog("#dERROR #aGetNPCIndex() failed for NPCaspectID[%d]", v.aspectId);
            NetOpenConsole();
        }
        ClientDebugLog("     We have a StaticNPC <%s> supplyID[%d] uniquesupplyID[%d]", data->name ? data->name : "",
                       data->supplyId, static_cast<int>(data->uniqueSupplyId));
        // On success the data stays with the actor. On failure it is still owned here, so the name
        // goes back with free and the struct with delete.
        if (!AddPlayerCom(nullptr, PLAYERCOM_VENDOR, data)) {
            std::free(data->name);
            delete data;
        }
    }
}

// A heap copy of a name that may be empty (the spawn's door name is).
char* CopyName(const char* name) { return name ? StrDupN(name, std::max(1, static_cast<int>(std::strlen(name)))) : nullptr; }

// Builds a load that can outlive the message: both names are copied, as NetMsg_RoomParams keeps
// the door name in a local buffer. The coordinates are written only with explicitPosition, and
// null means the record could not be allocated.
FirstRoomRecord* NewRoomRecord(WORD roomId, BYTE accessMask, const char* loadName, const char* doorName,
                               BYTE explicitPosition, float x, float y, float z, float heading) {
    auto* r = new (std::nothrow) FirstRoomRecord;
    if (!r) return nullptr;
    r->roomId = roomId;
    r->accessMask = accessMask;
    r->loadName = CopyName(loadName);
    r->doorName = CopyName(doorName);
    r->explicitPosition = explicitPosition;
    if (explicitPosition) r->x = x, r->y = y, r->z = z, r->heading = heading;
    return r;
}

// The connecting screen with a status line: a text, a blank and the room's title.
void ShowConnecting(int line, int text, const char* title) {
    std::snprintf(ConnectingTexts[line], kConnectingTextSize, "%s %s", GetText(text), title);
    DrawConnectingScreen(2);
    PresentFrame();
}

// Fills the FirstRoomData record, which must exist by now, and then starts the main game. A
// non-null loadName in that record is also the mark by which NetMsg_RoomParams recognises and
// drops a second set of parameters.
void FirstRoomParams(WORD roomId, BYTE accessMask, const char* loadName, const char* doorName, const RoomParamsBlock& p) {
    if (!FirstRoomData) RoomLoadFailed("NetMsg_RoomParams");
    // The title is built from pNewRoom, so the caller has to set that before calling.
    const char* title = NetGame.buildRoomTitle ? NetGame.buildRoomTitle(pNewRoom) : "";
    std::snprintf(ConnectingTexts[2], kConnectingTextSize, "%s", GetText(978));
    ShowConnecting(3, 979, title);
    ClientDebugLog("#f[] #aReceiving FirstRoom Data");
    FirstRoomRecord& r = *FirstRoomData;
    StrFree(&r.loadName);
    StrFree(&r.doorName);
    r.roomId = roomId;
    r.accessMask = accessMask;
    r.doorName = CopyName(doorName);
    r.loadName = CopyName(loadName);
    if (p.doorCode == kDoorCodeSpawn) {
        r.x = p.x, r.y = p.y, r.z = p.z, r.heading = p.heading;
        r.explicitPosition = 1;
    }
    // CopyName gives null for a null name as well as for a failed copy; both are caught before the
    // main game starts.
    if (!r.doorName || !r.loadName) RoomLoadFailed("NULL doorname or zonename");
    if (StateLoop.initMainGame) StateLoop.initMainGame();
    game_status = BRENMOOR;
    ShowMouseCursor(0);
    ActiveNetRoom = pNewRoom;
}

// Turns the parameters into a load by one of three ways: a GC_LOADROOM after the client's own door
// request, a GC_LOADROOM for a teleport, or a record parked in DataRoomToStack when a teleport
// arrives during a fight.
void LaterRoomParams(WORD roomId, BYTE accessMask, const char* loadName, const char* doorName,
                     const RoomParamsBlock& p) {
    ENTITY* client = ClientEntity;
    const bool spawn = p.doorCode == kDoorCodeSpawn;
    FirstRoomRecord* load = NewRoomRecord(roomId, accessMask, loadName, doorName, spawn, p.x, p.y, p.z, p.heading);
    if (!load) return;
    if (GameCom* pass = GetHeadGameComOfType(client, GC_SEND_PASSDOOR)) {
        // The answer to the client's door request: the door opens and closes
        // behind it, then the room loads.
        const BYTE door = static_cast<BYTE>(pass->data);
        // The door number has already been copied out of the command, so pass is not used again
        // once the command is finished.
        SetFinishedGameCommand(client, GC_SEND_PASSDOOR);
        if (NetGame.passDoorBehind) NetGame.passDoorBehind(client, door);
        NewGC_LOADROOM(client, load, 1);
        SetHoverText(nullptr);
    } else {
        SetBusyCursor(1);
        GotoRequested = 0;
        ClientDebugLog("executing TELEPORTING from server");
        if (GameComWorld.inFight()) {
            // Just one load can be parked, so an older one is released with its names before the
            // pointer is overwritten.
            FreeQueuedRoomLoad();
            DataRoomToStack = load;
            // Marks the parked load as pending, so that a room ready arriving during the fight is
            // deferred.
            RoomLoadQueued = 1;
            return;
        }
        NewGC_LOADROOM(client, load, 1);
    }
    // Asks the client's queue instead of assuming: if no GC_LOADROOM is found there, the flag is 0
    // and the next room ready is handled at once rather than waiting for a load.
    RoomLoadQueued = FindGameCom(client, GC_LOADROOM) ? 1 : 0;
}

}  // namespace

// A newer load replaces a queued one; FreeMainGame frees one never run.
void FreeQueuedRoomLoad() {
    if (!DataRoomToStack) return;
    StrFree(&DataRoomToStack->loadName);
    StrFree(&DataRoomToStack->doorName);
    delete DataRoomToStack;
    // With the pointer cleared, a second call does nothing.
    DataRoomToStack = nullptr;
}

void NetMsg_RoomParams(WORD roomId, const BYTE* block, DWORD size) {
    RoomParamsBlock p;
    const PacketResult result = ReadPacket(block, size, p);
    if (result != PacketResult::Ok) {
        ClientDebugLog("#dERROR #aRoom parameters of room %u dropped (%s)", static_cast<unsigned>(roomId),
                       PacketResultName(result));
        return;
    }
    // The main game starts once, on the first room's parameters; a second set
    // before that room is ready would start it again over the running one.
    if (FirstRoomFlag && FirstRoomData && FirstRoomData->loadName) {
        ClientDebugLog("#dERROR #aRoom parameters of room %u before the first room is ready: dropped",
                       static_cast<unsigned>(roomId));
        return;
    }
    RoomInfo* info = nullptr;
    // Resolved before any room global changes, so an unknown template leaves the current room's
    // state as it was.
    const char* loadName = FindRoomInfoLoadName(p.mapId, &info);
    if (!loadName || !info) {
        ClientDebugLog("#dERROR #aCan't resolve LoadName for RoomID[%d] template[%lx] from Server", roomId,
                       static_cast<unsigned long>(p.mapId));
        NetOpenConsole();
        return;
    }
    // Raised once the message has passed its checks; NetMsg_RoomReady lowers it.
    RoomLoadingFlag = 1;
    BedFlag = 0;
    char doorName[8];
    DoorNameOfCode(p.doorCode, doorName);
    // The bed needs two things: the start code here and a cell room below. For a room that is not
    // a cell the flag is reset to 0.
    if (p.doorCode == kDoorCodeStart) BedFlag = 1;
    // Taken together with the local tick count, so the pair ties the server's clock to the
    // client's.
    ServerTimeBase = p.serverTime;
    ServerTimeTick = GetTickCount();
    RoomAccessMask = p.accessMask;
    RoomIsCell = 0;
    if (p.roomId > 0x80000000u) DecodeCellRoom(p.roomId);
    else BedFlag = 0;
    RoomInterfaceFlag = info->interfaceFlag;

    ClientDebugLog("   Searching for RoomID [0x%08lx]", static_cast<unsigned long>(p.roomId));
    // A cached room keeps its NetRoom between visits. isNew records which case this is, and
    // NetMsg_RoomReady restores box animations only for a cached one.
    NetRoom* room = FindNetRoom(p.roomId);
    if (!room) {
        ClientDebugLog("      Room is NOT cached");
        room = CreateNetRoom(info, p.roomId);
        if (!room) RoomLoadFailed("NULL pNewRoom");
        room->isNew = 1;
    } else {
        ClientDebugLog("      #fRoom IS cached");
        room->isNew = 0;
    }
    pNewRoom = room;
    // Variables are replaced on each visit, cached room or not. varCount must match the array, so
    // it drops to 0 if the allocation fails.
    delete[] room->vars;
    room->vars = nullptr;
    room->varCount = static_cast<WORD>(p.vars.size());
    if (!p.vars.empty()) {
        room->vars = new (std::nothrow) RoomVar[p.vars.size()];
        if (room->vars) std::copy(p.vars.begin(), p.vars.end(), room->vars);
        else room->varCount = 0;
    }
    if (room->isNew)
        ClientDebugLog("   Room #a<%s> <%s> %lx", loadName, doorName, static_cast<unsigned long>(p.accessMask));
    ClientDebugLog("...NewRoom allocated ok!");
    DetectModuleRoom(info->name);
    AddRoomVendors(p.vendors);

    // Both paths rely on pNewRoom and the globals set above, so this branch comes last.
    if (FirstRoomFlag) FirstRoomParams(roomId, p.accessMask, loadName, doorName, p);
    else LaterRoomParams(roomId, p.accessMask, loadName, doorName, p);
}

// Removes every GC_GOTO3D from the client's queue and leaves its other commands in place. Without
// a client entity or actor there is nothing to walk through.
void StopClientWalkCommands() {
    PlayerCom* actor = ClientEntity ? GetPlayerCom(ClientEntity) : nullptr;
    for (GameCom* c = actor ? actor->head : nullptr; c;) {
        // Saved first because RemoveGameCom may free the command.
        GameCom* next = c->next;
        if (c->type == GC_GOTO3D) {
            // The head's run state goes with it.
            if (c == actor->head) actor->running = actor->finished = 0;
            RemoveGameCom(ClientEntity, c);
        }
        c = next;
    }
}

namespace {

// Stands the client on its door (or start) dummy; the heading in radians.
float PlaceClientOnDoor(ZONE* zone, ENTITY* entity, const char* doorName) {
    // Position and orientation come from two dummies. "_tolvark" is preferred; otherwise door "p7"
    // looks for "_p7". With neither, the client still gets the door's position and the heading
    // returned is 0.
    ClientDebugLog(" NOT Spawning");
    DUMMY* dummy = FindDoorDummy(zone->scene, doorName);
    if (!dummy) RoomLoadFailed("Can't find door dummy at LoadNetRoom");
    char orientName[64];
    std::snprintf(orientName, sizeof orientName, "_%s", doorName ? doorName : "");
    DUMMY* orientation = zone->scene->FindDummy("_tolvark");
    if (!orientation) orientation = zone->scene->FindDummy(orientName);
    if (orientation) {
        ClientDebugLog("ClientEntity oriented to <%s>", orientation->name ? orientation->name : "");
        return SetEntityOnDummy(entity, dummy, orientation);
    }
    if (doorName && !EqualsNoCase(doorName, "start")) ClientDebugLog("#dERROR #aDoor <%s> has no orient dummy", doorName);
    SetEntityOnDummyPos(entity, dummy);
    return 0.0f;
}

// The heading from the bed ("final1") towards the room's first camera, in
// (pi, 3pi]: the wake-up turns the player from there.
float BedHeading(ZONE* zone, const VECTOR& bed) {
    const CAMERA* camera = zone->firstCamera;
    // A zone without a camera makes the bed face the origin.
    const VECTOR c = camera ? camera->position : VECTOR{0, 0, 0};
    const float dx = c.x - bed.x, dz = c.z - bed.z;
    // With dx first the angle is measured from the z axis towards x. A camera at dx = -1, dz = 0
    // gives -pi/2, raised to 3pi/2 by the full turn and to 5pi/2 by the half turn below.
    float a = dx == 0.0f && dz == 0.0f ? 0.0f : std::atan2(dx, dz);
    if (a < 0.0f) a += kFullTurn;
    return a + kHalfTurn;
}

}  // namespace

void FreeRoomActors(RoomActors actors) {
    RemoveAllActionZones();
    if (actors == RoomActors::KeepClient) {
        RemoveAllOtherPlayerComs();
    } else {
        // The loop ends only because DeleteEntity takes the head off the list.
        RemoveAllPlayerComs();
        // Entities without an actor go with the room as well.
        while (EntityList.head) DeleteEntity(EntityList.head);
    }
}

void FreeRoomZone() {
    ClientDebugLog("desalojando zona");
    delete CurZone;
    CurZone = nullptr;
}

// Actors go before the zone they stand in, the order LoadNetRoom keeps too.
void FreeRoom(RoomActors actors) {
    FreeRoomActors(actors);
    FreeRoomZone();
}

// Frees the old room, loads the new zone and puts the kept client entity into it. The room does
// not run yet on return unless a deferred ready was replayed at the end. A zone or dummy that
// cannot be found ends the game.
void LoadNetRoom(WORD roomId, BYTE accessMask, const char* loadName, const char* doorName, BYTE explicitPosition,
                 float x, float y, float z, float heading) {
    // Stays 0 until NetMsg_RoomReady sets it, so the room is not run while half loaded.
    RoomRunning = 0;
    SetHoverText(nullptr);
    ClientDebugLog("LoadNetRoom()");
    SetNetState(NETSTATE_LOADING);
    RoomAccessMask = accessMask;
    CurrentRoomId = roomId;
    const bool first = FirstRoomFlag != 0;
    if (first) LoadingProgressStep();
    else SetLoadingProgressTotal(6);
    // The client's entity must survive, because it is placed in the new zone further down.
    FreeRoomActors(RoomActors::KeepClient);
    ClientDebugLog("LoadNetRoom <%s>, door <%s>, accessmask<0x%02lx>)", loadName ? loadName : "",
                   doorName ? doorName : "", static_cast<unsigned long>(accessMask));
    FreeRoomZone();
    ClientDebugLog("Loading new zone...");
    auto* zone = new ZONE;
    if (!zone->LoadZone(loadName, 0, nullptr, 0)) RoomLoadFailed("... Could not LoadZone at LoadNetRoom");
    // A kept arena of another table entry goes; the next fight loads its own.
    if (NetGame.dropCombatArenaForRoom) NetGame.dropCombatArenaForRoom(loadName);
    StartPing();
    if (ENTITY* entity = ClientEntity) {
        if (explicitPosition) {
            entity->position = {x, y, z};
            entity->FloorY = y;
            if (entity->model) {
                entity->model->position = {x, y, z};
                // The heading is in degrees here: 90 becomes a quarter turn.
                entity->model->SetRotation(0.0f, heading * kFullTurn / 360.0f, 0.0f);
            }
            StopEntity(entity);
            ClientDebugLog("#f[] #aINITIALPARAMS sent (SPAWNING)");
            SendMSG_INITIALPARAMS(roomId, x, y, z, heading);
        } else {
            // Runs for the bed as well, so a start dummy has to exist even then.
            const float onDoor = PlaceClientOnDoor(zone, entity, doorName);
            if (!BedFlag) {
                SendMSG_INITIALPARAMS(roomId, entity->position.x, entity->position.y, entity->position.z, onDoor);
                ClientDebugLog("#f[] #aINITIALPARAMS sent (client on door)");
                StopClientWalkCommands();
                StopEntity(entity);
            } else {
                // The entity stays on the start dummy while the server is told the position of
                // "final1". Unlike the door case, walk commands are kept and the entity is not
                // stopped.
                DUMMY* bed = zone->scene ? zone->scene->FindDummy("final1") : nullptr;
                if (!bed) RoomLoadFailed("Could not find dummy at LoadNetRoom");
                SendMSG_INITIALPARAMS(roomId, bed->position.x, bed->position.y, bed->position.z,
                                      BedHeading(zone, bed->position));
                ClientDebugLog("#f[] #aINITIALPARAMS sent (client on BED)");
            }
        }
    }
    ClientDebugLog("   Setting active camera...");
    // Comes after the placement, since the sector depends on where the client stands. If that
    // leaves no camera chosen, camera 0 is used.
    zone->DetectClientSector();
    zone->UpdateZoneFrame();
    if (zone->currentCamera < 0) zone->SetZoneCamera(0);
    ClientDebugLog("...LoadNetroom DONE, waiting for RoomReady");
    // Must be cleared before the deferred ready below; otherwise NetMsg_RoomReady would see a
    // queued load and defer itself again.
    RoomLoadQueued = 0;
    if (first) {
        const char* title = NetGame.buildRoomTitle ? NetGame.buildRoomTitle(pNewRoom) : "";
        std::snprintf(ConnectingTexts[3], kConnectingTextSize, GetFormat(1107, "%s"), title);
        ShowConnecting(4, 1108, title);
    } else if (RoomReadyDeferred) {
        RoomReadyDeferred = 0;
        ClientDebugLog("   the room was ready before its load: now");
        NetMsg_RoomReady(DeferredRoomId);
    }
}

namespace {

// The first room's welcome lines on chat channel 0.
void PrintWelcome() {
    const char* nick = reinterpret_cast<const char*>(ClientCharacter + 2);
    char name[32];
    // Cuts the name to 31 characters and does not read further, even if the field holds no NUL.
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof name - 1), nick);
    const char letter = ClientCharacter[41] ? 'o' : 'a';
    const char* server = "";
    if (RoomIsCell) {
        // Same order as the RoomModule values, so module 2 is E. With RoomBlock 1 the module text
        // ends in "2E".
        static const char kDirections[4] = {'N', 'S', 'E', 'W'};
        NetChatPrintf(0, GetFormat(185, "%c%s"), letter, name);
        char module[64];
        std::snprintf(module, sizeof module, "%s %d%c", GetText(980), RoomBlock + 1, kDirections[RoomModule & 3]);
        NetChatPrintf(0, GetFormat(186, "%c%s%d%c%s"), letter, server, RoomFloor + 1, 'A' + RoomCell, module);
    } else {
        NetChatPrintf(0, GetFormat(187, "%c%s%s"), letter, server, name);
    }
    DWORD seconds = 0;
    // Copied bytewise because a DWORD at offset 89 is not aligned.
    std::memcpy(&seconds, ClientCharacter + 89, 4);
    // 7260 seconds give 2 hours and 1 minute, with suffixes "s " and "."; below 60 seconds no line
    // is printed.
    const unsigned hours = seconds / 3600, minutes = (seconds / 60) % 60;
    const char* hourSuffix = hours > 1 ? "s " : " ";
    const char* minuteSuffix = minutes > 1 ? "s." : ".";
    if (hours && minutes)
        NetChatPrintf(0, GetFormat(981, "%s%u%s%u%s"), name, hours, hourSuffix, minutes, minuteSuffix);
    else if (hours)
        NetChatPrintf(0, GetFormat(982, "%s%u%s"), name, hours, hourSuffix);
    else if (minutes)
        NetChatPrintf(0, GetFormat(983, "%s%u%s"), name, minutes, minuteSuffix);
    DWORD clan = 0;
    std::memcpy(&clan, ClientCharacter + 81, 4);
    if (!clan) {
        NetChatPrintf(0, GetFormat(190, "%c"), letter);
    } else {
        float rank = 0.0f;
        std::memcpy(&rank, ClientCharacter + 85, 4);
        // A rank of exactly -1 selects text 188, other values text 189.
        NetChatPrintf(0, GetFormat(rank == -1.0f ? 188 : 189, "%s"), GetGroupName());
    }
    if (NetGame.runAutoexec) NetGame.runAutoexec();
}

}  // namespace

// Finishes the move to pNewRoom and hands control back to the player, unless the load is still
// pending; then it only notes the room id for LoadNetRoom to replay.
void NetMsg_RoomReady(WORD roomId) {
    ClientDebugLog("Executing NetMsg_RoomReady(...)");
    ClientDebugLog("*** NETMSG_ROOMREADY received from server");
    if (RoomLoadQueued && !FirstRoomFlag) {
        // The room's load still waits in the client's queue: it runs the ready.
        ClientDebugLog("   room ready before its load: kept until the load ends");
        RoomReadyDeferred = 1;
        DeferredRoomId = roomId;
        return;
    }
    // Has to run while ActiveNetRoom still points to the room being left.
    if (!FirstRoomFlag && ActiveNetRoom) ReleaseRoomBoxAnims(ActiveNetRoom);
    if (PlayerCom* actor = ClientPlayerCom) {
        if (ENTITY* e = actor->entity) {
            if (e->model) e->model->flags |= 1;
            SetEntityAlpha(e, 1.0f);
        }
        if (PlayerData* p = actor->player) {
            p->actionId = 0;
            p->status = 0;
            p->statusByte = 0;
        }
        UpdatePlayerComLabel(actor);
        // Unavailable while the room loaded: it can act again, and the room's mobs can notice it.
        actor->available = 1;
    }
    if (!pNewRoom) RoomLoadFailed("NULL pNewRoom");
    ActiveNetRoom = pNewRoom;
    if (!ActiveNetRoom->isNew) RestoreRoomBoxAnims(ActiveNetRoom);
    // Gives entities to the vendor actors that AddRoomVendors created without one.
    CreateVendorNPCs();
    CurrentRoomId = roomId;
    RefreshNetPlayerIds();
    // Ends the load command that was holding the client's queue.
    SetFinishedGameCommand(ClientEntity, GC_LOADROOM);
    if (FirstRoomFlag) {
        ClientDebugLog("FirstROOM-----------------------------------------------");
        ConnectionDone = 1;
        if (NetGame.openChatWin) NetGame.openChatWin();
        PrintWelcome();
    }
    if (NetGame.updateRoomTitle) NetGame.updateRoomTitle();
    ClientLeftFlag = 0;
    // Cleared only after the first-room block above and the deferral test at the top have read it.
    FirstRoomFlag = 0;
    ClientDebugLog(".......ok");
    RoomLoadingFlag = 0;
    SetNetState(NETSTATE_NORMAL);
    RoomRunning = 1;
    ShowMouseCursor(1);
    // LoadNetRoom does this only when it puts the client on a door, so this call also covers the
    // spawn and bed cases.
    StopClientWalkCommands();
    SetBusyCursor(0);
    // Each ready sends the client on to the next table entry. With three rooms and index 0 it goes
    // to entry 1, then 2; the following ready sets the index to 3 and the tour stops.
    if (IntegrityCheckIndex + 1 < RoomInfoCount) {
        ++IntegrityCheckIndex;
        char line[64];
        std::snprintf(line, sizeof line, "/raw goto %u", static_cast<unsigned>(RoomInfoTable[IntegrityCheckIndex].mapId));
        char* typed = CopyString(line);
        // A nonzero result hands the text over to the receiver; otherwise it is freed here.
        if (!NotifyGame(1324, 0, reinterpret_cast<DWORD_PTR>(typed), 0)) std::free(typed);
    } else if (IntegrityCheckIndex < RoomInfoCount) {
        IntegrityCheckIndex = RoomInfoCount;
    }
}

// Logs the current zone's dummies by name for debugging, and does nothing without a zone or a
// scene.
void ListZoneDummies() {
    ZONE* zone = GetCurZone();
    if (!zone || !zone->scene) return;
    ClientDebugLog("Listando #f%d#a dummies de la zona '#f%s#a'", zone->scene->dummyCount, zone->name ? zone->name : "");
    for (const DUMMY* d = zone->scene->dummies; d; d = d->next) ClientDebugLog("#l%s", d->name ? d->name : "");
}
