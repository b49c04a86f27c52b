// The sample game folder as tools/sample-game/make.sh builds it: the kernel
// reads its language texts, console words, settings, macros and start-up sounds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "KVDLibrary/KVD.h"
#include "Orvane/MultiPackFile.h"
#include "client/gameplay/GameSound.h"
#include "client/kernel/config.h"
#include "client/kernel/kernelvornhal.h"
#include "client/kernel/textfile.h"
#include "game_folder.h"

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

}  // namespace
