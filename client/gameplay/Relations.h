#pragma once
// Relations, name colours and chat filters. For now only the filter bytes.

#include "platform/types.h"

// The chat filter by relation ([GameFlags] ChatIgnore).
extern BYTE ChatIgnore;
// The chat-channel filter ([GameFlags] EventIgnore): bits 1, 2, 4, 8.
extern BYTE EventIgnore;

// True when the name is in the friends list (a seam until the agenda is built).
bool IsFriend(const char* name);
// The chat colour letter of a player's relation ('a' until relations are built).
char PlayerColourLetter(DWORD playerId);
// Sends server packet ADDFRIENDPLAYER (40) for a player id.
void SendAddFriend(DWORD playerId);

// ---- Seams of the social packets (not built yet) ----
// True when a player's chat is filtered by its relation. For now: false.
bool IsIgnoredChatFromPlayer(DWORD playerId);
// The chat colour letter of a nick's relation. For now: 'a'.
char GetPlayerChatColourCode(const char* nick);
