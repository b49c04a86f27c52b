#pragma once
// Relations, name colours and chat filters. For now only the filter bytes.

#include "platform/types.h"

// -- The program: settings read at start-up (config), written back to the
// client ini by FreeMainGame, nothing to free --
// The chat filter by relation ([GameFlags] ChatIgnore).
extern BYTE ChatIgnore;
// The chat-channel filter ([GameFlags] EventIgnore): bits 1, 2, 4, 8.
extern BYTE EventIgnore;

// True when the name is in the friends list.
// Seam (owner: Relations): returns false.
bool IsFriend(const char* name);
// The chat colour letter of a player's relation.
// Seam (owner: Relations): returns 'a'.
char PlayerColourLetter(DWORD playerId);
// Sends server packet ADDFRIENDPLAYER (40) for a player id.
// Seam (owner: Relations): does nothing.
void SendAddFriend(DWORD playerId);

// ---- The social packets ----
// True when a player's chat is filtered by its relation.
// Seam (owner: Relations): returns false.
bool IsIgnoredChatFromPlayer(DWORD playerId);
// The chat colour letter of a nick's relation.
// Seam (owner: Relations): returns 'a'.
char GetPlayerChatColourCode(const char* nick);

// ---- The agenda window (modal window type 12) ----
// Its init, frame and exit steps.
// Seam (owner: Relations): the modal state's empty framed window.
void InitAgendaWindow();
// Seam (owner: Relations): the modal state's empty framed window.
void FrameAgendaWindow();
// Seam (owner: Relations): the modal state's empty framed window.
void EndAgendaWindow();
