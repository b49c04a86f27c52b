// Chat lines and the console's state. Until the chat window's channels exist,
// every line goes to the list of window 2, the chat window, and to the client
// debug log.

#include "client/windows/ChatWindow.h"

#include <cstdarg>
#include <cstdio>

#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/CustomWinListBox.h"

BYTE ConsoleOpen = 0;
BYTE ConsoleSlideState = 0;
ListBox* ConsoleListBox = nullptr;

void OpenConsole() {
    ClearInputFocusForState();
    ConsoleSlideState = 1;
    ConsoleOpen = 1;
}

void CloseConsole() {
    ConsoleSlideState = 2;
    ConsoleOpen = 0;
}

void ChatPrintf(unsigned char channel, const char* format, ...) {
    if (!format) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ClientDebugLog("chat %u: %s", channel, line);
    WinListPrintf(2, "%s", line);
}
