// Memory surfaces: lock pitch, fills, blits with and without keys, refused
// BltFast rectangles, flip and mip chains, palettes, DCs, loss and restore.
// Run on both 16-bit display layouts.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "platform/testing.h"

namespace {

// Checks DirectDraw surfaces by writing known 16-bit pixels, running one operation and comparing
// all rows or the returned error. Each test runs once per display layout, and the parameter picks
// 5-5-5 when true and 5-6-5 when false. Make creates surfaces and hands them to the fixture, which
// releases them in TearDown; Write, Fill and Read move pixels in and out and need a surface that
// is neither locked, lost nor lent to a DC. The display layout and the video memory budget are
// global state, so TearDown puts both back for the next test.
class DDrawSurface : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Set before surfaces exist, because a surface created without a pixel format takes the
        // display's layout at that time.
        plat::SetDisplay555(GetParam());
        void* out = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DD_OK);
        dd_ = static_cast<IDirectDraw7*>(out);
    }
    void TearDown() override {
        // Surfaces go before the object that created them. Each entry stands for one reference, so
        // a test that adds a surface here must not release it as well.
        for (IDirectDrawSurface7* s : surfaces_) s->Release();
        dd_->Release();
        plat::SetDisplay555(false);
        plat::SetVideoMemory(64u << 20);
    }

    // An off-screen surface in the display format, caps added as given.
    IDirectDrawSurface7* Make(DWORD w, DWORD h, DWORD caps = 0) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = w;
        d.dwHeight = h;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | caps;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
        // Only a surface that was really created is kept for TearDown. A failed creation is
        // reported above and returns null to the test.
        if (s) surfaces_.push_back(s);
        return s;
    }

    // Rows of 16-bit pixels, read through a lock at the surface's pitch.
    static std::vector<std::vector<WORD>> Read(IDirectDrawSurface7* s) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        // The lock fills in the description, so the size, pitch and address used here come from
        // the surface and not from the caller.
        std::vector<std::vector<WORD>> rows(d.dwHeight);
        for (DWORD y = 0; y < d.dwHeight; ++y) {
            // The pitch counts bytes, so the row offset is added to a BYTE pointer before the cast
            // to pixels. Adding it to a WORD pointer would step twice as far.
            const auto* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch);
            rows[y].assign(row, row + d.dwWidth);
        }
        s->Unlock(nullptr);
        return rows;
    }
    // Writes rows of 16-bit pixels through a lock.
    static void Write(IDirectDrawSurface7* s, const std::vector<std::vector<WORD>>& rows) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        // Writes only the rows and columns given and leaves other pixels alone. Nothing checks
        // them against the surface, so they must fit its width and height.
        for (size_t y = 0; y < rows.size(); ++y) {
            auto* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch);
            for (size_t x = 0; x < rows[y].size(); ++x) row[x] = rows[y][x];
        }
        s->Unlock(nullptr);
    }
    // A null rectangle fills the whole surface. The value is stored as a raw pixel, which lets
    // tests use small numbers such as 1 or 5 as easily recognised markers.
    static void Fill(IDirectDrawSurface7* s, DWORD value, RECT* r = nullptr) {
        DDBLTFX fx{};
        fx.dwSize = 100;
        fx.dwFillColor = value;
        ASSERT_EQ(s->Blt(r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }
    // Full red in the current layout: five set bits starting at bit 10 for 5-5-5 (31 << 10 =
    // 0x7C00), or at bit 11 for 5-6-5 (31 << 11 = 0xF800).
    WORD Red() const { return GetParam() ? 0x7C00 : 0xF800; }

    IDirectDraw7* dd_ = nullptr;
    std::vector<IDirectDrawSurface7*> surfaces_;
};

using Rows = std::vector<std::vector<WORD>>;

TEST_P(DDrawSurface, DefaultFormatFollowsTheDisplayAndRowsArePadded) {
    IDirectDrawSurface7* s = Make(3, 2);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
    // The green mask tells the layouts apart: five bits, 5 to 9, give 0x3E0, and six bits, 5 to
    // 10, give 0x7E0.
    EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, GetParam() ? 0x3E0u : 0x7E0u);
    EXPECT_GT(d.lPitch, 6);  // never width * 2: code that ignores the pitch shows up
    // A second lock is refused even with the wait flag, and it does not disturb the first: one
    // Unlock then succeeds and the next finds nothing locked.
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    Write(s, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(Read(s), (Rows{{1, 2, 3}, {4, 5, 6}}));
}

TEST_P(DDrawSurface, ColourFillCoversTheRectangleOnly) {
    IDirectDrawSurface7* s = Make(4, 3);
    Fill(s, 1);
    // Right and bottom are exclusive, so columns 1 and 2 of rows 1 and 2 change and the border
    // keeps its 1s.
    RECT r{1, 1, 3, 3};
    Fill(s, Red(), &r);
    const WORD R = Red();
    EXPECT_EQ(Read(s), (Rows{{1, 1, 1, 1}, {1, R, R, 1}, {1, R, R, 1}}));
    // Right edge 5 passes the width of 4. Without a clipper the fill is refused as a whole rather
    // than cut to fit.
    RECT outside{2, 2, 5, 3};
    DDBLTFX fx{};
    fx.dwSize = 100;
    EXPECT_EQ(s->Blt(&outside, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
}

TEST_P(DDrawSurface, BltFastCopiesKeyedUnkeyedAndPartial) {
    const Rows source{{9, 0, 9}, {0, 9, 0}};
    // Expected rows start from a destination full of 1s. In the keyed case source row {9, 0, 9}
    // lands at x = 1, y = 1 and its 0 is skipped, giving {1, 9, 1, 9}; the unkeyed copy of the
    // same row writes the 0 and gives {1, 9, 0, 9}.
    const struct {
        const char* name;
        RECT src;
        DWORD x, y, flags;
        Rows expected;
    } cases[] = {
        {"unkeyed", {0, 0, 3, 2}, 1, 0, DDBLTFAST_NOCOLORKEY, {{1, 9, 0, 9}, {1, 0, 9, 0}, {1, 1, 1, 1}}},
        {"keyed", {0, 0, 3, 2}, 1, 1, DDBLTFAST_SRCCOLORKEY, {{1, 1, 1, 1}, {1, 9, 1, 9}, {1, 1, 9, 1}}},
        {"partial", {1, 0, 3, 1}, 0, 2, DDBLTFAST_NOCOLORKEY, {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 9, 1, 1}}},
        {"fits exactly", {0, 0, 3, 2}, 1, 1, DDBLTFAST_WAIT, {{1, 1, 1, 1}, {1, 9, 0, 9}, {1, 0, 9, 0}}},
    };
    IDirectDrawSurface7* src = Make(3, 2);
    Write(src, source);
    // The key stays set for all cases, which shows that the flag passed to BltFast, not the key's
    // presence, turns keying on.
    DDCOLORKEY key{0, 0};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    for (const auto& c : cases) {
        IDirectDrawSurface7* dst = Make(4, 3);
        Fill(dst, 1);
        RECT r = c.src;
        EXPECT_EQ(dst->BltFast(c.x, c.y, src, &r, c.flags), DD_OK) << c.name;
        EXPECT_EQ(Read(dst), c.expected) << c.name;
    }
}

// A keyed copy of a whole large source: whatever last changed the source
// (a lock, a fill, a copy into it, a DC, a new key), the pixels equal to the
// key leave the destination as it was and all others are copied.
TEST_P(DDrawSurface, KeyedCopiesOfALargeSourceFollowEachChangeToIt) {
    constexpr DWORD kW = 160, kH = 120;  // large enough for the whole-source look
    const WORD R = Red();
    IDirectDrawSurface7* src = Make(kW, kH);
    IDirectDrawSurface7* dst = Make(kW, kH);
    IDirectDrawSurface7* keyed = Make(4, 4);  // a small image of the key colour
    Fill(keyed, R);
    DDCOLORKEY key{R, R};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // The steps run in order on the same source, so their order matters. Each "none again" fill
    // removes all key pixels, so the next step has to be noticed as a change from a source without
    // any. A result remembered from before the change would copy key pixels that should be
    // skipped.
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"no key pixel", [&] { Fill(src, 5); }},
        {"one written through a lock", [&] {
             Rows rows = Read(src);
             rows[3][7] = R;
             Write(src, rows);
         }},
        {"none again", [&] { Fill(src, 5); }},
        {"a filled rectangle", [&] {
             // This block touches the right and bottom edges (x 150 to 159, y 100 to 119), so a
             // search for the key that stops short of either edge could miss part of it.
             RECT r{150, 100, 160, 120};
             Fill(src, R, &r);
         }},
        {"none again", [&] { Fill(src, 6); }},
        {"copied in", [&] { ASSERT_EQ(src->BltFast(20, 30, keyed, nullptr, DDBLTFAST_WAIT), DD_OK); }},
        {"none again", [&] { Fill(src, 5); }},
        {"drawn by a DC", [&] {
             HDC dc = nullptr;
             ASSERT_EQ(src->GetDC(&dc), DD_OK);
             // Pure red is stored as R in both layouts, so a GDI drawing call produces exactly one
             // key pixel, at the end of the first row.
             SetPixel(dc, 159, 0, RGB(255, 0, 0));
             ASSERT_EQ(src->ReleaseDC(dc), DD_OK);
         }},
        {"none again", [&] { Fill(src, 5); }},
        {"the key made the source's colour", [&] {
             // The source holds only 5s at this point, so the new key matches every pixel and the
             // destination must stay entirely 1. No pixel changes here, only the key.
             DDCOLORKEY five{5, 5};
             ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &five), DD_OK);
         }},
        {"the key back", [&] { ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK); }},
    };
    for (const auto& c : changes) {
        c.change();
        // The key is read back from the source because some steps replace it, and the expected
        // picture must follow the one in force.
        DDCOLORKEY now{};
        ASSERT_EQ(src->GetColorKey(DDCKEY_SRCBLT, &now), DD_OK);
        const Rows from = Read(src);
        // Where the source equals the key, the destination's fill of 1 must remain. The source
        // colours used (5, 6 and R) all differ from 1, so a skipped pixel cannot be mistaken for a
        // copied one.
        Rows expected = from;
        for (auto& row : expected)
            for (WORD& v : row) v = v == now.dwColorSpaceLowValue ? 1 : v;
        for (int blt = 0; blt < 2; ++blt) {  // BltFast, then Blt
            // Refilled for each pass; otherwise the Blt check could pass on pixels left by
            // BltFast.
            Fill(dst, 1);
            if (blt == 0) {
                ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK) << c.name;
            } else {
                ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRC, nullptr), DD_OK) << c.name;
            }
            EXPECT_EQ(Read(dst), expected) << c.name << (blt ? " (Blt)" : " (BltFast)");
        }
    }
}

TEST_P(DDrawSurface, BltFastRefusesRectanglesThatDoNotFit) {
    IDirectDrawSurface7* src = Make(3, 2);
    IDirectDrawSurface7* dst = Make(4, 3);
    Fill(dst, 1);
    // The destination is 4 by 3 and the source 3 by 2. "One column too far" ends at 2 + 3 = 5,
    // past 4, and "one row too far" ends at 2 + 2 = 4, past 3. The last three cases have a bad
    // source rectangle, although its size would fit at the destination.
    const struct {
        const char* name;
        RECT src;
        DWORD x, y;
    } cases[] = {
        {"one column too far", {0, 0, 3, 2}, 2, 0},
        {"one row too far", {0, 0, 3, 2}, 0, 2},
        {"origin outside", {0, 0, 1, 1}, 4, 0},
        {"source outside", {1, 0, 4, 2}, 0, 0},
        {"source empty", {1, 1, 1, 2}, 0, 0},
        {"source negative", {-1, 0, 2, 2}, 0, 0},
    };
    for (const auto& c : cases) {
        RECT r = c.src;
        EXPECT_EQ(dst->BltFast(c.x, c.y, src, &r, DDBLTFAST_WAIT), DDERR_INVALIDRECT) << c.name;
    }
    EXPECT_EQ(Read(dst), (Rows(3, std::vector<WORD>(4, 1))));  // nothing was written
}

TEST_P(DDrawSurface, BltStretchesWithAndWithoutKey) {
    IDirectDrawSurface7* src = Make(2, 2);
    Write(src, {{5, 0}, {0, 6}});
    DDCOLORKEY key{0, 0};
    src->SetColorKey(DDCKEY_SRCBLT, &key);
    // Null rectangles stretch the whole 2 by 2 source over 4 by 4, so each source pixel becomes a
    // 2 by 2 block. With the key, the blocks that come from 0 keep the destination's 1.
    const struct {
        const char* name;
        DWORD flags;
        Rows expected;
    } cases[] = {
        {"unkeyed", DDBLT_WAIT, {{5, 5, 0, 0}, {5, 5, 0, 0}, {0, 0, 6, 6}, {0, 0, 6, 6}}},
        {"keyed", DDBLT_WAIT | DDBLT_KEYSRC, {{5, 5, 1, 1}, {5, 5, 1, 1}, {1, 1, 6, 6}, {1, 1, 6, 6}}},
    };
    for (const auto& c : cases) {
        IDirectDrawSurface7* dst = Make(4, 4);
        Fill(dst, 1);
        EXPECT_EQ(dst->Blt(nullptr, src, nullptr, c.flags, nullptr), DD_OK) << c.name;
        EXPECT_EQ(Read(dst), c.expected) << c.name;
    }
}

TEST_P(DDrawSurface, BltClipsOnlyWithAClipper) {
    IDirectDrawSurface7* src = Make(2, 1);
    Write(src, {{7, 8}});
    IDirectDrawSurface7* dst = Make(3, 1);
    Fill(dst, 1);
    // Covers x 2 and 3 of a surface whose last column is 2, so half of it lies outside.
    RECT past{2, 0, 4, 1};
    EXPECT_EQ(dst->Blt(&past, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(dst->SetClipper(clipper), DD_OK);
    clipper->Release();  // the surface keeps its own reference
    // With a clipper the same call succeeds and only the inside part is drawn. Column 2 receives
    // 7, and 8 falls away; the source is cut, not squeezed into the remaining column.
    EXPECT_EQ(dst->Blt(&past, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Read(dst), (Rows{{1, 1, 7}}));
    // The two source pixels would fit at (0, 0), so the clipper alone causes this refusal.
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_BLTFASTCANTCLIP);
}

TEST_P(DDrawSurface, LostVideoSurfacesRefuseUseUntilRestored) {
    IDirectDrawSurface7* video = Make(2, 1, DDSCAPS_VIDEOMEMORY);
    IDirectDrawSurface7* system = Make(2, 1, DDSCAPS_SYSTEMMEMORY);
    Write(video, {{3, 3}});
    Write(system, {{4, 4}});
    // Takes the memory of video surfaces only. From here a copy fails if either end is lost, which
    // is why BltFast is tried in both directions.
    plat::LoseSurfaces();
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(system->IsLost(), DD_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    EXPECT_EQ(video->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(video->BltFast(0, 0, system, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(system->BltFast(0, 0, video, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(dd_->RestoreAllSurfaces(), DD_OK);
    EXPECT_EQ(video->IsLost(), DD_OK);
    EXPECT_NE(Read(video), (Rows{{3, 3}}));  // memory is back, the picture is not
    EXPECT_EQ(Read(system), (Rows{{4, 4}}));
}

TEST_P(DDrawSurface, VideoMemoryBudgetMovesAutomaticSurfacesToSystemMemory) {
    // A 64 by 64 surface at 16 bits needs at least 64 * 64 * 2 = 8192 bytes, twice this budget.
    // TearDown restores the larger one.
    plat::SetVideoMemory(4096);
    DDSCAPS2 caps{};
    // No memory type is asked for, so creation may fall back to system memory, and the caps read
    // back show that it did.
    IDirectDrawSurface7* automatic = Make(64, 64);
    ASSERT_EQ(automatic->GetCaps(&caps), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = d.dwHeight = 64;
    // Asking for video memory explicitly rules out the fallback, so the same size now fails and
    // the output pointer stays null.
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(s, nullptr);
}

TEST_P(DDrawSurface, FlipChainTradesBuffersAndPrimaryNeedsExclusiveMode) {
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.dwBackBufferCount = 1;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    IDirectDrawSurface7* front = nullptr;
    // The cooperative level is checked in stages: none set, then set but not exclusive, then
    // exclusive. Each refusal has its own error, so these calls must stay in this order.
    EXPECT_EQ(dd_->CreateSurface(&d, &front, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    HWND window = reinterpret_cast<HWND>(0x1);
    ASSERT_EQ(dd_->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(dd_->CreateSurface(&d, &front, nullptr), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(dd_->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    d.dwBackBufferCount = 0xFFFFFFFF;  // would wrap the chain's length
    EXPECT_EQ(dd_->CreateSurface(&d, &front, nullptr), DDERR_INVALIDPARAMS);
    d.dwBackBufferCount = 1;
    ASSERT_EQ(dd_->CreateSurface(&d, &front, nullptr), DD_OK);
    surfaces_.push_back(front);
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    IDirectDrawSurface7* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    // GetAttachedSurface returned a reference of its own, so the back buffer needs its own release
    // besides the front's.
    surfaces_.push_back(back);
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    ASSERT_EQ(back->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);
    Fill(front, 1);
    Fill(back, 2);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // Flip trades the pixels behind the two interfaces, while the pointers keep their roles: front
    // now reads the 2 that was filled into back.
    EXPECT_EQ(Read(front)[0][0], 2);
    EXPECT_EQ(Read(back)[0][0], 1);
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    IDirectDrawSurface7* second = nullptr;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    // The front buffer is still alive, so even a plain primary without back buffers is refused.
    EXPECT_EQ(dd_->CreateSurface(&d, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
}

TEST_P(DDrawSurface, MipChainHalvesEachLevel) {
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_MIPMAPCOUNT;
    d.dwWidth = 256;
    d.dwHeight = 64;
    // Seven levels take 256 by 64 down to 4 by 1, since 64 halved six times is 1.
    d.dwMipMapCount = 7;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface7* level = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&d, &level, nullptr), DD_OK);
    std::vector<std::pair<DWORD, DWORD>> sizes;
    // Walks down the chain. The next level is fetched, and so referenced, before the current one
    // is released; the other order would use a surface that may already be gone. The last level
    // has nothing attached, so next stays null and the loop ends.
    while (level) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = 124;
        level->GetSurfaceDesc(&desc);
        sizes.emplace_back(desc.dwWidth, desc.dwHeight);
        DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface7* next = nullptr;
        level->GetAttachedSurface(&caps, &next);
        level->Release();  // the chain's root frees the rest unless held
        level = next;
    }
    const std::vector<std::pair<DWORD, DWORD>> expected{{256, 64}, {128, 32}, {64, 16}, {32, 8},
                                                        {16, 4},   {8, 2},    {4, 1}};
    EXPECT_EQ(sizes, expected);
}

TEST_P(DDrawSurface, PalettesGoOnlyOnPalettisedSurfaces) {
    PALETTEENTRY entries[256] = {};
    entries[7] = {255, 0, 0, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr), DD_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = d.dwHeight = 4;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // An explicit 8-bit indexed format replaces the display's default, since a palette needs
    // pixels that are indices.
    d.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_PALETTEINDEXED8 | DDPF_RGB, 0, {8}, {0}, {0}, {0}, 0};
    IDirectDrawSurface7* indexed = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&d, &indexed, nullptr), DD_OK);
    surfaces_.push_back(indexed);
    EXPECT_EQ(indexed->SetPalette(palette), DD_OK);
    EXPECT_EQ(Make(4, 4)->SetPalette(palette), DDERR_NOTPALETTIZED);
    // The surface holds its own reference, so the palette outlives this release and entry 7 can
    // still be read through GetPalette.
    palette->Release();
    IDirectDrawPalette* got = nullptr;
    ASSERT_EQ(indexed->GetPalette(&got), DD_OK);
    PALETTEENTRY e{};
    got->GetEntries(0, 7, 1, &e);
    EXPECT_EQ(e.peRed, 255);
    got->Release();
}

TEST_P(DDrawSurface, DCDrawsInTheSurfaceFormatAndBlocksOtherUse) {
    IDirectDrawSurface7* s = Make(2, 1);
    Fill(s, 0);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    SetPixel(dc, 1, 0, RGB(255, 0, 0));
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    // The surface counts as busy while its DC is out. ReleaseDC must therefore come before Read,
    // which takes a lock.
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(Read(s), (Rows{{0, Red()}}));
}

TEST_P(DDrawSurface, InvalidDescriptionsAreRefused) {
    // Each row breaks one rule and names the error it must give. "No size" leaves out the width
    // and height flags, which an off-screen surface needs because, unlike a primary, it has no
    // display size to take over.
    const struct {
        const char* name;
        DWORD flags, w, h, caps;
        HRESULT result;
    } cases[] = {
        {"zero width", DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, 0, 4, DDSCAPS_OFFSCREENPLAIN, DDERR_INVALIDPARAMS},
        {"no size", DDSD_CAPS, 0, 0, DDSCAPS_OFFSCREENPLAIN, DDERR_INVALIDPARAMS},
        {"huge", DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, 100000, 4, DDSCAPS_OFFSCREENPLAIN, DDERR_TOOBIGSIZE},
        {"both memories", DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, 4, 4,
         DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY, DDERR_INVALIDCAPS},
        {"Z without format", DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, 4, 4, DDSCAPS_ZBUFFER, DDERR_INVALIDPIXELFORMAT},
    };
    for (const auto& c : cases) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        d.dwFlags = c.flags;
        d.dwWidth = c.w;
        d.dwHeight = c.h;
        d.ddsCaps.dwCaps = c.caps;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), c.result) << c.name;
        // A refused creation must leave the output pointer null, so a caller can test either the
        // result or the pointer.
        EXPECT_EQ(s, nullptr) << c.name;
    }
}

// Runs the whole suite for both layouts. The lambda names each run after its layout, so a failure
// shows which one broke.
INSTANTIATE_TEST_SUITE_P(Display, DDrawSurface, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Rgb555" : "Rgb565"; });

}  // namespace
