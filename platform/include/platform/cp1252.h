#pragma once
// Windows-1252, the code page of every text of the game, and UTF-8, the
// encoding of the host (file names on disk, fonts, window titles, commands).
// One table serves both directions, so a name converted one way converts back.

#include <string>

namespace plat {

// Windows-1252 bytes as UTF-8; stops at a NUL byte (length < 0: at the NUL).
std::string Cp1252ToUtf8(const char* text, int length);
// Windows-1252 text as UTF-8; stops at a NUL byte.
std::string Cp1252ToUtf8(const std::string& text);
// UTF-8 as Windows-1252; a character the code page lacks, or a byte that is not
// part of well-formed UTF-8, becomes '?'. *exact (when given) is false when
// that happened.
std::string Utf8ToCp1252(const std::string& text, bool* exact = nullptr);

}  // namespace plat
