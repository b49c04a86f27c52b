// The rooms map from MAPINFO, the cache of visited rooms, door codes and the
// hover text that names where a door leads.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Camera.h"
#include "Orvane/String.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets.h"
#include "client/world/zone.h"
#include "client_fixture.h"
#include "hex_bytes.h"
#include "platform/cp1252.h"

namespace {

// Serialises a table to its unpacked wire form. The tests build on this in steps: Payload packs
// these bytes as the server's blob, and Leech hands the blob to the client's loader. The check is
// an EXPECT because an ASSERT can't be used in a function that returns a value.
std::vector<BYTE> TableBytes(const MapInfoTable& table) {
    std::vector<BYTE> out;
    EXPECT_EQ(WritePacket(table, out), PacketResult::Ok);
    return out;
}

std::vector<BYTE> Payload(const std::vector<BYTE>& unpacked) { return PackInfoBlob(unpacked.data(), unpacked.size()); }

// Two ordinary rooms joined by door 1, a side door to the north, and a cell.
MapInfoTable SampleMap() {
    // Details the tests rely on: the load names are in mixed case, room 1 has two "pn" doors of
    // which the first leads to 77, an id not in the table, and room 3 has neither a display name
    // nor doors.
    return {{
        {1, "Celda*norte*x", "celda_a", 1, {{2, "p1", 9}, {77, "pn", 0}, {2, "pn", 0}}},
        {2, "Pasillo", "Pasillo", 0, {{1, "P1", 0}}},
        {3, "", "celda_f", 0, {}},
    }};
}

class RoomsMapTest : public ClientFolderTest {
protected:
    void TearDown() override {
        // Cached rooms point at the map's records through info, so the cache goes before the map.
        FreeRoomBoxCache();
        FreeMapInfo();
        // These are globals, so a value left by the hover test would reach the next test.
        RoomIsCell = RoomIsModule = 0;
        ClientFolderTest::TearDown();
    }
    void LoadSampleTexts() {
        std::FILE* f = std::fopen(SAMPLE_TEXTS, "rb");
        ASSERT_NE(f, nullptr);
        std::string utf8;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) utf8.append(buffer, n);
        std::fclose(f);
        // The texts file is UTF-8, while the client works with Windows-1252 bytes, hence the
        // conversion before loading.
        LoadTexts(plat::Utf8ToCp1252(utf8));
    }
    static void Leech(const MapInfoTable& table) {
        std::vector<BYTE> payload = Payload(TableBytes(table));
        ASSERT_EQ(LeechMapInfoPacket(payload.data(), static_cast<DWORD>(payload.size())), 1);
    }
};

TEST(DoorCodesTest, NamesGiveCodes) {
    // The number ends up in one byte: 300 - 256 = 44, and -3 + 256 = 253, the same code as "Pon".
    // Case doesn't matter, blanks before the digits are skipped and letters after them are
    // ignored. Whatever isn't a door name gives 0, as does null.
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"p7", 7}, {"PN", 250}, {"ps", 251}, {"pE", 252}, {"Pon", 253}, {"puerta", 0}, {"start", 0},
        {"p", 0}, {"p300", 44}, {"p-3", 253}, {"p 12x", 12}, {"x7", 0}, {"", 0}, {nullptr, 0},
        {"p99999999999999999999", 255},  // wraps as the byte does, never overflows
    };
    for (const auto& c : cases) EXPECT_EQ(GetDoorCodeFromName(c.name), c.code) << (c.name ? c.name : "null");
}

TEST(DoorCodesTest, CodesGiveNamesThatGiveTheCodesBack) {
    const struct {
        int code;
        const char* name;
    } cases[] = {{250, "pn"}, {251, "ps"}, {252, "pe"}, {253, "po"}, {255, "start"}, {7, "p7"}, {0, "p0"}, {254, "p254"}};
    for (const auto& c : cases) {
        char* name = DoorNameFromCode(static_cast<BYTE>(c.code));
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name);
        // 255 becomes "start", which reads back as 0 (see the cases above), so it can't make the
        // round trip; 254 is left out as well.
        if (c.code != 255 && c.code != 254) {
            EXPECT_EQ(GetDoorCodeFromName(name), c.code);
        }
        // The name is a fresh string that the caller must free.
        StrFree(&name);
    }
}

TEST(DoorCodesTest, TheZonesCameraOfADoorIsFoundByItsName) {
    // Three cameras of the zone, then one of another zone on the same list.
    CAMERA cameras[4];
    const char* names[] = {"A", "PN", "p7", "p3"};
    // All four cameras are linked, but the zone below claims only three, so the search has to stop
    // by count and not at the end of the list.
    for (int i = 0; i < 4; ++i) {
        cameras[i].name = StrDup(names[i]);
        cameras[i].next = i < 3 ? &cameras[i + 1] : nullptr;
    }
    EXPECT_EQ(FindZoneCameraForDoorCode(7), nullptr);  // no zone
    ZONE zone;
    zone.firstCamera = cameras;
    zone.cameraCount = 3;
    CurZone = &zone;
    // The camera is named "PN" in capitals: the match is on the door code, not on the spelling.
    EXPECT_EQ(FindZoneCameraForDoorCode(250), &cameras[1]);
    EXPECT_EQ(FindZoneCameraForDoorCode(7), &cameras[2]);
    EXPECT_EQ(FindZoneCameraForDoorCode(3), nullptr);  // beyond the zone's own cameras
    EXPECT_EQ(FindZoneCameraForDoorCode(251), nullptr);
    // The zone and its cameras are locals, so the global pointer and the links are cleared before
    // they go out of scope.
    CurZone = nullptr;
    zone.firstCamera = nullptr;
    zone.cameraCount = 0;
    for (CAMERA& c : cameras) {
        StrFree(&c.name);
        c.next = nullptr;
    }
}

TEST(MapTableTest, TheTableOnTheWire) {
    const MapInfoTable table{{{1, "Celda A*norte", "CELDA_A", 0, {{2, "p1", 0}}}}};
    // Little-endian layout: a 16-bit room count, then per room a 32-bit id, the name and load name
    // each ending in NUL, a flag byte and a door count byte. Each door is a 32-bit destination, a
    // NUL-terminated dummy name and a value byte.
    const std::vector<BYTE> bytes = Hex(
        "01 00 01 00 00 00 43 65 6c 64 61 20 41 2a 6e 6f 72 74 65 00 43 45 4c 44 41 5f 41 00 00 01 02 00 00 00 70 31 00 00");
    EXPECT_EQ(ToHex(TableBytes(table)), ToHex(bytes));
    MapInfoTable read;
    ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), read), PacketResult::Ok);
    ASSERT_EQ(read.rooms.size(), 1u);
    EXPECT_STREQ(read.rooms[0].loadName, "CELDA_A");
    ASSERT_EQ(read.rooms[0].doors.size(), 1u);
    EXPECT_EQ(read.rooms[0].doors[0].destMapId, 2u);
    EXPECT_STREQ(read.rooms[0].doors[0].dummyName, "p1");
}

TEST_F(RoomsMapTest, RecordsKeepNamesSuffixesLoadNamesAndDoors) {
    Leech(SampleMap());
    ASSERT_EQ(RoomInfoCount, 3);
    const RoomInfo* cell = FindRoomInfo(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_STREQ(cell->name, "Celda");
    // The wire name "Celda*norte*x" is cut at its first star; the rest is upper-cased and keeps
    // its later star.
    EXPECT_STREQ(cell->suffix, "NORTE*X");
    EXPECT_STREQ(cell->loadName, "CELDA_A");
    EXPECT_EQ(cell->cellRoom, 1);
    EXPECT_EQ(cell->interfaceFlag, 1);
    ASSERT_EQ(cell->doorCount, 3);
    EXPECT_EQ(cell->doors[0].destMapId, 2u);
    EXPECT_STREQ(cell->doors[0].dummyName, "p1");
    EXPECT_EQ(cell->doors[0].value, 9);
    EXPECT_EQ(cell->doors[0].doorCode, 1);
    // The door code isn't sent: it is worked out from the dummy name, here "pn".
    EXPECT_EQ(cell->doors[1].doorCode, 250);

    RoomInfo* out = nullptr;
    EXPECT_STREQ(FindRoomInfoLoadName(2, &out), "PASILLO");
    EXPECT_EQ(out, FindRoomInfo(2));
    // A name without a star gets "*" as its suffix, not an empty string.
    EXPECT_STREQ(out->suffix, "*");
    EXPECT_EQ(out->cellRoom, 0);
    EXPECT_EQ(FindRoomInfo(3)->cellRoom, 0);  // CELDA_F is not one of the five cells
    EXPECT_EQ(FindRoomInfoLoadName(99, &out), nullptr);
    // A failed lookup also clears the out pointer, which still held room 2.
    EXPECT_EQ(out, nullptr);

    FreeMapInfo();
    EXPECT_EQ(RoomInfoTable, nullptr);
    EXPECT_EQ(RoomInfoCount, 0);
    EXPECT_EQ(FindRoomInfo(1), nullptr);
}

TEST_F(RoomsMapTest, ABadTableIsRefusedAndTheMapStays) {
    Leech(SampleMap());
    const std::vector<BYTE> good = TableBytes(SampleMap());
    std::vector<BYTE> trailing = good;
    trailing.push_back(0);
    const std::vector<BYTE> cases[] = {
        {good.begin(), good.end() - 1},  // short: the last door's value is missing
        trailing,                        // long
        Hex("ff ff 01 00 00 00"),         // 65535 rooms in six bytes
        Hex("01 00 01 00 00 00 61 00 62 00 00 05"),  // five doors, none there
        Hex("01 00 01 00 00 00 61 00 62"),           // load name without its NUL
        Hex("00"),                                   // not even the count
    };
    // Each of these is packed correctly, so the refusal has to come from reading the table, not
    // from unpacking it.
    for (const auto& unpacked : cases) {
        std::vector<BYTE> payload = Payload(unpacked);
        EXPECT_EQ(LeechMapInfoPacket(payload.data(), static_cast<DWORD>(payload.size())), 0) << ToHex(unpacked);
    }
    // The reverse case: a good table inside a damaged blob.
    std::vector<BYTE> corrupt = Payload(good);
    corrupt.back() ^= 0xFF;  // the stream's check word
    EXPECT_EQ(LeechMapInfoPacket(corrupt.data(), static_cast<DWORD>(corrupt.size())), 0);
    const std::vector<BYTE> emptyBlob = Hex("00 00 00 00 00 00 00 00");
    EXPECT_EQ(LeechMapInfoPacket(emptyBlob.data(), static_cast<DWORD>(emptyBlob.size())), 0);
    EXPECT_EQ(LeechMapInfoPacket(nullptr, 0), 0);
    // A refused table must leave the earlier records in place, so the old map can't be dropped
    // before the new one has been read in full.
    EXPECT_EQ(RoomInfoCount, 3);
    EXPECT_STREQ(FindRoomInfoLoadName(2, nullptr), "PASILLO");
}

TEST_F(RoomsMapTest, TheCacheIsAListWithItsTail) {
    Leech(SampleMap());
    NetRoom* a = CreateNetRoom(FindRoomInfo(1), 10);
    NetRoom* b = CreateNetRoom(FindRoomInfo(2), 20);
    // A room may be cached without a map record, and its id may have the top bit set.
    NetRoom* c = CreateNetRoom(nullptr, 0x80000005);
    EXPECT_EQ(NetRoomCount, 3u);
    EXPECT_EQ(a->isNew, 1);
    EXPECT_EQ(NetRoomCache->tail, c);
    EXPECT_EQ(FindNetRoom(20), b);
    EXPECT_EQ(FindNetRoom(0x80000005), c);
    EXPECT_EQ(FindNetRoom(30), nullptr);
    EXPECT_EQ(FindNetRoomByLoadName("pasillo"), b);
    // This search passes every cached room, including c, which has no record to take a load name
    // from.
    EXPECT_EQ(FindNetRoomByLoadName("nada"), nullptr);
    EXPECT_EQ(FindNetRoomByLoadName(nullptr), nullptr);

    b->varCount = 2;
    b->vars = new RoomVar[2]{{1, 2}, {3, 4}};
    // Removing the active room must also clear the global that points at it.
    ActiveNetRoom = c;
    RemoveNetRoom(c);  // the tail
    EXPECT_EQ(ActiveNetRoom, nullptr);
    EXPECT_EQ(NetRoomCache->tail, b);
    NetRoom* d = CreateNetRoom(FindRoomInfo(3), 40);
    EXPECT_EQ(b->next, d);
    RemoveNetRoom(a);  // the head: the next one becomes the head and keeps the tail
    EXPECT_EQ(NetRoomCache, b);
    // The tail pointer is kept in the head node, so removing the head has to hand it on to the new
    // head.
    EXPECT_EQ(NetRoomCache->tail, d);
    RemoveNetRoom(a = nullptr);  // not in the cache: nothing
    EXPECT_EQ(NetRoomCount, 2u);

    // A new map keeps the cached rooms on their records.
    Leech(SampleMap());
    // Loading a map replaces the records, so each cached room's info must be pointed at the new
    // record with its id.
    EXPECT_EQ(b->info, FindRoomInfo(2));
    EXPECT_EQ(d->info, FindRoomInfo(3));

    pNewRoom = d;
    FreeRoomBoxCache();
    EXPECT_EQ(NetRoomCache, nullptr);
    EXPECT_EQ(NetRoomCount, 0u);
    EXPECT_EQ(pNewRoom, nullptr);
}

TEST_F(RoomsMapTest, DoorHoverTextNamesTheRoomBehindIt) {
    LoadSampleTexts();
    Leech(SampleMap());
    ActiveNetRoom = CreateNetRoom(FindRoomInfo(1), 1);
    // In a module, numbered doors are cells, 16 to a floor: p17 gives (17 - 1) / 16 = 1, so floor
    // 2, remainder 0, cell A; p64 gives 63 / 16 = 3, floor 4, remainder 15, cell P. "(NORTE)"
    // comes from the door, as room 2 has no suffix of its own.
    const struct {
        BYTE cell, module;
        const char* door;
        const char* text;  // null: none
    } cases[] = {
        {0, 0, "p1", "Pasillo"},
        {0, 0, "pn", "Pasillo (NORTE)"},  // the first north door leads nowhere known: the next one
        {0, 0, "p2", nullptr},
        {0, 0, nullptr, nullptr},
        {0, 1, "p17", "Planta 2, celda A"},
        {0, 1, "p64", "Planta 4, celda P"},
        {0, 1, "p1", "Planta 1, celda A"},
        {0, 1, "pn", "Pasillo (NORTE)"},  // a module's side door is an ordinary door
        {1, 0, "p1", "Al módulo este del bloque 3"},
    };
    RoomModule = 2;
    // Blocks count from 0 here and from 1 in the text, so 2 is shown as "bloque 3".
    RoomBlock = 2;
    for (const auto& c : cases) {
        RoomIsCell = c.cell;
        RoomIsModule = c.module;
        const char* text = GetBoxNameWithDirection(c.door);
        if (!c.text) {
            EXPECT_EQ(text, nullptr) << c.door;
            continue;
        }
        ASSERT_NE(text, nullptr) << c.door;
        EXPECT_STREQ(text, c.text) << c.door;
    }
    // Without a current room an ordinary door names nothing.
    RoomIsCell = RoomIsModule = 0;
    ActiveNetRoom = nullptr;
    EXPECT_EQ(GetBoxNameWithDirection("p1"), nullptr);
}

}  // namespace
