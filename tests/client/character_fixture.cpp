/*
 * Builds the data once per process and a world per test from it. The first caller of
 * CharacterStage generates the files in a temporary folder, and later callers get the same path.
 * SetUp copies them with the ini files into the test's own game folder before the loaders run,
 * then gives both worlds one material library. TearDown goes the other way: loaded catalogue,
 * worlds, video device, then the base fixture.
 */
#include "character_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/frontend/Cara.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/services/random.h"
#include "sample_game.h"
#include "tools/chargen/CharacterArt.h"

namespace fs = std::filesystem;

const fs::path& CharacterStage() {
    static const fs::path stage = [] {
        // The process id keeps test programs that run side by side in separate folders.
        const fs::path dir = fs::temp_directory_path() / ("brenmoor-chargen-" + std::to_string(getpid()));
        fs::remove_all(dir);
        EXPECT_TRUE(chargen::WriteAll(dir.string()));
        // Static because atexit takes a plain function pointer, so the handler cannot capture. A
        // forked child inherits the handler; the id comparison stops its exit from deleting the
        // folder its parent still uses.
        static const pid_t owner = getpid();
        static const fs::path made = dir;
        std::atexit([] {
            if (getpid() == owner) fs::remove_all(made);
        });
        return dir;
    }();
    return stage;
}

void CharacterDataTest::SetUp() {
    ToolkitTest::SetUp();
    if (!D3DDeviceGuid) D3DDeviceGuid = static_cast<GUID*>(std::calloc(1, sizeof(GUID)));
    *D3DDeviceGuid = IID_IDirect3DHALDevice;
    ASSERT_EQ(Video3D.Init(), 1);
    const fs::path game = video_->folder().game();
    fs::copy(CharacterStage() / "DATA" / "DATA", game / "DATA",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(CharacterStage() / "GFX" / "GFX", game / "GFX",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const char* file : {"HGen.INI", "MGen.INI", "trajes2.ini", "trajesm2.ini", "animsatribs.txt"})
        fs::copy_file(SourceFolder() / "tools/sample-game/config" / file, game / "DATA/CONFIG" / file,
                      fs::copy_options::overwrite_existing);
    BaseDir[0] = 0;
    library_ = MemNew<MATLIB>("test", __LINE__);
    BrenmoorWorld.materialLibrary = ModelWorld.materialLibrary = library_;
    ActiveWorld = &BrenmoorWorld;
    LoadAnimsAtribs();
    LoadGeneradorTFF();
    LoadBaseLayerImages();
    InitAlphaTable();
    // The catalogue draws the clothes it starts with: the same ones on every run.
    SeedRandom(1234);
    // The body paths are in place only while the two model lists load, and go again right after.
    ASSERT_TRUE(AddGeneratorBodyPaths());
    ASSERT_TRUE(CargarListaPresas());
    ASSERT_TRUE(CargarModelosMendas());
    RemoveGeneratorBodyPaths();
}

void CharacterDataTest::TearDown() {
    FreeModelosMendas();
    FreeModelosPibas();
    ReleaseClothesImages();
    // The shared library goes with the last world deleted.
    ModelWorld.materialLibrary = nullptr;
    ModelWorld.Delete();
    BrenmoorWorld.Delete();
    ActiveWorld = nullptr;
    ReleaseVideo3D();
    ToolkitTest::TearDown();
}
