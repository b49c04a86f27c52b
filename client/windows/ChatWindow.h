#pragma once
// The chat window, its chat lines and the drop-down console. For now the one way
// a line reaches the player and the console's state that the toolkit and the
// input code use.

#include "platform/types.h"

struct ListBox;

// 1 while the console is open or opening.
extern BYTE ConsoleOpen;
// 0 idle, 1 opening, 2 closing; the toolkit's mouse pass slides window 1 by it.
extern BYTE ConsoleSlideState;
// The console window's list box (the console's lines), null while it has none.
extern ListBox* ConsoleListBox;

// Takes the focus from the screen's own field and starts the console's slide down.
void OpenConsole();
// Starts the console's slide up.
void CloseConsole();
// A formatted line for the chat windows on a channel (0 system, 1..4 events,
// 6 speech); longer than 1023 bytes it is cut.
void ChatPrintf(unsigned char channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
