/*
 * Builds a fresh DirectDraw object, target, Z-buffer and device before each test and releases them
 * after it. Tests draw through dev_ or Quad, then check the outcome with Pixel and Depth, which
 * copy a whole surface out through Read. Textures go from MakeSurface through Write, and are kept
 * in textures_ until TearDown. The setup steps depend on each other: each interface is obtained
 * from an earlier one, and the Z-buffer is attached to the target before the device is created on
 * it.
 */
#pragma once
// A software 3D device on a small off-screen 5:6:5 target with an attached
// 16-bit Z-buffer, and helpers that read pixels back and draw screen quads.

#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d.h"
#include "platform/ddraw.h"

// A derived fixture can change the environment first and then call this SetUp, as Raster555 does
// to get a 5:5:5 target.
class D3DFixture : public ::testing::Test {
protected:
    static constexpr int W = 64, H = 64;

    void SetUp() override {
        plat::InstallSoftwareDevice();
        void* out = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DD_OK);
        dd_ = static_cast<IDirectDraw7*>(out);
        ASSERT_EQ(dd_->QueryInterface(IID_IDirect3D7, &out), DD_OK);
        d3d_ = static_cast<IDirect3D7*>(out);
        target_ = MakeSurface(W, H, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, nullptr);
        // In a depth format these slots hold 16 bits of depth, no stencil bits and a Z mask of
        // 0xFFFF.
        DDPIXELFORMAT z{sizeof(DDPIXELFORMAT), DDPF_ZBUFFER, 0, {16}, {0}, {0xFFFF}, {0}, 0};
        zbuffer_ = MakeSurface(W, H, DDSCAPS_ZBUFFER, &z);
        ASSERT_EQ(target_->AddAttachedSurface(zbuffer_), DD_OK);
        ASSERT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, target_, &dev_), DD_OK);
        // With culling off, triangles draw whatever their winding. With lighting off,
        // untransformed vertices keep their own colours. Tests of culling set their own mode.
        dev_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev_->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        // Alpha comes from the second argument, by default the diffuse colour at stage 0, and not
        // from the texture.
        dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DD_OK);
    }
    // A failed ASSERT leaves SetUp early, yet TearDown still runs, so each pointer may still be
    // null.
    void TearDown() override {
        for (IDirectDrawSurface7* s : textures_) s->Release();
        if (dev_) dev_->Release();
        if (zbuffer_) zbuffer_->Release();
        if (target_) target_->Release();
        if (d3d_) d3d_->Release();
        if (dd_) dd_->Release();
    }

    // The flags tell CreateSurface which fields count, so a null format or a mip count of 0 leaves
    // its flag out. EXPECT is used because ASSERT cannot return from a function with a result; on
    // failure the caller may get null.
    IDirectDrawSurface7* MakeSurface(int w, int h, DWORD caps, const DDPIXELFORMAT* format, DWORD mipLevels = 0) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0) |
                    (mipLevels ? DDSD_MIPMAPCOUNT : 0);
        d.dwWidth = static_cast<DWORD>(w);
        d.dwHeight = static_cast<DWORD>(h);
        d.dwMipMapCount = mipLevels;
        d.ddsCaps.dwCaps = caps;
        if (format) d.ddpfPixelFormat = *format;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }

    // A 5:6:5 texture filled row by row from the given pixels (levels: a mip chain,
    // each following level filled with the next colour of levelColours).
    IDirectDrawSurface7* MakeTexture(int w, int h, const std::vector<WORD>& pixels,
                                     const std::vector<WORD>& levelColours = {}) {
        DDPIXELFORMAT f{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {16}, {0xF800}, {0x07E0}, {0x001F}, 0};
        // levelColours leaves out the top level, hence the + 1: four colours under a 16 x 16
        // texture make five levels, 16, 8, 4, 2 and 1 wide.
        const DWORD levels = levelColours.empty() ? 0 : static_cast<DWORD>(levelColours.size() + 1);
        IDirectDrawSurface7* t = MakeSurface(
            w, h, DDSCAPS_TEXTURE | (levels ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0), &f, levels);
        if (!t) return nullptr;
        // Recorded before it is filled, so TearDown releases it even if a later step fails.
        textures_.push_back(t);
        Write(t, pixels);
        IDirectDrawSurface7* level = t;
        for (WORD c : levelColours) {
            // The next smaller level is attached to the current one, so the chain is walked one
            // step at a time.
            DDSCAPS2 caps{DDSCAPS_MIPMAP, 0, 0, 0};
            IDirectDrawSurface7* next = nullptr;
            EXPECT_EQ(level->GetAttachedSurface(&caps, &next), DD_OK);
            if (!next) break;
            DDSURFACEDESC2 d{};
            d.dwSize = 124;
            next->GetSurfaceDesc(&d);
            Write(next, std::vector<WORD>(d.dwWidth * d.dwHeight, c));
            // This gives back only the reference from GetAttachedSurface. The level can still be
            // used in the next round because the chain, held through its top surface, keeps it
            // alive.
            next->Release();
            level = next;
        }
        return t;
    }

    // The vector must hold at least width * height pixels, as it is indexed without a check. A
    // failed lock leaves this function but not its caller.
    static void Write(IDirectDrawSurface7* s, const std::vector<WORD>& pixels) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        // lPitch counts bytes and may be larger than the width needs, so the row is found in bytes
        // first and the column in WORDs after the cast.
        for (DWORD y = 0; y < d.dwHeight; ++y)
            for (DWORD x = 0; x < d.dwWidth; ++x)
                reinterpret_cast<WORD*>(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch)[x] =
                    pixels[y * d.dwWidth + x];
        s->Unlock(nullptr);
    }

    // The copy has no padding between rows, so pixel (x, y) is at y * width + x.
    static std::vector<WORD> Read(IDirectDrawSurface7* s) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        std::vector<WORD> out(d.dwWidth * d.dwHeight);
        for (DWORD y = 0; y < d.dwHeight; ++y)
            for (DWORD x = 0; x < d.dwWidth; ++x)
                out[y * d.dwWidth + x] = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch)[x];
        s->Unlock(nullptr);
        return out;
    }

    // Each call locks and copies the whole surface, so a loop over many pixels does better to call
    // Read once. Coordinates must lie inside the target, as nothing checks them.
    WORD Pixel(int x, int y) { return Read(target_)[static_cast<std::size_t>(y * W + x)]; }
    WORD Depth(int x, int y) { return Read(zbuffer_)[static_cast<std::size_t>(y * W + x)]; }

    // The arguments are not in the order of the struct: colour comes before u, v and rhw. The
    // default specular colour is black with alpha 255, which adds no light and, with vertex fog
    // on, means no fog.
    static D3DTLVERTEX V(float x, float y, float z, D3DCOLOR c, float u = 0, float v = 0, float rhw = 1.0f,
                         D3DCOLOR spec = 0xFF000000) {
        return {x, y, z, rhw, c, spec, u, v};
    }

    // An axis-aligned screen rectangle [x0, x1) x [y0, y1) as a two-triangle strip.
    HRESULT Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR c, D3DCOLOR spec = 0xFF000000) {
        // Texture coordinates run from 0 to 1 across the rectangle, and rhw is 1 at all corners,
        // so they vary evenly over the screen.
        D3DTLVERTEX v[4] = {V(x0, y0, z, c, 0, 0, 1, spec), V(x1, y0, z, c, 1, 0, 1, spec),
                            V(x0, y1, z, c, 0, 1, 1, spec), V(x1, y1, z, c, 1, 1, 1, spec)};
        return dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
    }

    // The low bits are dropped, not rounded: (255, 0, 255) gives 31 << 11 | 31 = 0xF81F.
    static WORD Rgb565(int r, int g, int b) { return static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

    IDirectDraw7* dd_ = nullptr;
    IDirect3D7* d3d_ = nullptr;
    IDirectDrawSurface7* target_ = nullptr;
    IDirectDrawSurface7* zbuffer_ = nullptr;
    IDirect3DDevice7* dev_ = nullptr;
    // Holds one reference for each texture made, so tests must not release the pointer MakeTexture
    // returns.
    std::vector<IDirectDrawSurface7*> textures_;
};
