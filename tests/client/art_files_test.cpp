// The art writers' files: a game name's backslashes become folders below the
// staging folder and the folders are made; a file already there is replaced;
// a file that cannot be written stops the writing and is named; the sink
// writers' command line puts each pack's files below STAGE/<PACK> and answers
// 2 for a wrong command line, 1 when a file cannot be written.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/artfiles/ArtFiles.h"

namespace {

namespace fs = std::filesystem;

// Each test works in its own folder, named after the running test, so files from one test can't
// satisfy or upset the checks of another.
class ArtFilesTest : public testing::Test {
protected:
    void SetUp() override {
        root = fs::path(testing::TempDir()) /
               ("art_files_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that ended before its TearDown may have left files here, and a stale after.pcx
        // would make the stopped list look as if it had gone on. Removing a folder that does not
        // exist is no error.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    static std::string Read(const fs::path& path) {
        // Binary mode keeps the bytes exactly as written. A file that does not open reads as an
        // empty string, so Read alone cannot tell a missing file from an empty one.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path root;
};

TEST_F(ArtFilesTest, GameNamesBecomeFoldersAndFilesAreReplaced) {
    EXPECT_EQ(artfiles::ArtFilePath(root, "DATA\\MENU\\fondo.pcx"), root / "DATA/MENU/fondo.pcx");
    // The explicit length of 3 keeps the NUL and the b after it; built from the bare literal, the
    // string would end at "a".
    ASSERT_TRUE(artfiles::WriteArtFile(root, "DATA\\MENU\\fondo.pcx", std::string("a\0b", 3)));
    EXPECT_EQ(Read(root / "DATA/MENU/fondo.pcx"), std::string("a\0b", 3));
    // One byte over three: had the old content been kept beyond the new, the file would read
    // "c\0b".
    ASSERT_TRUE(artfiles::WriteArtFile(root, "DATA\\MENU\\fondo.pcx", "c"));
    EXPECT_EQ(Read(root / "DATA/MENU/fondo.pcx"), "c");
    ASSERT_TRUE(artfiles::WriteArtFile(root, "plain.bin", ""));
    // Checked by its presence, since Read gives "" for a missing file too.
    EXPECT_TRUE(fs::is_regular_file(root / "plain.bin"));
}

TEST_F(ArtFilesTest, AFileThatCannotBeWrittenStopsTheList) {
    // A plain file named DATA makes it impossible to create the folder of that name. The temporary
    // stream closes at the end of the statement, so the file is on disk before the next call.
    std::ofstream(root / "DATA") << "a file where a folder should be";
    EXPECT_FALSE(artfiles::WriteArtFile(root, "DATA\\x.pcx", "x"));

    const std::vector<artfiles::ArtFile> files = {{"ok.pcx", "1"}, {"DATA\\x.pcx", "2"}, {"after.pcx", "3"}};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(artfiles::WriteArtFiles("someart", root, files));
    const std::string said = testing::internal::GetCapturedStderr();
    // The message gives the full path with the folders already converted, not the game name from
    // the list.
    EXPECT_EQ(said, "someart: cannot write " + (root / "DATA/x.pcx").string() + "\n");
    EXPECT_EQ(Read(root / "ok.pcx"), "1");
    EXPECT_FALSE(fs::exists(root / "after.pcx"));

    // The folder "fine" does not exist yet, so the stage itself is also made on the way.
    EXPECT_TRUE(artfiles::WriteArtFiles("someart", root / "fine", {{"A\\b.pcx", "b"}, {"c.pcx", "c"}}));
    EXPECT_EQ(Read(root / "fine/A/b.pcx"), "b");
    EXPECT_EQ(Read(root / "fine/c.pcx"), "c");
}

TEST_F(ArtFilesTest, SinkWritersCommandLine) {
    // The && hands a failed first write straight back as the writer's result. Each name is placed
    // below its pack, so a name that itself begins with GFX ends up in GFX/GFX.
    const auto writer = [](const artfiles::Sink& sink) {
        return sink("GFX", "GFX\\HSC\\a.qln", "model") && sink("DATA", "DATA\\b.pcx", "picture");
    };
    std::string stage = root.string();
    char program[] = "someart";
    // The arguments point into the buffer of stage, which must stay alive and unchanged while they
    // are in use.
    char* good[] = {program, stage.data()};
    EXPECT_EQ(artfiles::RunSinkWriter("someart", 2, good, writer), 0);
    EXPECT_EQ(Read(root / "GFX/GFX/HSC/a.qln"), "model");
    EXPECT_EQ(Read(root / "DATA/DATA/b.pcx"), "picture");

    testing::internal::CaptureStderr();
    // The same array with a count of 1: the count alone decides that the stage is missing.
    EXPECT_EQ(artfiles::RunSinkWriter("someart", 1, good, writer), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "usage: someart STAGE\n");

    // Here the stage itself is a file, so no pack folder can be made below it and the first sink
    // call already fails.
    std::ofstream(root / "blocked") << "a file";
    std::string blocked = (root / "blocked").string();
    char* bad[] = {program, blocked.data()};
    testing::internal::CaptureStderr();
    EXPECT_EQ(artfiles::RunSinkWriter("someart", 2, bad, writer), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "someart: cannot write below " + blocked + "\n");
}

}  // namespace
