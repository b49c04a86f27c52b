// The text windows' readers on arbitrary bytes: the file-line splitter and the
// books file reader, with the bounds each promises checked.

#include <cstdint>
#include <string>
#include <vector>

#include "client/windows/TextWindows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t maxLine = 1 + data[0] % 64;
    const char* text = reinterpret_cast<const char*>(data + 1);
    bool overlong = false;
    for (const std::string& line : SplitTextWinLines(text, size - 1, maxLine, &overlong))
        if (line.empty() || line.size() > maxLine || line.find('\0') != std::string::npos) __builtin_trap();
    std::vector<std::string> lines;
    const unsigned book = data[0] % 8;
    if (ReadBookLines(data + 1, size - 1, book, lines) == BookRead::Ok)
        for (const std::string& line : lines)
            if (line.empty() || line.size() > kTextWinLineMax) __builtin_trap();
    // What the writer makes the reader gives back.
    if (ReadBookLines(data, size, 0, lines) == BookRead::Ok) {
        std::vector<std::string> again;
        const std::vector<std::uint8_t> encoded = EncodeBooks({lines});
        if (ReadBookLines(encoded.data(), encoded.size(), 0, again) != BookRead::Ok) __builtin_trap();
        // A blank line of the reader is the one-character line " " for the writer.
        if (again != lines) __builtin_trap();
    }
    return 0;
}
