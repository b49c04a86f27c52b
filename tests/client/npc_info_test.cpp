// NPC types read from BOTSINFO tables made by the packet writer (indexes,
// model names, entry counts over 255, cut tables), their model sets, and the
// room's mob list of ROOMEXTRADATA. Then the entities of the room's mobs and
// vendors, cloned from the sample model sets "Lobo" and "Tendero" on the test
// clock: where they stand, corpses lying dead or falling, the loading
// progress, and actors left without entity.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/ChatWindow.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "engine3D/Detail.h"
#include "platform/testing.h"
#include "platform/rand.h"
#include "character_data.h"
#include "game_room.h"
#include "room_fixture.h"

namespace {

// The tests write server packets byte by byte, hand them to the client's readers and check the
// types, actors and entities that result. NPCSpec describes one record for Table, while Mobs does
// the same for the room's mob list. The table must be loaded before mobs or vendors are added,
// because they find their type by aspect id at that moment. CreateVendorNPCs then turns actors
// without a figure into entities. Types, actors, entities and the clock are global, so the
// fixtures release them after each test, actors ahead of the types they point at.
struct NPCSpec {
    WORD aspect = 500;
    WORD model = 0;
    WORD name = 0;
    DWORD levelValue = 0x1207;  // level 7 in the low byte
    WORD entries = 2;
    // The entry count written into the record. -1 writes the true number; another value makes the
    // count disagree with the entries that follow, as 0xffff does in the refused tables.
    int entryCount = -1;
};

// Writes the models, the names and then the records, each group behind its own count. A count of 0
// or more replaces the true number of records, which lets a test announce more than it sends. A
// record takes 47 bytes plus 4 for each entry, so 55 with the default two.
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
        // Seven values in a row: 16, 20, 24, 28, 32, then the level value in place of 36, then 40.
        // As they differ, a reader that is off by one field gets a wrong level.
        for (int k = 0; k < 7; ++k) w.u32(k == 5 ? n.levelValue : 16 + 4 * k);
        w.u8(3);
        w.u16(static_cast<WORD>(n.entryCount >= 0 ? n.entryCount : n.entries));
        // The entry's word holds its own index, so a test can check the last of 300 entries by its
        // value, 299. The byte beside it wraps past 255: for 299 it is 43.
        for (WORD k = 0; k < n.entries; ++k) { w.u16(k); w.u8(static_cast<BYTE>(k)); w.u8(0xee); }
        // The tail of the record. The first value is read back as the service (52), the second as
        // the pacifying object (1234) and the last as value60 (60).
        w.u16(52); w.u16(1234); w.u16(56); w.u8(58); w.u16(60);
    }
    return w.bytesOut();
}

struct NPCTables : ::testing::Test {
    // The types go before the model sets, since a type keeps a pointer into that array. Both calls
    // must also cope with nothing loaded, which is the state after a refused table.
    ~NPCTables() override {
        FreeNPCTypes();
        FreeBotModels();
    }
};

TEST_F(NPCTables, TypesAreReadAndLinkedToTheirModelSetsIgnoringCase) {
    // The three numbers are the aspect id, the index into the models and the index into the names,
    // so the wolf uses model 1, "lobo", and name 0, "Lobo gris".
    NPCSpec wolf{500, 1, 0};
    NPCSpec guard{501, 0, 1};
    guard.entries = 300;  // more than a byte holds
    NPCSpec twin{502, 2, 1};
    const std::vector<BYTE> bytes = Table({"Guardia", "lobo", "LOBO"}, {"Lobo gris", "Guardia"}, {wolf, guard, twin});
    ASSERT_EQ(LeechNPCInfoPacket(bytes.data(), static_cast<DWORD>(bytes.size())), 1);
    ASSERT_EQ(NPCTypeCount, 3u);
    EXPECT_EQ(BotModelSetCount, 3u);
    EXPECT_EQ(GetNPCIndex(501), 1);
    // An unknown aspect id gives 0xffff, and GetNPCInfo turns that index into null. The two calls
    // can therefore be chained with one null check at the end.
    EXPECT_EQ(GetNPCIndex(499), 0xffff);
    NPCInfo* info = GetNPCInfo(GetNPCIndex(500));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "Lobo gris");
    EXPECT_EQ(info->level, 7);
    EXPECT_EQ(info->aggression, 3);
    EXPECT_EQ(info->service, 52) << "the service the NPC offers, the u16 after its entries";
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
    // A valid table without records is a success and still replaces the old one: the aspect ids
    // known before are no longer found.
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
    // Announces 65535 entries while two follow, so the reader has to check the count against the
    // bytes that are left.
    longEntries.entryCount = 0xffff;
    // Each row breaks one rule in a table that is otherwise well formed. In the first a good
    // record stands ahead of the bad one, so checking the first record alone would not pass. Model
    // names with a path or a drive are refused because they name a folder to load from.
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
        // The outputs start with values that cannot be right, which shows that a refused table
        // resets them and does not merely leave them alone.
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
    // Cuts a good table of two records at each length from zero up to one byte short. No cut may
    // pass for a shorter table, not even one that falls exactly between the two records.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        NPCType* types = nullptr;
        DWORD count = 0;
        char** models = nullptr;
        WORD modelCount = 0;
        NPCInfoReport report{};
        EXPECT_EQ(ReadNPCInfo(bytes.data(), n, &types, &count, &models, &modelCount, &report), NPCInfoResult::Malformed)
            << n;
    }
    // One byte too many is refused as well: the table must end exactly where the packet does.
    bytes.push_back(0);
    EXPECT_EQ(LeechNPCInfoPacket(bytes.data(), static_cast<DWORD>(bytes.size())), 0);  // the game ends on 0
}

TEST_F(NPCTables, BadIndexesAndModelNamesEndTheGame) {
    // Model index 4 in a table with one model. ReadNPCInfo reports such an index as a result, but
    // LeechNPCInfoPacket ends the process with exit code 1; for the surplus byte in the test above
    // it returns 0.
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

// Writes the room's mob list: a 16-bit count and records of 33 bytes, three coordinates included.
// Two mobs thus make 68 bytes. A count of 0 or more overrides the true number, as in Table.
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
    // No bytes at all, half a count, and counts above and below the records that follow. Too few
    // records and too many are refused alike.
    const std::vector<std::vector<BYTE>> bad = {
        {}, {1}, Mobs({wolf}, 2), Mobs({wolf, rat}, 1), Mobs({wolf}, 0xffff),
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(ReadRoomExtraData(b.data(), b.size(), &read)) << b.size();
        // The vector still held the two mobs of the good list, so a failed read has to empty it.
        EXPECT_TRUE(read.empty());
    }
    std::vector<BYTE> cut = Mobs({wolf});
    cut.pop_back();
    EXPECT_FALSE(ReadRoomExtraData(cut.data(), cut.size(), &read));
    const std::vector<BYTE> none = Mobs({});
    // A list of zero mobs is valid, unlike a packet of zero bytes.
    EXPECT_TRUE(ReadRoomExtraData(none.data(), none.size(), &read));
    NetMsg_RoomExtraData(1, bytes.data(), static_cast<DWORD>(bytes.size()));  // unknown aspect ids: logged
    NetMsg_RoomExtraData(1, cut.data(), static_cast<DWORD>(cut.size()));
    // No NPC types are loaded here, yet both mobs become actors. The cut list after them changes
    // nothing: it has to be refused before the mobs of the former list are touched.
    EXPECT_EQ(PlayerComCount, 2);
    ASSERT_NE(GetMobPlayerCom(70), nullptr);
    EXPECT_EQ(GetMobPlayerCom(70)->mob->x, 1.5f) << "the mob keeps its place";
    EXPECT_EQ(GetMobPlayerCom(70)->mob->heading, 90.0f);
    RemoveAllPlayerComs();
}

TEST_F(NPCTables, AMissingHeadEndsTheGame) {
    // The sample's second chat bot has no head; no model set is loaded here at all.
    const std::vector<BYTE> bytes = Table({"ChatB1"}, {"charlatan"}, {NPCSpec{}});
    // The table is accepted although no model set matches its name. The failure comes later, when
    // a head is asked for.
    ASSERT_EQ(LeechNPCInfoPacket(bytes.data(), static_cast<DWORD>(bytes.size())), 1);
    auto* mob = new MobData;
    mob->info = GetNPCInfo(0);
    // The death test runs in a child process, so this actor survives in the parent and has to be
    // removed there afterwards.
    PlayerCom* actor = AddPlayerCom(nullptr, PLAYERCOM_MOB, mob);
    EXPECT_EXIT(CreateHeadModel(actor), ::testing::ExitedWithCode(1), "ABORT!.*Can't create head model for\n");
    RemoveAllPlayerComs();
}

// ---- Entities of the room's mobs and vendors ----

constexpr DWORD kSession = 9, kOwnId = 1;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Kept outside the fixture because the loading-screen hook is a plain function pointer, and a
// lambda that captures the fixture does not convert to one.
std::vector<std::pair<int, int>> Screens;  // (progress, present) of each loading screen drawn

class NPCEntitiesTest : public RoomTest {
protected:
    // The order matters: the sample's files must be in place before the table, which links its
    // types to model sets, and the table before the mobs and vendors. The test clock and the fixed
    // random seed make animation times and a corpse's random direction repeatable.
    void SetUp() override {
        RoomTest::SetUp();
        ASSERT_TRUE(InstallCharacterFiles(session_->folder().game()));
        BrenmoorWorld.materialLibrary = MemNew<MATLIB>("npc_info_test", __LINE__);
        ActiveWorld = &BrenmoorWorld;
        render_->world = &BrenmoorWorld;
        CurrentRender = render_.get();
        plat::SetTestClock(1000);
        GetTimer();
        plat::srand(1);
        DebugLogFlag = 1;
        // The sample's NPC types: the grey wolf (a mob) and Aldo the shopkeeper.
        const std::vector<BYTE> bytes =
            Table({"Lobo", "Tendero"}, {"lobo gris", "tendero Aldo"}, {NPCSpec{500, 0, 0, 3}, NPCSpec{501, 1, 1}});
        // After this aspect 500 is the wolf and aspect 501 the shopkeeper, the two ids the tests
        // below give to mobs and vendors. Other ids, such as 999, have no type.
        ASSERT_EQ(LeechNPCInfoPacket(bytes.data(), static_cast<DWORD>(bytes.size())), 1);
        game_room::Connect(kSession, kOwnId);
        OwnPlayerId = kOwnId;
        NetState = NETSTATE_NORMAL;
        ClientEntity = game_room::NewEntity();
        ClientPlayerCom = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
        Screens.clear();
        NPCLoadingScreen = [](int progress, int present) { Screens.push_back({progress, present}); };
        FirstRoomFlag = 0;
        SetLoadingProgressTotal(6);
        LoadingStep = 3;
        ConsoleOpen = 0;
        // The result is dropped on purpose: the call moves the reading position past the lines of
        // the set-up, so a test sees just its own.
        NewLog();
    }

    // The actors are cleared while the types, model sets and world they refer to still exist. The
    // active world and the renderer's world return to the base fixture's before that fixture is
    // taken down.
    void TearDown() override {
        game_room::Clear();
        ClientEntity = nullptr;
        ClientPlayerCom = nullptr;
        NPCLoadingScreen = saved_;
        FreeNPCTypes();
        FreeBotModels();
        FreeAngleTable();
        BrenmoorWorld.Delete();
        ActiveWorld = world_.get();
        render_->world = world_.get();
        DebugLogFlag = 0;
        NetState = NETSTATE_NONE;
        plat::UseRealClock();
        RoomTest::TearDown();
    }

    static void RoomMobs(const std::vector<MobRecord>& mobs) {
        const std::vector<BYTE> bytes = Mobs(mobs);
        NetMsg_RoomExtraData(1, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    // A vendor of the room block, as the room loading leaves it.
    static PlayerCom* Vendor(WORD id, WORD aspect, float x, float z, float heading, BYTE status) {
        auto* v = new VendorData;
        // Twelve characters and the closing zero make 13 bytes, so a longer name needs a larger
        // block.
        v->name = static_cast<char*>(std::malloc(13));
        std::strcpy(v->name, "tendero Aldo");
        v->vendorId = id;
        v->aspectId = aspect;
        // An unknown aspect passes index 0xffff on and leaves the vendor with a null type. The
        // actor is still added; the refusal comes in CreateVendorNPCs.
        v->info = GetNPCInfo(GetNPCIndex(aspect));
        v->x = x, v->z = z, v->heading = heading;
        v->status = status;
        v->supplyId = 2;
        v->uniqueSupplyId = 2002;
        return AddPlayerCom(nullptr, PLAYERCOM_VENDOR, v);
    }
    // One frame of the test clock: every entity's animation steps.
    static void Frame(DWORD ms) {
        plat::AdvanceTestClock(ms);
        ++FrameState.frameStamp;
        GetTimer();
        for (ENTITY* e = EntityList.head; e; e = e->next)
            if (e->model) {
                UpdateEntityAnimationState(e);
                UpdateAnimation(*e->model->animState);
            }
    }
    // Follows entity, model and animation state without a check, so it may be used only on an
    // actor that has its figure.
    static AnimState& Anim(const PlayerCom* a) { return *a->entity->model->animState; }
    static ANIMATION* SlashDeath(const PlayerCom* a) { return a->entity->animSet[ANIM_SLASH_DEATH]; }
    static float Heading(const PlayerCom* a) { return a->entity->model->angles.y; }
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }

    // Takes the hook's value when the fixture is constructed, before SetUp replaces it, so
    // TearDown can put it back.
    void (*saved_)(int, int) = NPCLoadingScreen;
    std::size_t logSeen_ = 0;
};

TEST_F(NPCEntitiesTest, MobsAndVendorsStandWhereTheRoomPutsThemAndCorpsesLieDead) {
    // The fifth number of a mob is its bot status. The 24 of mob 7002 makes it a corpse, while the
    // other two stand.
    RoomMobs({{7001, 500, 0, 0, 0, {10, 0, -20}, 90, 3003, 3},
              {7002, 500, 0, 0, 24, {-60, 0, 30}, 45, 3004, 3},
              {7003, 500, 0, 0, 0, {0, 0, 0}, 270, 0, 0}});
    PlayerCom* idle = Vendor(1, 501, -30, 40, 180, 0);
    PlayerCom* sitting = Vendor(2, 501, 30, 40, 360, Status_SIT);
    CreateVendorNPCs();
    const std::string log = NewLog();
    struct Case {
        PlayerCom* actor;
        float x, z, heading;  // heading in radians; < 0: any (a corpse lies in a random direction)
        int status;
        bool dead;  // the slashing death held at frame 80
    };
    const float kPi = 3.14159265f;
    // Headings arrive in degrees and are kept in radians: 90 becomes pi / 2 and 270 becomes 3 pi /
    // 2. The sitting vendor's 360 stays 2 pi and is not wrapped to zero.
    const Case cases[] = {
        {GetMobPlayerCom(7001), 10, -20, kPi / 2, STOP, false},
        {GetMobPlayerCom(7002), -60, 30, -1, COMBAT_SLASH_KO, true},
        {GetMobPlayerCom(7003), 0, 0, 3 * kPi / 2, STOP, false},
        {idle, -30, 40, kPi, STOP, false},
        {sitting, 30, 40, 2 * kPi, Status_SIT, false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.actor, nullptr);
        const char* name = GetPlayerComName(c.actor);
        ASSERT_NE(c.actor->entity, nullptr) << name;
        EXPECT_EQ(c.actor->entity->actor, c.actor) << name;
        EXPECT_EQ(c.actor->available, 1) << name << " cannot be picked or acted on";
        EXPECT_FLOAT_EQ(c.actor->entity->position.x, c.x) << name;
        EXPECT_FLOAT_EQ(c.actor->entity->position.z, c.z) << name;
        if (c.heading >= 0) EXPECT_NEAR(Heading(c.actor), c.heading, 1e-5) << name;
        else EXPECT_TRUE(Heading(c.actor) >= 0 && Heading(c.actor) < 2 * kPi) << name;
        EXPECT_EQ(c.actor->entity->Status, c.status) << name;
        EXPECT_NE(c.actor->model, nullptr) << name << ": its head";
        if (c.actor->mob) {
            EXPECT_EQ(c.actor->mob->corpse, c.dead) << name;
        }
        // Checked in both directions: the corpse must hold the slashing death, and the living must
        // not be playing it.
        EXPECT_EQ(Anim(c.actor).animation == SlashDeath(c.actor), c.dead) << name;
        if (c.dead) {
            ASSERT_NE(SlashDeath(c.actor), nullptr);
            EXPECT_FLOAT_EQ(Anim(c.actor).current, 80) << name;
            EXPECT_EQ(Anim(c.actor).playState, 3) << name;
        }
    }
    EXPECT_NE(log.find("    Entity created for MOB_NPC <lobo gris>"), std::string::npos) << log;
    EXPECT_NE(log.find("    Entity created for VendorNPC <tendero Aldo>"), std::string::npos) << log;
    // The corpse never plays its fall; the others keep standing.
    PlayerCom* corpse = GetMobPlayerCom(7002);
    // Twenty frames of 50 ms make one second, during which a running animation would have left
    // frame 80.
    for (int i = 0; i < 20; ++i) Frame(50);
    EXPECT_EQ(Anim(corpse).animation, SlashDeath(corpse));
    EXPECT_FLOAT_EQ(Anim(corpse).current, 80);
    EXPECT_EQ(GetMobPlayerCom(7001)->entity->Status, STOP);
    EXPECT_EQ(sitting->entity->Status, Status_SIT);
    // A second room-ready makes nothing twice.
    const int entities = EntityList.count;
    // Actors that already have an entity are passed over, so the entity count must not change.
    CreateVendorNPCs();
    EXPECT_EQ(EntityList.count, entities);
    // The room's actors go with their entities and heads (the sanitizer checks the rest).
    RemoveAllOtherPlayerComs();
    EXPECT_EQ(PlayerComCount, 1);
    EXPECT_EQ(EntityList.count, 1);
    EXPECT_EQ(EntityList.head, ClientEntity);
}

TEST_F(NPCEntitiesTest, AMobTurningCorpseFallsFromFrameFour) {
    RoomMobs({{7001, 500, 0, 0, 0, {10, 0, -20}, 90, 0, 0}});
    CreateVendorNPCs();
    PlayerCom* wolf = GetMobPlayerCom(7001);
    ASSERT_NE(wolf->entity, nullptr);
    Frame(50);
    // What it plays does not give way: the death must not wait behind it.
    AnimState& s = Anim(wolf);
    ANIMATION* playing = s.animation;
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(playing, SlashDeath(wolf));
    // The flag belongs to the animation, not to this wolf's playing of it, so it is kept here and
    // put back right after the packet, ahead of the expectations.
    const int interruptible = playing->interruptible;
    playing->interruptible = 0;
    std::vector<BYTE> payload;
    // The same status 24 as in the room list, now for a mob that is already standing. The 3003
    // further on becomes the id of its loot.
    WritePacket(BotStatusPacket{7001, 0, 24, 0, 0, 0, 3003, 3}, payload);
    game_room::PostPacket(kSession, ServerGamePacket::BOTSTATUS, payload);
    playing->interruptible = interruptible;
    EXPECT_EQ(wolf->mob->corpse, 1);
    EXPECT_EQ(wolf->mob->lootUniqueId, 3003u);
    EXPECT_EQ(wolf->entity->Status, COMBAT_SLASH_KO);
    EXPECT_EQ(s.animation, SlashDeath(wolf));
    // A mob that dies in view starts the death at frame 4 and plays it, whereas one that was dead
    // on arrival is held at frame 80.
    EXPECT_FLOAT_EQ(s.current, 4);
    EXPECT_NE(s.playState, 3);
    for (int i = 0; i < 10; ++i) Frame(50);
    EXPECT_EQ(s.animation, SlashDeath(wolf));
    EXPECT_GT(s.current, 4) << "it falls";
    // A player leaving during a fight falls the same way.
    PlayCorpseAnimation(ClientPlayerCom);  // no model: nothing
    PlayCorpseAnimation(nullptr);
}

TEST_F(NPCEntitiesTest, EveryActorCountsForTheLoadingProgress) {
    RoomMobs({{7001, 500, 0, 0, 0, {10, 0, -20}, 90, 0, 0}});
    Vendor(1, 501, -30, 40, 180, 0);
    // Four actors: the client (it has its entity), a stranger's entity, the mob and the vendor.
    PlayerCom* stranger = AddPlayerCom(game_room::NewEntity(), PLAYERCOM_PLAYER, nullptr);
    ENTITY* own = stranger->entity;
    struct Case {
        BYTE firstRoom;
        std::vector<std::pair<int, int>> screens;
    };
    // Step 3 of 6 (4 of 6 for a later room), actor k of 4: base + k * 1000 / 24.
    const Case cases[] = {
        {0, {{666, 1}, {666, 1}, {707, 1}, {749, 1}, {791, 1}, {832, 1}, {832, 0}}},
        {1, {{500, 1}, {541, 1}, {583, 1}, {625, 1}, {666, 1}, {666, 0}}},
    };
    for (const Case& c : cases) {
        FirstRoomFlag = c.firstRoom;
        // Set again for each row, because the two runs must start from the same step. By the
        // second row the four actors have their entities and still advance the progress, so
        // skipped actors count too.
        LoadingStep = 3;
        Screens.clear();
        CreateVendorNPCs();
        EXPECT_EQ(Screens, c.screens) << int(c.firstRoom);
    }
    EXPECT_EQ(stranger->entity, own) << "an actor with an entity is skipped";
    EXPECT_NE(GetMobPlayerCom(7001)->entity, nullptr);
}

TEST_F(NPCEntitiesTest, ActorsWithoutTypeModelOrPlaceGetNoEntity) {
    RoomMobs({{7001, 999, 0, 0, 0, {10, 0, -20}, 90, 0, 0},   // an unknown NPC type
              {7002, 500, 0, 0, 0, {kNaN, 0, 0}, 0, 0, 0},    // not a place: dropped
              {7003, 500, 0, 0, 0, {0, 0, 0}, kInf, 0, 0},    // not a heading: dropped
              {7004, 500, 0, 0, 0, {0, 0, 0}, 0, 0, 0},
              {7005, 500, 0, 0, 0, {0, 0, 0}, 0, 0, 0}});
    // A mob whose place or heading is not finite is dropped while the list is read, so there is
    // not even an actor. The mob of unknown type keeps its actor and is refused later.
    EXPECT_EQ(GetMobPlayerCom(7002), nullptr);
    EXPECT_EQ(GetMobPlayerCom(7003), nullptr);
    const std::string dropped = NewLog();
    EXPECT_NE(dropped.find("MOBid[7002] dropped: its place is not a number"), std::string::npos) << dropped;
    EXPECT_NE(dropped.find("MOBid[7003] dropped"), std::string::npos) << dropped;
    EXPECT_EQ(ConsoleOpen, 1) << "the unknown aspect opens the console";
    PlayerCom* unknownVendor = Vendor(1, 999, 0, 0, 0, 0);
    // A vendor built here does not pass through the list reader, so its bad place has to be caught
    // when its entity is made.
    PlayerCom* nowhere = Vendor(2, 501, kNaN, 0, 0, 0);
    // A mob and a vendor whose NPC type has lost its model set.
    PlayerCom* modelless = GetMobPlayerCom(7005);
    // One bare record serves both the mob and the vendor. Their pointers are cleared at the end of
    // the test, before it is deleted, so no actor is left pointing at freed memory.
    auto* bare = new NPCInfo;
    modelless->mob->info = bare;
    PlayerCom* bareVendor = Vendor(3, 501, 0, 0, 0, 0);
    bareVendor->vendor->info = bare;
    // The unknown aspect has already opened the console. Closing it here lets the later check show
    // that the refusals of CreateVendorNPCs open it by themselves.
    ConsoleOpen = 0;
    NewLog();
    CreateVendorNPCs();
    const std::string log = NewLog();
    struct Case {
        PlayerCom* actor;
        const char* line;
    };
    const Case cases[] = {
        {GetMobPlayerCom(7001), "#dERROR #aCan't create MOB <>, NULL NPC Pointer"},
        {unknownVendor, "#dERROR #aCan't create Vendor <tendero Aldo>, NULL NPC Pointer"},
        {nowhere, "#dERROR #aCan't create Vendor <tendero Aldo>: its place is not a number"},
        {modelless, "#dWARNING #aCan't create MOB <>, NULL model-string"},
        {bareVendor, "#dWARNING #aCan't create Vendor <tendero Aldo>, NULL model_string"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actor->entity, nullptr) << c.line;
        EXPECT_EQ(c.actor->model, nullptr) << c.line;
        EXPECT_NE(log.find(c.line), std::string::npos) << c.line << "\n" << log;
    }
    EXPECT_EQ(ConsoleOpen, 1);
    // The good mob stands among the bad ones, so one refusal must not end the loop over the
    // actors.
    EXPECT_NE(GetMobPlayerCom(7004)->entity, nullptr);
    // A mob of BOTENTERSROOM without NPC type keeps its actor only.
    EXPECT_EQ(CreateMobEntity(GetMobPlayerCom(7001)), nullptr);
    EXPECT_EQ(CreateMobEntity(nullptr), nullptr);
    modelless->mob->info = nullptr;
    bareVendor->vendor->info = nullptr;
    delete bare;
}

TEST_F(NPCEntitiesTest, ANewRoomsMobsAndANewTableLeaveNothingStale) {
    // A mob of an unknown type never gets its figure; the next room's list
    // takes its place instead of joining it.
    RoomMobs({{7001, 999, 0, 0, 0, {10, 0, -20}, 90, 0, 0}, {7002, 500, 0, 0, 0, {0, 0, 0}, 0, 0, 0}});
    CreateVendorNPCs();
    ASSERT_NE(GetMobPlayerCom(7002)->entity, nullptr);
    // The new list removes the earlier mob that had no figure and keeps the one that had. Removing
    // by figure and not by list is what leaves 7002 in place until the room itself is unloaded.
    RoomMobs({{7003, 500, 0, 0, 0, {0, 0, 0}, 0, 0, 0}});
    EXPECT_EQ(GetMobPlayerCom(7001), nullptr) << "the earlier room's mob without figure";
    EXPECT_NE(GetMobPlayerCom(7002), nullptr) << "a mob with its figure goes with the room load";
    EXPECT_NE(GetMobPlayerCom(7003), nullptr);
    // A second table frees the types the actors pointed at: they forget them.
    PlayerCom* vendor = Vendor(1, 501, 0, 0, 0, 0);
    // A further pointer into the type table, held outside the actors. The next table frees that
    // memory, so this one must be cleared as well.
    LootNPCInfo = GetMobPlayerCom(7002)->mob->info;
    const std::vector<BYTE> bytes = Table({"Lobo"}, {"lobo"}, {NPCSpec{500, 0, 0, 3}});
    ASSERT_EQ(LeechNPCInfoPacket(bytes.data(), static_cast<DWORD>(bytes.size())), 1);
    // The pointers become null even though the new table has aspect 500 again: actors are not
    // linked anew, and mob 7003 therefore stays without an entity.
    for (DWORD id : {7002u, 7003u}) EXPECT_EQ(GetMobPlayerCom(id)->mob->info, nullptr) << id;
    EXPECT_EQ(vendor->vendor->info, nullptr);
    EXPECT_EQ(LootNPCInfo, nullptr);
    CreateVendorNPCs();  // the figureless ones are refused, nothing read from the old table
    EXPECT_EQ(GetMobPlayerCom(7003)->entity, nullptr);
}

TEST(NPCHeadings, DegreesBecomeRadians) {
    // The conversion is a plain scaling without wrapping: 360 gives 2 pi, not 0, and -90 stays
    // negative.
    const std::pair<float, float> cases[] = {{0, 0}, {90, 1.5707964f}, {180, 3.1415927f}, {270, 4.712389f},
                                             {360, 6.2831855f}, {-90, -1.5707964f}};
    for (const auto& [degrees, radians] : cases) EXPECT_FLOAT_EQ(NPCHeadingRadians(degrees), radians) << degrees;
}

}  // namespace
