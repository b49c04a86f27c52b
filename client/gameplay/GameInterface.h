#pragma once
// The world interface: what the pointer drives in the main world (picking,
// clicks, hot zones). Until it is built this module holds its mode and
// action and the per-frame call.

#include "platform/types.h"

// -- One game: reset by ResetMainGameState --
// What the pointer drives: 1 the room, 2 the slide-out panels, 3 a modal
// window state, 4 the board game, 5 the card table.
extern int InterfaceMode;
// The action chosen for the next click on an actor (-1 none).
extern int InterfaceAction;

// The world interface's frame.
// Seam (owner: GameInterface): does nothing.
void UpdateGameInterface();

// The colour of another player's name label (by its relation).
// Seam (owner: GameInterface): returns the plain label colour (180, 180, 196).
WORD GetPlayerNameColour(const char* nick);

// ---- What the client actions call ----
struct ActionZone;
// The movement mode of a local move for a requested mode (weary and overloaded
// walks come with the character sheet).
// Seam (owner: GameInterface): returns the requested mode.
WORD GetPlayerMoveMode(BYTE requested);
// Ask the server for a private market, a multi-bet or a clan invitation chat
// with the named player.
// Seam (owner: GameInterface): logs a line.
void SendOpenPrivateMarket(const char* name);
// Seam (owner: GameInterface): logs a line.
void SendOpenMultiBet(const char* name);
// Seam (owner: GameInterface): logs a line.
void SendOpenClanInviteChat(const char* name);
// The colour letter of a level difference (other - own, signed) and its text
// in LevelDifferenceText.
// Seam (owner: GameInterface): returns 'r' and leaves the text empty.
char GetLevelDifferenceText(BYTE ownLevel, BYTE otherLevel);
extern char LevelDifferenceText[256];
// The world interface's label of the hot zone under the pointer goes.
// Seam (owner: GameInterface): does nothing.
void FreeHotZoneLabel();
// Joins the activity of an action zone.
// Seam (owner: GameInterface): logs a line; a chat's zone asks to join its chat (packet 67).
void JoinHotZone(ActionZone* zone, WORD actionId);
