#pragma once
// The engine's debug log "DEBUG.LOG". The file is opened and closed around every
// message so that everything written before a crash is on disk. Lines end in a
// bare line feed (the file is written in binary mode).

#include <cstdint>

#include "platform/types.h"

// Size of the shared formatting buffer, terminator included.
constexpr int kLogBufferSize = 1024;

// The engine log's switches.
struct LogSwitchSet {
    int enabled = 1;    // when 0, LogPrintf does nothing
    int banner = 1;     // a new log file starts with the banner
    int firstCall = 1;  // set while the file has not been created in this run
};
extern LogSwitchSet LogSwitches;
extern int LogDetail;        // extra lines of the model loader
extern char* LogFileName;    // heap name; "DEBUG.LOG" from the first message on
// The shared formatting buffer (also used by the error box and the screen texts).
extern char LogBuffer[kLogBufferSize];

// Appends a printf-style message to the log; longer messages are cut at 1023 bytes.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Uses another file name for the log (null keeps the current one).
void SetLogFileName(const char* name);
// The text for a DirectDraw or Direct3D result code (never null).
const char* DDErrorText(HRESULT code);
// Logs the text of a result code.
void LogDDError(HRESULT code);
// Opens the stream log (null: "DEBUG2.LOG") and writes its banner.
void OpenStreamLog(const char* name);
// Closes the stream log with its closing lines.
void CloseStreamLog();
