#pragma once
// Stand-in programs for process starts: a shell script that records how it was
// started (its working folder, its parent process and its arguments, one a
// line), and a wait for that record.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// The text of a script that writes its record to the file record (absolute),
// made to appear at once when complete.
std::string LauncherRecorderScript(const std::filesystem::path& record);

// How a recorder script was started.
struct LauncherStartRecord {
    std::string folder;
    long parent = 0;
    std::vector<std::string> arguments;
};

// Waits for a recorder's file and reads it; false when it did not come in time.
bool LauncherWaitForRecord(const std::filesystem::path& record, LauncherStartRecord& out,
                           std::chrono::milliseconds limit = std::chrono::seconds(10));
