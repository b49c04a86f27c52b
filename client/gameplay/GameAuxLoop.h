#pragma once
// The modal object windows (game_status 9). Until they are built this module
// holds the window type that the input focus reads.

#include "platform/types.h"

// 4 trade, 5 bank, 6 shop, 7 clan creation, 8 clan information, 9 clan
// invitation, 10 multi-bet, 11 level-up, 12 agenda, 13 supply.
extern DWORD AuxWindowType;

// The modal object windows screen (game_status AUX_LOOP): a seam that goes back to the main menu.
extern BYTE EndAuxLoopFlag;
int InitAuxLoop();
int FrameAuxLoop();
int EndAuxLoop();
