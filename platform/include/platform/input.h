#pragma once
// Keyboard and mouse: virtual-key codes, key state, and the input events a
// backend (or a test, on the headless backend) feeds in. Each event becomes the
// Windows messages a player's action makes, posted to the thread of the window:
// keys to the focus window, mouse events to the deepest enabled child under the
// pointer (or to the capturing window).

#include "platform/types.h"

// Virtual-key codes ('0'..'9' and 'A'..'Z' are their ASCII values).
constexpr UINT VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04,
               VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
               VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
               VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
               VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
               VK_SELECT = 0x29, VK_PRINT = 0x2A, VK_EXECUTE = 0x2B, VK_SNAPSHOT = 0x2C,
               VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_RWIN = 0x5C,
               VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_NUMPAD1 = 0x61, VK_NUMPAD2 = 0x62,
               VK_NUMPAD3 = 0x63, VK_NUMPAD4 = 0x64, VK_NUMPAD5 = 0x65, VK_NUMPAD6 = 0x66,
               VK_NUMPAD7 = 0x67, VK_NUMPAD8 = 0x68, VK_NUMPAD9 = 0x69, VK_MULTIPLY = 0x6A,
               VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
               VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73,
               VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79,
               VK_F11 = 0x7A, VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
               VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3,
               VK_LMENU = 0xA4, VK_RMENU = 0xA5, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB,
               VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF,
               VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD,
               VK_OEM_7 = 0xDE, VK_OEM_102 = 0xE2;

// Mouse-message wParam flags.
constexpr WPARAM MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8,
                 MK_MBUTTON = 0x10;
// WM_MOUSEWHEEL delta of one notch.
constexpr short WHEEL_DELTA = 120;

// Key state as the messages so far left it: bit 15 held, bit 0 toggled (Caps Lock).
SHORT GetKeyState(int vk);
// Same state (the layer has no separate hardware view).
SHORT GetAsyncKeyState(int vk);

namespace plat {

enum class MouseButton { Left, Right, Middle };

// A key went down (again while held: auto-repeat) or up, on the top-level window.
// text: the Windows-1252 characters the key typed, as the host's keyboard layout
// gave them; null lets TranslateMessage derive them from a US layout.
void KeyInput(HWND window, UINT vk, bool down, const char* text = nullptr);
// The pointer moved to (x, y) in the client area of the top-level window.
void MouseMoveInput(HWND window, int x, int y);
// A button went down or up at (x, y).
void MouseButtonInput(HWND window, MouseButton button, bool down, int x, int y);
// The wheel turned by notches (positive: away from the player) with the pointer at (x, y).
void MouseWheelInput(HWND window, int notches, int x, int y);
// The host gave or took the input focus of the top-level window (WM_ACTIVATE).
void FocusInput(HWND window, bool gained);
// Characters typed without a key of their own (input methods), posted as WM_CHAR.
void TextInput(HWND window, const char* text);

}  // namespace plat
