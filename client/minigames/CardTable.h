#pragma once
// Mus and Poker. Until they are built this module holds the chat senders.

#include "platform/types.h"

// 1 on the table's host.
extern BYTE MusHost;
// Network id of the table's host (the own id on the host), -1 none.
extern DWORD MusHostId;

// The host relays a chat line to the seated players.
void SendMusChat(int seat, DWORD speaker, const char* text);
// A guest sends a chat line to the host.
void SendMusRequestChat(const char* text);

// The Mus and Poker table screen (game_status MUS/POKER): a seam that goes back to the main menu.
extern BYTE EndMusFlag;
int InitMus();
int FrameMus();
int EndMus();

// The card tables' message procedure (a seam: passes every message on).
DWORD CardTableProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);

// Card-table messages to the host (seams until the card tables are built).
void SendMusDenyJoin();
void SendMusRequestQuit();
// Releases the card table scene's extra resources (after lost surfaces). For now there are none.
void FreeWorldMus();

// Leaves the card table (the link was lost). For now: back to the world.
void QuitMus();
