// The software rasteriser checked against the definition of each state: fill
// rule on shared edges, depth test and write, blend factors, colour key,
// perspective-correct texturing, vertex fog, shading, culling and clipping.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "d3d_fixture.h"
#include "platform/testing.h"

namespace {

using Raster = D3DFixture;

int Red(WORD p) { return ((p >> 11) & 31) * 255 / 31; }
int Green(WORD p) { return ((p >> 5) & 63) * 255 / 63; }
int Blue(WORD p) { return (p & 31) * 255 / 31; }

TEST_F(Raster, JitteredMeshCoversEveryPixelExactlyOnce) {
    // Additive blending counts how often a pixel is drawn: each pass adds one
    // step of the 5-bit blue channel.
    dev_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    dev_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    dev_->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    constexpr int N = 7;
    float px[N + 1][N + 1], py[N + 1][N + 1];
    std::srand(5);
    for (int j = 0; j <= N; ++j)
        for (int i = 0; i <= N; ++i) {
            auto jitter = [](bool border) { return border ? 0.0f : (std::rand() % 1000) / 1000.0f * 4.0f - 2.0f; };
            px[j][i] = i * float(W) / N + jitter(i == 0 || i == N);
            py[j][i] = j * float(H) / N + jitter(j == 0 || j == N);
        }
    const D3DCOLOR one = 0x00000008;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) {
            D3DTLVERTEX a = V(px[j][i], py[j][i], 0.5f, one), b = V(px[j][i + 1], py[j][i + 1], 0.5f, one);
            D3DTLVERTEX c = V(px[j + 1][i], py[j + 1][i], 0.5f, one), d = V(px[j + 1][i + 1], py[j + 1][i + 1], 0.5f, one);
            // Alternate the diagonal and the winding so that every kind of shared edge occurs.
            D3DTLVERTEX tris[6] = {a, b, d, a, d, c};
            if ((i + j) & 1) {
                D3DTLVERTEX t2[6] = {a, b, c, b, c, d};
                std::copy(t2, t2 + 6, tris);
            }
            ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tris, 6, 0), DD_OK);
        }
    // A fan of thin triangles around one off-grid point drawn over it.
    const std::vector<WORD> pixels = Read(target_);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) wrong += pixels[y * W + x] != 1;
    EXPECT_EQ(wrong, 0);
}

TEST_F(Raster, FanAroundAPointSharesEdgesExactly) {
    dev_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    dev_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    // A closed fan around (31.3, 30.7) out to the target's corners and edge midpoints.
    std::vector<D3DTLVERTEX> fan = {V(31.3f, 30.7f, 0.5f, 8)};
    const float ring[][2] = {{0, 0}, {17.25f, 0}, {64, 0}, {64, 40.5f}, {64, 64}, {13.6f, 64}, {0, 64}, {0, 23.1f}, {0, 0}};
    for (const auto& p : ring) fan.push_back(V(p[0], p[1], 0.5f, 8));
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, fan.data(), static_cast<DWORD>(fan.size()), 0), DD_OK);
    const std::vector<WORD> pixels = Read(target_);
    int wrong = 0;
    for (WORD p : pixels) wrong += p != 1;
    EXPECT_EQ(wrong, 0);
}

TEST_F(Raster, TopLeftRuleOnAPixelAlignedQuad) {
    // [2, 6) x [3, 5): pixel centres on the left and top edges are in, right and bottom out.
    ASSERT_EQ(Quad(2, 3, 6, 5, 0.5f, 0xFFFFFF), DD_OK);
    const std::vector<WORD> p = Read(target_);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(p[y * W + x] != 0, x >= 2 && x < 6 && y >= 3 && y < 5) << x << "," << y;
}

TEST_F(Raster, DepthTestAndWrite) {
    const WORD red = 0xF800, green = 0x07E0;
    const struct {
        DWORD func;
        BOOL write;
        float z;
        WORD colour;
        WORD depth;
    } cases[] = {
        {D3DCMP_LESSEQUAL, TRUE, 0.75f, red, 16384},    // behind: hidden
        {D3DCMP_LESSEQUAL, TRUE, 0.25f, green, 16384},  // equal depth passes LESSEQUAL
        {D3DCMP_LESSEQUAL, TRUE, 0.125f, green, 8192},  // in front: drawn and written
        {D3DCMP_ALWAYS, TRUE, 0.75f, green, 49151},
        {D3DCMP_ALWAYS, FALSE, 0.75f, green, 16384},    // drawn, depth kept
        {D3DCMP_LESS, TRUE, 0.25f, red, 16384},
    };
    for (const auto& c : cases) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        dev_->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        dev_->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        ASSERT_EQ(Quad(0, 0, 8, 8, 0.25f, 0xFF0000), DD_OK);
        const WORD first = Depth(4, 4);
        EXPECT_EQ(first, 16384);  // 0.25 * 65535, rounded
        dev_->SetRenderState(D3DRENDERSTATE_ZFUNC, c.func);
        dev_->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, c.write);
        ASSERT_EQ(Quad(0, 0, 8, 8, c.z, 0x00FF00), DD_OK);
        EXPECT_EQ(Pixel(4, 4), c.colour) << c.func << " " << c.z;
        EXPECT_EQ(Depth(4, 4), c.depth) << c.func << " " << c.z;
    }
}

TEST_F(Raster, DepthDisabledDrawsOverEverything) {
    dev_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
    dev_->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    ASSERT_EQ(Quad(0, 0, 4, 4, 0.9f, 0xFFFFFF), DD_OK);
    EXPECT_EQ(Pixel(1, 1), 0xFFFF);
    EXPECT_EQ(Depth(1, 1), 0);
}

TEST_F(Raster, BlendModesOfTheEngineTable) {
    // Source colour (r, g, b) with alpha 0x80 over a destination; expected per channel
    // src * srcFactor + dest * destFactor, on the 8-bit values the 5:6:5 pixels hold.
    const int sa = 128;
    const int src[3] = {200, 100, 48}, dst[3] = {80, 160, 240};
    const struct {
        DWORD srcBlend, destBlend;
        double (*expect)(int s, int d);
    } cases[] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO, [](int s, int) { return double(s); }},
        {D3DBLEND_ONE, D3DBLEND_ONE, [](int s, int d) { return std::min(255.0, double(s + d)); }},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, [](int s, int d) { return std::min(255.0, s * 128 / 255.0 + d); }},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, [](int s, int d) { return s * 128 / 255.0 + d * 127 / 255.0; }},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, [](int s, int d) { return d * s / 255.0; }},
    };
    for (const auto& c : cases) {
        dev_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        dev_->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
        ASSERT_EQ(Quad(0, 0, 4, 4, 0.5f, D3DRGBA(dst[0], dst[1], dst[2], 255)), DD_OK);
        const WORD before = Pixel(1, 1);
        const int d8[3] = {Red(before), Green(before), Blue(before)};
        dev_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        dev_->SetRenderState(D3DRENDERSTATE_SRCBLEND, c.srcBlend);
        dev_->SetRenderState(D3DRENDERSTATE_DESTBLEND, c.destBlend);
        ASSERT_EQ(Quad(0, 0, 4, 4, 0.5f, D3DRGBA(src[0], src[1], src[2], sa)), DD_OK);
        const WORD after = Pixel(1, 1);
        const int got[3] = {Red(after), Green(after), Blue(after)};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.expect(src[k], d8[k]), k == 1 ? 5 : 9) << c.srcBlend << "/" << c.destBlend << " ch " << k;
    }
}

TEST_F(Raster, ColourKeyedTexelsAreNotDrawn) {
    const WORD key = Rgb565(255, 0, 255), white = 0xFFFF;
    IDirectDrawSurface7* tex = MakeTexture(2, 2, {key, white, white, key});
    DDCOLORKEY ck{key, key};
    ASSERT_EQ(tex->SetColorKey(DDCKEY_SRCBLT, &ck), DD_OK);
    dev_->SetTexture(0, tex);
    for (BOOL keyed : {TRUE, FALSE}) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FF, 1.0f, 0);
        dev_->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, keyed);
        ASSERT_EQ(Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF), DD_OK);
        EXPECT_EQ(Pixel(1, 1), keyed ? Rgb565(0, 0, 255) : key);  // top-left texel is the key
        EXPECT_EQ(Pixel(6, 1), white);
        EXPECT_EQ(Pixel(6, 6), keyed ? Rgb565(0, 0, 255) : key);
    }
}

TEST_F(Raster, TextureIsModulatedByTheDiffuseColour) {
    IDirectDrawSurface7* tex = MakeTexture(1, 1, {Rgb565(255, 255, 255)});
    dev_->SetTexture(0, tex);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    ASSERT_EQ(Quad(0, 0, 4, 4, 0.5f, 0xFF00FF00), DD_OK);
    EXPECT_EQ(Pixel(1, 1), Rgb565(0, 255, 0));
    dev_->SetTexture(0, nullptr);  // without a texture the diffuse colour shows
    ASSERT_EQ(Quad(0, 0, 4, 4, 0.5f, 0xFFFF0000), DD_OK);
    EXPECT_EQ(Pixel(1, 1), Rgb565(255, 0, 0));
}

TEST_F(Raster, TextureCoordinatesFollowThePerspective) {
    // Left half of the texture red, right half green; the quad's right edge is four
    // times as far (rhw 0.25), so u = 0.5 falls at 80 % of the width, not at 50 %.
    const WORD red = Rgb565(255, 0, 0), green = Rgb565(0, 255, 0);
    IDirectDrawSurface7* tex = MakeTexture(2, 1, {red, green});
    dev_->SetTexture(0, tex);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    const struct { BOOL perspective; int boundary; } cases[] = {{TRUE, 48}, {FALSE, 30}};
    for (const auto& c : cases) {
        dev_->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, c.perspective);
        D3DTLVERTEX v[4] = {V(0, 0, 0.1f, ~0u, 0, 0, 1.0f), V(60, 0, 0.4f, ~0u, 1, 0, 0.25f),
                            V(0, 8, 0.1f, ~0u, 0, 1, 1.0f), V(60, 8, 0.4f, ~0u, 1, 1, 0.25f)};
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0), DD_OK);
        EXPECT_EQ(Pixel(c.boundary - 1, 4), red) << c.perspective;
        EXPECT_EQ(Pixel(c.boundary + 1, 4), green) << c.perspective;
    }
}

TEST_F(Raster, VertexFogFromTheSpecularAlpha) {
    dev_->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    dev_->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x0000FF);
    const struct { DWORD fog; WORD expect; } cases[] = {
        {255, Rgb565(255, 0, 0)},  // no fog
        {0, Rgb565(0, 0, 255)},    // all fog
        {128, 0},                  // half way: checked by channels below
    };
    for (const auto& c : cases) {
        dev_->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
        ASSERT_EQ(Quad(0, 0, 4, 4, 0.5f, 0xFFFF0000, c.fog << 24), DD_OK);
        const WORD p = Pixel(1, 1);
        if (c.expect) {
            EXPECT_EQ(p, c.expect) << c.fog;
        } else {
            EXPECT_NEAR(Red(p), 128, 9);
            EXPECT_NEAR(Blue(p), 127, 9);
        }
    }
    dev_->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
    ASSERT_EQ(Quad(0, 0, 4, 4, 0.5f, 0xFFFF0000, 0), DD_OK);
    EXPECT_EQ(Pixel(1, 1), Rgb565(255, 0, 0));
}

TEST_F(Raster, FlatShadingTakesTheFirstVertexColour) {
    D3DTLVERTEX v[3] = {V(0, 0, 0.5f, 0xFF0000), V(40, 0, 0.5f, 0x00FF00), V(0, 40, 0.5f, 0x0000FF)};
    dev_->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), DD_OK);
    EXPECT_EQ(Pixel(2, 2), 0xF800);
    EXPECT_EQ(Pixel(30, 5), 0xF800);
    dev_->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), DD_OK);
    EXPECT_GT(Green(Pixel(30, 5)), 150);  // near the green vertex
    EXPECT_GT(Blue(Pixel(5, 30)), 150);
}

TEST_F(Raster, CullModes) {
    D3DTLVERTEX cw[3] = {V(0, 0, 0.5f, ~0u), V(8, 0, 0.5f, ~0u), V(0, 8, 0.5f, ~0u)};  // clockwise on screen
    D3DTLVERTEX ccw[3] = {cw[0], cw[2], cw[1]};
    const struct { DWORD cull; bool cwDrawn, ccwDrawn; } cases[] = {
        {D3DCULL_NONE, true, true}, {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}};
    for (const auto& c : cases) {
        dev_->SetRenderState(D3DRENDERSTATE_CULLMODE, c.cull);
        for (auto [tri, drawn] : {std::pair{cw, c.cwDrawn}, std::pair{ccw, c.ccwDrawn}}) {
            dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), DD_OK);
            EXPECT_EQ(Pixel(1, 1) != 0, drawn) << c.cull;
        }
    }
}

TEST_F(Raster, ViewportClipsAndHugeCoordinatesAreSafe) {
    D3DVIEWPORT7 vp{10, 20, 30, 15, 0.0f, 1.0f};
    ASSERT_EQ(dev_->SetViewport(&vp), DD_OK);
    D3DTLVERTEX v[3] = {V(-1.0e7f, -1.0e7f, 0.5f, ~0u), V(1.0e7f, -1.0e6f, 0.5f, ~0u), V(0.0f, 1.0e7f, 0.5f, ~0u)};
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), DD_OK);
    const std::vector<WORD> p = Read(target_);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(p[y * W + x] != 0, x >= 10 && x < 40 && y >= 20 && y < 35) << x << "," << y;
    // Non-finite coordinates draw nothing.
    const float nan = std::nanf("");
    D3DTLVERTEX bad[3] = {V(nan, 0, 0.5f, ~0u), V(30, 30, 0.5f, ~0u), V(0, 30, 0.5f, ~0u)};
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, bad, 3, 0), DD_OK);
    EXPECT_EQ(Pixel(15, 30), 0);
}

TEST_F(Raster, AVertexFarBeyondTheGuardBandDrawsNothingAboveTheOthers) {
    // The edge from the far vertex back in is crossed at the guard band, not at
    // y = 0 (the crossing taken from the far end cancels to nothing).
    D3DTLVERTEX v[3] = {V(44.68f, 40.0f, 0.5f, ~0u), V(-17.54f, 1.0e30f, 0.5f, ~0u), V(21.88f, 30.0f, 0.5f, ~0u)};
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), DD_OK);
    const std::vector<WORD> p = Read(target_);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(p[y * W + x], 0) << x << "," << y;
    EXPECT_NE(Pixel(30, 50), 0);
}

TEST_F(Raster, ScreenDepthOutsideZeroToOneIsClipped) {
    // z runs from -1 at the left to 1 at the right: the left half lies in front of the near plane.
    D3DTLVERTEX v[4] = {V(0, 0, -1.0f, ~0u), V(64, 0, 1.0f, ~0u), V(0, 8, -1.0f, ~0u), V(64, 8, 1.0f, ~0u)};
    dev_->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0), DD_OK);
    EXPECT_EQ(Pixel(30, 4), 0);
    EXPECT_NE(Pixel(34, 4), 0);
}

TEST_F(Raster, NearPlaneClipsUntransformedGeometry) {
    // A floor at y = -0.5 from z = 0.5 (nearer than the near plane at 1) to z = 10,
    // seen through a 90-degree projection: nothing below the row where z = 1 projects.
    const float n = 1.0f, f = 100.0f;
    D3DMATRIX proj{};
    proj.m[0][0] = proj.m[1][1] = 1.0f;
    proj.m[2][2] = f / (f - n);
    proj.m[2][3] = 1.0f;
    proj.m[3][2] = -n * f / (f - n);
    ASSERT_EQ(dev_->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj), DD_OK);
    struct LVertex { float x, y, z; DWORD reserved, diffuse, specular; float u, v; };
    LVertex floor[4] = {{-0.2f, -0.5f, 0.5f, 0, ~0u, 0xFF000000, 0, 0}, {0.2f, -0.5f, 0.5f, 0, ~0u, 0xFF000000, 0, 0},
                        {-0.2f, -0.5f, 10.0f, 0, ~0u, 0xFF000000, 0, 0}, {0.2f, -0.5f, 10.0f, 0, ~0u, 0xFF000000, 0, 0}};
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, floor, 4, 0), DD_OK);
    // Row of z = 1: 32 + 32 * 0.5 / 1 = 48; z = 10: 32 + 1.6 = 33.6.
    EXPECT_NE(Pixel(32, 40), 0);
    EXPECT_NE(Pixel(32, 47), 0);
    for (int y = 49; y < H; ++y) EXPECT_EQ(Pixel(32, y), 0) << y;
    // Its depth follows the projection: at row 40 the floor is at z = 0.5 * 32 / 8 = 2.
    const double z = 2.0, expect = (f / (f - n)) * (z - n) / z * 65535.0;
    EXPECT_NEAR(Depth(32, 40), expect, 700);
}

TEST_F(Raster, MipLevelFollowsTheMinification) {
    // A 16 x 16 texture (white) with levels 8 x 8 (red), 4 x 4 (green), ... drawn at 4 x 4 pixels.
    IDirectDrawSurface7* tex =
        MakeTexture(16, 16, std::vector<WORD>(256, 0xFFFF), {Rgb565(255, 0, 0), Rgb565(0, 255, 0), 0x001F, 0x001F});
    ASSERT_NE(tex, nullptr);
    dev_->SetTexture(0, tex);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    const struct { DWORD mip; WORD expect; } cases[] = {
        {D3DTFP_NONE, 0xFFFF}, {D3DTFP_POINT, Rgb565(0, 255, 0)}};
    for (const auto& c : cases) {
        dev_->SetTextureStageState(0, D3DTSS_MIPFILTER, c.mip);
        dev_->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
        ASSERT_EQ(Quad(0, 0, 4, 4, 0.5f, ~0u), DD_OK);
        EXPECT_EQ(Pixel(1, 1), c.expect) << c.mip;
    }
}

TEST_F(Raster, LinearFilterBlendsNeighbouringTexels) {
    IDirectDrawSurface7* tex = MakeTexture(2, 1, {0x0000, 0xFFFF});
    dev_->SetTexture(0, tex);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    const struct { DWORD filter; int lo, hi; } cases[] = {{D3DTFG_POINT, 0, 0}, {D3DTFG_LINEAR, 100, 155}};
    for (const auto& c : cases) {
        dev_->SetTextureStageState(0, D3DTSS_MAGFILTER, c.filter);
        dev_->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
        // u = 0.5 - 1/128 at pixel 31 of a 64-wide quad: just left of the texel boundary.
        ASSERT_EQ(Quad(0, 0, 64, 2, 0.5f, ~0u), DD_OK);
        const int g = Green(Pixel(31, 0));
        EXPECT_GE(g, c.lo) << c.filter;
        EXPECT_LE(g, c.hi) << c.filter;
    }
}

TEST_F(Raster, LinesAndPoints) {
    D3DTLVERTEX line[2] = {V(2, 5, 0.5f, ~0u), V(12, 5, 0.5f, ~0u)};
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, line, 2, 0), DD_OK);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Pixel(x, 5) != 0, x >= 2 && x < 12) << x;  // last pixel left out
    D3DTLVERTEX point = V(20.2f, 30.4f, 0.5f, 0xFF0000);
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, &point, 1, 0), DD_OK);
    EXPECT_EQ(Pixel(20, 30), 0xF800);
    EXPECT_EQ(Pixel(21, 30), 0);
    // A line far outside the viewport is clipped, not walked.
    D3DTLVERTEX far[2] = {V(-1.0e7f, 10, 0.5f, ~0u), V(1.0e7f, 10, 0.5f, ~0u)};
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, far, 2, 0), DD_OK);
    EXPECT_NE(Pixel(0, 10), 0);
    EXPECT_NE(Pixel(63, 10), 0);
}

}  // namespace

namespace {

// The same device on a 5:5:5 target: colours pack into that layout, blending reads it back.
class Raster555 : public D3DFixture {
protected:
    void SetUp() override {
        plat::SetDisplay555(true);
        D3DFixture::SetUp();
    }
    void TearDown() override {
        D3DFixture::TearDown();
        plat::SetDisplay555(false);
    }
};

TEST_F(Raster555, ColoursPackAndBlendInFiveFiveFive) {
    const struct { D3DCOLOR colour; bool blend; WORD expect; } cases[] = {
        {0xFFFF0000, false, 0x7C00},
        {0xFF00FF00, false, 0x03E0},
        {0xFF0000FF, false, 0x001F},
        {0xFF080808, true, 0x7C00 | 0x0021},  // additive over red: one step of green and blue
    };
    for (const auto& c : cases) {
        dev_->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
        dev_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, c.blend);
        dev_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        dev_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        if (c.blend) {
            dev_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
            ASSERT_EQ(Quad(0, 0, 4, 4, 0.5f, 0xFFFF0000), DD_OK);
            dev_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        }
        ASSERT_EQ(Quad(0, 0, 4, 4, 0.5f, c.colour), DD_OK);
        EXPECT_EQ(Pixel(1, 1), c.expect) << std::hex << c.colour;
    }
}

}  // namespace
