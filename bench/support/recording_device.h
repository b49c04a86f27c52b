#pragma once
// A 3D device that forwards every call to a real one and, while recording,
// keeps the calls that decide what is drawn (scenes, clears, viewports, render
// and texture states, textures and the draws with copies of their vertices and
// indices) to be replayed later, into the same device or another. Recording
// starts with the real device's state at that moment (every render and texture
// state, the texture and the viewport), so a replay into a fresh device draws
// what the recorded calls drew.

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "forwarding_device.h"

class RecordingDevice final : public ForwardingDevice {
public:
    using Command = std::function<void(IDirect3DDevice7*)>;
    explicit RecordingDevice(IDirect3DDevice7* d) : ForwardingDevice(d) {}
    std::vector<Command> commands;
    long triangles = 0;

    // Starts recording: first the real device's current state, then the calls.
    void Start() {
        recording_ = true;
        for (DWORD s = 0; s < D3DRENDERSTATE_COUNT; ++s) {
            DWORD v = 0;
            if (SUCCEEDED(d_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &v)))
                Keep([s, v](IDirect3DDevice7* d) { d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s), v); });
        }
        for (DWORD s = 0; s < D3DTSS_COUNT; ++s) {
            DWORD v = 0;
            if (SUCCEEDED(d_->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(s), &v)))
                Keep([s, v](IDirect3DDevice7* d) { d->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(s), v); });
        }
        IDirectDrawSurface7* texture = nullptr;
        if (SUCCEEDED(d_->GetTexture(0, &texture))) {
            Keep([texture](IDirect3DDevice7* d) { d->SetTexture(0, texture); });
            if (texture) texture->Release();  // the engine keeps its textures
        }
        D3DVIEWPORT7 viewport{};
        if (SUCCEEDED(d_->GetViewport(&viewport)))
            Keep([viewport](IDirect3DDevice7* d) mutable { d->SetViewport(&viewport); });
    }
    void Stop() { recording_ = false; }

    // The recorded calls, into `to` (the real device when null).
    void Replay(IDirect3DDevice7* to = nullptr) {
        for (const Command& c : commands) c(to ? to : d_);
    }

    HRESULT BeginScene() override {
        Keep([](IDirect3DDevice7* d) { d->BeginScene(); });
        return d_->BeginScene();
    }
    HRESULT EndScene() override {
        Keep([](IDirect3DDevice7* d) { d->EndScene(); });
        return d_->EndScene();
    }
    HRESULT Clear(DWORD n, D3DRECT* r, DWORD f, D3DCOLOR c, float z, DWORD s) override {
        std::vector<D3DRECT> rects(r ? r : nullptr, r ? r + n : nullptr);
        Keep([rects, n, f, c, z, s](IDirect3DDevice7* d) {
            d->Clear(n, rects.empty() ? nullptr : const_cast<D3DRECT*>(rects.data()), f, c, z, s);
        });
        return d_->Clear(n, r, f, c, z, s);
    }
    HRESULT SetViewport(D3DVIEWPORT7* v) override {
        if (v) Keep([copy = *v](IDirect3DDevice7* d) mutable { d->SetViewport(&copy); });
        return d_->SetViewport(v);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        Keep([s, v](IDirect3DDevice7* d) { d->SetRenderState(s, v); });
        return d_->SetRenderState(s, v);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, DWORD f, LPVOID v, DWORD n, DWORD fl) override {
        if (recording_) {
            Count(t, n);
            auto copy = Vertices(f, v, n);
            Keep([t, f, copy, n, fl](IDirect3DDevice7* d) { d->DrawPrimitive(t, f, copy->data(), n, fl); });
        }
        return d_->DrawPrimitive(t, f, v, n, fl);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, DWORD f, LPVOID v, DWORD vn, WORD* i, DWORD in, DWORD fl) override {
        if (recording_) {
            Count(t, in);
            auto copy = Vertices(f, v, vn);
            auto indices = std::make_shared<std::vector<WORD>>(i, i + in);
            Keep([t, f, copy, vn, indices, in, fl](IDirect3DDevice7* d) {
                d->DrawIndexedPrimitive(t, f, copy->data(), vn, indices->data(), in, fl);
            });
        }
        return d_->DrawIndexedPrimitive(t, f, v, vn, i, in, fl);
    }
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE t, IDirect3DVertexBuffer7* b, DWORD s, DWORD n, DWORD f) override {
        if (recording_) {
            Count(t, n);
            Keep([t, b, s, n, f](IDirect3DDevice7* d) { d->DrawPrimitiveVB(t, b, s, n, f); });
        }
        return d_->DrawPrimitiveVB(t, b, s, n, f);
    }
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE t, IDirect3DVertexBuffer7* b, DWORD s, DWORD vn, WORD* i, DWORD in,
                                   DWORD f) override {
        if (recording_) {
            Count(t, in);
            auto indices = std::make_shared<std::vector<WORD>>(i, i + in);
            Keep([t, b, s, vn, indices, in, f](IDirect3DDevice7* d) {
                d->DrawIndexedPrimitiveVB(t, b, s, vn, indices->data(), in, f);
            });
        }
        return d_->DrawIndexedPrimitiveVB(t, b, s, vn, i, in, f);
    }
    HRESULT SetTexture(DWORD s, IDirectDrawSurface7* t) override {
        Keep([s, t](IDirect3DDevice7* d) { d->SetTexture(s, t); });
        return d_->SetTexture(s, t);
    }
    HRESULT SetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t, DWORD v) override {
        Keep([s, t, v](IDirect3DDevice7* d) { d->SetTextureStageState(s, t, v); });
        return d_->SetTextureStageState(s, t, v);
    }

private:
    void Keep(Command c) {
        if (recording_) commands.push_back(std::move(c));
    }
    void Count(D3DPRIMITIVETYPE t, DWORD n) {
        if (t == D3DPT_TRIANGLELIST) triangles += n / 3;
        else if ((t == D3DPT_TRIANGLESTRIP || t == D3DPT_TRIANGLEFAN) && n >= 3) triangles += n - 2;
    }
    // The engine draws transformed vertices only; any other format ends the benchmark.
    static std::shared_ptr<std::vector<D3DTLVERTEX>> Vertices(DWORD fvf, LPVOID v, DWORD n) {
        if (fvf != D3DFVF_TLVERTEX) std::abort();
        const auto* first = static_cast<const D3DTLVERTEX*>(v);
        return std::make_shared<std::vector<D3DTLVERTEX>>(first, first + n);
    }

    bool recording_ = false;
};
