/*
 * Keeps one hover text as a ready-made surface and places it on the back buffer in each frame.
 * SetHoverText and SetWindowHoverText both go through Build, which renders only when the text
 * changes and differs between them just in the owner it records. DrawHoverText reads the mouse
 * state and the game's hooks, draws the hot-zone label first and then the text, and notes the
 * rectangle used in HoverTextDrawn. DrawTranslucentBox stands apart from this and draws straight
 * through the 3D device.
 */
#include "client/toolkit/HoverText.h"

#include <cstdio>
#include <cstring>

#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"

HoverTextHooks HoverTextGame{};
ENTITY* HoverTextEntity = nullptr;
char HoverTextStore[kHoverTextMax + 1] = {};
BLOCK* HoverSurface = nullptr;
HoverTextPlace HoverTextDrawn = {};

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int kWorldTop = 28, kMiniGameTop = 57;
constexpr int kWrapWidth = 120;

void DeleteSurface() {
    FreeBlock(HoverSurface);
    HoverSurface = nullptr;
}

int Screen() { return HoverTextGame.screen ? HoverTextGame.screen() : 0; }

// The line without one trailing blank.
void TrimOneBlank(char* line) {
    const std::size_t n = std::strlen(line);
    if (n && line[n - 1] == ' ') line[n - 1] = '\0';
}

// Null removes the surface and the owner. Otherwise the owner is updated even when the text is the
// same, so the text can pass from one entity to another without being rendered again.
void Build(const char* text, ENTITY* owner) {
    if (!text) {
        DeleteSurface();
        HoverTextEntity = nullptr;
        return;
    }
    HoverTextEntity = owner;
    // Shared language texts reach here: the copy is upper-cased, never the caller's text.
    char upper[kHoverTextMax + 1];
    // Cut and upper-cased before the comparison, so that an overlong or lower-case text still
    // matches its stored form.
    CopyUpperSpanish(upper, sizeof upper, text);
    if (HoverSurface) {
        if (std::strcmp(HoverTextStore, upper) == 0) return;
        DeleteSurface();
    }
    std::memcpy(HoverTextStore, upper, sizeof upper);
    // The text is stored by now but has no surface; as the early return above needs a surface, the
    // next call with the same text tries again.
    if (!FontOf(kHoverTextFont)) return;
    const int lineHeight = GetFontLineHeight(kHoverTextFont);
    const WORD white = Rgb16(252, 252, 252);
    const WORD key = Rgb16(255, 0, 255);
    // Only a text with a blank is wrapped; a single word gets one line, even if it is wider than
    // kWrapWidth.
    if (std::strchr(HoverTextStore, ' ')) {
        const int lines = WrapTextLines(kHoverTextFont, kWrapWidth, HoverTextStore);
        if (lines <= 0) return;
        int widths[kWrappedLineCount] = {};
        int widest = 0;
        // All widths are needed before the surface can be made, hence two passes. With a widest
        // line of 100 the surface is 104 wide, and a line of 60 starts at (104 - 60) / 2 = 22.
        for (int i = 0; i < lines && i < kWrappedLineCount; ++i) {
            TrimOneBlank(WrappedLines[i]);
            widths[i] = GetTextWidth(kHoverTextFont, WrappedLines[i]);
            if (widths[i] > widest) widest = widths[i];
        }
        HoverSurface = NewFilledBlock(widest + 4, lineHeight * lines + 4, key, true);
        if (!HoverSurface) return;
        for (int i = 0; i < lines && i < kWrappedLineCount; ++i) {
            SetFontColour(kHoverTextFont, WrappedLines[i], white);
            PrintFontTextShadow(kHoverTextFont, HoverSurface, (widest + 4 - widths[i]) / 2, i * lineHeight,
                                WrappedLines[i], 1, 1);
        }
        return;
    }
    HoverSurface = NewFilledBlock(GetTextWidth(kHoverTextFont, HoverTextStore) + 1, lineHeight + 4, key, true);
    if (!HoverSurface) return;
    SetFontColour(kHoverTextFont, HoverTextStore, white);
    PrintFontTextShadow(kHoverTextFont, HoverSurface, 1, 0, HoverTextStore, 1, 1);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// In Latin-1 the two cases lie 32 apart: 0xF1 (ñ) becomes 0xD1 (Ñ). The letters in the switch have
// their capitals elsewhere in Windows-1252, so they are mapped one by one.
unsigned char UpperSpanish(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    // Latin-1 (and Windows-1252) lower-case letters: à..þ but the division sign.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
    }
}

// The size counts the terminator: 4 bytes turn "hola" into "HOL". A null text gives an empty
// string.
void CopyUpperSpanish(char* out, std::size_t size, const char* text) {
    if (!out || !size) return;
    std::size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i)
        out[i] = static_cast<char>(UpperSpanish(static_cast<unsigned char>(text[i])));
    out[i] = '\0';
}

void SetHoverText(const char* text) {
    Build(text, text && HoverTextGame.pickedEntity ? HoverTextGame.pickedEntity() : nullptr);
}

void SetWindowHoverText(const char* text) { Build(text, nullptr); }

void DrawHoverText() {
    if (!BackBlock || !BackBlock->surface) return;
    // The top left corner of the cursor picture, not the pointer itself.
    const int cx = MouseState.X - CursorHotX, cy = MouseState.Y - CursorHotY;
    const int screen = Screen();
    BLOCK* label = HoverTextGame.hotZoneLabel ? HoverTextGame.hotZoneLabel() : nullptr;
    ENTITY* picked = HoverTextGame.pickedEntity ? HoverTextGame.pickedEntity() : nullptr;
    if (label && label->surface && picked) {
        // Left of the cursor with a gap of 5, then kept on the screen: for cx = 60 and a width of
        // 80 this gives -25, which becomes 0.
        int x = cx - label->width - 5;
        if (x < 0) x = 0;
        if (x > kScreenWidth - label->width) x = kScreenWidth - label->width;
        int y = cy;
        if (y > kScreenHeight - label->height) y = kScreenHeight - label->height;
        DrawFrame(x, y, label->width, label->height, 0, 0, 0, 128, 3);
        BlitClipped(label->surface, BackBlock->surface, 0, 0, label->width, label->height, x, y, 1);
    }
    if (!HoverSurface || !HoverSurface->surface) return;
    const int w = HoverSurface->width, h = HoverSurface->height;
    int x = MouseState.X - w / 2;
    int y = cy - 2 - h;
    // The owner counts only in the world; on another screen it is forgotten until the next
    // SetHoverText.
    if (screen != 0) HoverTextEntity = nullptr;
    if (HoverTextEntity && HoverTextGame.headScreenPos) {
        float head[2] = {0, 0};
        HoverTextGame.headScreenPos(head, HoverTextEntity, w);
        x = static_cast<int>(head[0]);
        // The lower edge ends 5 pixels below the head point: for a head at 200 and h = 20, the
        // text covers 185 to 205.
        y = static_cast<int>(head[1]) - (h - 5);
    }
    if (screen == 0 && y < kWorldTop) y = kWorldTop;
    if (screen >= 1 && screen <= 4 && y < kMiniGameTop) y = kMiniGameTop;
    // Applied after the upper limits, so the bottom of the screen wins when both cannot be kept.
    if (y + h > kScreenHeight) y = kScreenHeight - h;
    x = Clamp(x, 0, kScreenWidth - w);
    // Near the top edge the limit above pushes the text down onto the cursor, so it goes below the
    // picture instead. With the pointer at y = 20, no hotspot offset and a cursor 32 high, y moves
    // from 28 to 52.
    if (screen == 0 && MouseState.Y < 29 && CursorShapeNumber < kCursorShapes) {
        const CursorShape& shape = CursorShapes[CursorShapeNumber];
        const int cursorHeight = shape.frameCount && shape.frames ? shape.frames[0].height : 0;
        if (y < cy + cursorHeight) y = cy + cursorHeight;
    }
    BlitClipped(HoverSurface->surface, BackBlock->surface, 0, 0, w, h, x, y, 1);
    HoverTextDrawn = {x, y, w, h, 1};
}

// An untextured quad of the 3D device at the engine's 2D depth; the blend mode
// and depth writes are whatever the caller selected. Nothing without a device.
void DrawTranslucentBox(int x, int y, int w, int h, int r, int g, int b, int a) {
    if (!D3DDevice || w <= 0 || h <= 0) return;
    const std::uint32_t alpha = static_cast<std::uint32_t>(a & 0xFF) << 24;
    // Packed as ARGB: r = 255, g = b = 0 and a = 128 give 0x80FF0000. Each part is masked to 8
    // bits, not clamped, so 256 would count as 0.
    const std::uint32_t colour = alpha | static_cast<std::uint32_t>(r & 0xFF) << 16 |
                                 static_cast<std::uint32_t>(g & 0xFF) << 8 | static_cast<std::uint32_t>(b & 0xFF);
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = x0 + static_cast<float>(w), y1 = y0 + static_cast<float>(h);
    const float z = Depth2D, rhw = 1.0f - Depth2D;
    // Top left, top right, bottom left, bottom right: the order in which a triangle strip fills
    // the rectangle with two triangles.
    D3DTLVERTEX quad[4] = {{x0, y0, z, rhw, colour, alpha, 0, 0},
                           {x1, y0, z, rhw, colour, alpha, 1, 0},
                           {x0, y1, z, rhw, colour, alpha, 0, 1},
                           {x1, y1, z, rhw, colour, alpha, 1, 1}};
    BindTexture(nullptr);
    // The box opens its own scene, and Direct3D scenes do not nest, so call this outside any other
    // BeginScene and EndScene pair.
    D3DDevice->BeginScene();
    D3DDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
    D3DDevice->EndScene();
}
