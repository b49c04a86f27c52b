#pragma once
// The chat window (2), the chat lines every part of the game prints, and the
// drop-down console (window 1) with its 300-line output list and its slide;
// the F-key chat macros of "DATA\CONFIG\AcceleratorKeys.INI".

#include <cstddef>
#include <string>

#include "platform/types.h"

struct ListBox;
struct WindowRec;

// -- One window: set when the chat window opens, null when it is destroyed
// (ForgetChatWin) --
// The chat window of the main world, null while it is not open.
extern WindowRec* ChatWin;


// Most lines the chat list and the console list keep (older lines are dropped).
constexpr int kChatWinLines = 1000;
constexpr int kConsoleLines = 300;

// Builds the chat window (2) at the bottom of the screen; its list box.
ListBox* OpenChatWin();
// Moves the chat window's top edge (its bar) to y, resizing its list as a drag
// of the bar does; nothing without window 2.
void SetChatWinTop(int y);
// Builds the console window (1) above the screen and keeps its list box.
void CreateConsoleWin();
// Takes the focus from the screen's own field and starts the console's slide down.
void OpenConsole();
// Starts the console's slide up.
void CloseConsole();
// A formatted line for the chat list (window 2) and the modal windows' chat
// strip (window 12) by channel: 0 system notices (shown with a marker), 1 server
// events, 2 players' texts, 3 room presence, 4 mini-game notices, 6 speech.
// Channels 1 to 4 are dropped when their EventIgnore bit is set. A line longer
// than 2047 bytes is cut; a line for a window that does not exist is lost.
void ChatPrintf(unsigned char channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The EventIgnore bit that drops a channel's lines (0: never dropped).
BYTE ChatChannelFilterBit(unsigned char channel);
// Longest console command line kept (longer lines are cut).
constexpr int kConsoleLineSize = 512;
// A console command's output line: the console while it is open, else chat channel 0.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- The multichat window ----
// Opens the multichat window (window 10) titled as a public multichat or a
// private chat; when it exists, input field 2 follows it (x + 18, y + 192),
// takes the focus and the text being typed on the chat line. True when it exists.
bool OpenMultiChatWindow(bool isPrivate);
// Closes window 10, forgets its list boxes and gives the chat line the focus.
void CloseMultiChatWindow();

// ---- F-key chat macros -------------------------------------------------------------------------

constexpr char kAcceleratorIni[] = "DATA\\CONFIG\\AcceleratorKeys.INI";
constexpr int kFKeyMacroCount = 24;       // F1..F12, then Shift+F1..F12
constexpr std::size_t kFKeyMacroMax = 255;
// -- The program: read at start-up (LoadAcceleratorKeys), nothing to free --
extern std::string FKeyMacros[kFKeyMacroCount];
// Reads F1..F12 and SF1..SF12 of [StringAcc] and stores every one that is set.
void LoadAcceleratorKeys();
// Stores a macro under "F1".."F12" or "SF1".."SF12" (any case); 1 when the key
// is one of those, else 0. A text longer than 255 characters is cut.
int AccelKeySlot(const char* key, const char* text);
// Writes one key of [StringAcc].
void WriteAcceleratorKey(const char* key, const char* text);
// Lists the set macros in the chat.
void ListAcceleratorKeys();
// Writes every set macro back.
void SaveAcceleratorKeys();
// The macro of the first F-key pressed this frame (the press is consumed), or
// null: no F-key, an empty slot, or an amount window open.
const char* GetFKeyMacro();
// Puts that macro into the active input line; 1 when it did.
int ApplyFKeyMacro();
