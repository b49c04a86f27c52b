/*
 * Exercises the engine's model type, a COMPLEX holding linked lists of meshes and dummies together
 * with an animation state. Most cases build a small model by hand, in the order the code needs:
 * vertices first, then the limits of the mesh, then those of the model. Animated cases attach an
 * ANIMATION, choose a frame by SetFrame or the test clock, raise the global frame stamp and then
 * update, after which world matrices or walked distances are compared. FrameState, the test clock,
 * the debug log and the model loader hook are shared by the whole process, so a test that replaces
 * the clock or the loader puts it back.
 */
#include "Orvane/Complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "debug_log.h"
#include "game_folder.h"
#include "platform/clock.h"
#include "platform/testing.h"

namespace {

constexpr float kPi = 3.1415927f;

void ExpectVector(const VECTOR& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// The dummy and its name come from the engine's allocator because the model frees them with
// itself; a caller must not delete the returned pointer.
DUMMY* NewDummy(COMPLEX& c, const char* name, VECTOR position) {
    DUMMY* d = MemNew<DUMMY>("test", __LINE__);
    d->name = StrDup(name);
    d->position = position;
    c.AddDummy(d);
    return d;
}

}  // namespace

// The float form and the vector form combine the turns in different orders. For 90 degrees each
// about x and z, every half-angle sine and cosine is 0.7071 and their products are 0.5, but the
// sign of y depends on which turn comes first. The x and y pair of the first case gives the same
// result in both forms.
TEST(Complex, RotationForms) {
    const struct {
        float ax, ay, az;
        QUATERNION floats, vector;
    } cases[] = {
        {kPi / 2, kPi / 2, 0, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {kPi / 2, 0, kPi / 2, {0.5f, -0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        COMPLEX a, b;
        a.SetRotation(c.ax, c.ay, c.az);
        const VECTOR angles(c.ax, c.ay, c.az);
        b.SetRotation(&angles);
        for (auto [got, want] : {std::pair{a.orientation, c.floats}, std::pair{b.orientation, c.vector}}) {
            EXPECT_NEAR(got.x, want.x, 1e-6f);
            EXPECT_NEAR(got.y, want.y, 1e-6f);
            EXPECT_NEAR(got.z, want.z, 1e-6f);
            EXPECT_NEAR(got.w, want.w, 1e-6f);
        }
    }
    COMPLEX turned;
    turned.Rotate(0, 7, 0);
    // Angles are brought back into one turn: 7 radians become 7 - 6.2832 = 0.7168.
    EXPECT_NEAR(turned.angles.y, 7 - kTwoPi, 1e-6f);

    COMPLEX scaled;
    scaled.SetScaleFactors(2, 2, 2);
    scaled.SetScaleFactors(1, 1, 1);
    EXPECT_EQ(scaled.scaled, 1);  // never cleared
    EXPECT_EQ(scaled.frameStamp, 0xFFFFFFFFu);
}

// The Find methods want the whole name, in any case, while the Match methods take a pattern with
// an asterisk. That is why "bip01" finds nothing but "bip01*" finds the pelvis.
TEST(Complex, FindByNameAndPattern) {
    COMPLEX c, other;
    c.NewObject("Box01");
    OBJECT* pelvis = c.NewObject("Bip01 Pelvis");
    NewDummy(c, "obj1", {1, 2, 3});
    DUMMY* hero = NewDummy(c, "PERSONAJE1", {4, 5, 6});
    DUMMY* foreign = NewDummy(other, "obj1", {0, 0, 0});

    EXPECT_EQ(c.FindDummy("personaje1"), hero);
    EXPECT_EQ(c.MatchObject("bip01*"), pelvis);
    EXPECT_EQ(c.FindObject("bip01"), nullptr);
    EXPECT_EQ(c.IndexOfDummy(hero), 1);
    EXPECT_EQ(c.IndexOfDummy(foreign), -1);
    // MatchNext searches on from the dummy it is called on; "obj1" is the only match here, so
    // there is no second one.
    EXPECT_EQ(c.MatchDummy("OBJ*")->MatchNext("obj*"), nullptr);
    ExpectVector(*c.GetDummyPosition("Personaje1"), 4, 5, 6);
    // An unknown name gives a pointer to a zero vector rather than null, so the result can be read
    // without a check but does not tell a missing dummy from one at the origin.
    ExpectVector(*c.GetDummyPosition("nobody"), 0, 0, 0);
    EXPECT_EQ(pelvis->trackIndex, 1);
    EXPECT_EQ(pelvis->owner, &c);
    EXPECT_EQ(pelvis->animState, c.animState);
}

// A model whose mesh runs from (0, 0, 0) to (2, 4, 2), with and without re-centring:
// either way the mesh lands where it was.
TEST(Complex, LimitsAndRecentring) {
    TempGameFolder folder;
    FreshDebugLog();
    const struct {
        int recentre;
        VECTOR centre, offset, position, min;
    } cases[] = {
        {1, {0, 0, 0}, {0, 0, 0}, {1, 2, 1}, {-1, -2, -1}},
        {0, {1, 2, 1}, {-1, -2, -1}, {0, 0, 0}, {0, 0, 0}},
    };
    // With re-centring, the old centre (1, 2, 1) becomes the model's position and the box runs
    // from (-1, -2, -1). Without it the box stays and centre and offset record the shift. The
    // world translation of zero at the end holds for both.
    for (const auto& c : cases) {
        COMPLEX model;
        OBJECT* mesh = model.NewObject("Box01", 2, 0);
        mesh->AddVertex(0, 0, 0);
        mesh->AddVertex(2, 4, 2);
        mesh->ComputeLimits();
        model.ComputeLimits(c.recentre);
        SCOPED_TRACE(c.recentre);
        ExpectVector(model.centre, c.centre.x, c.centre.y, c.centre.z);
        ExpectVector(model.offset, c.offset.x, c.offset.y, c.offset.z);
        ExpectVector(model.position, c.position.x, c.position.y, c.position.z);
        ExpectVector(model.min, c.min.x, c.min.y, c.min.z);
        // Half the longest side, 4 / 2, and not half the diagonal, which would be 2.45; a corner
        // can therefore lie outside this radius.
        EXPECT_FLOAT_EQ(model.radius, 2.0f);
        ++FrameState.frameStamp;
        model.Update();
        ExpectVector(mesh->worldMatrix.Translation(), 0, 0, 0);
    }
    // With no mesh to narrow them, the limits keep their inverted start values, so size and radius
    // come out negative. Code that uses them must allow for a model without meshes.
    COMPLEX empty;
    empty.ComputeLimits(0);
    EXPECT_EQ(empty.min.x, kLimitStart);
    EXPECT_EQ(empty.max.y, -kLimitStart);
    EXPECT_LT(empty.size.z, 0.0f);
    EXPECT_LT(empty.radius, 0.0f);
    EXPECT_NE(ReadDebugLog().find("\n\nLimits of the complex "), std::string::npos);
}

TEST(Complex, ScaleKeepsProportions) {
    COMPLEX model;
    OBJECT* mesh = model.NewObject("Box01", 2, 0);
    mesh->AddVertex(0, 0, 0);
    mesh->AddVertex(2, 4, 2);
    mesh->ComputeLimits();
    model.ComputeLimits(0);
    // Set after ComputeLimits, so the root length checked below is worked out by SetScale: (0, 3,
    // 4) has length 5, doubled to 10, with the inverse 0.1.
    model.rootVector = {0, 3, 4};
    model.SetScale(2, 2, 2);
    EXPECT_FLOAT_EQ(model.radius, 4.0f);
    EXPECT_FLOAT_EQ(model.rootLength, 10.0f);
    EXPECT_FLOAT_EQ(model.rootLengthInverse, 0.1f);
    EXPECT_FLOAT_EQ(mesh->max.y, 8.0f);
}

// Marks in a mesh's name choose how it is drawn: $ turns on the colour key, @ selects blending 2
// and # blending 3, and @ wins when both are present. Blended meshes get alpha 255, while $ alone
// leaves alpha as it was.
TEST(Complex, ReportTransparency) {
    TempGameFolder folder;
    FreshDebugLog();
    const struct {
        const char* name;
        int key, alpha, mode;
    } cases[] = {
        {"$@glass", 1, 255, 2}, {"#$smoke", 1, 255, 3}, {"@#water", 0, 255, 2},
        {"$fence", 1, 100, 0},  {"@", 0, 255, 2},       {"plain", 0, 100, 0},
    };
    COMPLEX model;
    // The starting alpha of 100 differs from 255, so the table can show which meshes had it
    // overwritten.
    for (const auto& c : cases) model.NewObject(c.name)->alpha = 100;
    model.ReportTransparency();
    OBJECT* o = model.objects;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(o->colorKey, c.key);
        EXPECT_EQ(o->alpha, c.alpha);
        EXPECT_EQ(o->blending, c.mode);
        o = o->next;
    }
    // One blended mesh is enough to mark the whole model as blended.
    EXPECT_EQ(model.blending, 1);
    const std::string log = ReadDebugLog();
    EXPECT_NE(log.find("\n\tObject: #$smoke is using inverse trasparency (INVALPHA-BLENDING)"), std::string::npos);
    EXPECT_NE(log.find("\n\tObject: $fence is using maskara (COLOR-KEY)"), std::string::npos);
}

TEST(Complex, LoadByExtension) {
    TempGameFolder folder;
    FreshDebugLog();
    // Static because a lambda without captures, as used for the loader hook below, can reach it
    // only that way. It is set to 0 separately since its initial value applies just once per
    // process.
    static int loads;
    loads = 0;
    const auto previous = LoadQLNModel;
    LoadQLNModel = [](COMPLEX*, const char*, std::uint32_t) { return ++loads, 1; };
    // The extension counts in any case, but it must belong to the file name itself: in
    // "dir.qln\\x" the dot is part of the folder, so the load is refused.
    const struct {
        const char* name;
        int result;
    } cases[] = {{"a.qln", 1}, {"B.HsC", 1}, {"models\\arbol.QLN", 1}, {"model", 0}, {"a.txt", 0}, {"dir.qln\\x", 0}};
    for (const auto& c : cases) {
        COMPLEX model;
        EXPECT_EQ(model.Load(c.name, 0), c.result) << c.name;
    }
    // Three accepted names, three calls: refused names never reach the loader.
    EXPECT_EQ(loads, 3);
    LoadQLNModel = previous;
    const std::string log = ReadDebugLog();
    EXPECT_NE(log.find("\nERROR: File extent don't support"), std::string::npos);
    EXPECT_NE(log.find("\nError loading model dir.qln\\x"), std::string::npos);
}

// Copies own their meshes and dummies but share the vertex arrays; parents follow by name.
TEST(Complex, CloneThenDeleteFreesSharedDataOnce) {
    TempGameFolder folder;
    FreshDebugLog();
    LogPrintf("\n");  // the log's first message allocates its file name
    // Keeps the library's material 0 from leaving the library with the last mesh.
    const SmartPtr<MATERIAL> keep = DefaultMatLibPtr->slots[0];
    // Counted after the log and the material library have made their lasting allocations;
    // otherwise those would look like leaks at the end.
    const std::size_t blocks = MemBlocksInUse();
    COMPLEX* source = MemNew<COMPLEX>("test", __LINE__);
    OBJECT* root = source->NewObject("Root", 3, 1);
    OBJECT* arm = source->NewObject("Arm", 3, 1);
    for (OBJECT* o : {root, arm}) {
        o->AddVertex(0, 0, 0);
        o->AddVertex(1, 0, 0);
        o->AddVertex(0, 0, 1);
        o->AddFace(0, 1, 2);
        CStaticObj::Done(*o, 4);
    }
    arm->parent = root;
    NewDummy(*source, "obj1", {1, 1, 1});
    source->position = {5, 0, 0};
    source->blending = 1;

    COMPLEX* copy = source->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->objectCount, 2);
    // The copied arm points to the copied root. A pointer into the source would dangle once the
    // source is deleted.
    EXPECT_EQ(copy->objects->next->parent, copy->objects);
    EXPECT_EQ(copy->objects->transformed.Get(), root->transformed.Get());
    // One reference from each model. After the source goes the count drops to 1, and the array is
    // freed with the copy.
    EXPECT_EQ(root->transformed.Count(), 2u);
    ExpectVector(copy->position, 5, 0, 0);
    // The source had blending set to 1, so this shows that a clone does not take it over.
    EXPECT_EQ(copy->blending, 0);
    EXPECT_EQ(copy->name, nullptr);
    ExpectVector(copy->dummies->position, 1, 1, 1);

    MemDelete(source);
    EXPECT_EQ(copy->objects->transformed.Count(), 1u);
    MemDelete(copy);
    EXPECT_EQ(MemBlocksInUse(), blocks);
}

// Two floors lie above each other at 3 and 6. The plain query stops at the first mesh that is hit,
// in order of creation, while the maximum looks at both. The point (0, 0) is on the slanted edge
// of the triangle, so an edge counts as a hit.
TEST(Complex, HeightOfFirstObject) {
    COMPLEX model;
    for (float y : {3.0f, 6.0f}) {
        OBJECT* o = model.NewObject("floor", 3, 1);
        o->AddVertex(-10, y, -10);
        o->AddVertex(-10, y, 10);
        o->AddVertex(10, y, -10);
        o->AddFace(0, 1, 2);
    }
    EXPECT_FLOAT_EQ(model.GetHeightAt(0, 0, nullptr), 3.0f);
    EXPECT_FLOAT_EQ(model.GetMaxHeightAt(0, 0, nullptr), 6.0f);
    EXPECT_EQ(model.GetHeightAt(50, 50, nullptr), kNoHeight);
}

// A model walking by its animation's movement table: each call returns the way
// walked since the previous one, also across the end of a loop.
class RootMotion : public testing::Test {
protected:
    // The x value of each table entry equals its frame number, so a distance reads directly as
    // frames walked. The constant y of 1 would show up if height were ever added to the movement.
    void SetUp() override {
        plat::SetTestClock(10000);
        walk = MemNew<ANIMATION>("test", __LINE__);
        ASSERT_EQ(walk->Create("walk", 10, 1), 1);
        walk->movement = static_cast<VECTOR*>(MemAlloc(sizeof(VECTOR) * 10, "test", __LINE__));
        for (int i = 0; i < 10; ++i) walk->movement[i] = {static_cast<float>(i), 1.0f, 0.0f};
        model.visible = 2;
    }
    void TearDown() override {
        walk->Free();
        MemDelete(walk);
        plat::UseRealClock();
    }
    // Stands in for one turn of the game loop: time passes, the frame stamp changes, the animation
    // follows. The animation plays 30 frames a second, so 100 ms are 3 frames.
    void Frame(DWORD ms) {
        plat::AdvanceTestClock(ms);
        ++FrameState.frameStamp;
        UpdateAnimation(*model.animState);
    }
    float Step(std::uint32_t options = 1) {
        VECTOR d;
        model.GetAnimMovement(&d, 1.0f, options, nullptr);
        return d.x;
    }

    COMPLEX model;
    ANIMATION* walk = nullptr;
};

TEST_F(RootMotion, AcrossTheWrap) {
    SetAnimation(*model.animState, walk, -1);
    Frame(0);
    Frame(100);  // frame 3
    EXPECT_FLOAT_EQ(Step(), 3.0f);  // a new animation: from the start of the range
    EXPECT_FLOAT_EQ(Step(), 0.0f);  // nothing more in the same frame
    Frame(100);  // frame 6
    EXPECT_FLOAT_EQ(Step(), 3.0f);
    // Six frames pass but only 5 units are walked: x goes from 6 to 9, then from 0 to 2. The step
    // from the last entry back to the first adds nothing.
    Frame(200);  // frame 12: three frames to the end, then two into the next loop
    EXPECT_EQ(model.animState->ended, 1);
    EXPECT_FLOAT_EQ(Step(), 5.0f);
    ExpectVector(model.position, 0, 0, 0);  // option 1: the model stays

    Frame(100);  // the restarted range goes on at once: frame 2 to 5
    EXPECT_FLOAT_EQ(Step(), 3.0f);
    Frame(100);
    VECTOR d;
    // Three more frames, from 5 to 8, times the scale of 2 give 6. Option 0 also adds the result
    // to the model's position.
    model.GetAnimMovement(&d, 2.0f, 0, nullptr);  // moves x and z only, scaled
    ExpectVector(d, 6, 0, 0);
    ExpectVector(model.position, 6, 0, 0);
}

// Both gaps must give zero movement: first no animation at all, then one that plays but has lost
// its table.
TEST_F(RootMotion, NoAnimationOrTable) {
    EXPECT_EQ(Step(), 0.0f);
    FreeMov(walk);
    SetAnimation(*model.animState, walk, -1);
    Frame(0);
    Frame(100);
    EXPECT_EQ(Step(), 0.0f);
}

// The per-frame update poses each mesh between the two keys of the controller.
TEST(Complex, UpdatePosesMeshesFromKeys) {
    plat::SetTestClock(20000);
    COMPLEX model;
    OBJECT* bone = model.NewObject("Bone");
    ANIMATION* a = MemNew<ANIMATION>("test", __LINE__);
    ASSERT_EQ(a->Create("lift", 2, 1), 1);
    a->tracks[0].keys[1].translation = {10, 0, 0};
    a->tracks[0].keys[1].rotation = QuatAxisAngle(1, kPi / 2);
    SetAnimation(*model.animState, a, 0);
    // Halfway between x = 0 and x = 10, which with the model's own z of 100 gives the (5, 0, 100)
    // expected below.
    model.animState->SetFrame(0.5f);
    model.position = {0, 0, 100};
    ++FrameState.frameStamp;
    model.UpdateFrame();
    EXPECT_EQ(model.visible, 2);
    ExpectVector(bone->worldMatrix.Translation(), 5, 0, 100);
    EXPECT_EQ(bone->frameStamp, static_cast<std::int32_t>(FrameState.frameStamp));
    a->Free();
    MemDelete(a);
    plat::UseRealClock();
}

// A black sun on a normal whose dot product overflows gives infinity x 0 = NaN:
// the vertex is lit black, not converted undefined.
TEST(Complex, NaNLightingIsBlack) {
    // The test overwrites the global camera and lights, so the whole state is saved here and
    // restored at the end.
    const FRAMESTATE saved = FrameState;
    COMPLEX model;
    OBJECT* o = model.NewObject("Square", 4, 2);
    o->AddVertex(-10, -10, 0);
    o->AddVertex(-10, 10, 0);
    o->AddVertex(10, 10, 0);
    o->AddVertex(10, -10, 0);
    o->AddFace(0, 1, 2);
    o->AddFace(0, 2, 3);
    CStaticObj::Done(*o, 4);
    // The dot product with the sun direction is about 3 x 3e38 x 0.577 = 5.2e38 in size, above the
    // float limit of 3.4e38.
    o->vertices[0].normal = {-3e38f, -3e38f, -3e38f};
    model.SetObjectFlags();
    model.flags |= COMPLEX_ACTIVE;
    FrameState.viewProj = MATRIX();
    FrameState.cameraPos = {0, 0, -100};
    FrameState.ambientR = FrameState.ambientG = FrameState.ambientB = 100.0f;
    FrameState.sunDir = {0.577f, 0.577f, 0.577f};
    FrameState.sunR = FrameState.sunG = FrameState.sunB = 0.0f;
    FrameState.curStamp = 1;
    ++FrameState.frameStamp;
    model.UpdateFrame();
    o->flags |= OBJECT_DRAWN;
    model.Render();
    EXPECT_EQ(o->vertices[0].lit[0], 0);
    EXPECT_EQ(o->vertices[0].lit[2], 0);
    EXPECT_EQ(o->vertices[2].lit[0], 100);  // ambient only
    FrameState = saved;
}

TEST(Complex, AnimationLimitsRecentreRootTracks) {
    TempGameFolder folder;
    FreshDebugLog();
    ANIMATION a;
    ASSERT_EQ(a.Create("jump", 2, 2), 1);
    a.tracks[0].max = {2, 4, 2};
    a.tracks[1].parent = &a.tracks[0];
    a.tracks[1].min = a.tracks[1].max = {1, 1, 1};
    // Root and child get the same keys, so only the rule for parents can make them differ. The
    // root loses the centre (1, 2, 1) and ends at (4, 3, 4); the child inherits that shift through
    // its parent, and moving it too would count it twice.
    for (int k = 0; k < 2; ++k) a.tracks[0].keys[k].translation = a.tracks[1].keys[k].translation = {5, 5, 5};
    ComputeAnimationLimits(&a, 1);
    ExpectVector(a.recentre, 1, 2, 1);
    ExpectVector(a.min, -1, -2, -1);
    ExpectVector(a.tracks[0].keys[1].translation, 4, 3, 4);  // the root track moves
    ExpectVector(a.tracks[1].keys[1].translation, 5, 5, 5);  // its child does not
    EXPECT_FLOAT_EQ(a.radius, 2.0f);
    a.Free();
    EXPECT_NE(ReadDebugLog().find("\n\nLimits of the animation jump"), std::string::npos);
}

// Key translations of a child mesh under the three placement rules.
TEST(Complex, KeyTranslationRules) {
    plat::SetTestClock(30000);
    // Frame 0.5 lies between x = 1 and x = 3, so the key gives 2. By default it replaces the rest
    // position (0, 5, 0). Relative keys subtract the first key and add the rest: 2 - 1 = 1, hence
    // (1, 5, 0). The rest flag ignores the key, unless relative keys are set as well.
    const struct {
        std::uint32_t flags;
        VECTOR arm;
    } cases[] = {
        {0, {2, 0, 0}},
        {COMPLEX_RELATIVEKEYS, {1, 5, 0}},  // relative to the first key, on the rest position
        {COMPLEX_RESTTRANSLATION, {0, 5, 0}},
        {COMPLEX_RELATIVEKEYS | COMPLEX_RESTTRANSLATION, {1, 5, 0}},
    };
    for (const auto& c : cases) {
        COMPLEX model;
        model.flags = COMPLEX_ACTIVE | c.flags;
        OBJECT* root = model.NewObject("Root");
        OBJECT* arm = model.NewObject("Arm");
        arm->parent = root;
        arm->pivotParent = {0, 5, 0};
        ANIMATION a;
        ASSERT_EQ(a.Create("wave", 2, 2), 1);
        a.tracks[1].keys[0].translation = {1, 0, 0};
        a.tracks[1].keys[1].translation = {3, 0, 0};
        SetAnimation(*model.animState, &a, 0);
        model.animState->SetFrame(0.5f);
        ++FrameState.frameStamp;
        model.UpdateFrame();
        SCOPED_TRACE(c.flags);
        ExpectVector(arm->worldMatrix.Translation(), c.arm.x, c.arm.y, c.arm.z);
        // The animation is a local that is destroyed before the model, so the model must let go of
        // it first.
        model.animState->animation = model.animState->target = nullptr;
        a.Free();
    }
    plat::UseRealClock();
}

// A lit channel becomes the byte nearbyint gives, held to 0..255: ties go to
// the even neighbour, and the clamp holds for values far outside the range.
TEST(Complex, LitColourByteRoundsAsNearbyint) {
    const float inf = std::numeric_limits<float>::infinity();
    // 0.49999997 is the float just below one half: adding 0.5 and cutting off would round up to 1.
    // Values such as 3e9 do not fit an int, so the clamp has to come before the conversion, and
    // NaN must end as 0.
    const struct {
        float c;
        int expected;
    } cases[] = {
        {0.0f, 0},     {-0.0f, 0},       {0.5f, 0},        {1.5f, 2},        {2.5f, 2},      {0.49999997f, 0},
        {127.5f, 128}, {128.5f, 128},    {254.5f, 254},    {254.50002f, 255}, {255.0f, 255}, {255.49f, 255},
        {255.5f, 255}, {256.0f, 255},    {3e9f, 255},      {1e30f, 255},     {inf, 255},     {-0.5f, 0},
        {-0.6f, 0},    {-3e9f, 0},       {-inf, 0},        {std::nanf(""), 0}, {99.4f, 99},  {99.6f, 100},
    };
    for (const auto& c : cases) EXPECT_EQ(LitColourByte(c.c), c.expected) << c.c;
    // Every quarter step of the range and a little beyond, against the rounding itself.
    for (int i = -40; i <= 1100; ++i) {
        // Quarters are exact in a float, so the ties at .5 are met exactly, from -10 up to 275.
        const float c = static_cast<float>(i) / 4.0f;
        const float r = std::nearbyint(c);
        EXPECT_EQ(LitColourByte(c), r > 255.0f ? 255 : r >= 0.0f ? static_cast<int>(r) : 0) << c;
    }
}
