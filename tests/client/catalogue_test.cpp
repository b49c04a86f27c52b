// The character catalogue's files: the TFF layer and palette packs, the
// animation attribute table and the generator's ini lists (layers, model sets
// and their clothes choices), sound and hostile.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/frontend/GeneradorDePersonajes.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/random.h"
#include "client/world/entity.h"
#include "client/world/sys_entity.h"
#include "client_fixture.h"
#include "tools/tff/TffWriter.h"

namespace {

// The callers pass data() of the returned temporary, which is gone at the end of that statement.
// The pixels compared afterwards must therefore be the reader's own copies, not pointers into the
// pack.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Lowest byte first on any host, since the shift works on the value and not on its memory: 144
// becomes 90 00 00 00 in hex.
std::string Le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// Layer i of a pack: (i + 1) x (i + 2) pixels at (10 i, 20 i), pixel bytes counting from 16 i.
std::vector<tff::Layer> Layers(int n, int bytesPerPixel) {
    std::vector<tff::Layer> layers;
    for (int i = 0; i < n; ++i) {
        tff::Layer l;
        // The -3 gives layer 0 a y of -3, so a negative place has to survive the pack as well.
        l.x = 10 * i, l.y = 20 * i - 3;
        l.width = static_cast<std::uint32_t>(i + 1), l.height = static_cast<std::uint32_t>(i + 2);
        // Layer 2 at two bytes per pixel is 3 x 4 x 2 = 24 bytes, 32 to 55. Larger layers wrap at
        // 256, which does no harm because both sides of a comparison are built here.
        for (std::uint32_t k = 0; k < l.width * l.height * static_cast<std::uint32_t>(bytesPerPixel); ++k)
            l.pixels.push_back(static_cast<std::uint8_t>(16 * i + k));
        layers.push_back(l);
    }
    return layers;
}

TEST(TffPackTest, LayerPacksReadTheirFixedNumberOfEntriesWithPlacesSizesAndPixels) {
    for (const int bytes : {2, 4}) {
        // The stored count (9) is larger than the loader's (7): the two extra entries are never read.
        const std::string pack = tff::LayerPack(Layers(9, bytes), bytes);
        // The count takes 4 bytes and each entry 20, so seven entries end at 4 + 7 * 20 = 144. The
        // first word of an entry is where its data block starts.
        EXPECT_EQ(tff::LayerPack(Layers(7, bytes), bytes).substr(4, 4), Le32(144)) << "first data block at 144";
        // One holder more than the seven entries asked for, so that a write past them shows in the
        // last one.
        Componente holders[8];
        ASSERT_TRUE(ReadTffLayerPack(Bytes(pack).data(), pack.size(), 7, bytes, holders));
        const std::vector<tff::Layer> want = Layers(7, bytes);
        for (int i = 0; i < 7; ++i) {
            // This stops the test on a missing image, since the lines below read through the
            // pointer.
            ASSERT_NE(holders[i].image, nullptr) << i;
            EXPECT_EQ(holders[i].x, want[i].x);
            EXPECT_EQ(holders[i].y, want[i].y);
            EXPECT_EQ(holders[i].image->width, static_cast<int>(want[i].width));
            EXPECT_EQ(holders[i].image->height, static_cast<int>(want[i].height));
            EXPECT_EQ(holders[i].image->format, bytes == 2 ? kBmpIndexAlpha : kBmpRgba32);
            EXPECT_EQ(std::memcmp(holders[i].image->pixels, want[i].pixels.data(), want[i].pixels.size()), 0) << i;
        }
        EXPECT_EQ(holders[7].image, nullptr) << "the none slot stays empty";
    }
}

// The stored count is not what sizes a pack: seven entries with a count below
// seven, or beyond the pack, load as seven.
TEST(TffPackTest, AStoredCountThatIsNotTrustedLeavesTheEntriesRead) {
    const std::string pack = tff::LayerPack(Layers(7, 2), 2);
    const std::vector<tff::Layer> want = Layers(7, 2);
    // Counts below the seven read, just above, and the largest one, whose product with the 20-byte
    // entry size does not fit 32 bits. None may change what is loaded.
    for (const std::uint32_t count : {0u, 3u, 6u, 8u, 0xFFFFFFFFu}) {
        std::string bytes = pack;
        // Only the first four bytes change; the table and the blocks stay those of seven layers.
        bytes.replace(0, 4, Le32(count));
        Componente holders[7];
        ASSERT_TRUE(ReadTffLayerPack(Bytes(bytes).data(), bytes.size(), 7, 2, holders)) << count;
        for (int i = 0; i < 7; ++i) {
            ASSERT_NE(holders[i].image, nullptr) << count << " " << i;
            EXPECT_EQ(holders[i].image->width, static_cast<int>(want[i].width)) << count << " " << i;
            EXPECT_EQ(std::memcmp(holders[i].image->pixels, want[i].pixels.data(), want[i].pixels.size()), 0)
                << count << " " << i;
        }
    }
}

// In several cases the first entry is good and the fault comes later, so the reader has to check
// all the entries before it fills the first holder.
TEST(TffPackTest, BrokenLayerPacksAreRefusedWithoutTouchingAHolder) {
    const std::string good = tff::LayerPack(Layers(3, 2), 2);
    std::string huge = good;
    // An entry starts after the 4-byte count and has its width at +12 and its height at +16.
    // 0x10000 x 0x10000 is 2^32 pixels, which a 32-bit product would turn into 0.
    huge.replace(4 + 12, 4, Le32(0x10000));  // the first entry's width
    huge.replace(4 + 16, 4, Le32(0x10000));
    std::string overflow = good;
    // In 32 bits this width times this height times 2 bytes wraps to 2, a size that would seem to
    // fit the pack. The full product does not fit 64 bits either.
    overflow.replace(4 + 12, 4, Le32(0xFFFFFFFF));
    overflow.replace(4 + 16, 4, Le32(0xFFFFFFFF));
    std::string empty = good;
    empty.replace(4 + 20 + 12, 4, Le32(0));  // the second entry's width
    const struct {
        const char* what;
        std::string bytes;
    } kCases[] = {
        {"no count", ""},
        {"the table cut short", good.substr(0, 4 + 20 * 2 + 7)},
        {"two entries stored, three read", tff::LayerPack(Layers(2, 2), 2)},
        {"the last block cut short", good.substr(0, good.size() - 1)},
        {"a size beyond any image", huge},
        {"a size whose bytes overflow", overflow},
        {"an entry without pixels", empty},
    };
    for (const auto& c : kCases) {
        Componente holders[3];
        // Two bytes are one pixel of the two-byte format. Holder 0 thus has an image before the
        // read, and a refused pack must leave it there.
        auto* kept = static_cast<unsigned char*>(std::malloc(2));
        kept[0] = 7, kept[1] = 9;
        ASSERT_TRUE(holders[0].Create(kept, 1, 1, kBmpIndexAlpha));
        // The pointer is compared, not the pixels, so replacing the image with an equal one would
        // fail too.
        const bmp* before = holders[0].image;
        EXPECT_FALSE(ReadTffLayerPack(Bytes(c.bytes).data(), c.bytes.size(), 3, 2, holders)) << c.what;
        EXPECT_EQ(holders[0].image, before) << c.what;
        EXPECT_EQ(holders[1].image, nullptr) << c.what;
    }
}

TEST(TffPackTest, PalettePacksFillSlotsUpToFortyOneAndRefuseShortPacks) {
    std::vector<tff::Palette> palettes(45);
    // Palette i starts at byte 5 i, from 0 to 220 for the 45 of them, so no two start alike and a
    // palette in the wrong slot is noticed.
    for (std::size_t i = 0; i < palettes.size(); ++i)
        for (std::size_t k = 0; k < 768; ++k) palettes[i][k] = static_cast<std::uint8_t>(i * 5 + k);
    // The last field is what the reader returns: the number of palettes filled, or -1 for a
    // refused pack. The pack with 41 counted is cut five bytes into its last palette; the 40 whole
    // ones before it are not taken either.
    const struct {
        const char* what;
        std::string bytes;
        int read;
    } kCases[] = {
        {"41 palettes", tff::PalettePack({palettes.begin(), palettes.begin() + 41}), 41},
        {"45 palettes: the four past the array are not read", tff::PalettePack(palettes), 41},
        {"3 palettes", tff::PalettePack({palettes.begin(), palettes.begin() + 3}), 3},
        {"41 counted, 40 held", tff::PalettePack({palettes.begin(), palettes.begin() + 41}).substr(0, 4 + 768 * 40 + 5), -1},
        {"no count", "ab", -1},
    };
    for (const auto& c : kCases) {
        bmp slots[kHairPalettes];
        EXPECT_EQ(ReadTffPalettePack(Bytes(c.bytes).data(), c.bytes.size(), slots), c.read) << c.what;
        for (int i = 0; i < kHairPalettes; ++i) {
            // With -1 expected every slot passes this test, so a refused pack must leave them all
            // empty.
            if (i >= c.read) {
                EXPECT_EQ(slots[i].pixels, nullptr) << c.what << " " << i;
                continue;
            }
            // The size is asserted first because the comparison below reads 256 x 1 x 3 = 768
            // bytes from the slot.
            ASSERT_EQ(slots[i].width, 256);
            ASSERT_EQ(slots[i].height, 1);
            EXPECT_EQ(slots[i].format, kBmpRgb24);
            EXPECT_EQ(std::memcmp(slots[i].pixels, palettes[static_cast<std::size_t>(i)].data(), 768), 0) << i;
        }
    }
}

// ---- Ini files ----------------------------------------------------------------------------

class CatalogueTest : public ClientFolderTest {
protected:
    void SetUp() override {
        ClientFolderTest::SetUp();
        // Set after the base class's set-up, so that the empty folder is the value the tests run
        // with.
        BaseDir[0] = 0;
    }
    // The layer and model lists are globals that outlive a test, so they are freed here lest the
    // next test find them. The animation tests load neither list, so both calls must also work
    // with nothing loaded.
    void TearDown() override {
        FreeModelosMendas();
        FreeModelosPibas();
        ClientFolderTest::TearDown();
    }
    // The men's lists come from this file; the women's come from MGen.INI, which the tests write
    // themselves.
    void Gen(const std::string& text) { Write("DATA/CONFIG/HGen.INI", text); }
    // The sample folder's animation attributes, loaded.
    void LoadSampleAnimsAtribs() {
        // Two steps up from the sample texts' path, then into config: with X/texts/file it gives
        // X/config/animsatribs.txt.
        const std::filesystem::path file =
            std::filesystem::path(SAMPLE_TEXTS).parent_path().parent_path() / "config" / "animsatribs.txt";
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened also reads as empty text and stops here. The assertion only
        // leaves this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_FALSE(text.empty()) << file;
        Write("DATA/CONFIG/animsatribs.txt", text);
        LoadAnimsAtribs();
    }
};

TEST_F(CatalogueTest, AnimationAttributesTakeTheFirstLineOfEachSection) {
    Write("DATA/CONFIG/animsatribs.txt",
          "[estatico1]\n2 5 7 9 1 0\nignored 1 1\n"
          "[andar]\n3 4 8\n"
          "[correr]\n\n"
          "[giraI]\n0\t0 0 0 0 6 11 12 // six words and more\n"
          "[giraD]\n-4 x 99999999999 0 0 1\n"
          "[charla]\n// only a comment\n");
    LoadAnimsAtribs();
    // Words 1 to 3 of the line become value1 to value3, word 4 is dropped, and words 5 and 6
    // become the switches, where any number but 0 counts as 1. So 2 5 7 9 1 0 loses its 9, and
    // giraI's sixth word, 6, gives switch2 = 1. Absent words read as 0, and a section without
    // words leaves the slot unused.
    const struct {
        const char* slot;
        int index;
        AnimAttrib want;
    } kCases[] = {
        {"estatico1", 0, {1, 2, 5, 7, 1, 0}},
        {"andar", 6, {1, 3, 4, 8, 0, 0}},
        {"correr (empty section)", 7, {0, 0, 0, 0, 0, 0}},
        {"giraI", 9, {1, 0, 0, 0, 0, 1}},
        {"giraD (junk words read as numbers, held in range)", 10, {1, -4, 0, 2147483647, 0, 1}},
        {"charla (a comment only)", 11, {0, 0, 0, 0, 0, 0}},
        {"estatico2 (no section)", 1, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        const AnimAttrib& a = AnimAttribs[c.index];
        EXPECT_EQ(a.used, c.want.used) << c.slot;
        EXPECT_EQ(a.value1, c.want.value1) << c.slot;
        EXPECT_EQ(a.value2, c.want.value2) << c.slot;
        EXPECT_EQ(a.value3, c.want.value3) << c.slot;
        EXPECT_EQ(a.switch1, c.want.switch1) << c.slot;
        EXPECT_EQ(a.switch2, c.want.switch2) << c.slot;
    }
    // Two slots share one name, so a name alone does not tell which slot is meant.
    EXPECT_STREQ(EntityAnimNames[39], EntityAnimNames[31]);
}

// The sample folder's attributes: every animation a walking status plays
// takes its root motion, so that the figure moves while it plays. Without
// it the wounded or overloaded walk (a player below half health after a
// fight) plays on the spot and the figure never reaches the clicked point.
TEST_F(CatalogueTest, TheSamplesWalksOfEveryKindTakeTheirRootMotion) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleAnimsAtribs());
    for (const int status : {WALK, BACKWALK, RUN, RUNFAST, STATUS_WALKFUCKED}) {
        const int slot = StatusAnimationSlot(status);
        // A negative slot would index before the table on the next line.
        ASSERT_GE(slot, 0) << EntityStatusNames[status];
        // switch1, the fifth word of the attribute line, is the root motion switch.
        EXPECT_TRUE(AnimAttribs[slot].switch1) << EntityStatusNames[status] << " plays " << EntityAnimNames[slot];
    }
}

// The sample's blends on the way from standing to walking: a figure stands
// still while one animation blends into the next, and what is asked of it
// meanwhile waits (the turn for the turn animation, the root motion for the
// walk's). So nothing a standing figure plays (its idles, its turns) blends
// into anything it plays on the way to a walk. Blends of 2 and 3 frames held
// a click's walk back by a fifth of a second and more (more frames under load).
TEST_F(CatalogueTest, TheSamplesFiguresWalkAsSoonAsTheyHaveTurned) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleAnimsAtribs());
    std::vector<int> standing{ANIM_GIRAI, ANIM_GIRAD}, onTheWay{ANIM_GIRAI, ANIM_GIRAD};
    // The six idles are consecutive slots and go into both lists. With the two turns and the five
    // walks that makes 8 slots to leave and 13 to enter, 104 pairs.
    for (int idle = ANIM_ESTATICO1; idle < ANIM_ESTATICO1 + 6; ++idle) standing.push_back(idle), onTheWay.push_back(idle);
    for (const int status : {WALK, BACKWALK, RUN, RUNFAST, STATUS_WALKFUCKED}) {
        const int walk = StatusAnimationSlot(status);
        ASSERT_GE(walk, 0) << EntityStatusNames[status];
        onTheWay.push_back(walk);
    }
    // Frames of a blend from one slot into another: the first's blend-out and the second's blend-in.
    for (const int from : standing)
        for (const int to : onTheWay)
            EXPECT_EQ(AnimAttribs[from].value3 + AnimAttribs[to].value2, 0)
                << EntityAnimNames[from] << " blends into " << EntityAnimNames[to];
}

TEST_F(CatalogueTest, LayerListsNameTheirImagesAfterTheFirstDash) {
    Gen("[CAPAS_1]\n4\nt1-Pantalon.raw\nt2-Falda-larga.raw\nsin guion\nt4-\n[CAPAS_2]\n1\nx-Camisa.raw\n");
    LoadCapasHombre();
    // The lines without a usable name still count and keep their place, so an index in a clothes
    // list goes by line, named or not.
    ASSERT_EQ(CapasH1Count, 4u);
    EXPECT_STREQ(CapasH1[0].name, "DATA\\GENERADOR DE PERSONAJES\\CAPAS1\\Pantalon.raw");
    EXPECT_STREQ(CapasH1[1].name, "DATA\\GENERADOR DE PERSONAJES\\CAPAS1\\Falda-larga.raw");
    EXPECT_EQ(CapasH1[2].name, nullptr) << "a line without a dash names nothing";
    EXPECT_EQ(CapasH1[3].name, nullptr);
    ASSERT_EQ(CapasH2Count, 1u);
    EXPECT_STREQ(CapasH2[0].name, "DATA\\GENERADOR DE PERSONAJES\\CAPAS2\\Camisa.raw");
    // The base layer has a name although the ini has no section for it. The women's one below is
    // named even without an ini file.
    EXPECT_STREQ(CapasH0[0].name, "DATA\\GENERADOR DE PERSONAJES\\CAPAS0\\CapaH0_0.bmp");
    LoadCapasMujer();
    EXPECT_STREQ(CapasM0[0].name, "DATA\\GENERADOR DE PERSONAJES\\CAPAS0\\CapaM0_1.bmp");
    EXPECT_EQ(CapasM1Count, 0u) << "no MGen.INI: empty lists";
}

TEST_F(CatalogueTest, ClothesChoicesListLayersOrNoneAndStopAtABadIndex) {
    const std::string layers = "[CAPAS_1]\n4\na-1\nb-2\nc-3\nd-4\n[CAPAS_2]\n2\na-1\nb-2\n";
    // Each case adds its choices to four layers in the first list and two in the second. A bad
    // index ends the read: 1,4,0 keeps the 1, and the valid 0 after the 4 is not taken. Too few
    // indices are no failure, the rest stay null. Words are refused here, whereas the animation
    // table reads them as 0.
    const struct {
        const char* what;
        std::string sections;
        bool result;
        DWORD count1;
        std::vector<int> list1;  // -1 none, -2 unset
        DWORD count2;
    } kCases[] = {
        {"3, -1 and 0", "[Capa1_S]\n3\n3,-1,0\n[Capa2_S]\n1\n1\n", true, 3, {3, -1, 0}, 1},
        {"blanks around the commas", "[Capa1_S]\n2\n 2 , 1 \n[Capa2_S]\n0\n", true, 2, {2, 1}, 0},
        {"an index past the layers", "[Capa1_S]\n3\n1,4,0\n[Capa2_S]\n1\n0\n", false, 3, {1, -1, -1}, 0},
        {"an index below -1", "[Capa1_S]\n2\n-2,0\n", false, 2, {-1, -1}, 0},
        {"fewer indices than counted", "[Capa1_S]\n3\n1\n[Capa2_S]\n1\n0\n", true, 3, {1, -1, -1}, 1},
        {"a count of 0", "[Capa1_S]\n0\n\n[Capa2_S]\n0\n", true, 0, {}, 0},
        {"no sections", "", true, 0, {}, 0},
        {"a negative count", "[Capa1_S]\n-5\n1\n", true, 0, {}, 0},
        {"a huge count", "[Capa1_S]\n99999999\n1\n", true, 0, {}, 0},
        {"words, not numbers", "[Capa1_S]\n2\nuno,dos\n", false, 2, {-1, -1}, 0},
    };
    for (const auto& c : kCases) {
        Gen(layers + c.sections);
        LoadCapasHombre();
        AspectClothes aspect;
        // A fixed seed, so that a choice drawn at random is the same on each run.
        SeedRandom(7);
        EXPECT_EQ(ReadHGenLayers("S", &aspect), c.result) << c.what;
        EXPECT_EQ(aspect.count1, c.count1) << c.what;
        // After a refusal the second count is not checked.
        if (c.result) {
            EXPECT_EQ(aspect.count2, c.count2) << c.what;
        }
        // The second bound keeps the loop inside the list when the count check above has failed,
        // as that check does not stop the test.
        for (std::size_t i = 0; i < c.list1.size() && i < aspect.count1; ++i) {
            // Entries point into the loaded layer array itself, so they are good only as long as
            // that list stays loaded.
            const bmp* want = c.list1[i] >= 0 ? &CapasH1[c.list1[i]] : nullptr;
            EXPECT_EQ(aspect.list1[i], want) << c.what << " entry " << i;
        }
        // The current choice must index the list, or be 0 when the list is empty.
        EXPECT_TRUE(aspect.count1 == 0 ? aspect.current1 == 0 : aspect.current1 < aspect.count1) << c.what;
        // This frees the arrays of pointers only; the layers belong to the loaded lists.
        delete[] aspect.list1;
        delete[] aspect.list2;
    }
    AspectClothes none;
    FreeModelosMendas();
    EXPECT_FALSE(ReadHGenLayers("S", &none)) << "without layer lists";
}

TEST_F(CatalogueTest, ModelSetListsNameTheirSetsAndReadEachSetsChoices) {
    Write("DATA/CONFIG/MGen.INI",
          "[CAPAS_1]\n2\na-1\nb-2\n[CAPAS_2]\n1\na-1\n[PRESAS]\n3\nMujerA\nMujerB\n"
          "[Capa1_MujerA]\n2\n1,0\n[Capa2_MujerA]\n1\n0\n[Capa1_MujerB]\n1\n7\n");
    // The layers come first, because the sets' choices are turned into pointers to them.
    LoadCapasMujer();
    // The list loads as a whole even though one counted set has no line and another has a bad
    // index.
    ASSERT_TRUE(CargarListaPresas());
    ASSERT_EQ(ModelosMCount, 3u);
    EXPECT_STREQ(ModelosM[0].name, "MujerA");
    EXPECT_STREQ(ModelosM[1].name, "MujerB");
    EXPECT_EQ(ModelosM[2].name, nullptr) << "a missing line leaves the set unnamed";
    // Listing a set only names it; its animations are not loaded yet.
    EXPECT_FALSE(IsModelAnimSetLoaded(&ModelosM[0]));
    EXPECT_EQ(AspectsM[0].count1, 2u);
    // MujerA's choices are 1,0, so the first entry is the second layer.
    EXPECT_EQ(AspectsM[0].list1[0], &CapasM1[1]);
    EXPECT_EQ(AspectsM[0].count2, 1u);
    EXPECT_EQ(AspectsM[1].count1, 1u);
    EXPECT_EQ(AspectsM[1].list1[0], nullptr) << "index 7 is past the layers";
    EXPECT_EQ(AspectsM[1].count2, 0u);
}

}  // namespace
