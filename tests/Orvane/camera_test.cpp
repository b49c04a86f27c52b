// Cameras: look-at matrices, focal length and lenses, projection round trips,
// picking through a synthetic depth block, sphere tests against the pyramid.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Orvane/Camera.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/math3d.h"
#include "game_folder.h"
#include "video_session.h"

namespace {

// A camera on a 640 x 480 viewport without the video system.
void Prepare(CAMERA& c, VECTOR position, VECTOR target) {
    c.viewport.Set(0, 0, 640, 480);
    c.UpdateFocal();
    c.SetCentre();
    c.position = position;
    c.target = target;
    c.Update();
}

TEST(Camera, DefaultCameraHasAnIdentityView) {
    CAMERA c;
    Prepare(c, {0, 0, 0}, {0, 0, 1000});
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(c.view.m[i][j], i == j ? 1.0f : 0.0f, 1e-6f) << i << j;
    EXPECT_NEAR(c.focal, 320.0f / std::tan(31.5f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_EQ(c.pyramid.dominantAxis, 4u);
}

TEST(Camera, LensTable) {
    const struct { float mm, fov; } cases[] = {{50, 46}, {10, 115}, {300, 12}, {20, 94.28571f}, {34, 76.36f}};
    CAMERA c;
    for (const auto& k : cases) {
        c.SetLens(k.mm);
        EXPECT_FLOAT_EQ(c.fov, k.fov) << k.mm;
    }
}

TEST(Camera, ProjectAndUnprojectRoundTrip) {
    CAMERA c;
    Prepare(c, {100, 250, -700}, {-50, 0, 300});
    c.roll = 0.3f;
    c.Update();
    const VECTOR points[] = {{0, 0, 0}, {120, 40, -80}, {-300, 10, 900}};
    for (const VECTOR& p : points) {
        VECTOR s;
        c.ProjectToVector(p, s);
        VECTOR back;
        c.Unproject(s.x, s.y, s.z, back);
        VECTOR world;
        VectorRotateTransposed(back - c.view.Translation(), c.view, world);
        EXPECT_NEAR(world.x, p.x, 0.05f);
        EXPECT_NEAR(world.y, p.y, 0.05f);
        EXPECT_NEAR(world.z, p.z, 0.05f);
    }
    // The camera matrix takes camera space back to the world.
    const VECTOR cam = VECTOR{120, 40, -80} * c.view;
    const VECTOR w = cam * c.cameraMatrix;
    EXPECT_NEAR(w.x, 120, 0.05f);
    EXPECT_NEAR(w.z, -80, 0.05f);
}

TEST(Camera, ProjectionMatrixAndDepthConvention) {
    CAMERA c;
    Prepare(c, {0, 0, 0}, {0, 0, 1});
    MATRIX p;
    c.GetProjection(p);
    EXPECT_FLOAT_EQ(p.m[2][2], 10000.0f / 9998.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -2.0f * 10000.0f / 9998.0f);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    c.fov = 180.0f;  // out of range: the last matrix stays
    MATRIX q;
    c.GetProjection(q);
    EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
}

TEST(Camera, SpheresAgainstThePyramid) {
    CAMERA c;
    Prepare(c, {0, 0, 0}, {0, 0, 1000});
    const struct { VECTOR centre; float radius; int visible, classify; } cases[] = {
        {{0, 0, 500}, 10, 1, 1},
        {{0, 0, 10005}, 10, 1, 2},       // beyond far by less than its radius
        {{0, 0, 10050}, 10, 0, 0},
        {{0, 0, -30}, 10, 0, 0},         // nearer than the near plane by more than its radius
        {{5000, 0, 500}, 10, 0, 0},
        {{c.pyramid.slopeX * 500, 0, 500}, 10, 1, 2},  // on the right plane
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c.SphereVisible(k.centre, k.radius), k.visible) << k.centre.x << "," << k.centre.z;
        EXPECT_EQ(c.SphereClassify(k.centre, k.radius), k.classify) << k.centre.x << "," << k.centre.z;
    }
}

TEST(Camera, FindInListIgnoresCaseAndStopsAfterN) {
    CAMERA a, b;
    a.name = strdup("Entrada");
    b.name = strdup("Salon");
    a.next = &b;
    EXPECT_EQ(a.FindInList("SALON", 1), &b);
    EXPECT_EQ(a.FindInList("salon", 0), nullptr);
    EXPECT_EQ(a.FindInList("entrada", 0), &a);
}

TEST(Camera, PickPointThroughADepthBlock) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    ASSERT_EQ(Video3D.Init(), 1);
    CAMERA c;
    Prepare(c, {0, 300, -800}, {0, 0, 0});
    MATRIX proj;
    c.GetProjection(proj);
    BLOCK depth;
    int bits = 16;
    ASSERT_EQ(depth.New(640, 480, &bits, BF_ZBUFFER), 1);
    // Depths at three pixels, stored the way the device and the depth images store them.
    const struct { int x, y; float z; } picks[] = {{320, 240, 854.4f}, {100, 400, 500.0f}, {600, 50, 3000.0f}};
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    BYTE* pixels = static_cast<BYTE*>(depth.Lock(&desc));
    ASSERT_NE(pixels, nullptr);
    for (const auto& p : picks) {
        const float v = proj.m[2][2] + proj.m[3][2] / p.z;
        const WORD stored = static_cast<WORD>(v * 65535.0f + 0.5f);
        std::memcpy(pixels + p.y * desc.lPitch + p.x * 2, &stored, 2);
    }
    depth.Unlock();
    for (const auto& p : picks) {
        EXPECT_NEAR(c.GetDepthAt(static_cast<float>(p.x) + 0.7f, static_cast<float>(p.y) + 0.2f, &depth), p.z, p.z * 0.01f);
        VECTOR world;
        c.PickPoint(static_cast<float>(p.x), static_cast<float>(p.y), world, &depth);
        VECTOR screen;
        c.ProjectToVector(world, screen);
        EXPECT_NEAR(screen.x, p.x, 0.01f);
        EXPECT_NEAR(screen.y, p.y, 0.01f);
        EXPECT_NEAR(screen.z, p.z, p.z * 0.01f);
    }
    // The centre pixel looks at the target: the pick lands near the origin.
    VECTOR centre;
    c.PickPoint(320, 240, centre, &depth);
    EXPECT_NEAR(centre.x, 0.0f, 1.0f);
    EXPECT_NEAR(centre.y, 0.0f, 5.0f);
    // The device Z-buffer after a clear to 1.0 reads as the far plane.
    Video3D.ClearZBuffer(1.0f);
    EXPECT_FLOAT_EQ(c.GetZAt(10, 10, nullptr), 1.0f);
    EXPECT_NEAR(c.GetDepthAt(10, 10, nullptr), 10000.0f, 1.0f);
    // Positions off the block, huge or not a number, read as the far plane.
    for (float off : {-1.0f, 640.0f, 1.0e20f, -1.0e20f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FLOAT_EQ(c.GetZAt(off, off, &depth), 1.0f) << off;
    depth.Delete();
    ReleaseVideo3D();
}

}  // namespace
