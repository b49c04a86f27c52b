#pragma once
// A 3D device that draws through Mesa's software OpenGL (OSMesa; llvmpipe with
// LP_NUM_THREADS threads, read once a process when its first context is made)
// into a 5:6:5 colour buffer with a 16-bit depth buffer, so that recorded
// device calls (recording_device.h) can be drawn by both renderers. It takes
// the calls the engine draws with: transformed vertices, the render and texture
// states the software device reads (depth test and write, blending, alpha test,
// colour key, vertex fog, specular, shading, culling, fill mode, filters, mip
// levels, addressing, stage 0's colour and alpha operations), the viewport as a
// scissor, clears and textures of the 16-bit formats (put into Mesa once, on
// first use, with keyed texels as transparent). Every other call goes to the
// real device given; calls it cannot draw are counted in unsupported().

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "forwarding_device.h"

class GlDevice final : public ForwardingDevice {
public:
    GlDevice(IDirect3DDevice7* real, int width, int height);
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;
    bool ok() const { return context_ != nullptr; }
    long unsupported() const { return unsupported_; }

    // Fills the colour and depth buffers from 16-bit images of width x height,
    // rows from the top (the depth in the software device's scale, z * 65535).
    void Load(const std::vector<std::uint16_t>& colour, const std::vector<std::uint16_t>& depth);
    // Waits until everything drawn so far is in the buffers.
    void Finish();
    // The colour buffer, rows from the top.
    std::vector<std::uint16_t> Pixels() const;

    HRESULT BeginScene() override { return DD_OK; }
    HRESULT EndScene() override { return DD_OK; }
    HRESULT SetRenderTarget(IDirectDrawSurface7*, DWORD) override { return Unsupported(); }
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT SetViewport(D3DVIEWPORT7* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT7* viewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count, DWORD flags) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount, WORD* indices,
                                 DWORD indexCount, DWORD flags) override;
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start, DWORD count,
                            DWORD flags) override;
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start,
                                   DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD flags) override;
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override;
    HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;

private:
    struct Context;
    HRESULT Unsupported() {
        ++unsupported_;
        return DDERR_UNSUPPORTED;
    }
    HRESULT Draw(D3DPRIMITIVETYPE type, const D3DTLVERTEX* vertices, DWORD count, const WORD* indices,
                 DWORD indexCount);
    void ApplyState();
    unsigned TextureName(IDirectDrawSurface7* surface, bool keyed);

    std::unique_ptr<Context> context_;
    int width_, height_;
    std::vector<std::uint16_t> colour_;
    DWORD rs_[D3DRENDERSTATE_COUNT] = {};
    DWORD tss_[D3DTSS_COUNT] = {};
    IDirectDrawSurface7* texture_ = nullptr;
    D3DVIEWPORT7 viewport_{};
    bool dirty_ = true;
    std::map<std::pair<IDirectDrawSurface7*, bool>, unsigned> textures_;
    std::vector<float> positions_;  // x, y, z, w and the fog coordinate of each vertex
    std::vector<WORD> kept_;        // indices of the primitives whose vertices exist
    long unsupported_ = 0;
};
