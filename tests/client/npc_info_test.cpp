// NPC types read from BOTSINFO tables made by the packet writer (indexes,
// model names, entry counts over 255, cut tables), their model sets, and the
// room's mob list of ROOMEXTRADATA.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/String.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets/PacketIO.h"

namespace {

struct NPCSpec {
    WORD aspect = 500;
    WORD model = 0;
    WORD name = 0;
    DWORD levelValue = 0x1207;  // level 7 in the low byte
    WORD entries = 2;
    int entryCount = -1;
};

std::vector<BYTE> Table(const std::vector<const char*>& models, const std::vector<const char*>& names,
                        const std::vector<NPCSpec>& npcs, long count = -1) {
    PacketWriter w;
    w.u16(static_cast<WORD>(models.size()));
    for (const char* m : models) w.netString(m);
    w.u16(static_cast<WORD>(names.size()));
    for (const char* n : names) w.netString(n);
    w.u32(static_cast<DWORD>(count >= 0 ? count : static_cast<long>(npcs.size())));
    for (const NPCSpec& n : npcs) {
        w.u16(n.aspect); w.u16(n.model); w.u16(n.name);
        w.u8(59);
        for (int k = 0; k < 7; ++k) w.u32(k == 5 ? n.levelValue : 16 + 4 * k);
        w.u8(3);
        w.u16(static_cast<WORD>(n.entryCount >= 0 ? n.entryCount : n.entries));
        for (WORD k = 0; k < n.entries; ++k) { w.u16(k); w.u8(static_cast<BYTE>(k)); w.u8(0xee); }
        w.u16(52); w.u16(1234); w.u16(56); w.u8(58); w.u16(60);
    }
    return w.bytesOut();
}

struct NPCTables : ::testing::Test {
    ~NPCTables() override {
        FreeNPCTypes();
        FreeBotModels();
    }
};

TEST_F(NPCTables, TypesAreReadAndLinkedToTheirModelSetsIgnoringCase) {
    NPCSpec wolf{500, 1, 0};
    NPCSpec guard{501, 0, 1};
    guard.entries = 300;  // more than a byte holds
    NPCSpec twin{502, 2, 1};
    const std::vector<BYTE> bytes = Table({"Guardia", "lobo", "LOBO"}, {"Lobo gris", "Guardia"}, {wolf, guard, twin});
    ASSERT_EQ(LeechNPCInfoPacket(bytes.data(), static_cast<DWORD>(bytes.size())), 1);
    ASSERT_EQ(NPCTypeCount, 3u);
    EXPECT_EQ(BotModelSetCount, 3u);
    EXPECT_EQ(GetNPCIndex(501), 1);
    EXPECT_EQ(GetNPCIndex(499), 0xffff);
    NPCInfo* info = GetNPCInfo(GetNPCIndex(500));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "Lobo gris");
    EXPECT_EQ(info->level, 7);
    EXPECT_EQ(info->aggression, 3);
    const NPCType* t = GetNPCType(info);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->modelName, "lobo");
    EXPECT_EQ(t->modelSet, &BotModelSets[2]);  // "lobo" and "LOBO" both match: the last
    EXPECT_EQ(t->pacifyingObject, 1234);
    EXPECT_EQ(t->value60, 60);
    EXPECT_EQ(GetNPCType(GetNPCInfo(1))->entryCount, 300);
    EXPECT_EQ(GetNPCType(GetNPCInfo(1))->entries[299].word, 299);
    EXPECT_EQ(GetNPCType(GetNPCInfo(1))->modelSet, &BotModelSets[0]);
    EXPECT_EQ(GetNPCInfo(3), nullptr);
    EXPECT_EQ(GetNPCInfo(0xffff), nullptr);
    // An empty table replaces it.
    const std::vector<BYTE> none = Table({}, {}, {});
    ASSERT_EQ(LeechNPCInfoPacket(none.data(), static_cast<DWORD>(none.size())), 1);
    EXPECT_EQ(NPCTypeCount, 0u);
    EXPECT_EQ(GetNPCIndex(500), 0xffff);
}

TEST_F(NPCTables, BadTablesAreRefused) {
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        NPCInfoResult result;
    };
    const NPCSpec ok{};
    NPCSpec longEntries;
    longEntries.entryCount = 0xffff;
    const Case cases[] = {
        {"model index past the models", Table({"lobo"}, {"Lobo"}, {ok, NPCSpec{1, 1, 0}}), NPCInfoResult::BadModelIndex},
        {"name index past the names", Table({"lobo"}, {"Lobo"}, {NPCSpec{1, 0, 1}}), NPCInfoResult::BadNameIndex},
        {"a model without name", Table({"lobo", nullptr}, {"Lobo"}, {ok}), NPCInfoResult::BadModelName},
        {"a model leaving the bots folder", Table({"..\\..\\x"}, {"Lobo"}, {ok}), NPCInfoResult::BadModelName},
        {"a model with a drive", Table({"C:lobo"}, {"Lobo"}, {ok}), NPCInfoResult::BadModelName},
        {"more records than the table holds", Table({"lobo"}, {"Lobo"}, {ok}, 0x10000000), NPCInfoResult::Malformed},
        {"entries past the end", Table({"lobo"}, {"Lobo"}, {longEntries}), NPCInfoResult::Malformed},
    };
    for (const Case& c : cases) {
        NPCType* types = reinterpret_cast<NPCType*>(1);
        DWORD count = 9;
        char** models = nullptr;
        WORD modelCount = 9;
        NPCInfoReport report{};
        EXPECT_EQ(ReadNPCInfo(c.bytes.data(), c.bytes.size(), &types, &count, &models, &modelCount, &report), c.result)
            << c.what;
        EXPECT_EQ(types, nullptr) << c.what;
        EXPECT_EQ(count, 0u) << c.what;
        EXPECT_EQ(models, nullptr) << c.what;
    }
    std::vector<BYTE> bytes = Table({"lobo"}, {"Lobo"}, {ok, ok});
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        NPCType* types = nullptr;
        DWORD count = 0;
        char** models = nullptr;
        WORD modelCount = 0;
        NPCInfoReport report{};
        EXPECT_EQ(ReadNPCInfo(bytes.data(), n, &types, &count, &models, &modelCount, &report), NPCInfoResult::Malformed)
            << n;
    }
    bytes.push_back(0);
    EXPECT_EQ(LeechNPCInfoPacket(bytes.data(), static_cast<DWORD>(bytes.size())), 0);  // the game ends on 0
}

TEST_F(NPCTables, BadIndexesAndModelNamesEndTheGame) {
    const std::vector<BYTE> model = Table({"lobo"}, {"Lobo"}, {NPCSpec{1, 4, 0}});
    EXPECT_EXIT(LeechNPCInfoPacket(model.data(), static_cast<DWORD>(model.size())), ::testing::ExitedWithCode(1),
                "ABORT!.*NPCmodelID overflowed");
    const std::vector<BYTE> name = Table({"lobo"}, {"Lobo"}, {NPCSpec{1, 0, 4}});
    EXPECT_EXIT(LeechNPCInfoPacket(name.data(), static_cast<DWORD>(name.size())), ::testing::ExitedWithCode(1),
                "ABORT!.*NPCnameID overflowed");
    const std::vector<BYTE> unnamed = Table({nullptr}, {"Lobo"}, {});
    EXPECT_EXIT(LeechNPCInfoPacket(unnamed.data(), static_cast<DWORD>(unnamed.size())), ::testing::ExitedWithCode(1),
                "ABORT!.*NULL modelname\\[0\\]");
}

std::vector<BYTE> Mobs(const std::vector<MobRecord>& mobs, int count = -1) {
    PacketWriter w;
    w.u16(static_cast<WORD>(count >= 0 ? count : static_cast<int>(mobs.size())));
    for (const MobRecord& m : mobs) {
        w.u32(m.mobId); w.u16(m.aspectId); w.u16(m.actionId); w.u8(m.statusByte); w.u8(0); w.u8(m.botStatus);
        for (float v : m.position) w.f32(v);
        w.f32(m.heading); w.u32(m.uniqueSupplyId); w.u16(m.supplyId);
    }
    return w.bytesOut();
}

TEST(RoomMobs, ListsAreReadWhenTheirCountMatches) {
    const MobRecord wolf{70, 500, 3, 1, 24, {1.5f, 2, 3}, 90, 8000, 12};
    const MobRecord rat{71, 9, 0, 0, 0, {0, 0, 0}, 0, 0, 0};
    std::vector<MobRecord> read;
    std::vector<BYTE> bytes = Mobs({wolf, rat});
    ASSERT_EQ(bytes.size(), 2 + 2 * kMobRecordSize);
    ASSERT_TRUE(ReadRoomExtraData(bytes.data(), bytes.size(), &read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].mobId, 70u);
    EXPECT_EQ(read[0].botStatus, 24);
    EXPECT_EQ(read[0].position[0], 1.5f);
    EXPECT_EQ(read[0].heading, 90.0f);
    EXPECT_EQ(read[0].uniqueSupplyId, 8000u);
    EXPECT_EQ(read[0].supplyId, 12);
    EXPECT_EQ(read[1].aspectId, 9);
    const std::vector<std::vector<BYTE>> bad = {
        {}, {1}, Mobs({wolf}, 2), Mobs({wolf, rat}, 1), Mobs({wolf}, 0xffff),
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(ReadRoomExtraData(b.data(), b.size(), &read)) << b.size();
        EXPECT_TRUE(read.empty());
    }
    std::vector<BYTE> cut = Mobs({wolf});
    cut.pop_back();
    EXPECT_FALSE(ReadRoomExtraData(cut.data(), cut.size(), &read));
    const std::vector<BYTE> none = Mobs({});
    EXPECT_TRUE(ReadRoomExtraData(none.data(), none.size(), &read));
    NetMsg_RoomExtraData(1, bytes.data(), static_cast<DWORD>(bytes.size()));  // unknown aspect ids: logged
    NetMsg_RoomExtraData(1, cut.data(), static_cast<DWORD>(cut.size()));
}

}  // namespace
