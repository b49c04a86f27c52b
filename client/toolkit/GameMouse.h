#pragma once
// The mouse procedure of the message chain and the game's own cursor: the
// polled pointer and button state, and 18 animated cursor shapes cut out of
// one sheet at start-up, drawn last by every screen's frame.

#include "platform/types.h"

struct BLOCK;

constexpr int kCursorShapes = 18;

// Written only by MouseProc, read by every screen.
struct MouseStateRecord {
    int X, Y;           // screen pixels, from the message's words as unsigned numbers
    float FX, FY;
    BYTE LeftDown, MiddleDown, RightDown;     // 1 while held
    BYTE LeftClick, MiddleClick, RightClick;  // press latches: readers need Down and Click and clear Click
    BYTE LeftDouble;                          // a left double click until the next left release
    // The window toolkit's own held flag of the left button, set and cleared
    // with LeftDown: a screen that takes a press for its buttons clears
    // LeftDown, and the toolkit's pass (run later in the same frame) still
    // sees the press and the release on its lists and controls.
    BYTE WinLeftDown;
};
// -- The program: overwritten by the mouse procedure, nothing to free --
extern MouseStateRecord MouseState;

struct CursorFrame {
    int x, y;           // where the frame's pixels began in the sheet (kept for the log)
    int width, height;
    BLOCK* surface;     // keyed on black
};
struct CursorShape {
    BYTE frameCount;
    CursorFrame* frames;
};
// -- The program: loaded at start-up, freed or reset by FreeMouse (ShutdownKernel) --
extern CursorShape CursorShapes[kCursorShapes];
// The current cursor.
extern BYTE CursorShapeNumber;
extern BYTE CursorAnimated;
extern float CursorFramePosition;   // counts frames; its integer part is shown
extern BYTE CursorFrameCount;
extern BYTE CursorHotX, CursorHotY;
extern BYTE CursorVisible;
extern BYTE CursorLoaded;
extern DWORD CursorLastStep;        // 0 until the first animated draw
extern BLOCK* CursorTarget;         // the back buffer
extern DWORD MouseProcId;
// -- The program: overwritten by the world interface and the busy cursor
// (SetBusyCursor(0) in FreeMainGame), nothing to free --
// The frame the world interface gives the normal cursor (0 until it chooses one).
extern BYTE NormalCursorFrame;
// 1 while the wait cursor is on; input that would send another request is refused meanwhile.
extern BYTE BusyCursor;

// Registers MouseProc, cuts the cursor sheet, shows shape 0.
void InitializeMouse();
// Unregisters MouseProc and frees the shapes.
void FreeMouse();
// Records pointer moves and button messages; always 1. A release that comes
// before any frame has seen its press waits for MouseFrameDone, and a move
// that comes after a button's change waits until a frame has seen the change.
DWORD MouseProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// After each frame (the engine's frame-done call): the presses are seen, and
// the releases and moves held for them apply.
void MouseFrameDone();
// Selects the shape (nothing when the shape and the animated flag are unchanged).
void SetMouseCursor(BYTE shape, BYTE animated, BYTE startFrame);
// 0 hides the cursor; other values show it once the shapes are loaded.
void ShowMouseCursor(BYTE on);
// Draws the current frame at the pointer less the hotspot and advances the animation.
void DrawMouseCursor();
// Restores every frame's surface after lost surfaces.
void RestoreCursorSurfaces();
// The wait cursor on (shape 1, animated) or off (shape 0).
void SetBusyCursor(BYTE on);
// Cuts the shapes out of a 16-bit sheet; the number of shapes closed.
int CutCursorShapes(BLOCK* sheet);
// Frees every shape's frames.
void FreeCursorShapes();
