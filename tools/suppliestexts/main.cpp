// Makes a word-coded supplies texts file (DATA\CONFIG\LANGUAGES\<code>_Supplies.Dat)
// from a text source on standard input: one text a line, numbered from 1, in
// the game's 8-bit characters (a CR before the line end is dropped).
// Usage: suppliestexts OUTPUT < SOURCE

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "client/net/GameNetworkBox.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: suppliestexts OUTPUT < SOURCE\n");
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    std::vector<BYTE> bytes;
    if (!BuildWordCodedFile(lines, &bytes)) {
        std::fprintf(stderr, "suppliestexts: a word over 255 characters, a line over %zu words or too many lines\n",
                     kMaxWordsPerLine);
        return 1;
    }
    // Written beside the target and renamed over it: a reader never sees half a file.
    const std::filesystem::path target = argv[1];
    const std::filesystem::path temporary = target.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "suppliestexts: can't write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::fprintf(stderr, "suppliestexts: can't write %s\n", target.c_str());
        return 1;
    }
    std::printf("%zu supplies texts written to %s\n", lines.size(), target.c_str());
    return 0;
}
