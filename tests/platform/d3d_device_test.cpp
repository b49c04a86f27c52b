// The 3D device's interface: clears inside the viewport, viewport checks,
// vertex buffers and indexed drawing, scenes, texture formats.

#include <cstring>
#include <vector>

#include "d3d_fixture.h"

namespace {

using D3DDevice = D3DFixture;

TEST_F(D3DDevice, ClearStaysInsideTheViewportAndItsRectangles) {
    // This viewport covers columns and rows 8 to 23, since 8 + 16 = 24 is already outside. The
    // checks below sit on both sides of that border.
    D3DVIEWPORT7 vp{8, 8, 16, 16, 0.0f, 1.0f};
    ASSERT_EQ(dev_->SetViewport(&vp), DD_OK);
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 0.5f, 0), DD_OK);
    EXPECT_EQ(Pixel(8, 8), 0xFFFF);
    EXPECT_EQ(Pixel(23, 23), 0xFFFF);
    EXPECT_EQ(Pixel(24, 23), 0);
    EXPECT_EQ(Pixel(7, 8), 0);
    // 0.5 * 65535 = 32767.5, which rounds up to 32768. At (30, 30), outside the viewport, the
    // 65535 from the fixture's clear to 1.0 must survive.
    EXPECT_EQ(Depth(10, 10), 32768);
    EXPECT_EQ(Depth(30, 30), 65535);
    D3DRECT r{0, 0, 12, 12};  // cut to the viewport
    ASSERT_EQ(dev_->Clear(1, &r, D3DCLEAR_TARGET, 0x00FF0000, 0, 0), DD_OK);
    // The rectangle's right and bottom edges are exclusive, so what remains after the cut is 8 to
    // 11 each way. (12, 12) keeps the white of the first clear, and (4, 4) is in the rectangle but
    // not in the viewport, so it stays black.
    EXPECT_EQ(Pixel(11, 11), 0xF800);
    EXPECT_EQ(Pixel(12, 12), 0xFFFF);
    EXPECT_EQ(Pixel(4, 4), 0);
    // A count of 1 with no array of rectangles is refused, while the count of 0 above means the
    // whole viewport.
    EXPECT_EQ(dev_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 0, 0), DDERR_INVALIDPARAMS);
}

TEST_F(D3DDevice, ViewportMustLieOnTheTarget) {
    // Offset plus size may reach 64 but not pass it: 10 + 54 = 64 is accepted and 10 + 55 = 65 is
    // not. An empty width is refused too. In the last case 0xFFFFFFF0 + 0x20 comes to 0x10 in 32
    // bits, so a check on the plain sum would let it through.
    const struct { D3DVIEWPORT7 vp; HRESULT result; } cases[] = {
        {{0, 0, W, H, 0, 1}, DD_OK},
        {{10, 10, 54, 54, 0, 1}, DD_OK},
        {{10, 10, 55, 54, 0, 1}, DDERR_INVALIDPARAMS},
        {{W, 0, 1, 1, 0, 1}, DDERR_INVALIDPARAMS},
        {{0, 0, 0, 10, 0, 1}, DDERR_INVALIDPARAMS},
        {{0xFFFFFFF0u, 0, 0x20, 10, 0, 1}, DDERR_INVALIDPARAMS},  // wraps round
    };
    // Each case is copied because the array is const and SetViewport takes a pointer to a
    // non-const viewport.
    for (auto c : cases) EXPECT_EQ(dev_->SetViewport(&c.vp), c.result) << c.vp.dwX << "," << c.vp.dwWidth;
}

TEST_F(D3DDevice, VertexBuffersLockDrawAndRefuseBadUse) {
    D3DVERTEXBUFFERDESC desc{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_SYSTEMMEMORY, D3DFVF_TLVERTEX, 4};
    IDirect3DVertexBuffer7* vb = nullptr;
    ASSERT_EQ(d3d_->CreateVertexBuffer(&desc, &vb, 0), DD_OK);
    void* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(vb->Lock(DDLOCK_WAIT, &data, &size), DD_OK);
    EXPECT_EQ(size, 4 * sizeof(D3DTLVERTEX));
    D3DTLVERTEX quad[4] = {V(0, 0, 0.5f, ~0u), V(8, 0, 0.5f, ~0u), V(0, 8, 0.5f, ~0u), V(8, 8, 0.5f, ~0u)};
    std::memcpy(data, quad, sizeof quad);
    // The triangles 0, 1, 2 and 1, 3, 2 share the diagonal from vertex 1 to vertex 2 and together
    // fill [0, 8) x [0, 8). Pixel (7, 7) belongs to the second one, so it shows that the later
    // indices are used as well.
    WORD indices[6] = {0, 1, 2, 1, 3, 2};
    // The buffer is still locked here, so the draw must fail. The same call succeeds once Unlock
    // has run.
    EXPECT_EQ(dev_->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, 0, 4, indices, 6, 0), D3DERR_VERTEXBUFFERLOCKED);
    ASSERT_EQ(vb->Unlock(), DD_OK);
    EXPECT_EQ(vb->Unlock(), DDERR_NOTLOCKED);
    ASSERT_EQ(dev_->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, 0, 4, indices, 6, 0), DD_OK);
    EXPECT_NE(Pixel(7, 7), 0);
    EXPECT_EQ(Pixel(8, 8), 0);
    // Starting at vertex 2 and taking 3 would need vertices 2 to 4, but the buffer ends at 3.
    EXPECT_EQ(dev_->DrawPrimitiveVB(D3DPT_TRIANGLELIST, vb, 2, 3, 0), DDERR_INVALIDPARAMS);  // past the end
    // Optimizing comes last because the buffer can no longer be locked afterwards, as the next
    // check shows.
    ASSERT_EQ(vb->Optimize(dev_, 0), DD_OK);
    EXPECT_EQ(vb->Lock(DDLOCK_WAIT, &data, nullptr), D3DERR_VERTEXBUFFEROPTIMIZED);
    vb->Release();
    D3DVERTEXBUFFERDESC bad{sizeof(D3DVERTEXBUFFERDESC), 0, 0, 4};
    EXPECT_EQ(d3d_->CreateVertexBuffer(&bad, &vb, 0), D3DERR_INVALIDVERTEXFORMAT);
}

TEST_F(D3DDevice, IndicesOutOfRangeSkipTheirTriangle) {
    D3DTLVERTEX v[3] = {V(0, 0, 0.5f, ~0u), V(8, 0, 0.5f, ~0u), V(0, 8, 0.5f, ~0u)};
    // Index 200 is far past the three vertices, so the first triple is dropped. The call still
    // returns DD_OK, and the second triple draws.
    WORD indices[6] = {0, 1, 200, 0, 1, 2};
    ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, indices, 6, 0), DD_OK);
    EXPECT_NE(Pixel(1, 1), 0);
    // Long index lists (read eight at a time): out-of-range indices, some at or
    // past 0x8000, are left out of the vertices the call keeps, whose first
    // is then the least index in range.
    const struct {
        // Just one triple in each list has all its indices below 12, and it names vertices 9, 10
        // and 11 in some order. Index 12 is one past the last vertex, so it tests the exact limit.
        // The least index in range is 1 in the first list and 9 in the other two.
        const char* what;
        std::vector<WORD> indices;
    } lists[] = {
        {"the triangle's vertices last", {200, 40000, 0xFFFF, 9, 10, 11, 7, 0x8000, 1, 11, 9, 0x7FFF}},
        {"in the tail past the last eight", {200, 40000, 0xFFFF, 0x8000, 0x8001, 0xFFFE, 300, 12, 12, 10, 9, 11}},
        {"in range at both ends of the eight", {9, 0x8000, 10, 40000, 12, 0xFFFF, 11, 9, 10, 12, 12, 12}},
    };
    float x = 40;  // each list's triangle stands apart, so that a vertex of the last call shows
    for (const auto& list : lists) {
        SCOPED_TRACE(list.what);
        // Vertices 0 to 8 lie on the top row (drawing nothing), 9 to 11 are a triangle from column x.
        D3DTLVERTEX many[12];
        // These are red so that a triangle wrongly built from them could not pass the check for
        // white.
        for (int i = 0; i < 9; ++i) many[i] = V(static_cast<float>(i), 0, 0.5f, 0x00FF0000u);
        many[9] = V(x, 0, 0.5f, ~0u), many[10] = V(x + 8, 0, 0.5f, ~0u), many[11] = V(x, 8, 0.5f, ~0u);
        ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DD_OK);
        ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, many, 12, const_cast<WORD*>(list.indices.data()),
                                             static_cast<DWORD>(list.indices.size()), 0),
                  DD_OK);
        // The triangle covers points where the column offset plus the row is below 8: 0 + 6 is
        // inside, and 7 + 6 = 13 is past the slanted edge.
        EXPECT_EQ(Pixel(static_cast<int>(x), 6), 0xFFFF);  // near the corner that vertex 11 makes
        EXPECT_EQ(Pixel(static_cast<int>(x) + 7, 6), 0);
        // The triangles are 8 wide and start at columns 40, 30 and 20, so they never overlap.
        x -= 10;
    }
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0x7, v, 3, 0), D3DERR_INVALIDVERTEXFORMAT);
    EXPECT_EQ(dev_->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(9), D3DFVF_TLVERTEX, v, 3, 0), D3DERR_INVALIDPRIMITIVETYPE);
}

TEST_F(D3DDevice, NestedScenesAndDrawingOutsideAScene) {
    EXPECT_EQ(dev_->BeginScene(), DD_OK);
    EXPECT_EQ(dev_->BeginScene(), DD_OK);
    EXPECT_EQ(dev_->EndScene(), DD_OK);
    EXPECT_EQ(dev_->EndScene(), DD_OK);
    // This is one EndScene more than there were BeginScene calls, and it still returns DD_OK. The
    // quad below is then drawn with no scene open.
    EXPECT_EQ(dev_->EndScene(), DD_OK);
    ASSERT_EQ(Quad(0, 0, 4, 4, 0.5f, 0xFFFFFF), DD_OK);
    EXPECT_EQ(Pixel(1, 1), 0xFFFF);
}

TEST_F(D3DDevice, StatesAndTexturesReadBack) {
    DWORD value = 0;
    ASSERT_EQ(dev_->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x123456), DD_OK);
    ASSERT_EQ(dev_->GetRenderState(D3DRENDERSTATE_FOGCOLOR, &value), DD_OK);
    EXPECT_EQ(value, 0x123456u);
    EXPECT_EQ(dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), DDERR_INVALIDPARAMS);
    IDirectDrawSurface7* tex = MakeTexture(2, 2, std::vector<WORD>(4, 0));
    ASSERT_EQ(dev_->SetTexture(0, tex), DD_OK);
    IDirectDrawSurface7* bound = nullptr;
    ASSERT_EQ(dev_->GetTexture(0, &bound), DD_OK);
    EXPECT_EQ(bound, tex);
    // GetTexture hands out a reference of its own, released here. The one from MakeTexture is
    // released by the fixture's TearDown.
    bound->Release();
    std::vector<DWORD> bits;
    // The lambda captures nothing, so it converts to a plain callback pointer, and the vector has
    // to travel through the context argument.
    dev_->EnumTextureFormats([](DDPIXELFORMAT* f, LPVOID ctx) -> HRESULT {
        static_cast<std::vector<DWORD>*>(ctx)->push_back(f->dwRGBBitCount);
        return D3DENUMRET_OK;
    }, &bits);
    ASSERT_FALSE(bits.empty());
    EXPECT_EQ(bits[0], 16u);  // 5:6:5 first
}

}  // namespace
