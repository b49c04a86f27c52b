#pragma once
// Mus and Poker. Until they are built this module holds the chat senders.

#include "platform/types.h"

// -- One game: the host's id cleared by CloseGameInvitations (MusHost is never
// set yet) --
// 1 on the table's host.
extern BYTE MusHost;
// Network id of the table's host (the own id on the host), -1 none.
extern DWORD MusHostId;

// The host relays a chat line to the seated players.
// Seam (owner: CardTable): does nothing.
void SendMusChat(int seat, DWORD speaker, const char* text);
// A guest sends a chat line to the host.
// Seam (owner: CardTable): does nothing.
void SendMusRequestChat(const char* text);

// Joins the named player's Mus or Poker table, or hosts one (no name).
// Seam (owner: CardTable): does nothing.
void JoinOrHostMus(const char* hostName);
// Seam (owner: CardTable): does nothing.
void JoinOrHostPoker(const char* hostName);

// -- One screen (MUS/POKER): cleared by the kernel before the loop --
// The Mus and Poker table screen ends when set.
extern BYTE EndMusFlag;
// Seam (owner: CardTable): returns 1.
int InitMus();
// Seam (owner: CardTable): logs once and goes back to the main menu.
int FrameMus();
// Seam (owner: CardTable): returns 1.
int EndMus();

// The card tables' message procedure.
// Seam (owner: CardTable): passes every message on.
DWORD CardTableProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);

// Card-table messages to the host.
// Seam (owner: CardTable): does nothing.
void SendMusDenyJoin();
// Seam (owner: CardTable): does nothing.
void SendMusRequestQuit();
// Releases the card table scene's extra resources (after lost surfaces).
// Seam (owner: CardTable): does nothing.
void FreeWorldMus();

// Leaves the card table (the link was lost).
// Seam (owner: CardTable): ends the screen and goes back to the world.
void QuitMus();

// ---- The join requests of the game windows ----
// True while a card-table host is set (the player's own request waits).
// Seam (owner: CardTable): returns false.
bool CardTableHostSet();
// Seam (owner: CardTable): does nothing.
void CancelJoinMus();
// The card table's input step while the pointer drives it (mode 5).
// Seam (owner: CardTable): does nothing.
void UpdateInputMus();
// True while a join request of the card tables waits for its answer.
// Seam (owner: CardTable): returns false.
bool IsJoinPendingMus();
// A button of a joiner's window of the Mus (23 to 25) or Poker (26 to 28) host.
// Seam (owner: CardTable): does nothing.
void OnJoinRequestButtonMus(DWORD window, int control);
// Seam (owner: CardTable): does nothing.
void OnJoinRequestButtonPoker(DWORD window, int control);

// ---- The card-table bar of the HUD ----
// -- One game of the table: cleared when the table starts --
// Set to leave the table.
extern BYTE MusLeaveTable;
// Set while the player chose to discard (the discard button then cancels).
extern BYTE QuieroDescartarme;
// The host ends the table for every player.
// Seam (owner: CardTable): does nothing.
void SendMusQuit(DWORD hostId);
// The host deals; a guest asks for cards.
// Seam (owner: CardTable): does nothing.
void RequestDealMus();
// Seam (owner: CardTable): does nothing.
void SendMusAskCards();
// The host starts a new hand; a guest asks for a new game.
// Seam (owner: CardTable): does nothing.
void NewHandMus();
// Seam (owner: CardTable): does nothing.
void SendMusAskNewGame();
// The discard asked for, or cancelled.
// Seam (owner: CardTable): does nothing.
void RequestDiscardMus();
// Seam (owner: CardTable): does nothing.
void CancelDiscardMus();
// The cards shown; the pot taken.
// Seam (owner: CardTable): does nothing.
void RequestShowCardsMus();
// Seam (owner: CardTable): does nothing.
void RequestGivePotMus();
// The table saved into or loaded from a slot file.
// Seam (owner: CardTable): does nothing.
void SaveGameMus(const char* file);
// Seam (owner: CardTable): does nothing.
void LoadGameMus(const char* file);
// -- One hand (the card table): set while the players choose their discards --
// Panel 6 shows its discard button (4) only while it is set, its cancel (3) otherwise.
extern BYTE CardDiscardPhase;
