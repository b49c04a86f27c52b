// Chat lines. Until the chat window exists a line goes to the client debug log.

#include "client/windows/ChatWindow.h"

#include <cstdarg>
#include <cstdio>

#include "client/kernel/interface_seams.h"

void ChatPrintf(unsigned char channel, const char* format, ...) {
    if (!format) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ClientDebugLog("chat %u: %s", channel, line);
}
