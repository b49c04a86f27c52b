#pragma once
// The sample game folder for whole-program tests: built once per test program
// by tools/sample-game/make.sh (without the programs), then copied into each
// test's own game folder, with the engine ini in its Windows folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "game_folder.h"

// The build folder of the test program (<build>, whose tests/ holds it).
std::filesystem::path BuildFolder();
// The source folder of the project.
std::filesystem::path SourceFolder();
// Copies the sample game folder (built on first use) into the folder's game
// folder, and its engine ini into the folder's Windows folder.
void CopySampleGame(const TempGameFolder& folder);

// Called by the menu screen once a frame, before its own frame (frame counts
// from 0); the client's run is scripted by it.
extern std::function<void(int frame)> MenuFrameHook;
// The same for the main world's frames.
extern std::function<void(int frame)> WorldFrameHook;
// False (the default): the licence shown at start is accepted before the
// menu's first frame; true leaves it to the player.
extern bool KeepLicenceOpen;
// Runs the whole client (WinMain with the kernel's entry points) in the
// current folder, with the menu's and the world's frames wrapped by the hooks, the client
// debug log on, and the message boxes written to standard error at exit as
// "BOX <caption>|<text>". Returns WinMain's result.
int RunClient();
// Real milliseconds since RunClient began. Walks, doors and the network run on
// the real clock, so the scripts bound a road by this, not by a count of
// frames (an optimised client draws many more frames in the same time).
unsigned ClientRunMs();
// The bound of a scripted road: generous, it only stops a hang.
constexpr unsigned kRoadMs = 120000;

// A test of the whole client: each test in its own copy of the sample game
// folder, the client run in forked copies of the test (nothing runs in the test
// process before the fork but the folder's making).
class SampleGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        folder_.emplace();
        CopySampleGame(*folder_);
    }
    void TearDown() override { folder_.reset(); }
    std::filesystem::path Game() const { return folder_->game(); }
    std::optional<TempGameFolder> folder_;
};
