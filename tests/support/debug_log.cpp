/*
 * Resets the engine's log switches and file name for a test, and reads the log file back.
 */
#include "debug_log.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Orvane/Login.h"
#include "Orvane/String.h"

void FreshDebugLog() {
    LogSwitches.enabled = 1;
    LogSwitches.banner = 1;
    LogSwitches.firstCall = 1;
    StrFree(&LogFileName);
    std::error_code ec;
    // With ec, a failed removal is ignored instead of throwing.
    std::filesystem::remove("DEBUG.LOG", ec);
}

std::string ReadDebugLog() {
    std::ifstream in("DEBUG.LOG", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
