#pragma once
// A client test that loads rooms: the engine's video on the headless backend
// with its 3D device (the software rasteriser as a hardware-class or an
// emulation device), the render set-up with its vertex buffers, a world that
// is the current one, the view distances the game uses, and rooms baked by the
// room baker into the test's game folder as loose files.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Render.h"
#include "Orvane/World.h"
#include "client/world/WorldHooks.h"
#include "platform/types.h"
#include "tools/roombaker/RoomDescription.h"
#include "video_session.h"

class ZONE;

// A room's files by their names in the packs.
using RoomFiles = std::map<std::string, std::string>;

// The text of a sample room description of tools/sample-game/rooms.
std::string SampleRoomText(const std::string& name);
// Parses a description (the test fails on a parse error).
room::Room ParseRoomText(const std::string& text);

// What RoomTest sets up of the game floor (the network's room record): set by
// the game-floor test program (game_floor_state.cpp); without it, in the
// world's own program, RoomTest answers the world's room hooks itself.
extern void (*SetUpGameFloorRoom)();

class RoomTest : public ::testing::Test {
public:
    // Writes every file below the game folder, names with backslashes as slashes.
    void WriteFiles(const RoomFiles& files);
    void WriteFile(const std::string& name, const std::string& bytes);
    void RemoveFile(const std::string& name);

protected:
    void SetUp() override;
    void TearDown() override;

    // Bakes a room (once per description for the whole run) with the door
    // styles 0..lastStyle; the engine's video must be running.
    static const RoomFiles& Baked(const std::string& description, int lastStyle = 0);
    // Bakes and writes a room; the room as parsed.
    room::Room Install(const std::string& description, int lastStyle = 0);
    // A new zone loaded from name (skip bits as LoadZone takes them); the result in *loaded.
    ZONE* Load(const std::string& name, int skipMask = 0, int* loaded = nullptr);
    // Deletes the zone of Load.
    void Unload();
    // The texts of the error boxes shown since the last call.
    std::vector<std::string> TakeErrorBoxes();

    // The 3D device to start; the hardware-class one unless a test asks otherwise.
    GUID device_ = IID_IDirect3DHALDevice;
    std::optional<VideoSession> session_;
    std::unique_ptr<RENDER> render_;
    std::unique_ptr<WORLD> world_;
    std::unique_ptr<ZONE> zone_;

private:
    static constexpr const char* kTextures = "GFX\\TEXTURAS\\";
    bool addedTextures_ = false;
    WorldHooks savedHooks_;
};
