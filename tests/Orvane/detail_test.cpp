#include "engine3D/Detail.h"

#include <gtest/gtest.h>

#include "Orvane/Camera.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Video.h"
#include "qln_fixtures.h"

namespace {

// A level that counts its destructions.
struct CountedLevel : COMPLEX {
    static inline int destroyed = 0;
    ~CountedLevel() override { ++destroyed; }
};

// A world whose camera stands at the origin looking along +Z, so that a
// point's distance from the far plane plus (far - near) is its depth - near.
struct DetailScene {
    DetailScene() {
        world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
        camera = world.NewCamera({0, 0, 0}, {0, 0, 100});
        camera->viewport.Set(0, 0, 640, 480);
        camera->UpdateFocal();
        camera->Update();
    }
    ~DetailScene() { world.Delete(); }
    QlnFolder folder;
    WORLD world;
    CAMERA* camera;
};

// A DETAIL of three levels loaded from QLN files; mesh i of level i is "LODi".
DETAIL* ThreeLevels(WORLD& world) {
    DETAIL* d = MemNew<DETAIL>("test", __LINE__);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "LOD" + std::to_string(i);
        WriteQln(name + ".QLN", qln::Blob(name, 8 >> i, 8 >> i, 1.0f));
        COMPLEX* level = MemNew<COMPLEX>("test", __LINE__);
        EXPECT_EQ(level->Load((name + ".QLN").c_str(), 0), 1);
        d->AddLevel(level);
    }
    world.AddComplex(d);
    return d;
}

TEST(Detail, BandsSplitTheViewDistancesInRunningSums) {
    DETAIL d;
    for (int i = 0; i < 3; ++i) d.AddLevel(MemNew<COMPLEX>("test", __LINE__));
    d.BuildBands();
    ASSERT_EQ(d.currentBand, &d.bands[0]);
    const float step = (10000.0f - 2.0f) / 3.0f;
    const float ends[] = {step, step + step, step + step + step};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.bands[i].index, i);
        EXPECT_FLOAT_EQ(d.bands[i].near, i ? ends[i - 1] : 0.0f);
        EXPECT_FLOAT_EQ(d.bands[i].far, ends[i]);
    }
    EXPECT_NEAR(d.bands[0].far, 3332.6667f, 1e-3);
    EXPECT_NEAR(d.bands[2].far, 9998.0f, 1e-3);
    // A level added later has no band until the bands are built again.
    d.AddLevel(MemNew<COMPLEX>("test", __LINE__));
    EXPECT_NEAR(d.bands[1].far, 6665.3335f, 1e-2);
    d.BuildBands();
    EXPECT_NEAR(d.bands[0].far, 2499.5f, 1e-3);
    EXPECT_EQ(d.bands[3].model, d.levelTail);
}

TEST(Detail, LevelPicksFollowTheDepth) {
    DetailScene s;
    DETAIL* d = ThreeLevels(s.world);
    d->BuildBands();
    struct Case {
        float z;
        int picked;   // PickLevel's result
        int current;  // the band in use afterwards
        const char* mesh;
    } cases[] = {
        {5.0f, 0, 0, "LOD0"},
        {4000.0f, 1, 1, "LOD1"},
        {9000.0f, 2, 2, "LOD2"},
        {20000.0f, -1, 2, "LOD2"},  // beyond the far distance: the level stays
        {-100.0f, -1, 2, "LOD2"},   // behind the camera too
        {3000.0f, 0, 0, "LOD0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        d->position = {0, 0, c.z};
        EXPECT_EQ(d->PickLevel(), c.picked);
        EXPECT_EQ(d->currentBand->index, c.current);
        // The mesh lookups of the DETAIL see the level in use once it is synced.
        d->SyncLevel();
        EXPECT_NE(d->FindObject(c.mesh), nullptr);
        EXPECT_FLOAT_EQ(d->currentBand->model->position.z, c.z);
    }
    d->position = {0, 0, 5.0f};
    d->PickLevel();
    EXPECT_FLOAT_EQ(d->distance, 3.0f);
}

TEST(Detail, UpdatePicksPassesThePlacementAndDrawsTheLevel) {
    DetailScene s;
    DETAIL* d = ThreeLevels(s.world);
    d->BuildBands();
    COMPLEX* head = nullptr;
    FrameState.drawListTail = &head;
    FrameState.drawListCount = 0;
    d->position = {0, 0, 4000.0f};
    d->flags &= ~COMPLEX_BOXTEST;  // the box test reads the view of a frame being drawn
    d->UpdateFrame();
    COMPLEX* level1 = d->levelHead->nextLevel;
    EXPECT_EQ(d->currentBand->model, level1);
    EXPECT_EQ(head, level1);
    EXPECT_EQ(FrameState.drawListCount, 1);
    EXPECT_EQ(d->visible, level1->visible);
    EXPECT_FLOAT_EQ(d->worldCentre.z, level1->worldCentre.z);
    EXPECT_NE(d->FindObject("LOD1"), nullptr);
    // A fixed level is not picked by the update.
    d->detailFlags = DETAIL_FIXEDLEVEL;
    d->position = {0, 0, 5.0f};
    d->UpdateFrame();
    EXPECT_EQ(d->currentBand->model, level1);
    FrameState.drawListTail = nullptr;
    // All levels play the DETAIL's animation state.
    for (COMPLEX* l = d->levelHead; l; l = l->nextLevel) {
        EXPECT_EQ(l->animState, d->animState);
        EXPECT_EQ(l->objects->animState, d->animState);
    }
}

TEST(Detail, UpdateAndRenderRunsOnlyWhileActive) {
    DetailScene s;
    DETAIL* d = ThreeLevels(s.world);
    d->BuildBands();
    static int preUpdates;
    preUpdates = 0;
    d->preUpdate = [] { ++preUpdates; };
    d->flags &= ~COMPLEX_BOXTEST;
    d->position = {0, 0, 4000.0f};
    struct Case {
        bool active;
        int preUpdates;
        int level;  // shown afterwards
    } cases[] = {{false, 0, 0}, {true, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        d->flags = c.active ? (d->flags | COMPLEX_ACTIVE) : (d->flags & ~COMPLEX_ACTIVE);
        d->flags |= COMPLEX_WORLDBOX;
        d->UpdateAndRender();
        EXPECT_EQ(d->flags & COMPLEX_WORLDBOX, 0u);
        EXPECT_EQ(preUpdates, c.preUpdates);
        EXPECT_EQ(d->currentBand->index, c.level);
    }
}

TEST(Detail, DeletingDestroysEachLevelOnce) {
    struct Case {
        bool buildBands;
        bool addAfter;  // one more level after the bands were built
        int destroyed;
        bool deleteFirst = true;  // false: only the destructor, through the base as a world does
    } cases[] = {{true, false, 3}, {false, false, 3}, {true, true, 4}, {true, true, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destroyed);
        CountedLevel::destroyed = 0;
        DETAIL* d = MemNew<DETAIL>("test", __LINE__);
        for (int i = 0; i < 3; ++i) d->AddLevel(MemNew<CountedLevel>("test", __LINE__));
        if (c.buildBands) d->BuildBands();
        if (c.addAfter) d->AddLevel(MemNew<CountedLevel>("test", __LINE__));
        if (c.deleteFirst) {
            d->Delete();
            EXPECT_EQ(CountedLevel::destroyed, c.destroyed);
        }
        COMPLEX* base = d;
        MemDelete(base);  // after a Delete, nothing is left to destroy
        EXPECT_EQ(CountedLevel::destroyed, c.destroyed);
    }
}

}  // namespace
