// The console's files on arbitrary bytes: "Ignore.Dat" read into the ignore
// list (and written back), and the same bytes as the start-up command file,
// whose lines are split and joined (nothing receives them: the network library
// is not started, so each copy is freed at once).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Orvane/Login.h"
#include "client/kernel/ConsoleCommand.h"

namespace {

void WriteBytes(const char* name, const std::uint8_t* data, std::size_t size) {
    if (FILE* f = std::fopen(name, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LogEnabled = 0;
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("console-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "DATA" / "CONFIG");
    std::filesystem::current_path(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteBytes("Ignore.Dat", data, size);
    LoadIgnoreList();
    if (IgnoreList.size() > size) __builtin_trap();  // every entry takes bytes of the file
    for (const IgnoredNick& n : IgnoreList)
        if (n.nick.empty() || n.nick.size() > 254) __builtin_trap();
    if (!IgnoreList.empty()) RemoveIgnored(IgnoreList.front().nick.c_str());
    WriteBytes("DATA/CONFIG/autoexec.txt", data, size);
    RunAutoexec();
    return 0;
}
