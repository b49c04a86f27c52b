// The client's settings: the client ini, Default.INI, the F-key macros and the
// engine ini's flags.

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Orvane/Login.h"
#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/Relations.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/services/log.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/CustomWin.h"
#include "client/world/fading.h"
#include "client/world/zone.h"
#include "client_fixture.h"
#include "platform/input.h"
#include "platform/profile.h"

namespace {

// The settings are globals, so a value lasts from one read to the next within a test, and some
// case tables below depend on that.
class ConfigTest : public ClientFolderTest {
protected:
    void SetUp() override {
        ClientFolderTest::SetUp();
        // No sound device or disc in these tests: the sound switches stay off.
        render_ = std::make_unique<RENDER>();
        render_->SetupRender(0);
    }
    // The renderer goes before the base fixture is taken down, in reverse order of SetUp. The two
    // log variables outlive the test, so they are put back by hand after the cases that switch
    // logging on.
    void TearDown() override {
        render_.reset();
        DebugLogFlag = 0;
        LogSwitches.enabled = 1;
        ClientFolderTest::TearDown();
    }
    // A fresh client ini with one section.
    void Ini(const std::string& bytes) { Write("Vornhal.INI", bytes); }
    // Reads every setting with the sound switches off, so no sound starts.
    void ReadAll(const std::string& ini) {
        // The caller's text lands right after the sound section, so it must open with its own
        // section header; a bare key would be read as part of SoundFlags.
        Ini("[SoundFlags]\r\nMusica=0\r\nFX=0\r\nAmbiente=0\r\n" + ini);
        ReadAllSettings();
    }
    std::unique_ptr<RENDER> render_;
};

TEST_F(ConfigTest, AMissingClientIniGivesEveryDefault) {
    // Apart from the three sound switches the ini holds no keys, so the values below are the
    // fallbacks for absent keys.
    ReadAll("");
    EXPECT_EQ(ImageLoadMode, 1);
    EXPECT_EQ(DepthLoadMode, 1);
    EXPECT_EQ(ChatMode, 0);
    // Bits 1, 2, 6 and 7 are the ones that Dithering, BilinearFiltering and PerspectCorrect clear
    // together further down; bit 10 follows MipMapping.
    EXPECT_EQ(render_->caps, (1u << 1) | (1u << 2) | (1u << 6) | (1u << 7) | (1u << 10));
    EXPECT_EQ(ModelLoadFlags, 0x800u);
    const int limits[6] = {600, 1500, 300, 1000, 0, 1000};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(LodLimits[i], limits[i]) << i;
    EXPECT_EQ(GameLOD, 0);
    EXPECT_EQ(Trans2D, 1);
    EXPECT_EQ(SombraTextos, 1);
    EXPECT_EQ(MantenerCapas, 1);
    // Just bit 0 answers to AllowFade, so the other bits of FadeEnabled are left out of the
    // comparison.
    EXPECT_EQ(FadeEnabled & 1u, 1u);
    EXPECT_EQ(ClientPort, 0u);
    EXPECT_STREQ(ForceLogin, "");
}

TEST_F(ConfigTest, ValuesOutsideTheirRangeAreBroughtIntoIt) {
    struct IntCase {
        const char* name;
        std::string ini;
        std::function<int()> read;
        int expected;
    };
    // Out-of-range values are handled in three ways. The LOD settings are clamped, so 7 becomes 2
    // and -3 becomes 0. ChatMode 6 and port 70000 fall back to 0 instead of the nearest limit.
    // Byte settings keep their low byte: 511 becomes 255, and 258 becomes 2, which shows that the
    // cut comes before the check against 5. Numbers too long for an int stop at its limit instead
    // of wrapping, as the INT_MIN row shows.
    const IntCase cases[] = {
        {"GameLOD above 2", "[3DFlags]\r\nGameLOD=7\r\n", [] { return GameLOD; }, 2},
        {"GameLOD negative", "[3DFlags]\r\nGameLOD=-3\r\n", [] { return GameLOD; }, 0},
        {"GameLOD huge", "[3DFlags]\r\nGameLOD=99999999999999999999\r\n", [] { return GameLOD; }, 2},
        {"GenLOD", "[3DFlags]\r\nGenLOD=3\r\n", [] { return GenLOD; }, 2},
        {"InfoModelLOD", "[3DFlags]\r\nInfoModelLOD=-1\r\n", [] { return InfoModelLOD; }, 0},
        {"ChatMode above 5 is the room", "[GameFlags]\r\nChatMode=6\r\n", [] { return int{ChatMode}; }, 0},
        {"ChatMode low byte", "[GameFlags]\r\nChatMode=258\r\n", [] { return int{ChatMode}; }, 2},
        {"ClientPort above 65535 is any port", "[LoginServer]\r\nClientPort=70000\r\n", [] { return int(ClientPort); }, 0},
        {"ClientPort negative", "[LoginServer]\r\nClientPort=-4\r\n", [] { return int(ClientPort); }, 0},
        {"ChatIgnore low byte", "[GameFlags]\r\nChatIgnore=511\r\n", [] { return int{ChatIgnore}; }, 255},
        {"not a number", "[3DFlags]\r\nGameLOD=alto\r\n", [] { return GameLOD; }, 0},
        {"a limit", "[3DFlags]\r\nLOW_LIMIT_2=-99999999999\r\n", [] { return LodLimits[5]; }, INT_MIN},
    };
    for (const IntCase& c : cases) {
        ReadAll(c.ini);
        EXPECT_EQ(c.read(), c.expected) << c.name;
    }
}

TEST_F(ConfigTest, EachSettingSteersItsModule) {
    struct Case {
        const char* name;
        std::string ini;
        std::function<bool()> holds;
    };
    // The order of the rows matters. MipMapping=5 changes nothing, so it passes only straight
    // after MipMapping=2, and Log=0 must follow Log=1 because it leaves the flag set. The
    // WindowMode row sets Windowed to 1 itself, so the 0 it then finds must come from ReadSetting.
    const Case cases[] = {
        {"WindowMode=1 still runs full screen", "[GameFlags]\r\nWindowMode=1\r\n",
         [] { Windowed = 1; ReadSetting("GameFlags", "WindowMode", "0", false); return Windowed == 0; }},
        {"ProgressiveLoad=0 wins over the sector keys",
         "[GameFlags]\r\nUncompressImageBySector=1\r\nUncompressZBufferBySector=1\r\nProgressiveLoad=0\r\n",
         [] { return ImageLoadMode == 1 && DepthLoadMode == 1; }},
        {"sector keys alone", "[GameFlags]\r\nUncompressImageBySector=1\r\nProgressiveLoad=-1\r\n",
         [] { return ImageLoadMode == 2 && DepthLoadMode == 1; }},
        {"section and key names ignore case", "[gameflags]\r\ncHaTmOdE=3\r\nchatmodenick=Ana\r\n",
         [] { return ChatMode == 3 && std::string(ChatModeNick) == "Ana"; }},
        {"MipMapping=0", "[3DFlags]\r\nMipMapping=0\r\n",
         [this] { return ModelLoadFlags == 0 && !(render_->caps & (1u << 10)) && !(render_->caps & (1u << 12)); }},
        {"MipMapping=2", "[3DFlags]\r\nMipMapping=2\r\n",
         [this] { return ModelLoadFlags == 0x800 && (render_->caps & (1u << 10)) && (render_->caps & (1u << 12)); }},
        {"MipMapping=5 keeps what MipMapping=2 set", "[3DFlags]\r\nMipMapping=5\r\n",
         [this] { return ModelLoadFlags == 0x800 && (render_->caps & (1u << 10)) && (render_->caps & (1u << 12)); }},
        {"Dithering and filtering off", "[3DFlags]\r\nDithering=0\r\nBilinearFiltering=0\r\nPerspectCorrect=0\r\n",
         [this] { return (render_->caps & ((1u << 1) | (1u << 2) | (1u << 6) | (1u << 7))) == 0; }},
        {"LevelZBuffer ignored without ALTERNATIVE_DEPTH", "[3DFlags]\r\nLevelZBuffer=2\r\n",
         [] { return VectorizeQuality == 1; }},
        {"AllowFade=0 switches fades off", "[2DFlags]\r\nAllowFade=0\r\n", [] { return (FadeEnabled & 1u) == 0; }},
        {"AllowFade=1 switches them on", "[2DFlags]\r\nAllowFade=1\r\n", [] { return (FadeEnabled & 1u) == 1; }},
        {"2D switches", "[2DFlags]\r\nTrans2D=0\r\nSombraTextos=0\r\nMantenerCapas=0\r\n",
         [] { return !Trans2D && !SombraTextos && !MantenerCapas; }},
        {"forced login kept as text", "[LoginServer]\r\nForceLogin=%s%n\r\nForcePassword=secreta\r\n",
         [] { return std::string(ForceLogin) == "%s%n" && std::string(ForcePassword) == "secreta"; }},
        {"InitEditor opens the main menu", "[EditorFlags]\r\nInitEditor=1\r\nnewsid=12\r\n",
         [] { return game_status == MENU && NewsId == 12; }},
        {"Log=1 switches the debug logs on", "[GameFlags]\r\nLog=1\r\n",
         [] { return DebugLogFlag == 1 && LogSwitches.enabled == 1; }},
        {"Log=0 leaves them as they are", "[GameFlags]\r\nLog=0\r\n",
         [] { return DebugLogFlag == 1 && LogSwitches.enabled == 1; }},
    };
    for (const Case& c : cases) {
        // Starting from a status other than MENU makes the InitEditor row prove that the read
        // changed it.
        game_status = BRENMOOR;
        ReadAll(c.ini);
        EXPECT_TRUE(c.holds()) << c.name;
    }
}

TEST_F(ConfigTest, TheEngineIniSwitchesDepthMeshesAndLowMemory) {
    ReadQuillonIni("Quillon.INI");
    EXPECT_EQ(AlternativeDepth, 0);
    EXPECT_EQ(MemoryMode, 0);
    WritePrivateProfileStringA("FLAGS", "ALTERNATIVE_DEPTH", "1", "Quillon.INI");
    WritePrivateProfileStringA("FLAGS", "LOW_MEMORY", "5", "Quillon.INI");
    ReadQuillonIni("Quillon.INI");
    EXPECT_EQ(AlternativeDepth, 1);
    // LOW_MEMORY=5 is held to the highest mode, 2.
    EXPECT_EQ(MemoryMode, 2);
    EXPECT_EQ(TextureShift, 2);
    EXPECT_TRUE(std::filesystem::is_directory(game_->game() / "GFX" / "VCR"));
    ReadAll("[3DFlags]\r\nLevelZBuffer=2\r\n");
    // With depth meshes on, the quality is 7 - 2 = 5. The same ini gave 1 in the test above, where
    // the engine flag was off.
    EXPECT_EQ(VectorizeQuality, 5);
    ReadAll("[3DFlags]\r\nLevelZBuffer=-2147483648\r\n");
    // The clamp turns the lowest int into 0, giving 7 - 0 = 7. Subtracting first would overflow an
    // int.
    EXPECT_EQ(VectorizeQuality, 7) << "held to 0..6 before 7 - value";
    // A null key removes the whole FLAGS section, so the next read returns the depth flag to its
    // default and later tests do not inherit it.
    WritePrivateProfileStringA("FLAGS", nullptr, nullptr, "Quillon.INI");
    ReadQuillonIni("Quillon.INI");
    // TextureShift is reset by hand so that the 2 from low memory mode does not reach other tests.
    TextureShift = 0;
    EXPECT_EQ(AlternativeDepth, 0);
}

TEST_F(ConfigTest, SingleKeysAreReadAndWrittenForTheOptionsAndLoginScreens) {
    EXPECT_EQ(ReadIniInt("3DFlags", "GameLOD", false), 6) << "a missing key reads as 6";
    WriteIniInt("3DFlags", "GameLOD", 2);
    EXPECT_EQ(ReadIniInt("3DFlags", "GameLOD", false), 2);
    Write("DATA/CONFIG/Default.INI", "[3DFlags]\r\nGameLOD=1\r\n");
    // The last argument picks the file: true reads Default.INI, false the client ini. They hold 1
    // and 2 here, so the result tells which one was read.
    EXPECT_EQ(ReadIniInt("3dflags", "gamelod", true), 1);
    // A null section gives 0, not the 6 of a missing key.
    EXPECT_EQ(ReadIniInt(nullptr, "GameLOD", false), 0);
    WriteIniString("GameFlags", "ChatModeNick", "Pepe");
    WriteIniInt(nullptr, "x", 1);
    EXPECT_NE(Read("Vornhal.INI").find("ChatModeNick=Pepe"), std::string::npos);

    SetLoginName("");
    SaveLastLogin();
    EXPECT_EQ(Read("Vornhal.INI").find("LastLogin"), std::string::npos) << "an empty field is not written";
    SetLoginName("cuentalarguisima1234");
    SaveLastLogin();
    // Emptying the field first means that the name found after LoadLastLogin can only have come
    // from the ini.
    SetLoginName("");
    LoadLastLogin();
    // The carriage return in the searched text proves that the value ends after ten characters;
    // without it the full name would match too.
    EXPECT_NE(Read("Vornhal.INI").find("LastLogin=cuentalarg\r"), std::string::npos)
        << "the login field keeps 10 characters";
    EXPECT_STREQ(GetLoginName(), "cuentalarg");
    // Writing the key directly goes around the field's own limit, so here the 20 characters must
    // be cut while loading.
    WriteIniString("GameFlags", "LastLogin", "cuentalarguisima1234");
    LoadLastLogin();
    EXPECT_STREQ(GetLoginName(), "cuentalarg") << "a longer remembered name is cut to the field";
}

TEST_F(ConfigTest, FKeyMacrosGoToTheirSlots) {
    struct Case {
        const char* key;
        int accepted;
        int slot;
    };
    // F1 to F12 use slots 0 to 11 and SF1 to SF12 use 12 to 23, so SF3 is 12 + 3 - 1 = 14. A slot
    // of -1 matches no index, which makes the loop below expect every slot to be empty after a
    // refused key.
    const Case cases[] = {
        {"F1", 1, 0},   {"f12", 1, 11}, {"SF1", 1, 12}, {"sf12", 1, 23}, {"F0", 0, -1},
        {"F13", 0, -1}, {"SF", 0, -1},  {"F", 0, -1},   {"F001", 0, -1}, {"G1", 0, -1},
        {"", 0, -1},    {"F1x", 0, -1}, {"SSF1", 0, -1},
    };
    for (const Case& c : cases) {
        // Clearing all slots keeps the previous row's macro from being taken for a stray write.
        for (std::string& m : FKeyMacros) m.clear();
        EXPECT_EQ(AccelKeySlot(c.key, "hola"), c.accepted) << c.key;
        for (int slot = 0; slot < kFKeyMacroCount; ++slot)
            EXPECT_EQ(FKeyMacros[slot], slot == c.slot ? "hola" : "") << c.key << " slot " << slot;
    }
    EXPECT_EQ(AccelKeySlot(nullptr, "x"), 0);
    AccelKeySlot("F2", std::string(300, 'm').c_str());
    // An overlong macro is cut to the limit, not refused.
    EXPECT_EQ(FKeyMacros[1].size(), kFKeyMacroMax);

    Write("DATA/CONFIG/AcceleratorKeys.INI", "[StringAcc]\r\nF3=/saludo\r\nSF3=Buenas %s %n\r\nF9=\r\n");
    for (std::string& m : FKeyMacros) m.clear();
    LoadAcceleratorKeys();
    EXPECT_EQ(FKeyMacros[2], "/saludo");
    // The percent signs come through unchanged, so macro text is not used as a format.
    EXPECT_EQ(FKeyMacros[14], "Buenas %s %n");
    WriteAcceleratorKey("F4", "nueva");
    EXPECT_NE(Read("DATA/CONFIG/AcceleratorKeys.INI").find("F4=nueva"), std::string::npos);
}

TEST_F(ConfigTest, AnFKeyPutsItsMacroIntoTheActiveInputLine) {
    for (std::string& m : FKeyMacros) m.clear();
    AccelKeySlot("F3", "normal");
    AccelKeySlot("SF3", "con mayúsculas");
    struct Case {
        const char* name;
        bool inputActive;
        bool shift;
        int applied;
        const char* text;
    };
    // Shift moves the same key from slot 2 to slot 14. The expected text spells ú as the single
    // byte FA, its Windows-1252 code.
    const Case cases[] = {
        {"F3", true, false, 1, "normal"},
        {"Shift+F3", true, true, 1, "con may\xFAsculas"},
        {"input line closed", false, false, 0, ""},
    };
    for (const Case& c : cases) {
        InputLine.active = c.inputActive;
        InputLine.text[0] = 0;
        // The press is set again on each round, because applying a macro may use it up.
        KeyHit[VK_F3] = 1;
        KeyDown[VK_LSHIFT] = c.shift;
        EXPECT_EQ(ApplyFKeyMacro(), c.applied) << c.name;
        EXPECT_STREQ(InputLine.text, c.text) << c.name;
        KeyDown[VK_LSHIFT] = 0;
    }
    // A closed input line may leave the F3 press standing, and it has to go so that F5 is the only
    // one pending.
    KeyHit[VK_F3] = 0;
    InputLine.active = 1;
    KeyHit[VK_F5] = 1;
    EXPECT_EQ(ApplyFKeyMacro(), 0) << "an empty slot";
    // The press is cleared even though the slot had nothing to insert.
    EXPECT_EQ(KeyHit[VK_F5], 0) << "the press is consumed";
    InputLine.active = 0;
}

}  // namespace
