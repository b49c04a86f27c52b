#pragma once
// The hover text and its translucent box. Until it is built this module holds
// the box that the toolkit's translucent frames use.

// A w x h box at x, y on the back buffer in colour r, g, b with alpha a (0
// transparent, 255 opaque), blended by the 3D device's current blend mode.
void DrawTranslucentQuad(int x, int y, int w, int h, int r, int g, int b, int a);

// Builds the hover text beside the pointer; null clears it.
// Seam (owner: HoverText): does nothing.
void SetHoverText(const char* text);
// Draws the hover text beside the pointer.
// Seam (owner: HoverText): does nothing.
void DrawHoverText();

struct ENTITY;
// -- The program: nothing in the game sets it yet (the tests do), nothing to free --
// The entity whose hover text is showing (it gets no name label); null when none.
extern ENTITY* HoverTextEntity;
