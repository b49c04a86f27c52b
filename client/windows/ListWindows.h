#pragma once
// The list windows of the game. Until they are built this module holds the
// room list's click that the toolkit's default handler runs.

// Posts "/raw goto %u" with the number between the line's square brackets and closes window 3.
void RequestGotoFromListLine(const char* text);
// Closes the player (nick) list window. For now there is none.
void ClosePlayerListWin();
