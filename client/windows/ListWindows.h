#pragma once
// The list windows of the game. Until they are built this module holds the
// room list's click that the toolkit's default handler runs.

// Posts "/raw goto %u" with the number between the line's square brackets and closes window 3.
void RequestGotoFromListLine(const char* text);
// Closes the player (nick) list window. For now there is none.
void ClosePlayerListWin();
// The chat page's player list (window 7) of the character choice: a name
// added (a copy), removed, and the list sorted. Seams: the window is not built yet.
void AddChatPagePlayer(const char* name);
void RemoveChatPagePlayer(const char* name);
void SortChatPagePlayers();
