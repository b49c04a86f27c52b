/*
 * Writes a shell script that records how it was started, then polls for that record and reads its
 * folder, parent process id and arguments.
 */
#include "launcher_programs.h"

#include <cstdlib>
#include <fstream>
#include <thread>

std::string LauncherRecorderScript(const std::filesystem::path& record) {
    const std::string out = record.string();
    return "#!/bin/sh\n"
           "{ pwd; echo \"$PPID\"; for a in \"$@\"; do echo \"$a\"; done; } > '" + out + ".part' && mv '" + out +
           ".part' '" + out + "'\n";
}

bool LauncherWaitForRecord(const std::filesystem::path& record, LauncherStartRecord& out,
                           std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The script renames a finished .part file into place, so once this name exists the record is
    // complete and can be read straight away.
    while (!std::filesystem::exists(record)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(record);
    std::string line;
    out = {};
    if (!std::getline(in, out.folder)) return false;
    if (!std::getline(in, line)) return false;
    out.parent = std::strtol(line.c_str(), nullptr, 10);
    while (std::getline(in, line)) out.arguments.push_back(line);
    return true;
}
