#pragma once
// Combat mode. Until it is built this module holds what the chat line and the
// toolkit call in a fight.

#include "platform/types.h"

// Packet 129: a chat line to the other fighters, echoed to the chat.
void SendFightChat(const char* text);
// Moves the combat camera one step: 1 towards its near end, 2 towards its far end.
void MoveCombatCamera(int direction);
// Deletes the combat zone, loads the arena of that name into a new zone with
// LoadZone("Combate", 8, arena, 1), makes it the combat and the current zone
// and selects its camera 0; 0 when the arena could not be loaded.
int ReloadCombatZone(const char* arena);

// The combat screen (game_status COMBATE): a seam that goes back to the main menu.
extern BYTE EndCombateFlag;
int InitCombate();
int FrameCombate();
int EndCombate();

// True during a fight.
bool InFight();
// True when the fight's turn can be chosen again; clears the turn selection.
bool CanRepeatTurn();
void ResetTurnSelection();
