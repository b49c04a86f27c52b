#include "client/windows/ListWindows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameInput.h"
#include "client/toolkit/CustomWin.h"

void RequestGotoFromListLine(const char* text) {
    const char* open = text ? std::strchr(text, '[') : nullptr;
    if (open) {
        const unsigned long room = std::strtoul(open + 1, nullptr, 10);
        char line[64];
        std::snprintf(line, sizeof line, "/raw goto %u", static_cast<unsigned>(room));
        char* copy = CopyString(line);
        if (!NotifyGame(1324, reinterpret_cast<WPARAM>(copy), 0, 0)) std::free(copy);
    }
    CloseWin(FindWin(3));
}

void ClosePlayerListWin() {}

void AddChatPagePlayer(const char*) {}
void RemoveChatPagePlayer(const char*) {}
void SortChatPagePlayers() {}
