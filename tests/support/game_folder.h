#pragma once
// A fresh temporary game folder that is the current folder for the life of a
// test, with its own Windows folder (BRENMOOR_WINDOWS_DIR) beside it.

#include <filesystem>
#include <optional>
#include <string>

class TempGameFolder {
public:
    TempGameFolder();
    ~TempGameFolder();
    TempGameFolder(const TempGameFolder&) = delete;
    TempGameFolder& operator=(const TempGameFolder&) = delete;

    // The game folder (the current folder while this object lives).
    const std::filesystem::path& game() const { return game_; }
    // The Windows folder; it is not created until something writes there.
    const std::filesystem::path& windows() const { return windows_; }

    // Writes a file below the game folder (slashes, exact case), making its folders.
    void Write(const std::string& name, const std::string& bytes) const;
    // The bytes of a file below the game folder; empty when it is missing.
    std::string Read(const std::string& name) const;

private:
    std::filesystem::path root_, game_, windows_, previous_;
    std::optional<std::string> previousWindows_;  // BRENMOOR_WINDOWS_DIR before this folder
};
