// Primary surfaces shown through the window backend.

#include "present.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/window.h"

namespace plat {

namespace {

// Formats not named here are treated as Rgb565.
PixelFormat ToBackend(ShownFormat f) {
    switch (f) {
    case ShownFormat::Rgb555: return PixelFormat::Rgb555;
    case ShownFormat::Xrgb8888: return PixelFormat::Xrgb8888;
    default: return PixelFormat::Rgb565;
    }
}

}  // namespace

void ShowPrimary(HWND window, bool exclusive, HWND clipperWindow, const void* pixels, int width, int height,
                 int pitch, ShownFormat format) {
    if (exclusive) {
        if (window) PresentWindow(window, pixels, width, height, pitch, ToBackend(format));
        return;
    }
    // The clipper's window takes precedence; with neither window nothing is shown.
    HWND target = clipperWindow ? clipperWindow : window;
    if (!target) return;
    // Windowed, the primary is the desktop: the window shows the part under its client area.
    RECT client{};
    if (!GetClientRect(target, &client)) return;
    POINT origin{0, 0};
    ClientToScreen(target, &origin);
    // The client area is cut to the surface: origin (-10, 20) and client size 640 x 480 on an 800
    // x 600 primary give columns 0 to 630 and rows 20 to 500.
    const int left = std::max<int>(origin.x, 0), top = std::max<int>(origin.y, 0);
    const int right = std::min<int>(origin.x + client.right, width), bottom = std::min<int>(origin.y + client.bottom, height);
    // Nothing is left when the client area lies wholly outside the primary or is empty.
    if (left >= right || top >= bottom) return;
    const int bytes = format == ShownFormat::Xrgb8888 ? 4 : 2;
    // Points at the first visible pixel inside the full surface, so no copy is made here and the
    // pitch passed on stays that of the whole surface.
    const auto* first = static_cast<const std::uint8_t*>(pixels) + static_cast<std::size_t>(top) * pitch +
                        static_cast<std::size_t>(left) * bytes;
    PresentWindow(target, first, right - left, bottom - top, pitch, ToBackend(format));
}

void ShowFullscreen(HWND window, int width, int height) {
    if (window) SetWindowFullscreen(window, width, height);
}

void DesktopSize(DWORD* width, DWORD* height) {
    *width = static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN));
    *height = static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace plat
