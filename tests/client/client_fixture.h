#pragma once
// A client test in its own temporary game folder, with a pack set through
// which loose files of the folder are found (an empty archive is registered,
// as the game registers its packs before it reads anything).

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game_folder.h"

class ClientFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file below the game folder (slashes, exact case), making its folders.
    void Write(const std::string& name, const std::string& bytes) { game_->Write(name, bytes); }
    // The bytes of a file below the game folder; empty when it is missing.
    std::string Read(const std::string& name) const { return game_->Read(name); }
    // Writes the language file of LanguageCode and loads it.
    void LoadTexts(const std::string& bytes);

    std::optional<TempGameFolder> game_;
};

// Runs body in a fresh copy of the test program, so that state the client keeps
// for the whole run (first-line flags, loaded tables) starts as at program
// start; the test fails when body returns false.
#define EXPECT_IN_FRESH_PROCESS(body)                                                            \
    do {                                                                                         \
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";                                  \
        EXPECT_EXIT(std::exit((body) ? 0 : 1), ::testing::ExitedWithCode(0), "");                \
    } while (0)
