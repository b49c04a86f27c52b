#pragma once
// The hover text: a short text beside the pointer (or above the head of the
// actor it names) built once into a keyed surface and drawn every frame, the
// hot-zone label beside it on a dark backing, and the translucent box the
// toolkit's translucent frames draw on the 3D device.

#include <cstddef>

#include "platform/types.h"

struct BLOCK;
struct ENTITY;

constexpr int kHoverTextFont = 28;
// The longest hover text kept (longer texts are cut).
constexpr std::size_t kHoverTextMax = 1051;

// What the hover text asks of the game; members start null (no owner, the
// world's limits, no label).
struct HoverTextHooks {
    // The entity the world interface picked this frame (the owner of SetHoverText), or null.
    ENTITY* (*pickedEntity)();
    // The running screen: 0 the world, 1 to 4 the mini-games, other values none of them.
    int (*screen)();
    // Where a label of that width stands above the entity's head on screen.
    void (*headScreenPos)(float out[2], const ENTITY* entity, int width);
    // The hot-zone label of the frame, or null.
    BLOCK* (*hotZoneLabel)();
};
// -- The program: installed by the game at start-up, nothing to free --
extern HoverTextHooks HoverTextGame;

// -- The program: rebuilt by SetHoverText and SetWindowHoverText; the surface
// freed by SetHoverText(nullptr) --
// The entity whose hover text is showing (it gets no name label); null when none.
extern ENTITY* HoverTextEntity;
// The text shown, upper-cased, and its surface (magenta key), or null.
extern char HoverTextStore[kHoverTextMax + 1];
extern BLOCK* HoverSurface;
// Where DrawHoverText last drew the hover surface (screen points); `drawn`
// is set by each draw, and whoever reads the rectangle clears it.
struct HoverTextPlace {
    int x, y, w, h;
    BYTE drawn;
};
extern HoverTextPlace HoverTextDrawn;

// Upper case as the game's Spanish texts need it: a-z and the accented
// letters of the Latin-1 page, whatever the C library's locale.
unsigned char UpperSpanish(unsigned char c);
// Copies a text into a buffer of size bytes upper-cased (cut to fit).
void CopyUpperSpanish(char* out, std::size_t size, const char* text);

// Builds the hover surface for a copy of the text (the caller's text is left
// as it is) owned by the picked entity; null deletes it and clears the owner.
void SetHoverText(const char* text);
// The same for the texts of windows, panels and bars: no owner.
void SetWindowHoverText(const char* text);
// Draws the hot-zone label and the hover surface beside the pointer.
void DrawHoverText();

// A w x h box at x, y on the back buffer in colour r, g, b with alpha a (0
// transparent, 255 opaque), blended by the 3D device's current blend mode.
void DrawTranslucentBox(int x, int y, int w, int h, int r, int g, int b, int a);
