// The library's debug file. Lines are formatted into 512 bytes; a format with a
// line feed is cut there and written without a line end, any other line ends
// in CR LF.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "KVDLibrary/KVD.h"
#include "platform/files.h"

namespace {
bool g_created = false;
}

void KVDLog(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);

    const bool cut = std::strchr(format, '\n') != nullptr;
    if (cut) {
        if (char* lf = std::strchr(line, '\n')) *lf = '\0';
    }
    FILE* f = GameFileOpen("KVDdebug.txt", g_created ? "ab" : "wb");
    if (!f) return;
    g_created = true;
    std::fputs(line, f);
    if (!cut) std::fputs("\r\n", f);
    std::fclose(f);
}
