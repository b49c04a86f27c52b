// Characters from their appearance on the sample character data: composed
// faces and clothes compared with stored checksums, shared materials, checked
// aspect bytes, special aspects, the trajes layers, new clothes, the clothes
// images' uses, bots, animation sets and name labels.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Orvane/Complex.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Object.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "WQBLibrary/LoginTypes.h"
#include "client/frontend/Cara.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/world/sys_entity.h"
#include "client/toolkit/GameFonts.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/services/random.h"
#include "sample_game.h"
#include "character_fixture.h"
#include "toolkit_fixture.h"
#include "video_session.h"
#include "tools/chargen/CharacterArt.h"

namespace {

namespace fs = std::filesystem;

using Aspect = std::array<BYTE, kAspectSize>;

// Shared base of the fixture tests: it owns the models they make, looks up composed textures and
// mesh materials by name, and restores two globals that tests change.
class AppearanceTest : public CharacterDataTest {
protected:
    void SetUp() override {
        // Both globals are saved before the base class sets anything up, so TearDown can undo
        // changes made by a test or by the setup itself.
        keptShift_ = TextureShift;
        keptMantener_ = MantenerCapas;
        CharacterDataTest::SetUp();
    }
    void TearDown() override {
        // The models go first, then the bot sets, and the base class is torn down last, so that
        // the data it set up still stands while they are deleted.
        for (COMPLEX* c : made_) MemDelete(c);
        FreeBotModels();
        TextureShift = keptShift_;
        MantenerCapas = keptMantener_;
        CharacterDataTest::TearDown();
    }

    COMPLEX* Make(Aspect& aspect, int lod = 0) {
        // Ownership stays with the fixture: a test must not delete what it gets here, or TearDown
        // deletes it twice. A failed creation returns null and is not recorded.
        COMPLEX* c = CreateHeadFromAspect(aspect.data(), lod, &BrenmoorWorld);
        if (c) made_.push_back(c);
        return c;
    }
    // The texture of a material of the library by name, or null.
    BLOCK* Texture(const char* name) {
        // A negative index means that the library holds no material of that name. That gives null,
        // so a test can tell "not composed" from a texture with wrong pixels.
        const int slot = BrenmoorWorld.FindMaterialIndex(name);
        return slot >= 0 ? library_->slots[slot]->texture.Get() : nullptr;
    }
    // The names of the materials a model's meshes use, in slot order.
    std::vector<std::string> Materials(const COMPLEX* model) {
        // One entry is added for each slot of each object, so a name can occur more than once.
        // Comparing two whole lists therefore checks order and count as well as names.
        std::vector<std::string> names;
        for (OBJECT* o = model->objects; o; o = o->next)
            for (int s = 0; s < o->subObjectCount; ++s) {
                // A slot without a material, or whose material has no name, still adds "?", which
                // keeps the later entries at their positions.
                const MATERIAL* m = library_->slots[o->slots[s].materialNumber].Get();
                names.push_back(m && m->name ? m->name : "?");
            }
        return names;
    }

    std::vector<COMPLEX*> made_;
    int keptShift_ = 0;
    BYTE keptMantener_ = 0;
};

// Eight lower-case digits padded with zeros, the way the stored sums are written, so a failed
// comparison prints a value that can be set beside the table.
std::string Hex(std::uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08x", v);
    return s;
}

// ---- Composed characters --------------------------------------------------------------------

struct ComposedCase {
    const char* what;
    // By index: 0 sex (1 a man, 0 a woman), 1 and 2 badge, 3 face, 4 beard or make-up, 5 hair, 6
    // brows, 7 colour, 8 and 9 clothes, 10 model.
    Aspect aspect;
    // The digits follow another order than the bytes: face, hair, brows, beard, colour. Face 7,
    // beard 6, hair 0, brows 4, colour 40 give 7-0-4-6-40, hence CaraChico704640. The women's face
    // takes two digits (face 0 becomes 00), and the bald case ends in N.
    const char* face;
    // Made of face, clothes 1 and clothes 2: bytes 2, 1, 2 give RopaChico_2_1_2. With clothes 1 at
    // 200 the name starts with CuerpoHombre and a body number instead.
    const char* clothes;
    // Sums of the composed textures. A wanted change to the composing or to the sample images
    // needs new values here.
    std::uint32_t faceSum, clothesSum;
};

TEST_F(AppearanceTest, AspectsComposeIntoTexturesWithStoredChecksumsAndDressTheirModels) {
    const ComposedCase cases[] = {
        // sex, badge (2), face, beard/make-up, hair, brows, colour, clothes 1, clothes 2, model
        {"a man with beard and brows", {1, 0x39, 0x30, 2, 1, 5, 1, 13, 1, 2, 0}, "CaraChico251113", "RopaChico_2_1_2",
         0x42ec2457, 0x20f398ed},
        {"a man without beard or brows", {1, 0, 0, 7, 6, 0, 4, 40, 0, 0, 2}, "CaraChico704640", "RopaChico_7_0_0",
         0xf8e56d71, 0x1deed96d},
        {"the bald model draws no hair", {1, 0, 0, 2, 1, 5, 1, 13, 0, 1, 1}, "CaraChico251113N", "RopaChico_2_0_1",
         0x44f2fbcf, 0x606ae795},
        {"a woman with make-up", {0, 1, 0, 19, 3, 6, 0, 0, 2, 1, 0}, "CaraChica196030", "RopaChica_19_2_1",
         0xe1c5a216, 0xf12ab4fd},
        {"a woman without make-up or brows", {0, 1, 0, 0, 7, 0, 5, 21, 1, 0, 1}, "CaraChica0005721", "RopaChica_0_1_0",
         0x4dfb350d, 0x35248c75},
        {"a man in a trajes uniform", {1, 0, 0, 3, 6, 2, 2, 5, 200, 200, 0}, "CaraChico32265", "CuerpoHombre1_3_200_200",
         0xa255fb07, 0x61290e31},
    };
    for (const ComposedCase& c : cases) {
        // The table is const while the calls take writable aspect bytes, so each case works on its
        // own copy.
        Aspect aspect = c.aspect;
        COMPLEX* model = Make(aspect);
        ASSERT_NE(model, nullptr) << c.what;
        char face[64], clothes[64];
        AspectFaceName(aspect.data(), face);
        AspectClothesName(aspect.data(), clothes);
        EXPECT_STREQ(face, c.face) << c.what;
        EXPECT_STREQ(clothes, c.clothes) << c.what;
        BLOCK* faceTexture = Texture(face);
        BLOCK* clothesTexture = Texture(clothes);
        ASSERT_NE(faceTexture, nullptr) << c.what;
        ASSERT_NE(clothesTexture, nullptr) << c.what;
        // These widths hold for the normal TextureShift; a shift of 2 brings them down to 32 and
        // 64.
        EXPECT_EQ(faceTexture->width, 128);
        EXPECT_EQ(clothesTexture->width, 256);
        EXPECT_EQ(Hex(ChecksumOf(faceTexture)), Hex(c.faceSum)) << c.what;
        EXPECT_EQ(Hex(ChecksumOf(clothesTexture)), Hex(c.clothesSum)) << c.what;
        // Finding a texture in the library does not show that a mesh uses it, so the names are
        // also looked up in the model's own slots.
        const std::vector<std::string> used = Materials(model);
        EXPECT_NE(std::find(used.begin(), used.end(), face), used.end()) << c.what;
        EXPECT_NE(std::find(used.begin(), used.end(), clothes), used.end()) << c.what;
        EXPECT_EQ(std::find(used.begin(), used.end(), "CARA"), used.end()) << c.what << ": no placeholder left";
        EXPECT_EQ(std::find(used.begin(), used.end(), "ROPA"), used.end()) << c.what;
        EXPECT_TRUE(model->flags & COMPLEX_ACTIVE);
    }
}

// The aspect bytes a character record carries make the same character, and an
// equal second character shares both textures: nothing new is composed.
TEST_F(AppearanceTest, EqualLooksShareTheirTexturesAndARecordsAspectMakesTheSameCharacter) {
    Aspect aspect = {0, 7, 1, 4, 2, 3, 1, 30, 1, 2, 1};
    COMPLEX* first = Make(aspect);
    ASSERT_NE(first, nullptr);
    // The count is taken after the first character has added its materials, so any growth from
    // here on means that something was composed again.
    const int materials = library_->count;
    CharacterRecord record;
    // The aspect lies at byte 41 of the record; writing and reading back must use the same offset.
    std::memcpy(record.bytes.data() + 41, aspect.data(), kAspectSize);
    Aspect fromRecord;
    std::memcpy(fromRecord.data(), record.bytes.data() + 41, kAspectSize);
    COMPLEX* second = Make(fromRecord, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(library_->count, materials) << "no texture composed for the second";
    EXPECT_EQ(Materials(first), Materials(second));
    // The textures are shared but the models are not: each character is an object of its own and
    // is deleted separately.
    EXPECT_NE(first, second);
    // The coarser levels of detail, 1 and 2, wear the same two textures as level 0, so the count
    // must still not move.
    for (int lod = 1; lod <= 2; ++lod) EXPECT_NE(Make(fromRecord, lod), nullptr) << lod;
    EXPECT_EQ(library_->count, materials);
    EXPECT_EQ(Make(aspect, 3), nullptr) << "no fourth level";
    // Called directly because Make takes a reference and cannot pass a null aspect.
    EXPECT_EQ(CreateHeadFromAspect(nullptr, 0), nullptr);
}

// Every byte out of its range is brought to its highest value (hair too) and
// reported; the clothes bytes are held to the model's lists.
TEST_F(AppearanceTest, AspectBytesOutOfRangeAreCorrectedBeforeAnythingIsIndexed) {
    // The limits depend on the sex. With every byte too high, a man ends at face 7, beard 6, brows
    // 4 and model 2, a woman at face 19, make-up 7, brows 5 and model 1. Hair stops at 6 and
    // colour at 40 for both, and the badge bytes are left alone.
    const struct {
        const char* what;
        Aspect aspect, want;
        // The expected return value, which is not the same as "nothing changed": clothes 2 going
        // from 9 to 3 still returns true.
        bool good;
    } kCases[] = {
        {"a sound man", {1, 0, 0, 7, 6, 6, 4, 40, 3, 2, 2}, {1, 0, 0, 7, 6, 6, 4, 40, 3, 2, 2}, true},
        {"a woman with face base 25", {0, 0, 0, 25, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 19, 0, 0, 0, 0, 0, 0, 0}, false},
        {"hair 9", {1, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0}, false},
        {"every byte 255 (a man)", {1, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
         {1, 255, 255, 7, 6, 6, 4, 40, 255, 255, 2}, false},
        {"every byte 199 (a woman)", {0, 199, 199, 199, 199, 199, 199, 199, 199, 199, 199},
         {0, 199, 199, 19, 7, 6, 5, 40, 3, 3, 1}, false},
        {"clothes 2 past its list alone is corrected silently", {1, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0},
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0}, true},
        {"a uniform keeps its bytes", {1, 0, 0, 0, 0, 0, 0, 0, 200, 230, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 200, 230, 0}, true},
        {"a special aspect keeps its bot number", {1, 0, 0, 0, 0, 0, 0, 0, 255, 150, 0},
         {1, 0, 0, 0, 0, 0, 0, 0, 255, 150, 0}, true},
    };
    for (const auto& c : kCases) {
        Aspect a = c.aspect;
        // The correction happens in place, so the return value is checked first and then the bytes
        // left in the copy.
        EXPECT_EQ(ValidateAspect(a.data()), c.good) << c.what;
        EXPECT_EQ(a, c.want) << c.what;
    }
    // Single hostile bytes through the whole creation.
    for (int byte = 0; byte < kAspectSize; ++byte)
        for (const int value : {0, 1, 6, 7, 8, 19, 20, 40, 41, 199, 200, 201, 254, 255}) {
            // The other bytes are valid, so one value is tested at a time. Even byte numbers start
            // from a woman and odd ones from a man, though for byte 0 the value itself replaces
            // the sex.
            Aspect a = {static_cast<BYTE>(byte % 2), 0, 0, 1, 1, 1, 1, 1, 1, 1, 0};
            // The values sit on both sides of the limits: 7 and 8 for a man's face, 19 and 20 for
            // a woman's, 40 and 41 for the colour, 199 and 200 where the clothes become a uniform.
            a[static_cast<std::size_t>(byte)] = static_cast<BYTE>(value);
            EXPECT_NE(Make(a, byte % 3), nullptr) << "byte " << byte << " = " << value;
        }
}

TEST_F(AppearanceTest, SpecialAspectsBorrowABotBodyOrWithoutItThePlayersOwn) {
    // 255 in byte 8 marks a special aspect. Byte 9 is then a bot number, here 1, and byte 10 still
    // names the player model, here 2, used when there is no such bot.
    Aspect special = {1, 0, 0, 0, 0, 0, 0, 0, 255, 1, 2};
    COMPLEX* own = Make(special);
    ASSERT_NE(own, nullptr) << "no bots loaded: the player set's body";
    // The character is a separate object from the set's model, so equal vertex counts stand in for
    // "the same body".
    EXPECT_EQ(own->vertexCount, ModelosH[2].lod[0]->vertexCount);
    const std::vector<std::string> undressed = Materials(own);
    EXPECT_NE(std::find(undressed.begin(), undressed.end(), "ROPA"), undressed.end()) << "special bodies stay undressed";

    BotModelSets = new ModelAnimSet[2];
    // The count must match the array's length, because it decides which bot numbers exist: here 0
    // and 1.
    BotModelSetCount = 2;
    InitModelAnimSet("Guardia1", &BotModelSets[0]);
    InitModelAnimSet("Mercader1", &BotModelSets[1]);
    COMPLEX* bot = Make(special, 1);
    ASSERT_NE(bot, nullptr);
    ASSERT_TRUE(IsModelAnimSetLoaded(&BotModelSets[1])) << "loaded on first use";
    // Level 1 was asked for, so the comparison is with lod[1] of the set that byte 9 names.
    EXPECT_EQ(bot->vertexCount, BotModelSets[1].lod[1]->vertexCount);
    EXPECT_EQ(AspectModelSet(special.data()), &BotModelSets[1]);

    // A server naming a bot that does not exist no longer ends the game.
    Aspect beyond = special;
    // Equal to the count, so it is the first number past the end; the body comes from ModelosH[2]
    // again.
    beyond[9] = 2;
    COMPLEX* fallback = Make(beyond);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->vertexCount, ModelosH[2].lod[0]->vertexCount);
}

TEST_F(AppearanceTest, UniformsComeFromTheTrajesIniAndMissingKeysGiveNoLayer) {
    // Clothes 1 at 200 or more selects a uniform. In the names, model 0 gives CuerpoHombre1 and
    // model 2 below gives CuerpoHombre2.
    Aspect a = {1, 0, 0, 3, 6, 2, 2, 5, 201, 0, 0};
    ASSERT_NE(Make(a), nullptr);
    EXPECT_NE(Texture("CuerpoHombre1_3_201_0"), nullptr) << "key Capa1_201 is \"-\": no layer, still a texture";
    Aspect missing = {1, 0, 0, 3, 6, 2, 2, 5, 250, 251, 2};
    ASSERT_NE(Make(missing), nullptr);
    EXPECT_NE(Texture("CuerpoHombre2_3_250_251"), nullptr) << "no such keys";
    // Sex and face are equal in both, so the difference must come from the body or its clothes.
    EXPECT_NE(ChecksumOf(Texture("CuerpoHombre1_3_201_0")), ChecksumOf(Texture("CuerpoHombre2_3_250_251")));
}

TEST_F(AppearanceTest, WithLowMemoryTexturesAreAQuarterOfTheirSize) {
    // Set before the character is made, as the size is fixed when the texture is composed. Each
    // side is shifted right by 2: 128 becomes 32 and 256 becomes 64.
    TextureShift = 2;
    Aspect a = {0, 0, 0, 5, 2, 2, 2, 2, 1, 1, 0};
    ASSERT_NE(Make(a), nullptr);
    char face[64], clothes[64];
    AspectFaceName(a.data(), face);
    AspectClothesName(a.data(), clothes);
    ASSERT_NE(Texture(face), nullptr);
    ASSERT_NE(Texture(clothes), nullptr);
    EXPECT_EQ(Texture(face)->width, 32);
    EXPECT_EQ(Texture(clothes)->width, 64);
}

TEST_F(AppearanceTest, NewClothesReplaceTheOldTextureInEveryModelAndTheHead) {
    Aspect a = {1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0};
    // Two body levels and, once it is made below, the head: the three models of one character that
    // must change clothes together.
    COMPLEX* models[3] = {Make(a, 0), Make(a, 1), nullptr};
    ASSERT_NE(models[0], nullptr);
    models[2] = CreateAspectHeadModel(a.data());
    ASSERT_NE(models[2], nullptr) << "the set has a head";
    EXPECT_FALSE(models[2]->flags & COMPLEX_ACTIVE) << "the world's complex pass does not draw heads";
    EXPECT_NE(BrenmoorWorld.ComplexIndex(models[2]), -1);
    // The head carries the clothes texture as well as the face, which is why it has to be in the
    // array given to ChangeAspectClothes.
    EXPECT_EQ(Materials(models[2]), (std::vector<std::string>{"RopaChico_1_0_0", "CaraChico11111"}));
    // The call also writes the new numbers into the aspect, so later names and models follow from
    // the changed bytes.
    ChangeAspectClothes(a.data(), 2, 1, models, 3);
    EXPECT_EQ(a[8], 2);
    EXPECT_EQ(a[9], 1);
    for (COMPLEX* m : models) {
        const std::vector<std::string> used = Materials(m);
        EXPECT_NE(std::find(used.begin(), used.end(), "RopaChico_1_2_1"), used.end());
        // The old name must be gone from each slot, not merely joined by the new one.
        EXPECT_EQ(std::find(used.begin(), used.end(), "RopaChico_1_0_0"), used.end());
    }
    // Server bytes past the lists are held to them.
    ChangeAspectClothes(a.data(), 90, 90, models, 3);
    // 90 is cut to the last entry of each list of model 0: 2 for clothes 1 and 3 for clothes 2.
    // The lists differ by model, as model 2 accepts 3 for clothes 1.
    EXPECT_EQ(a[8], 2);
    EXPECT_EQ(a[9], 3);
    // The head did not come from Make, so this test takes it out of the world and deletes it; the
    // two bodies are left to TearDown.
    BrenmoorWorld.RemoveComplex(models[2]);
    MemDelete(models[2]);
}

TEST_F(AppearanceTest, ClothesImagesLoseTheirUsesAndIdleOnesTheirPixels) {
    MantenerCapas = 1;
    Aspect a = {1, 0, 0, 4, 1, 1, 1, 1, 1, 2, 0};
    ASSERT_NE(Make(a), nullptr);
    // The aspect bytes are the indexes: face 4, clothes 1 number 1, clothes 2 number 2. References
    // are needed so that the later checks see the lists' own entries change.
    bmp& base = CapasH0[4];
    bmp& layer1 = CapasH1[1];
    bmp& layer2 = CapasH2[2];
    for (bmp* b : {&base, &layer1, &layer2}) {
        ASSERT_NE(b->pixels, nullptr);
        EXPECT_EQ(b->uses, 1);
    }
    // Releasing gives back the use but not the memory, so another character can take the image up
    // again without loading it.
    ReleaseAspectImages(a.data());
    for (bmp* b : {&base, &layer1, &layer2}) {
        EXPECT_EQ(b->uses, 0);
        EXPECT_NE(b->pixels, nullptr) << "kept for a while";
    }
    ReleaseIdleClothesImages();
    EXPECT_NE(base.pixels, nullptr) << "released just now";
    // Moving the release time back makes two images look long idle without waiting. The third
    // keeps its fresh time and must survive the next call.
    base.releaseTime -= 300001;
    layer1.releaseTime -= 300001;
    ReleaseIdleClothesImages();
    EXPECT_EQ(base.pixels, nullptr);
    EXPECT_EQ(layer1.pixels, nullptr);
    EXPECT_NE(layer2.pixels, nullptr);
    // Unlike the idle pass, this frees an image however recently it was released.
    ReleaseClothesImages();
    EXPECT_EQ(layer2.pixels, nullptr);
    // Freed images are loaded again for the next character.
    Aspect other = a;
    // The face byte stays 4, so the new character needs the base image that was freed above.
    other[9] = 0;
    ASSERT_NE(Make(other), nullptr);
    EXPECT_NE(base.pixels, nullptr);
    // Face, clothes and model all lie past their lists. The call returns nothing to compare, so
    // coming back from it is the whole check.
    Aspect hostile = {1, 0, 0, 200, 0, 0, 0, 0, 150, 150, 90};
    ReleaseAspectImages(hostile.data());
}

// ---- Animation sets, bots and labels --------------------------------------------------------

int TurnPreparations = 0;
// The hook's lambda captures nothing, so it reports through this pointer and the counter above.
ANIMATION* TurnLeft = nullptr;

TEST_F(AppearanceTest, AnimationSetsAreSharedByNameAndTakeTheirAttributes) {
    TurnPreparations = 0;
    PrepareTurnAnimations = [](ANIMATION* left, ANIMATION*) {
        ++TurnPreparations;
        TurnLeft = left;
    };
    // Removed before the first set is loaded, because a set that is already loaded would not look
    // for the file again.
    std::filesystem::remove(video_->folder().game() / "DATA/ANIMACIONES/dormir.qln");
    // The first argument is the model number and the second says whether it is a man, as in bytes
    // 10 and 0 of an aspect.
    ANIMATION** men = GetAspectAnimSet(0, true);
    ASSERT_NE(men, nullptr);
    EXPECT_EQ(TurnPreparations, 1);
    EXPECT_EQ(TurnLeft, men[kAnimTurnLeft]);
    for (int i = 0; i < kAnimSlotCount; ++i) {
        if (std::strcmp(EntityAnimNames[i], "dormir") == 0) {
            EXPECT_EQ(men[i], nullptr) << "a missing file leaves its slot empty";
            continue;
        }
        ASSERT_NE(men[i], nullptr) << EntityAnimNames[i];
        EXPECT_STREQ(men[i]->name, EntityAnimNames[i]);
    }
    EXPECT_EQ(men[39], men[31]);
    EXPECT_EQ(men[6]->interruptible, 1) << "andar: 1 0 2 0 1 0";
    EXPECT_EQ(men[6]->blendInFrames, 0);
    EXPECT_EQ(men[6]->blendOutFrames, 2);
    EXPECT_NE(men[6]->movement, nullptr);
    EXPECT_EQ(men[6]->frameCount, 23) << "the last frame of 24 keys";
    EXPECT_EQ(men[6]->frameCountF, 23.0f);
    ANIMATION** women = GetAspectAnimSet(1, false);
    ASSERT_NE(women, nullptr);
    EXPECT_EQ(women[6], men[6]) << "the same animation object";
    EXPECT_EQ(GetAspectAnimSet(0, true), men) << "loaded once";
    // Three sets were asked for but only two were loaded: one call for the men, one for the women
    // and none for the repeated request.
    EXPECT_EQ(TurnPreparations, 2);
    // Model numbers past either end give null rather than another model's set.
    EXPECT_EQ(GetAspectAnimSet(9, true), nullptr);
    EXPECT_EQ(GetAspectAnimSet(-1, false), nullptr);
    EXPECT_EQ(GetModelAnimSet(nullptr), nullptr);
    // The hook is global, so it is cleared to keep later loads from counting into this test.
    PrepareTurnAnimations = nullptr;
}

TEST_F(AppearanceTest, ActionBotsLoadWithOrWithoutAHead) {
    LoadActionBotModels();
    for (const ModelAnimSet& set : ActionBotSets) EXPECT_TRUE(IsModelAnimSetLoaded(&set)) << set.name;
    EXPECT_STREQ(ActionBotSets[1].name, "ChatB1");
    EXPECT_EQ(ActionBotSets[1].head, nullptr) << "a bot without head file loads with a warning";
    EXPECT_NE(ActionBotSets[0].head, nullptr);
    // An NPC whose set has no head stays without one (the set's name is the server's).
    EXPECT_EQ(CreateSetHeadModel(&ActionBotSets[1], "Bot de charla"), nullptr);
    COMPLEX* head = CreateSetHeadModel(&ActionBotSets[0], "Bot de charla");
    ASSERT_NE(head, nullptr);
    EXPECT_NE(BrenmoorWorld.ComplexIndex(head), -1);
    EXPECT_FALSE(head->flags & COMPLEX_ACTIVE);
    EXPECT_EQ(CreateSetHeadModel(nullptr, nullptr), nullptr);
    // Freeing also clears the names, so the sets cannot be looked at by name after this.
    FreeBotModels();
    EXPECT_FALSE(IsModelAnimSetLoaded(&ActionBotSets[0]));
    EXPECT_EQ(ActionBotSets[0].name, nullptr);
}

// What the world's entity code relies on in the sample models: the skeleton
// "bip01" with "bip01 head" in every body, its tracks in the animations, and
// the two shadow models with their materials.
TEST_F(AppearanceTest, SampleBodiesAnimationsAndShadowsCarryTheNamesTheWorldLooksFor) {
    // Dropped first so that a table found at the end must come from the animations this test
    // loads.
    FreeAngleTable();
    Aspect a = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_NE(Make(a), nullptr);
    for (const ModelAnimSet* set : {&ModelosM[0], &ModelosH[0]}) {
        if (!IsModelAnimSetLoaded(set)) continue;
        for (SKINNEDCOMPLEX* body : set->lod) {
            EXPECT_NE(body->FindVertexGroup("bip01"), nullptr) << set->name;
            EXPECT_NE(body->FindVertexGroup("bip01 head"), nullptr) << set->name;
        }
    }
    ANIMATION** anims = GetAspectAnimSet(0, false);
    ASSERT_NE(anims, nullptr);
    for (int i = 0; i < kAnimSlotCount; ++i) EXPECT_NE(FindAnimationRecord(anims[i], "bip01"), nullptr) << i;
    // The entity code builds its turn table from the left turn's movement table
    // (and then releases that table): a table means the turn carried one.
    EXPECT_NE(AngleTable, nullptr) << "turns carry a movement table";
    SKINNEDCOMPLEX* skeleton = MemNew<SKINNEDCOMPLEX>(__FILE__, __LINE__);
    // Loaded as a skinned model because its vertex groups are checked next; 1 means success. The
    // second shadow needs no skeleton and is made as a plain COMPLEX.
    ASSERT_EQ(skeleton->Load("GFX\\FX\\BIPSHADOW.QLN", ModelLoadFlags | 0x405F), 1);
    EXPECT_NE(skeleton->FindVertexGroup("bip01"), nullptr);
    // Comparing the whole list also proves that the model has exactly one material slot.
    EXPECT_EQ(Materials(skeleton), std::vector<std::string>{"SOMBRA"});
    MemDelete(skeleton);
    COMPLEX* blob = COMPLEX::Create("GFX\\FX\\SHADOW.QLN", ModelLoadFlags | 0x405F);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(Materials(blob), std::vector<std::string>{"SOMBRAREAL"});
    MemDelete(blob);
}

TEST_F(AppearanceTest, AMissingBodyEndsTheGame) {
    std::filesystem::remove(video_->folder().game() / "DATA/BOTS/JugarB1_2.QLN");
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. It
    // passes when the exit code is 1 and the error output matches the pattern.
    EXPECT_EXIT(LoadActionBotModels(), ::testing::ExitedWithCode(1), "ABORT!.*JugarB1_2");
}

TEST_F(AppearanceTest, NameLabelsTakeOneLineOrForSeveralWordsTwoAtLeast) {
    LoadFixtureFonts();
    const int height = GetFontLineHeight(6);
    const struct {
        const char* text;
        // 1 and 2 are exact line counts; 0 means more than two, where the height is only bounded
        // from below. A space alone does not force a second line, as the second entry shows.
        int lines;
    } kCases[] = {
        {"Arkadiusz", 1},
        {"CuerpoHombre Uno", 1},
        {"Ana Sol", 2},
        {"Bartolome de las Casas Ximenez de Cisneros y Montalvo del Rio", 0},
    };
    for (const auto& c : kCases) {
        BLOCK* label = CreateTextTexture(c.text, 6, 0xFFFF, 1);
        ASSERT_NE(label, nullptr) << c.text;
        if (c.lines == 1) {
            // A label is four pixels higher than its lines and, on one line, one pixel wider than
            // its text.
            EXPECT_EQ(label->width, GetTextWidth(6, c.text) + 1) << c.text;
            EXPECT_EQ(label->height, height + 4) << c.text;
        } else if (c.lines == 2) {
            EXPECT_EQ(label->height, 2 * height + 4) << c.text;
        } else {
            EXPECT_GT(label->height, 2 * height + 4) << c.text;
            // A long name must grow downwards: its width stays within 116 however many words it
            // has.
            EXPECT_LE(label->width, 108 + 8) << c.text;
        }
        // The label belongs to the caller and is freed for each case.
        FreeBlock(label);
    }
    EXPECT_EQ(CreateTextTexture(nullptr, 6, 0, 0), nullptr);
    EXPECT_EQ(CreateTextTexture("", 6, 0, 0), nullptr);
}

// The sample game folder as make.sh packs it: the catalogue, a character of
// each sex, a bot and the shadows load from the packs.
TEST(SampleCharactersTest, TheSampleFolderGivesCharactersFromItsPacks) {
    // This test has no fixture and sets everything up itself. The order matters: the files are
    // copied before the packs are opened, and the packs before anything is loaded from them.
    VideoSession video;
    ASSERT_TRUE(video.started());
    CopySampleGame(video.folder());
    // The storage is allocated once and kept by the global pointer; the device choice must be in
    // place before Video3D.Init.
    if (!D3DDeviceGuid) D3DDeviceGuid = static_cast<GUID*>(std::calloc(1, sizeof(GUID)));
    *D3DDeviceGuid = IID_IDirect3DHALDevice;
    ASSERT_EQ(Video3D.Init(), 1);
    ASSERT_EQ(PackSet.Add("DATA"), 1);
    ASSERT_EQ(PackSet.Add("GFX"), 1);
    BaseDir[0] = 0;
    // Both worlds point at one library, which the cleanup at the end has to take into account.
    BrenmoorWorld.materialLibrary = ModelWorld.materialLibrary = MemNew<MATLIB>("test", __LINE__);
    ActiveWorld = &BrenmoorWorld;
    LoadAnimsAtribs();
    EXPECT_EQ(AnimAttribs[6].used, 1) << "andar";
    LoadGeneradorTFF();
    LoadBaseLayerImages();
    InitAlphaTable();
    ASSERT_TRUE(CargarListaPresas());
    ASSERT_TRUE(CargarModelosMendas());
    // Three models for men and two for women, which agrees with the highest model bytes, 2 and 1,
    // that ValidateAspect allows.
    EXPECT_EQ(ModelosHCount, 3u);
    EXPECT_EQ(ModelosMCount, 2u);
    std::vector<COMPLEX*> made;
    for (Aspect a : {Aspect{1, 0, 0, 3, 2, 1, 0, 9, 2, 1, 2}, Aspect{0, 0, 0, 12, 1, 4, 2, 33, 200, 200, 0},
                     Aspect{0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 1}}) {
        for (int lod = 0; lod < 3; ++lod) {
            // A failed creation is stored as null too, which is why the cleanup tests each
            // pointer.
            made.push_back(CreateHeadFromAspect(a.data(), lod, &BrenmoorWorld));
            EXPECT_NE(made.back(), nullptr) << lod;
        }
        EXPECT_NE(GetAspectAnimSet(a[10], a[0] != 0), nullptr);
    }
    // Every character of the sample accounts has looks within the generator's
    // lists: a byte out of range is mended and opens the console over the
    // character choice.
    for (const char* file : {"personajes.txt", "personajes2.txt"}) {
        std::ifstream in(SourceFolder() / "tools/sample-game/config" / file);
        int characters = 0;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string word, name, looks;
            if (!(words >> word) || word != "personaje") continue;
            // After the keyword come six words, the second being the name; the word after them
            // holds the looks.
            for (int k = 0; k < 6 && words >> word; ++k)
                if (k == 1) name = word;
            words >> looks;
            // Two hex digits per byte. The length is asserted first because the loop below cuts
            // out a pair for every byte.
            ASSERT_EQ(looks.size(), 2u * kAspectSize) << file << ": " << line;
            Aspect a{};
            // Pair k starts at character 2k, so the text "0d" at characters 14 and 15 becomes
            // colour 13 in byte 7.
            for (int k = 0; k < kAspectSize; ++k)
                a[static_cast<std::size_t>(k)] = static_cast<BYTE>(std::stoi(looks.substr(2 * k, 2), nullptr, 16));
            EXPECT_TRUE(ValidateAspect(a.data())) << name << "'s looks " << looks << " in " << file;
            ++characters;
        }
        // Without this, a file that is empty or cannot be opened would pass with nothing checked.
        EXPECT_GT(characters, 0) << file;
    }
    ModelAnimSet bot;
    LoadBotModel("Guardia1", &bot, 0, 1, false);
    EXPECT_TRUE(IsModelAnimSetLoaded(&bot));
    ASSERT_NE(GetModelAnimSet(&bot), nullptr);
    EXPECT_NE(GetModelAnimSet(&bot)[kAnimTurnRight], nullptr);
    // The set is a local variable, so what was loaded into it is released here.
    FreeModelAnimSet(&bot);
    for (const char* shadow : {"GFX\\FX\\BIPSHADOW.QLN", "GFX\\FX\\SHADOW.QLN"}) {
        COMPLEX* c = COMPLEX::Create(shadow, ModelLoadFlags | 0x405F);
        EXPECT_NE(c, nullptr) << shadow;
        if (c) MemDelete(c);
    }
    // Models go before the sets and images they were made from, then the worlds, the packs and
    // finally the video.
    for (COMPLEX* c : made)
        if (c) MemDelete(c);
    FreeModelosMendas();
    FreeModelosPibas();
    ReleaseClothesImages();
    // Cleared before ModelWorld is deleted, so that only BrenmoorWorld still refers to the shared
    // library when it is deleted in turn.
    ModelWorld.materialLibrary = nullptr;
    ModelWorld.Delete();
    BrenmoorWorld.Delete();
    ActiveWorld = nullptr;
    PackSet.Clear();
    ReleaseVideo3D();
}

}  // namespace
