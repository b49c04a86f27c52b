// Loading rooms: the sample rooms load every asset by its name with the
// records their descriptions give, in both load modes; broken rooms fail as
// the room loader says and leave nothing behind in the world.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Lights.h"
#include "Orvane/Video.h"
#include "client/toolkit/LoadJPG.h"
#include "client/world/vectorize.h"
#include "client/world/zone.h"
#include "pcx_writer.h"
#include "platform/byteorder.h"
#include "rla_writer.h"
#include "room_fixture.h"
#include "tools/qln/QlnWriter.h"
#include "tools/roombaker/RoomBaker.h"
#include "tools/roombaker/RoomFiles.h"

namespace {

// The side a door's dummy lies on, from the direction into the room.
int PatternOf(const room::Door& d) {
    // The expected pattern is 2 for 'X', 3 for 'x', 0 for 'Z' and 1 for any other letter, so a
    // letter outside these is compared as 1 instead of being reported here.
    if (d.into == 'X') return 2;
    if (d.into == 'x') return 3;
    return d.into == 'Z' ? 0 : 1;
}

// A test installs a room's files, loads them into a zone, compares the zone with the room's
// description and unloads it. ExpectWorldEmpty belongs after Unload: while the zone lives, its
// scene, cameras and lights are still counted in the world.
class ZoneLoadTest : public RoomTest {
protected:
    // The world holds nothing of a room once its zone is freed.
    void ExpectWorldEmpty(const std::string& what) {
        EXPECT_EQ(world_->complexCount, 0u) << what;
        EXPECT_EQ(world_->cameraCount, 0u) << what;
        EXPECT_EQ(world_->lightCount, 0u) << what;
        // Checked apart from the counts, because a pointer left on a freed camera would not show
        // in them.
        EXPECT_EQ(world_->currentCamera, nullptr) << what;
    }
};

// Two rooms in two load modes make four loads. The expected counts and names come from the parsed
// description, so a change to a sample room needs no change here as long as it keeps cameras A and
// B and has no camera H.
TEST_F(ZoneLoadTest, SampleRoomsLoadEveryAssetAsTheirDescriptionsSay) {
    for (const char* roomName : {"CELDA_A", "PASILLO"}) {
        for (const int mode : {1, 2}) {
            SCOPED_TRACE(std::string(roomName) + " mode " + std::to_string(mode));
            const room::Room r = Install(SampleRoomText(roomName));
            // Both modes have to be set before Load, as they decide whether the images are
            // unpacked during the load (1) or kept packed until their camera is shown (2).
            ImageLoadMode = DepthLoadMode = mode;
            int loaded = 0;
            ZONE* z = Load(roomName, 0, &loaded);
            ASSERT_EQ(loaded, 1);
            // The result alone is not enough: a load can return 1 and still show a box, as the
            // broken room without cameras does.
            EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
            EXPECT_EQ(CurZone, z);
            EXPECT_STREQ(GetCurZoneName(), roomName);
            ASSERT_NE(z->scene, nullptr);
            EXPECT_EQ(z->scene->flags & COMPLEX_ACTIVE, 0u) << "the backgrounds stand for the scene";
            ASSERT_NE(z->floor, nullptr);
            EXPECT_STREQ(z->floor->name, "Suelo");
            EXPECT_GT(z->edgeCount, 3);
            EXPECT_EQ(z->cameraCount, static_cast<int>(r.cameras.size()));
            EXPECT_EQ(z->lightCount, static_cast<int>(r.lights.size()));
            LIGHT* light = z->firstLight;
            for (int k = 0; k < z->lightCount; ++k, light = light->next)
                EXPECT_EQ(light->flags & 1, 0) << "the scene's own lights light nothing";
            EXPECT_EQ(z->planeCount, r.PlaneCount());
            EXPECT_EQ(z->lightMapCount, r.PlaneCount());
            for (int p = 0; p < z->planeCount; ++p) {
                const ZonePlane& plane = z->planes[p];
                ASSERT_NE(plane.pixels, nullptr);
                EXPECT_EQ(plane.bitsPerPixel, 8);
                // The mask has one pixel per cell of the floor box, so its size must equal the
                // box's size counted in cells.
                EXPECT_EQ(plane.width, room::FloorBoxOf(r).width);
                EXPECT_EQ(plane.height, room::FloorBoxOf(r).height);
                // Planes count from 0 but their dummies from 1: plane 0 takes its start from
                // "1ini" and its end from "1fin".
                const std::string d = std::to_string(p + 1);
                for (const room::Dummy& dummy : r.dummies) {
                    // Only heights are compared. A dummy with another name is passed over, so a
                    // plane without its two dummies in the description would go unchecked here.
                    if (dummy.name == d + "ini") {
                        EXPECT_EQ(plane.start.y, dummy.position.y) << dummy.name;
                    }
                    if (dummy.name == d + "fin") {
                        EXPECT_EQ(plane.end.y, dummy.position.y) << dummy.name;
                    }
                }
                EXPECT_EQ(z->lightMaps[p].bitsPerPixel, 32);
            }
            // This stops the test on a mismatch because the loop below uses the zone's door count
            // to index the description's doors.
            ASSERT_EQ(z->doorCount, static_cast<int>(r.doors.size()));
            for (int i = 0; i < z->doorCount; ++i) {
                const ZoneDoor* door = z->doors[i];
                const room::Door& d = r.doors[i];
                ASSERT_NE(door, nullptr);
                // Dummy and sector share one name, "p" and the door's code; the sector is the
                // scene object of that name and the dummy a separate point.
                EXPECT_STREQ(door->dummy->name, ("p" + d.code).c_str());
                EXPECT_STREQ(door->sector->name, ("p" + d.code).c_str());
                EXPECT_EQ(door->style, d.style);
                EXPECT_EQ(door->direction, 0) << "a link to another room";
                EXPECT_EQ(door->pattern, PatternOf(d));
                // The dummy's name begins with a small p and the search uses a capital one, so
                // this also proves that the case of that letter does not matter.
                EXPECT_EQ(z->FindZoneDoorByDummyName(("P" + d.code).c_str()), door);
                EXPECT_EQ(z->FindZoneDoorByComplex(door->model), door);
            }
            for (int c = 0; c < z->cameraCount; ++c) {
                // A camera's images exist in one form at a time: as blocks with no packed copy in
                // mode 1, as packed data with no blocks in mode 2.
                if (mode == 1) {
                    ASSERT_NE(z->background[c], nullptr);
                    ASSERT_NE(z->depthBlock[c], nullptr);
                    EXPECT_EQ(z->background[c]->width, 640);
                    EXPECT_EQ(z->depthBlock[c]->height, 480);
                    EXPECT_EQ(z->packedImage[c], nullptr);
                } else {
                    EXPECT_EQ(z->background[c], nullptr);
                    EXPECT_EQ(z->depthBlock[c], nullptr);
                    EXPECT_NE(z->packedImage[c], nullptr);
                    EXPECT_NE(z->packedDepth[c], nullptr);
                    // The header is already read while the pixels stay packed, so the image's size
                    // is known before it is unpacked.
                    EXPECT_EQ(z->depthHeader[c].width, 640);
                }
            }
            // Camera n is the world camera 'A' + n with the sector of the same name.
            z->SetZoneCamera(1);
            ASSERT_NE(world_->currentCamera, nullptr);
            EXPECT_STREQ(world_->currentCamera->name, "B");
            ASSERT_NE(z->currentSector, nullptr);
            EXPECT_STREQ(z->currentSector->name, "B");
            // Packed images are unpacked the first time their camera is shown, once.
            z->LoadZoneCameraImages();
            ASSERT_NE(z->background[1], nullptr);
            ASSERT_NE(z->depthBlock[1], nullptr);
            // Holds in both modes: in mode 2 the packed copies are gone once the blocks exist, and
            // in mode 1 there were none after the load.
            EXPECT_EQ(z->packedImage[1], nullptr);
            EXPECT_EQ(z->packedDepth[1], nullptr);
            // Keeping the pointer shows that the second call leaves the block in place instead of
            // building another.
            BLOCK* const shown = z->background[1];
            z->LoadZoneCameraImages();
            EXPECT_EQ(z->background[1], shown);
            // Limited to mode 2, since in mode 1 camera A never had a packed image after the load.
            if (mode == 2) {
                EXPECT_NE(z->packedImage[0], nullptr) << "camera A not shown yet";
            }
            // Index 7 is 'A' + 7, the letter H. The sector of the camera shown before must not
            // stay current when the new index has none.
            z->SetZoneCamera(7);
            EXPECT_EQ(z->currentSector, nullptr) << "no camera H";
            Unload();
            ExpectWorldEmpty(roomName);
        }
    }
}

// Loading nothing counts as success. The rest of the test loads one zone in two calls, in both
// orders, and expects the second call to add just what the first left out.
TEST_F(ZoneLoadTest, NothingIsLoadedWithoutANameOrWithEverySkipBit) {
    Install(SampleRoomText("CELDA_A"));
    // 63 sets the six low skip bits and 127 one more, which must make no difference. The empty
    // string stands for a null name, swapped in at the call.
    for (const auto& [name, skip] : {std::pair{"", 0}, std::pair{"CELDA_A", 63}, std::pair{"CELDA_A", 127}}) {
        ZONE zone;
        EXPECT_EQ(zone.LoadZone(*name ? name : nullptr, skip, nullptr, 0), 1) << name << " " << skip;
        EXPECT_EQ(zone.scene, nullptr);
        EXPECT_EQ(world_->complexCount, 0u);
        // The local zone ends with this pass, so the global must be cleared first or it could
        // point to a destroyed object in the next one.
        CurZone = nullptr;
    }
    // Everything but the scene first, then the scene and its cameras' images.
    {
        ZONE* first = Load("CELDA_A", ZONE_SKIP_SCENE | ZONE_SKIP_DOORS);
        // The cameras come with the scene, so skipping the scene leaves none.
        EXPECT_EQ(first->cameraCount, 0);
        EXPECT_EQ(first->LoadZone("CELDA_A", 0, nullptr, 0), 1);
        ASSERT_EQ(first->cameraCount, 2);
        // The second call must also load the images of cameras that the first call did not know
        // about.
        EXPECT_NE(first->background[1], nullptr);
        Unload();
    }
    // The scene alone first, then the rest: nothing is loaded twice.
    ZONE* z = Load("CELDA_A", 62);
    // 62 is 63 without bit 0, the scene's bit: the scene is loaded and the other five bits skip
    // the rest.
    ASSERT_NE(z->scene, nullptr);
    EXPECT_EQ(z->doorCount, 0);
    EXPECT_EQ(z->LoadZone("CELDA_A", 0, nullptr, 0), 1);
    // Loading the scene again would give four cameras here, and three complexes in the next check.
    EXPECT_EQ(world_->cameraCount, 2u);
    EXPECT_EQ(world_->complexCount, 2u) << "the scene and one door";
    EXPECT_EQ(z->doorCount, 1);
}

// One broken room: what is done to the sample room CELDA_A, the load mode, the
// result and the error box (empty for none), and what else must hold.
struct BrokenRoom {
    const char* what;
    // Runs after the whole room is installed and before it is loaded. It gets the fixture to write
    // or remove files, and the room to rebuild the scene from.
    std::function<void(RoomTest&, const room::Room&)> damage;
    int mode;
    int result;
    const char* box;
    // Runs on the zone before it is unloaded; an empty function means there is nothing more to
    // check.
    std::function<void(const ZONE&)> check;
};

// The sample scene with a change.
void WriteScene(RoomTest& t, const room::Room& r, const std::function<void(qln::Model&)>& change) {
    // The model is built anew from the room each time, so changes do not add up between cases. The
    // path is fixed, so the room passed in must be CELDA_A.
    qln::Model m = room::SceneModel(r);
    change(m);
    t.WriteFile("GFX\\HSC\\CELDA_A.QLN", qln::Write(m));
}

using BrokenRoomTest = ZoneLoadTest;

std::string Cut(const std::string& bytes, std::size_t n) { return bytes.substr(0, n); }

// Each case installs the whole room, damages one thing, loads, compares the result and the error
// box, and unloads. The world must be empty after failed loads too.
TEST_F(BrokenRoomTest, BrokenRoomsFailAsTheLoaderSaysAndLeaveNothing) {
    const std::string description = SampleRoomText("CELDA_A");
    const RoomFiles& files = Baked(description);
    const std::string rlz1 = files.at("GFX\\RLA\\CELDA_A1.RLZ"), jpg1 = files.at("GFX\\FONDOS\\CELDA_A1.JPG");
    // These helpers return functions that run later, from the table, so they capture their
    // arguments by value. The captured name pointers are string literals and stay valid.
    const auto remove = [](const char* name) {
        return [name](RoomTest& t, const room::Room&) { t.RemoveFile(name); };
    };
    const auto write = [](const char* name, std::string bytes) {
        return [name, bytes](RoomTest& t, const room::Room&) { t.WriteFile(name, bytes); };
    };
    const auto scene = [](std::function<void(qln::Model&)> change) {
        return [change](RoomTest& t, const room::Room& r) { WriteScene(t, r, change); };
    };
    const auto renameObject = [](const char* from, const char* to) {
        return [from, to](qln::Model& m) {
            for (auto& o : m.objects)
                if (o.name == from) o.name = to;
        };
    };
    const auto dropDummies = [](std::vector<std::string> names) {
        return [names](qln::Model& m) {
            // Names must match exactly: dropping "p1" leaves "_p1" in place, which is why the
            // cases list both.
            std::erase_if(m.dummies, [&](const qln::Dummy& d) {
                return std::find(names.begin(), names.end(), d.name) != names.end();
            });
        };
    };
    // A depth image of the right size whose values come out of an RLA file.
    RlaImage rla;
    rla.width = 640, rla.height = 480;
    rla.depth.assign(640 * 480, 500.0f);
    const std::vector<std::uint8_t> rlaBytes = WriteRla(rla);
    const std::string rlaFile(rlaBytes.begin(), rlaBytes.end());
    std::string wide = rlz1, zeroWide = rlz1;
    // The width is the 32-bit number at byte 16 of the file. Nothing else is changed, so it is the
    // width alone that the loader has to refuse.
    plat::StoreI32(wide.data() + 16, 100000);
    plat::StoreI32(zeroWide.data() + 16, 0);
    PcxOptions huge;
    // The last coordinate is 30000, so the header claims 30001 pixels each way, about 900 million,
    // while the file holds data for 2 x 2.
    huge.xmax = huge.ymax = 30000;
    const std::string hugeMask = WritePcx24(2, 2, {0, 0, 0, 0}, huge);
    // Planes are counted up to the first mask that does not load: without CELDA_A1.MAP the count
    // is 0 although CELDA_A2.MAP is still there.
    const auto planes = [](int n) { return [n](const ZONE& z) { EXPECT_EQ(z.planeCount, n); }; };

    // A missing scene, floor, depth image or background fails the load, and so does a door left
    // without its dummy or sector. Missing cameras, masks, light maps or door models still give 1.
    // In mode 1 an RLA file can replace the RLZ, so the box names the RLA; mode 2 takes only the
    // RLZ and names that. The 36-byte cut keeps the depth header alone, and the 20-byte cut ends
    // inside it, just after the width.
    const BrokenRoom cases[] = {
        {"no scene", remove("GFX\\HSC\\CELDA_A.QLN"), 1, 0, "ERROR CARGANDO ESCENA GFX\\HSC\\CELDA_A.QLN 3D DE LA ZONA", {}},
        {"no floor object", scene(renameObject("Suelo", "Pavimento")), 1, 0, "Error buscando objeto suelo <LoadZone>", {}},
        {"no cameras", scene([](qln::Model& m) { m.cameras.clear(); }), 1, 1,
         "ERROR, zone <CELDA_A> has no cameras <LoadZone>", [](const ZONE& z) { EXPECT_EQ(z.cameraCount, 0); }},
        {"no depth image", remove("GFX\\RLA\\CELDA_A1.RLZ"), 1, 0,
         "Error loading zbuffer (RLZ/RLA) GFX\\RLA\\CELDA_A1.RLA <LoadZone>", {}},
        {"no depth image, kept packed", remove("GFX\\RLA\\CELDA_A1.RLZ"), 2, 0,
         "Error loading zbuffer (RLZ) GFX\\RLA\\CELDA_A1.RLZ <LoadZone>", {}},
        {"no second depth image", remove("GFX\\RLA\\CELDA_A2.RLZ"), 1, 0,
         "Error loading zbuffer (RLZ/RLA) GFX\\RLA\\CELDA_A2.RLA <LoadZone>", {}},
        {"depth image only in RLA", [&](RoomTest& t, const room::Room& r) {
             // The RLZ has to go, or the load would succeed without ever needing the RLA.
             remove("GFX\\RLA\\CELDA_A1.RLZ")(t, r);
             write("GFX\\RLA\\CELDA_A1.RLA", rlaFile)(t, r);
         }, 1, 1, "", [](const ZONE& z) { EXPECT_NE(z.depthBlock[0], nullptr); }},
        {"depth header only", write("GFX\\RLA\\CELDA_A1.RLZ", Cut(rlz1, 36)), 1, 0,
         "Error loading zbuffer (RLZ/RLA) GFX\\RLA\\CELDA_A1.RLA <LoadZone>", {}},
        {"depth header only, packed", write("GFX\\RLA\\CELDA_A1.RLZ", Cut(rlz1, 36)), 2, 0,
         "Error loading zbuffer (RLZ) GFX\\RLA\\CELDA_A1.RLZ <LoadZone>", {}},
        {"depth file shorter than its header", write("GFX\\RLA\\CELDA_A1.RLZ", Cut(rlz1, 20)), 2, 0,
         "Error loading zbuffer (RLZ) GFX\\RLA\\CELDA_A1.RLZ <LoadZone>", {}},
        {"depth stream cut short", write("GFX\\RLA\\CELDA_A1.RLZ", Cut(rlz1, rlz1.size() / 2)), 1, 0,
         "Error loading zbuffer (RLZ/RLA) GFX\\RLA\\CELDA_A1.RLA <LoadZone>", {}},
        {"depth 100000 wide", write("GFX\\RLA\\CELDA_A1.RLZ", wide), 2, 0,
         "Error loading zbuffer (RLZ) GFX\\RLA\\CELDA_A1.RLZ <LoadZone>", {}},
        {"depth 0 wide", write("GFX\\RLA\\CELDA_A1.RLZ", zeroWide), 1, 0,
         "Error loading zbuffer (RLZ/RLA) GFX\\RLA\\CELDA_A1.RLA <LoadZone>", {}},
        {"no background", remove("GFX\\FONDOS\\CELDA_A2.JPG"), 1, 0,
         "Error loading image (JPG/PCX) GFX\\FONDOS\\CELDA_A2.JPG <LoadZone>", {}},
        {"no background, kept packed", remove("GFX\\FONDOS\\CELDA_A2.JPG"), 2, 0,
         "Error loading image (JPG) GFX\\FONDOS\\CELDA_A2.JPG <LoadZone>", {}},
        {"background cut short", write("GFX\\FONDOS\\CELDA_A1.JPG", Cut(jpg1, jpg1.size() / 2)), 1, 0,
         "Error loading image (JPG/PCX) GFX\\FONDOS\\CELDA_A1.JPG <LoadZone>", {}},
        {"background only in PCX", [&](RoomTest& t, const room::Room& r) {
             remove("GFX\\FONDOS\\CELDA_A1.JPG")(t, r);
             // The substitute picture lies in the game folder itself, not beside the JPG files.
             write("CELDA_A1.PCX", WritePcx24(640, 480, std::vector<std::uint32_t>(640 * 480, 0x808080)))(t, r);
         }, 1, 1, "", [](const ZONE& z) { EXPECT_EQ(z.background[0]->width, 640); }},
        {"no second walk mask", remove("GFX\\MAPS\\CELDA_A2.MAP"), 1, 1, "", planes(1)},
        {"no walk mask", remove("GFX\\MAPS\\CELDA_A1.MAP"), 1, 1, "", planes(0)},
        {"walk mask of 30001 x 30001", write("GFX\\MAPS\\CELDA_A1.MAP", hugeMask), 1, 1, "", planes(0)},
        {"no light map", remove("GFX\\MAPS\\CELDA_A1_luz.pcx"), 1, 1, "",
         [](const ZONE& z) { EXPECT_EQ(z.lightMapCount, 1); EXPECT_EQ(z.lightMaps[0].pixels, nullptr); }},
        {"no door model", remove("GFX\\HSCPUERTAS\\CELDA_Apuerta1.QLN"), 1, 1, "",
         [](const ZONE& z) { EXPECT_EQ(z.doorCount, 0); }},
        {"door without a sector", scene(renameObject("p1", "q1")), 1, 0,
         "\nError: No sector could be associated to door CELDA_Apuerta1", {}},
        {"door nearest another p dummy", scene(dropDummies({"p1", "_p1"})), 1, 0,
         "\nError: No sector could be associated to door CELDA_Apuerta1", {}},
        {"door without a dummy", scene(dropDummies({"p1", "_p1", "personaje"})), 1, 0,
         "\nError: No dummy could be associated to door CELDA_Apuerta1", {}},
    };
    for (const BrokenRoom& c : cases) {
        SCOPED_TRACE(c.what);
        // Install puts back the files that the previous case removed or changed, so the damage has
        // to come after it.
        const room::Room r = Install(description);
        c.damage(*this, r);
        ImageLoadMode = DepthLoadMode = c.mode;
        // Starts at a value that is neither result, so a load that never sets it is noticed.
        int loaded = -1;
        ZONE* z = Load("CELDA_A", 0, &loaded);
        EXPECT_EQ(loaded, c.result);
        const std::vector<std::string> boxes = TakeErrorBoxes();
        if (*c.box) {
            // Stops the case here, since the next line reads the first box.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], c.box);
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{});
        }
        // Has to run before Unload, which frees the zone.
        if (c.check) c.check(*z);
        Unload();
        ExpectWorldEmpty(c.what);
        // The next case starts from the whole room again.
        for (const char* name : {"GFX\\RLA\\CELDA_A1.RLA", "CELDA_A1.PCX"}) RemoveFile(name);
    }
}

// Refused are path separators, a space, a dot, a letter outside ASCII and a name longer than 32
// characters. Each refusal shows one box and leaves the zone's name null.
TEST_F(ZoneLoadTest, ARoomNameIsANameInsideTheGameFolder) {
    Install(SampleRoomText("CELDA_A"));
    for (const char* name : {"..\\CELDA_A", "CELDA A", "GFX\\HSC\\CELDA_A", "CELDA_A.QLN",
                             "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "CELDA_\xC1"}) {
        int loaded = -1;
        ZONE* z = Load(name, 0, &loaded);
        EXPECT_EQ(loaded, 0) << name;
        EXPECT_EQ(z->name, nullptr) << name;
        EXPECT_EQ(TakeErrorBoxes().size(), 1u) << name;
        Unload();
    }
    // Asks the name check directly, because no room with the 32-character name is installed.
    EXPECT_TRUE(IsValidZoneName("CELDA_A"));
    EXPECT_TRUE(IsValidZoneName("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")) << "32 characters";
}

TEST_F(ZoneLoadTest, OverlayPatchesAreParsedFromTheirNames) {
    Install(SampleRoomText("CELDA_A"));
    const std::string picture = WritePcx24(4, 2, std::vector<std::uint32_t>(8, 0xFF0000));
    // A name gives the room and camera number, a label, a kind letter and two coordinates. Of
    // these seven, three belong to camera 1 and one to camera 2. The others are dropped for a
    // missing coordinate, a coordinate that is not a number, and one of 99999.
    for (const char* name : {"CELDA_A1_pn_x_10_20.pcx", "CELDA_A1_ps_X_630_470.pcx", "CELDA_A1_pe_x_10.pcx",
                             "CELDA_A1_po_x_a_1.pcx", "CELDA_A1_pLabel_x_0_0.pcx", "CELDA_A2_pn_x_1_2.pcx",
                             "CELDA_A1_pn_x_99999_0.pcx"})
        WriteFile(std::string("GFX\\PARCHES\\") + name, picture);
    ZONE* z = Load("CELDA_A");
    struct Expected {
        const char* name;
        int x, y;
    };
    // Pushed at the head: the list holds the patches in the reverse of the order found.
    std::vector<Expected> got;
    ASSERT_NE(z->patches, nullptr);
    // Lists are indexed from 0, so camera 1 of the file names is list 0.
    for (ZonePatch* p = z->patches[0]; p; p = p->next) {
        // The kind is stored as a capital, whichever case the file name uses.
        EXPECT_EQ(p->kind, 'X') << p->name;
        ASSERT_NE(p->image, nullptr) << p->name;
        EXPECT_EQ(p->image->width, 4);
        // Only the pointer to the name is kept, so the entries are good while the zone stays
        // loaded.
        got.push_back({p->name, p->x, p->y});
    }
    ASSERT_EQ(got.size(), 3u);
    // Sorting frees the checks from the order in which the files are found. The names become
    // strings because comparing the pointers would compare addresses. Capitals sort first, so
    // "pLabel" comes before "pn".
    std::sort(got.begin(), got.end(), [](const Expected& a, const Expected& b) { return std::string(a.name) < b.name; });
    EXPECT_STREQ(got[0].name, "pLabel");
    EXPECT_STREQ(got[1].name, "pn");
    EXPECT_EQ(got[1].x, 10);
    EXPECT_EQ(got[1].y, 20);
    EXPECT_STREQ(got[2].name, "ps");
    EXPECT_EQ(got[2].x, 630);
    EXPECT_EQ(got[2].y, 470);
    ASSERT_NE(z->patches[1], nullptr);
    EXPECT_EQ(z->patches[1]->next, nullptr);
}

TEST(ZoneHelpers, CapitalizeFirstLetterChangesOnlyALowerCaseFirstLetter) {
    // In code page 1252 an accented capital lies 0x20 below its small letter: 0xE1 becomes 0xC1.
    // Two codes in that range must stay as they are: 0xF7 is no letter, and the capital of 0xFF is
    // not at 0xDF. '{' and '@' sit just outside the ASCII letters and catch a range that is one
    // too wide.
    const std::pair<const char*, const char*> cases[] = {
        {"ana", "Ana"}, {"Ana", "Ana"}, {"", ""}, {"zoe", "Zoe"},
        {"{x", "{x"}, {"1ana", "1ana"}, {"9", "9"}, {"_x", "_x"}, {"@b", "@b"},  // not letters: unchanged
        {"\xE1ngel", "\xC1ngel"}, {"\xF1u", "\xD1u"}, {"\xFE", "\xDE"},       // code page 1252 letters
        {"\xF7x", "\xF7x"}, {"\xFFx", "\xFFx"}, {"\xC1x", "\xC1x"},           // the division sign, and others
    };
    for (const auto& [in, out] : cases) EXPECT_STREQ(CapitalizeFirstLetter(in), out) << in;
    EXPECT_EQ(CapitalizeFirstLetter(nullptr), nullptr);
    const std::string longText(1000, 'a');
    // 1000 letters come back as 255, the capital and 254 more, which fill 256 bytes with the
    // closing zero.
    EXPECT_EQ(std::string(CapitalizeFirstLetter(longText.c_str())), "A" + std::string(254, 'a')) << "cut to fit";
}

TEST(ZoneHelpers, OuterEdgesAreThoseOfOneTriangle) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> faces;
        std::vector<std::pair<int, int>> edges;
    };
    // In the second case edge 0-2 belongs to both triangles and drops out, leaving the four sides
    // of the square. In the tetrahedron each of the six edges belongs to two faces, so none is
    // left.
    const Case cases[] = {
        {"one triangle", {{0, 1, 2}}, {{0, 1}, {1, 2}, {2, 0}}},
        {"two sharing an edge", {{0, 1, 2}, {0, 2, 3}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        {"a closed tetrahedron", {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}}, {}},
    };
    for (const Case& c : cases) {
        OBJECT o;
        ASSERT_EQ(o.Alloc(4, 4), 1);
        // The four vertices are the corners of a unit square: 0 at (0, 0), 1 at (1, 0), 2 at (0,
        // 1) and 3 at (1, 1) in x and z. The tetrahedron is therefore flat, which does not matter,
        // as edges are matched by vertex.
        for (int v = 0; v < 4; ++v) o.AddVertex(static_cast<float>(v & 1), 0, static_cast<float>(v >> 1));
        for (const auto& f : c.faces) o.AddFace(f[0], f[1], f[2]);
        std::int32_t count = -1;
        ZoneEdge* edges = GenerateEdgesMap(&o, &count);
        // With no outer edges the result is still an array, with a count of 0; a null result
        // belongs to a null object.
        ASSERT_NE(edges, nullptr) << c.what;
        ASSERT_EQ(count, static_cast<int>(c.edges.size())) << c.what;
        for (int e = 0; e < count; ++e) {
            // An edge points into the object's own vertices, so it is valid only while the object
            // lives. Order and direction follow the faces.
            EXPECT_EQ(edges[e].first, &o.vertices[c.edges[e].first]) << c.what << " " << e;
            EXPECT_EQ(edges[e].second, &o.vertices[c.edges[e].second]) << c.what << " " << e;
        }
        // The array belongs to the caller.
        delete[] edges;
    }
    std::int32_t count = -1;
    EXPECT_EQ(GenerateEdgesMap(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(ZoneHelpers, QualityLevelsSetTheDepthMeshParameters) {
    const struct {
        int level, grid, budget;
        float degrees;
    } levels[] = {{1, 4, 21835, 20}, {2, 5, 15000, 25}, {3, 6, 10000, 30}, {4, 7, 8000, 35},
                  {5, 8, 6000, 40},  {6, 9, 4000, 40},  {7, 10, 2000, 40}};
    for (const auto& l : levels) {
        SetVectorizeQuality(l.level);
        EXPECT_EQ(VectorizeQuality, l.level);
        EXPECT_EQ(VectorizeGridX, l.grid);
        EXPECT_EQ(VectorizeGridY, l.grid);
        EXPECT_EQ(VectorizeBudget, l.budget);
        // The table is in degrees and the parameter in radians: level 1's 20 degrees are about
        // 0.349.
        EXPECT_NEAR(VectorizeAngle, l.degrees * 3.14159265f / 180.0f, 1e-6f);
        EXPECT_EQ(VectorizeDistance, 100.0f);
    }
    // A level outside 1 to 7 becomes 7, even from below: 0 and -1 do not go to the nearest level,
    // 1.
    for (const int level : {0, 8, -1}) {
        SetVectorizeQuality(level);
        EXPECT_EQ(VectorizeQuality, 7) << level;
    }
    // The parameters are globals, so this leaves level 1 for tests that run later in the same
    // process, not the 7 set by the loop.
    SetVectorizeQuality(1);
}

}  // namespace
