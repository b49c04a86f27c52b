#pragma once
// A temporary game folder (the current folder for the life of a test) with
// byte-vector helpers for the update tests.

#include <cstdint>
#include <string>
#include <vector>

#include "game_folder.h"

class LoginTestFolder : public TempGameFolder {
public:
    const std::filesystem::path& path() const { return game(); }

    // Writes a file (relative path with slashes), creating its folders.
    void Write(const std::string& name, const std::vector<std::uint8_t>& data) const;
    void Write(const std::string& name, const std::string& text) const { TempGameFolder::Write(name, text); }
    // Reads a file; false when it is missing.
    bool Read(const std::string& name, std::vector<std::uint8_t>& out) const;
    bool Exists(const std::string& name) const;
};

std::vector<std::uint8_t> LoginBytes(const std::string& s);
