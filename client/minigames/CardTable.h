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
// A button of a joiner's window of the Mus (23 to 25) or Poker (26 to 28) host.
// Seam (owner: CardTable): does nothing.
void OnJoinRequestButtonMus(DWORD window, int control);
// Seam (owner: CardTable): does nothing.
void OnJoinRequestButtonPoker(DWORD window, int control);

// -- One hand (the card table): set while the players choose their discards --
// Panel 6 shows its discard button (4) only while it is set, its cancel (3) otherwise.
extern BYTE CardDiscardPhase;
