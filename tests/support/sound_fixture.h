#pragma once
// A test that runs in its own temporary game folder, with the sound library and
// the CD drive shut at the end.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "game_folder.h"
#include "wav_writer.h"

class SoundFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file below the game folder (slashes, exact case), making its folders.
    void Write(const std::string& relative, const wav::Bytes& bytes);
    // Leaves and removes the game folder.
    void LeaveFolder() { game_.reset(); }

    std::optional<TempGameFolder> game_;
    std::filesystem::path folder_;  // the game folder
};
