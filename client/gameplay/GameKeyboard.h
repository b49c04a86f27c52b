#pragma once
// The keyboard procedure of the message chain and what becomes of a finished
// line: the key tables every screen polls, the game's eight input fields and
// their focus by screen, the chat line's flood limits and its dispatch by
// screen and chat mode, and the caret timer.

#include "client/net/GameNetwork.h"  // OwnPlayerId, read beside the key tables
#include "client/toolkit/GameInput.h"
#include "client/toolkit/InputManage.h"
#include "platform/types.h"

// -- The program: settings read at start-up (config), written back to the
// client ini by FreeMainGame, nothing to free --
// The chat mode 0 to 5 and the target of private messages ([GameFlags] of the client ini).
extern BYTE ChatMode;
extern char ChatModeNick[32];

// ---- Functions ----


// The chain procedure for keys, characters, the wheel, the library's console
// output and finished lines; 0 consumes the message.
DWORD KeyboardInputProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// Sends a line that is no console command by screen and focused field.
void SendChatLine(const char* line);
// Sends by ChatMode; 1 when the mode took the line, 0 for mode 0.
BYTE SendChatByMode(const char* line);
// Creates GameInput with its eight fields (the fonts must be loaded).
void InitInputFields();
// Gives the keyboard focus to the field the current screen uses.
void SetInputFocusForState();
// Moves field 3 for a modal window type and gives it the focus, keeping the typed text.
void PlaceWindowChatLine(int state, int windowType);
// Takes the focus from the field the current screen uses (the console opens).
void ClearInputFocusForState();
// Gives field 0 the focus without restarting the caret.
void FocusChatInput();
// The input line's text colour by screen, focused field and chat mode.
WORD GetChatModeColour();
// Forgets the flood limits' state: the last line, the count and a mute.
void ResetFloodLimits();
// Adds the library's console text to the console window (id 1).
void PrintNetConsoleOutput(const char* text);

// What the finished input line asks of the console above it. InstallFloorHooks
// installs the console's functions; a null member does nothing (no alias, and
// every line goes out as chat).
struct KeyboardConsoleHooks {
    // A heap copy (malloc) of the text of the alias named word, or null.
    char* (*expandAlias)(const char* word);
    // Runs a line that starts with "/" (1); 0 for any other line, sent as chat.
    int (*executeCommand)(const char* line, int fromAutoexec);
};
// -- The program: a hook, nothing to free --
extern KeyboardConsoleHooks KeyboardConsole;
