// Keyframed model effects on the engine time: each flag's step, the colour keys
// on the effect's own clock, loops of 0 and times past the last key, and the
// global list with its models.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Memory.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "client/world/fx.h"
#include "Orvane/Material.h"
#include "qln_fixtures.h"
#include "tools/qln/QlnWriter.h"

namespace {

// Each test drives effects by hand: the fixture provides an active world with its own material
// library, a Step moves EngineTime on and updates one effect, and the test then reads the model
// the effect changed. An effect's first update only starts its clock, so tests begin with a step
// of 0 ms and measure from there.
class FxTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_ = std::make_unique<WORLD>();
        world_->materialLibrary = MemNew<MATLIB>("test", __LINE__);
        ActiveWorld = world_.get();
        EngineTime = 1000;
    }
    void TearDown() override {
        // Effects go first, while the world still stands, because freeing an effect also takes its
        // model out of that world.
        FreeAllFx();
        // The depth test points this at a camera on its own stack, which is gone by the time
        // TearDown runs, so the pointer is cleared before the world is deleted.
        world_->currentCamera = nullptr;
        world_->Delete();
        // SetUp allocated the library with MemNew, so it is released here, and the pointer is
        // cleared before the world itself is destroyed.
        MemDelete(world_->materialLibrary);
        world_->materialLibrary = nullptr;
        world_.reset();
        ActiveWorld = nullptr;
    }

    // A model of one object in the active world.
    static COMPLEX* NewModel() {
        // Needs ActiveWorld to be set. The caller does not free the model: it goes with the effect
        // it is attached to.
        COMPLEX* m = MemNew<COMPLEX>("test", __LINE__);
        m->NewObject("malla");
        ActiveWorld->AddComplex(m);
        return m;
    }
    static Fx* NewFx() {
        Fx* fx = MemNew<Fx>("test", __LINE__);
        // Attaching a model is also what puts the effect in FxList, which is how FreeAllFx in
        // TearDown finds effects that a test leaves behind.
        EXPECT_EQ(fx->AttachModel(NewModel()), 1);
        return fx;
    }
    // One update after ms milliseconds (the first update starts the clock).
    static void Step(Fx* fx, unsigned ms) {
        // Time is added before the update, so ms is exactly what the effect sees as elapsed.
        // Effects not passed in are not updated, though the shared EngineTime moves on for them
        // too.
        EngineTime += ms;
        UpdateFx(fx);
    }
    // Reads the first object only, which is enough since NewModel makes just one.
    static const COLOR& Colour(const Fx* fx) { return fx->model->objects->color; }

    std::unique_ptr<WORLD> world_;
};

TEST_F(FxTest, EachFlagMovesItsPartOfTheModel) {
    {
        SCOPED_TRACE("spin: radians per second about each axis");
        Fx* fx = NewFx();
        fx->SetSpin(VECTOR(0.2f, 1.0f, 0));
        Step(fx, 0);
        Step(fx, 500);
        EXPECT_NEAR(fx->model->angles.x, 0.1f, 1e-6);
        EXPECT_NEAR(fx->model->angles.y, 0.5f, 1e-6);
        // The comparison is exact: setting a spin must turn on its own flag and no other.
        EXPECT_EQ(fx->flags, FX_SPIN);
    }
    {
        SCOPED_TRACE("colour rate: alpha, red, green, blue per second, held to 0..1");
        Fx* fx = NewFx();
        const COLOR start(0.2f, 0.2f, 0.5f, 1.0f);
        fx->model->SetColor(&start);
        // The rate takes alpha first, while COLOR takes it last. Over half a second alpha goes 1 -
        // 2 = -1 and is held at 0, red 0.2 + 0.25 = 0.45, green 0.2 + 2 = 2.2 is held at 1, and
        // blue 0.5 - 0.25 = 0.25.
        fx->SetColorRate(-4.0f, 0.5f, 4.0f, -0.5f);
        Step(fx, 0);
        Step(fx, 500);
        EXPECT_FLOAT_EQ(Colour(fx).a, 0.0f);
        EXPECT_FLOAT_EQ(Colour(fx).r, 0.45f);
        EXPECT_FLOAT_EQ(Colour(fx).g, 1.0f);
        EXPECT_FLOAT_EQ(Colour(fx).b, 0.25f);
    }
    {
        SCOPED_TRACE("ambient rate: components 1..3 of the ambient term, 0..1");
        Fx* fx = NewFx();
        // The first component, 5, has no part in the expected values. The others start from 0: 0.5
        // x 0.5 = 0.25, 1 x 0.5 = 0.5, and 4 x 0.5 = 2 held to 1, each then scaled by 255 in the
        // emissive colour.
        fx->SetAmbientRate(5, 0.5f, 1, 4);
        Step(fx, 0);
        Step(fx, 500);
        const COLOR& e = fx->model->objects->emissive;
        EXPECT_FLOAT_EQ(e.r, 0.25f * 255);
        EXPECT_FLOAT_EQ(e.g, 0.5f * 255);
        EXPECT_FLOAT_EQ(e.b, 255);
    }
    {
        SCOPED_TRACE("pulse: shrinks to its minimum, then grows to its maximum");
        Fx* fx = NewFx();
        fx->SetPulse(VECTOR(0.5f, 0.5f, 0.5f), VECTOR(2, 2, 2), VECTOR(1, 1, 1), VECTOR(1, 1, 1), 0);
        Step(fx, 0);
        Step(fx, 1000);  // 1 / (1 + 1)
        EXPECT_FLOAT_EQ(fx->model->scale.x, 0.5f);
        EXPECT_EQ(fx->pulseState, 1);
        // With the state at 1 the model grows. Two more seconds bring it from 0.5 to the maximum
        // of 2, where the state turns back to 0 for the next shrink.
        Step(fx, 1000);
        Step(fx, 1000);
        EXPECT_FLOAT_EQ(fx->model->scale.x, 2.0f);
        EXPECT_EQ(fx->pulseState, 0);
        // Both limits were touched by now, yet a pulse does not report them here, unlike the scale
        // motion in the next test.
        EXPECT_EQ(fx->limitReached, 0);
        EXPECT_NE(fx->model->flags & COMPLEX_ACTIVE, 0u) << "a pulse never hides";
    }
}

TEST_F(FxTest, ScaleMotionStopsAtItsLimits) {
    struct Case {
        const char* what;
        // From scale 1, half a second gives 1 + rate / 2 before the limits: 0.5 gives 1.25, 2
        // gives 2 cut to 1.5, -1.5 gives 0.25 raised to 0.5, and -4 gives -1, also raised to 0.5.
        float rate;
        std::uint32_t extra;
        float wantScale;
        int wantLimit;
        bool wantVisible;
    };
    // Limits 0.5 .. 1.5 from scale 1, one update of half a second.
    const Case cases[] = {
        {"inside the limits", 0.5f, 0, 1.25f, 0, true},
        {"up to the maximum", 2.0f, 0, 1.5f, 1, true},
        {"down to the minimum", -1.5f, 0, 0.5f, 1, true},
        {"a factor below zero falls through the minimum at once", -4.0f, 0, 0.5f, 1, true},
        {"one-shot: reaching a limit hides the model", 2.0f, FX_ONESHOT, 1.5f, 1, false},
        {"one-shot inside the limits stays shown", 0.5f, FX_ONESHOT, 1.25f, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fx* fx = NewFx();
        fx->SetScaleMotion(VECTOR(c.rate, c.rate, c.rate), VECTOR(0.5f, 0.5f, 0.5f), VECTOR(1.5f, 1.5f, 1.5f));
        // Added after SetScaleMotion, which has no parameter for it, and before the first update.
        fx->flags |= c.extra;
        Step(fx, 0);
        Step(fx, 500);
        EXPECT_FLOAT_EQ(fx->model->scale.x, c.wantScale);
        EXPECT_FLOAT_EQ(fx->model->scale.z, c.wantScale);
        EXPECT_EQ(fx->limitReached, c.wantLimit);
        EXPECT_EQ((fx->model->flags & COMPLEX_ACTIVE) != 0, c.wantVisible);
        MemDelete(fx);
    }
}

TEST_F(FxTest, DepthFadesRiseWithTheCameraDistance) {
    CAMERA camera;
    world_->currentCamera = &camera;
    const float range = ViewFar - ViewNear;
    // The far plane along z: a model's distance is its z plus the view range.
    camera.pyramid.plane[4][2] = 1;
    struct Case {
        float z, want;
    };
    // The distances are -50, 50, 100 and 600 against a fade length of 100, so the wanted factor is
    // distance / 100 held to 0..1.
    const Case cases[] = {{-range - 50, 0}, {-range + 50, 0.5f}, {-range + 100, 1}, {-range + 500, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        Fx* fx = NewFx();
        fx->model->position = VECTOR(0, 0, c.z);
        fx->SetDepthFade(100);
        fx->SetAmbientDepthFade(100);
        // One update of 0 ms is enough, because this fade depends on where the model stands and
        // not on elapsed time.
        Step(fx, 0);
        // The colour fade scales red, green and blue towards black and leaves alpha alone.
        EXPECT_FLOAT_EQ(Colour(fx).a, 1);
        EXPECT_FLOAT_EQ(Colour(fx).r, c.want);
        EXPECT_FLOAT_EQ(Colour(fx).b, c.want);
        EXPECT_FLOAT_EQ(fx->model->objects->emissive.g, c.want * 255);
        MemDelete(fx);
    }
}

TEST_F(FxTest, TimedKeysRunOnTheEffectsOwnClock) {
    // The entity fade: the first colour holds for 0.1 s, alpha ramps over T = 0.5 s,
    // the loop is T + 0.25 s; with the one-shot bit the wrap frame applies nothing.
    const FxKey keys[] = {{0, 1, 1, 1, 0}, {0.1f, 1, 1, 1, 0}, {0.6f, 1, 1, 1, 1}, {1.6f, 1, 1, 1, 1}};
    Fx* fx = NewFx();
    // A key is its time, then red, green, blue and alpha. The loop of 0.75 s ends before the last
    // key at 1.6 s, so that key only serves as the far end of the stretch after 0.6 s.
    fx->SetTimedKeys(keys, 4, 0.75f);
    fx->flags |= FX_ONESHOT;
    // The trailing underscore keeps the fixture's Step function reachable; a local type called
    // Step would hide it in the loop below.
    struct Step_ {
        unsigned ms;
        float clock, alpha;
        int wrapped;
    };
    // The clock adds up over the rows. At 0.35 s alpha is (0.35 - 0.1) / 0.5 = 0.5; the sixth row
    // reaches 0.8 s and wraps to 0.05. Keys there would give alpha 0, so the 1 shows that nothing
    // was applied, and the next update applies colours again.
    const Step_ steps[] = {
        {0, 0, 0, 0},            // the first update starts the clock
        {50, 0.05f, 0, 0},       // between two equal keys
        {300, 0.35f, 0.5f, 0},   // half way up the ramp
        {250, 0.6f, 1, 0},       // exactly on a key: that key
        {100, 0.7f, 1, 0},
        {100, 0.05f, 1, 1},      // wrapped: the colour stays as it was
        {50, 0.1f, 0, 0},
    };
    for (const Step_& s : steps) {
        SCOPED_TRACE(s.ms);
        Step(fx, s.ms);
        EXPECT_NEAR(fx->clock, s.clock, 1e-4);
        EXPECT_NEAR(Colour(fx).a, s.alpha, 1e-4);
        EXPECT_EQ(fx->wrapped, s.wrapped);
    }
}

TEST_F(FxTest, ClocksAndKeysOutsideTheirRangesEnd) {
    struct Case {
        const char* what;
        float loop;
        unsigned ms;  // after the first update
        float wantClock;  // -1: anywhere in (0, loop]
        int wantWrapped;
    };
    // A wrapped clock lies in (0, loop], so 1 s in loops of 0.5 s ends at 0.5 and not at 0, and
    // 1.6 s leaves 0.1. A day is 115200 loops of 0.75 s, where rounding decides the remainder, so
    // only the range is checked.
    const Case cases[] = {
        {"exactly two loops: the clock becomes the loop", 0.5f, 1000, 0.5f, 1},
        {"three and a bit loops", 0.5f, 1600, 0.1f, 1},
        {"a day away from the active world wraps in one step", 0.75f, 86400000, -1, 1},
        {"a loop of 0 holds no time: the clock stays 0", 0, 40, 0, 1},
        {"a negative loop likewise", -1, 40, 0, 1},
        {"below the loop nothing wraps", 1, 400, 0.4f, 0},
    };
    const FxKey keys[] = {{0, 0, 0, 0, 0}, {0.3f, 1, 0.5f, 0.25f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fx* fx = NewFx();
        fx->SetTimedKeys(keys, 2, c.loop);
        Step(fx, 0);
        Step(fx, c.ms);
        if (c.wantClock >= 0) {
            EXPECT_NEAR(fx->clock, c.wantClock, 1e-3);
        } else {
            EXPECT_GT(fx->clock, 0);
            EXPECT_LE(fx->clock, c.loop);
        }
        EXPECT_EQ(fx->wrapped, c.wantWrapped);
        // Without the one-shot bit a wrap frame does apply its colour: the first case wraps to 0.5
        // s and still shows the last key.
        if (fx->clock > 0.3f) {
            EXPECT_FLOAT_EQ(Colour(fx).r, 1) << "past the last key: the last key holds";
            EXPECT_FLOAT_EQ(Colour(fx).b, 0.25f);
        }
        MemDelete(fx);
    }
    {
        SCOPED_TRACE("keys without a clock use the animation frame, 0 without one");
        // The frame is 0 here and the only key sits at 5, so a time before the first key must also
        // yield that key's colour.
        const FxKey one[] = {{5, 0.2f, 0.4f, 0.6f, 0.8f}};
        Fx* fx = NewFx();
        fx->SetKeys(one, 1);
        Step(fx, 0);
        EXPECT_FLOAT_EQ(Colour(fx).r, 0.2f) << "a single key gives its colour";
        EXPECT_FLOAT_EQ(Colour(fx).a, 0.8f);
        fx->SetKeys(nullptr, 0);
        Step(fx, 10);
        EXPECT_FLOAT_EQ(Colour(fx).r, 0.2f) << "no keys: nothing applied";
        MemDelete(fx);
    }
}

TEST_F(FxTest, TheListHoldsAttachedEffectsAndTheirModels) {
    Fx* a = NewFx();
    Fx* b = NewFx();
    Fx* c = NewFx();
    EXPECT_EQ(FxList.count, 3);
    EXPECT_EQ(world_->complexCount, 3u);
    // The middle one goes, so both neighbours have to be linked to each other while the head
    // stays.
    MemDelete(b);
    EXPECT_EQ(FxList.count, 2);
    EXPECT_EQ(FxList.head, a);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    EXPECT_EQ(world_->complexCount, 2u) << "the model left its world with the effect";

    Fx* loose = MemNew<Fx>("test", __LINE__);
    EXPECT_EQ(loose->AttachModel(nullptr), 0);
    MemDelete(loose);
    EXPECT_EQ(FxList.count, 2) << "an effect outside the list leaves it as it is";

    // An effect of another world waits; back in the active world it takes the whole gap.
    a->SetSpin(VECTOR(0, 1, 0));
    c->SetSpin(VECTOR(0, 1, 0));
    // Starts the clocks of both spinning effects at the same time, so that the gaps below are
    // whole seconds.
    UpdateAllFx();
    WORLD other;
    // Set again once the second world has been constructed, so the updates below compare against
    // the fixture's world.
    ActiveWorld = world_.get();
    // Only the pointer changes; the model is not moved between the worlds' own lists.
    a->model->world = &other;
    EngineTime += 1000;
    UpdateAllFx();
    EXPECT_FLOAT_EQ(a->model->angles.y, 0);
    EXPECT_FLOAT_EQ(c->model->angles.y, 1);
    a->model->world = world_.get();
    EngineTime += 1000;
    UpdateAllFx();
    // The waiting effect kept its old start time, so it turns by 2 s x 1 radian per second in one
    // update.
    EXPECT_FLOAT_EQ(a->model->angles.y, 2);

    // TearDown calls this again, so it must also cope with an empty list.
    FreeAllFx();
    EXPECT_EQ(FxList.count, 0);
    EXPECT_EQ(FxList.head, nullptr);
    EXPECT_EQ(FxList.tail, nullptr);
    EXPECT_EQ(world_->complexCount, 0u);
}

TEST_F(FxTest, ModelsLoadByNameIntoTheActiveWorld) {
    QlnFolder folder;
    folder.Write("GFX/FX/CLICK.QLN", qln::Write(qln::TexturedCube("")));
    Fx* fx = MemNew<Fx>("test", __LINE__);
    // Three ways to fail follow: no name, no such file, and no active world to put the model in.
    // Each returns 0 and leaves the list empty, and the same effect can still take a model
    // afterwards.
    EXPECT_EQ(fx->AttachModelByName(nullptr), 0);
    EXPECT_EQ(fx->AttachModelByName("GFX\\FX\\NADA.QLN"), 0);
    ActiveWorld = nullptr;
    EXPECT_EQ(fx->AttachModelByName("GFX\\FX\\CLICK.QLN"), 0);
    ActiveWorld = world_.get();
    EXPECT_EQ(FxList.count, 0);
    // An assertion that ends the test, since the lines below read through fx->model.
    ASSERT_EQ(fx->AttachModelByName("GFX\\FX\\CLICK.QLN"), 1);
    EXPECT_EQ(FxList.count, 1);
    EXPECT_EQ(fx->model->world, world_.get());
    EXPECT_EQ(world_->complexCount, 1u);
}

}  // namespace
