// The sample game folder as tools/sample-game/make.sh builds it: the kernel
// reads its language texts, console words, settings, macros and start-up sounds;
// the baked rooms' images load from the packs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "KVDLibrary/KVD.h"
#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Ident.h"
#include "Orvane/Object.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/World.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "client/windows/GameSound.h"
#include "client/kernel/config.h"
#include "client/minigames/MiniGames.h"
#include "client/services/kernelvornhal.h"
#include "client/services/textfile.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkInterface.h"
#include "client/toolkit/LoadJPG.h"
#include "client/windows/TextWindows.h"
#include "client/world/fx.h"
#include "client/world/rat.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "tools/roombaker/RoomDescription.h"
#include "block_pixels.h"
#include "game_folder.h"
#include "room_content.h"
#include "video_session.h"

namespace {

class SampleFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tests = std::getenv("BRENMOOR_TEST_DATA");
        ASSERT_NE(tests, nullptr);
        const std::filesystem::path script = std::filesystem::path(tests).parent_path() / "tools/sample-game/make.sh";
        // The test program lies in <build>/tests.
        const std::filesystem::path build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
        folder_.emplace();
        const std::string command = "SAMPLE_STAGE='" + (folder_->game() / "stage").string() + "' bash '" +
                                    script.string() + "' '" + build.string() + "' '" + folder_->game().string() +
                                    "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void TearDown() override {
        ShutdownGameSound();
        PackSet.Clear();
        LanMessages.clear();
        for (std::string& m : FKeyMacros) m.clear();
        folder_.reset();
    }
    std::optional<TempGameFolder> folder_;
};

TEST_F(SampleFolderTest, TheKernelReadsEveryTextFileOfTheSampleFolder) {
    ASSERT_EQ(PackSet.Add("LANGUAGES"), 1);
    ASSERT_EQ(PackSet.Add("SONIDO"), 1);
    LoadLanguage();
    EXPECT_STREQ(GetText(13), "Cargando...");
    EXPECT_STREQ(GetText(14), "No se encuentra el archivo %s");
    EXPECT_STREQ(GetText(1044), "S\xED") << "Windows-1252 bytes";

    EXPECT_EQ(CountTextLines("DATA\\CONFIG\\LANGUAGES\\ES_Lan_Console.txt"), 87);
    EXPECT_GT(CountTextLines("DATA\\CONFIG\\autoexec.txt"), 0);
    EXPECT_EQ(ReadIniInt("3DFlags", "HIGH_LIMIT_2", true), 1500) << "Default.INI";
    LoadAcceleratorKeys();
    EXPECT_EQ(FKeyMacros[1], "\xA1Hola a todos!");

    // The sample's settings switch effects on: the start-up sounds are in the SONIDO pack.
    ReadAllSettings();
    EXPECT_EQ(FX, 1);
    EXPECT_EQ(SoundLibraryStarted, 1);
    for (SAMPLE* s : TypingSamples) EXPECT_NE(s, nullptr);
    EXPECT_NE(BellSample, nullptr);
    LoadInterfaceSounds();
    for (int set = 0; set < kCombatSoundSets; ++set) EXPECT_EQ(CombatSounds[set].count, 2) << set;
    Musica = FX = Ambiente = 1;
}

// The vendors' phrases, word-coded from their source by the sample's tool.
// The saved games' folders ship with the game (the game makes none): every
// mini-game's slots can be written there.
TEST_F(SampleFolderTest, EveryMiniGameHasItsSavedGamesFolder) {
    const BYTE block[4] = {1, 2, 3, 4};
    for (BYTE kind = 1; kind <= 4; ++kind) {
        std::string folder = MiniGameSaveFolder(kind);
        std::replace(folder.begin(), folder.end(), '\\', '/');
        EXPECT_TRUE(std::filesystem::is_directory(folder_->game() / folder)) << folder;
        char slot[64];
        ASSERT_TRUE(MiniGameSavePath(kind, 7, slot, sizeof slot));
        EXPECT_TRUE(WriteMiniGameSave(slot, "prueba", block, sizeof block)) << slot;
    }
}

TEST_F(SampleFolderTest, TheSuppliesTextsReadBackFromTheirSource) {
    SuppliesTexts = LoadSuppliesTexts("DATA\\CONFIG\\LANGUAGES\\ES_Supplies.Dat");
    ASSERT_EQ(SuppliesTextCount, 5u);
    EXPECT_STREQ(GetSupplyText(0), "Buenas, forastero. \xBFQu\xE9 te llevas?") << "Windows-1252 bytes";
    EXPECT_STREQ(GetSupplyText(1), "El cofre cruje al abrirse.");
    // The notice board's quest, its thanks, and the anvil's phrase.
    EXPECT_STREQ(GetSupplyText(3), "Gracias: toma esta bolsa por las molestias.");
    EXPECT_STREQ(GetSupplyText(4), "El yunque est\xE1 caliente: pon lo que quieras mezclar.");
    FreeSuppliesTexts();
}

// The books file, written from its source by the sample's tool: every book
// object of the stand-in catalogue names a book it holds.
TEST_F(SampleFolderTest, EveryBookOfTheCatalogueIsInTheBooksFile) {
    FILE* file = GameFileOpen("DATA\\CONFIG\\LANGUAGES\\ES_Books.Dat", "rb");
    ASSERT_NE(file, nullptr);
    std::string bytes;
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<char>(c));
    std::fclose(file);
    int books = 0;
    for (const StandInObjectType& t : SampleObjectCatalogue()) {
        if (t.objectClass != standin_object::kBook) continue;
        ++books;
        ASSERT_GT(t.modifier, 0) << t.name << ": a book without its text ends the game";
        std::vector<std::string> lines;
        EXPECT_EQ(ReadBookLines(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                static_cast<unsigned>(t.modifier), lines),
                  BookRead::Ok)
            << t.name;
        EXPECT_GT(lines.size(), 1u) << t.name;
    }
    EXPECT_GT(books, 0);
}

// Two rooms joined by a door, two cameras and two planes each, and the z-buffer
// system's start-up image, all in the GFX pack; the door styles' animations in DATA.
TEST_F(SampleFolderTest, TheBakedRoomsLoadFromThePacks) {
    VideoSession video;  // in a folder of its own, which gets the two packs
    ASSERT_TRUE(video.started());
    ASSERT_EQ(Video3D.Init(), 1);  // depth blocks take the device's Z-buffer format
    for (const char* pack : {"GFX", "DATA"}) {
        const std::string file = std::string(pack) + ".PAK";
        std::filesystem::copy_file(folder_->game() / file, video.folder().game() / file);
        ASSERT_EQ(PackSet.Add(pack), 1) << pack;
    }
    const auto inPacks = [](const std::string& name) {
        PFSTREAM* s = PackSet.Open(name.c_str(), "rb");
        if (s) PFClose(s);
        return s != nullptr;
    };
    for (const std::string room : {"CELDA_A", "PASILLO"}) {
        for (int n = 1; n <= 2; ++n) {
            const std::string number = room + std::to_string(n);
            BLOCK* background = LoadJPG(("GFX\\FONDOS\\" + number + ".JPG").c_str());
            BLOCK* depth = LoadRLZ(("GFX\\RLA\\" + number + ".RLZ").c_str());
            ASSERT_NE(background, nullptr) << number;
            ASSERT_NE(depth, nullptr) << number;
            EXPECT_EQ(background->width, 640);
            EXPECT_GE(depth->width, 640);
            EXPECT_GE(depth->height, 480);
            FreeBlock(background);
            FreeBlock(depth);
            EXPECT_TRUE(inPacks("GFX\\MAPS\\" + number + ".MAP")) << number;
            EXPECT_TRUE(inPacks("GFX\\MAPS\\" + number + "_luz.pcx")) << number;
        }
        EXPECT_FALSE(inPacks("GFX\\MAPS\\" + room + "3.MAP")) << room;
        EXPECT_TRUE(inPacks("GFX\\HSC\\" + room + ".QLN")) << room;
        EXPECT_TRUE(inPacks("GFX\\HSCPUERTAS\\" + room + "puerta1.QLN")) << room;
    }
    for (const char* name : {"GFX\\RLA\\CELDA_A1.RLZ", "GFX\\HSCPUERTAS\\plantilla_pn_0.QLN",
                             "GFX\\HSCPUERTAS\\plantilla_ps_0.QLN", "DATA\\ANIMACIONES\\PUERTA_IZQDA_0.QLN",
                             "DATA\\ANIMACIONES\\PUERTA_DRCHA_0.QLN"})
        EXPECT_TRUE(inPacks(name)) << name;
    ReleaseVideo3D();
}

// Every room box of the sample content that draws no animation of its own
// lies over the furniture of its name (the room description's boxes "name"
// and "name_..."), as the box's camera shows it: its outline, a little inside
// each point, picks the furniture through the baked depth, and every corner
// of the furniture falls inside the outline.
TEST_F(SampleFolderTest, EachRoomBoxLiesOverTheFurnitureOfItsName) {
    VideoSession video;
    ASSERT_TRUE(video.started());
    ASSERT_EQ(Video3D.Init(), 1);
    std::filesystem::copy_file(folder_->game() / "GFX.PAK", video.folder().game() / "GFX.PAK");
    ASSERT_EQ(PackSet.Add("GFX"), 1);
    const char* tests = std::getenv("BRENMOOR_TEST_DATA");
    ASSERT_NE(tests, nullptr);
    const StandInContent content = SampleRoomContent();
    const std::map<DWORD, std::string> kRooms = {{1, "CELDA_A"}, {2, "PASILLO"}};
    int checked = 0;
    for (const StandInRoomContent& roomContent : content.rooms) {
        const std::string name = kRooms.at(roomContent.mapId);
        std::ifstream file(std::filesystem::path(tests).parent_path() / "tools/sample-game/rooms" / (name + ".room"));
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        room::Room description;
        std::string error;
        ASSERT_TRUE(room::ParseRoom(text, &description, &error)) << error;
        WORLD world;
        world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
        ASSERT_NE(world.LoadComplex(("GFX\\HSC\\" + name + ".QLN").c_str(), 0x10081), nullptr) << name;
        const float saveNear = ViewNear, saveFar = ViewFar;
        ViewNear = description.nearZ, ViewFar = description.farZ;
        for (std::size_t c = 0; c < roomContent.cameras.size(); ++c) {
            CAMERA* camera = nullptr;
            const std::string letter(1, static_cast<char>('A' + c));
            for (CAMERA* k = world.cameraHead; k; k = k->next)
                if (k->name && letter == k->name) camera = k;
            ASSERT_NE(camera, nullptr) << name << " " << letter;
            camera->Update();
            MATRIX projection;
            camera->GetProjection(projection);
            BLOCK* depth = LoadRLZ(("GFX\\RLA\\" + name + std::to_string(c + 1) + ".RLZ").c_str());
            ASSERT_NE(depth, nullptr);
            for (const StandInBox& box : roomContent.cameras[c]) {
                if (box.anim) continue;
                SCOPED_TRACE(name + " camera " + letter + " box " + box.name);
                std::vector<const room::Box*> furniture;
                for (const room::Box& b : description.boxes)
                    if (b.name == box.name || b.name.rfind(box.name + "_", 0) == 0) furniture.push_back(&b);
                ASSERT_FALSE(furniture.empty()) << "no furniture of that name";
                ASSERT_GE(box.outline.size(), 3u) << "no outline";
                const auto onFurniture = [&](const VECTOR& p) {
                    for (const room::Box* b : furniture)
                        if (p.x >= b->lo.x - 2 && p.x <= b->hi.x + 2 && p.y >= b->lo.y - 2 && p.y <= b->hi.y + 2 &&
                            p.z >= b->lo.z - 2 && p.z <= b->hi.z + 2)
                            return true;
                    return false;
                };
                float cx = 0, cy = 0;
                for (const StandInPoint& p : box.outline) cx += p.x, cy += p.y;
                cx /= static_cast<float>(box.outline.size());
                cy /= static_cast<float>(box.outline.size());
                std::vector<StandInPoint> probes = {{cx, cy}};
                for (const StandInPoint& p : box.outline) {
                    const float dx = cx - p.x, dy = cy - p.y, d = std::hypot(dx, dy);
                    probes.push_back({p.x + 4 * dx / d, p.y + 4 * dy / d});
                }
                for (const StandInPoint& p : probes) {
                    VECTOR at;
                    camera->PickPoint(p.x, p.y, at, depth);
                    EXPECT_TRUE(onFurniture(at)) << "the point " << p.x << "," << p.y << " shows " << at.x << " "
                                                 << at.y << " " << at.z;
                }
                // Inside the outline, or within 3 pixels of its edge.
                const auto covered = [&](float x, float y) {
                    bool inside = false;
                    float nearest = 1e9f;
                    for (std::size_t i = 0, j = box.outline.size() - 1; i < box.outline.size(); j = i++) {
                        const StandInPoint& a = box.outline[i];
                        const StandInPoint& b = box.outline[j];
                        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
                        const float ex = b.x - a.x, ey = b.y - a.y;
                        const float t = std::clamp(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
                        nearest = std::min(nearest, std::hypot(a.x + t * ex - x, a.y + t * ey - y));
                    }
                    return inside || nearest <= 3.0f;
                };
                for (const room::Box* b : furniture)
                    for (int k = 0; k < 8; ++k) {
                        const VECTOR corner{k & 1 ? b->hi.x : b->lo.x, k & 2 ? b->hi.y : b->lo.y,
                                            k & 4 ? b->hi.z : b->lo.z};
                        float x = 0, y = 0;
                        camera->ProjectXY(corner, &x, &y);
                        EXPECT_TRUE(covered(x, y)) << b->name << " corner " << k << " at " << x << "," << y;
                    }
                ++checked;
            }
            FreeBlock(depth);
        }
        ViewNear = saveNear, ViewFar = saveFar;
        world.Delete();
        MemDelete(world.materialLibrary);
        world.materialLibrary = nullptr;
        ActiveWorld = nullptr;
    }
    EXPECT_EQ(checked, 4) << "TAQUILLA, cofre, yunque, tablon";
    ReleaseVideo3D();
}

// The effect models load through the GFX pack; the pick-up template's first
// stand dummy lies 50 units from the object's; the textures and icons are there.
TEST_F(SampleFolderTest, TheEffectArtLoadsFromTheGfxPack) {
    ASSERT_EQ(PackSet.Add("GFX"), 1);
    WORLD world;
    world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
    for (const char* name : {"MARCAS", "CLICK", "FIGHT", "ARROW", "ESTRELLA", "SANGRE1", "SANGRE4"}) {
        Fx* fx = MemNew<Fx>("test", __LINE__);
        EXPECT_EQ(fx->AttachModelByName((std::string("GFX\\FX\\") + name + ".QLN").c_str()), 1) << name;
    }
    EXPECT_EQ(FxList.count, 7);
    FreeAllFx();
    COMPLEX* octagon = world.LoadComplex("GFX\\HSC\\OCTOGONO.QLN", 0);
    ASSERT_NE(octagon, nullptr);
    EXPECT_EQ(octagon->objectCount, 1);
    COMPLEX* pickup = world.LoadComplex("GFX\\HSC\\PlantillaCoger.QLN", 0x80);
    ASSERT_NE(pickup, nullptr);
    ASSERT_NE(pickup->FindDummy("objetini"), nullptr);
    ASSERT_NE(pickup->FindDummy("objetdestino1"), nullptr);
    EXPECT_EQ(pickup->FindDummy("objetdestino5"), nullptr);
    const VECTOR at = *pickup->GetDummyPosition("objetini"), stand = *pickup->GetDummyPosition("objetdestino1");
    EXPECT_NEAR(std::hypot(stand.x - at.x, stand.z - at.z), 50, 1e-3);
    for (const char* name : {"GFX\\TEXTURAS\\GOTASANGRE.TGA", "GFX\\FX\\COMIDA.BMP", "GFX\\FX\\DESCONECTAR.BMP"}) {
        PFSTREAM* s = PackSet.Open(name, "rb");
        EXPECT_NE(s, nullptr) << name;
        if (s) PFClose(s);
    }
    world.Delete();
    MemDelete(world.materialLibrary);
    world.materialLibrary = nullptr;
    ActiveWorld = nullptr;
}

// Every object type the stand-in game server sends has its picture, and the
// amount window and the skill bars are there: a missing one ends the game.
TEST_F(SampleFolderTest, TheObjectPicturesAndTheAmountWindowAreInTheDataPack) {
    ASSERT_EQ(PackSet.Add("DATA"), 1);
    std::vector<std::string> names = {"DATA\\VENTANAS\\TRUEQUE\\VENTANA_DINERO.PCX", "DATA\\NUEVO\\barritavacia.pcx",
                                      "DATA\\VENTANAS\\COMBATE\\LEVEL\\barrita.pcx"};
    for (int i = 1; i <= 3; ++i) names.push_back("DATA\\VENTANAS\\COMBATE\\LEVEL\\derecha_" + std::to_string(i) + ".pcx");
    for (const StandInObjectType& t : SampleObjectCatalogue()) names.push_back("DATA\\OBJETOS\\" + t.graphic + ".PCX");
    for (const std::string& name : names) {
        PFSTREAM* s = PackSet.Open(name.c_str(), "rb");
        EXPECT_NE(s, nullptr) << name;
        if (s) PFClose(s);
    }
}

// The food pictures show what they are: the rye bread a warm brown loaf,
// wider than high; a flask has a neck narrower than half its belly.
TEST_F(SampleFolderTest, TheBreadIsALoafAndThePotionsAreFlasks) {
    VideoSession video;
    ASSERT_TRUE(video.started());
    std::filesystem::copy_file(folder_->game() / "DATA.PAK", video.folder().game() / "DATA.PAK");
    ASSERT_EQ(PackSet.Add("DATA"), 1);
    const struct {
        const char* graphic;
        bool loaf;
    } cases[] = {{"pan", true}, {"pocion_salud", false}, {"antidoto", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.graphic);
        BLOCK* picture = LoadBlock(("DATA\\OBJETOS\\" + std::string(c.graphic) + ".PCX").c_str(), 16);
        ASSERT_NE(picture, nullptr);
        const int w = picture->width, h = picture->height;
        const std::vector<std::uint16_t> pixels = BlockPixels(picture);
        FreeBlock(picture);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w * h));
        const std::uint16_t key = 0xF81F;  // magenta in 5:6:5
        int top = h, bottom = -1, left = w, right = -1, widest = 0;
        long r = 0, b = 0, n = 0;
        std::vector<int> rowWidth(h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint16_t p = pixels[y * w + x];
                if (p == key) continue;
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
                ++rowWidth[y];
                r += (p >> 11) * 255 / 31, b += (p & 31) * 255 / 31, ++n;
            }
        ASSERT_GT(n, 0);
        for (int y = 0; y < h; ++y) widest = std::max(widest, rowWidth[y]);
        if (c.loaf) {
            EXPECT_GT(right - left, bottom - top) << "a loaf lies wider than it is high";
            EXPECT_GT(r / n, b / n + 60) << "a loaf is warm brown, not a tint of blue";
        } else {
            EXPECT_LT(rowWidth[top + 1] * 2, widest) << "a flask's neck is narrower than half its belly";
        }
    }
}

// The equipment panel's slot frame (window icon 20, in its three states)
// frames the slot and lets the worn object show through: the panel draws the
// object into its own picture under the slot's control, at the control's top
// left, so the frame's inside is the colour key.
TEST_F(SampleFolderTest, TheEquipmentSlotFrameShowsTheWornObjectThrough) {
    VideoSession video;
    ASSERT_TRUE(video.started());
    std::filesystem::copy_file(folder_->game() / "DATA.PAK", video.folder().game() / "DATA.PAK");
    ASSERT_EQ(PackSet.Add("DATA"), 1);
    for (const char* name : {"newequipslot", "newequipslot_ilu", "newequipslot_pres"}) {
        SCOPED_TRACE(name);
        BLOCK* frame = LoadBlock(("data\\nuevo\\" + std::string(name) + ".pcx").c_str(), 16);
        ASSERT_NE(frame, nullptr);
        const int w = frame->width, h = frame->height;
        const std::vector<std::uint16_t> pixels = BlockPixels(frame);
        FreeBlock(frame);
        ASSERT_GE(w, 32);
        ASSERT_GE(h, 32);
        int key = 0, inside = 0, edge = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool isKey = pixels[y * w + x] == 0xF81F;
                if (x >= 5 && y >= 5 && x < w - 5 && y < h - 5) inside++, key += isKey;
                else if (x == 1 || y == 1) edge += !isKey;
            }
        EXPECT_EQ(key, inside) << "the slot's inside hides the worn object";
        EXPECT_GE(edge, w + h - 4) << "no frame around the slot";
    }
}

// The agenda window's pictures, under the names the window asks for (a
// missing one ends the game).
TEST_F(SampleFolderTest, TheAgendaPicturesAreInTheDataPack) {
    ASSERT_EQ(PackSet.Add("DATA"), 1);
    for (const char* name : {"data\\Ventanas\\Agenda\\check.pcx", "data\\ventanas\\Agenda\\agenda_fondo.pcx",
                             "data\\ventanas\\Agenda\\parche_eventos.pcx", "data\\ventanas\\agenda\\ok.pcx"}) {
        PFSTREAM* s = PackSet.Open(name, "rb");
        EXPECT_NE(s, nullptr) << name;
        if (s) PFClose(s);
    }
}

// A rat's model and its run, asked for by the bare name, come from the DATA
// pack through the search path the game's start sets; the run's displacement
// carries the rat forward (towards -z) once the animation's root motion is made.
TEST_F(SampleFolderTest, TheRatAndItsRunLoadFromTheDataPack) {
    ASSERT_EQ(PackSet.Add("DATA"), 1);
    const bool added = !SearchPath.Contains("DATA\\BOTS\\");
    if (added) SearchPath.Add("DATA\\BOTS\\");
    WORLD world;
    world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
    ActiveWorld = &world;
    plat::SetTestClock(1000);
    GetTimer();
    ASSERT_EQ(CreateRat("DATA\\BOTS\\RATA.QLN", VECTOR(0, 0, 0)), 1);
    ASSERT_EQ(CreateRat("DATA\\BOTS\\RATA.QLN", VECTOR(50, 0, 0)), 1);
    RatRecord* rat = RatList.head;
    ASSERT_NE(rat->animation, nullptr);
    EXPECT_STREQ(rat->animation->name, "RATA_CORRER");
    EXPECT_EQ(RatList.tail->animation, rat->animation) << "the second rat finds the run in the world";
    EXPECT_EQ(rat->model->animState->animation, rat->animation);
    ASSERT_NE(SetupMov(rat->animation, 0x800, nullptr, "RATA"), nullptr);
    for (int frame = 0; frame < 6; ++frame) {
        plat::AdvanceTestClock(100);
        GetTimer();
        UpdateAllRats();
    }
    EXPECT_LT(rat->position.z, -10.0f);
    EXPECT_NEAR(rat->position.x, 0.0f, 1e-3f);
    FreeRats();
    world.Delete();
    MemDelete(world.materialLibrary);
    world.materialLibrary = nullptr;
    ActiveWorld = nullptr;
    plat::UseRealClock();
    if (added) SearchPath.Remove("DATA\\BOTS\\");
}

}  // namespace
