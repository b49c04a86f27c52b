// The library's debug file "ZRN2debug.txt" and its console print.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ZRN2Library/NetLog.h"
#include "ZRN2Library/ZRN2.h"

std::atomic<BYTE> NetDebugLevel{0};

namespace {

std::mutex g_fileMutex;        // lines come from every thread of the library
std::FILE* g_file = nullptr;   // opened anew by the first write of the run
bool g_fileEnabled = true;
bool g_fileFailed = false;

// Writes one formatted line: with no line feed in the format it ends in CR LF,
// otherwise the text is cut at its first line feed and written as it stands.
void WriteDebugFile(const char* format, const char* text) {
    std::lock_guard<std::mutex> lock(g_fileMutex);
    if (!g_fileEnabled || g_fileFailed) return;
    if (!g_file) {
        g_file = std::fopen("ZRN2debug.txt", "wb");
        if (!g_file) {
            g_fileFailed = true;
            return;
        }
    }
    if (std::strchr(format, '\n')) {
        std::size_t len = std::strcspn(text, "\n");
        std::fwrite(text, 1, len, g_file);
    } else {
        std::fputs(text, g_file);
        std::fputs("\r\n", g_file);
    }
    std::fflush(g_file);
}

void VConsolePrint(const char* format, std::va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    char prefixed[600];
    std::snprintf(prefixed, sizeof prefixed, "Console >> %s", line);
    WriteDebugFile("Console >> %s", prefixed);
    std::size_t len = std::strlen(line) + 1;
    char* copy = static_cast<char*>(std::malloc(len));
    std::memcpy(copy, line, len);
    if (!NotifyGame(NETMSG_CONSOLEOUTPUT, len, reinterpret_cast<DWORD_PTR>(copy), 0)) std::free(copy);
}

void VDebugLog(const char* format, std::va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    WriteDebugFile(format, line);
}

}  // namespace

void SetNetDebugFile(bool enabled) {
    std::lock_guard<std::mutex> lock(g_fileMutex);
    g_fileEnabled = enabled;
}

void ConsolePrint(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    VConsolePrint(format, args);
    va_end(args);
}

void DebugLog(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    VDebugLog(format, args);
    va_end(args);
}

void NetLog(int tier, const char* format, ...) {
    if (NetDebugLevel.load(std::memory_order_relaxed) < tier) return;
    std::va_list args;
    va_start(args, format);
    VConsolePrint(format, args);
    va_end(args);
}

void NetFileLog(int tier, const char* format, ...) {
    if (NetDebugLevel.load(std::memory_order_relaxed) < tier) return;
    std::va_list args;
    va_start(args, format);
    VDebugLog(format, args);
    va_end(args);
}
