#pragma once
// The sample game folder for whole-program tests: built once per test program
// by tools/sample-game/make.sh (without the programs), then copied into each
// test's own game folder, with the engine ini in its Windows folder.

#include <filesystem>
#include <functional>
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
// Runs the whole client (WinMain with the kernel's entry points) in the
// current folder, with the menu's and the world's frames wrapped by the hooks, the client
// debug log on, and the message boxes written to standard error at exit as
// "BOX <caption>|<text>". Returns WinMain's result.
int RunClient();
