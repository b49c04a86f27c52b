// The primary surface reaches the window backend: full screen through Flip,
// windowed through a blit onto the desktop-sized primary under the window.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/backend.h"
#include "platform/ddraw.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace {

// Draws through DirectDraw into a real window and checks the frame that plat::GetPresentedFrame
// returns for it. The fixture makes a window and a DirectDraw object; a test then sets the
// cooperative level, builds its surfaces, fills the back one with known colours and presents it by
// Flip or by Blt. Both tests sample the first and last pixel of the frame, so a wrong size, pitch
// or offset shows up. The window procedure leaves its messages to DefWindowProcA.
LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

class DDrawPresent : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "DDrawPresent";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "DDrawPresent", "t", WS_OVERLAPPEDWINDOW, 30, 40, 200, 150, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        void* out = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DD_OK);
        dd_ = static_cast<IDirectDraw7*>(out);
    }
    void TearDown() override {
        dd_->Release();
        DestroyWindow(window_);
    }

    // The value is a raw pixel in the surface's own format, not an RGB colour. The null
    // destination rectangle covers the whole surface.
    static void Fill(IDirectDrawSurface7* s, DWORD value) {
        DDBLTFX fx{};
        fx.dwSize = 100;
        fx.dwFillColor = value;
        ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    }
    // Rows lie pitch bytes apart and a pixel takes two bytes, so this suits only the 16-bit frame
    // formats. The copy through memcpy avoids reading a WORD at an address that may not be aligned
    // for it.
    static WORD FramePixel(const plat::PresentedFrame& f, int x, int y) {
        WORD v;
        std::memcpy(&v, f.pixels.data() + static_cast<size_t>(y) * f.pitch + x * 2, 2);
        return v;
    }

    HWND window_ = nullptr;
    IDirectDraw7* dd_ = nullptr;
};

TEST_F(DDrawPresent, FlipShowsTheBackBufferFullScreen) {
    // Exclusive mode comes first: changing the display mode and creating a flipping primary both
    // depend on it.
    ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.dwBackBufferCount = 1;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    IDirectDrawSurface7* front = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&d, &front, nullptr), DD_OK);
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    IDirectDrawSurface7* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    Fill(back, 0xF800);
    // Right and bottom are exclusive, so this covers x 600 to 639 and y 450 to 479. It turns pixel
    // (639, 479) blue while (0, 0) stays red.
    RECT corner{600, 450, 640, 480};
    DDBLTFX fx{};
    fx.dwSize = 100;
    fx.dwFillColor = 0x001F;
    ASSERT_EQ(back->Blt(&corner, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    plat::PresentedFrame frame;
    ASSERT_TRUE(plat::GetPresentedFrame(window_, frame));
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
    EXPECT_EQ(frame.format, plat::PixelFormat::Rgb565);
    EXPECT_EQ(FramePixel(frame, 0, 0), 0xF800);
    EXPECT_EQ(FramePixel(frame, 639, 479), 0x001F);
    back->Release();
    front->Release();
}

TEST_F(DDrawPresent, WindowedBltShowsTheClientArea) {
    // Set before any surface is created, so that the primary and the back surface both take the
    // 5-5-5 layout, where 0x7C00 is full red.
    plat::SetDisplay555(true);
    ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7* primary = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&d, &primary, nullptr), DD_OK);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
    clipper->SetHWnd(0, window_);
    primary->SetClipper(clipper);
    clipper->Release();

    RECT client{};
    GetClientRect(window_, &client);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = static_cast<DWORD>(client.right);
    d.dwHeight = static_cast<DWORD>(client.bottom);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface7* back = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&d, &back, nullptr), DD_OK);
    Fill(back, 0x7C00);
    // The primary is as large as the desktop, so the destination is in screen coordinates: the
    // client area moved by its origin on the screen. The frame read back is only client-sized.
    RECT present{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    ASSERT_EQ(primary->Blt(&present, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    plat::PresentedFrame frame;
    ASSERT_TRUE(plat::GetPresentedFrame(window_, frame));
    EXPECT_EQ(frame.width, client.right);
    EXPECT_EQ(frame.height, client.bottom);
    EXPECT_EQ(frame.format, plat::PixelFormat::Rgb555);
    EXPECT_EQ(FramePixel(frame, 0, 0), 0x7C00);
    EXPECT_EQ(FramePixel(frame, client.right - 1, client.bottom - 1), 0x7C00);
    back->Release();
    primary->Release();
    plat::SetDisplay555(false);
}

}  // namespace
