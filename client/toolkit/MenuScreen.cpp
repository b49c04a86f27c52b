// The full-screen screens' background slot and mouse presses.

#include "client/toolkit/MenuScreen.h"

#include "Orvane/Video.h"
#include "client/toolkit/GameMouse.h"

BLOCK* MenuBackground = nullptr;

void FreeMenuBackground() {
    if (MenuBackground) FreeBlock(MenuBackground);
    MenuBackground = nullptr;
}

bool MenuLeftPressed() { return MouseState.LeftDown && MouseState.LeftClick; }
void MenuConsumeRightPress() { MouseState.RightClick = 0; }
