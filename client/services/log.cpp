// The client's log files and message boxes.

#include "client/services/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Orvane/Login.h"
#include "ZRN2Library/ZRN2.h"
#include "client/services/kernelvornhal.h"
#include "platform/files.h"
#include "platform/window.h"

BYTE DebugLogFlag = 0;

void SetDebugLog(bool on) {
    // Both switches change together so the engine's log and the client's debug writers stay in
    // step.
    LogSwitches.enabled = on ? 1 : 0;
    DebugLogFlag = on ? 1 : 0;
}
char LogFilePath[256] = "";

namespace {

constexpr char kNetDebugFile[] = "networkdebug.txt";
constexpr char kChatLogFile[] = "logchat.txt";

// Each network writer starts the file anew with its own first line of the run.
bool NetLogFresh = true;
// Each writer has its own flag although both use networkdebug.txt, so the first line of the one
// that starts later replaces what the other wrote.
bool NetLogIfOnFresh = true;

// Writes one line and CR LF to a file opened in the given mode; false when the
// file could not be opened.
bool WriteLine(const char* name, const char* mode, const char* line) {
    FILE* file = GameFileOpen(name, mode);
    if (!file) return false;
    // The 13 and 10 are CR and LF written out; the callers' binary modes keep the line feed from
    // being translated again.
    std::fprintf(file, "%s%c%c", line, 13, 10);
    std::fclose(file);
    return true;
}

void NetLogLine(bool& fresh, const char* line) {
    // The flag is cleared only after a successful write, so a failed first open is tried again in
    // "wb" mode at the next line.
    if (WriteLine(kNetDebugFile, fresh ? "wb" : "ab", line)) fresh = false;
}

// Appends to a file, creating it when it cannot be appended to.
void AppendLine(const char* name, const char* line) {
    if (!WriteLine(name, "ab", line)) WriteLine(name, "wb", line);
}

int ShowBox(HWND owner, const char* caption, UINT icon, const char* format, va_list args) {
    // One static buffer serves both kinds of box. Its 2304 bytes hold AbortGame's message of up to
    // 2047 characters with the "ABORT!" heading around it.
    static char text[kMessageBoxTextSize];
    std::vsnprintf(text, sizeof text, format, args);
    return MessageBoxA(owner, text, caption, icon | MB_SYSTEMMODAL);
}

}  // namespace

// Formats the variable arguments of the enclosing function into a local buffer
// of the given size; an empty format leaves the function.
#define FORMAT_LINE(buffer, size)                         \
    if (!format || !*format) return;                      \
    char buffer[size];                                    \
    {                                                     \
        va_list args;                                     \
        va_start(args, format);                           \
        std::vsnprintf(buffer, sizeof buffer, format, args); \
        va_end(args);                                     \
    }

void NetDebugLog(const char* format, ...) {
    FORMAT_LINE(line, kNetLogLineSize)
    NetLogLine(NetLogFresh, line);
}

void NetDebugLogIfOn(const char* format, ...) {
    // Tested before formatting, so a switched-off log costs no formatting work.
    if (!DebugLogFlag) return;
    FORMAT_LINE(line, kNetLogLineSize)
    NetLogLine(NetLogIfOnFresh, line);
}

void ChatLog(const char* format, ...) {
    FORMAT_LINE(line, kChatLogLineSize)
    AppendLine(kChatLogFile, line);
}

void ChatLogLocalized(const char* format, ...) {
    FORMAT_LINE(line, kChatLogLineSize)
    AppendLine(GetText(757), line);
}

static void AppendNoteLine(const char* line) {
    // The file name is itself a language text, so it depends on the table having been loaded.
    AppendLine(GetText(756), line);
    // The line lies in the calling function's local buffer, so the hook must copy it if it needs
    // it after returning.
    if (NoteAppended) NoteAppended(line);
}

void AppendNote(const char* format, ...) {
    FORMAT_LINE(line, kChatLogLineSize)
    AppendNoteLine(line);
}

void AppendTextLog(const char* format, ...) {
    FORMAT_LINE(line, kChatLogLineSize)
    AppendNoteLine(line);
}

void ResetLogFile(const char* folder) {
    constexpr char kName[] = "LOGFILE.TXT";
    // No separator is added, so the folder must end in one. With the 11 characters of the name, a
    // folder of up to 243 characters fits; a longer one falls back to the bare name.
    if (folder && std::strlen(folder) + std::strlen(kName) + 1 < sizeof LogFilePath)
        std::snprintf(LogFilePath, sizeof LogFilePath, "%s%s", folder, kName);
    else
        std::snprintf(LogFilePath, sizeof LogFilePath, "%s", kName);
    DeleteFileA(LogFilePath);
}

void LogFileAppend(const char* format, ...) {
    // The path is empty until ResetLogFile has run, and lines before that are dropped.
    if (!LogFilePath[0]) return;
    FORMAT_LINE(line, kNetLogLineSize)
    FILE* file = GameFileOpen(LogFilePath, "at");
    if (!file) return;
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
}

int ShowMessageBox(HWND owner, const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int answer = ShowBox(owner, caption, MB_ICONSTOP, format, args);
    va_end(args);
    return answer;
}

int ShowInfoBox(HWND owner, const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int answer = ShowBox(owner, caption, MB_ICONINFORMATION, format, args);
    va_end(args);
    return answer;
}

void ClientDebugLog(const char* format, ...) {
    if (!DebugLogFlag || !format) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ConsolePrint("[Client] %s", text);
    // The finished text goes through "%s" so that a percent sign inside it is not read as a
    // conversion.
    NetDebugLogIfOn("%s", text);
}

void AbortGame(const char* title, const char* format, ...) {
    static bool aborting = false;
    char message[2048];
    char caption[256];
    va_list args;
    va_start(args, format);
    // The message is formatted before the teardown, because its arguments may point into data the
    // teardown frees.
    if (format) std::vsnprintf(message, sizeof message, format, args);
    else message[0] = '\0';
    va_end(args);
    std::snprintf(caption, sizeof caption, "%s", title ? title : "");
    // The message also goes to standard error for whoever started the game.
    std::fprintf(stderr, "ABORT! %s: %s\n", caption, message);
    // Reached when the teardown or the message box aborts in turn. _Exit skips exit handlers and
    // static destructors, so the abort cannot go round again.
    if (aborting) std::_Exit(1);
    aborting = true;
    if (AbortTeardown) AbortTeardown();
    ShowMessageBox(nullptr, caption, "ABORT!\n\n%s\n", message);
    std::exit(1);
}

void (*NoteAppended)(const char* line) = nullptr;
void (*AbortTeardown)() = nullptr;
