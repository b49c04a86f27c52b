#pragma once
// The list windows of the game: the room list's click that the toolkit's
// default handler runs, the player-list panel's closing, and the three list
// windows of the character choice's chat page: the channel's players (7), the
// login server's channels (8) and the channel's chat text (9).

struct ListBox;

// Posts "/raw goto %u" with the number between the line's square brackets and closes window 3.
void RequestGotoFromListLine(const char* text);
// Closes the player-list panel (window 11) and forgets its list box.
void ClosePlayerListWin();
// The player-list panel's list box while it is open (the panel itself is not built yet).
extern ListBox* PlayerListBox;

// Window 7 with its empty, display-only list of names; the list box.
ListBox* OpenChatPageUserList();
// Window 8 with a copy of every channel name of the login server, sorted.
void OpenChatPageChannelList();
// Window 9 with text 99 and a blank line.
void OpenChatPageTextWin();
// The chat page's player list (window 7): a name added (a copy), removed
// (the first line of that text, case-blind), and the list sorted. Nothing
// while the window is closed or for a null name.
void AddChatPagePlayer(const char* name);
void RemoveChatPagePlayer(const char* name);
void SortChatPagePlayers();

// ---- Seams of the room's player list (not built yet) ----
// A player's line refreshed, and the whole list box redrawn. For now: nothing.
void RefreshNetPlayerEntry(const char* nick);
void RedrawNetPlayerList();
