#pragma once
// The new-account screen (game_status CREAR_NUEVA_CUENTA): the player chooses
// the game server and the block where a new character will live, over a 3D
// camera scene, then goes on to the character generator or back to the
// character choice. Also the server-choice window (63) it opens.

#include <span>

#include "Orvane/World.h"
#include "client/toolkit/InputManage.h"
#include "platform/types.h"

struct GameWinRow;

// -- The program (never freed) --
// The field the input focus gives the keyboard to on this screen.
extern InputManage NewAccountFields;

// -- One screen (CREAR_NUEVA_CUENTA): set by InitNuevaCuenta, emptied by
// EndNuevaCuenta; NewAccountDone is cleared by the kernel before the loop --
// The scene's world (constructed with the program, emptied when the screen closes).
extern WORLD NewAccountWorld;
// Index of the chosen entry of BlockLists, and of the chosen block within it.
extern int ChosenEntry, ChosenBlock;
// Ends the screen.
extern BYTE NewAccountDone;

int InitNuevaCuenta();
int FrameNuevaCuenta();
int EndNuevaCuenta();

// The search paths, the layout, the world, its model and the background (fatal when missing).
void CreateWorldNC();
void CargarModelosNC();
// (Re)builds the server-choice window 63, one item per block list.
void OpenServerChoiceWin();
// Entry 11 shows the chosen server's name, entry 4 the block number (normal accounts).
void RefreshServerChoiceNC();
// The next or previous block, wrapping at the ends.
void StepChosenBlock(int step);
// Chooses an entry of BlockLists from window 63: another entry gets a random block.
void ChooseServerEntry(int entry);
// The rows of window 63 for the game windows' handler.
std::span<const GameWinRow> ServerChoiceWinRows();
