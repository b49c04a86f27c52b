// Makes a books file (DATA\CONFIG\LANGUAGES\<code>_Books.Dat) from a text
// source on standard input, in the game's 8-bit characters: a line "[libro]"
// starts the next book (the first starts book 0), every other line is a line
// of the current book (a CR before the line end is dropped).
// Usage: books OUTPUT < SOURCE

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "client/windows/TextWindows.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: books OUTPUT < SOURCE\n");
        return 2;
    }
    std::vector<std::vector<std::string>> books;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "[libro]") {
            books.emplace_back();
            continue;
        }
        if (books.empty()) {
            std::fprintf(stderr, "books: the source must start with a [libro] line\n");
            return 1;
        }
        if (line.size() > 0xFFFE) {
            std::fprintf(stderr, "books: a line over 65534 characters\n");
            return 1;
        }
        books.back().push_back(line);
    }
    const std::vector<std::uint8_t> bytes = EncodeBooks(books);
    // Written beside the target and renamed over it: a reader never sees half a file.
    const std::filesystem::path target = argv[1];
    const std::filesystem::path temporary = target.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "books: can't write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::fprintf(stderr, "books: can't write %s\n", target.c_str());
        return 1;
    }
    std::printf("%zu books written to %s\n", books.size(), target.c_str());
    return 0;
}
