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
