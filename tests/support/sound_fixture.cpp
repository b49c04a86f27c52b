/*
 * Keeps the game folder alive until sound and CD audio are both shut, and only then removes it.
 */
#include "sound_fixture.h"

#include "KVDLibrary/KVD.h"

void SoundFolderTest::SetUp() {
    game_.emplace();
    folder_ = game_->game();
}

void SoundFolderTest::TearDown() {
    ShutdownSound();
    CloseCDAudio();
    LeaveFolder();
}

void SoundFolderTest::Write(const std::string& relative, const wav::Bytes& bytes) {
    game_->Write(relative, std::string(bytes.begin(), bytes.end()));
}
