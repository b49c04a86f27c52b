// Frames of a room with a crowd of animated skinned characters loaded from QLN
// files, updated and drawn by the world's passes on the software 3D device.
// The device is wrapped so that the time spent drawing (the rasteriser) is
// counted apart from the engine's own work (updates, skinning, lighting,
// culling and state changes).

#include <benchmark/benchmark.h>

#include <chrono>

#include "Orvane/Video3D.h"
#include "platform/clock.h"
#include "forwarding_device.h"
#include "platform/d3d.h"
#include "platform/testing.h"
#include "qln_scene.h"

namespace {

using Clock = std::chrono::steady_clock;

// Forwards every call to the real device and times the clears and draws.
class TimedDevice final : public ForwardingDevice {
public:
    explicit TimedDevice(IDirect3DDevice7* d) : ForwardingDevice(d) {}
    double drawSeconds = 0;

    HRESULT Clear(DWORD n, D3DRECT* r, DWORD f, D3DCOLOR c, float z, DWORD s) override {
        return Timed([&] { return d_->Clear(n, r, f, c, z, s); });
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, DWORD f, LPVOID v, DWORD n, DWORD fl) override {
        return Timed([&] { return d_->DrawPrimitive(t, f, v, n, fl); });
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, DWORD f, LPVOID v, DWORD vn, WORD* i, DWORD in, DWORD fl) override {
        return Timed([&] { return d_->DrawIndexedPrimitive(t, f, v, vn, i, in, fl); });
    }
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE t, IDirect3DVertexBuffer7* b, DWORD s, DWORD n, DWORD f) override {
        return Timed([&] { return d_->DrawPrimitiveVB(t, b, s, n, f); });
    }
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE t, IDirect3DVertexBuffer7* b, DWORD s, DWORD vn, WORD* i, DWORD in,
                                   DWORD f) override {
        return Timed([&] { return d_->DrawIndexedPrimitiveVB(t, b, s, vn, i, in, f); });
    }

private:
    template <class F>
    HRESULT Timed(F call) {
        const auto start = Clock::now();
        const HRESULT r = call();
        drawSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        return r;
    }
};

// One frame of 33 ms per iteration; reports frames per second (wall clock) and the share
// of each frame spent in the rasteriser and in the engine.
void BM_SceneFrame(benchmark::State& state) {
    plat::SetTestClock(1000);
    {
        QlnScene scene(static_cast<int>(state.range(0)));
        if (!scene.ok()) {
            state.SkipWithError("scene not loaded");
        } else {
            TimedDevice timed(D3DDevice);
            IDirect3DDevice7* real = D3DDevice;
            D3DDevice = &timed;
            double total = 0;
            for (auto _ : state) {
                const auto start = Clock::now();
                scene.Frame(33);
                total += std::chrono::duration<double>(Clock::now() - start).count();
            }
            D3DDevice = real;
            const double frames = static_cast<double>(state.iterations());
            state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
            state.counters["raster_ms"] = timed.drawSeconds * 1000.0 / frames;
            state.counters["engine_ms"] = (total - timed.drawSeconds) * 1000.0 / frames;
        }
    }
    plat::UseRealClock();
}

}  // namespace

// In wall-clock time: "fps" is a rate, and a rate over CPU time would leave out
// any time the frame spends waiting.
BENCHMARK(BM_SceneFrame)->Arg(1)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
