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

// ---- Seams of the HUD and the object windows (not built yet) ----
// Redraw the worn objects and the character sheet. For now: nothing.
void RefreshWornObjects();
void RefreshCharacterSheet();
// Packet 167: an object was used. For now: nothing.
void OnObjectUsed(const BYTE* data, DWORD size);
// Closes the modal object window (the link was lost). For now: back to the world.
void CloseAuxWindow();
