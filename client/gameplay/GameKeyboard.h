#pragma once
// The keyboard procedure of the message chain and what becomes of a finished
// line: the key tables every screen polls, the game's eight input fields and
// their focus by screen, the chat line's flood limits and its dispatch by
// screen and chat mode, the caret timer and the client debug log.

#include <cstdint>

#include "client/toolkit/InputManage.h"
#include "platform/types.h"

// 1 while the key (by virtual-key code) is held.
extern BYTE KeyDown[256];
// Press latch: set when a key goes down from up, cleared by its release or by the reader.
extern BYTE KeyHit[256];
// Keys held; never below 0.
extern int KeysHeld;
// The client's own network player id (from message 1035).
extern DWORD OwnPlayerId;
// The chat mode 0 to 5 and the target of private messages ([GameFlags] of the client ini).
extern BYTE ChatMode;
extern char ChatModeNick[32];
// The game's eight input fields: 0 and 1 chat lines, 2 multichat, 3 the modal
// windows' chat line, 4 clan name, 5 and 6 amounts, 7 private-message target.
extern InputManage GameInput;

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
// The caret timer: flips the input line's caret while the caret runs.
void CALLBACK CaretTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
// The input line's text colour by screen, focused field and chat mode.
WORD InputLineColour();
// A debug line "[Client] %s" to the library's console and the network debug
// log while the debug-log switch is on (at most 511 characters).
void ClientDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A pointer as the debug log prints it ("0x%08lx").
inline unsigned long LogAddress(const void* p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)); }
// Forgets the flood limits' state: the last line, the count and a mute.
void ResetFloodLimits();
// Adds the library's console text to the console window (id 1).
void PrintNetConsoleOutput(const char* text);
