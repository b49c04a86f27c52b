// The object-type table from OBJECTSINFO: its wire record, the table indexed
// by id, and the records that end the game.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/net/GameNetworkPackets.h"
#include "client_fixture.h"
#include "hex_bytes.h"

namespace {

// Value-initialising zeroes the fields a test does not set, so such a record has no modifiers and
// a price of 0.
ObjectTypeRecord Record(WORD id, const char* name, WORD graphic) {
    ObjectTypeRecord r{};
    r.id = id;
    r.name = name;
    r.graphic = graphic;
    return r;
}

std::vector<BYTE> Bytes(const ObjectsInfoData& info) {
    std::vector<BYTE> out;
    EXPECT_EQ(WritePacket(info, out), PacketResult::Ok);
    return out;
}

struct Table {
    // Members are initialised in the order declared. entries, count and report must stay above
    // result, since result's initialiser runs the build that writes to them; placed below it,
    // their own initialisers would run afterwards and wipe the table pointer and count.
    ObjectInfoEntry* entries = nullptr;
    WORD count = 0;
    ObjectTypesReport report;
    ObjectTypesResult result;
    explicit Table(const std::vector<BYTE>& bytes)
        : result(BuildObjectTypes(bytes.data(), bytes.size(), &entries, &count, &report)) {}
    // Frees what the build handed over, also when an ASSERT leaves the test early. A Table owns
    // its entries, so keep it as a local: a copy would free them a second time.
    ~Table() { FreeObjectTypes(entries, count); }
};

TEST(ObjectTypesTest, ARecordOnTheWire) {
    ObjectTypeRecord r = Record(0x0102, "Daga", 1);
    r.objectClass = 1;
    r.requiredLevel = 2;
    r.actionCost = 3;
    r.kind = 4;
    r.value = 0xFFFFFFFB;  // -5
    r.basePrice = 300;
    r.byte36 = 0x36;
    r.ammunitionId = 7;
    r.value40 = 1000;
    r.value42 = 0x42;
    r.flags = 3;
    r.allowedClasses = 0x8001;
    r.byte45 = 0x45;
    r.byte44 = 0x44;
    r.modifiers = {{9, 10}};
    // Replaces the 1 given above. Index 1 is the nameless graphic, while index 2 picks "b", hence
    // the bytes 02 00 after the name and the image name b.PCX.
    r.graphic = 2;
    const ObjectsInfoData info{{{"a"}, {nullptr}, {"b"}}, {r}};
    // Numbers are little-endian: 300 is 0x12C, sent as 2c 01 00 00. A string's length byte counts
    // its NUL, so "Daga" has 05, and a missing name is a lone 00. byte45 goes out before byte44.
    const std::string expected =
        "03 00 02 61 00 00 02 62 00 "           // three graphics: "a", none, "b"
        "01 00 00 00 "                          // one record
        "02 01 05 44 61 67 61 00 02 00 "        // id, name, graphic
        "01 02 03 04 fb ff ff ff 2c 01 00 00 "  // class, level, cost, kind, value, price
        "36 07 00 e8 03 42 00 03 01 80 45 44 "  // byte 36, ammunition, 40, 42, flags, classes, 45, 44
        "01 09 0a 00 00 00";                    // one modifier
    EXPECT_EQ(ToHex(Bytes(info)), ToHex(Hex(expected)));

    Table t(Bytes(info));
    ASSERT_EQ(t.result, ObjectTypesResult::Ok);
    // The count is the highest id plus one, so that 0x0102 itself is a valid index.
    ASSERT_EQ(t.count, 0x0103);
    const ObjectInfoEntry& e = t.entries[0x0102];
    EXPECT_EQ(e.id, 0x0102);
    EXPECT_STREQ(e.name, "Daga");
    EXPECT_STREQ(e.imageName, "b.PCX");
    EXPECT_EQ(static_cast<std::int32_t>(e.value), -5);
    EXPECT_EQ(e.allowedClasses, 0x8001);
    EXPECT_EQ(e.modifiers[0].amount, 10u);
}

TEST(ObjectTypesTest, TheTableIsIndexedByIdUpToTheHighest) {
    ObjectTypeRecord five = Record(5, "Pocion", 2);
    // Seven modifiers, two more than an entry keeps: amounts 11 to 15 survive, and 16 and 17 are
    // dropped without the table being refused.
    five.modifiers = {{1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}, {6, 16}, {7, 17}};
    ObjectTypeRecord first = Record(900, "Primera", 0);
    ObjectTypeRecord later = Record(900, "Segunda", 2);
    later.basePrice = 77;
    const ObjectsInfoData info{{{"espada"}, {nullptr}, {"pocion"}}, {Record(1, "Espada", 0), five, first, later}};
    Table t(Bytes(info));
    ASSERT_EQ(t.result, ObjectTypesResult::Ok);
    // Counts the records read, not the entries filled: ids 1, 5 and 900 twice make four records
    // but three entries.
    EXPECT_EQ(t.report.records, 4u);
    ASSERT_EQ(t.count, 901);
    for (WORD id : {0, 2, 3, 4, 6, 899}) {
        EXPECT_EQ(t.entries[id].name, nullptr) << id;
        EXPECT_EQ(t.entries[id].id, 0) << id;
    }
    EXPECT_STREQ(t.entries[1].imageName, "espada.PCX");
    EXPECT_STREQ(t.entries[5].imageName, "pocion.PCX");
    EXPECT_EQ(t.entries[5].modifiers[4].amount, 15u) << "the first five modifiers are kept";
    EXPECT_EQ(t.entries[5].modifiers[0].kind, 1);
    EXPECT_STREQ(t.entries[900].name, "Segunda") << "the later record fills the entry";
    EXPECT_EQ(t.entries[900].basePrice, 77u);
}

TEST(ObjectTypesTest, BadTablesAreRefusedAndKeepNothing) {
    const std::vector<ObjectGraphicName> graphics = {{"a"}, {nullptr}};
    std::vector<BYTE> noNul = Bytes({graphics, {Record(3, "x", 0)}});
    // After the NUL come 27 bytes: graphic 2, four single bytes, value and price 8, then 12 from
    // byte36 to byte44 and the modifier count 1. The NUL is therefore 28 from the end.
    noNul[noNul.size() - 28] = 'y';  // the name's NUL
    std::vector<BYTE> hugeCount = Bytes({graphics, {}});
    hugeCount[hugeCount.size() - 1] = 0x10;  // 2^28 records
    std::vector<BYTE> cut = Bytes({graphics, {Record(3, "x", 0)}});
    cut.pop_back();
    std::vector<BYTE> longer = Bytes({graphics, {Record(3, "x", 0)}});
    longer.push_back(0);
    // Id 65535 cannot be written, so its bytes are patched in (after the
    // graphics' 6 bytes and the count's 4).
    std::vector<BYTE> id65535 = Bytes({graphics, {Record(1, "a", 0)}});
    id65535[10] = 0xFF;
    id65535[11] = 0xFF;
    // packet stays Ok when the bytes parse and it is their content that is refused. id names the
    // record with the bad graphic and is 0 in the other cases.
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        ObjectTypesResult result;
        PacketResult packet;
        WORD id;
    };
    const Case cases[] = {
        {"no records", Bytes({graphics, {}}), ObjectTypesResult::NoRecords, PacketResult::Ok, 0},
        {"graphic without a name", Bytes({graphics, {Record(1, "a", 0), Record(7, "Espada", 1)}}),
         ObjectTypesResult::BadGraphic, PacketResult::Ok, 7},
        {"graphic index past the names", Bytes({graphics, {Record(8, "b", 2)}}), ObjectTypesResult::BadGraphic,
         PacketResult::Ok, 8},
        {"id 65535", id65535, ObjectTypesResult::Malformed, PacketResult::BadValue, 0},
        {"name without its NUL", noNul, ObjectTypesResult::Malformed, PacketResult::NoNul, 0},
        {"more records than bytes", hugeCount, ObjectTypesResult::Malformed, PacketResult::BadCount, 0},
        {"record cut", cut, ObjectTypesResult::Malformed, PacketResult::Short, 0},
        {"bytes after the last record", longer, ObjectTypesResult::Malformed, PacketResult::Long, 0},
        {"nothing", {}, ObjectTypesResult::Malformed, PacketResult::Short, 0},
    };
    for (const Case& c : cases) {
        Table t(c.bytes);
        EXPECT_EQ(t.result, c.result) << c.name;
        EXPECT_EQ(t.report.packet, c.packet) << c.name << ": " << PacketResultName(t.report.packet);
        EXPECT_EQ(t.entries, nullptr) << c.name;
        EXPECT_EQ(t.count, 0) << c.name;
        EXPECT_EQ(t.report.id, c.id) << c.name;
    }

    // Ok alone does not promise a table, so a user of the result has to allow for null entries.
    Table zero(Bytes({graphics, {Record(0, "cero", 0)}}));
    EXPECT_EQ(zero.result, ObjectTypesResult::Ok) << "a highest id of 0 builds no table";
    EXPECT_EQ(zero.entries, nullptr);
}

using ObjectTypesGameTest = ClientFolderTest;

TEST_F(ObjectTypesGameTest, TheLeechFillsTheGlobalTableAndABadOneEndsTheGame) {
    const ObjectsInfoData good{{{"oro"}}, {Record(1, "Oro", 0), Record(3, "Plata", 0)}};
    // The two calls to Bytes make two equal temporaries, both alive until the leech returns. The
    // name read afterwards has to be the table's own copy.
    LeechObjectsInfoPacket(Bytes(good).data(), Bytes(good).size());
    ASSERT_EQ(ObjectInfoCount, 4);
    EXPECT_STREQ(ObjectInfo[3].name, "Plata");
    LeechObjectsInfoPacket(Bytes(good).data(), Bytes(good).size());
    EXPECT_EQ(ObjectInfoCount, 4) << "a second table replaces the first";
    FreeObjectTypeList();
    EXPECT_EQ(ObjectInfo, nullptr);
    EXPECT_EQ(ObjectInfoCount, 0);

    const ObjectsInfoData bad{{{"oro"}, {nullptr}}, {Record(7, "Espada", 1)}};
    const std::vector<BYTE> bytes = Bytes(bad);
    // The call runs in a child process, which must exit with code 1 and print the message to
    // stderr. The pattern is a regular expression, so the brackets are escaped.
    EXPECT_EXIT(LeechObjectsInfoPacket(bytes.data(), bytes.size()), ::testing::ExitedWithCode(1),
                "NULL gfxname for objectID \\[7\\] <Espada>");
}

}  // namespace
