// The world's frame on a recording 3D device: draw order, back faces, depth writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Lights.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Render.h"
#include "Orvane/Sprite3D.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "d3d_recorder.h"
#include "debug_log.h"
#include "game_folder.h"
#include "video_session.h"

namespace {

// A square of side 20 at depth z in front of the default camera, facing it (or
// facing away), added to a complex.
OBJECT* AddSquare(COMPLEX& c, const char* name, float z, bool facingCamera, int blending, int alpha) {
    OBJECT* o = c.NewObject(name, 4, 2);
    o->AddVertex(-10, -10, z);
    o->AddVertex(-10, 10, z);
    o->AddVertex(10, 10, z);
    o->AddVertex(10, -10, z);
    if (facingCamera) {
        o->AddFace(0, 1, 2);
        o->AddFace(0, 2, 3);
    } else {
        o->AddFace(2, 1, 0);
        o->AddFace(3, 2, 0);
    }
    CStaticObj::Done(*o, 4);
    if (blending) o->SetBlending(blending);
    o->alpha = alpha;
    return o;
}

// A complex of one square, added to the world.
COMPLEX* Square(WORLD& world, const char* name, float z, bool facingCamera, int blending = 0, int alpha = 255) {
    COMPLEX* c = MemNew<COMPLEX>("test", __LINE__);
    c->name = StrDup(name);
    c->flags = COMPLEX_ACTIVE;  // no culling by the camera
    AddSquare(*c, name, z, facingCamera, blending, alpha);
    world.AddComplex(c);
    return c;
}

class WorldFrame : public testing::Test {
protected:
    void SetUp() override {
        FreshDebugLog();
        saved_ = D3DDevice;
        D3DDevice = &device_;
        CurrentBlendMode = 0;
        ColorKeyCache = 0;
        ZWriteCache = 1;
    }
    void TearDown() override {
        world.Delete();
        D3DDevice = saved_;
        CurrentBlendMode = 0;
        BoundTexture = nullptr;
        ColorKeyCache = 0;
        ZWriteCache = 1;
    }
    // One frame: begin, complexes, end; returns the recorded calls.
    std::vector<std::string> Frame() {
        device_.Take();
        world.BeginRender();
        world.RenderComplexes();
        world.EndRender();
        return device_.Take();
    }
    static std::vector<std::string> Draws(const std::vector<std::string>& calls) {
        std::vector<std::string> draws;
        for (const auto& c : calls)
            if (c.rfind("DRAWINDEXED", 0) == 0) draws.push_back(c);
        return draws;
    }

    TempGameFolder folder_;
    RecordingDevice device_;
    IDirect3DDevice7* saved_ = nullptr;
    WORLD world;
};

}  // namespace

TEST_F(WorldFrame, DefaultCamera) {
    Frame();
    ASSERT_NE(world.currentCamera, nullptr);
    EXPECT_EQ(world.cameraCount, 1u);
    EXPECT_EQ(world.currentCamera->position.z, 0.0f);
    EXPECT_EQ(world.currentCamera->target.z, 1000.0f);
    EXPECT_NE(ReadDebugLog().find("\nCreating default camera (0, 0, 0 to 0, 0, 1000)"), std::string::npos);

    WORLD other;
    COMPLEX* box = Square(other, "Caja", 100, true);
    box->size = {20, 20, 20};
    other.BeginRender();
    other.EndRender();
    ASSERT_NE(other.currentCamera, nullptr);
    EXPECT_NE(other.currentCamera->position.y, 0.0f);  // placed on the box, above it
    EXPECT_NE(ReadDebugLog().find("\nCreating default camera heading to complex Caja"), std::string::npos);
    other.Delete();
}

// A blended complex that comes first in the world is drawn after the opaque ones.
TEST_F(WorldFrame, BlendedComplexesAreDrawnLast) {
    COMPLEX* glass = Square(world, "glass", 100, true, 2, 128);
    COMPLEX* wall = Square(world, "wall", 200, true);
    COMPLEX* floor = Square(world, "floor", 300, true);
    Frame();
    std::vector<COMPLEX*> order;
    for (COMPLEX* c = world.drawListHead; c; c = c->nextDraw) order.push_back(c);
    EXPECT_EQ(order, (std::vector<COMPLEX*>{wall, floor, glass}));
    EXPECT_EQ(world.complexHead, glass);  // the world's own list is unchanged

    const auto calls = Frame();
    const auto draws = Draws(calls);
    ASSERT_EQ(draws.size(), 3u);
    // Blending is switched on only after the two opaque draws.
    const auto blendOn = std::find(calls.begin(), calls.end(), "RS 27 1");
    ASSERT_NE(blendOn, calls.end());
    EXPECT_EQ(Draws({calls.begin(), blendOn}).size(), 2u);
}

TEST_F(WorldFrame, FacesTurnedAwayAreNotDrawn) {
    Square(world, "back", 100, false);
    EXPECT_TRUE(Draws(Frame()).empty());
    Square(world, "front", 150, true);
    const auto draws = Draws(Frame());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0], "DRAWINDEXED 4 1c4 6");

    // A mesh that could not be prepared is skipped.
    COMPLEX* broken = Square(world, "broken", 120, true);
    broken->objects->prepared = 0;
    EXPECT_EQ(Draws(Frame()).size(), 1u);
}

// Depth writes: on for opaque meshes, off for blended ones at or under the alpha
// limit, left as the mesh before left them for blended ones above it.
TEST_F(WorldFrame, DepthWritesFollowTheAlphaRule) {
    const struct {
        int firstBlend, firstAlpha;
        int blend, alpha;
        float limit;
        const char* zAtSecondDraw;
    } cases[] = {
        {0, 255, 2, 100, 255.0f, "0"},  // blended, under the limit: off
        {0, 255, 2, 255, 153.0f, "1"},  // above the limit: the opaque mesh's on stays
        {2, 50, 2, 255, 153.0f, "0"},   // ... and a blended mesh's off stays
        {2, 50, 0, 255, 153.0f, "1"},   // opaque: on
    };
    for (const auto& c : cases) {
        COMPLEX* pair = Square(world, "first", 100, true, c.firstBlend, c.firstAlpha);
        AddSquare(*pair, "second", 200, true, c.blend, c.alpha);
        pair->depthWriteAlphaLimit = c.limit;
        const auto calls = Frame();
        std::string z = "1";  // the cache starts with depth writes on
        int draws = 0;
        for (const auto& call : calls) {
            if (call.rfind("RS 14 ", 0) == 0) z = call.substr(6);
            if (call.rfind("DRAWINDEXED", 0) == 0 && ++draws == 2) break;
        }
        EXPECT_EQ(draws, 2);
        EXPECT_EQ(z, c.zAtSecondDraw) << c.firstBlend << " " << c.blend << " " << c.alpha << " " << c.limit;
        EXPECT_EQ(ZWriteCache, 1u);  // the complex restores depth writes when it is done
        world.DeleteComplexes();
    }
}

// A complex behind the camera is culled by its sphere: not drawn, its animation
// not advanced, its meshes keep their last poses.
TEST_F(WorldFrame, CulledComplexIsNotUpdated) {
    COMPLEX* behind = Square(world, "behind", -500, true);
    COMPLEX* ahead = Square(world, "ahead", 500, true);
    for (COMPLEX* c : {behind, ahead}) {
        c->objects->ComputeLimits();
        c->ComputeLimits(0);
        c->flags |= COMPLEX_SPHERETEST | COMPLEX_BOXTEST;
    }
    ANIMATION* a = MemNew<ANIMATION>("test", __LINE__);
    ASSERT_EQ(a->Create("spin", 10, 1), 1);
    SetAnimation(*behind->animState, a, -1);
    behind->objects->frameStamp = 12345;
    world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
    const auto draws = Draws(Frame());
    EXPECT_EQ(behind->visible, 0);
    EXPECT_EQ(ahead->visible, 2);
    EXPECT_EQ(draws.size(), 1u);
    EXPECT_EQ(behind->animState->frameStamp, 0x7FFF7FFF);  // never updated
    EXPECT_EQ(behind->objects->frameStamp, 12345);
    world.AddAnimation(a);  // freed with the world
}

// One frame of a world on the rasteriser (one pass), from a cleared screen; the
// 5:6:5 pixel at the centre of the screen.
WORD CentrePixelOfFrame(WORLD& world, void (WORLD::*pass)() = &WORLD::RenderComplexes) {
    Video3D.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    world.BeginRender();
    (world.*pass)();
    world.EndRender();
    DDSURFACEDESC2 desc{};
    auto* base = static_cast<BYTE*>(SFCLock(Video.backBlock.surface, &desc));
    if (!base) return 0;
    const WORD pixel = *reinterpret_cast<WORD*>(base + 240 * desc.lPitch + 320 * 2);
    SFCUnlock(Video.backBlock.surface);
    return pixel;
}

// The same rules on the software rasteriser: the pixel at the centre of the screen
// after one frame of two overlapping squares.
TEST(WorldOnTheRasteriser, BlendedComplexAddedFirstIsBlendedOverTheOpaqueOne) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    ASSERT_EQ(Video3D.Init(), 1);
    const struct {
        bool glassFacesCamera;
        int blueAtLeast, blueAtMost;  // of the 5-bit blue channel at the centre
    } cases[] = {
        {true, 12, 20},  // half of the blue glass over the red wall
        {false, 0, 2},   // the glass faces away: only the wall
    };
    for (const auto& c : cases) {
        WORLD world;
        world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
        COMPLEX* glass = Square(world, "glass", 100, c.glassFacesCamera, 3, 128);
        COLOR blue(0, 0, 1, 1);
        glass->SetEmissive(&blue);
        COMPLEX* wall = Square(world, "wall", 200, true);
        COLOR red(1, 0, 0, 1);
        wall->SetEmissive(&red);
        const WORD pixel = CentrePixelOfFrame(world);
        SCOPED_TRACE(c.glassFacesCamera);
        EXPECT_GE(pixel >> 11, 12);  // the wall's red is there either way
        EXPECT_GE(pixel & 31, c.blueAtLeast);
        EXPECT_LE(pixel & 31, c.blueAtMost);
        world.Delete();
    }
    ReleaseVideo3D();
}

TEST_F(WorldFrame, StampsAndFrameCounter) {
    Frame();  // a new world restarts both on its first frame
    EXPECT_EQ(world.vertexStamp, 2u);
    EXPECT_EQ(world.frameCounter, 1u);
    EXPECT_EQ(FrameState.stampsReset, 1u);
    EXPECT_EQ(FrameState.frameRestarted, 1u);
    int resets = 0, frame = 0;
    for (frame = 1; frame <= 127; ++frame) {
        world.BeginRender();
        world.EndRender();
        if (FrameState.stampsReset) break;
        ++resets;
    }
    EXPECT_EQ(frame, 127);
    EXPECT_EQ(resets, 126);
    EXPECT_EQ(world.vertexStamp, 2u);
    EXPECT_EQ(FrameState.curStamp, 2);
    EXPECT_EQ(FrameState.prevStamp, 1);
    EXPECT_EQ(FrameState.frameStamp, 128u);
}

TEST_F(WorldFrame, LinesBehindTheNearPlane) {
    world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
    ASSERT_EQ(world.Allocate3DLines(3), 1u);
    world.AddLine3D(-5, 0, -10, 5, 0, -1);   // both ends behind: nothing
    world.AddLine3D(-5, 0, -10, 5, 0, 100);  // one end behind: cut, drawn
    world.AddLine3D(-5, 0, 50, 5, 0, 100);
    device_.Take();
    world.BeginRender();
    world.RenderLines3D();
    world.EndRender();
    const auto calls = device_.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DRAW 2 1c4 2"), 2);
}

TEST(WorldInit, NeedsTheStartedVideoSystem) {
    TempGameFolder folder;
    FreshDebugLog();
    WORLD world;
    if (CurrentVideo && !CurrentVideo->initialised) {
        EXPECT_EQ(world.Init(), 0u);
        EXPECT_NE(ReadDebugLog().find("\nERROR: WORLD::Init --> Video class has not been initialized"), std::string::npos);
    }
    VideoSession session;
    ASSERT_TRUE(session.started());
    EXPECT_EQ(world.Init(), 0u);  // the 3D side is not up yet
    EXPECT_NE(ReadDebugLog().find("\nERROR: WORLD::Init --> Video3D class has not been initialized"), std::string::npos);
    ASSERT_EQ(Video3D.Init(), 1);
    WORLD other;  // the world constructed last is the active one
    EXPECT_EQ(world.Init(), 1u);
    EXPECT_EQ(ActiveWorld, &world);
    EXPECT_NE(DeferredPool, nullptr);
    EXPECT_EQ(TrigTablesReady[3], 1);
    const int defaults = DefaultMatLibPtr->count;
    EXPECT_EQ(world.Init(), 1u);  // a library holding materials gets nothing more
    EXPECT_EQ(DefaultMatLibPtr->count, defaults);
    world.Delete();

    // An empty private library gets one white, untextured material in slot 0.
    world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
    world.materialLibrary->Clear();
    EXPECT_EQ(world.Init(), 1u);
    ASSERT_NE(world.materialLibrary->slots[0].Get(), nullptr);
    EXPECT_EQ(world.materialLibrary->count, 1);
    EXPECT_EQ(world.materialLibrary->slots[0]->colour[3], 1.0f);
    EXPECT_EQ(world.materialLibrary->slots[0]->texture.Get(), nullptr);
    EXPECT_EQ(world.materialLibrary->owner, &world);
    world.Delete();
    ReleaseVideo3D();
}

TEST_F(WorldFrame, DrawingAids) {
    world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
    world.BeginRender();
    device_.Take();
    const VECTOR a(0, 0, 100), b(10, 0, 100);
    DrawLine3D(&a, &b, 0xFF0000, 0x00FF00);
    DrawPoint3D(&a);
    D3DTLVERTEX t[3] = {};
    DrawTriangleTL(t);
    world.EndRender();
    const auto calls = device_.Take();
    for (const char* call : {"DRAW 2 1c4 2", "DRAW 1 1c4 1", "DRAW 4 1c4 3"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
}

// Deferred records come out grouped by owner, larger keys first, each group in its
// original order.
TEST(SortAlphaList, GroupsByOwnerStably) {
    alignas(64) static char meshes[64];  // two owners whose low address bits differ
    void* low = &meshes[0];
    void* high = &meshes[32];
    DeferredRecord r[5] = {{(void*)1, nullptr, low}, {(void*)2, nullptr, high}, {(void*)3, nullptr, low},
                           {(void*)4, nullptr, high}, {(void*)5, nullptr, low}};
    for (int i = 0; i < 4; ++i) r[i].next = &r[i + 1];
    std::vector<std::uintptr_t> order;
    for (DeferredRecord* d = SortAlphaList(&r[0]); d; d = d->next) order.push_back(reinterpret_cast<std::uintptr_t>(d->item));
    EXPECT_EQ(order, (std::vector<std::uintptr_t>{2, 4, 1, 3, 5}));
    EXPECT_EQ(SortAlphaList(nullptr), nullptr);
}

TEST_F(WorldFrame, NotInDrawListIsUpdatedButNotDrawn) {
    COMPLEX* hidden = Square(world, "hidden", 100, true);
    hidden->notInDrawList = 1;
    EXPECT_TRUE(Draws(Frame()).empty());
    EXPECT_EQ(hidden->visible, 2);
    EXPECT_EQ(hidden->frameStamp, FrameState.frameStamp);
}

TEST_F(WorldFrame, LightsOfTheWorld) {
    LIGHT* point = world.AddPointLight(0, 0, 100, 50);
    LIGHT* sun = world.AddLight(0, -1, 0);
    LIGHT* second = world.AddLight(1, 0, 0);
    EXPECT_EQ(world.lightCount, 3u);
    EXPECT_EQ(world.pointLightCount, 1u);
    EXPECT_EQ(world.directionalLightCount, 2u);
    EXPECT_EQ(world.GetLight(0), sun);  // point lights are skipped
    EXPECT_EQ(world.GetLight(1), second);
    EXPECT_EQ(world.GetPointLight(0), point);
    EXPECT_EQ(world.LightIndex(second), 2);
    world.RemoveLight(second);
    EXPECT_EQ(world.lightTail, sun);
    EXPECT_EQ(world.directionalLightCount, 1u);
    MemDelete(second);

    // The first directional light is the frame's sun; lights to be precalculated
    // colour the vertices when the world has changed.
    sun->flags |= LF_PRECALC;
    sun->SetColor(200, 100, 50, 0);
    COMPLEX* floor = Square(world, "floor", 100, true);
    for (int i = 0; i < 4; ++i) floor->objects->vertices[i].normal = {0, 1, 0};
    world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
    world.changed = 1;
    world.BeginRender();
    EXPECT_FLOAT_EQ(FrameState.sunDir.y, -1.0f);
    EXPECT_FLOAT_EQ(FrameState.sunR, 200.0f);
    EXPECT_EQ(floor->objects->vertices[2].base[0], 200);
    EXPECT_EQ(world.changed, 0u);
    world.RenderLights();
    EXPECT_EQ(world.visiblePointLightCount, 1u);
    EXPECT_EQ(world.visiblePointLights[0], point);
    world.EndRender();
}

// The point lights in view of one camera are kept up to the selection's size.
TEST_F(WorldFrame, PointLightSelectionStopsAtItsSize) {
    world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
    for (int i = 0; i < kMaxVisiblePointLights + 10; ++i) world.AddPointLight(0, 0, 100, 10);
    world.BeginRender();
    world.RenderLights();
    world.EndRender();
    EXPECT_EQ(world.visiblePointLightCount, static_cast<std::uint32_t>(kMaxVisiblePointLights));
    EXPECT_EQ(world.visiblePointLights[kMaxVisiblePointLights - 1]->index, kMaxVisiblePointLights - 1);
}

TEST_F(WorldFrame, FlaresOfTheWorld) {
    FLARE* a = world.AddFlare(0, 0, 500);
    FLARE* b = world.AddFlare(0, 0, 600);
    EXPECT_EQ(world.flareCount, 2u);
    EXPECT_EQ(a->flags & 1, 1u);
    world.RemoveFlare(b);
    EXPECT_EQ(world.flareTail, a);
    MemDelete(b);
    world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
    world.BeginRender();
    device_.Take();
    world.RenderFlares();
    const auto calls = device_.Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RS 14 0"), calls.end());  // no depth writes
    world.EndRender();
    world.DeleteFlares();
    EXPECT_EQ(world.flareHead, nullptr);
}

// Deferred triangles are drawn without depth writes, each with its mesh's blend
// mode and alpha, grouped by mesh.
TEST_F(WorldFrame, DeferredTrianglesOfTwoMeshes) {
    COMPLEX* model = Square(world, "a", 100, true, 2, 100);
    OBJECT* second = AddSquare(*model, "b", 200, true, 3, 50);
    OBJECT* first = model->objects;
    world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
    world.BeginRender();
    DeferredRecord records[3] = {{&first->faces[0], nullptr, first}, {&second->faces[0], nullptr, second},
                                 {&first->faces[1], nullptr, first}};
    records[0].next = &records[1];
    records[1].next = &records[2];
    world.complexAlphaFirst = &records[0];
    device_.Take();
    world.RenderAlphaObjects();
    const auto calls = device_.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DRAW 4 1c4 3"), 3);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RS 14 0"), calls.end());
    EXPECT_EQ(RenderStats.trianglesDrawn, 3u);
    // One blend switch per mesh: the two records of one mesh came out together.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("RS 19 ", 0) == 0; }), 2);
    world.EndRender();
}

TEST_F(WorldFrame, ScreenDrawing) {
    const float curve[9] = {0, 0, 0, 50, 100, 0, 100, 0, 0};
    DrawBezier2D(curve, 2);
    DrawPoint2D(5, 5);
    DrawLine2D(0, 0, 10, 10, 0xFF0000);
    auto calls = device_.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DRAW 2 1c4 2"), 5);  // four pieces of curve and the line
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DRAW 1 1c4 1"), 1);

    COMPLEX* model = Square(world, "a", 100, true);
    DrawPolygonList(model->objects->faces, 2);
    calls = device_.Take();
    EXPECT_EQ(calls.front(), "BEGIN");
    EXPECT_EQ(calls.back(), "END");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DRAW 4 1c4 3"), 2);
}

// What the render writes for one vertex: its screen place from the camera, its
// colour from ambient, emissive and sun times the mesh colour, alpha on top.
TEST_F(WorldFrame, TransformedVertexPlaceAndColour) {
    CAMERA* camera = world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
    camera->viewport.Set(0, 0, 640, 480);
    world.SetCamera(camera);
    LIGHT* sun = world.AddLight(0, 0, 1);  // shining along +z, onto faces looking at the camera
    sun->SetColor(100, 100, 100, 0);
    COMPLEX* model = Square(world, "lit", 100, true, 2, 200);
    OBJECT* o = model->objects;
    for (int i = 0; i < 4; ++i) o->vertices[i].normal = {0, 0, -1};
    o->flags |= OBJECT_HIGHLIGHT;  // the sun lights this mesh
    COLOR emissive(0.2f, 0, 0, 1), colour(1, 0.5f, 1, 0.5f);
    o->SetEmissive(emissive);
    o->SetColor(colour);
    Frame();
    const D3DTLVERTEX& v = o->transformed.Get()[2];  // (10, 10, 100)
    const FRAMESTATE& f = FrameState;
    EXPECT_EQ(f.centreX, 320.0f);
    EXPECT_GT(v.sx, f.centreX);  // right of the centre
    EXPECT_LT(v.sy, f.centreY);  // above it
    EXPECT_NEAR(v.sx - f.centreX, f.centreY - v.sy, 1e-3f);  // the same distance on both axes
    EXPECT_GT(v.rhw, 0.0f);
    // red 10 + 51 + 100, green (10 + 100) / 2, blue 10 + 100; alpha 200 x 0.5
    EXPECT_EQ(v.color, (100u << 24) | (161u << 16) | (55u << 8) | 110u);
    EXPECT_EQ(v.specular, 0xFF000000u);
    EXPECT_EQ(o->vertices[2].stamp, f.curStamp);  // done once this frame
    EXPECT_EQ(o->vertices[0].stamp, f.curStamp);
}

// Depth writes on the rasteriser: a blended mesh drawn before an opaque one behind it
// hides it only when its alpha is above the complex's limit (it then writes depth).
TEST(WorldOnTheRasteriser, BlendedMeshWritesDepthOnlyAboveTheLimit) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    ASSERT_EQ(Video3D.Init(), 1);
    const struct {
        float limit;
        bool wallShows;
    } cases[] = {{255.0f, true}, {100.0f, false}};
    for (const auto& c : cases) {
        WORLD world;
        world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
        COMPLEX* model = MemNew<COMPLEX>("test", __LINE__);
        model->flags = COMPLEX_ACTIVE;
        OBJECT* glass = AddSquare(*model, "glass", 100, true, 3, 128);
        OBJECT* wall = AddSquare(*model, "wall", 200, true, 0, 255);
        glass->SetEmissive(COLOR(0, 0, 1, 1));
        wall->SetEmissive(COLOR(1, 0, 0, 1));
        model->depthWriteAlphaLimit = c.limit;
        world.AddComplex(model);
        const WORD pixel = CentrePixelOfFrame(world);
        SCOPED_TRACE(c.limit);
        EXPECT_EQ((pixel >> 11) > 20, c.wallShows);  // the wall drawn last covers the glass
        EXPECT_EQ((pixel & 31) > 8, !c.wallShows);   // or the glass kept it out
        world.Delete();
    }
    ReleaseVideo3D();
}

// A scaled complex finds the camera in each mesh's frame through the inverse matrix.
TEST_F(WorldFrame, ScaledComplexCullsItsBackFaces) {
    const struct {
        bool facing;
        std::size_t draws;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        COMPLEX* model = Square(world, "scaled", 100, c.facing);
        model->SetScaleFactors(2, 3, 0.5f);
        EXPECT_EQ(Draws(Frame()).size(), c.draws) << c.facing;
        world.DeleteComplexes();
    }
}

namespace {

// A camera at the origin looking down z, with a 640 x 480 view and the view
// rectangle and depth range a started video system would give it.
void SpriteCamera(WORLD& world) {
    CAMERA* camera = world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
    camera->viewport.Set(0, 0, 640, 480);
    ViewLeft = 0, ViewTop = 0, ViewRight = 640, ViewBottom = 480, ViewNear = 2, ViewFar = 10000;
}

// An untextured sprite of the world at (0, 0, z).
SPRITE3D* Sprite(WORLD& world, float z, bool additive, std::uint32_t colour = 0x00FFFFFF, std::uint8_t alpha = 255) {
    SPRITE3D* s = world.AddSprite3DByMaterial(SmartPtr<MATERIAL>());
    s->position = {0, 0, z};
    s->drawNow = additive ? 0 : 1;
    s->colour = colour;
    s->alpha = alpha;
    return s;
}

}  // namespace

// Opaque sprites are drawn in list order with depth writes; additive ones after
// all of them, blended, without depth writes. Hidden sprites are skipped.
TEST_F(WorldFrame, SpritePassDrawsAdditiveSpritesLast) {
    const struct {
        const char* sprites;  // per sprite: o opaque, a additive, h hidden opaque
        const char* draws;    // per draw: depth writes and blending
        int visible, deferred;
    } cases[] = {
        {"ao", "Z1B0 Z0B1", 2, 1},
        {"oo", "Z1B0 Z1B0", 2, 0},
        {"aa", "Z0B1 Z0B1", 2, 2},
        {"ha", "Z0B1", 1, 1},
        {"h", "", 0, 0},
    };
    SpriteCamera(world);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sprites);
        for (const char* k = c.sprites; *k; ++k) {
            SPRITE3D* s = Sprite(world, 500, *k == 'a');
            if (*k == 'h') s->flags &= ~SPR_VISIBLE;
        }
        world.BeginRender();
        device_.Take();
        std::uint8_t* const start = FrameState.sortCursor;
        world.RenderSprites3D();
        std::string draws, z = "1", blend = "0";
        for (const auto& call : device_.Take()) {
            if (call.rfind("RS 14 ", 0) == 0) z = call.substr(6);
            if (call.rfind("RS 27 ", 0) == 0) blend = call.substr(6);
            if (call == "DRAW 5 1c4 4") draws += (draws.empty() ? "" : " ") + ("Z" + z + "B" + blend);
        }
        EXPECT_EQ(draws, c.draws);
        int visible = 0;
        for (const SPRITE3D* s = world.visibleSpriteHead; s; s = s->visibleLink) ++visible;
        EXPECT_EQ(visible, c.visible);
        EXPECT_EQ(RenderStats.trianglesDrawn, 2u * c.deferred);
        EXPECT_EQ(world.spriteAlphaFirst != nullptr, c.deferred > 0);
        if (c.deferred) {
            EXPECT_EQ(world.spriteAlphaLast, world.spriteAlphaFirst + (c.deferred - 1));
        }
        EXPECT_EQ(FrameState.sortCursor, start);  // the records' space is reused
        world.EndRender();
        world.DeleteSprites3D();
    }
}

// The render steps run the sprite pass inside the frame's scene.
TEST_F(WorldFrame, RenderStepsDrawTheSprites) {
    SpriteCamera(world);
    Sprite(world, 500, true);
    Sprite(world, 600, false);
    RENDER render;
    device_.Take();
    render.Run(&world);
    std::string scene;
    for (const auto& call : device_.Take()) {
        if (call == "BEGIN") scene += "[";
        if (call == "DRAW 5 1c4 4") scene += "q";
        if (call == "END") scene += "]";
    }
    EXPECT_EQ(scene, "[qq]");
    EXPECT_EQ(world.visibleSpriteHead->visibleLink, world.sprite3DTail);
}

// A deferred sprite's quad: centred on its screen point, depth scaled, its alpha
// byte in the colour. Without a sort buffer the pass draws nothing.
TEST_F(WorldFrame, DeferredSpriteQuad) {
    SpriteCamera(world);
    SPRITE3D* s = Sprite(world, 500, true, 0x00102030, 0x80);
    s->SetSize(20, 10);
    s->flags |= SPR_PIXELS;
    s->FlipU();
    DepthScale = 0.5f;
    world.BeginRender();
    world.RenderSprites3D();
    world.EndRender();
    DepthScale = 1.0f;
    ASSERT_EQ(device_.lastVertices.size(), 4u);
    const float z = 0.5f * s->screenZ;
    const struct {
        float x, y, u, v;
    } corners[] = {{-10, -5, 0.99f, 0.01f}, {10, -5, 0.01f, 0.01f}, {-10, 5, 0.99f, 0.99f}, {10, 5, 0.01f, 0.99f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const D3DTLVERTEX& v = device_.lastVertices[i];
        EXPECT_FLOAT_EQ(v.sx, s->screenX + corners[i].x);
        EXPECT_FLOAT_EQ(v.sy, s->screenY + corners[i].y);
        EXPECT_FLOAT_EQ(v.sz, z);
        EXPECT_FLOAT_EQ(v.rhw, 1.0f - z);
        EXPECT_EQ(v.color, 0x80102030u);
        EXPECT_EQ(v.specular, 0xFF000000u);
        EXPECT_FLOAT_EQ(v.tu, corners[i].u);
        EXPECT_FLOAT_EQ(v.tv, corners[i].v);
    }

    world.BeginRender();
    FrameState.sortCursor = nullptr;  // as when the pools could not be allocated
    device_.Take();
    world.RenderSprites3D();
    EXPECT_TRUE(device_.Take().empty());
    EXPECT_EQ(world.visibleSpriteHead, nullptr);
    world.EndRender();
}

// On the rasteriser: an opaque red sprite, and a half-alpha blue additive sprite
// added before it, in front of it or behind it. The 5:6:5 pixel at the centre.
TEST(WorldOnTheRasteriser, AdditiveSpriteAddsOverTheOpaqueOne) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    ASSERT_EQ(Video3D.Init(), 1);
    const struct {
        float glowDepth;  // 0: no additive sprite
        int blueAtLeast, blueAtMost;
    } cases[] = {
        {300, 12, 19},  // in front: half the blue is added to the red
        {900, 0, 1},    // behind: hidden by the depth the opaque one wrote
        {0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glowDepth);
        WORLD world;
        world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
        if (c.glowDepth > 0) Sprite(world, c.glowDepth, true, 0x000000FF, 128);
        Sprite(world, 600, false, 0x00FF0000);
        const WORD pixel = CentrePixelOfFrame(world, &WORLD::RenderSprites3D);
        EXPECT_GE(pixel >> 11, 28);
        EXPECT_GE(pixel & 31, c.blueAtLeast);
        EXPECT_LE(pixel & 31, c.blueAtMost);
        world.Delete();
    }
    ReleaseVideo3D();
}
