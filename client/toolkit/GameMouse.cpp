/*
 * Turns the window's mouse messages into a state that screens can poll, and draws the game's
 * cursor from frames cut out of a picture sheet. MouseProc writes MouseState at once where it can;
 * a quick release or a later move is parked, and MouseFrameDone, called after a frame, applies it.
 * InitializeMouse registers both, cuts the sheet into CursorShapes and only then selects a shape,
 * because the selection copies that shape's frame count. DrawMouseCursor blits the current frame
 * at the polled position and advances the animation by the engine's clock.
 */
#include "client/toolkit/GameMouse.h"

#include <cmath>
#include <utility>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "common/MessageProcs.h"
#include "client/services/log.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/Tolvark2D.h"
#include "platform/window.h"

MouseStateRecord MouseState = {};
CursorShape CursorShapes[kCursorShapes] = {};
// No shape is selected before the first SetMouseCursor, so that it always takes.
BYTE CursorShapeNumber = 0xFF;
BYTE CursorAnimated = 0;
float CursorFramePosition = 0;
BYTE CursorFrameCount = 0;
BYTE CursorHotX = 0, CursorHotY = 0;
BYTE CursorVisible = 0;
BYTE CursorLoaded = 0;
DWORD CursorLastStep = 0;
BLOCK* CursorTarget = nullptr;
DWORD MouseProcId = 0;
BYTE BusyCursor = 0;
BYTE NormalCursorFrame = 0;

namespace {

constexpr const char* kCursorSheet = "data\\fonts\\cursores.pcx";
constexpr int kSheetWidth = 568, kSheetHeight = 398;
constexpr int kMaxFramesPerShape = 256;
constexpr int kLockTries = 1000;
// One animation frame lasts 40 ms (1 / 0.025).
constexpr float kFramesPerMs = 0.025f;

struct Hotspot {
    BYTE x, y;
};
// Indexed by shape number: the pixel of the frame that lies on the pointer. With the pointer at
// 300,100, shape 2 (12,18) is drawn from 288,82.
constexpr Hotspot kHotspots[kCursorShapes] = {
    {0, 0},   {0, 0},   {12, 18}, {0, 0},   {0, 0},   {11, 12}, {9, 9},   {11, 12}, {20, 9},
    {22, 12}, {20, 21}, {12, 22}, {9, 21},  {16, 12}, {11, 21}, {9, 8},   {7, 3},   {25, 32},
};

// The animation's clock starts with the first animated draw.
bool CursorStepStarted = false;

// A release that comes before any frame has seen its press (a click quicker
// than a frame: the press and the release wait in the queue together) is held
// until that frame has run, so the frame sees the button down and clicked.
struct ButtonRelease {
    bool pressUnseen = false;  // pressed since the last frame
    bool held = false;         // released since, not yet applied
};
ButtonRelease LeftRelease, RightRelease, MiddleRelease;

// A frame judges a press or a release where the pointer is, so a move that
// comes after a change of a button, before a frame has seen the change (the
// player lets go and moves on while a slow frame runs), waits until a frame
// has seen it: else the release lands beside the button it was made on.
struct PointerHold {
    int frames = 0;      // frames still to see the pointer where it stands
    bool moved = false;  // a move waits
    DWORD data = 0;      // its position
};
PointerHold HeldMove;

// Takes the larger count, so a second button's one-frame hold cannot shorten a two-frame hold
// already running.
void HoldPointer(int frames) { HeldMove.frames = frames > HeldMove.frames ? frames : HeldMove.frames; }

// The low word is x and the next one y: 0x0064012C gives X = 300 and Y = 100.
void MovePointer(DWORD_PTR data) {
    MouseState.X = static_cast<int>(data & 0xFFFF);
    MouseState.Y = static_cast<int>((data >> 16) & 0xFFFF);
    MouseState.FX = static_cast<float>(MouseState.X);
    MouseState.FY = static_cast<float>(MouseState.Y);
}

void Press(ButtonRelease& r) {
    // A new press also drops a release still held from an earlier click in the same frame, so the
    // button stays down until its own release comes.
    r = {true, false};
    HoldPointer(1);
}

// True when the release may clear the flags now; else it waits for the frame.
// Either way the frame that sees it sees the pointer where it was made.
bool Release(ButtonRelease& r) {
    if (!r.pressUnseen) {
        HoldPointer(1);
        return true;
    }
    // Two frames: one sees the button down, the next sees it up, and both must find the pointer at
    // the place of the click.
    r.held = true;
    HoldPointer(2);
    return false;
}

// Clears the click latch along with the held flag, so a click that no frame has read yet would be
// lost here. That is why Release delays this call for an unseen press.
void ReleaseLeft() { MouseState.LeftDown = MouseState.LeftClick = MouseState.LeftDouble = MouseState.WinLeftDown = 0; }
void ReleaseRight() { MouseState.RightDown = MouseState.RightClick = 0; }
void ReleaseMiddle() { MouseState.MiddleDown = MouseState.MiddleClick = 0; }

}  // namespace

// Traced for a click quicker than a frame: the press asks for one held frame, the release raises
// it to two. The first call clears the button and lowers the count to 1; the second lowers it to 0
// and applies the waiting move.
void MouseFrameDone() {
    const std::pair<ButtonRelease*, void (*)()> buttons[] = {
        {&LeftRelease, ReleaseLeft}, {&RightRelease, ReleaseRight}, {&MiddleRelease, ReleaseMiddle}};
    for (auto [r, release] : buttons) {
        if (r->held) release();
        *r = {};
    }
    if (HeldMove.frames > 0 && --HeldMove.frames == 0 && HeldMove.moved) MovePointer(HeldMove.data);
    if (HeldMove.frames == 0) HeldMove = {};
}

namespace {

struct Sheet {
    BLOCK* block;
    IDirectDrawSurface7* surface;
    void* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;

    // Tries again at once, without a pause, up to kLockTries times. The pixel pointer and pitch it
    // fills in are good only until Unlock, so At must be called between the two.
    bool Lock() {
        for (int tries = 0; tries < kLockTries; ++tries)
            if (Lock2DSurface(surface, &pixels, &pitch, &width, &height)) return true;
        return false;
    }
    void Unlock() { Unlock2DSurface(surface); }
    WORD At(int x, int y) const { return GetPixel16(pixels, x, y, pitch); }
};

void FreeFrames(std::vector<CursorFrame>& frames) {
    for (CursorFrame& f : frames) FreeBlock(f.surface);
    frames.clear();
}

// Hands the collected frames over to shape n, which owns their surfaces from then on; clearing the
// vector frees none of them. The shape's former array is overwritten, so the shape must be empty
// before.
void CloseShape(int n, std::vector<CursorFrame>& frames) {
    ClientDebugLog("Escribiendo MOUSEcursor[%d]", n);
    CursorShape& shape = CursorShapes[n];
    // The count is a BYTE, while up to 256 frames can be collected: the 256th does not fit and its
    // surface is freed below.
    shape.frameCount = static_cast<BYTE>(frames.size() > 255 ? 255 : frames.size());
    shape.frames = shape.frameCount ? new CursorFrame[shape.frameCount] : nullptr;
    for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
        const CursorFrame& f = frames[i];
        if (i < shape.frameCount) {
            shape.frames[i] = f;
            ClientDebugLog("Escribiendo MOUSEcursor[%d].frame[%d] :: x=%d, y=%d, ancho=%d, alto=%d", n, i, f.x, f.y,
                           f.width, f.height);
        } else {
            FreeBlock(f.surface);
        }
    }
    ClientDebugLog("Generados %d frames", shape.frameCount);
    frames.clear();
}

}  // namespace

// Scans the sheet row by row for bordered boxes, each holding one frame. The first pixel found
// that is not background is a box's top left corner; the box is measured, its inside copied to a
// new block, and the box painted over so that later rows do not find it again. Returns 0 when the
// sheet cannot be locked.
int CutCursorShapes(BLOCK* sheetBlock) {
    Sheet sheet{sheetBlock, sheetBlock->copy ? sheetBlock->copy : sheetBlock->surface};
    if (!sheet.Lock()) return 0;
    // The corner pixel defines the background colour, which is why the scan itself starts at 1,1.
    const WORD background = sheet.At(0, 0);
    const WORD white = Rgb16(255, 255, 255);
    std::vector<CursorFrame> collected;
    int shapes = 0;
    bool locked = true;
    for (int y = 1; y < sheet.height && shapes < kCursorShapes; ++y) {
        for (int x = y == 1 ? 1 : 0; x < sheet.width && shapes < kCursorShapes; ++x) {
            if (sheet.At(x, y) == background) continue;
            // A white corner ends the shape collected so far, and its own box becomes the first
            // frame of the next one. The last shape therefore needs a white corner after it too;
            // frames left without one are freed at the end.
            if (sheet.At(x, y) == white) {
                CloseShape(shapes++, collected);
                if (shapes == kCursorShapes) break;
            }
            // The width is measured along the top border, the height down the right border. Both
            // are at least 1, so even a stray pixel gets erased and the scan moves on.
            int l = 0;
            while (x + l < sheet.width && sheet.At(x + l, y) != background) ++l;
            int m = 0;
            while (y + m < sheet.height && sheet.At(x + l - 1, y + m) != background) ++m;
            // The border is one pixel on each side: a box of 34 x 34 holds a frame of 32 x 32.
            const int w = l - 2, h = m - 2;
            // The surface is unlocked for the blit, since DirectDraw does not blit from a locked
            // surface. `locked` records the state, so that a failed relock ends both loops without
            // a second Unlock.
            sheet.Unlock();
            locked = false;
            if (w <= 0 || h <= 0) {
                ClientDebugLog("#dCursor box at %d,%d has no inside", x, y);
            } else if (static_cast<int>(collected.size()) >= kMaxFramesPerShape) {
                ClientDebugLog("#dCursor shape %d has more than %d frames", shapes, kMaxFramesPerShape);
            } else if (BLOCK* frame = NewFilledBlock(w, h, 0, false)) {
                Blit(sheet.surface, frame->surface, x + 1, y + 1, w, h, 0, 0, 0);
                collected.push_back({x + 1, y + 1, w, h, frame});
            }
            if (!sheet.Lock()) break;
            locked = true;
            for (int by = y; by < y + m; ++by)
                for (int bx = x; bx < x + l; ++bx) PutPixel16(sheet.pixels, bx, by, sheet.pitch, background);
            // Together with the loop's own step this continues just past the box.
            x += l - 1;
        }
        if (!locked) break;
    }
    if (locked) sheet.Unlock();
    FreeFrames(collected);
    return shapes;
}

void InitializeMouse() {
    ClientDebugLog("InitializeMouse()");
    MouseProcId = AddMessageProc(MouseProc);
    FrameDoneFunc = MouseFrameDone;
    ClientDebugLog(" Registrado MouseProc");
    BLOCK* sheet = LoadBlock(kCursorSheet, BF_SYSTEMMEMORY);
    if (!sheet) AbortGame(GetText(6), GetFormat(14, "%s"), kCursorSheet);
    if (sheet->width != kSheetWidth || sheet->height != kSheetHeight) {
        FreeBlock(sheet);
        AbortGame("Update required", "%s", GetText(1016));
    }
    const int shapes = CutCursorShapes(sheet);
    // The frames are copies in blocks of their own, so the sheet is no longer needed.
    FreeBlock(sheet);
    if (shapes < kCursorShapes) AbortGame("ERROR", GetFormat(725, "%s"), "cursores.pcx");
    // Must come before ShowMouseCursor, which ignores a request to show while this is 0.
    CursorLoaded = 1;
    ShowMouseCursor(1);
    SetMouseCursor(0, 0, 0);
    CursorTarget = BackBlock;
    ClientDebugLog("...mouse initialized ok");
}

void FreeMouse() {
    if (MouseProcId) RemoveMessageProc(MouseProcId);
    MouseProcId = 0;
    // Cleared only if it is still this file's function, so a hook installed by someone else stays.
    if (FrameDoneFunc == MouseFrameDone) FrameDoneFunc = nullptr;
    MouseFrameDone();
    FreeCursorShapes();
    CursorLoaded = 0;
    CursorVisible = 0;
    CursorFrameCount = 0;
    // Back to no shape: otherwise SetMouseCursor(0, 0, 0) in a later InitializeMouse could return
    // early as unchanged and leave the frame count at 0, with nothing drawn.
    CursorShapeNumber = 0xFF;
    CursorStepStarted = false;
}

DWORD MouseProc(HWND, UINT message, WPARAM, DWORD_PTR data, DWORD) {
    switch (message) {
    case WM_MOUSEMOVE:
        // While the pointer is held only the latest move is kept; earlier waiting ones are
        // overwritten.
        if (HeldMove.frames > 0)
            HeldMove.moved = true, HeldMove.data = static_cast<DWORD>(data);
        else
            MovePointer(data);
        break;
    case WM_LBUTTONDOWN:
        MouseState.LeftDown = MouseState.LeftClick = MouseState.WinLeftDown = 1;
        Press(LeftRelease);
        break;
    case WM_LBUTTONUP:
        if (Release(LeftRelease)) ReleaseLeft();
        break;
    // Windows sends this in place of the second WM_LBUTTONDOWN, so it has to count as a full press
    // as well.
    case WM_LBUTTONDBLCLK:
        MouseState.LeftDown = MouseState.LeftClick = MouseState.LeftDouble = MouseState.WinLeftDown = 1;
        Press(LeftRelease);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        MouseState.RightDown = MouseState.RightClick = 1;
        Press(RightRelease);
        break;
    case WM_RBUTTONUP:
        if (Release(RightRelease)) ReleaseRight();
        break;
    case WM_MBUTTONDOWN:
        MouseState.MiddleDown = MouseState.MiddleClick = 1;
        Press(MiddleRelease);
        break;
    case WM_MBUTTONUP:
        if (Release(MiddleRelease)) ReleaseMiddle();
        break;
    default: break;
    }
    return 1;
}

void FreeCursorShapes() {
    for (CursorShape& shape : CursorShapes) {
        for (int i = 0; i < shape.frameCount; ++i) FreeBlock(shape.frames[i].surface);
        delete[] shape.frames;
        // With the count at 0 and the pointer null, a second call does nothing.
        shape = {};
    }
}

void SetMouseCursor(BYTE shape, BYTE animated, BYTE startFrame) {
    // Lets callers ask for the same cursor in every frame without restarting its animation;
    // startFrame is ignored then.
    if (shape == CursorShapeNumber && animated == CursorAnimated) return;
    if (shape >= kCursorShapes) return;
    CursorShapeNumber = shape;
    CursorHotX = kHotspots[shape].x;
    CursorHotY = kHotspots[shape].y;
    CursorFrameCount = CursorShapes[shape].frameCount;
    CursorAnimated = animated;
    CursorFramePosition = startFrame;
    // A single frame has nothing to animate, so the flag is dropped and DrawMouseCursor skips the
    // clock.
    if (CursorFrameCount == 1) {
        CursorAnimated = 0;
        CursorFramePosition = 0;
    }
}

void ShowMouseCursor(BYTE on) {
    if (!on)
        CursorVisible = 0;
    else if (CursorLoaded)
        CursorVisible = 1;
}

void DrawMouseCursor() {
    if (!CursorVisible || CursorShapeNumber >= kCursorShapes) return;
    BLOCK* target = CursorTarget ? CursorTarget : BackBlock;
    const CursorShape& shape = CursorShapes[CursorShapeNumber];
    const int index = static_cast<int>(CursorFramePosition);
    if (target && index < CursorFrameCount && index < shape.frameCount) {
        const CursorFrame& f = shape.frames[index];
        BlitClipped(f.surface->surface, target->surface, 0, 0, f.width, f.height, MouseState.X - CursorHotX,
                    MouseState.Y - CursorHotY, 1);
    }
    if (!CursorAnimated) return;
    const DWORD now = EngineTime;
    if (!CursorStepStarted) {
        CursorStepStarted = true;
        CursorLastStep = now;
    }
    // The unsigned difference stays right when the millisecond counter wraps. Example with 12
    // frames: at 11.5, a pause of 1000 ms adds 25, and 36.5 wraps to 0.5.
    CursorFramePosition += static_cast<float>(now - CursorLastStep) * kFramesPerMs;
    CursorLastStep = now;
    // The position wraps by whole animations (a long pause wraps many at once).
    if (CursorFrameCount != 0 && static_cast<int>(CursorFramePosition) >= CursorFrameCount)
        CursorFramePosition = std::fmod(CursorFramePosition, static_cast<float>(CursorFrameCount));
}

void RestoreCursorSurfaces() {
    for (CursorShape& shape : CursorShapes)
        for (int i = 0; i < shape.frameCount; ++i) shape.frames[i].surface->Restore();
}

// Switching off selects shape 0 whatever was shown before; a caller that wants another cursor back
// must select it again.
void SetBusyCursor(BYTE on) {
    if (on) {
        SetMouseCursor(1, 1, 0);
        BusyCursor = 1;
    } else {
        SetMouseCursor(0, 0, 0);
        BusyCursor = 0;
    }
}
