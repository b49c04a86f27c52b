// Particle systems on the engine time: emission by rate within the pool, exact
// ballistic paths whatever the frame rate, fading, death by life and floor with
// recycling, the 15-bit generator's draws in their order; then on the software
// device: the index pattern, drawing in batches, burst purges and the list.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Memory.h"
#include "Orvane/VBManager.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "client/world/particle.h"
#include "client/world/zone.h"
#include "platform/rand.h"
#include "platform/testing.h"
#include "room_fixture.h"
#include "texture_writer.h"

namespace {

// A system emitting straight up from (0, 0, 500) at 100 units a second, living 10 s.
void Configure(ParticleSystem& ps) {
    // Particles are born one size above the origin, so an origin at y -10 puts the birth at y 0
    // and keeps the expected heights simple.
    ps.origin = VECTOR(0, -10, 500);
    ps.elevation = 1.5707964f;
    ps.speed = 100;
    ps.life = 10;
    ps.rate = 1;
    // Set EngineTime before calling this: the first update then measures just the time that passed
    // since, not the time since the engine's zero.
    ps.lastUpdate = EngineTime;
}

class ParticleUpdateTest : public ::testing::Test {
protected:
    // A fixed time and seed make each test's births and draws repeatable, in whatever order the
    // tests run.
    void SetUp() override {
        EngineTime = 10000;
        plat::srand(1);
    }
    // EngineTime is shared, but one system is updated here. Another system sees the same
    // milliseconds at its own next update, which matters when a test steps two of them.
    static void Step(ParticleSystem& ps, unsigned ms) {
        EngineTime += ms;
        UpdateParticleSystem(&ps);
    }
};

TEST_F(ParticleUpdateTest, EmissionFollowsTheRateWithinThePool) {
    struct Case {
        const char* what;
        float rate, rateVar;
        int max, wantLive;
    };
    // The rate counts births per update, not per second: rate 5 gives 5 after one 20 ms step and
    // 10 after two. The 1e30 case needs the rate bounded by the pool before it becomes an integer,
    // since a float that large does not fit in an int.
    const Case cases[] = {
        {"the default rate emits nothing", 0.005f, 0, 300, 0},
        {"five an update", 5, 0, 300, 5},
        {"a pool stops at its capacity", 500, 0, 300, 300},
        {"a rate beyond any count still stops there", 1e30f, 0, 40, 40},
        {"a negative rate emits nothing", -5, 0, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSystem ps;
        Configure(ps);
        ps.rate = c.rate, ps.rateVar = c.rateVar, ps.maxParticles = c.max;
        Step(ps, 20);
        EXPECT_EQ(ps.liveCount, c.wantLive);
        Step(ps, 20);
        EXPECT_EQ(ps.liveCount, std::min(2 * c.wantLive, c.max));
        // Nothing has died after 40 ms of a 10 s life, so births and live particles must agree.
        EXPECT_EQ(ps.emitted, ps.liveCount);
    }
    {
        SCOPED_TRACE("rate 1, spread 0.3: 0 or 1 an update, both seen");
        ParticleSystem ps;
        Configure(ps);
        // The draw lies between 0.7 and 1.3 and its fraction is cut off, giving 0 below 1 and 1
        // from there up. Rounding to nearest would give 1 each time.
        ps.rateVar = 0.3f;
        std::set<int> seen;
        for (int i = 0; i < 40; ++i) {
            const int before = ps.liveCount;
            Step(ps, 1);
            seen.insert(ps.liveCount - before);
        }
        EXPECT_EQ(seen, (std::set<int>{0, 1}));
    }
}

TEST_F(ParticleUpdateTest, PathsAreExactWhateverTheFrameRate) {
    // Two systems, one stepped every 10 ms, one every 125 ms: at each common time
    // the particle of each stands where the ballistic formula puts it.
    ParticleSystem fine, coarse;
    for (ParticleSystem* ps : {&fine, &coarse}) {
        Configure(*ps);
        // A pool of one keeps the first particle as the list's sole entry, so live refers to the
        // same particle throughout.
        ps->maxParticles = 1;
        ps->gravity = VECTOR(30, -980, 0);
    }
    // Both particles are born at the same engine time, before any stepping, so that one t serves
    // for both.
    UpdateParticleSystem(&fine);
    UpdateParticleSystem(&coarse);
    ASSERT_EQ(fine.liveCount, 1);
    const VECTOR start = fine.live->startPosition;
    EXPECT_FLOAT_EQ(start.y, 0) << "born one size above the origin";
    for (int step = 1; step <= 4; ++step) {
        for (int k = 0; k < 25; ++k) Step(fine, 5);  // 125 ms
        // The fine system has already moved the shared clock. Turning it back lets the coarse one
        // cover the same 125 ms in a single step, and both end at the same time.
        EngineTime -= 125;
        Step(coarse, 125);
        const float t = 0.125f * step;
        // Half of each acceleration times t squared, plus the launch speed upwards. At t = 0.5
        // that is x = 3.75 and y = 50 - 122.5 = -72.5. Adding up velocity in 125 ms steps would
        // miss this y by about 31 units, far beyond the tolerance.
        const VECTOR want(15 * t * t, 100 * t - 490 * t * t, 500);
        for (const ParticleSystem* ps : {&fine, &coarse}) {
            EXPECT_NEAR(ps->live->position.x, want.x, 2e-3) << t;
            EXPECT_NEAR(ps->live->position.y, want.y, 2e-3) << t;
            EXPECT_NEAR(ps->live->position.z, want.z, 2e-3) << t;
            EXPECT_NEAR(ps->live->velocity.y, 100 - 980 * t, 2e-3) << t;
        }
    }
}

TEST_F(ParticleUpdateTest, ParticlesFadeDieAndAreRecycled) {
    // The death callback captures nothing and so reaches the list through static storage. Being
    // static, the list outlives the test and is cleared before use.
    static std::vector<Particle*> dead;
    dead.clear();
    ParticleSystem ps;
    Configure(ps);
    ps.gravity = VECTOR(0, 0, 0);
    ps.life = 2;
    ps.maxParticles = 1;
    ps.startColour[0] = 1, ps.startColour[1] = 0.5f;  // alpha, red
    ps.endColour[0] = 0, ps.endColour[1] = 1;
    ps.onDeath = [](Particle* p) { dead.push_back(p); };
    Step(ps, 10);
    Particle* first = ps.live;
    ASSERT_NE(first, nullptr);
    Step(ps, 1000);
    // One of two seconds has passed, so alpha is halfway from 1 to 0 and red halfway from 0.5 to
    // 1, at 0.75. The 10 ms step before it was the birth and took nothing off the life.
    EXPECT_NEAR(first->alpha, 0.5f, 1e-5);
    EXPECT_NEAR(first->red, 0.75f, 1e-5);
    EXPECT_NEAR(first->life, 1, 1e-5);
    // With emission off, the freed slot is not refilled within the same update, and the free list
    // can be looked at.
    ps.emitting = 0;
    Step(ps, 1000);
    EXPECT_EQ(ps.liveCount, 0) << "life 0 ends it";
    EXPECT_EQ(dead, std::vector<Particle*>{first});
    EXPECT_EQ(ps.free, first);
    ps.emitting = 1;
    Step(ps, 10);
    EXPECT_EQ(ps.live, first) << "the dead particle is born again";
    EXPECT_EQ(ps.free, nullptr);

    // A floor above the birth height kills a particle at its first update.
    ps.emitting = 0;
    // Five seconds outlast the 2 s life, which empties the pool. The death this adds to the list
    // is cleared before the floor is tried.
    Step(ps, 5000);
    dead.clear();
    ps.emitting = 1;
    ps.floorY = 1;
    Step(ps, 10);
    EXPECT_EQ(ps.liveCount, 1);
    // Deaths come before births within an update: with a pool of one, the new particle needs the
    // slot the old one has just left.
    Step(ps, 10);
    EXPECT_EQ(dead.size(), 1u) << "died at its first update";
    EXPECT_EQ(ps.liveCount, 1) << "the next one is born in its place";
}

TEST_F(ParticleUpdateTest, RandomDrawsComeInTheirOrder) {
    // n; then per particle elevation, azimuth, speed, start red, green, blue,
    // alpha, end red, green, blue, alpha, life; r / 32767 spreads each value.
    ParticleSystem ps;
    Configure(ps);
    ps.speedVar = 50;
    ps.startColourVar[2] = 0.5f;  // green
    ps.endColourVar[0] = 0.25f;   // alpha
    ps.lifeVar = 1;
    ps.startColour[2] = 0.5f;
    plat::srand(77);
    // Thirteen draws: r[0] for the count, then twelve for the particle, so r[3] is the speed, r[5]
    // the start green, r[11] the end alpha and r[12] the life. A value with no spread still uses
    // up its draw; skipping it would shift the later ones.
    int r[13];
    for (int& v : r) v = plat::rand();
    // Draw 0 gives v - half and draw 32767 gives v + half, so a speed of 100 with spread 50 runs
    // from 50 to 150.
    const auto uniform = [](float v, float half, int draw) { return v - half + draw * (1.0f / 32767.0f) * 2 * half; };
    // Seeding again replays the sequence just recorded. The step of 0 ms gives birth without
    // ageing the particle, so its starting values can be read as they were drawn.
    plat::srand(77);
    Step(ps, 0);
    ASSERT_EQ(ps.liveCount, 1);
    const Particle& p = *ps.live;
    EXPECT_NEAR(p.velocity.y, uniform(100, 50, r[3]), 1e-3);
    EXPECT_NEAR(p.green, uniform(0.5f, 0.5f, r[5]), 1e-6);
    EXPECT_NEAR(p.life, uniform(10, 1, r[12]), 1e-5);
    // The fade rate is the end value less the start value, here 1, divided by the particle's own
    // drawn life rather than the system's.
    EXPECT_NEAR(p.alphaRate, (uniform(1, 0.25f, r[11]) - 1) / p.life, 1e-6);
}

// ---- On the software device -----------------------------------------------------------

class ParticleDrawTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        camera_ = world_->NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
        camera_->viewport.Set(0, 0, 640, 480);
        world_->SetCamera(camera_);
        camera_->Update();
        // The clock is fixed and the timer read before a test configures a system, because
        // Configure copies EngineTime.
        plat::SetTestClock(10000);
        GetTimer();
    }
    void TearDown() override {
        // The systems hold vertex buffers from the room's renderer, so they go before the base
        // class takes the room down.
        FreeParticleSystems();
        plat::UseRealClock();
        RoomTest::TearDown();
    }
    // A red opaque system of kind and batch, not emitting, created.
    ParticleSystem* NewSystem(int kind = PARTICLE_QUAD, int batch = 128) {
        auto* ps = MemNew<ParticleSystem>("test", __LINE__);
        Configure(*ps);
        ps->kind = kind, ps->batchParticles = batch;
        ps->blendMode = 0;
        ps->gravity = VECTOR(0, 0, 0);
        ps->speed = 0;
        ps->startColour[2] = ps->startColour[3] = 0;
        ps->endColour[2] = ps->endColour[3] = 0;
        // Drawing tests this sphere around the origin against the view. It is wide enough to cover
        // the points the tests place, up to 200 units to the side.
        ps->radius = 1000;
        EXPECT_EQ(ps->Create(render_->vertexBuffers), 1);
        return ps;
    }
    // Places the live particles at the given points (they do not move).
    static void Place(ParticleSystem* ps, const std::vector<VECTOR>& points) {
        // One update at this rate gives birth to one particle per point. Emission then stops, so
        // later updates add none, and the loop relies on the live count not exceeding the number
        // of points.
        ps->rate = static_cast<float>(points.size());
        UpdateParticleSystem(ps);
        ps->emitting = 0;
        std::size_t i = 0;
        for (Particle* p = ps->live; p; p = p->next) p->startPosition = p->position = points[i++];
    }
    // The 5:6:5 pixel of the back buffer under a world point.
    WORD PixelAt(const VECTOR& point) {
        float x = 0, y = 0;
        camera_->ProjectXY(point, &x, &y);
        DDSURFACEDESC2 desc{};
        auto* base = static_cast<BYTE*>(SFCLock(Video.backBlock.surface, &desc));
        if (!base) return 0;
        // lPitch is in bytes and may exceed the visible width, so the row is found on the byte
        // pointer before the cast. The point has to project inside the screen, as the coordinates
        // are not clipped.
        const WORD pixel = *reinterpret_cast<WORD*>(base + static_cast<int>(y) * desc.lPitch + static_cast<int>(x) * 2);
        SFCUnlock(Video.backBlock.surface);
        return pixel;
    }
    void Frame() {
        Video3D.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        RenderParticleSystems();
    }

    CAMERA* camera_ = nullptr;
};

TEST_F(ParticleDrawTest, CreationSizesTheBufferAndIndexListByKind) {
    struct Case {
        int kind, batch, result;
        unsigned vertices, indices;
    };
    // A quad takes 4 vertices and 6 indices, so 128 need 512 and 768; a line takes 2 of both and a
    // point 1. Kinds 0 and 4, an empty batch and 11000 quads (66000 indices) are refused.
    const Case cases[] = {
        {PARTICLE_QUAD, 128, 1, 512, 768}, {PARTICLE_LINE, 10, 1, 20, 20}, {PARTICLE_POINT, 10, 1, 10, 10},
        {0, 10, 0, 0, 0},                  {4, 10, 0, 0, 0},               {PARTICLE_QUAD, 11000, 0, 0, 0},
        {PARTICLE_QUAD, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " x " + std::to_string(c.batch));
        auto* ps = MemNew<ParticleSystem>("test", __LINE__);
        ps->kind = c.kind, ps->batchParticles = c.batch;
        const int before = ParticleSystemList.count;
        EXPECT_EQ(ps->Create(render_->vertexBuffers), c.result);
        EXPECT_EQ(ps->created, c.result);
        EXPECT_EQ(ParticleSystemList.count, before + c.result);
        if (c.result) {
            EXPECT_EQ(ps->vertexCapacity, c.vertices);
            EXPECT_EQ(ps->indexCount, c.indices);
            EXPECT_EQ(ps->createTime, ps->lastUpdate);
        } else {
            // A refused system did not join the list, so the test deletes it. The created ones are
            // left for FreeParticleSystems in TearDown.
            MemDelete(ps);
        }
    }
    // New systems join at the tail, so the head is the first case, the quads. Each quad's two
    // triangles share the edge between corners 1 and 3, and the second quad repeats the pattern
    // with 4 added.
    const ParticleSystem* quad = ParticleSystemList.head;
    const std::vector<std::uint16_t> firstTwo(quad->indices, quad->indices + 12);
    EXPECT_EQ(firstTwo, (std::vector<std::uint16_t>{0, 3, 1, 1, 3, 2, 4, 7, 5, 5, 7, 6}));
}

TEST_F(ParticleDrawTest, EveryParticleIsDrawnWhateverTheBatch) {
    std::vector<VECTOR> points;
    for (int i = 0; i < 5; ++i) points.emplace_back(-200.0f + 100.0f * i, 50.0f * (i % 2), 600.0f);
    struct Case {
        const char* what;
        int kind, batch;
    };
    // Five particles with room for two go out as 2, 2 and 1, so the partly filled last batch must
    // be flushed as well. Twelve points give 12 vertices, enough for three quads, but 12 indices,
    // enough for two.
    const Case cases[] = {
        {"one buffer for all", PARTICLE_QUAD, 128},
        {"flushed every two quads", PARTICLE_QUAD, 2},
        {"one quad a buffer", PARTICLE_QUAD, 1},
        {"a point list holds quads only as far as its indices reach", PARTICLE_POINT, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSystem* ps = NewSystem(c.kind, c.batch);
        Place(ps, points);
        Frame();
        for (const VECTOR& p : points) EXPECT_EQ(PixelAt(p), 0xF800) << p.x;
        EXPECT_EQ(PixelAt(VECTOR(-150, 0, 600)), 0) << "nothing between them";
        MemDelete(ps);
    }
    {
        SCOPED_TRACE("outside the view nothing is drawn");
        ParticleSystem* ps = NewSystem();
        Place(ps, points);
        // The particles stay in front of the camera and the system's sphere alone moves behind it,
        // which shows that visibility is decided for the whole system.
        ps->origin = VECTOR(0, 0, -5000), ps->radius = 50;
        Frame();
        for (const VECTOR& p : points) EXPECT_EQ(PixelAt(p), 0) << p.x;
        MemDelete(ps);
    }
    EXPECT_EQ(ZWriteCache, 1u) << "depth writes are on after the particles";
    EXPECT_EQ(CurrentBlendMode, 0);
}

TEST_F(ParticleDrawTest, ATrailDrawsCopiesBehindAFastParticle) {
    // At 1000 units a second eight copies reach back 0.04 s: 35 units behind.
    for (const bool trail : {false, true}) {
        SCOPED_TRACE(trail ? "trail" : "no trail");
        ParticleSystem* ps = NewSystem();
        ps->trail = trail;
        Place(ps, {VECTOR(0, 0, 600)});
        // No update follows, so the particle stays at x 0 and the copies come from its velocity
        // alone.
        ps->live->velocity = VECTOR(1000, 0, 0);
        Frame();
        EXPECT_EQ(PixelAt(VECTOR(0, 0, 600)), 0xF800);
        EXPECT_EQ(PixelAt(VECTOR(-30, 0, 600)), trail ? 0xF800 : 0);
        EXPECT_EQ(PixelAt(VECTOR(30, 0, 600)), 0) << "nothing ahead";
        MemDelete(ps);
    }
}

TEST_F(ParticleDrawTest, TexturesAreSharedWithTheLibraryUntilTheSystemGoes) {
    WriteFile("GFX\\TEXTURAS\\GOTA.TGA", WriteTga(8, 8, std::vector<std::uint32_t>(64, 0xFF00FF00u), 32, false));
    ParticleSystem* ps = NewSystem();
    // Set before Place, because a particle takes its colours at birth. The texture is multiplied
    // by them, and the usual red would turn its green black.
    ps->startColour[2] = ps->startColour[3] = 1;  // white, so the texture shows as it is
    EXPECT_FALSE(ps->SetTextureByName(nullptr, 2));
    ASSERT_TRUE(ps->SetTextureByName("GFX\\TEXTURAS\\GOTA.TGA", 2));
    EXPECT_EQ(ps->texture.Count(), 2u) << "the library and the system";
    const int slot = world_->FindMaterialIndex("GOTA");
    EXPECT_GT(slot, 0);
    const VECTOR at(0, 0, 600);
    Place(ps, {at});
    Frame();
    EXPECT_EQ(PixelAt(at), 0x07E0) << "green from the texture";
    MemDelete(ps);
    // An index below 1 means not found.
    EXPECT_LT(world_->FindMaterialIndex("GOTA"), 1) << "the last user took the material out of the library";
}

TEST_F(ParticleDrawTest, BurstSystemsGoOnceTheirParticlesHaveDied) {
    const int buffers = render_->vertexBuffers->Count();
    ParticleSystem* burst = NewSystem();
    ParticleSystem* steady = NewSystem();
    burst->mode = PARTICLE_BURST;
    burst->rate = 12, steady->rate = 12;
    burst->life = steady->life = 1;
    plat::AdvanceTestClock(10);
    UpdateParticleSystems();
    EXPECT_EQ(burst->emitted, 12);
    PurgeParticleSystems();
    EXPECT_EQ(ParticleSystemList.count, 2) << "its particles still live";
    EXPECT_EQ(burst->emitting, 0);
    EXPECT_EQ(steady->emitting, 1);
    // 1.5 s outlasts the 1 s life. The burst gives birth to no more and empties, while the steady
    // system goes on emitting and stays in the list.
    plat::AdvanceTestClock(1500);
    UpdateParticleSystems();
    EXPECT_EQ(burst->liveCount, 0);
    PurgeParticleSystems();
    // The purge has deleted burst, so from here on the test reads steady alone.
    EXPECT_EQ(ParticleSystemList.count, 1);
    EXPECT_EQ(ParticleSystemList.head, steady);
    EXPECT_EQ(steady->prev, nullptr);
    FreeParticleSystems();
    EXPECT_EQ(ParticleSystemList.count, 0);
    EXPECT_EQ(ParticleSystemList.head, nullptr);
    EXPECT_EQ(render_->vertexBuffers->Count(), buffers) << "the vertex buffers went with them";
}

}  // namespace
