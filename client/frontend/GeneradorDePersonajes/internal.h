#pragma once
// What the parts of the generator's module share.

#include <cstddef>

#include "platform/types.h"

struct ModelAnimSet;
class COMPLEX;
class FaceTexture;
class ClothesTexture;
struct WORLD;

// Longest list a count line of the generator's ini files may announce.
constexpr int kMaxListEntries = 1024;

// The lines of an ini section read whole (at most size bytes), consumed in order.
class IniSection {
public:
    IniSection(const char* section, const char* file, DWORD size = 1024);
    // The next line, or null after the last.
    const char* Next();
    // The next line's leading decimal number; 0 for a missing or non-numeric
    // line, -1 for a number beyond any list.
    int NextInt();

private:
    char buffer_[1026];
    std::size_t at_ = 0;
};

// Loads a set's head and three bodies from folder: a player set (bot false)
// needs its head, a bot set only warns without one; a missing body ends the game.
void LoadModelSetFiles(const char* folder, const char* name, ModelAnimSet* set, int index, int count,
                       bool showProgress, bool bot);

// The face and the clothes of a valid aspect composed into a holder; false when
// the base (or its image) is missing.
bool ComposeAspectFace(const BYTE* aspect, FaceTexture& face);
bool ComposeAspectClothes(const BYTE* aspect, ClothesTexture& clothes);
// Puts material slot in place of every material of the model named placeholder.
void ReplacePlaceholder(COMPLEX* model, WORLD* world, const char* placeholder, int slot);

// ---- Shared by the generator's screen and its choices ------------------------------------------

// The screen's state (surfaces, materials, spot, captions) is Generador's.
// Deletes the last composed face and clothes of the character being made.
void ReleaseGeneradorTextures();
