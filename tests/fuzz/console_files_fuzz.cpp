// The console's files on arbitrary bytes: "Ignore.Dat" read into the ignore
// list (and written back), and the same bytes as the start-up command file,
// whose lines are split and joined (nothing receives them: the network library
// is not started, so each copy is freed at once), and as the console's command
// words (after a first line with a word: a file without any ends the game).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/ConsoleCommand.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LogSwitches.enabled = 0;
    EnterFuzzFolder("console-fuzz");
    std::filesystem::create_directories("DATA/CONFIG/LANGUAGES");
    std::snprintf(LanguageCode, sizeof LanguageCode, "ES");
    PackSet.Add("NONE");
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
    std::vector<std::uint8_t> words = {'a', 'y', 'u', 'd', 'a', '\r', '\n'};
    words.insert(words.end(), data, data + size);
    WriteBytes("DATA/CONFIG/LANGUAGES/ES_Lan_Console.txt", words.data(), words.size());
    LoadConsoleCommands();
    if (ConsoleCommandTable.count < 1) __builtin_trap();
    return 0;
}
