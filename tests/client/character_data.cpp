/*
 * Fills a test's game folder with generated character files and loads the character generator's
 * data from it. The writers put their output in a staging folder, which is then merged into the
 * game's DATA and GFX folders and removed. LoadGeneratorData goes on to the ini files, the
 * pictures and the model lists, in that order, and FreeGeneratorData releases what was loaded but
 * leaves the files on disk.
 */
#include "character_data.h"

#include <cstdlib>

#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/World.h"
#include "client/frontend/Cara.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/kernel/Brenmoor.h"
#include "tools/chargen/CharacterArt.h"

namespace fs = std::filesystem;

namespace {

// Moves what a writer staged (staging/<PACK>/<PACK>/...) into the game folder.
void Unstage(const fs::path& game, const fs::path& staging) {
    for (const char* pack : {"DATA", "GFX"})
        if (fs::exists(staging / pack / pack))
            fs::copy(staging / pack / pack, game / pack, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove_all(staging);
}

}  // namespace

bool InstallCharacterFiles(const fs::path& game) {
    const fs::path staging = game / "staging";
    if (!chargen::WriteModels(staging.string()) || !chargen::WriteAnimations(staging.string()) ||
        !chargen::WriteShadows(staging.string()))
        return false;
    Unstage(game, staging);
    return true;
}

bool LoadGeneratorData(const fs::path& game) {
    const fs::path staging = game / "staging";
    if (!chargen::WriteImages(staging.string())) return false;
    Unstage(game, staging);
    const fs::path config = fs::path(std::getenv("BRENMOOR_TEST_DATA")).parent_path() / "tools/sample-game/config";
    fs::create_directories(game / "DATA/CONFIG");
    for (const char* file : {"HGen.INI", "MGen.INI", "trajes2.ini", "trajesm2.ini"})
        fs::copy_file(config / file, game / "DATA/CONFIG" / file, fs::copy_options::overwrite_existing);
    ModelWorld.materialLibrary = MemNew<MATLIB>("character_data", __LINE__);
    if (ModelWorld.Init() != 1u) return false;
    ActiveWorld = &BrenmoorWorld;
    if (!LoadGeneradorTFF() || !LoadBaseLayerImages()) return false;
    InitAlphaTable();
    if (!AddGeneratorBodyPaths()) return false;
    const bool loaded = CargarListaPresas() && CargarModelosMendas();
    // The paths serve only while the two lists load, so they are removed even when loading failed;
    // the result is kept until then.
    RemoveGeneratorBodyPaths();
    ActiveWorld = &BrenmoorWorld;
    return loaded;
}

void FreeGeneratorData() {
    FreeModelosMendas();
    FreeModelosPibas();
    ReleaseFaceImages();
    ModelWorld.Delete();
    ActiveWorld = &BrenmoorWorld;
}
