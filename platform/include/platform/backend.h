#pragma once
// The backend that shows top-level windows: SDL2 (a real window, keyboard and
// mouse) or headless (no display; tests feed input through input.h and read the
// presented frames and message boxes through testing.h). Headless is the
// default; a program picks SDL2 with UseBackend before its first window, and the
// environment variable BRENMOOR_BACKEND=headless|sdl overrides both.
//
// Child windows are not host windows: mouse events reach the deepest enabled,
// visible child under the pointer (WindowFromPoint, ChildWindowFromPoint) with
// coordinates in its client area, keys reach the focus window, so a dialog layer
// writes ordinary control procedures. Whatever draws a dialog composes the pixels
// of its children and presents the top-level window.

#include "platform/types.h"

namespace plat {

enum class Backend { Headless, Sdl };
enum class PixelFormat { Rgb565, Rgb555, Xrgb8888 };

// Chooses the backend; takes effect if no window exists yet.
void UseBackend(Backend backend);
// The backend in use.
Backend ActiveBackend();
// Picks SDL2 for a program that shows windows; false when it cannot show them
// (no display), unless BRENMOOR_BACKEND=headless asks to run without one.
bool UseDisplayBackend();

// Shows pixels in a top-level window's client area (scaled to fit); pitch in bytes.
// On SDL2 a window is shown at most once per refresh interval of its display
// (60 Hz when the display gives no rate), once its presents have run a third
// of a second ahead of that cadence: the call sleeps until the next one is
// due, so a program presenting in a loop does not spin, while a loading
// screen's frames between loading steps do not wait. BRENMOOR_FRAME_PACING=0
// lets it run free; the headless backend never waits.
bool PresentWindow(HWND window, const void* pixels, int width, int height, int pitch,
                   PixelFormat format);
// Full screen at a width x height presentation scaled to the display; 0 x 0 returns to a window.
bool SetWindowFullscreen(HWND window, int width, int height);
// The host's id of the window (the X11 window on SDL2), 0 when it has none.
unsigned long NativeWindowId(HWND window);

}  // namespace plat

// The deepest enabled, visible window at a screen point (top-level windows of any thread).
HWND WindowFromPoint(POINT screen);
// The child of parent at a point of its client area (parent itself when none; null outside).
HWND ChildWindowFromPoint(HWND parent, POINT client);
