#pragma once
// A test that runs in its own new game folder (the current directory), removed
// afterwards, with the sound library shut down at the end.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "wav_writer.h"

class SoundFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file under the game folder (folders made as needed); its host path.
    std::string Write(const std::string& relative, const wav::Bytes& bytes);
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};
