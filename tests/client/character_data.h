#pragma once
// The sample characters for tests in a game folder: the bot models, shadows
// and animations written as loose files, and the character generator's data
// loaded as the main game's start loads it (for characters built from a
// stored appearance).

#include <filesystem>

// Writes the bot models, animations and shadows below the game folder; false on failure.
bool InstallCharacterFiles(const std::filesystem::path& game);
// Writes the generator's pictures and ini files below the game folder and
// loads them (the model world made ready); false on the first failure.
bool LoadGeneratorData(const std::filesystem::path& game);
// Frees what LoadGeneratorData loaded; the active world is BrenmoorWorld again.
void FreeGeneratorData();
