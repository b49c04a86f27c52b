// Full-screen 640 x 480 x 16 copies through the DirectDraw layer: BltFast with
// and without a colour key, and the present of a flip chain, each beside memcpy
// of the same bytes between the same surfaces timed in the same iterations
// (counter "vs_memcpy": the operation's time over memcpy's). BM_Memcpy against
// itself shows the noise. BM_ShowScaled: a frame whose every row changed shown
// into a full-screen window's picture, 640 x 480 enlarged to 1024 x 768 as the
// player's full screen shows it (the rows compared, expanded and scaled).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "../platform/src/shown_frame.h"
#include "platform/ddraw.h"
#include "platform/window.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr size_t kBytes = kWidth * kHeight * 2;

LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

struct Screen {
    Screen() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "BenchBlit";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "BenchBlit", "bench", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr,
                                 nullptr);
        void* out = nullptr;
        DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr);
        dd = static_cast<IDirectDraw7*>(out);
        dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
        dd->SetDisplayMode(kWidth, kHeight, 16, 0, 0);
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        d.dwBackBufferCount = 1;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        dd->CreateSurface(&d, &front, nullptr);
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
        front->GetAttachedSurface(&caps, &back);
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = kWidth;
        d.dwHeight = kHeight;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        dd->CreateSurface(&d, &image, nullptr);
        // Every fourth pixel is the key colour: keyed copies cannot run in long spans.
        DDSURFACEDESC2 l{};
        l.dwSize = 124;
        image->Lock(nullptr, &l, DDLOCK_WAIT, nullptr);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                reinterpret_cast<WORD*>(static_cast<BYTE*>(l.lpSurface) + y * l.lPitch)[x] =
                    x % 4 == 0 ? 0 : static_cast<WORD>(x * 31 + y);
        image->Unlock(nullptr);
        DDCOLORKEY key{0, 0};
        image->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    ~Screen() {
        image->Release();
        back->Release();
        front->Release();
        dd->Release();
        DestroyWindow(window);
    }
    HWND window = nullptr;
    IDirectDraw7* dd = nullptr;
    IDirectDrawSurface7 *front = nullptr, *back = nullptr, *image = nullptr;
};

// The pixels and pitch of a surface, as a lock gives them.
struct Pixels {
    BYTE* bits = nullptr;
    LONG pitch = 0;
};

Pixels PixelsOf(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    if (FAILED(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return {};
    surface->Unlock(nullptr);
    return {static_cast<BYTE*>(d.lpSurface), d.lPitch};
}

// A plain copy of a full screen between two surfaces' memory, row by row.
void CopyRows(const Pixels& to, const Pixels& from) {
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(to.bits + static_cast<size_t>(y) * to.pitch, from.bits + static_cast<size_t>(y) * from.pitch,
                    kWidth * 2);
    benchmark::ClobberMemory();
}

// Each iteration times the operation, then memcpy of the same bytes between
// the same surfaces' memory it works on (where() names them, asked anew each
// time since a flip trades the buffers' memory), so both see the same caches,
// the same machine state and the same number of runs; the reported time is the
// operation's.
template <class Op, class Where>
void Measure(benchmark::State& state, Op op, Where where) {
    using Clock = std::chrono::steady_clock;
    double opSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        op();
        const auto t1 = Clock::now();
        const auto [to, from] = where();
        const auto t2 = Clock::now();
        CopyRows(to, from);
        const auto t3 = Clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        opSeconds += seconds;
        copySeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
    state.counters["vs_memcpy"] = opSeconds / copySeconds;
}

// The image's pixels into the back buffer's: what a full-screen BltFast moves.
auto ImageToBack(Screen& s) {
    return [&s] { return std::pair{PixelsOf(s.back), PixelsOf(s.image)}; };
}

void BM_Memcpy(benchmark::State& state) {
    Screen s;
    const Pixels to = PixelsOf(s.back), from = PixelsOf(s.image);
    Measure(state, [&] { CopyRows(to, from); }, ImageToBack(s));
}

void BM_BltFast(benchmark::State& state) {
    Screen s;
    Measure(state, [&] { s.back->BltFast(0, 0, s.image, nullptr, DDBLTFAST_WAIT); }, ImageToBack(s));
}

void BM_BltFastKeyed(benchmark::State& state) {
    Screen s;
    Measure(state, [&] { s.back->BltFast(0, 0, s.image, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY); },
            ImageToBack(s));
}

// A flip shows the back buffer's pixels: the copy moves them into the front's memory.
void BM_Present(benchmark::State& state) {
    Screen s;
    Measure(state, [&] { s.front->Flip(nullptr, DDFLIP_WAIT); },
            [&s] { return std::pair{PixelsOf(s.front), PixelsOf(s.back)}; });
}

void BM_ShowScaled(benchmark::State& state) {
    using namespace plat::detail;
    constexpr int kShownWidth = 1024, kShownHeight = 768;
    // Two frames that differ in every row, shown in turn.
    std::mt19937 rng(7);
    std::vector<std::uint16_t> frames[2];
    for (auto& f : frames) {
        f.resize(static_cast<std::size_t>(kWidth) * kHeight);
        for (auto& p : f) p = static_cast<std::uint16_t>(rng());
    }
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(kShownWidth) * kShownHeight);
    const ShownRect viewport = FitViewport(kWidth, kHeight, kShownWidth, kShownHeight, true);
    ShownFrame shown;
    int n = 0;
    for (auto _ : state) {
        const auto rects = shown.Show(frames[n++ & 1].data(), kWidth, kHeight, kWidth * 2, plat::PixelFormat::Rgb565,
                                      picture.data(), kShownWidth, kShownHeight, kShownWidth * 4, viewport, false);
        benchmark::DoNotOptimize(rects.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

BENCHMARK(BM_Memcpy)->UseManualTime();
BENCHMARK(BM_BltFast)->UseManualTime();
BENCHMARK(BM_BltFastKeyed)->UseManualTime();
BENCHMARK(BM_Present)->UseManualTime();
BENCHMARK(BM_ShowScaled);

}  // namespace

BENCHMARK_MAIN();
