#include "process_threads.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Whether every thread but this one sleeps now: the state letter that follows
// the name in brackets in each task's stat line is 'S'.
bool OthersAsleep() {
    const std::string self = std::to_string(gettid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (task.path().filename() == self) continue;
        std::ifstream file(task.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto nameEnd = stat.rfind(')');
        if (nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] != 'S') return false;
    }
    return !error;
}

}  // namespace

void AwaitOtherThreadsAsleep() {
    int quiet = 0;
    for (int look = 0; look < 1000 && quiet < 3; ++look) {
        quiet = OthersAsleep() ? quiet + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
