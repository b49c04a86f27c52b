// Frame time of the software 3D device beside Mesa's software renderer (OSMesa,
// llvmpipe) on the same triangles, both on the same number of threads (one
// unless BRENMOOR_RASTER_THREADS says otherwise; llvmpipe is given it as
// LP_NUM_THREADS, and each run reports it as "threads"; unset, a second run on
// every processor follows the one-thread run): a 640 x 480 frame covered three
// times by a grid of textured, Gouraud-shaded, perspective, Z-tested quads of 32,
// 16, 8 and 4 pixels, with and without alpha blending, point-sampled (and,
// opaque, bilinear-filtered: the third argument). Small quads measure the
// per-triangle cost, large ones the fill rate. After the runs the ratio of frame
// times is printed for each size (above 1: ours is faster). Beside them, a frame
// of a baked room with twenty characters through the client's room path and as
// the rasteriser's own frame of the same triangles (support/room_frame.h).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "room_frame.h"

#ifdef HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

namespace {

constexpr int kWidth = 640, kHeight = 480, kLayers = 3, kTex = 64;
constexpr int kCells[] = {32, 16, 8, 4};

// The workload: quads of `cell` pixels at three depths, the far layers first so
// that every layer passes the depth test; texture coordinates and rhw vary
// across the frame so that perspective division is exercised.
std::vector<D3DTLVERTEX> Workload(int cell) {
    std::vector<D3DTLVERTEX> v;
    for (int layer = 0; layer < kLayers; ++layer) {
        const float z = 0.9f - 0.3f * static_cast<float>(layer);
        for (int y = 0; y < kHeight; y += cell)
            for (int x = 0; x < kWidth; x += cell) {
                auto vert = [&](int px, int py) {
                    const float rhw = 0.5f + static_cast<float>(px) / kWidth;
                    const DWORD c = D3DRGBA(px * 255 / kWidth, py * 255 / kHeight, 128, 160);
                    return D3DTLVERTEX{static_cast<float>(px), static_cast<float>(py), z, rhw, c, 0xFF000000u,
                                       static_cast<float>(px) / 128.0f, static_cast<float>(py) / 128.0f};
                };
                const D3DTLVERTEX a = vert(x, y), b = vert(x + cell, y), c = vert(x, y + cell),
                                  d = vert(x + cell, y + cell);
                v.insert(v.end(), {a, b, c, b, d, c});
            }
    }
    return v;
}

std::vector<WORD> TexturePixels() {
    std::vector<WORD> p(kTex * kTex);
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x)
            p[y * kTex + x] = static_cast<WORD>(((x * 4) << 11) ^ ((y * 8) << 5) ^ ((x + y) & 31));
    return p;
}

std::map<std::string, double> g_frameSeconds;

// The threads both renderers draw with: the caller's BRENMOOR_RASTER_THREADS, else one.
int BenchThreads() {
    const char* env = std::getenv("BRENMOOR_RASTER_THREADS");
    const int n = env ? std::atoi(env) : 1;
    return n >= 1 ? n : 1;
}

void Record(benchmark::State& state) {
    state.counters["threads"] = BenchThreads();
    const double pixels = static_cast<double>(kWidth) * kHeight * kLayers;
    state.counters["Mpix/s"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

// Arguments: the quad size in pixels, then 1 for alpha blending, then 1 for bilinear filtering.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int cell : kCells) {
        for (int blend : {0, 1}) b->Args({cell, blend, 0});
        b->Args({cell, 0, 1});
    }
}

void Ours(benchmark::State& state) {
    const int cell = static_cast<int>(state.range(0));
    const bool blend = state.range(1) != 0, linear = state.range(2) != 0;
    plat::InstallSoftwareDevice();
    plat::SetDrawingThreads(BenchThreads());
    void* out = nullptr;
    DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr);
    auto* dd = static_cast<IDirectDraw7*>(out);
    dd->QueryInterface(IID_IDirect3D7, &out);
    auto* d3d = static_cast<IDirect3D7*>(out);
    auto make = [&](int w, int h, DWORD caps, const DDPIXELFORMAT* f) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (f ? DDSD_PIXELFORMAT : 0);
        d.dwWidth = static_cast<DWORD>(w);
        d.dwHeight = static_cast<DWORD>(h);
        d.ddsCaps.dwCaps = caps;
        if (f) d.ddpfPixelFormat = *f;
        IDirectDrawSurface7* s = nullptr;
        dd->CreateSurface(&d, &s, nullptr);
        return s;
    };
    const DDPIXELFORMAT zf{sizeof(DDPIXELFORMAT), DDPF_ZBUFFER, 0, {16}, {0}, {0xFFFF}, {0}, 0};
    const DDPIXELFORMAT tf{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {16}, {0xF800}, {0x07E0}, {0x001F}, 0};
    IDirectDrawSurface7* target = make(kWidth, kHeight, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, nullptr);
    IDirectDrawSurface7* z = make(kWidth, kHeight, DDSCAPS_ZBUFFER, &zf);
    IDirectDrawSurface7* tex = make(kTex, kTex, DDSCAPS_TEXTURE, &tf);
    target->AddAttachedSurface(z);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    tex->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    const std::vector<WORD> pixels = TexturePixels();
    for (int y = 0; y < kTex; ++y)
        std::copy(pixels.begin() + y * kTex, pixels.begin() + (y + 1) * kTex,
                  reinterpret_cast<WORD*>(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch));
    tex->Unlock(nullptr);
    IDirect3DDevice7* dev = nullptr;
    if (d3d->CreateDevice(IID_IDirect3DHALDevice, target, &dev) != DD_OK) {
        state.SkipWithError("no device");
        return;
    }
    dev->SetTexture(0, tex);
    dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, blend);
    dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, linear ? D3DTFN_LINEAR : D3DTFN_POINT);
    std::vector<D3DTLVERTEX> v = Workload(cell);
    // A draw call takes at most 65535 vertices: the frame goes in calls of whole triangles.
    constexpr std::size_t kCall = 65535 / 3 * 3;
    auto frame = [&] {
        bool drawn = dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0) == DD_OK;
        for (std::size_t at = 0; at < v.size(); at += kCall)
            drawn = dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data() + at,
                                       static_cast<DWORD>(std::min(kCall, v.size() - at)), 0) == DD_OK && drawn;
        return drawn;
    };
    // Reading the target back draws what is recorded, as glFinish does for Mesa.
    auto finish = [&] {
        DDSURFACEDESC2 done{};
        done.dwSize = 124;
        if (target->Lock(nullptr, &done, DDLOCK_WAIT, nullptr) == DD_OK) target->Unlock(nullptr);
    };
    if (!frame()) state.SkipWithError("draw call refused");
    else
        for (auto _ : state) {
            frame();
            finish();
        }
    Record(state);
    dev->Release();
    for (auto* s : {tex, z, target}) s->Release();
    d3d->Release();
    dd->Release();
}
BENCHMARK(Ours)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef HAVE_OSMESA
void Mesa(benchmark::State& state) {
    const int cell = static_cast<int>(state.range(0));
    const bool blend = state.range(1) != 0, linear = state.range(2) != 0;
    setenv("LP_NUM_THREADS", std::to_string(BenchThreads()).c_str(), 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
    std::vector<WORD> frame(kWidth * kHeight);
    if (!ctx || !OSMesaMakeCurrent(ctx, frame.data(), GL_UNSIGNED_SHORT_5_6_5, kWidth, kHeight)) {
        state.SkipWithError("no OSMesa context");
        if (ctx) OSMesaDestroyContext(ctx);
        return;
    }
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const std::vector<WORD> pixels = TexturePixels();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTex, kTex, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    if (blend) glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The same vertices as clip coordinates: w = 1 / rhw gives the same perspective.
    struct GlVertex { float u, v; GLubyte r, g, b, a; float x, y, z, w; };
    std::vector<GlVertex> gv;
    for (const D3DTLVERTEX& t : Workload(cell)) {
        const float w = 1.0f / t.rhw;
        gv.push_back({t.tu, t.tv, static_cast<GLubyte>(t.color >> 16), static_cast<GLubyte>(t.color >> 8),
                      static_cast<GLubyte>(t.color), static_cast<GLubyte>(t.color >> 24),
                      (t.sx / (kWidth / 2.0f) - 1.0f) * w, (1.0f - t.sy / (kHeight / 2.0f)) * w, (2.0f * t.sz - 1.0f) * w, w});
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(4, GL_FLOAT, sizeof(GlVertex), &gv[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex), &gv[0].r);
    glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), &gv[0].u);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(gv.size()));
        glFinish();
    }
    Record(state);
    glDeleteTextures(1, &tex);
    OSMesaDestroyContext(ctx);
}
BENCHMARK(Mesa)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Collects the time per frame of each run for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations) g_frameSeconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The machines this runs on are shared: unless told otherwise, each benchmark
    // runs nine times with the runs of all four shuffled together, and the ratio
    // compares medians, so a busy moment weighs on both renderers alike.
    std::vector<char*> args(argv, argv + argc);
    bool repetitions = false;
    for (int i = 1; i < argc; ++i) repetitions = repetitions || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    char nine[] = "--benchmark_repetitions=9", shuffled[] = "--benchmark_enable_random_interleaving=true",
         aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!repetitions) args.insert(args.begin() + 1, {nine, shuffled, aggregates});
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    // A frame of the baked sample cell with twenty characters, through the
    // client and as the rasteriser's own frame of the same triangles.
    RegisterRoomFrameBenchmark(20);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A plain run, or the median of repeated runs.
    auto frame = [](const std::string& prefix) {
        for (const char* suffix : {"/real_time_median", "/real_time"}) {
            const auto it = g_frameSeconds.find(prefix + suffix);
            if (it != g_frameSeconds.end()) return it->second;
        }
        return 0.0;
    };
    for (const char* kind : {"0/0", "1/0", "0/1"})
        for (int cell : kCells) {
            const std::string name = std::to_string(cell) + "/" + kind;
            const double ours = frame("Ours/" + name), mesa = frame("Mesa/" + name);
            const char* what = kind[0] == '1' ? "blended " : kind[2] == '1' ? "bilinear" : "opaque  ";
            if (ours > 0 && mesa > 0)
                std::printf("%s %2d-pixel quads on %d thread(s): Mesa frame time / ours = %.2f\n", what, cell,
                            BenchThreads(), mesa / ours);
        }
    benchmark::Shutdown();
    // Mesa takes its thread count once a process: the comparison on every
    // processor runs in a second process, after the one-thread comparison.
    const unsigned processors = std::thread::hardware_concurrency();
    if (!std::getenv("BRENMOOR_RASTER_THREADS") && processors > 1) {
        std::fflush(stdout);
        setenv("BRENMOOR_RASTER_THREADS", std::to_string(processors).c_str(), 1);
        execv("/proc/self/exe", argv);
        std::perror("the comparison on every processor did not start");
        return 1;
    }
    return 0;
}
