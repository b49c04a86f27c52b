// The room's effects in a baked sample room (CELDA_A) on the test clock with the
// 15-bit generator: blood splat slots at their capacity and the splats' life,
// the drop bursts and where their splats land, drawn by the software device;
// character fades and what a removed character or a freed effect leaves behind;
// status icons, the click markers; ambient rats against a walk mask.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Orvane/Complex.h"
#include "Orvane/Ident.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Render.h"
#include "Orvane/Sprite3D.h"
#include "Orvane/World.h"
#include "block_pixels.h"
#include "client/kernel/Brenmoor.h"
#include "client/world/blood.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/fx.h"
#include "client/world/particle.h"
#include "client/world/rat.h"
#include "client/world/zone.h"
#include "engine3D/Detail.h"
#include "platform/rand.h"
#include "platform/testing.h"
#include "room_fixture.h"
#include "tools/fxart/FxArt.h"
#include "tools/qln/QlnWriter.h"

namespace {

// Adds up the comparisons, one for each slot that is not null.
int StoredSplats() {
    int n = 0;
    for (const BloodSplat* s : BloodSplatSlots.slot) n += s != nullptr;
    return n;
}

// The base fixture sets up its own world and renderer. This one points the globals at
// BrenmoorWorld, loads the sample room into it and steps the effects by hand. The clock and the
// random generator start from fixed values, so a test sees the same course on each run.
class EffectsRoomTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Install(SampleRoomText("CELDA_A"));
        WriteArt();
        BrenmoorWorld.materialLibrary = MemNew<MATLIB>("effects_test", __LINE__);
        ActiveWorld = &BrenmoorWorld;
        // The renderer was made for the base fixture's world and would draw that one otherwise.
        render_->world = &BrenmoorWorld;
        CurrentRender = render_.get();
        zone_ = std::make_unique<ZONE>();
        ASSERT_EQ(zone_->LoadZone("CELDA_A", 0, nullptr, 0), 1);
        zone_->SetZoneCamera(0);
        zone_->UpdateZoneFrame();
        // Setting the clock alone is not enough: GetTimer takes the new time over into the engine,
        // and the effects read it from there.
        plat::SetTestClock(1000);
        GetTimer();
        plat::srand(1);
        game_status = BRENMOOR;
        // Remembers whether the folder was added here, so that TearDown does not remove an entry
        // that was there before the test.
        addedPath_ = !SearchPath.Contains(kTextures);
        if (addedPath_) SearchPath.Add(kTextures);  // as the game's start adds it
    }

    // The order matters. Rats, splats, effects, particles and characters go while the world that
    // holds their models still exists, then the zone, then the world itself. The base fixture gets
    // its own world and renderer setting back before its TearDown runs.
    void TearDown() override {
        FreeRats();
        FreeBloodSplats();
        FreeAllFx();
        FreeParticleSystems();
        while (EntityList.head) DeleteEntity(EntityList.head);
        ClientEntity = nullptr;
        FreeStatusIcons();
        ArrowModel = nullptr;
        ActiveWorld = &BrenmoorWorld;
        zone_.reset();
        CurZone = nullptr;
        BrenmoorWorld.Delete();
        ActiveWorld = world_.get();
        render_->world = world_.get();
        plat::UseRealClock();
        if (addedPath_) SearchPath.Remove(kTextures);
        RoomTest::TearDown();
    }

    // The sample effect art as loose files of the game folder.
    void WriteArt() {
        // The writer hands over one file at a time, and the callback returns true to report it
        // written. Tests that removed a file call this again to restore the full set.
        ASSERT_TRUE(fxart::WriteFxArt([this](const std::string&, const std::string& name, const std::string& bytes) {
            WriteFile(name, bytes);
            return true;
        }));
    }

    // A character of two plain levels (one object each) at (x, floor, z), listed.
    ENTITY* Character(float x, float z) {
        // Builds the model by hand, so the tests need no character files. Both levels are added
        // before BuildBands, which works on them, and linking the character into the list is what
        // lets TearDown find and delete it.
        auto* e = MemNew<ENTITY>("effects_test", __LINE__);
        auto* d = MemNew<DETAIL>("effects_test", __LINE__);
        for (int i = 0; i < 2; ++i) {
            auto* level = MemNew<COMPLEX>("effects_test", __LINE__);
            level->NewObject("malla");
            level->max = VECTOR(10, 170, 10);
            d->AddLevel(level);
        }
        d->BuildBands();
        d->max = VECTOR(10, 170, 10);
        BrenmoorWorld.AddComplex(d);
        e->model = d;
        e->position = VECTOR(x, 0, z);
        const float y = GetFloorHeight(zone_->floor, VECTOR(x, 100, z));
        // Outside the floor the height falls back to 0, so a character can be placed anywhere.
        e->FloorY = y == kFloorNotFound ? 0 : y;
        e->position.y = e->FloorY;
        LinkEntity(e);
        return e;
    }

    // One frame of the main world's effect step after ms.
    static void Step(unsigned ms) {
        // The three calls belong together in this order: the clock moves, the engine takes the
        // time over, the effects advance by the difference. A step of 0 ms is useful too, as an
        // effect's first update just starts its clock.
        plat::AdvanceTestClock(ms);
        GetTimer();
        UpdateEffects();
    }

    // A splat made at the room's centre.
    static BloodSplat* Splat() {
        // The slot table takes the splat over, so callers do not delete it. It is an EXPECT
        // because an ASSERT cannot be used in a function that returns a value.
        auto* s = MemNew<BloodSplat>("effects_test", __LINE__);
        EXPECT_EQ(CreateBloodSplat(s, VECTOR(0, 4, 0)), 1);
        return s;
    }

    static constexpr const char* kTextures = "GFX\\TEXTURAS\\";
    std::unique_ptr<ZONE> zone_;
    bool addedPath_ = false;
};

// ---- Blood ---------------------------------------------------------------------------------

TEST_F(EffectsRoomTest, SplatSlotsStopAtTheirCapacity) {
    // The cursor names the slot tried first. If it is taken, the lowest free slot is used, and
    // with none free the cursor's own splat gives way. The cursor then moves to the slot after the
    // one used and wraps after 159. With slots 0 to 6, 8 and 9 taken and the cursor at 3, the
    // splat goes to 7 and the cursor to 8.
    struct Case {
        const char* what;
        std::vector<int> taken;  // -1: every slot
        int cursor, wantSlot, wantCursor;
        bool replaces;
    };
    const Case cases[] = {
        {"a free cursor slot is used", {}, 0, 0, 1, false},
        {"the cursor wraps from the last slot to the first", {}, 159, 159, 0, false},
        {"a taken cursor slot gives the lowest free slot", {0, 1, 2, 3, 4, 5, 6, 8, 9}, 3, 7, 8, false},
        {"every slot taken: the cursor's splat is replaced", {-1}, 42, 42, 43, true},
        {"every slot taken at the last slot", {-1}, 159, 159, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeBloodSplats();
        std::set<BloodSplat*> old;
        for (int i = 0; i < kBloodSplatSlots; ++i) {
            bool take = false;
            for (int t : c.taken) take = take || t == -1 || t == i;
            // These fillers are bare records put straight into the slots, without the effect that
            // CreateBloodSplat would give them.
            if (take) old.insert(BloodSplatSlots.slot[i] = MemNew<BloodSplat>("effects_test", __LINE__));
        }
        BloodSplatSlots.cursor = c.cursor;
        // Noted before the new splat is made, since the pointer can no longer be read from the
        // slot afterwards.
        BloodSplat* replaced = BloodSplatSlots.slot[c.wantSlot];
        BloodSplat* s = Splat();
        EXPECT_EQ(BloodSplatSlots.slot[c.wantSlot], s);
        EXPECT_EQ(BloodSplatSlots.cursor, c.wantCursor);
        // A replacement keeps the number of splats, any other case adds one.
        EXPECT_EQ(StoredSplats(), static_cast<int>(old.size()) + (c.replaces ? 0 : 1));
        if (c.replaces) old.erase(replaced);  // freed: ASan reports any later use
        for (BloodSplat* o : old) EXPECT_NE(std::find(std::begin(BloodSplatSlots.slot), std::end(BloodSplatSlots.slot), o),
                                            std::end(BloodSplatSlots.slot));
    }
    {
        SCOPED_TRACE("made one after another the slots fill and the oldest goes first");
        FreeBloodSplats();
        // The room may have effects of its own, so the counts below are taken relative to this
        // one.
        const int effects = FxList.count;
        std::vector<BloodSplat*> made;
        for (int i = 0; i < kBloodSplatSlots + 3; ++i) made.push_back(Splat());
        EXPECT_EQ(StoredSplats(), kBloodSplatSlots);
        EXPECT_EQ(FxList.count, effects + kBloodSplatSlots) << "the replaced splats' effects went with them";
        // With 163 splats for 160 slots, the last three have taken slots 0, 1 and 2, where the
        // oldest were.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(BloodSplatSlots.slot[i], made[kBloodSplatSlots + i]);
        FreeBloodSplats();
        EXPECT_EQ(StoredSplats(), 0);
        EXPECT_EQ(FxList.count, effects);
        EXPECT_EQ(BloodSplatSlots.cursor, 0);
    }
}

TEST_F(EffectsRoomTest, ASplatGrowsLiesFortySecondsShrinksAndGoes) {
    // Effects stand still without a local player, so the test needs one although the splat has
    // nothing to do with it.
    ClientEntity = Character(0, 0);
    struct Case {
        const char* what;
        float size;
        int growFrames;  // 100 ms frames until it lies
    };
    // Each frame multiplies x and z by 1.039 up to the size.
    const Case cases[] = {
        {"the smallest size lies after the first update", 0.15f, 1},
        {"0.7 takes forty frames", 0.7f, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeBloodSplats();
        BloodSplat* s = Splat();
        const std::uint32_t made = EngineTime;
        EXPECT_EQ(s->state, BLOOD_GROWING);
        EXPECT_EQ(s->lifetime, 40000);
        EXPECT_EQ(s->fx->model->objects->blending, 4);
        EXPECT_FLOAT_EQ(s->fx->model->scale.x, 0.15f);
        // Replaces the target size the splat was made with by the case's own, which makes the
        // number of frames predictable.
        s->fx->scaleMax.x = s->fx->scaleMax.z = c.size;
        int frames = 0;
        for (; frames < 100 && s->state == BLOOD_GROWING; ++frames) Step(frames == 0 ? 0 : 100);
        // The first step only starts the effect's clock.
        EXPECT_EQ(frames - 1 + (c.size == 0.15f), c.growFrames);
        EXPECT_EQ(s->state, BLOOD_LYING);
        EXPECT_FLOAT_EQ(s->fx->model->scale.x, c.size);
        EXPECT_EQ(s->fx->flags, 0u) << "a lying splat no longer moves";
        // Steps exactly to the end of the lifetime, whatever the growth took. The limit itself
        // still counts as lying, and one millisecond more starts the shrinking.
        Step(made + 40000 - EngineTime);
        EXPECT_EQ(s->state, BLOOD_LYING) << "40 s from its making, growth included";
        Step(1);
        EXPECT_EQ(s->state, BLOOD_SHRINKING);
        // After FreeBloodSplats the cursor is at 0, so this splat sits in slot 0. The limit of 200
        // frames keeps a splat that never goes from hanging the test.
        for (int i = 0; i < 200 && BloodSplatSlots.slot[0]; ++i) Step(100);
        EXPECT_EQ(StoredSplats(), 0) << "shrunk to 0.07 and freed";
    }
}

TEST_F(EffectsRoomTest, WithoutALocalPlayerNothingAdvancesAndTheClocksJumpAfter) {
    BloodSplat* s = Splat();
    s->fx->scaleMax.x = s->fx->scaleMax.z = 1;
    ENTITY* e = Character(0, 0);
    ParticleSystem* drops = AddBloodDrops(e);
    ASSERT_NE(drops, nullptr);
    ClientEntity = nullptr;
    // Half a second passes without a local player. The splat's last time stays 0 and the burst
    // emits nothing.
    for (int i = 0; i < 5; ++i) Step(100);
    EXPECT_EQ(s->fx->lastTime, 0u) << "the splat's effect never ran";
    EXPECT_EQ(drops->emitted, 0);
    ClientEntity = e;
    Step(0);  // starts the effect's clock
    Step(500);
    // A single step grows by 0.39 a second times its length: 0.15 x 1.195 = 0.179. Five steps of
    // 100 ms would compound to 0.182, so the expected value also tells one long step from several
    // short ones.
    EXPECT_NEAR(s->fx->model->scale.x, 0.15f * (1 + 0.39f * 0.5f), 1e-5) << "half a second in one step";
}

TEST_F(EffectsRoomTest, ADropBurstMakesAtMostTwelveDropsAndSplatsOnlyOnTheFloor) {
    EXPECT_EQ(AddBloodDrops(nullptr), nullptr);
    EXPECT_EQ(AddBloodDropsAtClient(VECTOR(0, 0, 0)), nullptr) << "no local player";
    ClientEntity = Character(0, 0);
    CurrentRender = nullptr;
    // The failed system must be gone from the list again, not just withheld from the caller.
    EXPECT_EQ(AddBloodDrops(ClientEntity), nullptr) << "without a vertex buffer no system is kept";
    EXPECT_EQ(ParticleSystemList.count, 0);
    CurrentRender = render_.get();
    ParticleSystem* ps = AddBloodDrops(ClientEntity);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->created, 1);
    EXPECT_EQ(ps->maxParticles, 200);
    EXPECT_EQ(ps->mode, PARTICLE_BURST);
    EXPECT_EQ(ps->blendMode, 4);
    EXPECT_FLOAT_EQ(ps->floorY, ClientEntity->FloorY);
    EXPECT_FLOAT_EQ(ps->origin.y, ClientEntity->position.y + 160.0f);
    // The direction is drawn in whole degrees from 20 to 339 and stored in radians. The bounds
    // leave a hundredth of a degree for the conversion there and back.
    const float degrees = ps->azimuth * 360.0f / 6.2831855f;
    EXPECT_GE(degrees, 19.99f);
    EXPECT_LE(degrees, 339.01f);
    EXPECT_FLOAT_EQ(degrees, std::round(degrees));
    EXPECT_TRUE(ps->texture) << "the drop texture";
    // Twenty hits more; all their drops fall and die within 21 s.
    for (int i = 0; i < 20; ++i) AddBloodDrops(ClientEntity);
    Step(0);
    // 220 frames of 100 ms are 22 seconds, a little more than the longest fall and life together.
    for (int i = 0; i < 220; ++i) Step(100);
    EXPECT_EQ(ParticleSystemList.count, 0) << "burst systems go once their drops died";
    // 252 drops, one in five a splat: 50 expected.
    const int splats = StoredSplats();
    // Wide bounds around the expected 50, so the check is on the rate of one in five and not on
    // one exact sequence of random numbers.
    EXPECT_GT(splats, 25);
    EXPECT_LT(splats, 80);
    for (const BloodSplat* s : BloodSplatSlots.slot) {
        if (!s) continue;
        const VECTOR& p = s->fx->model->position;
        // The splat lies slightly above the floor found at its own place, by the same lift that
        // models get.
        EXPECT_FLOAT_EQ(p.y, GetFloorHeight(zone_->floor, VECTOR(p.x, p.y, p.z)) + EntityModelLift);
    }

    struct Case {
        const char* what;
        float x, z;
        bool splats;
    };
    const Case cases[] = {{"over the floor", 0, 0, true}, {"where no floor is", 50000, 50000, false}};
    ParticleSystem system;
    system.floorY = ClientEntity->FloorY;
    // BloodDropLanded takes its system from this global instead of a parameter. The system lives
    // on the stack here, so the pointer is cleared before the test ends.
    CurrentParticleSystem = &system;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeBloodSplats();
        Particle p;
        p.position = VECTOR(c.x, 0, c.z);
        // Forty landings should leave about 8 splats over the floor, and none where no floor is
        // found.
        for (int i = 0; i < 40; ++i) BloodDropLanded(&p);
        EXPECT_EQ(StoredSplats() > 0, c.splats);
        EXPECT_LT(StoredSplats(), 20) << "one in five";
    }
    CurrentParticleSystem = nullptr;
}

TEST_F(EffectsRoomTest, SplatsAndDropsAreDrawnOverTheRoom) {
    ClientEntity = Character(0, 0);
    // The character is needed as the local player but must not be drawn, or its pixels would be
    // part of the comparison.
    ClientEntity->model->flags &= ~COMPLEX_ACTIVE;
    // Draws a complete frame and returns a copy of the back buffer, so that an earlier picture can
    // be held against a later one.
    const auto frame = [&] {
        zone_->UpdateZoneFrame();
        DrawRoomView();
        RenderRoomWorld();
        return BlockPixels(BackBlock);
    };
    const std::vector<std::uint16_t> bare = frame();
    for (int i = 0; i < 12; ++i) {
        auto* s = MemNew<BloodSplat>("effects_test", __LINE__);
        // Twelve splats in a row from x = -60 to 50, at the height a landed drop would give them.
        ASSERT_EQ(CreateBloodSplat(s, VECTOR(-60.0f + 10.0f * static_cast<float>(i), EntityModelLift, -100)), 1);
        // A new splat is small; scaling it up directly spares the growing time and covers enough
        // pixels to be seen.
        s->fx->model->SetScaleFactors(3, 1, 3);
    }
    const std::vector<std::uint16_t> splats = frame();
    EXPECT_NE(splats, bare) << "multiplied into the floor";
    AddBloodDrops(ClientEntity);
    Step(0);
    Step(100);
    EXPECT_NE(frame(), splats) << "drops in the air";
}

// ---- Character fades and removal -----------------------------------------------------------

TEST_F(EffectsRoomTest, AFadeHoldsRampsAndHoldsOnTheEffectsClock) {
    ENTITY* e = Character(0, 0);
    const int effects = FxList.count;
    FadeEntityAlpha(e, 0.3f, 2.0f);
    ASSERT_NE(e->fadeEffect, nullptr);
    const Fx* fx = e->fadeEffect;
    EXPECT_EQ(fx->model, e->model);
    ASSERT_EQ(fx->KeyCount(), 4);
    // The keys for a fade to 0.3 in 2 s: full alpha is held for 0.1 s, falls until 2.1 s and is
    // then held for another second. The effect's duration of 2.25 s ends inside that last hold, so
    // it never runs past its keys.
    const float times[4] = {0, 0.1f, 2.1f, 3.1f}, alphas[4] = {1, 1, 0.3f, 0.3f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(fx->keys[static_cast<std::size_t>(i)].time, times[i]) << i;
        EXPECT_FLOAT_EQ(fx->keys[static_cast<std::size_t>(i)].alpha, alphas[i]) << i;
    }
    EXPECT_FLOAT_EQ(fx->loopDuration, 2.25f);
    EXPECT_EQ(fx->flags & (FX_ONESHOT | FX_TIMEDKEYS), FX_ONESHOT | FX_TIMEDKEYS);
    EXPECT_EQ(e->model->levelHead->objects->blending, 3);
    EXPECT_FLOAT_EQ(e->model->depthWriteAlphaLimit, 153.0f);
    FadeEntityAlpha(e, 0.0f, 1.0f);
    // One more than before the first fade, not two: the running fade was freed when the second one
    // started.
    EXPECT_EQ(FxList.count, effects + 1) << "a new fade replaces the old";
    SetEntityAlpha(e, 0.25f);
    EXPECT_FLOAT_EQ(e->model->levelHead->objects->color.a, 0.25f) << "on the current level";
    EndEntityFade(e);
    EXPECT_EQ(e->fadeEffect, nullptr);
    // Ending the fade removes its effect and restores blending and the depth limit, but not the
    // alpha. A caller that wants the character opaque again has to set that itself.
    EXPECT_EQ(FxList.count, effects);
    EXPECT_EQ(e->model->levelHead->objects->blending, 0);
    EXPECT_FLOAT_EQ(e->model->depthWriteAlphaLimit, 255.0f);
    EXPECT_FLOAT_EQ(e->model->levelHead->objects->color.a, 0.25f) << "the alpha the fade reached stays";
    // Must simply return for no character.
    EndEntityFade(nullptr);
}

TEST_F(EffectsRoomTest, NothingDanglesWhenACharacterOrItsEffectsGoFirst) {
    // Each case frees in its order; ASan reports a use or a second free.
    struct Case {
        const char* what;
        bool effectsFirst;
    };
    const Case cases[] = {
        {"the character is deleted while its fade runs", false},
        {"every effect is freed while the character fades", true},
    };
    // Loaded once before the loop. The first case leaves the markers alone, so they are still
    // there for the second to free.
    ASSERT_TRUE(LoadClickMarkers());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientEntity = Character(0, 0);
        FadeEntityAlpha(ClientEntity, 0.2f, 1.0f);
        Splat();
        Step(0);
        Step(100);
        if (c.effectsFirst) {
            FreeAllFx();
            // Freeing the effects has to clear the pointers held elsewhere, here the character's
            // fade and the marker globals, because DeleteEntity and later code look at them.
            EXPECT_EQ(ClientEntity->fadeEffect, nullptr);
            EXPECT_NE(ClientEntity->model, nullptr) << "the character keeps its model";
            EXPECT_EQ(MarksFx, nullptr);
            EXPECT_EQ(ClickFx, nullptr);
            EXPECT_EQ(FightFx, nullptr);
            FreeBloodSplats();  // after the effects, as the game's end frees them
            DeleteEntity(ClientEntity);
        } else {
            DeleteEntity(ClientEntity);
            // An update right after the deletion would touch the dead model if the fade still
            // referred to it.
            UpdateAllFx();
            FreeBloodSplats();
        }
        ClientEntity = nullptr;
        EXPECT_EQ(StoredSplats(), 0);
    }
}

// ---- Status icons and markers --------------------------------------------------------------

TEST_F(EffectsRoomTest, StatusIconsFollowTheKindTheModelAndTheScreen) {
    // With this picture gone, slot 0 has nothing to load. Loading as a whole still succeeds and
    // leaves the slot empty, as it does for slot 6.
    RemoveFile("GFX\\FX\\ALARMA.BMP");
    ASSERT_TRUE(LoadStatusIcons());
    EXPECT_EQ(StatusIconSprites[0], nullptr);
    for (int k = 1; k < kStatusIconSlots; ++k) {
        ASSERT_EQ(StatusIconSprites[k] != nullptr, k != 6) << "a missing picture leaves its slot empty: " << k;
        if (!StatusIconSprites[k]) continue;
        // The loaded sprites are templates that characters borrow the material from; they stay
        // hidden themselves.
        EXPECT_EQ(StatusIconSprites[k]->flags & SPR_VISIBLE, 0u) << k;
        EXPECT_FLOAT_EQ(StatusIconSprites[k]->width, 41.0f);
        EXPECT_TRUE(StatusIconSprites[k]->material) << k;
    }
    ENTITY* e = Character(0, 0);
    struct Case {
        const char* what;
        int kind;
        bool shown;
        GameStatus status;
        bool wantSprite, wantVisible;
        int wantPicture;  // the template whose material the sprite shows; 0 any
    };
    // The rows share one character, so its sprite, once made, stays. That is why kind 0 means no
    // sprite in the first row but a hidden one later, and why the row outside the main world still
    // finds the sprite hidden by the row before it.
    const Case cases[] = {
        {"no kind: no sprite", 0, true, BRENMOOR, false, false, 0},
        {"a missing picture makes no sprite", 6, true, BRENMOOR, false, false, 0},
        {"fighting", 3, true, BRENMOOR, true, true, 3},
        {"kind 0 keeps the sprite hidden", 0, true, BRENMOOR, true, false, 0},
        {"a later kind shows its own picture", 5, true, BRENMOOR, true, true, 5},
        {"a model not shown hides it", 5, false, BRENMOOR, true, false, 0},
        {"kinds from 8 have none", 8, true, BRENMOOR, true, false, 0},
        {"outside the main world nothing changes", 2, true, AJEDREZ, true, false, 0},
        {"back in it", 2, true, BRENMOOR, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e->StatusIcon = c.kind;
        e->model->visible = c.shown;
        // The other status applies to the update alone and is set back at once, as the rest of the
        // test runs in the main world.
        game_status = c.status;
        UpdateEntityStatusIcon(e);
        game_status = BRENMOOR;
        ASSERT_EQ(e->iconSprite != nullptr, c.wantSprite);
        if (!e->iconSprite) continue;
        EXPECT_EQ((e->iconSprite->flags & SPR_VISIBLE) != 0, c.wantVisible);
        if (c.wantPicture) {
            // Compares the material pointers: the character's sprite shares the template's picture
            // and does not load its own.
            EXPECT_EQ(e->iconSprite->material.Get(), StatusIconSprites[c.wantPicture]->material.Get());
            EXPECT_FLOAT_EQ(e->iconSprite->position.y, GetEntityHeadPosition(e).y + 12.0f);
        }
    }
    EXPECT_FLOAT_EQ(e->iconSprite->maxWidth, 41.0f);
    EXPECT_FLOAT_EQ(e->iconSprite->minHeight, 15.0f);
    // The character goes before the templates, while the material its sprite shares is still held
    // by them.
    DeleteEntity(e);  // takes its sprite out of the world
    FreeStatusIcons();
    for (SPRITE3D* s : StatusIconSprites) EXPECT_EQ(s, nullptr);
}

// The icons live in the room world: a character deleted while another world
// is active (the fight's arena) takes its icon out of the room world, and
// leaves the active world's sprites alone; one whose icon went with an
// emptied room world frees nothing twice.
TEST_F(EffectsRoomTest, AStatusIconLeavesTheRoomWorldWhateverWorldIsActive) {
    ASSERT_TRUE(LoadStatusIcons());
    WORLD arena;
    ActiveWorld = &BrenmoorWorld;  // a new world makes itself the active one
    // A sprite without a material is enough here, as it only has to be counted and found again.
    SPRITE3D* arenaSprite = arena.AddSprite3DByMaterial(SmartPtr<MATERIAL>());
    ASSERT_NE(arenaSprite, nullptr);
    ENTITY* e = Character(0, 0);
    ENTITY* emptied = Character(40, 0);
    for (ENTITY* c : {e, emptied}) {
        c->StatusIcon = 3;
        UpdateEntityStatusIcon(c);
        ASSERT_NE(c->iconSprite, nullptr);
    }
    // Taken after both icons exist, so that deleting one character must lower it by exactly one.
    const std::uint32_t roomSprites = BrenmoorWorld.sprite3DCount;
    ActiveWorld = &arena;
    DeleteEntity(e);
    ActiveWorld = &BrenmoorWorld;
    EXPECT_EQ(BrenmoorWorld.sprite3DCount, roomSprites - 1);
    EXPECT_EQ(arena.sprite3DCount, 1u);
    EXPECT_EQ(arena.sprite3DHead, arenaSprite);
    // An unlinking done on the wrong list can leave a sprite pointing at itself; the walk looks
    // for that.
    for (SPRITE3D* s = BrenmoorWorld.sprite3DHead; s; s = s->next) EXPECT_NE(s->next, s);

    // The room world emptied first (its sprites destroyed with it).
    FreeStatusIcons();
    BrenmoorWorld.DeleteSprites3D();
    // The sprite of this character was destroyed with the others above, so the deletion must not
    // destroy it again or lower the count below zero.
    DeleteEntity(emptied);
    EXPECT_EQ(BrenmoorWorld.sprite3DCount, 0u);
    EXPECT_EQ(arena.sprite3DCount, 1u);
    arena.DeleteSprites3D();
}

TEST_F(EffectsRoomTest, TheClickMarkerDarkensShrinksAndHides) {
    struct Case {
        std::uint32_t doubleClick, want;
    };
    // The period is the double-click time plus 10 ms. A time of 0 gives 410, the same as 400
    // would.
    for (const Case& c : {Case{0, 410}, Case{500, 510}, Case{1, 11}}) EXPECT_EQ(RunKeepPeriodFor(c.doubleClick), c.want);
    ClientEntity = Character(20, 30);
    ASSERT_TRUE(LoadClickMarkers());
    EXPECT_EQ(RunKeepPeriod, RunKeepPeriodFor(GetDoubleClickTime()));
    ASSERT_NE(ArrowModel, nullptr);
    EXPECT_EQ(ClickFx->model->flags & COMPLEX_ACTIVE, 0u) << "hidden until a walk order";
    EXPECT_EQ(FightFx->model->flags & COMPLEX_ACTIVE, 0u);
    EXPECT_FLOAT_EQ(ArrowModel->objects->color.a, 0.4f);
    EXPECT_FLOAT_EQ(ArrowModel->objects->color.b, 0.5f);
    // The walk order's part: shown at the point, scale 1, white.
    COMPLEX* click = ClickFx->model;
    click->flags |= COMPLEX_ACTIVE;
    click->SetScaleFactors(1, 1, 1);
    const COLOR white(1, 1, 1, 1);
    click->SetColor(&white);
    // Starts the effects' clocks and already places the arrow and the marks at the local player,
    // who stands at x = 20.
    Step(0);
    EXPECT_FLOAT_EQ(ArrowModel->position.y, ClientEntity->position.y + EntityModelLift);
    EXPECT_FLOAT_EQ(MarksFx->model->position.x, 20.0f);
    // Half the time to black: brightness has fallen from 1 to 0.5 and the scale from 1 to 0.6,
    // with the marker still shown.
    Step(250);
    EXPECT_NEAR(click->objects->color.r, 0.5f, 1e-5);
    EXPECT_NEAR(click->scale.x, 0.6f, 1e-5);
    EXPECT_NE(click->flags & COMPLEX_ACTIVE, 0u);
    Step(250);
    EXPECT_FLOAT_EQ(click->objects->color.r, 0.0f) << "black after half a second";
    // Counts the 50 ms steps up to a limit of 400, or 20 seconds, so a marker that never hides
    // fails the next check instead of looping forever.
    int frames = 0;
    while ((click->flags & COMPLEX_ACTIVE) && frames < 400) Step(50), ++frames;
    EXPECT_EQ(click->flags & COMPLEX_ACTIVE, 0u) << "hidden at the smallest scale";
    // The scale stops just above zero and does not reach it.
    EXPECT_FLOAT_EQ(click->scale.x, 0.000001f);
}

TEST_F(EffectsRoomTest, AMissingMarkerModelFailsTheSetUp) {
    for (const char* file : {"GFX\\FX\\MARCAS.QLN", "GFX\\FX\\CLICK.QLN", "GFX\\FX\\FIGHT.QLN", "GFX\\FX\\ARROW.QLN"}) {
        SCOPED_TRACE(file);
        // Each round starts without effects and with the full art, then takes one file away. A
        // failure can thus be put down to that file and not to an earlier round.
        FreeAllFx();
        WriteArt();
        RemoveFile(file);
        EXPECT_FALSE(LoadClickMarkers());
    }
    FreeAllFx();
    WriteArt();
    EXPECT_NE(CreateStarEffect(VECTOR(1, 2, 3)), nullptr);
    // The new effect is also reachable through the global, at the position it was given.
    EXPECT_EQ(StarFx->model->position.z, 3.0f);
}

// ---- Rats ----------------------------------------------------------------------------------

// Plane 0 as a 20 x 20 walk mask of 10-unit cells from (0, 0, 0): the cell of
// (x, z) is (x / 10, (200 - z) / 10); the column of cells 10 is a wall.
class RatTest : public EffectsRoomTest {
protected:
    void SetUp() override {
        EffectsRoomTest::SetUp();
        // A failed assertion in the base SetUp just returns from it. Without this check the code
        // below would go on with a zone that was not loaded.
        if (HasFatalFailure()) return;
        WriteFile("GFX\\FX\\RATA.QLN", qln::Write(fxart::FlatRing("RATA", 6, 0, 4, 0.4f, 0.4f, 0.4f)));
        WriteFile("RATA_CORRER.QLN", qln::Write(qln::TurningAnimation(1, 30)));
        // The sample room may have no planes of its own, but plane 0 has to count as present for
        // the rats' walk test.
        zone_->planeCount = std::max(zone_->planeCount, 1);
        ZonePlane& p = zone_->planes[0];
        p.Clear();
        p.width = p.height = 20;
        p.pixels = std::calloc(400, 1);
        p.bitsPerPixel = 8;
        p.origin = VECTOR(0, 0, 0);
        p.scaleX = p.scaleZ = 1;
        // Marks cell 10 in each of the 20 rows, a wall from x = 100 up to 110 along the whole
        // depth.
        for (int z = 0; z < 20; ++z) p.Cells()[z * 20 + 10] = 1;
        // A known path in place of the animation's own: a rat moves one unit along x for each
        // animation frame, so the expected positions can be worked out by hand.
        for (int i = 0; i < 64; ++i) table_[i] = VECTOR(static_cast<float>(i), 0, 0);  // one unit a frame along x
    }
    RatRecord* Rat(float x, float z) {
        EXPECT_EQ(CreateRat("GFX\\FX\\RATA.QLN", VECTOR(x, 0, z)), 1);
        // CreateRat reports success but does not return the record; new rats are appended, so the
        // newest is at the tail.
        RatRecord* r = RatList.tail;
        r->model->moveTracker.table = table_;
        return r;
    }
    // Works out the cell independently of the rat code. At z = 100 the row is 10, and x = 98 falls
    // in column 9, x = 101 in the wall's column 10. The bounds are checked first, which keeps the
    // index inside the 400 cells.
    static bool Blocked(const ZonePlane& p, const VECTOR& v) {
        const float px = v.x, pz = 200 - v.z;
        if (px < 0 || pz < 0 || px >= 200 || pz >= 200) return true;
        return p.Cells()[static_cast<int>(pz / 10) * 20 + static_cast<int>(px / 10)] == 1;
    }
    // Like Step, but advances the rats alone.
    static void Frame(unsigned ms) {
        plat::AdvanceTestClock(ms);
        GetTimer();
        UpdateAllRats();
    }
    VECTOR table_[64];
};

TEST_F(RatTest, RatsRunByTheirAnimationAndTurnAwayFromWalls) {
    // No name and a missing file both give 0, and neither may leave a half-made record in the
    // list.
    EXPECT_EQ(CreateRat(nullptr, VECTOR(0, 0, 0)), 0);
    EXPECT_EQ(CreateRat("GFX\\FX\\NADA.QLN", VECTOR(0, 0, 0)), 0);
    EXPECT_EQ(RatList.count, 0) << "nothing kept of a failed rat";
    struct Case {
        const char* what;
        float x, z, speed;
        float wantX;  // after one 100 ms frame (3 animation frames); NAN: blocked
    };
    // One frame of 100 ms covers 3 units at speed 1 and 6 at speed 2. From 98 the step would end
    // at 101 inside the wall, from 198 at 201 beyond the mask. Both are taken back and the rat
    // turns instead.
    const Case cases[] = {
        {"open floor: the animation's displacement", 50, 100, 1, 53},
        {"scaled by the speed", 50, 100, 2, 56},
        {"a step into the wall is undone", 98, 100, 1, NAN},
        {"off the mask counts as a wall", 198, 100, 1, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeRats();
        RatRecord* r = Rat(c.x, c.z);
        r->speed = c.speed;
        ASSERT_NE(r->animation, nullptr);
        EXPECT_EQ(r->model->animState->animation, r->animation);
        EXPECT_EQ(r->model->animState->repeat, -1);
        Frame(0);
        Frame(100);
        EXPECT_EQ(r->model->visible, 0) << "out of view it still runs";
        // NAN equals nothing, itself included, so it has to be asked for with isnan.
        if (std::isnan(c.wantX)) {
            EXPECT_FLOAT_EQ(r->position.x, c.x);
            // One turn is 10 degrees, 0.1745 in radians.
            EXPECT_NEAR(r->model->angles.y, 0.17453292f, 1e-6);
        } else {
            EXPECT_NEAR(r->position.x, c.wantX, 1e-3);
            EXPECT_FLOAT_EQ(r->model->angles.y, 0.0f);
        }
        EXPECT_FLOAT_EQ(r->model->position.x, r->position.x);
    }
    {
        SCOPED_TRACE("a rat meeting the wall turns until its steps lead away, never entering it");
        FreeRats();
        // From x = 80 six frames lead to 98 and the seventh would enter the wall, so the turning
        // starts early in the 300 frames.
        RatRecord* r = Rat(80, 100);
        RatRecord* second = Rat(20, 40);
        EXPECT_EQ(second->animation, r->animation) << "the loaded animation is found by name";
        Frame(0);
        int turns = 0;
        for (int i = 0; i < 300; ++i) {
            const float before = r->model->angles.y;
            Frame(100);
            ASSERT_FALSE(Blocked(zone_->planes[0], r->position)) << i;
            ASSERT_FALSE(Blocked(zone_->planes[0], second->position)) << i;
            // Brings the difference into the range of half a turn either way, so a turn that
            // passes the full circle, from 350 degrees to 0, still counts as 10 and not as -350.
            const float turned = std::remainder(r->model->angles.y - before, 6.2831855f);
            if (turned == 0) continue;
            EXPECT_NEAR(turned, 0.17453292f, 1e-5);
            ++turns;
        }
        // The rat runs straight at the wall, and as long as it has turned less than 90 degrees its
        // steps still lead towards it. Nine turns of 10 degrees make that quarter.
        EXPECT_GE(turns, 9) << "at least a quarter turn at the wall";
        EXPECT_EQ(RatList.count, 2);
    }
    DestroyRatModel(RatList.head);
    EXPECT_EQ(RatList.head->model, nullptr);
    EXPECT_EQ(RatList.count, 2) << "the record stays linked";
    // A record without a model must be passed over by the update.
    UpdateAllRats();
    RatRecord* gone = RatList.head;
    UnlinkRat(gone);
    // Unlinking a record twice, or none at all, must change nothing: the count drops by one in
    // total. Unlinking does not free the record, so the test deletes it at the end.
    UnlinkRat(gone);
    UnlinkRat(nullptr);
    EXPECT_EQ(RatList.count, 1);
    MemDelete(gone);
}

}  // namespace
