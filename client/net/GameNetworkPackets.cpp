// The first room's record, the rooms map and the room cache; the room's load
// is in RoomLoading.cpp, its players in RoomPlayers.cpp.

#include "client/services/textfile.h"
#include "client/net/GameNetworkPackets.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "client/services/log.h"
#include "client/toolkit/HoverText.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/world/entity.h"
#include "client/world/zone.h"

// Keeps the client's knowledge of rooms: the first room's record, the map of RoomInfo records and
// the linked list of cached NetRooms. LeechMapInfoPacket replaces the whole map and then joins the
// cached rooms to the new records by map id. A cached room borrows its RoomInfo and does not own
// it, so the map can be freed while rooms stay in the cache. The last functions turn door names
// into one-byte codes and back, and use the code to find a door's camera or its label.
FirstRoomRecord* FirstRoomData = nullptr;

void FreeFirstRoomData() {
    if (!FirstRoomData) return;
    StrFree(&FirstRoomData->loadName);
    StrFree(&FirstRoomData->doorName);
    delete FirstRoomData;
    FirstRoomData = nullptr;
}

// ---- The rooms map ----

RoomInfo* RoomInfoTable = nullptr;
WORD RoomInfoCount = 0;
NetRoom* NetRoomCache = nullptr;
DWORD NetRoomCount = 0;
NetRoom* ActiveNetRoom = nullptr;
NetRoom* pNewRoom = nullptr;

namespace {

void UpperCase(char* text) {
    // The cast matters: toupper is undefined for a negative char, which accented letters can be.
    for (; text && *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

bool IsCellRoomName(const char* name) {
    static const char* const kCells[] = {"CELDA_A", "CELDA_B", "CELDA_C", "CELDA_D", "CELDA_E"};
    for (const char* cell : kCells)
        if (name && std::strcmp(name, cell) == 0) return true;
    return false;
}

// The wire room into its heap record: the name split at its first '*'.
void FillRoomInfo(RoomInfo& room, const MapRoomEntry& entry) {
    room.mapId = entry.mapId;
    // "Plaza*ab" gives the name "Plaza" and the suffix "AB"; "Plaza" alone gives the suffix "*"
    // below. A second star stays in the suffix.
    if (const char* star = std::strchr(entry.name, '*')) {
        room.name = StrDupN(entry.name, static_cast<int>(star - entry.name));
        room.suffix = StrDup(star + 1);
        UpperCase(room.suffix);
    } else {
        room.name = StrDup(entry.name);
    }
    if (!room.suffix) room.suffix = StrDup("*");
    room.loadName = StrDup(entry.loadName);
    UpperCase(room.loadName);
    // The cell names are compared with exact case, so loadName must be in upper case by now.
    room.cellRoom = IsCellRoomName(room.loadName) ? 1 : 0;
    room.interfaceFlag = entry.interfaceFlag;
    room.doorCount = static_cast<BYTE>(entry.doors.size());
    room.doors = room.doorCount ? new RoomInfoDoor[room.doorCount]() : nullptr;
    for (BYTE i = 0; i < room.doorCount; ++i) {
        const MapDoorEntry& door = entry.doors[i];
        // The code is worked out once here, so that GetBoxNameWithDirection can compare bytes
        // instead of names.
        room.doors[i] = {door.destMapId, StrDup(door.dummyName), door.value, GetDoorCodeFromName(door.dummyName)};
    }
}

void FreeRoomInfo(RoomInfo& room) {
    for (BYTE i = 0; i < room.doorCount; ++i) StrFree(&room.doors[i].dummyName);
    delete[] room.doors;
    StrFree(&room.name);
    StrFree(&room.loadName);
    StrFree(&room.suffix);
}

}  // namespace

// Works in stages: the packet gives a packed blob, the blob is unpacked, and the table is read
// from the result. A stage runs only if the one before it succeeded, and the old map is not
// touched until the new one is complete, so a refused packet leaves it in use.
int LeechMapInfoPacket(const BYTE* payload, DWORD size) {
    InfoBlob blob;
    std::vector<BYTE> unpacked;
    PacketResult r = ReadPacket(payload, size, blob);
    if (r == PacketResult::Ok) r = UnpackInfoBlob(blob, unpacked);
    MapInfoTable table;
    if (r == PacketResult::Ok) r = ReadPacket(unpacked.data(), unpacked.size(), table);
    if (r != PacketResult::Ok) {
        ClientDebugLog("#dERROR #aMAPINFO refused (%s)", PacketResultName(r));
        return 0;
    }
    // Cached rooms keep pointing at their map record through a new map.
    std::vector<DWORD> cachedIds;
    // The ids are saved now because FreeRoomInfoTable sets the info pointers to null. A room
    // without a record is saved as 0.
    for (NetRoom* room = NetRoomCache; room; room = room->next) cachedIds.push_back(room->info ? room->info->mapId : 0);
    FreeRoomInfoTable();
    RoomInfoCount = static_cast<WORD>(table.rooms.size());
    RoomInfoTable = RoomInfoCount ? new RoomInfo[RoomInfoCount]() : nullptr;
    for (WORD i = 0; i < RoomInfoCount; ++i) FillRoomInfo(RoomInfoTable[i], table.rooms[i]);
    std::size_t i = 0;
    // The list has not changed since the ids were saved, so the i-th id belongs to the i-th room.
    // A room whose id is not in the new map gets a null info.
    for (NetRoom* room = NetRoomCache; room; room = room->next, ++i) room->info = FindRoomInfo(cachedIds[i]);
    ClientDebugLog("   Info leeched for [%d] rooms", static_cast<int>(RoomInfoCount));
    return 1;
}

void FreeRoomInfoTable() {
    // The cached rooms let go of their records first, or they would point at freed memory.
    for (NetRoom* room = NetRoomCache; room; room = room->next) room->info = nullptr;
    for (WORD i = 0; i < RoomInfoCount; ++i) FreeRoomInfo(RoomInfoTable[i]);
    delete[] RoomInfoTable;
    RoomInfoTable = nullptr;
    RoomInfoCount = 0;
}

// The record lives in the table, so the pointer is good only until the map is freed or replaced.
RoomInfo* FindRoomInfo(DWORD mapId) {
    for (WORD i = 0; i < RoomInfoCount; ++i)
        if (RoomInfoTable[i].mapId == mapId) return &RoomInfoTable[i];
    return nullptr;
}

const char* FindRoomInfoLoadName(DWORD mapId, RoomInfo** out) {
    RoomInfo* room = FindRoomInfo(mapId);
    if (out) *out = room;
    return room ? room->loadName : nullptr;
}

NetRoom* FindNetRoom(DWORD roomId) {
    for (NetRoom* room = NetRoomCache; room; room = room->next)
        if (room->roomId == roomId) return room;
    return nullptr;
}

NetRoom* FindNetRoomByLoadName(const char* name) {
    if (!name) return nullptr;
    for (NetRoom* room = NetRoomCache; room; room = room->next)
        if (room->info && room->info->loadName && EqualsNoCase(room->info->loadName, name)) return room;
    return nullptr;
}

// Appends without looking for the id, so a caller that wants no duplicate asks FindNetRoom first.
// The cache owns the new room.
NetRoom* CreateNetRoom(RoomInfo* info, DWORD roomId) {
    auto* room = new NetRoom();
    room->info = info;
    room->roomId = roomId;
    room->isNew = 1;
    if (!NetRoomCache) {
        NetRoomCache = room;
    } else {
        NetRoomCache->tail->next = room;
    }
    // Only the tail of the head room is kept current. In an empty cache the new room is the head
    // and so its own tail.
    NetRoomCache->tail = room;
    ++NetRoomCount;
    return room;
}

// Leaves info alone, since it belongs to the map. Pointers and counts are reset, so the room can
// be filled again or emptied twice.
void FreeNetRoomContents(NetRoom* room) {
    if (!room) return;
    FreeCameraBoxes(room->cameras, room->cameraCount);
    room->cameras = nullptr;
    room->cameraCount = 0;
    delete[] room->vars;
    room->vars = nullptr;
    room->varCount = 0;
}

void RemoveNetRoom(NetRoom* room) {
    NetRoom* previous = nullptr;
    NetRoom* at = NetRoomCache;
    while (at && at != room) previous = at, at = at->next;
    // A room that is not in the cache is neither changed nor freed.
    if (!at) return;
    // Read before the head can change, because it is stored in the head, which may be the very
    // room that goes.
    NetRoom* tail = NetRoomCache->tail;
    if (previous) previous->next = room->next;
    else NetRoomCache = room->next;
    // With A, B, C in the cache, removing C makes B the tail, and removing A hands C on to the new
    // head B.
    if (NetRoomCache) NetRoomCache->tail = tail == room ? previous : tail;
    --NetRoomCount;
    if (ActiveNetRoom == room) ActiveNetRoom = nullptr;
    if (pNewRoom == room) pNewRoom = nullptr;
    FreeNetRoomContents(room);
    delete room;
}

void FreeRoomBoxCache() {
    while (NetRoomCache) {
        NetRoom* next = NetRoomCache->next;
        FreeNetRoomContents(NetRoomCache);
        delete NetRoomCache;
        NetRoomCache = next;
    }
    NetRoomCount = 0;
    ActiveNetRoom = nullptr;
    pNewRoom = nullptr;
    BoxesFailureReported = 0;
}

// "pn" gives 250, "p12" gives 12, "p300" wraps to 44 and "p-1" gives 255. A name without the
// leading p gives 0, and so does one with no number after it. For the compass doors only the
// second letter is looked at.
BYTE GetDoorCodeFromName(const char* name) {
    if (!name || (name[0] != 'p' && name[0] != 'P')) return 0;
    switch (std::tolower(static_cast<unsigned char>(name[1]))) {
    case 'n': return 250;
    case 's': return 251;
    case 'e': return 252;
    case 'o': return 253;
    default: break;
    }
    // The decimal number after the letter as a byte: sign and leading blanks
    // taken, digits to the first non-digit, wrapping as the byte does.
    const char* p = name + 1;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    unsigned value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = (value * 10 + static_cast<unsigned>(*p - '0')) & 0xFF;
    return static_cast<BYTE>(negative ? 0x100 - value : value);
}

// The caller owns the text and frees it with StrFree. The sides stand in the order of the codes
// 250 to 253 that GetDoorCodeFromName gives.
char* DoorNameFromCode(BYTE code) {
    static const char* const kSides[] = {"pn", "ps", "pe", "po"};
    if (code >= 250 && code <= 253) return StrDup(kSides[code - 250]);
    if (code == kDoorPlaceMe) return StrDup("start");
    char name[8];
    std::snprintf(name, sizeof name, "p%u", static_cast<unsigned>(code));
    return StrDup(name);
}

CAMERA* FindZoneCameraForDoorCode(BYTE code) {
    if (!CurZone || !CurZone->firstCamera || CurZone->cameraCount <= 0) return nullptr;
    char* name = DoorNameFromCode(code);
    CAMERA* camera = CurZone->firstCamera->FindInList(name, CurZone->cameraCount - 1);
    StrFree(&name);
    return camera;
}

// The text is in one static buffer: the next call overwrites it, and it must not be freed. The
// cell and module labels come before the room's own doors.
const char* GetBoxNameWithDirection(const char* doorName) {
    static char text[256];
    if (!doorName) return nullptr;
    BYTE code = GetDoorCodeFromName(doorName);
    if (RoomIsCell) {
        std::snprintf(text, sizeof text, GetFormat(144 + (RoomModule & 3), "%d"), RoomBlock + 1);
        return text;
    }
    if (RoomIsModule && code >= 1 && code <= 64) {
        // Sixteen doors share a number: code 20 gives v = 19, hence the number 2 and the letter D.
        int v = code - 1;
        std::snprintf(text, sizeof text, GetFormat(148, "%d %c"), v / 16 + 1, 'A' + v % 16);
        return text;
    }
    if (!ActiveNetRoom || !ActiveNetRoom->info) return nullptr;
    // Indexed by the code minus 250, so the order must stay north, south, east, west as in
    // GetDoorCodeFromName.
    static const char* const kSideFormats[] = {"%s (NORTE)", "%s (SUR)", "%s (ESTE)", "%s (OESTE)"};
    const RoomInfo& room = *ActiveNetRoom->info;
    for (BYTE i = 0; i < room.doorCount; ++i) {
        if (room.doors[i].doorCode != code) continue;
        const RoomInfo* destination = FindRoomInfo(room.doors[i].destMapId);
        if (!destination) {
            std::snprintf(text, sizeof text, " ");
            continue;
        }
        const char* name = destination->name ? destination->name : "";
        if (code >= 250 && code <= 253)
            std::snprintf(text, sizeof text, kSideFormats[code - 250], name);
        else
            std::snprintf(text, sizeof text, "%s", name);
        return text;
    }
    return nullptr;
}
