// The render configuration: its fifteen steps, the state sequence it sends, the
// cull cache, the hardware light slots and the ambient colour.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/Lights.h"
#include "Orvane/Render.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "d3d_recorder.h"
#include "debug_log.h"
#include "game_folder.h"

namespace {

// Checks RENDER by the calls it makes on a device rather than by pixels. The fixture points the
// global D3DDevice at a RecordingDevice, each test drives a local RENDER, and device_.Take() hands
// back the recorded calls as text and empties the list. Tests therefore call Take() first to drop
// setup traffic. The cull cache, the fog state and the device pointer are globals, so SetUp gives
// them known values before each test.
class Render : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = D3DDevice;
        D3DDevice = &device_;
        // Matches none of the cull modes, so the first PutConfigure of a test has to send its cull
        // state instead of finding it cached.
        CullModeCache = 65535;
        FrameState.fogOn = 0;
        RenderFog = nullptr;
        FreshDebugLog();
    }
    void TearDown() override {
        D3DDevice = saved_;
        BoundTexture = nullptr;
        // The fog test leaves this pointing at a FOG local to its body, which is gone by now.
        RenderFog = nullptr;
        FrameState.fogOn = 0;
    }
    TempGameFolder folder_;
    RecordingDevice device_;
    IDirect3DDevice7* saved_ = nullptr;
};

TEST_F(Render, FifteenStepsInOrder) {
    RENDER r;
    const char* names[] = {"Init Render", "Put Configure", "Clear Screen", "Render Lights", "Render Complexes",
                           "Render Lines3D", "Sort List", "Draw", "Process animated materials", "Render Sprites3D",
                           "Render alpha-blending objects", "Render Flare", "Render Bitmaps", "End Render",
                           "Flip Screen"};
    // An assertion that stops the test, so the loop does not ask for steps beyond the list.
    ASSERT_EQ(r.steps.count, 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_STREQ(r.steps.StepAt(i)->name, names[i]);
        // Only step 12, "Render Bitmaps", has no function.
        EXPECT_EQ(r.steps.StepAt(i)->function == nullptr, i == 12) << names[i];
    }
    EXPECT_EQ(r.geometry, 0x1FFu);
    EXPECT_EQ(r.caps, 0xCFu);
}

TEST_F(Render, PutConfigureSendsTheStatesOnceThenOnlyFog) {
    RENDER r;
    r.SetupRender(0x4CF);
    device_.Take();
    r.PutConfigure();
    // "RS" is a render state and its value; "TSS" is a texture stage, a state and its value. Order
    // counts in the comparison.
    const std::vector<std::string> expect = {
        "MATERIAL",     "RS 22 3",     "RS 137 0",   "TSS 0 1 4",  "TSS 0 2 2",  "TSS 0 3 0", "TSS 0 4 3",
        "TSS 0 5 2",    "TSS 0 6 0",   "RS 27 0",    "RS 23 4",    "RS 7 1",     "RS 14 1",   "TSS 0 17 2",
        "TSS 0 16 2",   "TSS 0 18 2",  "RS 4 1",     "RS 26 1",    "RS 29 0",    "RS 28 0",   "RS 35 0"};
    EXPECT_EQ(device_.Take(), expect);
    r.PutConfigure();
    EXPECT_TRUE(device_.Take().empty());
    // Unmarked: only fog goes out, and only when the world's fog changed.
    FOG fog;
    fog.Set(0.25f, 0x808080);
    RenderFog = &fog;
    FrameState.fogOn = 1;
    r.PutConfigure();
    // Fog enable, fog colour (8421504 is 0x808080) and fog table mode.
    EXPECT_EQ(device_.Take(), (std::vector<std::string>{"RS 28 1", "RS 34 8421504", "RS 35 0"}));
    r.PutConfigure();
    EXPECT_TRUE(device_.Take().empty());
}

TEST_F(Render, CullModesThroughTheCache) {
    RENDER r;
    // Modes 1, 2 and 0 send 3, 2 and 1. Mode 3 sends nothing yet still displaces the cached mode:
    // the 2 after it is sent again, although the device last received 2.
    const struct { int mode; std::vector<std::string> cull; } steps[] = {
        {1, {"RS 22 3"}}, {1, {}}, {2, {"RS 22 2"}}, {3, {}}, {2, {"RS 22 2"}}, {0, {"RS 22 1"}}};
    for (const auto& s : steps) {
        r.SetCullMode(s.mode);
        r.PutConfigure();
        std::vector<std::string> cull;
        // The first PutConfigure also sends the other states, so only cull entries are kept.
        for (const std::string& c : device_.Take())
            if (c.rfind("RS 22 ", 0) == 0) cull.push_back(c);
        EXPECT_EQ(cull, s.cull) << s.mode;
    }
}

TEST_F(Render, HardwareLightSlotsFormARing) {
    RENDER r;
    const COLOR white(1, 1, 1, 1);
    for (int i = 0; i < RENDER::kLights; ++i) ASSERT_EQ(r.SetLight(white, white, white, {0, -1, 0}), i);
    EXPECT_EQ(r.SetLight(white, white, white, {0, -1, 0}), -1);
    EXPECT_NE(ReadDebugLog().find("Error: Imposible crear luz, demasiadas luces"), std::string::npos);
    r.DeleteLight(5);
    EXPECT_EQ(r.IsLightUsed(5), 0);
    // Slot 5 is the only free one.
    EXPECT_EQ(r.SetPointLight(white, white, white, {1, 2, 3}, 50, 1, 0, 0), 5);  // found after wrapping once
    EXPECT_EQ(device_.lights[5].dltType, D3DLIGHT_POINT);
    EXPECT_EQ(device_.lights[5].dvRange, 50.0f);
    device_.Take();
    r.DisableLight(5);
    r.DisableLight(5);
    r.EnableLight(5);
    r.EnableLight(-1);
    r.EnableLight(128);
    // The second disable and both out-of-range indices send nothing.
    EXPECT_EQ(device_.Take(), (std::vector<std::string>{"LIGHT 5 OFF", "LIGHT 5 ON"}));
    r.DeleteLights();
    EXPECT_EQ(r.lightCount, 0);
    // The slots were just emptied, so the -1 below comes from the device error and not from a full
    // ring.
    device_.failWith = DDERR_GENERIC;
    EXPECT_EQ(r.SetLight(white, white, white, {0, -1, 0}), -1);
    EXPECT_NE(ReadDebugLog().find("RENDER::SetLight : Error de DirectX poniendo la luz\n"), std::string::npos);
    device_.failWith = DD_OK;
}

TEST_F(Render, AmbientTransformAndRun) {
    RENDER r;
    device_.Take();
    r.SetAmbient(1, 0.5f, 0, 1);
    // The arguments fill the colour from its high byte down; 0.5 becomes 127.5, cut to 0x7F.
    EXPECT_EQ(device_.Take(), (std::vector<std::string>{"RS 139 4286513407"}));  // 0xFF7F00FF
    MATRIX m;
    m.m[3][0] = 7;
    r.SetTransform(m, 1);
    EXPECT_EQ(device_.transforms[D3DTRANSFORMSTATE_VIEW].m[3][0], 7.0f);
    r.SetTransform(m, 3);
    EXPECT_NE(ReadDebugLog().find("Transformacion desconocida en RENDER::SetTransform\n"), std::string::npos);
    WORLD* before = ActiveWorld;
    r.Run(nullptr);  // keeps the current world
    EXPECT_EQ(ActiveWorld, before);
    EXPECT_EQ(CurrentRender, &r);
}

}  // namespace
