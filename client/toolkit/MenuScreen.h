#pragma once
// What the full-screen screens share besides their buttons: the running
// screen's background picture and the mouse presses they read.

#include "platform/types.h"

struct BLOCK;

// -- One screen: each full-screen screen (the menus, the game's full-screen
// windows) loads its own and frees it when it closes --
// The current sub-screen's background.
extern BLOCK* MenuBackground;

void FreeMenuBackground();
// The left button's press of this frame (held and latched); the right press consumed.
bool MenuLeftPressed();
void MenuConsumeRightPress();
