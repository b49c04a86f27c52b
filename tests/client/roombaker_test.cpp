// The room baker: descriptions that break the naming rules are refused; a baked
// room's files load with the client's and the engine's loaders under the names
// the room loader looks for, its depth is the depth of the known geometry, its
// walk masks read as painted, and baking is deterministic.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Ident.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/toolkit/LoadJPG.h"
#include "tools/roombaker/RoomBaker.h"
#include "tools/roombaker/RoomDescription.h"
#include "sample_game.h"
#include "video_session.h"

namespace {

// A room of 400 x 400: plane 1 at y 0, plane 2 on a platform 50 high at the back,
// a back wall whose inner face stands at z 300, a pillar, a door in the east wall.
// Camera A looks straight at the back wall from 500 units away.
const char kRoom[] = R"(room SALA
material gris 128 128 128
material rojo 200 40 40
floor 1 gris -200 -200 200 100 0
floor 2 rojo -200 100 200 200 50
box Tarima rojo -200 0 100 200 50 200
box Pared gris -220 0 300 220 250 320
box Pilar gris -100 0 -50 -80 250 -30
camera A 0 100 -200 0 100 300 60
camera B 180 200 -180 -50 0 50 70
sector A -200 -200 200 0 0
sector B -200 0 200 200 0
light Luz 0 200 0 255 255 255 400
dummy 1ini 0 -50 0
dummy 1fin 0 50 90
dummy 2ini 0 50 110
dummy 2fin 0 350 150
dummy start 0 0 -100
dummy personaje 50 0 -100
door 1 0 D 1 210 0 -50 80 170 -x
)";

room::Room Parse(const std::string& text) {
    room::Room r;
    std::string error;
    EXPECT_TRUE(room::ParseRoom(text, &r, &error)) << error;
    return r;
}

// Replaces the first line that starts with `from` (or adds `to` when from is empty).
std::string Edit(const std::string& from, const std::string& to) {
    std::string text = kRoom;
    if (from.empty()) return text + to + "\n";
    const std::size_t at = text.find(from);
    const std::size_t end = text.find('\n', at);
    return text.replace(at, end - at, to);
}

TEST(RoomDescription, DescriptionsThatBreakTheNamingRulesAreRefused) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"object below P", Edit("box Pilar", "box Mesa gris -100 0 -50 -80 250 -30"), "Mesa would be a sector"},
        {"lone lower-case letter", Edit("box Pilar", "box a gris -100 0 -50 -80 250 -30"), "a would be a sector"},
        {"camera without sector", Edit("sector B", ""), "camera B has no sector"},
        {"cameras not A, B", Edit("camera B", "camera C 0 100 0 0 0 100 60"), "camera B"},
        {"sector without camera", Edit("", "sector C 0 0 10 10 0"), "sector C has no camera"},
        {"plane without its dummy", Edit("dummy 2fin", ""), "plane 2 has no dummy 2fin"},
        {"plane gap", Edit("floor 2", "floor 3 rojo -200 100 200 200 50"), "plane 2 has no floor"},
        {"no floor", "room X\nmaterial m 1 1 1\ncamera A 0 0 0 0 0 1 60\nsector A 0 0 1 1 0\n", "no floor"},
        {"unknown material", Edit("box Pilar", "box Pilar azul -100 0 -50 -80 250 -30"), "line 8: bad box"},
        {"not a number", Edit("light Luz", "light Luz 0 2x0 0 255 255 255 400"), "bad light"},
        {"unknown statement", Edit("", "window 1 2 3"), "unknown statement window"},
        {"no room statement", "material m 1 1 1\n", "starts with the room statement"},
        {"bad room name", Edit("room SALA", "room ../SALA"), "line 1: bad room"},
        {"door code of a dummy", Edit("dummy start", "dummy p1 0 0 -100"), "door code 1 used twice"},
        {"door numbers", Edit("door 1", "door 2 0 D 1 210 0 -50 80 170 -x"), "numbered 1, 2"},
        {"door code", Edit("door 1", "door 1 0 D 250 210 0 -50 80 170 -x"), "bad door"},
    };
    for (const Case& c : cases) {
        room::Room r;
        std::string error;
        EXPECT_FALSE(room::ParseRoom(c.text, &r, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    // A lone lower-case letter from P on is no sector; a comment ends a line.
    const room::Room r = Parse(Edit("box Pilar", "box q gris -100 0 -50 -80 250 -30 # a stool"));
    EXPECT_EQ(r.boxes.back().name, "q");
    EXPECT_EQ(r.PlaneCount(), 2);
}

// The room baked once for the suite; each test has headless video with the 3D
// device and the baked files loose in its game folder.
class BakedRoomTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        VideoSession session;
        ASSERT_TRUE(session.started());
        ASSERT_EQ(Video3D.Init(), 1);
        std::string error;
        ASSERT_TRUE(room::BakeRoom(Parse(kRoom), Sink(&files_), &error)) << error;
        ASSERT_TRUE(room::BakeDoorStyles(0, Sink(&files_), &error)) << error;
        ReleaseVideo3D();
    }
    static void TearDownTestSuite() { files_.clear(); }
    void SetUp() override {
        ASSERT_TRUE(session_.started());
        ASSERT_EQ(Video3D.Init(), 1);
        PackSet.Add("LOOSE");
        room_ = Parse(kRoom);
        for (const auto& [name, bytes] : files_) {
            std::string path = name;
            for (char& c : path)
                if (c == '\\') c = '/';
            session_.folder().Write(path, bytes);
        }
        world_.materialLibrary = MemNew<MATLIB>("test", __LINE__);
    }
    void TearDown() override {
        world_.Delete();
        PackSet.Clear();
        ReleaseVideo3D();
    }
    static room::FileSink Sink(std::map<std::string, std::string>* files) {
        return [files](const std::string& pack, const std::string& name, const std::string& bytes) {
            (*files)[name] = bytes;
            return pack == (name.rfind("DATA\\", 0) == 0 ? "DATA" : "GFX");
        };
    }
    // A camera of the room as the client gets it from the scene model.
    CAMERA* SceneCamera(const char* name) {
        for (CAMERA* c = world_.cameraHead; c; c = c->next)
            if (c->name && std::string(c->name) == name) return c;
        return nullptr;
    }

    static inline std::map<std::string, std::string> files_;
    VideoSession session_;
    room::Room room_;
    WORLD world_;
};

TEST_F(BakedRoomTest, EveryFileHasTheNameTheRoomLoaderLooksFor) {
    const char* const names[] = {
        "GFX\\HSC\\SALA.QLN",          "GFX\\FONDOS\\SALA1.JPG",         "GFX\\FONDOS\\SALA2.JPG",
        "GFX\\RLA\\SALA1.RLZ",         "GFX\\RLA\\SALA2.RLZ",            "GFX\\MAPS\\SALA1.MAP",
        "GFX\\MAPS\\SALA2.MAP",        "GFX\\MAPS\\SALA1_luz.pcx",       "GFX\\MAPS\\SALA2_luz.pcx",
        "GFX\\HSCPUERTAS\\SALApuerta1.QLN", "GFX\\HSCPUERTAS\\plantilla_pn_0.QLN",
        "GFX\\HSCPUERTAS\\plantilla_ps_0.QLN", "GFX\\HSCPUERTAS\\plantilla_pe_0.QLN",
        "GFX\\HSCPUERTAS\\plantilla_po_0.QLN", "DATA\\ANIMACIONES\\PUERTA_IZQDA_0.QLN",
        "DATA\\ANIMACIONES\\PUERTA_DRCHA_0.QLN", "GFX\\TEXTURAS\\PUERTA_MADERA.PCX"};
    for (const char* name : names) EXPECT_EQ(files_.count(name), 1u) << name;
    EXPECT_EQ(files_.size(), std::size(names));
    // The planes end at the first missing walk mask.
    EXPECT_EQ(files_.count("GFX\\MAPS\\SALA3.MAP"), 0u);
    // Baking again gives the same bytes.
    std::map<std::string, std::string> again;
    std::string error;
    ASSERT_TRUE(room::BakeRoom(room_, Sink(&again), &error));
    ASSERT_TRUE(room::BakeDoorStyles(0, Sink(&again), &error));
    EXPECT_TRUE(again == files_);
}

TEST_F(BakedRoomTest, TheSceneModelLoadsWithTheNamesOfItsParts) {
    COMPLEX* scene = world_.LoadComplex("GFX\\HSC\\SALA.QLN", 0x10081);
    ASSERT_NE(scene, nullptr);
    scene->UpdateFrame();
    for (const char* object : {"Suelo", "Tarima", "Pared", "Pilar", "A", "B", "p1"})
        EXPECT_NE(scene->FindObject(object), nullptr) << object;
    // Only the sector objects count as sectors; a sector's height is its position's y.
    for (OBJECT* o = scene->objects; o; o = o->next) {
        const unsigned char first = static_cast<unsigned char>(o->name[0]);
        EXPECT_EQ(first < 'P', std::string(o->name) == "A" || std::string(o->name) == "B") << o->name;
        if (first < 'P') {
            EXPECT_EQ(o->worldMatrix.Translation().y, 0.0f) << o->name;
        }
    }
    for (const char* dummy : {"1ini", "1fin", "2ini", "2fin", "start", "personaje", "p1", "_p1"})
        EXPECT_NE(scene->FindDummy(dummy), nullptr) << dummy;
    EXPECT_EQ(scene->FindDummy("p1")->position.x, 160.0f) << "in front of the door, on the room's side";
    ASSERT_NE(SceneCamera("A"), nullptr);
    ASSERT_NE(SceneCamera("B"), nullptr);
    EXPECT_NEAR(SceneCamera("A")->fov, 60.0f, 1e-3f);
    EXPECT_EQ(world_.cameraCount, 2u);
    // The floor object holds every floor piece: its box is the walk masks' frame.
    const room::FloorBox box = room::FloorBoxOf(room_);
    EXPECT_EQ(box.width, 40);
    EXPECT_EQ(box.height, 40);
}

TEST_F(BakedRoomTest, DoorModelTemplatesAndAnimationsLoad) {
    // The leaf is dressed in the planks (found where the game keeps its textures).
    ASSERT_TRUE(SearchPath.Add("GFX\\TEXTURAS\\"));
    COMPLEX* door = world_.LoadComplex("GFX\\HSCPUERTAS\\SALApuerta1.QLN", 0x1005f);
    SearchPath.Remove("GFX\\TEXTURAS\\");
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->objects, nullptr);
    EXPECT_STREQ(door->objects->name, "0Dhoja");
    const OBJECT* leaf = door->objects;
    ASSERT_GT(leaf->subObjectCount, 0);
    const MATERIAL* planks = world_.materialLibrary->slots[leaf->slots[0].materialNumber].Get();
    ASSERT_NE(planks, nullptr);
    EXPECT_NE(planks->texture.Get(), nullptr) << "the door leaf has a texture";
    // The door's side is where its dummy lies from the model's centre: the room is at -x.
    COMPLEX* scene = world_.LoadComplex("GFX\\HSC\\SALA.QLN", 0x10081);
    ASSERT_NE(scene, nullptr);
    const VECTOR centre = door->position;
    const DUMMY* nearest = nullptr;
    float best = 1e30f;
    for (DUMMY* d = scene->dummies; d; d = d->next) {
        if (d->name[0] != 'p' && d->name[0] != 'P') continue;
        const VECTOR v = d->position - centre;
        if (v.Length() <= best) best = v.Length(), nearest = d;
    }
    ASSERT_NE(nearest, nullptr);
    EXPECT_STREQ(nearest->name, "p1");
    EXPECT_LT(nearest->position.x - centre.x, -std::fabs(nearest->position.z - centre.z)) << "pattern 2";

    for (const char* pattern : {"pn", "ps", "pe", "po"}) {
        const std::string name = std::string("GFX\\HSCPUERTAS\\plantilla_") + pattern + "_0.QLN";
        COMPLEX* t = COMPLEX::Create(name.c_str(), 0x80);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_NE(t->FindObject("barrera"), nullptr) << name;
        for (const char* d : {"pivot", "entrar", "_entrar", "salir", "_salir", "In1", "In5"})
            EXPECT_NE(t->FindDummy(d), nullptr) << name << " " << d;
        MemDelete(t);
    }
    for (const auto& [file, track] : {std::pair{"DATA\\ANIMACIONES\\PUERTA_DRCHA_0.QLN", "0Dhoja"},
                                      std::pair{"DATA\\ANIMACIONES\\PUERTA_IZQDA_0.QLN", "0Ihoja"}}) {
        ANIMATION* a = LoadQLNAnimation(&world_, file);
        ASSERT_NE(a, nullptr) << file;
        EXPECT_NE(FindAnimationRecord(a, track), nullptr) << file;
        EXPECT_GT(a->frameCount, 1);
    }
}

// The depth image holds the device's values for the geometry: the back wall,
// square to camera A at 500 units, has one depth; the floor's depth grows to the
// horizon as the ray's distance does.
TEST_F(BakedRoomTest, DepthIsTheDepthOfTheKnownGeometry) {
    BLOCK* depth = LoadRLZ("GFX\\RLA\\SALA1.RLZ");
    ASSERT_NE(depth, nullptr);
    ASSERT_EQ(depth->width, 640);
    ASSERT_EQ(depth->height, 480);
    const float nearZ = room_.nearZ, farZ = room_.farZ;
    const auto stored = [&](float distance) {
        return std::lround(65535.0 * farZ / (farZ - nearZ) * (1.0 - nearZ / distance));
    };
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    auto* p = static_cast<const std::uint8_t*>(depth->Lock(&desc));
    ASSERT_NE(p, nullptr);
    const auto at = [&](int x, int y) { return reinterpret_cast<const std::uint16_t*>(p + y * desc.lPitch)[x]; };
    for (const auto& [x, y] : {std::pair{320, 240}, std::pair{320, 120}, std::pair{100, 150}, std::pair{560, 200}})
        EXPECT_NEAR(at(x, y), stored(500.0f), 1) << x << "," << y;
    // Floor rows below the centre, in front of the platform: camera height 100,
    // focal = 320 / tan(30 degrees); the value lies between those of the row's top
    // and bottom edges. Rows nearer the centre see the platform's face at 300.
    EXPECT_NEAR(at(320, 380), stored(300.0f), 1);
    const float focal = 320.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    const auto floorDistance = [&](float y) { return 100.0f * focal / (y - 240.0f); };
    for (const int y : {440, 455, 470}) {
        EXPECT_GE(at(320, y) + 1, stored(floorDistance(static_cast<float>(y) + 1.0f))) << y;
        EXPECT_LE(at(320, y), stored(floorDistance(static_cast<float>(y))) + 1) << y;
    }
    depth->Unlock();

    // The engine reads the same distance back through the camera of the scene model.
    ASSERT_NE(world_.LoadComplex("GFX\\HSC\\SALA.QLN", 0x10081), nullptr);
    CAMERA* a = SceneCamera("A");
    ASSERT_NE(a, nullptr);
    const float saveNear = ViewNear, saveFar = ViewFar;
    ViewNear = nearZ, ViewFar = farZ;
    a->Update();
    MATRIX projection;
    a->GetProjection(projection);
    EXPECT_NEAR(a->GetDepthAt(320, 240, depth), 500.0f, 0.5f);
    VECTOR onWall;
    a->PickPoint(320, 240, onWall, depth);
    EXPECT_NEAR(onWall.z, 300.0f, 0.5f);
    ViewNear = saveNear, ViewFar = saveFar;
    FreeBlock(depth);
}

TEST_F(BakedRoomTest, BackgroundsDecodeAndMasksReadAsPainted) {
    for (const char* name : {"GFX\\FONDOS\\SALA1.JPG", "GFX\\FONDOS\\SALA2.JPG"}) {
        BLOCK* background = LoadJPG(name);
        ASSERT_NE(background, nullptr) << name;
        EXPECT_EQ(background->width, 640);
        EXPECT_EQ(background->height, 480);
        FreeBlock(background);
    }
    // A cell is 10 units; column (x + 200) / 10, row 0 at the largest z (z 200).
    struct Cell {
        int plane;
        float x, z;
        bool walkable;
    };
    const Cell cells[] = {
        {1, 5, -45, true},     // open floor
        {1, -95, -45, false},  // under the pillar
        {1, 5, 145, false},    // the platform is plane 2's
        {2, 5, 145, true},
        {2, 5, -45, false},
    };
    for (const Cell& c : cells) {
        const std::string name = "GFX\\MAPS\\SALA" + std::to_string(c.plane) + ".MAP";
        DWORD* pixels = LoadPCX(name.c_str());
        ASSERT_NE(pixels, nullptr) << name;
        EXPECT_EQ(PcxHeader.xmax - PcxHeader.xmin + 1, 40);
        EXPECT_EQ(PcxHeader.ymax - PcxHeader.ymin + 1, 40);
        const int col = static_cast<int>((c.x + 200) / 10), row = 40 - 1 - static_cast<int>((c.z + 200) / 10);
        const DWORD rgb = pixels[row * 40 + col];
        const bool walkable = (rgb >> 16 & 0xFF) < 61 && (rgb >> 8 & 0xFF) < 61 && (rgb & 0xFF) < 61;
        EXPECT_EQ(walkable, c.walkable) << c.plane << " " << c.x << "," << c.z;
        std::free(pixels);
    }
    // The light map is brightest under the light.
    DWORD* light = LoadPCX("GFX\\MAPS\\SALA1_luz.pcx");
    ASSERT_NE(light, nullptr);
    EXPECT_GT(light[20 * 40 + 20] & 0xFF, light[39 * 40 + 0] & 0xFF);
    std::free(light);
}

}  // namespace

namespace {

// A standing figure of the sample's model: the top of its head (the head's
// box, 20 units across) stands 170 units above its feet.
constexpr float kHeadTop = 170.0f, kHeadHalf = 10.0f;
// The HUD bar over the room: 19 rows across the screen, and the lips under it
// to row 34 at the left (x below 135) and at the right (x from 511).
int HudBottomAt(float x) { return x < 135.0f || x >= 511.0f ? 34 : 19; }

// The sample rooms the players walk in, as the sample folder bakes them.
TEST(SampleRoomCameras, EveryStandingFigureShowsItsHeadBelowTheHudBar) {
    for (const char* name : {"CELDA_A", "PASILLO"}) {
        SCOPED_TRACE(name);
        std::ifstream in(SourceFolder() / "tools/sample-game/rooms" / (std::string(name) + ".room"));
        const room::Room r = Parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        VideoSession session;
        ASSERT_TRUE(session.started());
        ASSERT_EQ(Video3D.Init(), 1);
        PackSet.Add("LOOSE");
        std::string error;
        ASSERT_TRUE(room::BakeRoom(r, [&](const std::string&, const std::string& file, const std::string& bytes) {
            std::string path = file;
            for (char& c : path)
                if (c == '\\') c = '/';
            session.folder().Write(path, bytes);
            return true;
        }, &error)) << error;
        WORLD world;
        world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
        ASSERT_NE(world.LoadComplex((std::string("GFX\\HSC\\") + name + ".QLN").c_str(), 0x10081), nullptr);
        const float saveNear = ViewNear, saveFar = ViewFar;
        ViewNear = r.nearZ, ViewFar = r.farZ;
        // Every walkable cell of every plane, seen through the camera of its sector.
        const room::FloorBox box = room::FloorBoxOf(r);
        int cells = 0, hidden = 0;
        float worst = 1e9f;
        std::string worstAt;
        for (int plane = 1; plane <= r.PlaneCount(); ++plane) {
            const room::Image mask = room::WalkMask(r, plane);
            for (int row = 0; row < mask.height; ++row)
                for (int col = 0; col < mask.width; ++col) {
                    if (mask.pixels[static_cast<std::size_t>(row) * mask.width + col] != 0) continue;
                    const float x = box.x0 + room::kCellSize * (static_cast<float>(col) + 0.5f);
                    const float z = box.z0 + room::kCellSize * (static_cast<float>(mask.height - row) - 0.5f);
                    float y = 0;
                    for (const room::FloorPiece& f : r.floors)
                        if (f.plane == plane && x >= f.x0 && x <= f.x1 && z >= f.z0 && z <= f.z1) y = f.HeightAt(x, z);
                    char letter = 0;
                    for (const room::Sector& s : r.sectors)
                        if (x >= s.x0 && x <= s.x1 && z >= s.z0 && z <= s.z1) letter = s.letter;
                    if (!letter) continue;
                    const char camera[2] = {letter, 0};
                    CAMERA* c = nullptr;
                    for (CAMERA* k = world.cameraHead; k; k = k->next)
                        if (k->name && std::string(k->name) == camera) c = k;
                    ASSERT_NE(c, nullptr) << camera;
                    c->Update();
                    ++cells;
                    // The head's four top corners: the highest on the screen counts.
                    for (const float dx : {-kHeadHalf, kHeadHalf})
                        for (const float dz : {-kHeadHalf, kHeadHalf}) {
                            float sx = 0, sy = 0;
                            c->ProjectXY(VECTOR(x + dx, y + kHeadTop, z + dz), &sx, &sy);
                            if (sx < 0 || sx >= 640) continue;  // off the screen's sides: another camera's
                            const float below = sy - static_cast<float>(HudBottomAt(sx));
                            if (below >= 0) continue;
                            ++hidden;
                            if (below < worst) {
                                worst = below;
                                worstAt = "a figure at " + std::to_string(x) + ", " + std::to_string(z) + " (plane " +
                                          std::to_string(plane) + ") through camera " + letter + ": its head at " +
                                          std::to_string(sx) + ", " + std::to_string(sy);
                            }
                        }
                }
        }
        EXPECT_GT(cells, 100);
        EXPECT_EQ(hidden, 0) << "head corners under the HUD, the worst " << worstAt;
        ViewNear = saveNear, ViewFar = saveFar;
        world.Delete();
        PackSet.Clear();
        ReleaseVideo3D();
    }
}

}  // namespace
