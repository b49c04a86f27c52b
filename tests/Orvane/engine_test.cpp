// Start-up and shutdown of the engine's global objects: the order they are made
// and destroyed in, what shutdown releases, and repeated or unmatched calls.

#include <gtest/gtest.h>

#include <string>

#include "Orvane/Engine.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Render.h"
#include "Orvane/String.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "debug_log.h"
#include "game_folder.h"
#include "video_session.h"

namespace {

// Each test starts with the engine stopped (the program's environment started it)
// and leaves it started again, quietly, for the tests that follow in this process.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        FreshDebugLog();
        EngineShutdown();
        FreshDebugLog();
    }
    void TearDown() override {
        EngineShutdown();
        const int saved = LogSwitches.enabled;
        LogSwitches.enabled = 0;
        EngineStartup();
        LogSwitches.enabled = saved;
    }
    TempGameFolder folder_;
};

SmartPtr<MATERIAL> Named(const char* name) {
    SmartPtr<MATERIAL> m(MemNew<MATERIAL>("test", __LINE__));
    m->name = StrDup(name);
    return m;
}

TEST_F(Engine, MakesTheLibraryThenTheRenderAndDestroysThemInReverse) {
    ASSERT_EQ(DefaultMatLibPtr, nullptr);
    ASSERT_EQ(CurrentRender, nullptr);
    ASSERT_EQ(EngineStartup(), 1);
    ASSERT_NE(DefaultMatLibPtr, nullptr);
    EXPECT_EQ(DefaultMatLibPtr->count, 1);  // the default material
    ASSERT_NE(EngineRender(), nullptr);
    EXPECT_EQ(CurrentRender, EngineRender());
    EngineShutdown();
    EXPECT_EQ(DefaultMatLibPtr, nullptr);
    EXPECT_EQ(CurrentRender, nullptr);
    EXPECT_EQ(EngineRender(), nullptr);

    // The log shows each step, in this order.
    const char* steps[] = {
        "EngineStartup",
        "RENDER::RENDER",
        "CreateMODEng3D",
        "RENDER::SetupGeometry",
        "RENDER::SetupRender",
        "EngineShutdown",
        "RENDER::Delete",
        "MATERIAL::Delete () --> Destruyendo material without name",  // the library's default material
    };
    const std::string log = ReadDebugLog();
    std::size_t at = 0;
    for (const char* step : steps) {
        const std::size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << " missing or out of order in:\n" << log;
        at = found + 1;
    }
}

TEST_F(Engine, TheRenderObjectIsTheGamesDefault) {
    ASSERT_EQ(EngineStartup(), 1);
    const RENDER& r = *EngineRender();
    EXPECT_EQ(r.steps.count, 15);
    EXPECT_EQ(r.geometry, 0x1FFu);
    EXPECT_EQ(r.caps, 0xCFu);
    EXPECT_EQ(r.cullMode, 1);
    EXPECT_EQ(r.fog, 1u);
    EXPECT_EQ(r.shadeMode, static_cast<DWORD>(D3DSHADE_GOURAUD));
    EXPECT_EQ(r.fillMode, static_cast<DWORD>(D3DFILL_SOLID));
    EXPECT_EQ(r.clear, 0u);
    EXPECT_EQ(r.flip, 0u);
    EXPECT_EQ(r.lightCount, 0);
    EXPECT_EQ(r.vertexBuffers, nullptr);
}

TEST_F(Engine, ShutdownReleasesWhatAFrameMade) {
    const SmartPtr<MATERIAL> held = Named("PIEDRA");  // also kept by the caller
    LogPrintf("\nframe");                              // the log's own name block exists from here on
    const std::size_t blocks = MemBlocksInUse();
    ASSERT_EQ(EngineStartup(), 1);
    // A frame: materials loaded into the library, the render's vertex buffers made.
    ASSERT_GE(DefaultMatLibPtr->Insert(held), 0);
    ASSERT_GE(DefaultMatLibPtr->Insert(Named("MADERA")), 0);
    ASSERT_EQ(EngineRender()->Init(), 1);
    ASSERT_NE(EngineRender()->vertexBuffers, nullptr);
    EXPECT_EQ(held.Count(), 2u);

    EngineShutdown();
    EXPECT_EQ(held.Count(), 1u);  // the library's share is gone; the caller's stays
    EXPECT_EQ(MemBlocksInUse(), blocks);
}

TEST_F(Engine, RepeatedAndUnmatchedCallsAreHarmless) {
    EngineShutdown();  // never started
    EXPECT_EQ(DefaultMatLibPtr, nullptr);

    ASSERT_EQ(EngineStartup(), 1);
    MATLIB* const library = DefaultMatLibPtr;
    RENDER* const render = EngineRender();
    ASSERT_EQ(EngineStartup(), 1);  // already started: the same objects
    EXPECT_EQ(DefaultMatLibPtr, library);
    EXPECT_EQ(EngineRender(), render);

    EngineShutdown();
    EngineShutdown();
    EXPECT_EQ(DefaultMatLibPtr, nullptr);
    EXPECT_EQ(EngineRender(), nullptr);

    ASSERT_EQ(EngineStartup(), 1);  // and again after a shutdown
    EXPECT_NE(DefaultMatLibPtr, nullptr);
    EXPECT_EQ(DefaultMatLibPtr->count, 1);
}

// A second start in the same process: the worlds, static objects that outlive
// both, let go of the freed library and take the new one when they start again.
TEST_F(Engine, WorldsTakeTheNewLibraryAfterARestart) {
    ASSERT_EQ(EngineStartup(), 1);
    WORLD room, arena;  // the arena is the active world; the room is not
    ASSERT_EQ(room.materialLibrary, DefaultMatLibPtr);
    ASSERT_EQ(arena.materialLibrary, DefaultMatLibPtr);
    EngineShutdown();
    EXPECT_EQ(room.materialLibrary, nullptr);
    EXPECT_EQ(arena.materialLibrary, nullptr);
    EXPECT_EQ(DeferredPool, nullptr) << "the shared pools go with the engine";

    ASSERT_EQ(EngineStartup(), 1);
    room.Delete();  // keeps the library that is no longer its own
    EXPECT_EQ(room.GetMaterialIndex("madera.pcx", 0), -1) << "no library until it starts";
    VideoSession session;
    ASSERT_TRUE(session.started());
    ASSERT_EQ(Video3D.Init(), 1);
    ASSERT_EQ(room.Init(), 1u);
    EXPECT_EQ(room.materialLibrary, DefaultMatLibPtr);
    EXPECT_EQ(DefaultMatLibPtr->count, 1) << "the new library's default material, nothing from before";
    room.Delete();
    arena.Delete();
    EXPECT_NE(DefaultMatLibPtr, nullptr);
    EXPECT_EQ(DefaultMatLibPtr->count, 1);
}

}  // namespace
