#pragma once
// How the DirectDraw layer reaches the window backend: showing the primary
// surface and asking for the desktop size.

#include "platform/types.h"

namespace plat {

enum class ShownFormat { Rgb565, Rgb555, Xrgb8888 };

// Shows a primary surface: full screen in the exclusive window, else the part of
// the desktop-sized primary under the clipper window's client area.
void ShowPrimary(HWND exclusiveWindow, HWND clipperWindow, const void* pixels, int width, int height, int pitch,
                 ShownFormat format);
// The size of the desktop, which is the primary surface's size when windowed.
void DesktopSize(DWORD* width, DWORD* height);

}  // namespace plat
