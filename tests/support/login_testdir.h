#pragma once
// A fresh temporary folder that becomes the current folder (the game folder)
// for the life of a test, with small helpers to write and read its files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class LoginTestFolder {
public:
    LoginTestFolder();
    ~LoginTestFolder();
    LoginTestFolder(const LoginTestFolder&) = delete;
    LoginTestFolder& operator=(const LoginTestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes a file (relative path with slashes), creating its folders.
    void Write(const std::string& name, const std::vector<std::uint8_t>& data) const;
    void Write(const std::string& name, const std::string& text) const;
    // Reads a file; false when it is missing.
    bool Read(const std::string& name, std::vector<std::uint8_t>& out) const;
    bool Exists(const std::string& name) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

std::vector<std::uint8_t> LoginBytes(const std::string& s);
