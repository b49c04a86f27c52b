#pragma once
// How the DirectDraw layer reaches the window backend: showing the primary
// surface, switching full screen, and the desktop size.

#include "platform/types.h"

namespace plat {

enum class ShownFormat { Rgb565, Rgb555, Xrgb8888 };

// Shows a primary surface: whole in the exclusive window, else the part of the
// desktop-sized primary under the client area of the clipper's (or the
// cooperative) window.
void ShowPrimary(HWND window, bool exclusive, HWND clipperWindow, const void* pixels, int width, int height,
                 int pitch, ShownFormat format);
// Full screen at a display mode's size; 0 x 0 returns to the desktop.
void ShowFullscreen(HWND window, int width, int height);
// The size of the desktop, which is the primary surface's size when windowed.
void DesktopSize(DWORD* width, DWORD* height);

}  // namespace plat
