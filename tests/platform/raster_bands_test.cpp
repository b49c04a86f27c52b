// A frame drawn by several threads is cut into bands of rows, each drawn by
// one thread. Every pixel of a band must come out exactly as the whole frame
// draws it: random triangles, lines and points in every state, drawn once
// whole and once band by band (bands of 1 to 40 rows), compared word for word.
// The device's thread count must not change a pixel either, also when the
// program reads the target between draw calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "../../platform/src/raster.h"
#include "d3d_fixture.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "process_threads.h"

namespace {

namespace raster = plat::raster;

struct Buffers {
    std::vector<std::uint16_t> colour, depth;
};

TEST(RasterBands, EveryBandDrawsThePixelsOfTheWholeFrame) {
    constexpr int kWidth = 96, kHeight = 80;
    std::mt19937 rng(2026);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<std::uint16_t> texels(64 * 64);
    for (auto& t : texels) t = static_cast<std::uint16_t>(rng());
    raster::Texture texture;
    texture.levels.push_back({reinterpret_cast<const std::uint8_t*>(texels.data()), 128, 64, 64});
    texture.levels.push_back({reinterpret_cast<const std::uint8_t*>(texels.data()), 64, 32, 32});
    const raster::Op colourOps[] = {raster::Op::Modulate, raster::Op::Arg1, raster::Op::Arg2};
    const int bandRows[] = {1, 3, 7, 8, 16, 40};

    for (int states = 0; states < 3 << 8; ++states) {
        auto on = [&](int bit) { return ((states >> bit) & 1) != 0; };
        raster::State s;
        s.clipLeft = 2;
        s.clipTop = 3;
        s.clipRight = kWidth - 1;
        s.clipBottom = kHeight - 2;
        s.cull = raster::Cull::None;
        s.zEnable = on(0);
        s.zWrite = on(1);
        s.blend = on(2);
        s.srcBlend = on(3) ? raster::Blend::SrcAlpha : raster::Blend::DestColor;
        s.destBlend = raster::Blend::InvSrcAlpha;
        s.perspective = on(4);
        s.texture = on(5) ? &texture : nullptr;
        texture.keyed = s.colourKey = on(6);
        texture.keyLow = 0x4000;
        texture.keyHigh = 0x9000;
        s.mipmaps = s.minLinear = on(7);
        s.fog = s.flat = states % 7 == 0;
        s.wireframe = states % 11 == 0;
        s.pointFill = states % 13 == 0;
        s.colourOp = colourOps[states >> 8];

        raster::Target target;
        target.width = kWidth;
        target.height = kHeight;
        target.rgb555 = states % 5 == 0;
        target.colourPitch = target.depthPitch = kWidth * 2;
        Buffers start;
        start.colour.resize(static_cast<std::size_t>(kWidth) * kHeight);
        start.depth.resize(start.colour.size());
        for (auto& c : start.colour) c = static_cast<std::uint16_t>(rng());
        for (auto& d : start.depth) d = static_cast<std::uint16_t>(rng());

        // Small and large triangles, some reaching past the guard band, a line and a point.
        std::vector<raster::Vertex> v(3 * 6 + 3);
        for (std::size_t i = 0; i < v.size(); ++i) {
            raster::Vertex& p = v[i];
            const float reach = i < 9 ? 6.0f : i < 15 ? 60.0f : 3000.0f;
            const float cx = uniform(0.0f, kWidth), cy = uniform(0.0f, kHeight);
            p.x = cx + uniform(-reach, reach);
            p.y = cy + uniform(-reach, reach);
            p.z = uniform(-0.1f, 1.1f);
            p.w = uniform(0.2f, 2.0f);
            for (float& a : p.a) a = static_cast<float>(rng() % 256);
            p.a[raster::U] = uniform(-4.0f, 4.0f);
            p.a[raster::V] = uniform(-4.0f, 4.0f);
        }
        if (states % 3 == 0) v[16].y = 1.0e30f;  // clipped far outside the guard band
        if (states % 3 == 1) v[13].y = 1.0e30f;
        const raster::ViewportMap map{0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight), 0.0f, 1.0f};
        auto draw = [&](const raster::Target& t) {
            raster::Triangles triangles(s, t);
            for (std::size_t i = 0; i + 2 < 15; i += 3) triangles.Draw(v[i], v[i + 1], v[i + 2]);
            triangles.DrawClip(map, v[15], v[16], v[17]);
            raster::DrawLine(s, t, v[18], v[19]);
            raster::DrawPoint(s, t, v[20]);
        };
        auto point = [&](Buffers& b) {
            raster::Target t = target;
            t.colour = reinterpret_cast<std::uint8_t*>(b.colour.data());
            t.depth = reinterpret_cast<std::uint8_t*>(b.depth.data());
            return t;
        };
        Buffers whole = start;
        draw(point(whole));
        Buffers banded = start;
        const int rows = bandRows[states % std::size(bandRows)];
        for (int top = 0; top < kHeight; top += rows) {
            raster::SetRowBand(top, top + rows);
            draw(point(banded));
        }
        raster::ClearRowBand();
        ASSERT_EQ(whole.colour, banded.colour) << "states " << states << ", bands of " << rows;
        ASSERT_EQ(whole.depth, banded.depth) << "states " << states << ", bands of " << rows;
    }
}

// The drawing threads run every task of a job once, and the caller returns
// only when all are done: jobs of 1 to 40 tasks, one after the other with no
// pause, on 2, 16 and 64 threads (many more than the machine may have, so
// some wake after their job is over and must not take a task of the next).
struct TaskJob {
    int number = 0;
    std::vector<std::atomic<int>> runs;
};
std::atomic<int> g_currentJob{-1}, g_staleTasks{0};

TEST(DrawingTasks, EveryTaskRunsOnceAndTheCallerWaitsForAll) {
    for (int threads : {2, 16, 64}) {
        raster::SetThreads(threads);
        for (int number = 0; number < 3000; ++number) {
            TaskJob job;
            job.number = number;
            job.runs = std::vector<std::atomic<int>>(static_cast<std::size_t>(1 + number % 40));
            g_currentJob = number;
            raster::ForEachTask(static_cast<int>(job.runs.size()), [](void* context, int task) {
                auto* j = static_cast<TaskJob*>(context);
                if (j->number != g_currentJob.load()) ++g_staleTasks;
                ++j->runs[static_cast<std::size_t>(task)];
            }, &job);
            g_currentJob = -1;
            for (std::size_t t = 0; t < job.runs.size(); ++t)
                ASSERT_EQ(job.runs[t].load(), 1) << threads << " threads, job " << number << ", task " << t;
        }
        EXPECT_EQ(g_staleTasks.load(), 0) << threads << " threads";
    }
    raster::SetThreads(0);
}

// Tasks started for the drawing threads alone run once each; FinishTasks, and
// the next StartTasks or ForEachTask, return only after all of them. The
// caller keeps going meanwhile (it records the next batch of a frame).
struct StartedJob {
    std::vector<std::atomic<int>> runs;
    std::atomic<int> left{0};
};

TEST(DrawingTasks, StartedTasksRunOnceAndAreWaitedFor) {
    for (int threads : {1, 2, 16}) {
        raster::SetThreads(threads);
        for (int number = 0; number < 600; ++number) {
            StartedJob job;
            job.runs = std::vector<std::atomic<int>>(static_cast<std::size_t>(1 + number % 20));
            job.left = static_cast<int>(job.runs.size());
            raster::StartTasks(static_cast<int>(job.runs.size()), [](void* context, int task) {
                auto* j = static_cast<StartedJob*>(context);
                ++j->runs[static_cast<std::size_t>(task)];
                --j->left;
            }, &job);
            // Every third job is ended by the next job of tasks rather than by FinishTasks.
            if (number % 3 == 0) {
                std::atomic<int> seen{-1};
                struct Next { StartedJob* job; std::atomic<int>* seen; } next{&job, &seen};
                raster::ForEachTask(2, [](void* context, int) {
                    auto* n = static_cast<Next*>(context);
                    n->seen->store(n->job->left.load());
                }, &next);
                ASSERT_EQ(seen.load(), 0) << threads << " threads, job " << number;
            } else {
                raster::FinishTasks();
            }
            ASSERT_EQ(job.left.load(), 0) << threads << " threads, job " << number;
            for (std::size_t t = 0; t < job.runs.size(); ++t)
                ASSERT_EQ(job.runs[t].load(), 1) << threads << " threads, job " << number << ", task " << t;
        }
    }
    raster::SetThreads(0);
}

// A scene of overlapping textured, blended and depth-tested triangles on the
// device, with the target read back half-way (the program's lock must see
// every draw call before it), drawn with 1, 2 and 16 threads.
class DrawingThreads : public D3DFixture {
protected:
    // The scenes are small: each is still split among the threads.
    void SetUp() override {
        D3DFixture::SetUp();
        plat::SplitSmallScenes(true);
    }
    void TearDown() override {
        plat::SplitSmallScenes(false);
        plat::SetDrawingThreads(0);
        D3DFixture::TearDown();
    }

    // The target after half the scene, and after all of it.
    std::vector<std::vector<WORD>> DrawScene(int threads) {
        plat::SetDrawingThreads(threads);
        EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x203040, 1.0f, 0), DD_OK);
        std::mt19937 rng(77);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        std::vector<WORD> texels(16 * 16);
        for (auto& t : texels) t = static_cast<WORD>(rng());
        IDirectDrawSurface7* texture = MakeTexture(16, 16, texels);
        std::vector<std::vector<WORD>> frames;
        for (int call = 0; call < 40; ++call) {
            dev_->SetTexture(0, call % 3 ? texture : nullptr);
            dev_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, call % 4 == 0);
            dev_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
            dev_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
            dev_->SetRenderState(D3DRENDERSTATE_ZENABLE, call % 5 != 0);
            D3DTLVERTEX v[9];
            for (D3DTLVERTEX& p : v) {
                p = {uniform(-10.0f, W + 10.0f), uniform(-10.0f, H + 10.0f), uniform(0.0f, 1.0f), uniform(0.5f, 2.0f),
                     static_cast<D3DCOLOR>(rng()), 0xFF000000u, uniform(-2.0f, 2.0f), uniform(-2.0f, 2.0f)};
            }
            if (call == 11) v[1].sy = 1.0e30f;              // far past the target: clipped
            if (call == 12) v[4].sy = std::nanf("");        // not drawn, nothing else harmed
            if (call == 13) v[2].sy = -v[2].sy - 4000.0f;   // above the target
            const D3DPRIMITIVETYPE type = call % 7 == 3 ? D3DPT_LINESTRIP : call % 9 == 4 ? D3DPT_POINTLIST
                                        : call % 5 == 2 ? D3DPT_TRIANGLEFAN : D3DPT_TRIANGLELIST;
            if (call % 6 == 1) {
                WORD indices[] = {0, 1, 2, 3, 4, 5, 6, 7, 99};  // the last triangle names no vertex
                EXPECT_EQ(dev_->DrawIndexedPrimitive(type, D3DFVF_TLVERTEX, v, 9, indices, 9, 0), DD_OK);
            } else {
                EXPECT_EQ(dev_->DrawPrimitive(type, D3DFVF_TLVERTEX, v, 9, 0), DD_OK);
            }
            if (call % 8 == 5) DrawUntransformed(rng);
            if (call == 20 || call == 39) frames.push_back(Pixels());
            if (call == 30) {
                D3DRECT r{10, 5, 40, 50};
                EXPECT_EQ(dev_->Clear(1, &r, D3DCLEAR_TARGET, 0xFF0000, 1.0f, 0), DD_OK);
            }
        }
        return frames;
    }

    // A scene of large triangles, far more than one batch of work, so that
    // batches go to the drawing threads while later calls are recorded; the
    // target is read back half-way and at the end.
    std::vector<std::vector<WORD>> DrawLongScene(int threads) {
        plat::SetDrawingThreads(threads);
        EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x203040, 1.0f, 0), DD_OK);
        std::mt19937 rng(91);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        std::vector<WORD> texels(32 * 32);
        for (auto& t : texels) t = static_cast<WORD>(rng());
        IDirectDrawSurface7* texture = MakeTexture(32, 32, texels);
        std::vector<std::vector<WORD>> frames;
        constexpr int kCalls = 800;
        for (int call = 0; call < kCalls; ++call) {
            dev_->SetTexture(0, call % 3 ? texture : nullptr);
            dev_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, call % 4 == 0);
            dev_->SetRenderState(D3DRENDERSTATE_ZENABLE, call % 5 != 0);
            dev_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
            D3DTLVERTEX v[45];
            for (D3DTLVERTEX& p : v) {
                p = {uniform(-20.0f, W + 20.0f), uniform(-20.0f, H + 20.0f), uniform(0.0f, 1.0f), uniform(0.5f, 2.0f),
                     static_cast<D3DCOLOR>(rng()), 0xFF000000u, uniform(-2.0f, 2.0f), uniform(-2.0f, 2.0f)};
            }
            EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 45, 0), DD_OK);
            if (call == kCalls / 2 || call == kCalls - 1) frames.push_back(Pixels());
        }
        return frames;
    }

    // A triangle in world space through the device's transforms (clip-space
    // triangles are listed in every strip).
    void DrawUntransformed(std::mt19937& rng) {
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        D3DMATRIX projection{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, -0.5f, 0}}};
        dev_->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
        struct LVertex { float x, y, z; DWORD reserved, diffuse, specular; float u, v; };
        LVertex v[3];
        for (LVertex& p : v)
            p = {uniform(-2.0f, 2.0f), uniform(-2.0f, 2.0f), uniform(0.2f, 3.0f), 0, static_cast<DWORD>(rng()), 0, 0.5f, 0.5f};
        EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, v, 3, 0), DD_OK);
    }

    // A screen-tall target of many bands and scenes of small models, far more
    // batches than the drawing threads keep at once, ended every 300 calls
    // (the threads draw a scene while the next is recorded), with tasks of
    // other work handed to the threads in the middle of it (one job run at
    // once, one that runs beside 600 draw calls) and the target read back
    // half-way and at the end.
    std::vector<std::vector<WORD>> DrawTallScene(int threads) {
        constexpr int kW = 160, kH = 480, kCalls = 4800;
        plat::SetDrawingThreads(threads);
        IDirectDrawSurface7* tall = MakeSurface(kW, kH, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, nullptr);
        DDPIXELFORMAT z{sizeof(DDPIXELFORMAT), DDPF_ZBUFFER, 0, {16}, {0}, {0xFFFF}, {0}, 0};
        IDirectDrawSurface7* depth = MakeSurface(kW, kH, DDSCAPS_ZBUFFER, &z);
        EXPECT_EQ(tall->AddAttachedSurface(depth), DD_OK);
        EXPECT_EQ(dev_->SetRenderTarget(tall, 0), DD_OK);
        EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x102030, 1.0f, 0), DD_OK);
        std::mt19937 rng(123);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        std::vector<std::vector<WORD>> frames;
        std::atomic<int> tasksRun{0};
        std::vector<std::atomic<int>> runs(64);  // times each task of the second job ran
        EXPECT_EQ(dev_->BeginScene(), DD_OK);
        for (int call = 0; call < kCalls; ++call) {
            if (call % 300 == 299) {
                EXPECT_EQ(dev_->EndScene(), DD_OK);
                EXPECT_EQ(dev_->BeginScene(), DD_OK);
            }
            dev_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, call % 4 == 0);
            // A model: triangles about one place, sharing vertices through indices.
            const float cx = uniform(-20.0f, kW + 20.0f), cy = uniform(-20.0f, kH + 20.0f);
            D3DTLVERTEX v[12];
            for (D3DTLVERTEX& p : v)
                p = {cx + uniform(-40.0f, 40.0f), cy + uniform(-40.0f, 40.0f), uniform(0.0f, 1.0f), 1.0f,
                     static_cast<D3DCOLOR>(rng()), 0xFF000000u, 0.0f, 0.0f};
            WORD indices[30];
            for (WORD& i : indices) i = static_cast<WORD>(rng() % 12);
            EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 12, indices, 30, 0), DD_OK);
            if (call == 1700) {
                plat::ForEachDrawingTask(8, [](void* n, int) { static_cast<std::atomic<int>*>(n)->fetch_add(1); }, &tasksRun);
                EXPECT_EQ(tasksRun.load(), 8);
            }
            if (call == 2000) {
                plat::StartDrawingTasks(static_cast<int>(runs.size()), [](void* r, int task) {
                    (*static_cast<std::vector<std::atomic<int>>*>(r))[static_cast<std::size_t>(task)].fetch_add(1);
                }, &runs);
            }
            if (call == 2600) {
                plat::FinishDrawingTasks();
                for (std::size_t t = 0; t < runs.size(); ++t) EXPECT_EQ(runs[t].load(), 1) << "task " << t;
            }
            if (call == kCalls / 2 || call == kCalls - 1) frames.push_back(Pixels(tall, kW, kH));
        }
        EXPECT_EQ(dev_->EndScene(), DD_OK);
        EXPECT_EQ(dev_->SetRenderTarget(target_, 0), DD_OK);
        depth->Release();
        tall->Release();
        return frames;
    }

    std::vector<WORD> Pixels(IDirectDrawSurface7* surface = nullptr, int w = W, int h = H) {
        if (!surface) surface = target_;
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        EXPECT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        std::vector<WORD> out;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch);
            out.insert(out.end(), row, row + w);
        }
        surface->Unlock(nullptr);
        return out;
    }
};

TEST_F(DrawingThreads, TheThreadCountChangesNoPixel) {
    const auto one = DrawScene(1);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_NE(one[0], one[1]);
    for (int threads : {2, 16}) EXPECT_EQ(DrawScene(threads), one) << threads << " threads";
}

TEST_F(DrawingThreads, ASceneDrawnInBatchesChangesNoPixel) {
    const auto one = DrawLongScene(1);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_NE(one[0], one[1]);
    for (int threads : {2, 16}) EXPECT_EQ(DrawLongScene(threads), one) << threads << " threads";
}

TEST_F(DrawingThreads, ATallSceneOfManyBatchesChangesNoPixel) {
    const auto one = DrawTallScene(1);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_NE(one[0], one[1]);
    for (int threads : {2, 16}) EXPECT_EQ(DrawTallScene(threads), one) << threads << " threads";
}

LRESULT FrameWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Frames flipped to a full-screen primary: the default count follows the
// frames shown (some frames are drawn on fewer threads while it tries them,
// with bands of other heights), and every frame must still come out as on
// one thread, the count changing between one frame and the next.
TEST_F(DrawingThreads, ACountChosenFrameByFrameChangesNoPixel) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameWindowProc;
    wc.lpszClassName = "DrawingThreadsFrames";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "DrawingThreadsFrames", "t", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(dd_->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    ASSERT_EQ(dd_->RestoreAllSurfaces(), DD_OK);  // the mode change lost the device's target
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.dwBackBufferCount = 1;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    IDirectDrawSurface7* front = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&d, &front, nullptr), DD_OK);
    constexpr int kFrames = 120;
    auto frames = [&](int threads, std::vector<int>* counts) {
        plat::SetDrawingThreads(threads);
        std::vector<std::vector<WORD>> out;
        for (int frame = 0; frame < kFrames; ++frame) {
            if (counts) counts->push_back(plat::DrawingThreads());
            std::mt19937 rng(static_cast<unsigned>(frame));
            auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
            EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x203040, 1.0f, 0), DD_OK);
            for (int call = 0; call < 30; ++call) {
                dev_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, call % 4 == 0);
                D3DTLVERTEX v[30];
                for (D3DTLVERTEX& p : v)
                    p = {uniform(-10.0f, W + 10.0f), uniform(-10.0f, H + 10.0f), uniform(0.0f, 1.0f), 1.0f,
                         static_cast<D3DCOLOR>(rng()), 0xFF000000u, 0.0f, 0.0f};
                EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 30, 0), DD_OK);
            }
            out.push_back(Pixels());
            EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);  // the frame is shown
        }
        return out;
    };
    const auto one = frames(1, nullptr);
    std::vector<int> counts;
    const auto chosen = frames(0, &counts);
    for (int frame = 0; frame < kFrames; ++frame) ASSERT_EQ(chosen[frame], one[frame]) << "frame " << frame;
    // Unless the test runs on a count given to it, the count changed on the way.
    if (!std::getenv("BRENMOOR_RASTER_THREADS") && std::thread::hardware_concurrency() > 1) {
        EXPECT_NE(*std::min_element(counts.begin(), counts.end()), *std::max_element(counts.begin(), counts.end()));
    }
    front->Release();
    dd_->SetCooperativeLevel(window, DDSCL_NORMAL);
    DestroyWindow(window);
}

// Under the leak checker a child ends with _exit: the checker's exit-time scan
// takes every allocator lock, and one may have been held by a parent's thread
// at the fork, which the child then waits on for ever.
#if defined(__SANITIZE_ADDRESS__)
[[noreturn]] void EndChild(int code) { std::_Exit(code); }
#else
[[noreturn]] void EndChild(int code) { std::exit(code); }
#endif

// A child made by fork() has only the forking thread: it must draw (on that
// thread) and end without waiting for the parent's drawing threads.
TEST_F(DrawingThreads, AForkedChildDrawsAloneAndEnds) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto one = DrawScene(1);
    ASSERT_EQ(DrawScene(16), one);  // the parent's drawing threads exist now
    AwaitOtherThreadsAsleep();
    EXPECT_EXIT(EndChild(DrawScene(16) == one ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
