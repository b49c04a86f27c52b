#pragma once
// The client's text logs and message boxes. Every writer opens and closes its
// file for each line and writes the formatted text followed by CR LF, so every
// line written before a crash is on disk; a log that cannot be opened loses the
// line and the game goes on. The engine's own log is Orvane/Login.h.

#include <cstdint>

#include "platform/types.h"

// -- The program: a switch, nothing to free --
// The client's debug-log switch (the console's debug-log command sets it).
extern BYTE DebugLogFlag;
// Switches the client's debug log and the engine's log ("DEBUG.LOG") on or off
// together: the console's debug-log command and the client ini's [GameFlags] Log.
void SetDebugLog(bool on);

// A debug line "[Client] %s" to the library's console and the network debug
// log while the debug-log switch is on (at most 511 characters).
void ClientDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A pointer as the debug log prints it ("0x%08lx").
inline unsigned long LogAddress(const void* p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)); }

// Longest formatted line of the network debug log and of the chat logs.
constexpr int kNetLogLineSize = 2048;
constexpr int kChatLogLineSize = 1024;

// A line of "networkdebug.txt" (the run's first line of this writer starts the file anew).
void NetDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same while DebugLogFlag is on; its own first line also starts the file anew.
void NetDebugLogIfOn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line appended to "logchat.txt".
void ChatLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line appended to the chat log named by language text 757.
void ChatLogLocalized(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line appended to the notes file (language text 756), then handed to NoteAppended.
void AppendNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same line by the name the notes window knows it (the text log).
void AppendTextLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// What the game does with a new note (the state loop installs it; null does
// nothing): shows it in the notes window when that is open and announces it
// in the chat with text 951 (program-long hook, nothing to free).
extern void (*NoteAppended)(const char* line);

// -- The program: set by ResetLogFile at start-up, nothing to free --
// Path of "LOGFILE.TXT".
extern char LogFilePath[256];
// Sets LogFilePath to folder + "LOGFILE.TXT" (the working folder's when the folder
// is null or the path would not fit) and deletes that file.
void ResetLogFile(const char* folder);
// Appends the formatted text and a line feed to LogFilePath.
void LogFileAppend(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Size of the shared message-box text; a longer text is cut.
constexpr int kMessageBoxTextSize = 2304;
// A system-modal message box with the stop icon.
int ShowMessageBox(HWND owner, const char* caption, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same with the information icon.
int ShowInfoBox(HWND owner, const char* caption, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Ends the program: formats the message, runs AbortTeardown, shows the message
// in a message box captioned title and exits with status 1. Never returns. A
// second abort while one runs exits at once.
[[noreturn]] void AbortGame(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
// What AbortGame frees before its message box (the state loop installs the
// kernel's teardown; null frees nothing). Program-long, nothing to free.
extern void (*AbortTeardown)();
