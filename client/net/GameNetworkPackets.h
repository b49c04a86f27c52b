#pragma once
// Room loading for the room parameters the game server sends. Until the game
// protocol is built this module holds the first room's record, which the main
// game's start reads, and the load of a room by its name.

#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "platform/types.h"

struct ENTITY;

// A room variable and its value (sent with the room parameters).
struct RoomVar {
    static constexpr std::size_t kMinSize = 8;
    DWORD var;
    DWORD value;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.var); io.u32(r.value); }
};

// The first room's parameters, kept from their arrival to the end of the game.
struct FirstRoomRecord {
    WORD roomId = 0;
    BYTE accessMask = 0;
    char* loadName = nullptr;  // heap copy: the room (zone) to load
    char* doorName = nullptr;  // heap copy: the dummy the player appears on
    float x = 0, y = 0, z = 0;
    float heading = 0;         // degrees
    BYTE explicitPosition = 0; // 1: x, y, z and heading place the player, not a door
};

// ---- One game (from the connection to FreeMainGame) ----
extern FirstRoomRecord* FirstRoomData;
// Frees FirstRoomData with its two names (null is ignored); null afterwards.
void FreeFirstRoomData();
// Set on the connection (the next room is the session's first); cleared at
// the first room ready.
extern BYTE FirstRoomFlag;
// The rooms-map record the integrity check visits (the rooms-map count: off).
extern DWORD IntegrityCheckIndex;

// ---- One room (set by its parameters, kept until the next room's) ----
// Set when the player wakes up in a cell room's bed (door code 255).
extern BYTE BedFlag;
// The room being shown, from the room parameters.
extern WORD CurrentRoomId;
// 1 from the room parameters until the room is ready.
extern BYTE RoomLoadingFlag;
// Set when the library reports that the client itself left the room; cleared at room ready.
extern BYTE ClientLeftFlag;
// The rooms-map record of the room, copied when its parameters arrive: while
// set the interface refuses actions on actors.
extern BYTE RoomInterfaceFlag;
// A cell room's raw room id (above 0x80000000).
extern DWORD RoomTemplateId;
// The room's load waits while the client fights (its death command queues it).
extern FirstRoomRecord* DataRoomToStack;
// Set when the player picked a room to jump to; cleared by the room parameters.
extern BYTE GotoRequested;

// Which actors a room's end frees: all but the local player's (a room change),
// or every actor and every entity (the end of a test's or a benchmark's room).
enum class RoomActors : BYTE { KeepClient, All };
// Frees one room: its action zones, its actors with their entities (see
// RoomActors) and the current zone. The room fixtures of tests and benchmarks
// call it; LoadNetRoom calls its two halves, logging the room change between
// them as the room's end has always logged it.
void FreeRoom(RoomActors actors);
// The first half: the action zones and the actors.
void FreeRoomActors(RoomActors actors);
// The second half: the current zone.
void FreeRoomZone();

// Loads the room the server sends the player to: the other actors and the
// current zone go, a new zone loads loadName (a failed load ends the game),
// the player's entity stands at the position, on the door's dummy (none ends
// the game) or, in a cell room's bed, is reported at "final1"; INITIALPARAMS
// reports where it stands. The room runs once the server declares it ready.
void LoadNetRoom(WORD roomId, BYTE accessMask, const char* loadName, const char* doorName, BYTE explicitPosition,
                 float x, float y, float z, float heading);
// Removes every walk command from the client's own queue.
void StopClientWalkCommands();
// Logs the dummies of the current zone's scene (a debugging aid).
void ListZoneDummies();

// The room parameters of notification 1052 (the bytes after the room id).
struct RoomVendorRecord {
    static constexpr std::size_t kMinSize = 28;
    WORD vendorId;
    float x, y, z, heading;
    WORD aspectId;
    BYTE status;
    BYTE noShadow;  // non-zero: the figure casts no skeleton shadow
    DWORD uniqueSupplyId;
    WORD supplyId;
    const char* name;  // from the names after the records
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u16(r.vendorId); io.f32(r.x); io.f32(r.y); io.f32(r.z); io.f32(r.heading);
        io.u16(r.aspectId); io.u8(r.status); io.u8(r.noShadow); io.u32(r.uniqueSupplyId); io.u16(r.supplyId);
        io.check(IsFinite(r.x) && IsFinite(r.y) && IsFinite(r.z) && IsFinite(r.heading));
    }
    static bool IsFinite(float v) { return v - v == 0.0f; }
};
constexpr BYTE kDoorCodeSpawn = 254, kDoorCodeStart = 255;
struct RoomParamsBlock {
    BYTE doorCode;
    BYTE unused;
    DWORD serverTime;
    float x, y, z, heading;  // door code 254 only
    BYTE accessMask;
    DWORD roomId;
    DWORD mapId;
    std::vector<RoomVar> vars;
    std::vector<RoomVendorRecord> vendors;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u8(r.doorCode); io.u8(r.unused); io.u32(r.serverTime);
        if (r.doorCode == kDoorCodeSpawn) {
            io.f32(r.x); io.f32(r.y); io.f32(r.z); io.f32(r.heading);
            io.check(RoomVendorRecord::IsFinite(r.x) && RoomVendorRecord::IsFinite(r.y) &&
                     RoomVendorRecord::IsFinite(r.z) && RoomVendorRecord::IsFinite(r.heading));
        }
        io.u8(r.accessMask);
        BYTE vendorCount = 0;
        WORD varCount = 0;
        io.count8(vendorCount, r.vendors);
        io.count16(varCount, r.vars);
        io.u32(r.roomId); io.u32(r.mapId);
        io.items(r.vars, varCount);
        io.items(r.vendors, vendorCount);
        for (auto& vendor : r.vendors) io.text(vendor.name);
    }
};

// ---- The library's room notifications ----
// 1052: the room parameters of the room the server moves the client into; the
// block is the notification's bytes after the room id, size bytes long. A
// block that is not exactly the record above is dropped with a log line.
void NetMsg_RoomParams(WORD roomId, const BYTE* block, DWORD size);
// 1051: the room is ready (its players and data have arrived). A room ready
// that arrives while the room still waits in the client's queue runs once
// that load has ended.
void NetMsg_RoomReady(WORD roomId);
struct NetPlayerBlock;
// 1047: a player joined the client's room (the client itself after every room
// change); data is the library's record of the player (its definition block
// 42 bytes, its aspect 11).
void NetMsg_PlayerEntered(DWORD playerId, const NetPlayerBlock* data);
// 1048: a player left the client's room.
void NetMsg_PlayerLeft(DWORD playerId);
struct NetPlayerRecord;
struct BLOCK;
// One line of the room's player list at x, y of a surface: the list icon
// filled by the player's status, the link-down icon, the nick in its
// relation's colour (the own nick yellow); a player without a figure shows
// its nick alone.
void DrawPlayerListEntry(const NetPlayerRecord* player, BLOCK* surface, int x, int y);

// The 42-byte definition block a player carries in the room.
struct PlayerDefinitionBlock {
    static constexpr std::size_t kSize = 42;
    float x, y, z, heading;   // heading in degrees
    BYTE enterMode;           // 0xff: appears in place
    BYTE status;              // PlayerStatus, link down in bit 7
    std::int32_t marker;
    WORD actionId;
    WORD extra;
    BYTE surname[16];         // may lack its NUL on the wire
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.f32(r.x); io.f32(r.y); io.f32(r.z); io.f32(r.heading); io.u8(r.enterMode); io.u8(r.status);
        io.i32(r.marker); io.u16(r.actionId); io.u16(r.extra); io.bytes(r.surname);
    }
};
// Creates the entity and actor of another player already in the room, at its
// place (the client's own id gives the client entity); null without record.
struct PlayerStatusBlock;
ENTITY* InsertNewEntity(DWORD playerId, float x, float y, float z, float heading, const BYTE* aspect,
                        const PlayerStatusBlock& status);

// ---- The rooms map (MAPINFO) and the room cache ----

// MAPINFO's unpacked table on the wire: u16 R, R rooms; each room u32 map id,
// display name (text, "name*suffix"), load name (text), u8 interface flag,
// u8 D, D doors of u32 destination map id, dummy name (text), u8 value.
struct MapDoorEntry {
    static constexpr std::size_t kMinSize = 6;
    DWORD destMapId;
    const char* dummyName;
    BYTE value;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.destMapId); io.text(r.dummyName); io.u8(r.value); }
};
struct MapRoomEntry {
    static constexpr std::size_t kMinSize = 8;
    DWORD mapId;
    const char* name;
    const char* loadName;
    BYTE interfaceFlag;
    std::vector<MapDoorEntry> doors;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.mapId); io.text(r.name); io.text(r.loadName); io.u8(r.interfaceFlag);
        BYTE n = 0;
        io.count8(n, r.doors);
        io.items(r.doors, n);
    }
};
struct MapInfoTable {
    std::vector<MapRoomEntry> rooms;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        WORD n = 0;
        io.count16(n, r.rooms);
        io.items(r.rooms, n);
    }
};

// One door of a map room: where it leads and its code from the dummy's name.
struct RoomInfoDoor {
    DWORD destMapId;
    char* dummyName;
    BYTE value;
    BYTE doorCode;
};
// One room of the server's map.
struct RoomInfo {
    DWORD mapId;
    char* name;      // display name (null: empty)
    char* loadName;  // the zone to load, upper case
    BYTE cellRoom;   // 1 for CELDA_A .. CELDA_E
    BYTE doorCount;
    RoomInfoDoor* doors;
    BYTE interfaceFlag;
    char* suffix;    // the upper-cased text after the name's first '*', else "*"
};
// ---- One game: the rooms map and the visited rooms' cache, freed by
// FreeMapInfo and FreeRoomBoxCache in FreeMainGame ----
// The rooms map read from MAPINFO (null and 0 before it and after FreeMapInfo).
extern RoomInfo* RoomInfoTable;
extern WORD RoomInfoCount;

struct CameraBoxes;
// A room visited during the session, with its variables and boxes.
struct NetRoom {
    NetRoom* next;
    NetRoom* tail;  // the head's tail: the last record
    RoomInfo* info;
    DWORD roomId;
    WORD varCount;
    RoomVar* vars;
    BYTE cameraCount;
    CameraBoxes* cameras;
    BYTE isNew;     // 1 while the boxes of this first visit are still to come
};
extern NetRoom* NetRoomCache;
extern DWORD NetRoomCount;
// The room the client is in, and the one whose boxes are awaited.
extern NetRoom* ActiveNetRoom;
extern NetRoom* pNewRoom;

// Reads MAPINFO's payload into the rooms map (an earlier map is replaced).
// 0 when the blob does not unpack or its table is not exactly the records
// above: the message procedure ends the game, as for any bad info blob.
int LeechMapInfoPacket(const BYTE* payload, DWORD size);
// Frees the rooms map; the cache records lose their map record.
void FreeRoomInfoTable();
RoomInfo* FindRoomInfo(DWORD mapId);
// The load name of the room of that map id (out: its record), or null.
const char* FindRoomInfoLoadName(DWORD mapId, RoomInfo** out);
NetRoom* FindNetRoom(DWORD roomId);
// The first cached room whose load name equals name ignoring case, or null.
NetRoom* FindNetRoomByLoadName(const char* name);
// A new zero-filled record for the room, appended to the cache (isNew 1).
NetRoom* CreateNetRoom(RoomInfo* info, DWORD roomId);
void RemoveNetRoom(NetRoom* room);
// The room's boxes and variables freed; the record stays.
void FreeNetRoomContents(NetRoom* room);
// Every cached room freed; ActiveNetRoom and pNewRoom become null.
void FreeRoomBoxCache();
// "p<n>" gives n as a byte; "pn", "ps", "pe", "po" give 250..253; anything else 0.
BYTE GetDoorCodeFromName(const char* name);
// The dummy name of a door code (StrFree it): "pn".."po", "start" for 255, else "p<n>".
char* DoorNameFromCode(BYTE code);
class CAMERA;
// The current zone's camera named as the door of that code (any case), or null.
CAMERA* FindZoneCameraForDoorCode(BYTE code);
// The hover text naming where the door of that dummy leads (a static buffer), or null.
const char* GetBoxNameWithDirection(const char* doorName);
