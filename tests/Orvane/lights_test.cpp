// Light precalculation into vertex colours, colour bytes, fog ranges and the
// flare's visibility.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Lights.h"
#include "Orvane/Material.h"
#include "Orvane/Object.h"
#include "Orvane/Sprite3D.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "d3d_recorder.h"
#include "game_folder.h"

namespace {

// A mesh of vertices with the given positions and normals, colours black.
struct Mesh {
    OBJECT object;
    // Each pair is a position and a normal. Colours start at 0, so after one light the bytes are
    // exactly what that light added.
    Mesh(std::initializer_list<std::pair<VECTOR, VECTOR>> vertices) {
        object.Alloc(static_cast<int>(vertices.size()), 1);
        for (const auto& [p, n] : vertices) {
            MeshVertex* v = object.AddVertex(p.x, p.y, p.z);
            v->normal = n;
            v->base[0] = v->base[1] = v->base[2] = 0;
        }
    }
    const std::uint8_t* Base(int i) const { return object.vertices[i].base; }
};

TEST(Lights, DirectionalLightBrightensFacesTurnedToIt) {
    TempGameFolder folder;
    // With the light along (0, 1, 0), the share of its colour is the negated dot product with the
    // normal: 1 for the first vertex, -1 for the second, which is cut to 0, and 0.8 for the third.
    Mesh mesh({{{0, 0, 0}, {0, -1, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0.6f, -0.8f, 0}}});
    LIGHT light;
    light.SetPosition(0, 100, 0);  // shines along +y (its position normalised)
    light.SetColor(200, 100, 50, 0);
    light.LightObject(&mesh.object);
    EXPECT_EQ(mesh.Base(0)[0], 200);
    EXPECT_EQ(mesh.Base(0)[2], 50);
    EXPECT_EQ(mesh.Base(1)[0], 0);   // facing away
    EXPECT_EQ(mesh.Base(2)[0], 160);  // 200 x 0.8
    // A second pass adds to the stored bytes: 200 + 200 stops at 255, while 100 + 100 gives 200.
    light.LightObject(&mesh.object);
    EXPECT_EQ(mesh.Base(0)[0], 255);  // two lights of 200 saturate, not wrap
    EXPECT_EQ(mesh.Base(0)[1], 200);
}

TEST(Lights, PointLightFallsOffWithTheEstimatedDistance) {
    TempGameFolder folder;
    // The light stays at the origin. The normals on the x axis are at right angles to the
    // direction of the light, yet the vertex at 50 gets half the colour, so facing plays no part
    // here.
    Mesh mesh({{{0, 0, 0}, {0, 1, 0}}, {{100, 0, 0}, {0, 1, 0}}, {{60, 60, 60}, {0, 1, 0}}, {{150, 0, 0}, {0, 1, 0}},
               {{50, 0, 0}, {0, 1, 0}}});
    POINTLIGHT light;
    light.SetRange(100, 1);
    light.SetColor(200, 200, 200, 0);
    light.LightObject(&mesh.object);
    // The value is 200 x (1 - distance / 100). The distance is estimated as the largest axis plus
    // a quarter of the other two; the true distance of vertex 2 is about 103.9, which would give 0
    // instead of 20.
    const struct { int vertex, value; } cases[] = {
        {0, 200},  // at the light: full colour
        {1, 0},    // at the range: nothing
        {2, 20},   // estimated distance 60 + 120 / 4 = 90: 200 x 0.1
        {3, 0},    // beyond the range
        {4, 100},
    };
    for (const auto& c : cases) EXPECT_EQ(mesh.Base(c.vertex)[0], c.value) << c.vertex;
}

TEST(Lights, ColourBytesAndFloats) {
    TempGameFolder folder;
    LIGHT light;
    light.SetColor(300, 0, 0, 0);
    // The byte keeps the low 8 bits, 300 - 256 = 44, while the float keeps the full value.
    EXPECT_EQ(light.red, 44);
    EXPECT_EQ(light.r, 300.0f);
    // A zero vector has no length to divide by, so normalising must leave it alone rather than
    // produce NaN.
    light.SetPosition(0, 0, 0);  // the origin keeps a zero direction
    EXPECT_EQ(light.direction.y, 0.0f);
}

// Colours and positions from model files may be anything: values beyond the
// int range saturate (NaN adds nothing) instead of being converted undefined.
TEST(Lights, ColoursBeyondTheIntRangeSaturate) {
    TempGameFolder folder;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Both signs must give 0, so a huge positive value may not become 0x7FFFFFFF, whose low byte
    // is 255.
    for (float value : {nan, inf, -inf, 1e30f, -1e30f}) {
        LIGHT light;
        light.SetColor(value, value, value, value);
        EXPECT_EQ(light.red, 0) << value;  // 0, or the low byte of the saturated int
        EXPECT_EQ(light.intensityByte, 0) << value;
    }
    // Light sums behave differently from the colour bytes above: a huge sum ends at 255, and NaN
    // adds 0. In the last case the y part alone would give full light, but NaN x 0 is still NaN
    // and spoils the whole dot product.
    const struct {
        const char* what;
        bool point;
        float colour;
        VECTOR position, normal;
        int value;
    } cases[] = {
        {"point light of a huge colour", true, 1e30f, {0, 0, 0}, {0, 1, 0}, 255},
        {"point light on a NaN vertex", true, 200, {nan, 0, 0}, {0, 1, 0}, 0},
        {"directional light on a huge normal", false, 200, {0, 0, 0}, {0, -1e30f, 0}, 255},
        {"directional light on a NaN normal", false, 200, {0, 0, 0}, {nan, -1, 0}, 0},
    };
    for (const auto& c : cases) {
        Mesh mesh({{c.position, c.normal}});
        POINTLIGHT point;
        LIGHT directional;
        // Both branches are existing objects, so the reference names one of them without a copy.
        LIGHT& light = c.point ? point : directional;
        if (c.point) point.SetRange(100, 1);
        else light.SetPosition(0, 100, 0);
        light.SetColor(c.colour, c.colour, c.colour, 0);
        light.LightObject(&mesh.object);
        EXPECT_EQ(mesh.Base(0)[0], c.value) << c.what;
    }
}

TEST(Lights, FogRange) {
    ViewFar = 10000.0f;
    FOG fog;
    // A quarter of the far distance: 10000 x 0.25 = 2500, starting at 10000 - 2500 = 7500. The
    // scale is 255 / 2500 = 0.102.
    fog.SetRange(0.25f);
    EXPECT_FLOAT_EQ(fog.range, 2500.0f);
    EXPECT_FLOAT_EQ(fog.start, 7500.0f);
    EXPECT_FLOAT_EQ(fog.scale, 0.102f);
    // Here the range is the end less the start, 6000 - 1000.
    fog.SetDistances(1000, 6000, 0x112233);
    EXPECT_FLOAT_EQ(fog.range, 5000.0f);
    EXPECT_EQ(fog.on, 1u);
    EXPECT_EQ(fog.changed, 1u);
}

TEST(Lights, FlareBehindTheCameraOrBeyondFarDrawsNothing) {
    TempGameFolder folder;
    // The recorder takes the place of the global device and lives only in this test, so the saved
    // pointer has to be put back before the end.
    RecordingDevice device;
    IDirect3DDevice7* saved = D3DDevice;
    D3DDevice = &device;
    WORLD world;
    CAMERA camera;
    camera.viewport.Set(0, 0, 640, 480);
    camera.UpdateFocal();
    camera.SetCentre();
    camera.Update();
    world.currentCamera = &camera;
    ActiveWorld = &world;
    BLOCK image;  // a texture block as the 3D-mode quads need
    image.state = BS_TEXTURE;
    image.width = image.height = 8;
    ASSERT_NE(CurrentVideo, nullptr);
    const int hardware = CurrentVideo->hardware3D, height = CurrentVideo->renderHeight;
    CurrentVideo->hardware3D = 1;
    CurrentVideo->renderHeight = 480;
    FLARE flare;
    flare.AddImageElement(&image, 0.5f);
    // The last two cases differ only in the flag, which lets a flare beyond the far distance draw.
    const struct { VECTOR at; std::uint32_t flags; bool drawn; } cases[] = {
        {{0, 0, 500}, 0, true},
        {{0, 0, -500}, 0, false},
        {{0, 0, 20000}, 0, false},
        {{0, 0, 20000}, FLARE_NO_FADE, true},
    };
    for (const auto& c : cases) {
        flare.position = c.at;
        flare.flags = c.flags;
        // Empties the record, so the calls read after Draw come from this case alone.
        device.Take();
        flare.Draw();
        bool drew = false;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        for (const std::string& call : device.Take()) drew |= call.rfind("DRAW ", 0) == 0;
        EXPECT_EQ(drew, c.drawn) << c.at.z << " " << c.flags;
    }
    CurrentVideo->hardware3D = hardware;
    CurrentVideo->renderHeight = height;
    flare.DeleteAll();
    // The block was marked as a texture by hand, so the mark is removed before its destructor
    // runs, once the flare has let go of it.
    image.state = 0;
    // The camera is declared after the world and is destroyed first, so the world must not keep a
    // pointer to it.
    world.currentCamera = nullptr;
    D3DDevice = saved;
    BoundTexture = nullptr;
}

}  // namespace

// A light's sprite is created in the light's world at the light's position and
// follows every move of the light, directional or point.
TEST(Lights, SpriteFollowsTheLight) {
    TempGameFolder folder;
    WORLD world;
    world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
    WORLD* const previous = ActiveWorld;
    // Set before the lights are made and before they create sprites, so that the sprites land in
    // this world.
    ActiveWorld = &world;
    LIGHT directional;
    POINTLIGHT point;
    for (LIGHT* light : std::initializer_list<LIGHT*>{&directional, &point}) {
        light->SetPosition(10, 20, 30);
        SPRITE3D* s = light->CreateSprite("GLOW.PCX");
        ASSERT_NE(s, nullptr);
        EXPECT_GE(world.Sprite3DIndex(s), 0);
        EXPECT_NE(light->flags & LF_SPRITE, 0);
        EXPECT_EQ(s->onScreen, 0);
        // The steps build on each other: the move adds to the first position, giving 11, 22, 33,
        // and the placement then replaces it. One sprite is checked throughout, so it has to be
        // moved, not made anew.
        const struct {
            const char* step;
            void (*apply)(LIGHT*);
            VECTOR expected;
        } steps[] = {
            {"created", [](LIGHT*) {}, {10, 20, 30}},
            {"moved by (1, 2, 3)", [](LIGHT* l) { l->Move(1, 2, 3); }, {11, 22, 33}},
            {"placed at (0, 0, 5)", [](LIGHT* l) { l->SetPosition(0, 0, 5); }, {0, 0, 5}},
        };
        for (const auto& step : steps) {
            step.apply(light);
            EXPECT_FLOAT_EQ(s->position.x, step.expected.x) << step.step;
            EXPECT_FLOAT_EQ(s->position.y, step.expected.y) << step.step;
            EXPECT_FLOAT_EQ(s->position.z, step.expected.z) << step.step;
        }
    }
    // One sprite for each light: moving a light adds no more.
    EXPECT_EQ(world.sprite3DCount, 2u);
    // The world is local, so the global pointer goes back to the previous one before this world is
    // emptied.
    ActiveWorld = previous;
    world.Delete();
}
