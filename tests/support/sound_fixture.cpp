#include "sound_fixture.h"

#include <cstdlib>
#include <unistd.h>

#include "KVDLibrary/KVD.h"

void SoundFolderTest::SetUp() {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "sound-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::current_path(folder_);
}

void SoundFolderTest::TearDown() {
    ShutdownSound();
    CloseCDAudio();
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::string SoundFolderTest::Write(const std::string& relative, const wav::Bytes& bytes) {
    std::filesystem::path path = folder_ / relative;
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(wav::WriteFile(path.string(), bytes)) << path;
    return path.string();
}
