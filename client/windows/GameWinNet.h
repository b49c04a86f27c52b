#pragma once
// The game windows' part in the network traffic: the message procedure that
// records the client's own network player id, and the trade and bet requests
// of the private market and multi-bet windows.

#include "platform/types.h"

struct InvItem;

// A procedure of the main window's chain: message 1035 (the game connection
// is made) stores its first data word in OwnPlayerId. Every message goes on (1).
DWORD GameWinNetProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// PLACEMARKETOBJECT (80): amount units of an inventory item on the trade's
// offer, with the item's extra word; busy cursor and waiting flag on. Nothing
// once the player has accepted (the accept button selected), and nothing but
// a debug line for no item.
void SendMSG_V_TRUEQUE_OFREZCO(const InvItem* item, DWORD amount);
// Packet 81 with the chat id of the open multichat: accepts the market or the
// bet. Nothing once accepted or without an open multichat.
void SendMarketRequest();
void SendBetRequest();
