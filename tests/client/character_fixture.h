#pragma once
// A client test on the sample character data: the headless screen with the 3D
// device, the data chargen makes (staged once per test program) and the
// generator's ini files in the game folder, a material library shared by the
// main and the model worlds, and the catalogue loaded (layer packs, face
// bases, body layers, both model-set lists).

#include <filesystem>

#include "toolkit_fixture.h"

struct MATLIB;

// The character data written by chargen, once for the test program.
const std::filesystem::path& CharacterStage();

class CharacterDataTest : public ToolkitTest {
protected:
    void SetUp() override;
    void TearDown() override;

    MATLIB* library_ = nullptr;
};
