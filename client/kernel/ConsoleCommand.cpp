// Console commands. For now the case-blind comparison and stand-ins for the
// line filter.

#include "client/kernel/ConsoleCommand.h"

#include <cstdarg>
#include <cstdio>

#include "client/windows/ChatWindow.h"

unsigned char LowerCaseCp1252(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);  // À..Þ but ×
    switch (c) {
        case 0x8A: return 0x9A;  // Š
        case 0x8C: return 0x9C;  // Œ
        case 0x8E: return 0x9E;  // Ž
        case 0x9F: return 0xFF;  // Ÿ
        default: return c;
    }
}

int EqualsNoCase(const char* a, const char* b) {
    if (!a || !b) return a == b ? 1 : 0;
    for (;; ++a, ++b) {
        const auto x = LowerCaseCp1252(static_cast<unsigned char>(*a));
        const auto y = LowerCaseCp1252(static_cast<unsigned char>(*b));
        if (x != y) return 0;
        if (!x) return 1;
    }
}

void ConsolePrintf(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ChatPrintf(0, "%s", line);
}

// Seams: no commands and no aliases until the console is built.
int ExecuteConsoleCommand(const char*, int) { return 0; }
char* ExpandAlias(const char*) { return nullptr; }
