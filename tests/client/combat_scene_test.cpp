// The arena of a fight built from the sample folder's files: a fight started
// in a room moves the four fighters' entities into the combat world on their
// sides' first slots, the arena zone becomes current and the room's zone is
// kept for the doors and the walks left in the room; the scene's frame with
// the options wheel open draws as stored; the fighters go back to their room
// places at the end. The frame is also written as a PNG to look at.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/ComplexQln.h"
#include "client/world/fx.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "block_pixels.h"
#include "character_data.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameDoors.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameMouse.h"
#include "client/world/WorldHooks.h"
#include "client/world/entity.h"
#include "client/world/sys_entity.h"
#include "client/world/zone.h"
#include "platform/cp1252.h"
#include "platform/rand.h"
#include "client/services/kernelvornhal.h"
#include "platform/testing.h"
#include "room_fixture.h"
#include "sample_game.h"
#include "toolkit_fixture.h"
#include "tools/fxart/FxArt.h"

namespace {

// A used record of the fighter table with its team and hit points.
void SetFighter(int record, int team, int hitPoints, int maxHitPoints) {
    CombatPlayer& f = CombatPlayers[record];
    f.entry.slot = static_cast<BYTE>(record);
    f.entry.team = static_cast<BYTE>(team);
    f.entry.hitPoints = hitPoints;
    f.entry.maxHitPoints = maxHitPoints;
}

// Every record free and no team on a side.
void ClearFighters() {
    ResetFightState();
    for (BYTE& t : Combat.TeamOrder) t = 255;
}

}  // namespace

namespace {

constexpr char kSet[] = "Guardia1";

std::uint32_t Fnv(const std::vector<std::uint16_t>& pixels) {
    std::uint32_t h = 2166136261u;
    for (std::uint16_t p : pixels) {
        h = (h ^ (p & 0xFF)) * 16777619u;
        h = (h ^ (p >> 8)) * 16777619u;
    }
    return h;
}

void PutU32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
}
void Chunk(std::string& png, const char* type, const std::string& data) {
    PutU32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    PutU32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                 static_cast<uInt>(body.size()))));
}
// The back buffer as a PNG file, for a person to look at.
void SaveFramePng(const std::filesystem::path& file) {
    const std::vector<std::uint16_t> pixels = BlockPixels(BackBlock);
    if (pixels.size() != 640u * 480u) return;
    std::string raw;
    for (int y = 0; y < 480; ++y) {
        raw.push_back(0);
        for (int x = 0; x < 640; ++x) {
            const std::uint16_t p = pixels[static_cast<std::size_t>(y) * 640 + x];
            raw.push_back(static_cast<char>((p >> 11 & 31) << 3));
            raw.push_back(static_cast<char>((p >> 5 & 63) << 2));
            raw.push_back(static_cast<char>((p & 31) << 3));
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n", header;
    PutU32(header, 640);
    PutU32(header, 480);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << png;
}

class CombatSceneTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Install(SampleRoomText("CELDA_A"));
        Install(SampleRoomText("Combate"));
        ASSERT_TRUE(InstallCharacterFiles(session_->folder().game()));
        WriteSampleArtTo(session_->folder());
        ASSERT_TRUE(fxart::WriteFxArt([this](const std::string&, const std::string& name, const std::string& bytes) {
            WriteFile(name, bytes);
            return true;
        }));
        InitializeFonts();
        // The sample language texts, as the client reads them.
        std::ifstream texts(SAMPLE_TEXTS, std::ios::binary);
        const std::string utf8((std::istreambuf_iterator<char>(texts)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(utf8.empty());
        WriteFile("DATA\\CONFIG\\LANGUAGES\\ES_Lan_Messages.txt", plat::Utf8ToCp1252(utf8));
        LoadLanguage();
        BrenmoorWorld.materialLibrary = MemNew<MATLIB>("combat_scene_test", __LINE__);
        CombatWorld.materialLibrary = MemNew<MATLIB>("combat_scene_test", __LINE__);
        ASSERT_EQ(CombatWorld.Init(), 1u);
        ASSERT_EQ(BrenmoorWorld.Init(), 1u);
        ActiveWorld = &BrenmoorWorld;
        render_->world = &BrenmoorWorld;
        CurrentRender = render_.get();
        zone_ = std::make_unique<ZONE>();
        ASSERT_EQ(zone_->LoadZone("CELDA_A", 0, nullptr, 0), 1);
        zone_->SetZoneCamera(0);
        plat::SetTestClock(1000);
        GetTimer();
        plat::srand(1);

        set_.name = StrDup(kSet);
        for (int i = 0; i < 3; ++i) {
            auto* level = MemNew<SKINNEDCOMPLEX>("combat_scene_test", __LINE__);
            ASSERT_EQ(level->Load(("DATA\\BOTS\\" + std::string(kSet) + "_" + std::to_string(i) + ".QLN").c_str(), 0), 1);
            set_.lod[i] = level;
        }
        for (int s = 0; s < kEntityAnimSlots; ++s) {
            const std::string path = std::string("DATA\\ANIMACIONES\\") + EntityAnimNames[s] + ".qln";
            slots_[s] = LoadQLNAnimation(&BrenmoorWorld, path.c_str());
        }
        LoadCombatModels();
        InitCombatArenaTable();
        ClearFighters();
        ClientEntity = Make(-100, -40);
        AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
        SetFighter(kLocalFighter, 0, 40, 40);
        const int records[3] = {16, 32, 48};
        for (int t = 1; t <= 3; ++t) {
            ENTITY* e = Make(-150.0f + 40.0f * static_cast<float>(t), 30.0f);
            AddPlayerCom(e, PLAYERCOM_MOB, nullptr);
            SetFighter(records[t - 1], t, 20 + t, 40);
            CombatPlayers[records[t - 1]].entity = e;
            others_.push_back(e);
        }
    }

    void TearDown() override {
        RemoveAllFighterEntities();
        FreeCombatInterface();
        FreeHeadMarkers();
        Combat.CombatRunning = 0;
        ActiveWorld = &CombatWorld;
        delete CombatZone;
        CombatZone = nullptr;
        CurZone = nullptr;
        FreeRoom(RoomActors::All);
        while (EntityList.head) DeleteEntity(EntityList.head);
        ClientEntity = nullptr;
        FreeCombatArenaTable();
        ClearFighters();
        FreeAllFx();
        for (SKINNEDCOMPLEX*& level : set_.lod) MemDelete(level), level = nullptr;
        StrFree(&set_.name);
        ActiveWorld = &BrenmoorWorld;
        zone_.reset();
        CurZone = nullptr;
        CombatWorld.Delete();
        BrenmoorWorld.Delete();
        ActiveWorld = world_.get();
        render_->world = world_.get();
        FreeFonts();
        RoomTest::TearDown();
    }

    ENTITY* Make(float x, float z) {
        const float p[3] = {x, 0.0f, z};
        ENTITY* e = CloneEntity(&set_, p);
        if (!e) return nullptr;
        e->animSet = slots_;
        return e;
    }

    ModelAnimSet set_;
    ANIMATION* slots_[kEntityAnimSlots] = {};
    std::vector<ENTITY*> others_;
};

TEST_F(CombatSceneTest, AFightPlacesTheFourSidesInTheArenaAndGivesThemBackToTheRoom) {
    const VECTOR roomPlace = others_[1]->position;
    InitCombat3D();
    ASSERT_TRUE(Combat.CombatRunning);
    ASSERT_NE(CombatZone, nullptr);
    EXPECT_EQ(CurZone, CombatZone);
    EXPECT_EQ(ActiveWorld, &CombatWorld);
    EXPECT_STREQ(CombatArenaName, "COMBATEVISITAS") << "the cell has no entry: the default arena";
    EXPECT_EQ(CombatZone->extraCount, 1) << "the arena's extra crate";
    for (int t = 0; t < 4; ++t) EXPECT_EQ(Combat.TeamOrder[t], t) << "sides in order of arrival";
    const struct {
        int record;
        const char* dummy;
    } placed[] = {{kLocalFighter, "A01"}, {16, "B01"}, {32, "C01"}, {48, "D01"}};
    for (const auto& p : placed) {
        const ENTITY* e = CombatPlayers[p.record].entity;
        ASSERT_NE(e, nullptr) << p.dummy;
        const DUMMY* d = CombatZone->scene->FindDummy(p.dummy);
        ASSERT_NE(d, nullptr) << p.dummy;
        EXPECT_EQ(e->model->world, &CombatWorld) << p.dummy;
        EXPECT_NEAR(e->position.x, d->position.x, 0.01) << p.dummy;
        EXPECT_NEAR(e->position.z, d->position.z, 0.01) << p.dummy;
        EXPECT_EQ(CombatPlayers[p.record].arenaSlot, 0);
        EXPECT_EQ(GetSlotFighter(FighterTeam(p.record), 0), p.record);
    }
    // The doors and the walks of the room go through the room's zone.
    UseRoomWorld();
    EXPECT_EQ(CurZone, zone_.get());
    UseCombatWorld();
    EXPECT_EQ(CurZone, CombatZone);

    // The scene with the turn marker over the player, a number rising over
    // side B and the wheel's commands open in the middle, the pointer on its
    // top icon (place 3, the fight command).
    Combat.TurnFighter = kLocalFighter;
    ASSERT_TRUE(CombatInterfaceOptions.Open(1, 320, 240));
    const int px = CombatInterfaceOptions.left + CombatInterfaceOptions.places[2][0] + 20;
    const int py = CombatInterfaceOptions.top + CombatInterfaceOptions.places[2][1] + 24;
    std::uint32_t sum = 0;
    OptionHit hit;
    // 1.2 s: the fighters have faded in.
    for (int frame = 0; frame < 12; ++frame) {
        plat::AdvanceTestClock(100);
        GetTimer();
        CombatSceneFrame();
        DrawFighterNameLabels();
        if (frame == 10) AddHeadMarker(CombatPlayers[16].entity, -7, 10, 0);
        DrawHeadMarkers();
        hit = CombatInterfaceOptions.Track(px, py, false, 7);
        sum = Fnv(BlockPixels(BackBlock));
    }
    EXPECT_EQ(hit.page, 1);
    EXPECT_EQ(hit.id, 2) << "place 3 holds the fight command";
    const char* shots = std::getenv("BRENMOOR_SHOTS");
    SaveFramePng(std::filesystem::path(shots ? shots : BuildFolder().string() + "/shots") / "combat_arena.png");
    EXPECT_EQ(sum, 2629979749u) << "the stored frame";

    // A blow of the bare hand that hits: the number rises over the target when
    // its hit animation reaches frame 10, and the target's health bar drops then.
    FreeHeadMarkers();
    CombatPlayers[16].previousHitPoints = 40;
    SetFighter(16, 1, 28, 40);
    PlayAttackAnimations(kLocalFighter, 16, 0, 12, 0, 0, 0, 16);
    ENTITY* target = CombatPlayers[16].entity;
    ASSERT_FALSE(IsGameComStackEmpty(target));
    int shownAt = -1, barAt = -1, frames = 0;
    for (; frames < 400 && !IsGameComStackEmpty(target); ++frames) {
        plat::AdvanceTestClock(20);
        GetTimer();
        UpdatePlayerComs();
        CombatSceneFrame();
        const AnimState* st = target->model->animState;
        if (shownAt < 0 && CountHeadMarkers() > 0) {
            shownAt = static_cast<int>(st->current);
            EXPECT_EQ(Combat.HeadMarkers->value, -12);
            EXPECT_EQ(Combat.HeadMarkers->font, 27);
        }
        if (barAt < 0 && CombatPlayers[16].previousHitPoints == 28) barAt = shownAt;
    }
    EXPECT_LT(frames, 400) << "the blow's commands end";
    EXPECT_GE(shownAt, 10) << "the number waits for frame 10";
    EXPECT_EQ(barAt, shownAt) << "the bar drops with the number";

    // A fighter who escaped is shown by the hen on its slot.
    CreateFighterHen(48);
    ASSERT_NE(CombatPlayers[48].hen, nullptr);
    EXPECT_EQ(CombatPlayers[48].hen->world, &CombatWorld);
    EXPECT_NEAR(CombatPlayers[48].hen->position.z, CombatZone->scene->FindDummy("D01")->position.z, 0.01);
    EXPECT_NE(CombatPlayers[48].henShadow, nullptr);

    RemoveAllFighterEntities();
    EXPECT_EQ(CombatPlayers[48].hen, nullptr);
    EXPECT_EQ(others_[1]->model->world, &BrenmoorWorld);
    EXPECT_NEAR(others_[1]->position.x, roomPlace.x, 0.01);
    EXPECT_NEAR(others_[1]->position.z, roomPlace.z, 0.01);
    EXPECT_EQ(CombatPlayers[32].entity, nullptr);
}

}  // namespace

namespace {

// While a fight is shown the room goes on underneath, in its own world: a
// character of the room that is not fighting turns and walks, and its
// actor's commands end (the room's frame once ran with the arena's world
// active, which steps only the fighters: the room's characters stood still
// and their commands piled up until the stack was full).
TEST_F(CombatSceneTest, UnderAFightTheRoomsCharactersTurnAndWalk) {
    for (int slot : {ANIM_GIRAI, ANIM_GIRAD, ANIM_ANDAR, ANIM_CORRER, ANIM_ANDARATRAS})
        SetupMov(slots_[slot], 0x800, nullptr, "bip01");
    PrepareEntityTurnAnimations(slots_[ANIM_GIRAI], slots_[ANIM_GIRAD]);
    ENTITY* bea = Make(-100.0f, 50.0f);
    ASSERT_NE(bea, nullptr);
    AddPlayerCom(bea, PLAYERCOM_PLAYER, nullptr);
    InitCombat3D();
    ASSERT_TRUE(Combat.CombatRunning);
    NewGC_ORIENT(bea, 3.1415927f);
    NewGC_GOTO3D(bea, 1, MD_GOTOFENCEDOOR, 0.0f, 0.0f, 50.0f, WALK, nullptr);  // ends on arrival
    NewGC_ORIENT(bea, 0.0f);
    const ENTITY* own = CombatPlayers[kLocalFighter].entity;
    ASSERT_NE(own, nullptr);
    const VECTOR slot = own->position;
    const auto arrived = [bea] { return std::hypot(bea->position.x, bea->position.z - 50.0f) < 6.0f; };
    NetState = NETSTATE_NORMAL;  // the game's link is up: the actors' commands run
    bool done = false;
    for (int t = 0; t < 1500 && !done; ++t) {
        plat::AdvanceTestClock(20);
        ++FrameState.frameStamp;
        GetTimer();
        EXPECT_EQ(FrameCombate(), 1);
        EXPECT_EQ(ActiveWorld, &CombatWorld) << "the arena's world is active again after the room's frame";
        done = IsGameComStackEmpty(bea) && arrived();
    }
    NetState = NETSTATE_NONE;
    FreeAngleTable();
    const PlayerCom* beaActor = GetPlayerCom(bea);
    EXPECT_TRUE(IsGameComStackEmpty(bea)) << "the room character's commands never ended: the first of type "
                                          << (beaActor && beaActor->head ? beaActor->head->type : 0);
    EXPECT_TRUE(arrived()) << bea->position.x << ", " << bea->position.z;
    EXPECT_EQ(bea->model->world, &BrenmoorWorld);
    EXPECT_NEAR(own->position.x, slot.x, 0.01) << "the own fighter stays on its slot";
    EXPECT_NEAR(own->position.z, slot.z, 0.01);
}

// A mob that fell in the fight goes back to its place in the room lying
// dead, turned at random, a corpse; a standing one goes back standing.
TEST_F(CombatSceneTest, AFallenMobGoesBackToTheRoomLyingDead) {
    for (ENTITY* e : others_)
        if (PlayerCom* a = GetPlayerCom(e); a && !a->mob) a->mob = new MobData{};
    InitCombat3D();
    CombatPlayers[16].knockedOut = 1;
    RemoveAllFighterEntities();
    const PlayerCom* fallen = GetPlayerCom(others_[0]);
    const PlayerCom* standing = GetPlayerCom(others_[1]);
    ASSERT_TRUE(fallen && fallen->mob && standing && standing->mob);
    EXPECT_EQ(others_[0]->model->world, &BrenmoorWorld);
    EXPECT_EQ(others_[0]->Status, COMBAT_SLASH_KO) << "the fallen mob lies down";
    EXPECT_EQ(others_[0]->model->animState->animation, slots_[ANIM_SLASH_DEATH]);
    EXPECT_TRUE(fallen->mob->corpse);
    EXPECT_EQ(others_[1]->Status, STOP);
    EXPECT_FALSE(standing->mob->corpse);
}

}  // namespace
