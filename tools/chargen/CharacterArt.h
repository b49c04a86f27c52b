#pragma once
// The character data of the sample game folder, drawn and modelled by program
// (the same bytes on every run). Files are written under a staging root as
// <root>/DATA/DATA/..., <root>/GFX/GFX/... (the packs' staging layout); the
// ini files the game reads from disk are sources in tools/sample-game/config.

#include <string>
#include <vector>

namespace chargen {

// The model sets of the sample data: men's and women's (as [PRESOS] and
// [PRESAS] of HGen.INI and MGen.INI list them), the action bots and the NPC bots.
extern const std::vector<std::string> kMenSets, kWomenSets, kBotSets;
// The 54 animation names (one file each).
extern const std::vector<std::string> kAnimationNames;
// The clothes layer files of lists 1 and 2 (as [CAPAS_1] and [CAPAS_2] name them) and the trajes layers.
extern const std::vector<std::string> kLayers1, kLayers2, kTrajes;

// A 24-bit BMP file of rows top first, red-green-blue.
std::string Bmp24(int width, int height, const std::vector<unsigned char>& rgb);

// Everything; false (with a message on stderr) when a file cannot be written.
bool WriteAll(const std::string& root);
// Parts of it, for tests that need a smaller folder.
bool WriteImages(const std::string& root);
bool WriteModels(const std::string& root);
bool WriteAnimations(const std::string& root);
bool WriteShadows(const std::string& root);

}  // namespace chargen
