// Entities on a baked sample room (CELDA_A): characters cloned from a model
// set of small skinned figures, turned, animated by status on the test clock,
// with their skeleton shadows and name labels drawn over the room; picking
// under screen points; hostile indices and counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Ident.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/math3d.h"
#include "Orvane/Render.h"
#include "Orvane/SkinnedComplex.h"
#include "engine3D/Detail.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "block_pixels.h"
#include "character_data.h"
#include "client/frontend/Cara.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/kernel/Brenmoor.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/gameplay/GameInterface.h"
#include "client/kernel/config.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkNPC.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/Detect2D.h"
#include "client/world/blood.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/fx.h"
#include "client/world/particle.h"
#include "client/world/zone.h"
#include "platform/files.h"
#include "platform/rand.h"
#include "platform/testing.h"
#include "room_fixture.h"
#include "tools/chargen/CharacterArt.h"
#include "tools/fxart/FxArt.h"
#include "tools/roombaker/RoomBaker.h"
#include "tools/qln/QlnWriter.h"

namespace {

// A bot model set of the sample character data: 165 units tall.
constexpr char kSet[] = "Guardia1";
constexpr char kOtherSet[] = "Mercader1";  // dressed in materials of its own
constexpr float kQuarterTurn = 1.5707964f;

std::uint32_t Fnv(const std::vector<std::uint16_t>& pixels) {
    std::uint32_t h = 2166136261u;
    for (std::uint16_t p : pixels) {
        h = (h ^ (p & 0xFF)) * 16777619u;
        h = (h ^ (p >> 8)) * 16777619u;
    }
    return h;
}

class EntityRoomTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Install(RoomText());
        InstallCharacterData();
        // The entities live in the main game's world, the room too.
        BrenmoorWorld.materialLibrary = MemNew<MATLIB>("entity_test", __LINE__);
        ActiveWorld = &BrenmoorWorld;
        render_->world = &BrenmoorWorld;
        CurrentRender = render_.get();
        zone_ = std::make_unique<ZONE>();
        ASSERT_EQ(zone_->LoadZone(RoomName(), 0, nullptr, 0), 1);
        UseCamera(0);
        plat::SetTestClock(1000);
        GetTimer();
        plat::srand(1);

        set_.name = StrDup(kSet);
        for (int i = 0; i < 3; ++i) {
            auto* level = MemNew<SKINNEDCOMPLEX>("entity_test", __LINE__);
            ASSERT_EQ(level->Load(("DATA\\BOTS\\" + std::string(kSet) + "_" + std::to_string(i) + ".QLN").c_str(), 0), 1);
            set_.lod[i] = level;
        }
        for (int s = 0; s < kEntityAnimSlots; ++s) {
            const std::string path = std::string("DATA\\ANIMACIONES\\") + EntityAnimNames[s] + ".qln";
            slots_[s] = LoadQLNAnimation(&BrenmoorWorld, path.c_str());
            ASSERT_NE(slots_[s], nullptr) << s;
        }
        SetupMov(slots_[ANIM_GIRAI], 0x800, nullptr, "bip01");
        SetupMov(slots_[ANIM_GIRAD], 0x800, nullptr, "bip01");
        PrepareEntityTurnAnimations(slots_[ANIM_GIRAI], slots_[ANIM_GIRAD]);
        ASSERT_NE(AngleTable, nullptr);
    }

    void TearDown() override {
        while (PlayerComList) RemovePlayerCom(PlayerComList);
        while (EntityList.head) DeleteEntity(EntityList.head);
        ClientEntity = nullptr;
        HoverTextEntity = nullptr;
        FreeAngleTable();
        for (SKINNEDCOMPLEX*& level : set_.lod) MemDelete(level), level = nullptr;
        StrFree(&set_.name);
        ActiveWorld = &BrenmoorWorld;
        zone_.reset();
        CurZone = nullptr;
        BrenmoorWorld.Delete();
        ActiveWorld = world_.get();
        render_->world = world_.get();
        EntityShadowsOn = 1;
        RoomTest::TearDown();
    }

    // The room: the sample cell unless a test takes another.
    virtual std::string RoomText() { return SampleRoomText("CELDA_A"); }
    virtual const char* RoomName() { return "CELDA_A"; }

    // The sample character data (bot models, shadows, animations) as loose files.
    void InstallCharacterData() { ASSERT_TRUE(InstallCharacterFiles(session_->folder().game())); }

    void UseCamera(int n) {
        zone_->SetZoneCamera(n);
        zone_->UpdateZoneFrame();
    }

    ENTITY* Make(float x, float z, float heading = 0.0f) {
        const float p[3] = {x, 0.0f, z};
        ENTITY* e = CloneEntity(&set_, p);
        if (!e) return nullptr;
        e->animSet = slots_;
        e->model->SetRotation(0.0f, heading, 0.0f);
        return e;
    }

    // A mob actor with a name label of w x h in one colour (the actor owns it).
    PlayerCom* Label(ENTITY* e, int w, int h, WORD colour) {
        PlayerCom* a = AddPlayerCom(e, PLAYERCOM_MOB, nullptr);
        if (a) a->label = NewFilledBlock(w, h, colour, false);
        return a;
    }

    // One frame of the main world's room part; the screen's checksum.
    std::uint32_t Frame(DWORD ms) {
        plat::AdvanceTestClock(ms);
        GetTimer();
        zone_->UpdateZoneFrame();
        DrawRoomView();
        UpdateEntityPlanes();
        UpdateEntities();
        if (effects_) UpdateEffects();
        RenderRoomWorld();
        DrawActorLabels();
        return Fnv(BlockPixels(BackBlock));
    }

    // Where a world point falls on the screen through the current camera.
    std::vector<float> Screen(float x, float y, float z) {
        VECTOR p{x, y, z};
        BrenmoorWorld.currentCamera->Project(p);
        return {p.x, p.y};
    }

    // Where an entity's label goes: the top-left corner (x, y) by the head's projection.
    std::vector<int> LabelSpot(ENTITY* e) {
        const VECTOR head = GetEntityHeadPosition(e);
        float screen[3];
        const float p[3] = {head.x, head.y, head.z};
        EXPECT_TRUE(IsPointInFrontOfScenery(p, screen));
        BLOCK* label = PlayerComLabel(e->actor);
        const float lift = static_cast<float>((e->StatusIcon ? 18 : 0) + label->height);
        return {static_cast<int>(screen[0] - static_cast<float>(label->width / 2)), static_cast<int>(screen[1] - lift)};
    }

    ModelAnimSet set_;
    ANIMATION* slots_[kEntityAnimSlots] = {};
    bool effects_ = false;  // frames also step the room's effects
};

// ---- Creation and deletion -------------------------------------------------------------------

TEST_F(EntityRoomTest, CharactersAreBuiltInTheMainWorldAndFreedWithEverythingTheyHold) {
    WORLD other;
    ActiveWorld = &other;
    const BYTE aspect[11] = {1};
    EXPECT_EQ(CreatePlayerEntity("PC", nullptr, aspect, 3), nullptr);
    EXPECT_EQ(ActiveWorld, &other) << "a refused kind leaves the active world as it was";
    EXPECT_EQ(CloneEntity(nullptr, nullptr), nullptr);

    ENTITY* e = Make(-100.0f, -50.0f);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ActiveWorld, &other);
    ActiveWorld = &BrenmoorWorld;
    EXPECT_EQ(e->kind, kEntityCloned);
    EXPECT_STREQ(e->name, kSet);
    EXPECT_EQ(e->model->world, &BrenmoorWorld);
    EXPECT_GE(BrenmoorWorld.ComplexIndex(e->model), 0);
    EXPECT_GE(BrenmoorWorld.ComplexIndex(e->skeletonShadow), 0);
    EXPECT_GE(BrenmoorWorld.ComplexIndex(e->shadow), 0);
    EXPECT_FALSE(e->shadow->flags & COMPLEX_ACTIVE) << "the blob shadow waits for ShowEntityShadows";
    EXPECT_FALSE(e->skeletonShadow->flags & COMPLEX_ACTIVE) << "drawn only by the shadow pass";
    EXPECT_TRUE(e->skeletonShadow->flags & COMPLEX_PLACEMENT);
    EXPECT_EQ(e->model->levelCount, 3);
    EXPECT_FLOAT_EQ(e->position.x, -100.0f);
    EXPECT_FLOAT_EQ(e->FloorY, 0.0f);
    EXPECT_FLOAT_EQ(e->RADIODEST, 45.0f);
    EXPECT_EQ(e->path.capacity, 32);
    EXPECT_EQ(e->path.flags & 0x79u, 0x79u);
    EXPECT_GE(e->waitDuration, 2000);
    EXPECT_LT(e->waitDuration, 2500);

    const float origin[3] = {0, 0, 0};
    ENTITY* there = CloneEntity(&set_, origin);
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(there->position.x, there->model->position.x) << "(0, 0, 0): where the model stands";
    EXPECT_EQ(EntityList.count, 2);
    EXPECT_EQ(FindEntityByName("GUARDIA1"), e);
    EXPECT_EQ(FindEntityByKind(kEntityCloned), e);

    ShowEntityShadows(1);
    EXPECT_TRUE(e->shadow->flags & COMPLEX_ACTIVE);
    ShowEntityShadows(0);
    EXPECT_FALSE(there->shadow->flags & COMPLEX_ACTIVE);

    // References others hold to a deleted character are cleared.
    there->WaitingTo = there->EsquivandoTo = there->link = e;
    const std::uint32_t complexes = BrenmoorWorld.complexCount;
    DeleteEntity(e);
    EXPECT_EQ(there->WaitingTo, nullptr);
    EXPECT_EQ(there->EsquivandoTo, nullptr);
    EXPECT_EQ(there->link, nullptr);
    EXPECT_EQ(BrenmoorWorld.complexCount, complexes - 3) << "model and both shadows leave the world";
    EXPECT_EQ(EntityList.count, 1);
    EXPECT_EQ(EntityList.head, there);
    DeleteEntity(nullptr);
    LinkEntity(nullptr);
    UnlinkEntity(nullptr);
    ENTITY loose;
    UnlinkEntity(&loose);
    EXPECT_EQ(EntityList.count, 1) << "an entity in no list is not unlinked";
}

TEST_F(EntityRoomTest, ACharacterFromAStoredAppearanceTakesItsModelSetAndAnimations) {
    // The generator's sample data as the start-up loads it.
    ASSERT_TRUE(LoadGeneratorData(session_->folder().game()));

    const BYTE man[11] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0};
    const float here[3] = {-100.0f, 0.0f, -50.0f};
    ENTITY* e = CreatePlayerEntity("PC", here, man, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, kEntityPlayer);
    EXPECT_EQ(std::memcmp(e->aspect, man, sizeof man), 0);
    EXPECT_EQ(e->animSet, GetAspectAnimSet(0, true));
    ASSERT_NE(e->animSet, nullptr);
    EXPECT_EQ(e->model->levelCount, 3);
    EXPECT_EQ(e->model->world, &BrenmoorWorld);
    EXPECT_NE(e->skeletonShadow, nullptr);
    EXPECT_NE(AngleTable, nullptr) << "the model loader prepared the turns";
    Frame(0);
    Frame(100);
    EXPECT_TRUE(e->model->animState->IsQueued(e->animSet[ANIM_ESTATICO1]));
    DeleteEntity(e);
    EXPECT_EQ(EntityList.count, 0);
    FreeGeneratorData();
}

// The material names a model's meshes use.
std::vector<std::string> MaterialNames(const COMPLEX* model) {
    std::vector<std::string> names;
    const MATLIB* library = BrenmoorWorld.materialLibrary;
    for (OBJECT* o = model ? model->objects : nullptr; o; o = o->next)
        for (int s = 0; s < o->subObjectCount; ++s) {
            const int slot = o->slots[s].materialNumber;
            const MATERIAL* m = slot >= 0 && slot < MATLIB::kSlots ? library->slots[slot].Get() : nullptr;
            names.push_back(m && m->name ? m->name : "?");
        }
    return names;
}
bool Uses(const COMPLEX* model, const char* name) {
    const std::vector<std::string> names = MaterialNames(model);
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(EntityRoomTest, APlayersActorGetsItsHeadItsNewClothesAndItsAnimationsByName) {
    ASSERT_TRUE(LoadGeneratorData(session_->folder().game()));
    const BYTE man[11] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0};
    const float here[3] = {0.0f, 0.0f, 0.0f};
    ENTITY* e = CreatePlayerEntity("PC", here, man, 1);
    ASSERT_NE(e, nullptr);
    AddPlayerHead(nullptr);
    PlayerCom* actor = AddPlayerCom(e, PLAYERCOM_PLAYER, nullptr);
    ASSERT_NE(actor, nullptr);
    AddPlayerHead(actor);
    AddPlayerHead(actor);  // a second head replaces the first (the leak check watches)
    ASSERT_NE(actor->model, nullptr);
    EXPECT_NE(BrenmoorWorld.ComplexIndex(actor->model), -1);
    char oldClothes[64], face[64];
    AspectClothesName(e->aspect, oldClothes);
    AspectFaceName(e->aspect, face);
    EXPECT_TRUE(Uses(actor->model, oldClothes));
    EXPECT_TRUE(Uses(actor->model, face));

    ChangePlayerClothes(e, 0, 0);
    EXPECT_EQ(e->aspect[8], 0);
    EXPECT_EQ(e->aspect[9], 0);
    char newClothes[64];
    AspectClothesName(e->aspect, newClothes);
    ASSERT_STRNE(newClothes, oldClothes);
    int levels = 0;
    for (COMPLEX* level = e->model->levelHead; level; level = level->nextLevel, ++levels) {
        EXPECT_TRUE(Uses(level, newClothes)) << "level " << levels;
        EXPECT_FALSE(Uses(level, oldClothes)) << "level " << levels;
    }
    EXPECT_EQ(levels, 3);
    EXPECT_TRUE(Uses(actor->model, newClothes)) << "the head too";
    ChangePlayerClothes(nullptr, 1, 1);

    // The hot-zone figures' animations are found by their slot names, in any case.
    const ActorStatusHooks hooks = DefaultActorStatusWorld();
    EXPECT_EQ(hooks.findAnimation(e, "JUGAR1_A"), e->animSet[ANIM_JUGAR1_A]);
    EXPECT_NE(hooks.findAnimation(e, "jugar1_b"), nullptr);
    EXPECT_EQ(hooks.findAnimation(e, "bailar"), nullptr);
    EXPECT_EQ(hooks.findAnimation(nullptr, "jugar1_a"), nullptr);

    RemoveActorModel(actor);
    EXPECT_EQ(actor->model, nullptr);
    RemovePlayerCom(actor);
    DeleteEntity(e);
    // At the game's end no composed texture is left in the room's library.
    ReleaseFaceImages();
    EXPECT_EQ(BrenmoorWorld.FindMaterialIndex(face), -1);
    EXPECT_EQ(BrenmoorWorld.FindMaterialIndex(newClothes), -1);
    FreeGeneratorData();
}

TEST_F(EntityRoomTest, ACharacterMissingALevelOrAShadowIsNotCreatedAndNotLeftInTheList) {
    struct Case {
        const char* what;
        const char* removed;  // a file taken away, or null
        int missingLevel;     // a level taken from the set, or -1
    };
    const Case cases[] = {
        {"skeleton shadow", "GFX\\FX\\BIPSHADOW.QLN", -1},
        {"blob shadow", "GFX\\FX\\SHADOW.QLN", -1},
        {"level 1", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t complexes = BrenmoorWorld.complexCount;
        if (c.removed) RemoveFile(c.removed);
        SKINNEDCOMPLEX* kept = c.missingLevel >= 0 ? set_.lod[c.missingLevel] : nullptr;
        if (kept) set_.lod[c.missingLevel] = nullptr;
        EXPECT_EQ(Make(0.0f, 0.0f), nullptr);
        EXPECT_EQ(EntityList.count, 0);
        EXPECT_EQ(EntityList.head, nullptr);
        EXPECT_EQ(BrenmoorWorld.complexCount, complexes) << "nothing of it stays in the world";
        if (kept) set_.lod[c.missingLevel] = kept;
        InstallCharacterData();
    }
}

// A room of 300 characters: their shadows share their materials, so the
// material library does not fill and a model set loads after them. When the
// library is full all the same, that one model set is refused with a log
// line and its figure is not made; the game goes on.
TEST_F(EntityRoomTest, ManyCharactersShareShadowMaterialsAndAFullLibraryRefusesOneModel) {
    MATLIB& library = *BrenmoorWorld.materialLibrary;
    ASSERT_NE(Make(0.0f, 0.0f), nullptr);
    const int oneCharacter = library.count;
    for (int i = 1; i < 300; ++i) ASSERT_NE(Make(static_cast<float>(i % 20) * 10.0f, 0.0f), nullptr) << i;
    EXPECT_EQ(library.count, oneCharacter) << "each character took materials of its own";
    // Sets the room has not loaded yet (the vendor's, the wolf mob's): their
    // materials need slots of their own.
    for (const char* bot : {"Tendero", "Lobo"}) {
        ModelAnimSet set{};
        LoadBotModel(bot, &set, 0, 1, false);
        EXPECT_TRUE(IsModelAnimSetLoaded(&set)) << bot;
        const float here[3] = {0, 0, 0};
        ENTITY* figure = CloneEntity(&set, here);
        EXPECT_NE(figure, nullptr) << bot;
        if (figure) DeleteEntity(figure);
        FreeModelAnimSet(&set);
        StrFree(&set.name);
    }
    // The library filled by other materials: a set whose materials are not
    // in it yet (another bot's clothes and face) is refused, not the game.
    while (library.Insert(SmartPtr<MATERIAL>(MemNew<MATERIAL>("entity_test", __LINE__))) >= 0) {
    }
    const std::uint32_t complexes = BrenmoorWorld.complexCount;
    ModelAnimSet refused{};
    LoadBotModel(kOtherSet, &refused, 0, 1, false);
    EXPECT_FALSE(IsModelAnimSetLoaded(&refused));
    EXPECT_STREQ(refused.name, kOtherSet) << "kept to try again later";
    const float here[3] = {0, 0, 0};
    EXPECT_EQ(CloneEntity(&refused, here), nullptr);
    EXPECT_EQ(BrenmoorWorld.complexCount, complexes);
    EXPECT_EQ(EntityList.count, 300);
    FreeModelAnimSet(&refused);
}

TEST_F(EntityRoomTest, LevelOfDetailBandsFollowTheConfiguredPairs) {
    ENTITY* e = Make(-100.0f, -50.0f);
    ASSERT_NE(e, nullptr);
    const DetailBand* b = e->model->bands;
    SetEntitiesLod(1);
    EXPECT_EQ(b[0].far, static_cast<float>(LodLimits[2]));
    EXPECT_EQ(b[1].near, static_cast<float>(LodLimits[2]));
    EXPECT_EQ(b[1].far, static_cast<float>(LodLimits[3]));
    EXPECT_EQ(b[2].far, 60000.0f);
    for (int bad : {3, -1, 1000}) {
        SetEntitiesLod(bad);
        EXPECT_EQ(b[1].far, static_cast<float>(LodLimits[3])) << bad;
    }
}

// ---- Turning and speaking --------------------------------------------------------------------

TEST_F(EntityRoomTest, TurnsBeyondThirtyDegreesPlayTheTurnAnimationAndEndOnTheTarget) {
    struct Case {
        const char* what;
        float degrees;
        int immediate;
        int status;        // before the turn
        unsigned result;
        int during;        // Status while turning
        int after;         // Status when the turn ended
    };
    const Case cases[] = {
        {"29 degrees left", -29, 0, STOP, 0, STOP, STOP},
        {"31 degrees left", -31, 0, STOP, 1, LEFTROTATE, STOP},
        {"120 degrees right", 120, 0, STOP, 1, RIGHTROTATE, STOP},
        {"immediate", 170, 1, STOP, 0, STOP, STOP},
        {"while walking", 90, 0, WALK, 1, RIGHTROTATE, WALK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ENTITY* e = Make(-100.0f, -50.0f, 1.0f);
        ASSERT_NE(e, nullptr);
        e->Status = e->OldStatus = c.status;
        const float target = WrapHeading(1.0f + c.degrees * 0.017453292f);
        EXPECT_EQ(TurnEntityTo(e, target, c.immediate), c.result);
        EXPECT_EQ(e->Status, c.during);
        int frames = 0;
        while ((e->flags & TOANGLE) && frames < 200) Frame(33), ++frames;
        EXPECT_FALSE(e->flags & TOANGLE) << "the turn ends";
        if (c.result) {
            // At least the time the turn animation takes for that angle.
            const float fullTurnMs = slots_[ANIM_GIRAI]->frameCountF / 0.06f;
            EXPECT_GE(static_cast<float>(frames * 33), std::fabs(c.degrees) / 360.0f * fullTurnMs - 33.0f)
                << "a turn takes frames";
        }
        EXPECT_NEAR(HeadingDifference(WrapHeading(e->model->angles.y), target), 0.0f, 1e-4f);
        EXPECT_EQ(e->Status, c.after);
        DeleteEntity(e);
    }
}

// The sample's turn animations carry the figure round: every frame of a turn
// brings the heading nearer its target, and a turn of up to half a circle
// ends within the time the animation takes for a whole one, at the frame
// times of a fast and of a slow machine.
TEST_F(EntityRoomTest, ATurnNeverTurnsBackAndEndsWithinOneTurnOfItsAnimation) {
    const float fullTurnMs = slots_[ANIM_GIRAI]->frameCountF / 0.06f;
    for (const DWORD step : {16u, 33u, 50u, 70u})
        for (const float degrees : {-179.0f, -120.0f, -60.0f, 60.0f, 120.0f, 179.0f}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees in frames of " + std::to_string(step) + " ms");
            ENTITY* e = Make(-100.0f, -50.0f, 1.0f);
            ASSERT_NE(e, nullptr);
            e->Status = e->OldStatus = STOP;
            const float target = WrapHeading(1.0f + degrees * 0.017453292f);
            ASSERT_EQ(TurnEntityTo(e, target, 0), 1u);
            float rest = std::fabs(HeadingDifference(target, WrapHeading(e->model->angles.y)));
            DWORD ms = 0;
            bool back = false;
            while ((e->flags & TOANGLE) && ms < 4000) {
                Frame(step);
                ms += step;
                const float now = std::fabs(HeadingDifference(target, WrapHeading(e->model->angles.y)));
                back = back || now > rest + 1e-4f;
                rest = now;
            }
            EXPECT_FALSE(back) << "the figure turned away from its target";
            EXPECT_FALSE(e->flags & TOANGLE) << "the turn ends";
            EXPECT_LE(static_cast<float>(ms), fullTurnMs + 2.0f * static_cast<float>(step));
            DeleteEntity(e);
        }
}

TEST_F(EntityRoomTest, WithoutTurnAnimationsAHeadingIsAppliedAtOnce) {
    ENTITY* e = Make(-100.0f, -50.0f);
    ASSERT_NE(e, nullptr);
    slots_[ANIM_GIRAD] = nullptr;
    EXPECT_EQ(TurnEntityTo(e, 2.0f, 0), 0u);
    EXPECT_FLOAT_EQ(e->model->angles.y, 2.0f);
    EXPECT_FALSE(e->flags & TOANGLE);
}

TEST_F(EntityRoomTest, SpeechLastsByItsLengthAndThenTheCharacterStops) {
    ENTITY* e = Make(-100.0f, -50.0f);
    ASSERT_NE(e, nullptr);
    struct Case {
        const char* text;
        std::uint32_t duration;
        int status;
    };
    const Case cases[] = {{"abc", 500, SPEAK}, {"abcdefghij", 1250, SPEAK}, {"", 0, STOP}};
    for (const Case& c : cases) {
        e->Status = STOP;
        EXPECT_EQ(SpeakEntity(e, c.text), c.duration) << c.text;
        EXPECT_EQ(e->Status, c.status) << c.text;
    }
    EXPECT_EQ(SpeakEntity(nullptr, "x"), 0u);
    EXPECT_EQ(SpeakEntity(e, nullptr), 0u);
    EXPECT_EQ(SpeakEntity(e, "abcdefghij"), 1250u);
    Frame(33);
    EXPECT_EQ(e->model->animState->animation, slots_[ANIM_CHARLA]);
    Frame(1200);
    EXPECT_EQ(e->Status, SPEAK);
    Frame(100);
    EXPECT_EQ(e->Status, STOP) << "stopped in the frame the speech ran out";
}

// ---- Animation by status ---------------------------------------------------------------------

TEST_F(EntityRoomTest, EachStatusPlaysItsSlotAndANullSlotKeepsTheCurrentAnimation) {
    ENTITY* e = Make(-100.0f, -50.0f);
    ASSERT_NE(e, nullptr);
    // Each status from standing: its slot is played or waits behind the idle.
    const int table[][2] = {{WALK, 6}, {BACKWALK, 8}, {RUN, 7}, {Status_SIT, 14}, {COMERCIO, 15},
                            {ACTION_MULTICHAT, 11}, {ACTION_GAMES, 18}, {HANDLING, 20}, {RUNFAST, 21},
                            {COMBAT_HTH_KO, 32}, {COMBAT_BLUNT_KO, 40}, {COMBAT_SLASH_KO, 36},
                            {COMBAT_WEAPON_KO, 44}, {COMBAT_LOOT, 49}, {STATUS_BOW, 50}, {STATUS_FIGHT, 16},
                            {ACTION_GAMES2, 19}, {STATUS_SLEEP, 13}, {STATUS_WOUNDED, 28}, {STATUS_FIGHT2, 17},
                            {STATUS_SIT2, 51}, {STATUS_HELLO, 52}, {STATUS_BIGBOW, 53}, {STATUS_WALKFUCKED, 54}};
    for (const auto& row : table) {
        e->Status = row[0];
        SequenceEntityAnimation(e);
        EXPECT_TRUE(e->model->animState->IsQueued(slots_[row[1]])) << EntityStatusNames[row[0]];
        EXPECT_EQ(StatusAnimationSlot(row[0]), row[1]);
    }
    for (int none : {int{CUTSCENE}, int{ACTION_MULTIMARKET}, int{ACTION_COMBAT}, -1, 32, 1000}) EXPECT_EQ(StatusAnimationSlot(none), -1);
    // A null slot starts nothing.
    ANIMATION* before = e->model->animState->animation;
    const std::size_t queued = e->model->animState->queue.size();
    slots_[ANIM_CORRER] = nullptr;
    e->Status = RUN;
    SequenceEntityAnimation(e);
    EXPECT_EQ(e->model->animState->animation, before);
    EXPECT_EQ(e->model->animState->queue.size(), queued);
}

TEST_F(EntityRoomTest, AStandingCharacterDrawsItsIdleVariantsFromTheFifteenBitGenerator) {
    ENTITY* e = Make(-100.0f, -50.0f);
    ASSERT_NE(e, nullptr);
    e->Status = e->OldStatus = STOP;
    int seen[6] = {};
    plat::srand(7);
    for (int i = 0; i < 2000; ++i) {
        e->model->animState->queue.clear();
        plat::srand(static_cast<unsigned>(i));
        const int r = plat::rand() % 2000;
        const int expected = r <= 700 ? 0 : r <= 1000 ? 1 : r <= 1500 ? 2 : r <= 1900 ? 3 : r <= 1950 ? 4 : 5;
        plat::srand(static_cast<unsigned>(i));
        SequenceEntityAnimation(e);
        ASSERT_EQ(e->idleVariant, expected) << i;
        ASSERT_TRUE(e->model->animState->IsQueued(slots_[expected]));
        ++seen[expected];
    }
    for (int v = 0; v < 6; ++v) EXPECT_GT(seen[v], 0) << v;
}

TEST_F(EntityRoomTest, TheWakeUpRisesOnTheStartDummyAndEndsStanding) {
    ENTITY* e = Make(-100.0f, -50.0f);
    ASSERT_NE(e, nullptr);
    ClientEntity = e;
    e->Status = WAKEUP;
    Frame(10);
    EXPECT_EQ(e->flags & NOCOLLISION, NOCOLLISION);
    EXPECT_FLOAT_EQ(e->position.x, 40.0f) << "on the dummy \"start\"";
    EXPECT_TRUE(e->model->animState->IsQueued(slots_[ANIM_LEVANTARSE]));
    int frames = 0;
    while (e->Status == WAKEUP && frames < 100) Frame(100), ++frames;
    EXPECT_EQ(e->Status, STOP);
    EXPECT_EQ(e->flags & NOCOLLISION, 0u);
    EXPECT_EQ(BusyCursor, 0);
    // Without the rising animation the wake-up ends at once.
    ENTITY* other = Make(-50.0f, -50.0f);
    ASSERT_NE(other, nullptr);
    slots_[ANIM_LEVANTARSE] = nullptr;
    other->Status = WAKEUP;
    SequenceEntityAnimation(other);
    EXPECT_EQ(other->Status, STOP);
}

// ---- Frames: placement, turns, status, shadows and labels -------------------------------------

TEST_F(EntityRoomTest, FramesOfTheRoomShowTheCharactersTheirShadowsAndLabels) {
    ENTITY* a = Make(-120.0f, -20.0f, 0.5f);
    ENTITY* b = Make(-30.0f, -30.0f, 3.0f);
    ENTITY* c = Make(-150.0f, 10.0f, 2.3f);  // inside the shadows' cone
    ASSERT_TRUE(a && b && c);
    // Labels tall enough to reach above row 28 from where the cell's camera
    // shows these heads.
    Label(a, 40, 80, 0xF800);
    Label(b, 30, 64, 0x07E0);
    b->StatusIcon = 1;
    b->Status = WALK;
    SpeakEntity(c, "hola a todos");
    TurnEntityTo(a, 2.5f, 0);
    // The checksums of frames at 0, 0.1 s and 0.5 s of the test clock.
    const std::uint32_t expected[] = {682156810u, 519312368u, 2733254502u};
    std::uint32_t got[3];
    got[0] = Frame(0);
    got[1] = Frame(100);
    got[2] = Frame(400);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], expected[i]) << "frame " << i;

    // A label that would reach above row 28 is not drawn.
    for (ENTITY* e : {a, b}) EXPECT_LT(LabelSpot(e)[1], 28) << e->name;
    const std::vector<std::uint16_t> labelled = BlockPixels(BackBlock);
    DrawActorLabels();
    EXPECT_EQ(BlockPixels(BackBlock), labelled);
    // The shadow pass only darkens what the frame drew, and only with shadows on.
    EntityShadowsOn = 0;
    Frame(0);
    const std::vector<std::uint16_t> without = BlockPixels(BackBlock);
    RenderEntities();
    EXPECT_EQ(BlockPixels(BackBlock), without);
    EntityShadowsOn = 1;
    RenderEntities();
    const std::vector<std::uint16_t> with = BlockPixels(BackBlock);
    int darker = 0, lighter = 0;
    for (std::size_t k = 0; k < with.size(); ++k) {
        if (with[k] == without[k]) continue;
        const int g1 = (with[k] >> 5) & 63, g0 = (without[k] >> 5) & 63;
        (g1 <= g0 ? darker : lighter)++;
    }
    EXPECT_GT(darker, 100);
    EXPECT_EQ(lighter, 0);
}

// A floor and a back wall seen from high and far: the characters' heads and
// their labels come inside the screen.
class EntityHighCameraTest : public EntityRoomTest {
protected:
    std::string RoomText() override {
        return R"(room MIRADOR
backdrop 20 20 30
ambient 90 90 90
sun 0.3 -1 0.5 120 120 120
material suelo 120 116 108
material pared 190 80 50
floor 1 suelo -400 -300 400 600 0
box Pared pared -400 0 300 400 260 330
camera A 0 520 -700 0 60 150 60
sector A -400 -300 400 600 0
dummy start 0 0 -100
dummy _start 0 0 -200
)";
    }
    const char* RoomName() override { return "MIRADOR"; }
};

TEST_F(EntityHighCameraTest, LabelsStandOverTheHeadsWhereTheCameraProjectsThem) {
    ENTITY* a = Make(-150.0f, 0.0f, 0.5f);
    ENTITY* b = Make(100.0f, 50.0f, 3.0f);
    ENTITY* hovered = Make(0.0f, 150.0f);
    ASSERT_TRUE(a && b && hovered);
    Label(a, 40, 8, 0xF800);
    Label(b, 30, 8, 0x07E0);
    Label(hovered, 30, 8, 0x001F);
    b->StatusIcon = 1;
    HoverTextEntity = hovered;
    const std::uint32_t expected[] = {1713791505u, 1306115300u};
    std::uint32_t got[2];
    got[0] = Frame(0);
    got[1] = Frame(250);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(got[i], expected[i]) << "frame " << i;
    const std::vector<std::uint16_t> px = BlockPixels(BackBlock);
    const auto at = [&px](int x, int y) { return px[static_cast<std::size_t>(y * 640 + x)]; };
    struct Case {
        ENTITY* e;
        WORD colour;
        bool drawn;
    };
    const Case cases[] = {{a, 0xF800, true}, {b, 0x07E0, true}, {hovered, 0x001F, false}};
    for (const Case& c : cases) {
        const std::vector<int> spot = LabelSpot(c.e);
        ASSERT_GE(spot[1], 28);
        ASSERT_TRUE(spot[0] >= 0 && spot[0] < 620 && spot[1] < 470);
        EXPECT_EQ(at(spot[0] + 1, spot[1] + 1) == c.colour, c.drawn) << c.e->name;
        EXPECT_EQ(at(spot[0] + 1, spot[1] + 9) == c.colour, false) << "the label ends at its height";
    }
    // The status icon lifts b's label 18 pixels over where it stood without one.
    b->StatusIcon = 0;
    const std::vector<int> without = LabelSpot(b);
    b->StatusIcon = 1;
    EXPECT_EQ(LabelSpot(b)[1], without[1] - 18);
    HoverTextEntity = nullptr;
}

// A figure at the view's right edge, its body in view and its head beyond
// it: its label is not drawn (clamped, it would stand at the edge by nothing).
TEST_F(EntityHighCameraTest, NoLabelForAHeadOutsideTheView) {
    ENTITY* inside = Make(360.0f, -150.0f);   // the head 10 pixels inside the right edge
    ENTITY* outside = Make(410.0f, -150.0f);  // the body in view, the head 33 pixels past it
    ASSERT_TRUE(inside && outside);
    Label(inside, 30, 8, 0x07E0);
    Label(outside, 30, 8, 0xF800);
    Frame(0);
    ASSERT_TRUE(inside->model->visible && outside->model->visible);
    const auto headX = [this](ENTITY* e) {
        const VECTOR head = GetEntityHeadPosition(e);
        return Screen(head.x, head.y, head.z)[0];
    };
    ASSERT_LT(headX(inside), 640.0f);
    ASSERT_GT(headX(outside), 640.0f);
    EXPECT_TRUE(GetEntityLabelPlace(inside, PlayerComLabel(inside->actor), nullptr, nullptr));
    EXPECT_FALSE(GetEntityLabelPlace(outside, PlayerComLabel(outside->actor), nullptr, nullptr));
    const std::vector<std::uint16_t> px = BlockPixels(BackBlock);
    EXPECT_NE(std::count(px.begin(), px.end(), 0x07E0), 0) << "the label of the head inside is drawn";
    EXPECT_EQ(std::count(px.begin(), px.end(), 0xF800), 0) << "the label of the head outside is drawn at the edge";
}

// ---- Picking ---------------------------------------------------------------------------------

TEST_F(EntityRoomTest, PickingFindsWhatStandsUnderAScreenPointInFrontOfTheScenery) {
    // Camera A: e1 with e2 straight in front of it, a third apart, a seated character.
    ENTITY* e1 = Make(-150.0f, 20.0f);
    ENTITY* e2 = Make(-90.0f, -11.0f);
    ENTITY* e3 = Make(-140.0f, -90.0f);
    ENTITY* seated = Make(-30.0f, 20.0f);
    ASSERT_TRUE(e1 && e2 && e3 && seated);
    seated->Status = Status_SIT;
    Frame(0);
    Frame(50);
    const std::vector<float> overBoth = Screen(-120.0f, 80.0f, 4.5f);
    const std::vector<float> overE3 = Screen(-140.0f, 80.0f, -90.0f);
    const std::vector<float> floor = Screen(-60.0f, 0.0f, -130.0f);
    const std::vector<float> seatBody = Screen(-30.0f, 60.0f, 20.0f);
    const std::vector<float> seatHead = Screen(-30.0f, 150.0f, 20.0f);
    struct Case {
        const char* what;
        const std::vector<float>& point;
        int mode;
        const ENTITY* skip;
        const ENTITY* entity;
    };
    const Case cases[] = {
        {"nearest of two", overBoth, PICK_NEAREST, nullptr, e2},
        {"farthest of two", overBoth, PICK_FARTHEST, nullptr, e1},
        {"first in the list", overBoth, PICK_FIRST, nullptr, e1},
        {"the nearer skipped", overBoth, PICK_NEAREST, e2, e1},
        {"one character", overE3, PICK_NEAREST, nullptr, e3},
        {"bare floor", floor, PICK_NEAREST, nullptr, nullptr},
        {"seated body", seatBody, PICK_NEAREST, nullptr, seated},
        {"above a seated character's box", seatHead, PICK_NEAREST, nullptr, nullptr},
    };
    AnimState& pose = *seated->model->animState;
    ASSERT_EQ(pose.animation, slots_[ANIM_SENTADO1]);
    pose.animation = slots_[ANIM_ESTATICO1];
    EXPECT_NE(PickEntityByModel(seated, seatHead.data()), nullptr) << "a standing figure's box reaches the head";
    pose.animation = slots_[ANIM_SENTADO1];
    for (const Case& c : cases) {
        EXPECT_EQ(PickEntityAtScreen(c.point.data(), c.mode, c.skip), c.entity) << c.what;
        EXPECT_EQ(PickZoneDoorAtScreen(c.point.data(), c.mode), nullptr) << c.what;
    }
}

TEST_F(EntityRoomTest, PickingSeesDoorsAndNotCharactersBehindTheScenery) {
    UseCamera(1);
    // Behind the stool as camera B sees it, and one beside it.
    ENTITY* hidden = Make(150.0f, -40.0f);
    ENTITY* open = Make(60.0f, 60.0f);
    ASSERT_TRUE(hidden && open);
    Frame(0);
    Frame(50);
    ZoneDoor* door = zone_->doors[0];
    ASSERT_NE(door, nullptr);
    VECTOR d = door->model->worldCentre;
    BrenmoorWorld.currentCamera->Project(d);
    const float overDoor[2] = {d.x, d.y};
    const std::vector<float> overStool = Screen(100.0f, 44.0f, -40.0f);
    const std::vector<float> hiddenLegs = Screen(150.0f, 20.0f, -40.0f);
    const std::vector<float> openBody = Screen(60.0f, 80.0f, 60.0f);
    EXPECT_EQ(PickZoneDoorAtScreen(overDoor, PICK_NEAREST), door);
    EXPECT_EQ(PickEntityAtScreen(overDoor, PICK_NEAREST, nullptr), nullptr);
    EXPECT_EQ(PickEntityAtScreen(overStool.data(), PICK_NEAREST, nullptr), nullptr);
    EXPECT_NE(PickEntityByModel(hidden, hiddenLegs.data()), nullptr) << "the point lies on its box";
    EXPECT_EQ(PickEntityAtScreen(hiddenLegs.data(), PICK_NEAREST, nullptr), nullptr)
        << "the stool stands in front of the character at that pixel";
    EXPECT_EQ(PickEntityAtScreen(openBody.data(), PICK_NEAREST, nullptr), open);
    EXPECT_EQ(PickZoneDoorAtScreen(openBody.data(), PICK_NEAREST), nullptr);
}

// ---- Hostile inputs --------------------------------------------------------------------------

TEST_F(EntityRoomTest, FinishedDeathPosesAreHeldAndDeadMobsPutIntoTheirs) {
    ENTITY* dying = Make(-120.0f, -60.0f);
    ENTITY* mob = Make(-40.0f, -20.0f);
    ASSERT_TRUE(dying && mob);
    PlayerCom* actor = Label(mob, 8, 8, 0xFFFF);
    ASSERT_NE(actor, nullptr);
    actor->mob->corpse = 1;
    dying->Status = COMBAT_SLASH_KO;
    Frame(0);
    Frame(33);
    AnimState& d = *dying->model->animState;
    ASSERT_EQ(d.animation, slots_[ANIM_SLASH_DEATH]);
    ASSERT_TRUE(IsEntityInDeathAnimation(dying));
    // Held at frame 80, or at the last frame of a shorter animation.
    const float last = static_cast<float>(std::min(80, slots_[ANIM_SLASH_DEATH]->frameCount - 1));
    d.playState = 3;
    mob->model->animState->playState = 3;
    RenderEntities();
    EXPECT_FLOAT_EQ(d.current, last);
    EXPECT_EQ(mob->Status, COMBAT_SLASH_KO) << "the dead mob takes its death pose";
    // With shadows off the pass does nothing at all.
    d.SetFrame(2.0f);
    EntityShadowsOn = 0;
    RenderEntities();
    EXPECT_FLOAT_EQ(d.current, 2.0f);
}

// A mob laid down as a corpse outside a fight: its dying command runs with
// the room's clock until the hold frame of its death animation, and holds it there.
TEST_F(EntityRoomTest, ACorpseLaidDownInTheRoomIsHeldByItsDyingCommand) {
    GameComWorld = DefaultGameComWorld();
    ENTITY* e = Make(-40.0f, -20.0f);
    ASSERT_NE(e, nullptr);
    PlayerCom* actor = AddPlayerCom(e, PLAYERCOM_MOB, nullptr);
    ASSERT_NE(actor, nullptr);
    int frame = 0, hold = 0;
    Frame(0);
    EXPECT_EQ(GameComWorld.deathPose(e, &frame, &hold), DEATH_OTHER) << "standing";
    PlayCorpseAnimation(actor);
    NewGC_KEEPDEAD(e, -1, 0, -1, 0, 0, -1, 0, 0, 0);
    ASSERT_EQ(GameComWorld.deathPose(e, &frame, &hold), DEATH_PLAYING);
    EXPECT_EQ(hold, std::min(80, slots_[ANIM_SLASH_DEATH]->frameCount - 1));
    for (int i = 0; i < 200 && actor->count; ++i) {
        Frame(33);
        UpdatePlayerComs();
    }
    EXPECT_EQ(actor->count, 0u) << "ended";
    const AnimState& s = *e->model->animState;
    EXPECT_EQ(s.animation, slots_[ANIM_SLASH_DEATH]);
    EXPECT_EQ(s.playState, 3) << "held";
    EXPECT_GE(static_cast<int>(s.current), hold);
}

// A dead wolf is picked where the frame draws it, whichever way it lies: a
// click on its trunk finds it, and no click well clear of every pixel it
// drew does (the hit box of a lying figure reaches far ahead of its model).
TEST_F(EntityRoomTest, ADeadWolfIsPickedOnItsDrawnBodyAndNotBesideIt) {
    ModelAnimSet wolf;
    wolf.name = StrDup("Lobo");
    for (int i = 0; i < 3; ++i) {
        auto* level = MemNew<SKINNEDCOMPLEX>("entity_test", __LINE__);
        ASSERT_EQ(level->Load(("DATA\\BOTS\\Lobo_" + std::to_string(i) + ".QLN").c_str(), 0), 1);
        wolf.lod[i] = level;
    }
    EntityShadowsOn = 0;
    Frame(0);
    const std::vector<std::uint16_t> empty = BlockPixels(BackBlock);
    const int w = BackBlock->width, h = BackBlock->height;
    for (const float degrees : {0.0f, 90.0f, 180.0f, 259.0f, 315.0f}) {
        SCOPED_TRACE(degrees);
        const float heading = degrees * 3.14159265f / 180.0f;
        const float p[3] = {20.0f, 0.0f, 30.0f};
        ENTITY* e = CloneEntity(&wolf, p);
        ASSERT_NE(e, nullptr);
        e->animSet = slots_;
        e->model->SetRotation(0.0f, heading, 0.0f);
        e->Status = COMBAT_SLASH_KO;
        Frame(0);
        Frame(33);
        AnimState& d = *e->model->animState;
        ASSERT_EQ(d.animation, slots_[ANIM_SLASH_DEATH]);
        d.playState = 3;
        d.SetFrame(static_cast<float>(std::min(80, slots_[ANIM_SLASH_DEATH]->frameCount - 1)));
        Frame(0);
        const std::vector<std::uint16_t> drawn = BlockPixels(BackBlock);
        // The distance of every pixel from the nearest one the corpse drew (city blocks).
        std::vector<int> near(drawn.size(), 1 << 20);
        int body = 0;
        for (std::size_t k = 0; k < drawn.size(); ++k)
            if (drawn[k] != empty[k]) near[k] = 0, ++body;
        ASSERT_GT(body, 200) << "the corpse is drawn";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int& n = near[static_cast<std::size_t>(y * w + x)];
                if (x > 0) n = std::min(n, near[static_cast<std::size_t>(y * w + x - 1)] + 1);
                if (y > 0) n = std::min(n, near[static_cast<std::size_t>((y - 1) * w + x)] + 1);
            }
        for (int y = h - 1; y >= 0; --y)
            for (int x = w - 1; x >= 0; --x) {
                int& n = near[static_cast<std::size_t>(y * w + x)];
                if (x < w - 1) n = std::min(n, near[static_cast<std::size_t>(y * w + x + 1)] + 1);
                if (y < h - 1) n = std::min(n, near[static_cast<std::size_t>((y + 1) * w + x)] + 1);
            }
        // The middle of the lying trunk, in the model's frame: on the centre line, 36 ahead.
        const VECTOR trunk = VECTOR(0.0f, 12.0f, -36.0f) * e->model->matrix;
        const std::vector<float> onBody = Screen(trunk.x, trunk.y, trunk.z);
        const int bx = static_cast<int>(onBody[0]), by = static_cast<int>(onBody[1]);
        ASSERT_TRUE(bx >= 0 && bx < w && by >= 0 && by < h);
        EXPECT_EQ(near[static_cast<std::size_t>(by * w + bx)], 0) << "the trunk's middle is drawn";
        EXPECT_EQ(PickEntityAtScreen(onBody.data(), PICK_NEAREST, nullptr), e) << "a click on the trunk";
        int clear = 0, picked = 0;
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 3) {
                if (near[static_cast<std::size_t>(y * w + x)] < 24) continue;
                ++clear;
                const float at[2] = {static_cast<float>(x), static_cast<float>(y)};
                if (PickEntityAtScreen(at, PICK_NEAREST, nullptr) == e) ++picked;
            }
        EXPECT_GT(clear, 1000);
        EXPECT_EQ(picked, 0) << "clicks 24 px or more beside the corpse";
        DeleteEntity(e);
    }
    for (SKINNEDCOMPLEX*& level : wolf.lod) MemDelete(level), level = nullptr;
    StrFree(&wolf.name);
}

// A figure drawn at a farther level of detail (a figure far off, and every
// fighter of the arena, whose camera stands back) is picked and boxed where
// that level is drawn: the nearest level's placement is not renewed while
// another level is drawn, so it still stands where the figure last was near.
TEST_F(EntityRoomTest, AFigureDrawnAtAFartherLevelIsPickedWhereItIsDrawn) {
    ENTITY* e = Make(-150.0f, 20.0f);
    ASSERT_NE(e, nullptr);
    Frame(0);
    Frame(50);
    ASSERT_EQ(e->model->currentBand, &e->model->bands[0]) << "near: the nearest level";
    const std::vector<float> before = Screen(-150.0f, 80.0f, 20.0f);
    ASSERT_EQ(PickEntityAtScreen(before.data(), PICK_NEAREST, nullptr), e);
    // Every distance now falls in the second band; the figure moves away.
    DetailBand* b = e->model->bands;
    b[0].far = b[1].near = 0.0f;
    e->position = {-40.0f, 0.0f, -90.0f};
    Frame(50);
    ASSERT_EQ(e->model->currentBand, &b[1]) << "the second level is drawn";
    const std::vector<float> now = Screen(-40.0f, 80.0f, -90.0f);
    EXPECT_EQ(PickEntityAtScreen(now.data(), PICK_NEAREST, nullptr), e) << "a click on the figure as drawn";
    EXPECT_EQ(PickEntityAtScreen(before.data(), PICK_NEAREST, nullptr), nullptr) << "a click where it stood";
    float box[4];
    ASSERT_TRUE(EntityScreenBox(e, box));
    EXPECT_TRUE(box[0] <= now[0] && now[0] <= box[2] && box[1] <= now[1] && now[1] <= box[3])
        << "its box " << box[0] << "," << box[1] << " to " << box[2] << "," << box[3] << " misses " << now[0] << ","
        << now[1];
}

TEST_F(EntityRoomTest, OutOfRangePointsCountsAndSlotsAreRefused) {
    ENTITY* e = Make(-100.0f, -50.0f);
    ASSERT_NE(e, nullptr);
    ClientEntity = e;
    Frame(0);
    const float nan = std::nanf("");
    const float points[][2] = {{-1, 100}, {640, 100}, {100, 480}, {nan, 100}, {1e30f, -1e30f}, {100, nan}};
    for (const auto& p : points) {
        EXPECT_EQ(PickEntityAtScreen(p, PICK_NEAREST, nullptr), nullptr);
        EXPECT_EQ(PickZoneDoorAtScreen(p, PICK_FIRST), nullptr);
    }
    EXPECT_EQ(PickEntityAtScreen(nullptr, PICK_NEAREST, nullptr), nullptr);
    // Hull buffers: at most 32 points; collinear points make no hull.
    Point2D buffer[kPick2DPoints] = {};
    EXPECT_EQ(ConvexHull2D(buffer, 0), 0);
    EXPECT_EQ(ConvexHull2D(buffer, kPick2DPoints), 0);
    EXPECT_EQ(ConvexHull2D(nullptr, 4), 0);
    Point2D line[kPick2DPoints] = {{0, 0}, {10, 10}, {20, 20}};
    EXPECT_LT(ConvexHull2D(line, 3) + 1, 3);
    // Every corner stays: one level with the start, and the corners of a thin
    // box whose two faces project less than a pixel apart (wrapping by the
    // truncated pseudo-angle lost one, and points of the box fell outside it).
    Point2D square[kPick2DPoints] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(ConvexHull2D(square, 4), 3);
    EXPECT_TRUE(PointInPolygon2D(square, 4, 9, 1)) << "the corner level with the start is kept";
    Point2D thin[kPick2DPoints] = {{344.93f, 349.15f}, {316.75f, 349.15f}, {344.96f, 349.31f}, {316.74f, 349.31f},
                                   {316.75f, 308.16f}, {344.93f, 308.16f}, {344.96f, 308.32f}, {316.74f, 308.32f}};
    const int corners = ConvexHull2D(thin, 8) + 1;
    ASSERT_GE(corners, 4);
    EXPECT_LT(thin[0].y, 308.2f) << "the hull starts at the top";
    for (const Point2D at : {Point2D{330, 328}, Point2D{318, 310}, Point2D{343, 310}, Point2D{318, 348}, Point2D{343, 348}})
        EXPECT_TRUE(PointInPolygon2D(thin, corners, at.x, at.y)) << at.x << "," << at.y;
    Point2D broken[kPick2DPoints] = {{0, 0}, {10, 0}, {nan, 10}, {0, 10}};
    EXPECT_EQ(ConvexHull2D(broken, 4), 0) << "a point that is not finite makes no hull";
    Point2D diamond[kPick2DPoints] = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    EXPECT_EQ(ConvexHull2D(diamond, 4), 3);
    EXPECT_TRUE(PointInPolygon2D(diamond, 4, 5, 5));
    EXPECT_FALSE(PointInPolygon2D(diamond, 4, 7.5f, 2.5f)) << "a point on an edge is outside";
    EXPECT_FALSE(PointInPolygon2D(diamond, 4, 9, 9));
    EXPECT_FALSE(PointInPolygon2D(diamond, 0, 5, 5));
    MeshVertex many[kPick2DPoints] = {};
    const float centre[2] = {320, 240};
    EXPECT_FALSE(InsideVertexList2D(many, kPick2DMaxVertices + 1, IdentityMatrix, centre));
    EXPECT_FALSE(InsideVertexList2D(many, -5, IdentityMatrix, centre));
    // Slot numbers, levels and headings from outside.
    for (int n : {-1, 55, 1 << 30}) PlayEntityAnimationById(n);
    EXPECT_NE(e->Status, CUTSCENE);
    PlayEntityAnimationById(54);
    EXPECT_EQ(e->Status, CUTSCENE);
    EXPECT_EQ(WrapHeading(nan), 0.0f);
    EXPECT_EQ(WrapHeading(-kQuarterTurn), WrapHeading(3 * kQuarterTurn));
    EXPECT_FALSE(IsIdleAnimationFrom(e, slots_[0], 50));
    EXPECT_FALSE(IsIdleAnimationFrom(e, slots_[0], -1));
    const VECTOR none = GetEntityHeadPosition(nullptr);
    EXPECT_EQ(none.x + none.y + none.z, 0.0f);
    const float behind[3] = {150.0f, 210.0f, -400.0f};
    float out[3];
    EXPECT_FALSE(IsPointInFrontOfScenery(behind, out)) << "a point behind the camera";
    EXPECT_EQ(SpeakEntity(e, std::string(100000, 'a').c_str()), 12500000u);
}


// ---- Movement --------------------------------------------------------------------------------

// Faces +x: the model looks along -z at heading 0.
constexpr float kFacingPlusX = 3 * kQuarterTurn;

class MovementTest : public EntityRoomTest {
protected:
    void SetUp() override {
        EntityRoomTest::SetUp();
        if (HasFatalFailure()) return;
        // The walks' root motion: 3 units a frame (90 a second at 30 frames a second), 6 running.
        for (int slot : {ANIM_ANDAR, ANIM_CORRER, ANIM_ANDARATRAS}) SetupMov(slots_[slot], 0x800, nullptr, "bip01");
        // The door styles (stand-point templates) before the room that uses them.
        LoadDoorStyles();
        zone_.reset();
        CurZone = nullptr;
        zone_ = std::make_unique<ZONE>();
        ASSERT_EQ(zone_->LoadZone(RoomName(), 0, nullptr, 0), 1);
        UseCamera(0);
    }

    void TearDown() override {
        EntityRoomTest::TearDown();
        FreeDoorStyles();
    }

    // One frame of the entity steps without drawing (the world's frame stamp
    // moves on as the room's render would move it).
    void Step(DWORD ms) {
        if (drawn_) {
            Frame(ms);
            return;
        }
        plat::AdvanceTestClock(ms);
        ++FrameState.frameStamp;
        GetTimer();
        UpdateEntityPlanes();
        UpdateEntities();
    }

    // Steps until the entity stands with no plane change left; the ms it took (or limit).
    DWORD WalkUntilStopped(ENTITY* e, DWORD ms, DWORD limit = 20000) {
        DWORD t = 0;
        Step(ms);
        for (t = ms; t < limit; t += ms) {
            if (e->Status == STOP && !(e->flags & (TOPLANE | TOANGLE)) && e->path.count == 0) break;
            Step(ms);
        }
        return t;
    }

    static float DistanceXZ(const VECTOR& a, float x, float z) { return std::hypot(a.x - x, a.z - z); }

    bool drawn_ = false;  // frames draw the room (the renderer animates what it shows)
};

// The drawn figure's legs stride while it walks: its knees (the calf bones)
// take turns in front along the way it walks, by more than a hand's breadth;
// standing, they stay side by side.
TEST_F(MovementTest, AWalkingFigureStridesAndAStandingOneDoesNot) {
    drawn_ = true;
    ENTITY* e = Make(-150.0f, -40.0f, kFacingPlusX);  // in the first camera's view
    ASSERT_NE(e, nullptr);
    // The knees of the level drawn last (the one whose bones were posed latest).
    auto* detail = dynamic_cast<DETAIL*>(e->model);
    ASSERT_NE(detail, nullptr);
    const auto knee = [&](const char* name) -> const VertexGroup* {
        const VertexGroup* latest = nullptr;
        for (COMPLEX* level = detail->levelHead; level; level = level->nextLevel) {
            auto* body = dynamic_cast<SKINNEDCOMPLEX*>(level);
            for (int i = 0; body && i < body->vertexGroupCount; ++i) {
                const VertexGroup& g = body->vertexGroups[i];
                if (g.stamp >= 0 && StrEqualNoCase(g.name, name) && (!latest || g.stamp > latest->stamp)) latest = &g;
            }
        }
        return latest;
    };
    // How far the left knee is ahead of the right one along +x.
    const auto ahead = [&] {
        const VertexGroup *left = knee("bip01 l calf"), *right = knee("bip01 r calf");
        EXPECT_TRUE(left && right) << "no knees posed this frame";
        return left && right ? left->currentMatrix.Translation().x - right->currentMatrix.Translation().x : 0.0f;
    };
    Step(0);
    ASSERT_GE(e->GO(VECTOR{-20.0f, 0.0f, -40.0f}, WALK, GO_NO_BACKWALK | GO_EXACT_TARGET), 1);
    float lo = 0, hi = 0;
    for (int frame = 0; frame < 40 && e->Status == WALK; ++frame) {
        Step(33);
        lo = std::min(lo, ahead()), hi = std::max(hi, ahead());
    }
    EXPECT_GT(hi, 8.0f) << "the left knee never came forward";
    EXPECT_LT(lo, -8.0f) << "the right knee never came forward";
    StopEntity(e);
    for (int frame = 0; frame < 10; ++frame) Step(33);
    ASSERT_EQ(e->Status, STOP);
    lo = hi = ahead();
    for (int frame = 0; frame < 30; ++frame) {
        Step(33);
        lo = std::min(lo, ahead()), hi = std::max(hi, ahead());
    }
    EXPECT_LT(hi - lo, 2.0f) << "a standing figure's legs moved";
    EXPECT_LT(std::fabs(hi), 4.0f);
}

TEST_F(MovementTest, AWalkReachesItsGoalAtTheWalkingSpeedWhateverTheFrameRate) {
    // 300 units at 90 a second: 3333 ms once the walk animation plays.
    for (DWORD ms : {10u, 16u, 33u, 50u, 100u}) {
        SCOPED_TRACE(ms);
        ENTITY* e = Make(-150.0f, -120.0f, kFacingPlusX);
        ASSERT_NE(e, nullptr);
        Step(0);
        const VECTOR goal{150.0f, 0.0f, -120.0f};
        ASSERT_GE(e->GO(goal, WALK, GO_NO_BACKWALK | GO_EXACT_TARGET), 1);
        EXPECT_EQ(e->Status, WALK);
        DWORD t = 0, started = 0;
        for (; t < 20000 && e->Status != STOP; t += ms) {
            Step(ms);
            if (!started && e->position.x > -150.0f) started = t;
        }
        EXPECT_LT(DistanceXZ(e->position, goal.x, goal.z), 4.0f);
        // The walk animation moves 69 units a loop of 800 ms (its last frame stands
        // still); the loops follow each other without a pause, so only the
        // frame that ends the walk depends on the frame rate.
        EXPECT_NEAR(static_cast<float>(t - started), 3478.0f, 25.0f + static_cast<float>(ms));
        EXPECT_NEAR(e->position.y, EntityFloorLift, 0.01f) << "on the floor";
        DeleteEntity(e);
    }
}

TEST_F(MovementTest, TwoSecondsOfWalkingCoverTheSameDistanceAtAnyFrameRate) {
    // The standing animations give way at once, so that every walk starts on
    // the frame after its request; the goal is far enough for more than two
    // seconds of walking, over several loops of the walk animation.
    for (int slot = ANIM_ESTATICO1; slot < ANIM_ESTATICO1 + 6; ++slot) slots_[slot]->interruptible = 1;
    const struct {
        const char* rate;
        std::vector<DWORD> frames;  // frame lengths in ms, repeated
    } cases[] = {{"10 a second", {100}}, {"30 a second", {33, 33, 34}}, {"100 a second", {10}}};
    std::vector<float> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        ENTITY* e = Make(-150.0f, -120.0f, kFacingPlusX);
        ASSERT_NE(e, nullptr);
        Step(0);
        ASSERT_GE(e->GO(VECTOR{150.0f, 0.0f, -120.0f}, WALK, GO_NO_BACKWALK | GO_EXACT_TARGET), 1);
        // The walk's animation starts on the next frame; time runs from there.
        Step(c.frames[0]);
        ASSERT_EQ(e->model->animState->animation, slots_[ANIM_ANDAR]);
        const VECTOR from = e->position;
        DWORD t = 0;
        for (std::size_t i = 1; t < 2000; ++i) {
            const DWORD ms = c.frames[i % c.frames.size()];
            Step(ms);
            t += ms;
        }
        ASSERT_EQ(t, 2000u);
        ASSERT_EQ(e->Status, WALK) << "still walking";
        covered.push_back(DistanceXZ(e->position, from.x, from.z));
        DeleteEntity(e);
    }
    ASSERT_EQ(covered.size(), 3u);
    // About 86 units a second: 69 a loop of 800 ms.
    EXPECT_NEAR(covered[0], 172.5f, 4.0f);
    for (std::size_t i = 1; i < covered.size(); ++i)
        EXPECT_NEAR(covered[i], covered[0], covered[0] * 0.01f) << cases[i].rate << " against 10 a second";
}

TEST_F(MovementTest, WalkRequestsEndAsTheFlagsAndTheTargetSay) {
    struct Case {
        const char* what;
        VECTOR target;
        std::int32_t status;
        std::uint32_t flags;
        float heading;
        std::int32_t wantStatus;  // right after GO
        bool wantPath;            // route points kept
        bool wantPlane;           // a plane change started
    } cases[] = {
        {"own spot", {-94, 0, -97}, WALK, GO_NO_BACKWALK, kFacingPlusX, STOP, false, false},
        {"status 0 walks", {55, 0, -95}, STOP, GO_NO_BACKWALK, kFacingPlusX, WALK, true, false},
        {"run", {55, 0, -95}, RUN, GO_NO_BACKWALK, kFacingPlusX, RUN, true, false},
        {"60 behind, hot zone flags", {-155, 0, -95}, WALK, GO_RETRY | GO_STOP_DISTANCE, kFacingPlusX, BACKWALK, true, false},
        {"60 behind, never backwards", {-155, 0, -95}, WALK, GO_RETRY | GO_NO_BACKWALK, kFacingPlusX, RIGHTROTATE, true, false},
        {"80 behind", {-175, 0, -95}, WALK, GO_RETRY, kFacingPlusX, RIGHTROTATE, true, false},
        {"on the bunk plane", {-130, 40, 100}, WALK, GO_NO_BACKWALK, kFacingPlusX, STOP, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // On a cell's centre, so that a route to the own spot ends there.
        ENTITY* e = Make(-95.0f, -95.0f, c.heading);
        ASSERT_NE(e, nullptr);
        Step(0);
        const std::int32_t n = e->GO(c.target, c.status, c.flags);
        EXPECT_EQ(e->Status == LEFTROTATE ? RIGHTROTATE : e->Status, c.wantStatus);
        EXPECT_EQ(e->path.count > 0, c.wantPath);
        EXPECT_EQ((e->flags & TOPLANE) != 0, c.wantPlane);
        EXPECT_EQ(n > 0, !c.wantPlane);
        if (!c.wantPlane) {
            EXPECT_LT(DistanceXZ(e->NetPos, c.target.x, c.target.z), 7.5f) << "network target, a cell's centre";
            EXPECT_NEAR(e->NetPos.y, 0.0f, 0.5f);
        }
        DeleteEntity(e);
    }
}

TEST_F(MovementTest, EndCorrectionAddsAFarEndAndMovesANearOne) {
    ENTITY* e = Make(-150.0f, -120.0f, kFacingPlusX);
    ASSERT_NE(e, nullptr);
    Step(0);
    // The stop distance leaves the route 40 short: the exact target is a further point.
    EntityStopDistance = 40.0f;
    const VECTOR goal{100, 0, -120};
    const int plain = e->GO(goal, WALK, GO_NO_BACKWALK | GO_STOP_DISTANCE);
    ASSERT_GE(plain, 1);
    const PathPoint short1 = e->path.points[e->path.count - 1];
    EXPECT_GT(DistanceXZ(VECTOR{short1.x, 0, short1.z}, goal.x, goal.z), 20.0f);
    EXPECT_EQ(e->GO(goal, WALK, GO_NO_BACKWALK | GO_STOP_DISTANCE | GO_EXACT_TARGET), plain + 1);
    EXPECT_EQ(e->path.points[e->path.count - 1].x, goal.x);
    // Within 20 the last point takes the target's x and z.
    EntityStopDistance = 10.0f;
    const int near = e->GO(goal, WALK, GO_NO_BACKWALK | GO_STOP_DISTANCE | GO_EXACT_TARGET);
    EXPECT_EQ(near, e->path.count);
    EXPECT_EQ(e->path.points[e->path.count - 1].x, goal.x);
    EXPECT_EQ(e->path.points[e->path.count - 1].z, goal.z);
    EntityStopDistance = 0.0f;
}

TEST_F(MovementTest, ARouteLongerThanThePathKeepsItsFirstPointsAndCountsThemAll) {
    // A serpent of one-cell corridors: walls on every odd column, open at the
    // top and the bottom in turn, inside a border; a footprint of 0.
    ZonePlane& plane = zone_->planes[0];
    const int w = plane.width, h = plane.height;
    ASSERT_GE(w, 20);
    auto* cells = plane.Cells();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const bool wall = x % 2 == 1 && x >= 3 && y != ((x / 2) % 2 ? h - 2 : 1);
            cells[y * w + x] = border || wall ? 1 : 0;
        }
    const auto world = [&](int cx, int cy) {
        return VECTOR{plane.origin.x + static_cast<float>(cx) * 10.0f + 5.0f, 0.0f,
                      plane.origin.z + static_cast<float>(h * 10 - (cy * 10 + 5))};
    };
    const VECTOR start = world(2, h / 2), goal = world((w - 2) / 2 * 2, h / 2);
    ENTITY* e = Make(start.x, start.z, kFacingPlusX);
    ASSERT_NE(e, nullptr);
    Step(0);
    EntityAltRadius = 0.0f;
    const int count = e->GO(goal, WALK, GO_NO_BACKWALK | GO_ALT_RADIUS);
    EntityAltRadius = 45.0f;
    EXPECT_GT(count, 32);
    EXPECT_EQ(e->path.count, 32) << "the path holds 32 points";
    EXPECT_EQ(e->path.points[31].index, 31);
}

TEST_F(MovementTest, ARunnerAskedToWalkKeepsRunningForTheRunKeepPeriod) {
    ENTITY* e = Make(-150.0f, -120.0f, kFacingPlusX);
    ASSERT_NE(e, nullptr);
    Step(0);
    ASSERT_GE(e->GO(VECTOR{150, 0, -120}, RUN, GO_NO_BACKWALK), 1);
    Step(100);
    ASSERT_EQ(e->Status, RUN);
    ASSERT_GE(e->GO(VECTOR{150, 0, -120}, WALK, GO_NO_BACKWALK), 1);
    EXPECT_EQ(e->Status, RUN);
    EXPECT_EQ(e->ToStatus, WALK);
    const DWORD keep = EntityRunKeepPeriod();
    DWORD t = 0;
    while (e->Status == RUN && t < 5000) Step(10), t += 10;
    EXPECT_EQ(e->Status, WALK);
    EXPECT_GE(t + 10, keep);
    EXPECT_LE(t, keep + 10);
    EXPECT_EQ(e->running, 0);
}

TEST_F(MovementTest, AWalkChangesPlanesOverTheRampAndEndsOnTheBunk) {
    ENTITY* e = Make(100.0f, -100.0f, kFacingPlusX);
    ASSERT_NE(e, nullptr);
    Step(0);
    ASSERT_EQ(e->Plane, 0);
    const VECTOR goal{-130, 40, 100};
    EXPECT_EQ(e->GO(goal, WALK, GO_NO_BACKWALK | GO_RETRY), 0);
    WalkUntilStopped(e, 33, 30000);
    EXPECT_EQ(e->Plane, 1);
    EXPECT_LT(DistanceXZ(e->position, goal.x, goal.z), 12.0f);
    EXPECT_NEAR(e->FloorY, 40.0f, 0.5f);
    EXPECT_EQ(e->Status, STOP);
}

TEST_F(MovementTest, ACharacterWalksFromAClickToTheDoorsLeavePoint) {
    ASSERT_GE(zone_->doorCount, 1);
    const ZoneDoor* door = zone_->doors[0];
    ASSERT_NE(door->model, nullptr);
    ASSERT_NE(door->templateModel, nullptr) << door->style << " " << door->pattern;
    float heading = -1.0f;
    const VECTOR leave = CalcDoorPos(door, &heading, 1);
    ASSERT_FALSE(leave.x == 0 && leave.y == 0 && leave.z == 0);
    // The east door: the leave point 60 inside, facing the door (+x).
    EXPECT_NEAR(leave.x, 150.0f, 1.0f);
    EXPECT_NEAR(leave.z, 10.0f, 1.0f);
    EXPECT_NEAR(heading, kFacingPlusX, 1e-4f);
    float enterHeading = -1.0f;
    const VECTOR enter = CalcDoorPos(door, &enterHeading, 0);
    EXPECT_NEAR(enter.x, 240.0f, 1.0f) << "the enter point lies in the doorway, outside";
    EXPECT_NEAR(enterHeading, kQuarterTurn, 1e-4f) << "facing into the room (-x)";

    ENTITY* e = Make(-100.0f, -100.0f, kFacingPlusX);
    ASSERT_NE(e, nullptr);
    ClientEntity = e;
    drawn_ = true;
    Step(0);
    // A click on the floor in front of the character, through the camera's depth image.
    const std::vector<float> click = Screen(-40.0f, 0.0f, -100.0f);
    ASSERT_GE(GoToScreenPoint(e, static_cast<int>(click[0]), static_cast<int>(click[1]), WALK, GO_NO_BACKWALK), 1);
    WalkUntilStopped(e, 33);
    EXPECT_LT(DistanceXZ(e->position, -40.0f, -100.0f), 8.0f);
    // The door sequences stand the character on the floor below the door's centre.
    ASSERT_GE(e->GO(VECTOR{leave.x, 0.0f, leave.z}, WALK, GO_NO_BACKWALK | GO_EXACT_TARGET), 1);
    WalkUntilStopped(e, 33);
    EXPECT_LT(DistanceXZ(e->position, leave.x, leave.z), 4.0f);
    // Off the screen: stands and returns 0.
    EXPECT_EQ(GoToScreenPoint(e, -1, 100, WALK, GO_NO_BACKWALK), 0);
    EXPECT_EQ(e->Status, STOP);
}

TEST_F(MovementTest, DoorStandPointsFollowTheDoorAndNeedATemplate) {
    ASSERT_GE(zone_->doorCount, 1);
    ZoneDoor* door = zone_->doors[0];
    const VECTOR before = CalcDoorPos(door, nullptr, 1);
    door->model->position.z += 25.0f;
    ++FrameState.frameStamp;
    UpdateComplexCenters(door->model);
    const VECTOR after = CalcDoorPos(door, nullptr, 1);
    EXPECT_NEAR(after.z - before.z, 25.0f, 1e-3f);
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    COMPLEX* keep = door->templateModel;
    door->templateModel = nullptr;
    float heading = 7.0f;
    const VECTOR none = CalcDoorPos(door, &heading, 0);
    EXPECT_EQ(none.x + none.y + none.z, 0.0f);
    EXPECT_EQ(heading, 7.0f) << "no heading written";
    door->templateModel = keep;
    EXPECT_EQ(CalcDoorPos(nullptr, &heading, 0).x, 0.0f);
}

TEST_F(MovementTest, PlacementOnDummiesFacesTheSecondDummy) {
    ENTITY* e = Make(0.0f, 0.0f);
    ASSERT_NE(e, nullptr);
    // "start" (40, 0, -40) facing "_start" (40, 0, -100): straight ahead in -z.
    EXPECT_NEAR(SetEntityOnDummy(e, "start", "_start"), 0.0f, 1e-5f);
    EXPECT_EQ(e->position.x, 40.0f);
    EXPECT_EQ(e->position.z, -40.0f);
    EXPECT_EQ(e->model->position.z, -40.0f);
    EXPECT_NEAR(e->model->angles.y, 0.0f, 1e-5f);
    struct Case {
        VECTOR from, to;
        float heading;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 10}, kHalfTurn},       // ahead in +z
        {{0, 0, 0}, {10, 0, 0}, kFacingPlusX},    // ahead in +x
        {{0, 0, 0}, {0, 50, 0}, kHalfTurn},       // straight above
        {{0, 0, 0}, {-10, 0, 0}, kQuarterTurn},   // ahead in -x
    };
    for (const Case& c : cases) EXPECT_NEAR(HeadingFacing(c.from, c.to), c.heading, 1e-5f);
    // A missing facing dummy still places; a missing dummy changes nothing.
    EXPECT_EQ(SetEntityOnDummy(e, "personaje", "nowhere"), 0.0f);
    EXPECT_EQ(e->position.z, -60.0f);
    SetEntityOnDummyPos(e, "nowhere");
    EXPECT_EQ(e->position.z, -60.0f);
    SetEntityOnDummyPos(e, "final1");
    EXPECT_EQ(e->position.x, -130.0f);
    EXPECT_EQ(e->FloorY, 40.0f);

    // The head's screen point for a label 40 wide: centred, 5 above the head.
    Frame(0);
    float at[2];
    GetEntityHeadScreenPos(at, e, 40);
    const VECTOR head = GetEntityHeadPosition(e);
    const std::vector<float> screen = Screen(head.x, head.y, head.z);
    EXPECT_EQ(at[0], std::trunc(screen[0] - 20.0f));
    EXPECT_EQ(at[1], std::trunc(screen[1]) - 5.0f);
    GetEntityHeadScreenPos(at, nullptr, 40);
    EXPECT_EQ(at[0], 2147450880.0f);
    EXPECT_EQ(at[1], 2147450880.0f);
}

TEST_F(MovementTest, ViewConesSeeThePlayerInFrontWithinReachAndHeight) {
    ENTITY* mob = Make(0.0f, 0.0f);
    ASSERT_NE(mob, nullptr);
    // The values of a drawn cone: 140 degrees, 180 units; eyes at 150 looking along +z.
    mob->viewCone = 2.4434609f;
    mob->viewHalfAngle = 1.2217305f;
    mob->viewCosine = std::cos(mob->viewHalfAngle);
    mob->viewDistance = 180.0f;
    mob->viewDistanceSquared = 32400.0f;
    mob->eye = {0, 150, 0};
    mob->forward = {0, 0, 1};
    struct Case {
        VECTOR point;
        bool seen;
    } cases[] = {
        {{0, 150, 60}, true},
        {{0, 150, 200}, false},     // beyond 180 even moved towards the gaze
        {{0, 360, 60}, false},      // 160 above once moved 50 towards the gaze
        {{0, -60, 60}, false},      // 160 below once moved
        {{100, 150, 30}, true},     // 73 degrees off, 59 once moved 50 towards the gaze
        {{0, 150, -60}, false},     // behind
    };
    for (const Case& c : cases) EXPECT_EQ(IsPointSeenByEntity(mob, c.point, 50.0f) == 1, c.seen) << c.point.x << " " << c.point.y << " " << c.point.z;
    EXPECT_EQ(IsPointInViewCone(mob, VECTOR{100, 150, 30}), 0u) << "outside the cone before the move";
    // The reach of its sight, whichever way the head turns: 180 and the
    // tolerance across the floor, 150 and the tolerance above and below.
    const struct {
        VECTOR point;
        bool within;
    } reach[] = {
        {{0, 150, 229}, true},  {{0, 150, 231}, false}, {{-229, 150, 0}, true}, {{0, 150, -229}, true},
        {{160, 150, 160}, true}, {{165, 150, 165}, false}, {{0, 349, 60}, true},  {{0, 351, 60}, false},
        {{0, -51, 60}, false},
    };
    for (const auto& r : reach)
        EXPECT_EQ(IsPointWithinSightReach(mob, r.point, 50.0f) == 1, r.within) << r.point.x << " " << r.point.y << " " << r.point.z;
    EXPECT_EQ(IsPointWithinSightReach(nullptr, VECTOR{0, 0, 0}, 50.0f), 0u);
    // The gaze from the head bone: eyes over the figure, the far corners 70 degrees to each side.
    Frame(0);
    ComputeEntityGaze(mob);
    EXPECT_GT(mob->eye.y, 100.0f);
    VECTOR corners[3];
    ViewConeTriangle(mob, corners);
    EXPECT_NEAR(corners[0].y, mob->eye.y + 17.0f, 1e-3f);
    const VECTOR a = corners[1] - mob->eye, b = corners[2] - mob->eye;
    EXPECT_NEAR(std::hypot(a.x, a.z), std::hypot(b.x, b.z), 1e-2f);
}

TEST_F(MovementTest, OnlyWatchingMobsDrawTheirConesAndTheConeTurnsRedOnThePlayer) {
    ENTITY* mob = Make(-100.0f, 0.0f);
    ENTITY* player = Make(100.0f, -120.0f);
    ASSERT_TRUE(mob && player);
    ClientEntity = player;
    PlayerCom* actor = Label(mob, 4, 4, 0);
    ASSERT_TRUE(actor && actor->mob);
    const auto shot = [&] {
        const std::uint32_t before = Frame(0);
        DrawMobViewCones();
        return std::make_pair(before, Fnv(BlockPixels(BackBlock)));
    };
    const auto [plain, unknown] = shot();
    EXPECT_EQ(plain, unknown) << "a mob of no NPC information draws nothing";
    NPCInfo info;
    info.level = 10;
    info.aggression = 3;  // looks at players only while they steal or search
    actor->mob->info = &info;
    const auto [plain3, kind3] = shot();
    EXPECT_EQ(plain3, kind3) << "a mob that does not watch draws nothing";
    info.aggression = 5;
    actor->mob->aggro = 1;
    const auto [plain5, noticed] = shot();
    EXPECT_EQ(plain5, noticed) << "a mob that has noticed the player watches no more";
    actor->mob->aggro = 0;
    const auto [before, green] = shot();
    EXPECT_NE(before, green);
    EXPECT_EQ(mob->viewDistance, 180.0f) << "the drawn cone's values stay for the aggression test";
    EXPECT_EQ(IsPointSeenByEntity(mob, player->position, 50.0f), 0u);
    // The player steps in front of the mob's eyes.
    player->position = {mob->eye.x + mob->forward.x * 60.0f, player->position.y, mob->eye.z + mob->forward.z * 60.0f};
    EXPECT_EQ(IsPointSeenByEntity(mob, VECTOR{player->position.x, mob->eye.y, player->position.z}, 50.0f), 1u);
    actor->mob->info = nullptr;
}

TEST_F(MovementTest, LightMapsTintCharactersAndTheirShadows) {
    // A 2 x 2 light map over plane 0: black, white; red, blue. One texel = one world unit.
    ZonePlane& map = zone_->lightMaps[0];
    map.Clear();
    map.width = map.height = 2;
    map.pixels = std::malloc(4 * sizeof(std::uint32_t));
    const std::uint32_t texels[4] = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF};
    std::memcpy(map.pixels, texels, sizeof texels);
    map.origin = {0, 0, 0};
    map.scaleX = map.scaleZ = 1.0f;
    struct Case {
        float x, z;
        std::uint32_t inside;
        float r, g, b;
    } cases[] = {
        {0.0f, 2.0f, 1, 0, 0, 0},            // u 0, v 0: black
        {0.5f, 2.0f, 1, 0.5f, 0.5f, 0.5f},   // half way to white
        {0.5f, 1.5f, 1, 0.5f, 0.25f, 0.5f},  // the middle of all four
        {1.0f, 2.0f, 1, 1, 1, 1},            // the last column: white, no interpolation
        {0.0f, 1.0f, 1, 1, 0, 0},            // the last row: red
        {1.5f, 0.5f, 1, 0, 0, 1},            // the last texel
        {-0.5f, 1.0f, 0, 9, 9, 9},           // left of the map
        {0.0f, 2.5f, 0, 9, 9, 9},            // v below 0
        {2.0f, 1.0f, 0, 9, 9, 9},            // right of the map
    };
    for (const Case& c : cases) {
        float r = 9, g = 9, b = 9;
        EXPECT_EQ(SampleZoneLightMap(c.x, c.z, &r, &g, &b, 0), c.inside) << c.x << "," << c.z;
        EXPECT_NEAR(r, c.r, 1e-3f);
        EXPECT_NEAR(g, c.g, 1e-3f);
        EXPECT_NEAR(b, c.b, 1e-3f);
    }
    float r = 9, g, b;
    EXPECT_EQ(SampleZoneLightMap(0.0f, 2.0f, &r, &g, &b, 7), 0u) << "a plane without a map";

    ENTITY* e = Make(0.0f, 0.0f);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->shadow, nullptr);
    const auto shadowGrey = [&] { return e->shadow->objects->color.r; };
    // Black floor: 0.895; white floor: 0.195.
    e->position = {0.0f, 0.0f, 2.0f};
    LightEntityFromLightMap(e);
    EXPECT_NEAR(shadowGrey(), 0.895f, 1e-4f);
    e->position = {1.0f, 0.0f, 2.0f};
    LightEntityFromLightMap(e);
    EXPECT_NEAR(shadowGrey(), 0.195f, 1e-4f);
    // No map under the plane: white model, shadow 0.3.
    e->Plane = 5;
    LightEntityFromLightMap(e);
    EXPECT_NEAR(shadowGrey(), 0.3f, 1e-4f);
    auto* level = static_cast<SKINNEDCOMPLEX*>(e->model->currentBand->model);
    EXPECT_EQ(level->objects->color.r, 1.0f);
}

TEST_F(MovementTest, TheBakedLightMapHoldsTheLightWhereTheClientReadsIt) {
    // The client reads a texel at its corner and blends towards the next ones:
    // at every corner of the front floor (plane 1, height 0) its reading is the
    // light the room's lights put there, to the texel's rounding.
    const room::Room cell = ParseRoomText(RoomText());
    const room::FloorBox box = room::FloorBoxOf(cell);
    const float cellX = (box.x1 - box.x0) / static_cast<float>(box.width);
    const float cellZ = (box.z1 - box.z0) / static_cast<float>(box.height);
    float worst = 0;
    int read = 0;
    for (int row = 0; row < box.height; ++row)
        for (int col = 0; col < box.width; ++col) {
            const float x = box.x0 + cellX * static_cast<float>(col), z = box.z1 - cellZ * static_cast<float>(row);
            if (z < -150.0f || z >= 50.0f) continue;  // the ramp starts at z 50
            float r = 0, g = 0, b = 0;
            ASSERT_EQ(SampleZoneLightMap(x, z, &r, &g, &b, 0), 1u) << x << "," << z;
            const room::Vec3 l = room::LightAt(cell, {x, 0.0f, z}, {0, 1, 0});
            for (const auto& [got, want] : {std::pair{r, l.x}, std::pair{g, l.y}, std::pair{b, l.z}})
                worst = std::max(worst, std::fabs(got - std::min(want, 1.0f)));
            ++read;
        }
    EXPECT_GT(read, 100);
    EXPECT_LT(worst, 1.0f / 255.0f);
}

TEST_F(MovementTest, TheBakedLightMapsTintACharacterAsTheRoomsLightsFallOnTheFloor) {
    // The cell's bulb hangs over the middle; the corners get the ambient and
    // the sun and little of the bulb. Every bone takes the light the room's
    // lights put on the floor under it, as the baker lit the backgrounds.
    ASSERT_EQ(zone_->lightMapCount, zone_->planeCount) << "every plane carries its light map";
    ASSERT_EQ(zone_->planeCount, 2);
    const room::Room cell = ParseRoomText(RoomText());
    const auto floorLight = [&](float x, float y, float z) {
        const room::Vec3 l = room::LightAt(cell, {x, y, z}, {0, 1, 0});
        return std::vector<float>{std::min(l.x, 1.0f), std::min(l.y, 1.0f), std::min(l.z, 1.0f)};
    };
    // The bunk's own map, at the bunk's height.
    float r = 0, g = 0, b = 0;
    ASSERT_EQ(SampleZoneLightMap(-130.0f, 100.0f, &r, &g, &b, 1), 1u);
    const std::vector<float> bunk = floorLight(-130.0f, 40.0f, 100.0f);
    EXPECT_NEAR(r, bunk[0], 0.02f);
    EXPECT_NEAR(b, bunk[2], 0.02f);

    drawn_ = true;
    // Where camera A sees them: a skinned model out of view keeps its bones
    // where they were, and they are tinted by the floor there.
    struct Case {
        const char* where;
        float x, z;
    } cases[] = {
        // Far enough from the walls that the hands stay over the floor.
        {"under the bulb", 0.0f, -20.0f},
        {"front left corner", -170.0f, -130.0f},
        {"by the door", 170.0f, 10.0f},
        {"back left corner", -170.0f, 30.0f},
    };
    std::vector<float> blues;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ENTITY* e = Make(c.x, c.z);
        ASSERT_NE(e, nullptr);
        Step(0);
        Step(33);
        ASSERT_EQ(e->Plane, 0);
        auto* level = static_cast<SKINNEDCOMPLEX*>(e->model->currentBand->model);
        ASSERT_GT(level->vertexGroupCount, 0);
        float blue = 0;
        for (int i = 0; i < level->vertexGroupCount; ++i) {
            const VertexGroup& group = level->vertexGroups[i];
            const VECTOR at = group.currentMatrix.Translation();
            ASSERT_LT(DistanceXZ(at, c.x, c.z), 60.0f) << "the bone stands on the character";
            const std::vector<float> want = floorLight(at.x, 0.0f, at.z);
            EXPECT_NEAR(group.colourR, want[0], 0.02f) << group.name;
            EXPECT_NEAR(group.colourG, want[1], 0.02f) << group.name;
            EXPECT_NEAR(group.colourB, want[2], 0.02f) << group.name;
            EXPECT_EQ(group.colourA, 1.0f);
            blue += group.colourB / static_cast<float>(level->vertexGroupCount);
        }
        blues.push_back(blue);
        // The blob shadow's grey follows the floor's brightness under the character.
        const std::vector<float> floor = floorLight(e->position.x, 0.0f, e->position.z);
        const float m = (floor[0] + floor[1] + floor[2]) / 3.0f;
        EXPECT_NEAR(e->shadow->objects->color.r, (1.0f - (m + 0.15f)) * 0.7f + 0.3f, 0.02f);
        DeleteEntity(e);
    }
    for (std::size_t i = 1; i < blues.size(); ++i)
        EXPECT_GT(blues[0], blues[i] + 0.05f) << cases[i].where << " is darker than under the bulb";
}

TEST_F(MovementTest, ThePickUpTemplateGivesTheReachAndItsStandPoints) {
    const auto dummy = [](const std::string& name, float x, float y, float z) {
        qln::Dummy d;
        d.name = name;
        d.position = {x, y, z};
        d.transform.translationA = d.transform.translationB = {x, y, z};
        return d;
    };
    struct Case {
        const char* what;
        std::vector<qln::Dummy> dummies;
        int result;
        float reach;
        int count;
    } cases[] = {
        {"reach in x/z only", {dummy("objetini", 0, 0, 0), dummy("objetdestino1", 30, 40, 40)}, 1, 50.0f, 1},
        {"1, 2 and 4: the table stops at 3",
         {dummy("objetini", 10, 0, 10), dummy("objetdestino1", 10, 0, 30), dummy("objetdestino2", 10, 0, -10),
          dummy("objetdestino4", 0, 0, 0)},
         1, 20.0f, 2},
        {"no object dummy: the reach stays", {dummy("objetdestino1", 0, 0, 80)}, 0, 20.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qln::Model m = qln::TexturedCube("");
        m.dummies = c.dummies;
        WriteFile("GFX\\HSC\\PlantillaCoger.QLN", qln::Write(m));
        EXPECT_EQ(LoadPickupTemplates(), c.result);
        EXPECT_NEAR(PickupReach, c.reach, 1e-4f);
        EXPECT_EQ(PickupStandPointCount, c.count);
    }
    EXPECT_EQ(PickupStandPoints[1].z, -20.0f) << "offsets from the object point";
    RemoveFile("GFX\\HSC\\PlantillaCoger.QLN");
    EXPECT_EQ(LoadPickupTemplates(), 0);
    FreePickupTemplates();
    EXPECT_EQ(PickupStandPoints, nullptr);
    PickupReach = 0.0f;

    // The octagon: its outer edges and box, kept out of the world that draws.
    LoadOctagonModel();
    EXPECT_EQ(OctagonModel, nullptr) << "no file: nothing";
    qln::Model square;
    square.materials.push_back({0, "OCTO", {1, 1, 1, 1}, ""});
    qln::Object flat;
    flat.name = "OCTOGONO";
    flat.vertices = {{-30, 0, -30}, {30, 0, -30}, {-30, 0, 30}, {30, 0, 30}};
    flat.polygons = {{{0, 1, 3}, 0, {}}, {{0, 3, 2}, 0, {}}};
    flat.min = {-30, 0, -30};
    flat.max = {30, 0, 30};
    flat.transform = qln::Transform{};
    square.objects.push_back(flat);
    WriteFile("GFX\\HSC\\OCTOGONO.QLN", qln::Write(square));
    const std::uint32_t models = BrenmoorWorld.complexCount;
    LoadOctagonModel();
    ASSERT_NE(OctagonModel, nullptr);
    EXPECT_EQ(BrenmoorWorld.complexCount, models);
    EXPECT_EQ(OctagonEdgeCount, 4) << "the square's outline";
    EXPECT_LT(OctagonMin.x, OctagonMax.x);
    FreeOctagonModel();
    EXPECT_EQ(OctagonModel, nullptr);
    EXPECT_EQ(OctagonEdgeCount, 0);
}

// ---- A walk with the room's effects ----------------------------------------------------------

// The main world's room part with the effects: the player's markers, the blood
// and a fountain of sparks on the stool, drawn from the sample effect art.
class RoomWalkTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fxart::WriteFxArt([this](const std::string&, const std::string& name, const std::string& bytes) {
            WriteFile(name, bytes);
            return true;
        }));
        addedPath_ = !SearchPath.Contains(kTextures);
        if (addedPath_) SearchPath.Add(kTextures);  // as the game's start adds it
        game_status = BRENMOOR;
        ASSERT_TRUE(LoadClickMarkers());
        drawn_ = effects_ = true;
    }
    void TearDown() override {
        FreeBloodSplats();
        FreeAllFx();
        FreeParticleSystems();
        ArrowModel = nullptr;
        if (addedPath_) SearchPath.Remove(kTextures);
        MovementTest::TearDown();
    }

    // A click on the floor point through the camera's depth image; the walk's route length.
    std::int32_t ClickFloor(ENTITY* e, float x, float z) {
        const std::vector<float> p = Screen(x, 0.0f, z);
        return GoToScreenPoint(e, static_cast<int>(p[0]), static_cast<int>(p[1]), WALK, GO_NO_BACKWALK);
    }

    // Sparks rising from the stool and falling back on it.
    ParticleSystem* Sparks() {
        auto* ps = MemNew<ParticleSystem>("entity_test", __LINE__);
        ps->origin = VECTOR(100, 50, -40);
        EXPECT_TRUE(ps->SetTextureByName("GFX\\TEXTURAS\\GOTASANGRE.TGA", 2));
        const float start[4] = {1, 1, 0.9f, 0.3f}, end[4] = {0.2f, 1, 0.3f, 0};
        for (int i = 0; i < 4; ++i) ps->startColour[i] = start[i], ps->endColour[i] = end[i];
        ps->elevation = 1.3f, ps->elevationVar = 0.2f;
        ps->azimuth = 0, ps->azimuthVar = 3.1f;
        ps->speed = 120, ps->speedVar = 30;
        ps->life = 0.8f, ps->lifeVar = 0.2f;
        ps->gravity = VECTOR(0, -300, 0);
        ps->rate = 1.0f;  // one a frame
        ps->size = 3.0f;
        ps->maxParticles = 60;
        ps->floorY = 45.0f;
        ps->radius = 200.0f;
        EXPECT_EQ(ps->Create(render_->vertexBuffers), 1);
        return ps;
    }

    static constexpr const char* kTextures = "GFX\\TEXTURAS\\";
    bool addedPath_ = false;
};

int StoredSplats() {
    int n = 0;
    for (const BloodSplat* s : BloodSplatSlots.slot) n += s != nullptr;
    return n;
}

TEST_F(RoomWalkTest, APlayerWalksFromClickToClickToTheDoorWithItsMarkersSparksAndBlood) {
    ASSERT_GE(zone_->doorCount, 1);
    // All of it in the right half of the cell, which camera B shows.
    ENTITY* e = Make(10.0f, 10.0f, kFacingPlusX);
    ASSERT_NE(e, nullptr);
    ClientEntity = e;
    Sparks();
    Step(0);
    ASSERT_EQ(zone_->currentCamera, 1);
    // The frames' checksums: the first click, there, the blood in the air,
    // the second click's end, and the door's stand point.
    const std::uint32_t expected[] = {2040781815u, 2096944179u, 585697641u, 3049115534u, 1075649214u};
    std::vector<std::uint32_t> got;
    const auto shot = [&] {
        got.push_back(Fnv(BlockPixels(BackBlock)));
        // BRENMOOR_KEEP_WALK=folder keeps the frames as BMP files, to look at.
        if (const char* keep = std::getenv("BRENMOOR_KEEP_WALK")) {
            const std::string name = "walk" + std::to_string(got.size()) + ".bmp";
            SaveScreenshotBMP(name.c_str(), BackBlock);
            std::filesystem::copy_file(session_->folder().game() / name, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    };
    // Pixels the particles drew in the last frame: the frame again without them.
    const auto particlePixels = [&] {
        const std::vector<std::uint16_t> with = BlockPixels(BackBlock);
        const ParticleSystemListRecord systems = ParticleSystemList;
        ParticleSystemList = {};
        zone_->UpdateZoneFrame();
        DrawRoomView();
        RenderRoomWorld();
        ParticleSystemList = systems;
        const std::vector<std::uint16_t> without = BlockPixels(BackBlock);
        int n = 0;
        for (std::size_t k = 0; k < with.size(); ++k) n += with[k] != without[k];
        return n;
    };

    // Another character's walk leaves the click marker alone.
    ENTITY* other = Make(100.0f, 100.0f, kFacingPlusX);
    ASSERT_NE(other, nullptr);
    ASSERT_GE(other->GO(VECTOR{150.0f, 0.0f, 100.0f}, WALK, GO_NO_BACKWALK), 1);
    EXPECT_EQ(ClickFx->model->flags & COMPLEX_ACTIVE, 0u);
    DeleteEntity(other);

    ASSERT_GE(ClickFloor(e, 160.0f, 40.0f), 1);
    // The player's shows the marker, full size and white, over the walk's network target.
    const COMPLEX* click = ClickFx->model;
    EXPECT_NE(click->flags & COMPLEX_ACTIVE, 0u) << "the click marker shows";
    EXPECT_FLOAT_EQ(click->position.x, e->NetPos.x);
    EXPECT_FLOAT_EQ(click->position.z, e->NetPos.z);
    EXPECT_FLOAT_EQ(click->position.y, e->NetPos.y + EntityFloorLift + EntityModelLift);
    EXPECT_FLOAT_EQ(click->scale.x, 1.0f);
    EXPECT_FLOAT_EQ(click->objects->color.r, 1.0f);
    Step(33);
    shot();
    EXPECT_NE(ArrowModel->flags & COMPLEX_ACTIVE, 0u);
    WalkUntilStopped(e, 33);
    shot();
    EXPECT_LT(DistanceXZ(e->position, 160.0f, 40.0f), 8.0f);
    EXPECT_EQ(click->objects->color.r, 0.0f) << "darkened to nothing on the way";
    EXPECT_NEAR(MarksFx->model->position.x, e->position.x, 1e-3f) << "the player's mark follows";

    // Hurt where it stands: the drops fly, and the sparks go on.
    ASSERT_NE(AddBloodDrops(e), nullptr);
    Step(33);
    Step(100);
    shot();
    EXPECT_GT(particlePixels(), 20) << "sparks and drops drawn";
    // Hurt once more: a burst flies one way, and one that goes out by the door lands nowhere.
    ASSERT_NE(AddBloodDrops(e), nullptr);

    // In front of the stool, around it.
    ASSERT_GE(ClickFloor(e, 30.0f, -30.0f), 1);
    WalkUntilStopped(e, 33);
    shot();
    EXPECT_LT(DistanceXZ(e->position, 30.0f, -30.0f), 8.0f);
    EXPECT_GT(StoredSplats(), 0) << "drops that landed left splats";

    // The door's leave stand point, where the door commands take over.
    float heading = -1.0f;
    const VECTOR leave = CalcDoorPos(zone_->doors[0], &heading, 1);
    ASSERT_GE(e->GO(VECTOR{leave.x, 0.0f, leave.z}, WALK, GO_NO_BACKWALK | GO_EXACT_TARGET), 1);
    WalkUntilStopped(e, 33);
    shot();
    EXPECT_LT(DistanceXZ(e->position, leave.x, leave.z), 4.0f);
    EXPECT_EQ(e->Plane, 0);
    EXPECT_EQ(zone_->currentCamera, 1);

    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "frame " << i;
}
}  // namespace

// ---- The world interface's picking --------------------------------------------------------------

namespace {

// The world interface's pick of a frame with the pointer at a screen point.
void PickAt(const float* point) {
    MouseState = {};
    MouseState.X = static_cast<int>(point[0]);
    MouseState.Y = static_cast<int>(point[1]);
    MouseState.FX = point[0];
    MouseState.FY = point[1];
    InterfaceMode = LastInterfaceMode = 1;
    InterfaceAction = IA_NONE;
    UpdateMousePicking();
}

}  // namespace

// A character between the camera and a door: the nearer of the two is picked,
// and the door is dropped; without the character the door is picked.
TEST_F(EntityRoomTest, TheInterfacePicksTheNearerOfACharacterAndADoor) {
    UseCamera(1);
    ZoneDoor* door = zone_->doors[0];
    ASSERT_NE(door, nullptr);
    Frame(0);
    VECTOR d = door->model->worldCentre;
    BrenmoorWorld.currentCamera->Project(d);
    const float overDoor[2] = {d.x, d.y};
    PickAt(overDoor);
    EXPECT_EQ(PickedEntity, nullptr);
    EXPECT_NE(PickedDoorId, 0) << "the door alone is picked";
    const VECTOR c = BrenmoorWorld.currentCamera->position, w = door->model->worldCentre;
    ENTITY* between = Make(c.x + (w.x - c.x) * 0.6f, c.z + (w.z - c.z) * 0.6f);
    ASSERT_NE(between, nullptr);
    PlayerCom* actor = Label(between, 8, 8, 0xFFFF);
    ASSERT_NE(actor, nullptr);
    Frame(0);
    Frame(50);
    PickAt(overDoor);
    EXPECT_EQ(PickedEntity, between) << "the character in front of the door";
    EXPECT_EQ(PickedDoorId, 0);
    SetHoverText(nullptr);
    PickedEntity = nullptr;
    MouseState = {};
}
