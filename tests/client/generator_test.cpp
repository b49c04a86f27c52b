// The character generator on the sample character data and pictures: its
// frames compared with stored checksums, every choice button, the attribute
// points and the create checks, the new-character record, and bad input (out
// of range choices, class tables of fewer than two classes, no model sets).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Orvane/Complex.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "WQBLibrary/LoginTypes.h"
#include "client/frontend/Cara.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/Menu.h"
#include "client/services/log.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/services/kernelvornhal.h"
#include "client/services/random.h"
#include "client/net/GameNetworkConnect.h"
#include "platform/byteorder.h"
#include "platform/cp1252.h"
#include "platform/rand.h"
#include "platform/testing.h"
#include "road_script.h"
#include "sample_game.h"
#include "character_fixture.h"
#include "texture_writer.h"
#include "toolkit_fixture.h"
#include "tools/chargen/CharacterArt.h"

namespace {

namespace fs = std::filesystem;

std::string SampleMenuIni() {
    std::ifstream in(SourceFolder() / "tools/sample-game/config/Menu2.INI", std::ios::binary);
    return plat::Utf8ToCp1252(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

ClassInfo MakeClass(const char* male, const char* female, std::vector<WORD> firsts) {
    ClassInfo c;
    c.male = male;
    c.female = female;
    for (WORD f : firsts) c.stats.push_back({f, static_cast<WORD>(f + 4)});
    return c;
}

void SetClasses(std::vector<ClassInfo> classes) {
    ClassTable = std::move(classes);
    ClassCount = static_cast<DWORD>(ClassTable.size());
}

class GeneratorTest : public CharacterDataTest {
protected:
    void SetUp() override {
        CharacterDataTest::SetUp();
        WriteSampleArt();
        LoadFixtureFonts();
        Write("DATA/CONFIG/Menu2.INI", SampleMenuIni());
        InitializeMouse();
        SetClasses({MakeClass("Guerrero", "Guerrera", {14, 10, 14, 6, 6, 8}),
                    MakeClass("Ladrón", "Ladrona", {8, 14, 10, 10, 8, 10}),
                    MakeClass("Mago", "Maga", {6, 8, 6, 14, 14, 10})});
        AccountId = 7;
        SelectedSlot = 1;
        for (CharacterRecord& r : CharacterSlots) r = CharacterRecord{};
        GameMasterAccount = 0;
        NewCharServerId = 0;
        NewCharBlock = 0;
        Generador.GeneradorPage = 0;
        Generador.GeneradorIsMale = 1;
        SetLoginName("prueba1");
        plat::SetTestClock(100000);
    }
    void TearDown() override {
        if (entered_) EndGenerador();
        ResetMenuButtons();
        FreeClassInfo();
        plat::UseRealClock();
        CharacterDataTest::TearDown();
    }

    // Enters the generator, then makes the looks the same on every run.
    void Enter() {
        ASSERT_EQ(InitGeneradorDePersonajes(), 1);
        entered_ = true;
        SeedRandom(77);
        plat::srand(1);
        UpdateGeneratorModel(kRandomLooks);
    }
    int GenFrame() {
        Pump();
        const int result = FrameGenerador();
        MouseFrameDone();
        return result;
    }
    void ClickButton(int i) {
        int x, y;
        ScriptButtonCentre(i, x, y);
        MoveMouse(x, y);
        GenFrame();
        LeftButton(true);
        GenFrame();
        LeftButton(false);
        GenFrame();
    }
    GeneratorChoices& Current() { return Generador.GeneradorIsMale ? Generador.GenChoicesH : Generador.GenChoicesM; }

    bool entered_ = false;
};

TEST_F(GeneratorTest, PagesDrawAsStored) {
    Enter();
    MoveMouse(630, 470);
    GenFrame();
    GenFrame();
    const std::uint32_t fisico = ChecksumOf(BackBlock);
    if (const char* dump = std::getenv("GENERATOR_DUMP")) DumpBackBuffer(std::string(dump) + "1.bmp");
    EXPECT_NE(Generador.GeneradorBody, nullptr);
    EXPECT_NE(Generador.GeneradorHead, nullptr);
    EXPECT_EQ(MenuButtonCount, 30u);
    ClickButton(28);
    ASSERT_EQ(Generador.GeneradorPage, 1u);
    EXPECT_EQ(MenuButtonCount, 28u);
    EXPECT_EQ(MenuButtons[6].kind, 0) << "slot 6 stays empty";
    MoveMouse(630, 470);
    GenFrame();
    const std::uint32_t desc = ChecksumOf(BackBlock);
    if (const char* dump = std::getenv("GENERATOR_DUMP")) DumpBackBuffer(std::string(dump) + "2.bmp");
    // Frames of the sample data: a change in the drawing or the data shows here.
    EXPECT_EQ(fisico, 0x59ac2466u) << std::hex << fisico;
    EXPECT_EQ(desc, 0x61210fd6u) << std::hex << desc;
}

// The body's part of a frame: the pixels that differ from the same frame
// without the body. On both pages the whole figure (and the floor it stands
// on) lies inside the right-hand frame of the page pictures, head to feet.
TEST_F(GeneratorTest, TheWholeFigureStandsInTheRightHandFrame) {
    Enter();
    MoveMouse(630, 470);
    for (DWORD page : {0u, 1u}) {
        SCOPED_TRACE("page " + std::to_string(page));
        if (page == 1) ClickButton(28);
        ASSERT_EQ(Generador.GeneradorPage, page);
        MoveMouse(630, 470);
        GenFrame();
        std::vector<WORD> with;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) with.push_back(PixelOf(BackBlock, x, y));
        COMPLEX* body = Generador.GeneradorBody;
        Generador.GeneradorBody = nullptr;
        GenFrame();
        Generador.GeneradorBody = body;
        int left = 640, right = -1, top = 480, bottom = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if (PixelOf(BackBlock, x, y) == with[static_cast<std::size_t>(y) * 640 + x]) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        ASSERT_GE(right, 0) << "no figure drawn";
        SCOPED_TRACE("figure box " + std::to_string(left) + "," + std::to_string(top) + " - " + std::to_string(right) +
                     "," + std::to_string(bottom));
        // The frame of the page pictures: x 400 to 620, y 30 to 420; the sex marker above the head.
        EXPECT_GT(left, 400);
        EXPECT_LT(right, 620);
        EXPECT_GT(top, 100);
        EXPECT_LT(bottom, 420);
        EXPECT_GT(bottom - top, 250) << "a figure of the frame's height, not a close-up";
    }
}

TEST_F(GeneratorTest, ChoiceButtonsStepAndWrap) {
    Enter();
    struct Case {
        BYTE male;
        int button;
        DWORD GeneratorChoices::*choice;
        DWORD from, to;
        BYTE face, clothes, model;  // the change flags the choice sets
    };
    const Case cases[] = {
        {1, 3, &GeneratorChoices::face, 0, 7, 1, 1, 0},       {0, 3, &GeneratorChoices::face, 0, 19, 1, 1, 0},
        {1, 4, &GeneratorChoices::face, 7, 0, 1, 1, 0},       {0, 4, &GeneratorChoices::face, 19, 0, 1, 1, 0},
        {1, 10, &GeneratorChoices::colour, 40, 0, 1, 0, 0},   {0, 9, &GeneratorChoices::colour, 0, 40, 1, 0, 0},
        {1, 6, &GeneratorChoices::hair, 0, 6, 1, 0, 0},       {0, 7, &GeneratorChoices::hair, 6, 0, 1, 0, 0},
        {1, 13, &GeneratorChoices::eyebrows, 4, 0, 1, 0, 0},  {0, 12, &GeneratorChoices::eyebrows, 0, 5, 1, 0, 0},
        {1, 16, &GeneratorChoices::beard, 6, 0, 1, 0, 0},     {0, 15, &GeneratorChoices::beard, 0, 7, 1, 0, 0},
        // A man's model change recomposes the face (the bald model has no hair); a woman's does not.
        {1, 19, &GeneratorChoices::model, 0, 1, 1, 1, 1},     {0, 19, &GeneratorChoices::model, 0, 1, 0, 1, 1},
        {1, 18, &GeneratorChoices::model, 0, ModelosHCount - 1, 1, 1, 1},
        // Out of range values (never from the buttons) start again inside the range.
        {1, 4, &GeneratorChoices::face, 200, 1, 1, 1, 0},     {0, 10, &GeneratorChoices::colour, 99, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Generador.GeneradorIsMale = c.male;
        Current().*c.choice = c.from;
        OnGeneratorChoice(c.button);
        EXPECT_EQ(Current().*c.choice, c.to) << "button " << c.button << " sex " << int(c.male);
        EXPECT_EQ((std::vector<int>{Generador.GenFaceDirty, Generador.GenClothesDirty, Generador.GenModelDirty}),
                  (std::vector<int>{c.face, c.clothes, c.model}))
            << "button " << c.button;
    }
    // Clothes wrap over the current model's lists.
    Generador.GeneradorIsMale = 1;
    Generador.GenChoicesH.model = 0;
    AspectClothes& clothes = AspectsH[0];
    ASSERT_GT(clothes.count1, 0u);
    clothes.current1 = 0;
    OnGeneratorChoice(21);
    EXPECT_EQ(clothes.current1, clothes.count1 - 1);
    OnGeneratorChoice(22);
    EXPECT_EQ(clothes.current1, 0u);
    clothes.current2 = clothes.count2 - 1;
    OnGeneratorChoice(25);
    EXPECT_EQ(clothes.current2, 0u);
}

TEST_F(GeneratorTest, AHeldChoiceRepeatsEveryHalfSecond) {
    Enter();
    Generador.GenChoicesH.hair = Generador.GenChoicesM.hair = 0;
    const CheckButton& next = MenuButtons[7];
    MoveMouse(next.x + next.width / 2, next.y + next.height / 2);
    GenFrame();
    LeftButton(true);
    GenFrame();
    EXPECT_EQ(Current().hair, 1u) << "the first choice comes with the press";
    struct Hold {
        DWORD ms;
        DWORD hair;
    };
    for (const Hold& h : {Hold{499, 1}, Hold{1, 2}, Hold{300, 2}, Hold{200, 3}}) {
        plat::AdvanceTestClock(h.ms);
        GenFrame();
        EXPECT_EQ(Current().hair, h.hair) << "after " << h.ms << " ms more";
    }
    LeftButton(false);
    plat::AdvanceTestClock(2000);
    GenFrame();
    EXPECT_EQ(Current().hair, 3u) << "nothing once the button is up";
}

TEST_F(GeneratorTest, TheShownSexButtonChangesNothing) {
    Enter();
    UpdateGeneratorModel(1);  // a man at least once
    // The man's body is marked in a field that a clone does not copy: a rebuilt
    // body lacks the mark even where the allocator gives it the old address.
    ASSERT_NE(Generador.GeneradorBody, nullptr);
    constexpr float kMark = 123.5f;
    Generador.GeneradorBody->depthWriteAlphaLimit = kMark;
    Generador.GenFaceDirty = Generador.GenClothesDirty = Generador.GenModelDirty = 7;
    UpdateGeneratorModel(1);
    ASSERT_NE(Generador.GeneradorBody, nullptr);
    EXPECT_EQ(Generador.GeneradorBody->depthWriteAlphaLimit, kMark) << "the man's body is kept";
    EXPECT_EQ(Generador.GenFaceDirty, 7);
    UpdateGeneratorModel(2);
    EXPECT_EQ(Generador.GeneradorIsMale, 0);
    ASSERT_NE(Generador.GeneradorBody, nullptr);
    EXPECT_NE(Generador.GeneradorBody->depthWriteAlphaLimit, kMark) << "the woman's body replaces the man's";
    EXPECT_STREQ(MenuButtons[17].text.Text(), GetText(661)) << "the make-up caption";
}

TEST_F(GeneratorTest, PointsAndCreateChecks) {
    Enter();
    SetGeneradorPage(1);
    struct Step {
        int button;
        DWORD free;
        std::vector<DWORD> rows;
    };
    const std::vector<Step> steps = {
        {10, 10, {0, 0, 0, 0, 0, 0}},  // taking from an empty row changes nothing
        {11, 9, {1, 0, 0, 0, 0, 0}},  {11, 8, {2, 0, 0, 0, 0, 0}}, {11, 7, {3, 0, 0, 0, 0, 0}},
        {11, 6, {4, 0, 0, 0, 0, 0}},  {11, 6, {4, 0, 0, 0, 0, 0}},  // a row holds at most 4
        {26, 5, {4, 0, 0, 0, 0, 1}},  {10, 6, {3, 0, 0, 0, 0, 1}},  {23, 5, {3, 0, 0, 0, 1, 1}},
    };
    for (const Step& s : steps) {
        ClickButton(s.button);
        std::vector<DWORD> rows(Generador.AssignedPoints, Generador.AssignedPoints + 6);
        EXPECT_EQ(Generador.FreePoints, s.free) << "button " << s.button;
        EXPECT_EQ(rows, s.rows) << "button " << s.button;
    }
    // The create checks: a short name first, then points left.
    struct Create {
        const char* name;
        DWORD free;
        int text;  // 0: sent
    };
    const Create creates[] = {{"ab", 0, 279}, {"abc", 1, 278}, {"ab", 3, 278}, {"abc", 0, 203}};
    for (const Create& c : creates) {
        GeneradorNameField.SetText(0, c.name);
        Generador.FreePoints = c.free;
        LoginStatusText[0][0] = 0;
        ClickButton(7);
        EXPECT_STREQ(LoginStatusText[0], GetText(c.text)) << c.name << " " << c.free;
    }
}

// The screen that follows (the character choice) reads Tab and slot clicks
// only while no text input is active.
TEST_F(GeneratorTest, EndingGivesTheKeyboardBack) {
    Enter();
    SetGeneradorPage(1);
    ASSERT_TRUE(IsTextInputActive()) << "the description page types into the name field";
    ASSERT_EQ(GeneradorNameField.GetFocus(), 0);
    EndGenerador();
    entered_ = false;
    EXPECT_FALSE(IsTextInputActive());
    EXPECT_EQ(GeneradorNameField.GetFocus(), -1);
}

TEST_F(GeneratorTest, ProfilesWrapAndResetThePoints) {
    Enter();
    UpdateGeneratorModel(1);  // the men's class names
    SetGeneradorPage(1);
    Generador.ChosenProfile = 2;
    Generador.FreePoints = 4;
    Generador.AssignedPoints[0] = 4;
    Generador.AssignedPoints[1] = 2;
    ClickButton(4);
    EXPECT_EQ(Generador.ChosenProfile, 0);
    EXPECT_EQ(Generador.FreePoints, 10u);
    EXPECT_EQ(Generador.AssignedPoints[0] + Generador.AssignedPoints[1], 0u);
    EXPECT_STREQ(MenuButtons[3].text.Text(), "guerrero");
    ClickButton(5);
    EXPECT_EQ(Generador.ChosenProfile, 2);
    EXPECT_STREQ(MenuButtons[3].text.Text(), "mago");
    // Every opening of the page gives all points back.
    Generador.AssignedPoints[2] = 3;
    Generador.FreePoints = 7;
    SetGeneradorPage(0);
    SetGeneradorPage(1);
    EXPECT_EQ(Generador.FreePoints, 10u);
    EXPECT_EQ(Generador.AssignedPoints[2], 0u);
}

TEST_F(GeneratorTest, TheNewCharacterRecord) {
    Enter();
    GeneradorNameField.SetText(0, "Dalia");
    Generador.ChosenProfile = 1;  // stat firsts 8, 14, 10, 10, 8, 10 for pairs 0..5
    for (int row = 0; row < 6; ++row) Generador.AssignedPoints[row] = static_cast<DWORD>(row % 3);
    BYTE record[kNewCharRecordSize];
    BuildNewCharRecord(record);
    EXPECT_STREQ(reinterpret_cast<const char*>(record), "Dalia");
    BYTE aspect[kAspectSize];
    BuildAspectFromChoices(aspect);
    EXPECT_EQ(std::memcmp(record + 12, aspect, kAspectSize), 0);
    EXPECT_EQ(record[23], 1) << "the slot";
    for (int i = 24; i <= 28; ++i) EXPECT_EQ(record[i], 0) << "no server chosen: offset " << i;
    EXPECT_EQ(record[29], 1) << "the class";
    // Values for pairs 5, 0, 4, 3, 2, 1; rows show pairs 5, 0, 3, 4, 2, 1.
    const int expected[6] = {10 + 0, 8 + 1, 8 + 0, 10 + 2, 10 + 1, 14 + 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(plat::LoadU16(record + 30 + 2 * i), expected[i]) << "value " << i;
    // A badge of the account and the slot, shown with leading zeros.
    const DWORD badge = aspect[1] | aspect[2] << 8;
    EXPECT_EQ(badge, Generador.BadgeNumber);
    SelectedSlot = 2;
    EndGenerador();
    entered_ = false;
    Enter();
    EXPECT_EQ(Generador.BadgeNumber ^ badge, 3u) << "slots 1 and 2 differ in the slot's bits only";
    NewCharServerId = 5;
    NewCharBlock = 2;
    BuildNewCharRecord(record);
    EXPECT_EQ(plat::LoadU32(record + 24), 5u);
    EXPECT_EQ(record[28], 2);
    GameMasterAccount = 1;
    BuildNewCharRecord(record);
    EXPECT_EQ(plat::LoadU32(record + 24), 0u) << "a game master chooses no server";
}

TEST_F(GeneratorTest, AttributeHintsIncludeTheirEdges) {
    Enter();
    SetGeneradorPage(1);
    // The hint box's area, compared with a frame whose pointer is on no row.
    auto boxPixels = [&] {
        std::vector<WORD> pixels;
        for (int y = 100; y < 190; y += 3)
            for (int x = 425; x < 618; x += 3) pixels.push_back(PixelOf(BackBlock, x, y));
        return pixels;
    };
    MoveMouse(20, 400);
    GenFrame();
    const std::vector<WORD> none = boxPixels();
    const struct {
        int x, y;
        bool hint;
    } cases[] = {{100, 100, true}, {358, 120, true}, {200, 121, false}, {200, 122, true}, {359, 110, false},
                 {361, 130, true}, {362, 130, false}, {200, 205, false}, {358, 226, true}, {200, 227, false},
                 {99, 150, false}};
    for (const auto& c : cases) {
        MoveMouse(c.x, c.y);
        GenFrame();
        EXPECT_EQ(boxPixels() != none, c.hint) << c.x << "," << c.y;
    }
}

TEST(GeneratorDigitsTest, FiveDigitsWithLeadingZeros) {
    const struct {
        DWORD number;
        BYTE digits[5];
    } cases[] = {{42, {0, 0, 0, 4, 2}}, {0, {0, 0, 0, 0, 0}}, {99999, {9, 9, 9, 9, 9}}, {123456, {1, 2, 3, 4, 5}},
                 {65535, {6, 5, 5, 3, 5}}};
    for (const auto& c : cases) {
        BYTE digits[5];
        SplitDigits5(c.number, digits);
        EXPECT_EQ(std::vector<BYTE>(digits, digits + 5), std::vector<BYTE>(c.digits, c.digits + 5)) << c.number;
    }
}

TEST_F(GeneratorTest, BadInputIsHandled) {
    // Class tables of fewer than two classes and empty stat lists.
    for (std::size_t n : {0u, 1u}) {
        std::vector<ClassInfo> classes;
        if (n) classes.push_back(MakeClass("Solo", "Sola", {}));
        SetClasses(classes);
        Generador.ChosenProfile = 5;
        Enter();
        EXPECT_EQ(Generador.ChosenProfile, 0) << n << " classes";
        SetGeneradorPage(1);
        for (int b : {4, 5, 4}) ClickButton(b);
        EXPECT_EQ(Generador.ChosenProfile, 0);
        GenFrame();
        BYTE record[kNewCharRecordSize];
        BuildNewCharRecord(record);
        EXPECT_EQ(plat::LoadU16(record + 30), 0) << "no stat pairs: the values are the points only";
        EndGenerador();
        entered_ = false;
    }
    // A stored character whose looks are out of every range.
    SetClasses({MakeClass("Guerrero", "Guerrera", {14, 10, 14, 6, 6, 8})});
    CharacterRecord& r = CharacterSlots[1];
    r.bytes[0] = 1;
    std::memcpy(r.bytes.data() + 2, "Roto", 5);
    const BYTE looks[kAspectSize] = {1, 0, 0, 250, 250, 250, 250, 250, 250, 250, 250};
    std::memcpy(r.bytes.data() + 41, looks, kAspectSize);
    r.bytes[64] = 200;  // a class the table does not have
    r.bytes[42] = 0x34;
    r.bytes[43] = 0x12;
    Enter();
    EXPECT_EQ(Generador.BadgeNumber, 0x1234u) << "the stored character's badge";
    EXPECT_LT(Generador.GenChoicesH.face, 8u);
    EXPECT_LT(Generador.GenChoicesH.model, ModelosHCount);
    SetGeneradorPage(1);
    EXPECT_EQ(Generador.ChosenProfile, 0);
    GenFrame();
    // Buttons the pages do not have.
    for (int b : {-7, 6, 31, 39, 40, 1000}) {
        HoveredButton = b;
        MouseState.LeftDown = MouseState.LeftClick = 1;
        OnGenDescMouse();
    }
    SetGeneradorPage(0);
    for (int b : {-7, 0, 5, 30, 40, 1000}) UpdateGeneratorModel(b);
    EndGenerador();
    entered_ = false;
    r = CharacterRecord{};
    // No model sets at all: no division by a model count of 0, no body.
    ModelAnimSet* men = ModelosH;
    const DWORD menCount = ModelosHCount;
    ModelosH = nullptr;
    ModelosHCount = 0;
    Generador.GeneradorIsMale = 1;
    RandomizeChoices();
    Generador.GeneradorIsMale = 1;
    for (int b : {27, 19, 18, kRandomLooks}) UpdateGeneratorModel(b);
    EXPECT_EQ(Generador.GeneradorBody, nullptr);
    EXPECT_EQ(Generador.GenChoicesH.model, 0u);
    BYTE aspect[kAspectSize];
    BuildAspectFromChoices(aspect);
    EXPECT_EQ(aspect[10], 0);
    ModelosH = men;
    ModelosHCount = menCount;
}

}  // namespace
