#pragma once
// Helpers of the three clan windows.

#include "platform/types.h"

struct BLOCK;
class COMPLEX;
struct CheckButton;

// The window type's full-screen background (MenuBackground), colour key
// magenta; a missing file ends the game (texts 6 and 14).
void LoadModalBackground(const char* file);
void FreeModalBackground();
// A text written onto one image of a button in a font: centred when x < 0.
void PrintOnButton(CheckButton& button, int image, const char* text, int font, int x, int y);
// The OK-style button of the clan windows (ok_1 normal, ok_2 hover) with a
// text centred in font 15 at y 2 on both images.
void CreateOkButton(int slot, int x, int y, const char* text);
void HideClanWin(DWORD id);
// An image blitted onto the back buffer with its colour key (nothing for null).
void BlitKeyed(BLOCK* image, int x, int y);
// The frame's button click: the left press latch with the held state; the
// click sample plays when a button is under the pointer and the held state
// is cleared. True when there is a click to act on.
bool TakeButtonClick();
// The model of ClanWindowActor's figure, or null.
COMPLEX* ClanWindowActorModel();
// The clan's own logo (ClanLogo) loaded into ClanLogoImage through the logo names.
void LoadOwnClanLogo();
