/*
 * Builds the global engine state that a room load depends on, one layer on the other: session, 3D
 * device, renderer, packs, current world, room hooks. Room descriptions are baked through the
 * running video into a map of names and bytes, which is kept for the whole run. Each test writes
 * that map as loose files into its session's game folder, and a ZONE then loads the room from
 * there. Tear-down goes roughly the opposite way, because the globals outlive the fixture.
 */
#include "room_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Orvane/Ident.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "client/services/settings.h"
#include "client/world/WorldHooks.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "client/world/zsystem.h"
#include "pak_writer.h"
#include "platform/testing.h"
#include "tools/roombaker/RoomBaker.h"

void (*SetUpGameFloorRoom)() = nullptr;

// An unset variable and a file that does not open both give empty text, so a caller has to test
// for emptiness before parsing.
std::string SampleRoomText(const std::string& name) {
    const char* tests = std::getenv("BRENMOOR_TEST_DATA");
    if (!tests) return "";
    const auto path = std::filesystem::path(tests).parent_path() / "tools/sample-game/rooms" / (name + ".room");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

room::Room ParseRoomText(const std::string& text) {
    room::Room r;
    std::string error;
    EXPECT_TRUE(room::ParseRoom(text, &r, &error)) << error;
    return r;
}

// The last style is part of the key because the door styles land in the same map as the room. The
// returned reference stays good while other rooms are added, since std::map never moves its
// entries.
const RoomFiles& RoomTest::Baked(const std::string& description, int lastStyle) {
    static std::map<std::pair<std::string, int>, RoomFiles> baked;
    const auto key = std::make_pair(description, lastStyle);
    if (const auto it = baked.find(key); it != baked.end()) return it->second;
    RoomFiles& files = baked[key];
    const auto sink = [&files](const std::string&, const std::string& name, const std::string& bytes) {
        files[name] = bytes;
        return true;
    };
    std::string error;
    EXPECT_TRUE(room::BakeRoom(ParseRoomText(description), sink, &error)) << error;
    EXPECT_TRUE(room::BakeDoorStyles(lastStyle, sink, &error)) << error;
    return files;
}

void RoomTest::SetUp() {
    session_.emplace();
    ASSERT_TRUE(session_->started());
    // The GUID's storage is allocated once and reused by later tests; only its value changes. A
    // test that wants another device must set device_ before this SetUp runs.
    if (!D3DDeviceGuid) D3DDeviceGuid = static_cast<GUID*>(std::calloc(1, sizeof(GUID)));
    *D3DDeviceGuid = device_;
    ASSERT_EQ(Video3D.Init(), 1);
    render_ = std::make_unique<RENDER>();
    ASSERT_EQ(render_->Init(), 1);
    CurrentVideo->SetViewport(0, 0, 640, 480, 25.0f, 7000.0f);
    PakWriter().Write(session_->folder().game() / "TEST.PAK");
    ASSERT_EQ(PackSet.Add("TEST"), 1);
    world_ = std::make_unique<WORLD>();
    world_->materialLibrary = MemNew<MATLIB>("test", __LINE__);
    ActiveWorld = world_.get();
    ImageLoadMode = DepthLoadMode = 1;
    AlternativeDepth = 0;
    ZBlitterMode = 1;
    ZBufferMode = -1;
    ZBufferBlockKind = IDBLOCKZBUFFER;
    // The network's room record: every exit open, neither a cell nor a module.
    if (SetUpGameFloorRoom) {
        SetUpGameFloorRoom();
    } else {
        savedHooks_ = WorldGame;
        WorldGame.roomAccessMask = [] { return BYTE{0xFF}; };
        WorldGame.roomCell = [] { return WorldRoomCell{}; };
    }
    SetVectorizeQuality(1);
    CurZone = nullptr;
    ClientEntity = nullptr;
    // The game's start-up adds the textures' folder before any room loads:
    // the door leaves and the bots find their pictures there.
    addedTextures_ = !SearchPath.Contains(kTextures);
    // The flag records whether this fixture added the folder, so that TearDown leaves alone an
    // entry that was there before.
    if (addedTextures_) SearchPath.Add(kTextures);
    plat::TakeMessageBoxes();
}

void RoomTest::TearDown() {
    // The zone goes first, while the world, the caches and the device still exist.
    zone_.reset();
    CurZone = nullptr;
    ClientEntity = nullptr;
    FreeDoorStyles();
    DeleteCacheImage();
    DeleteCacheZBuffer();
    if (world_) {
        world_->Delete();
        MemDelete(world_->materialLibrary);
        // The library is deleted here, so the pointer is cleared before the world's own destructor
        // runs.
        world_->materialLibrary = nullptr;
        world_.reset();
    }
    ActiveWorld = nullptr;
    if (addedTextures_) SearchPath.Remove(kTextures);
    addedTextures_ = false;
    PackSet.Clear();
    if (render_) render_->Delete();
    render_.reset();
    ReleaseVideo3D();
    *D3DDeviceGuid = IID_IDirect3DHALDevice;
    AlternativeDepth = 0;
    if (!SetUpGameFloorRoom) WorldGame = savedHooks_;
    plat::RefuseZBufferBlits(false);
    plat::TakeMessageBoxes();
    session_.reset();
}

void RoomTest::WriteFile(const std::string& name, const std::string& bytes) {
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    session_->folder().Write(path, bytes);
}

void RoomTest::RemoveFile(const std::string& name) {
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    // Removing a file that does not exist is no error here: the call just returns false.
    std::filesystem::remove(session_->folder().game() / path);
}

void RoomTest::WriteFiles(const RoomFiles& files) {
    for (const auto& [name, bytes] : files) WriteFile(name, bytes);
}

room::Room RoomTest::Install(const std::string& description, int lastStyle) {
    WriteFiles(Baked(description, lastStyle));
    return ParseRoomText(description);
}

// The fixture owns the zone, and the pointer is not null even when the load failed, so failure
// shows only in *loaded. With a zone still held, the new one is constructed before the old one is
// destroyed; call Unload first where that order matters.
ZONE* RoomTest::Load(const std::string& name, int skipMask, int* loaded) {
    zone_ = std::make_unique<ZONE>();
    const int result = zone_->LoadZone(name.c_str(), skipMask, nullptr, 0);
    if (loaded) *loaded = result;
    return zone_.get();
}

void RoomTest::Unload() {
    zone_.reset();
    CurZone = nullptr;
}

std::vector<std::string> RoomTest::TakeErrorBoxes() {
    std::vector<std::string> texts;
    for (const auto& box : plat::TakeMessageBoxes()) texts.push_back(box.text);
    return texts;
}
