#pragma once
// Shared by the file and ini services: Windows-1252 case folding and the
// resolution of game names below a host folder.

#include <string>
#include <vector>

#include "platform/files.h"

namespace plat::detail {

// Upper-case fold of one Windows-1252 character, for case-blind comparison.
inline char foldChar(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') c -= 0x20;
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 0x20;
    else if (c == 0x9A || c == 0x9C || c == 0x9E) c -= 0x10;
    else if (c == 0xFF) c = 0x9F;
    return static_cast<char>(c);
}
// Upper-case fold of Windows-1252 text, for case-blind comparison.
std::string foldKey(const std::string& text);
// The host path of the Windows folder (it need not exist yet).
std::string windowsFolder();
// The host path of the current folder.
std::string currentFolder();
// Windows wildcard match of a name against a pattern (Windows-1252, case-blind).
bool wildcardMatch(const std::string& pattern, const std::string& name);
// Splits a name at slashes and backslashes, dropping empty and "." parts and
// applying ".."; false when ".." climbs above the start.
bool splitParts(const std::string& name, std::vector<std::string>& parts);
// Resolves parts[first..] below hostRoot case-blind; empty when not found.
// With Resolve::Create the last part may be new; *found tells whether it existed.
std::string resolveUnder(const std::string& hostRoot, const std::vector<std::string>& parts,
                         size_t first, Resolve how, bool* found);

// Writes n bytes (retrying short writes); the count written, n on success.
size_t writeFully(int fd, const void* data, size_t n);
// Reads up to n bytes (stopping at the end of the file); the count, or -1 on error.
long readFully(int fd, void* buffer, size_t n);

}  // namespace plat::detail
