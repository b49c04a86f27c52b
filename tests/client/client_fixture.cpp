/*
 * Sets up and clears the temporary game folder in order: the pack is written before it is added,
 * and packs and texts go before the folder.
 */
#include "client_fixture.h"

#include "Orvane/MultiPackFile.h"
#include "client/services/kernelvornhal.h"
#include "pak_writer.h"

void ClientFolderTest::SetUp() {
    game_.emplace();
    PakWriter().Write(game_->game() / "TEST.PAK");
    ASSERT_EQ(PackSet.Add("TEST"), 1);
}

void ClientFolderTest::TearDown() {
    PackSet.Clear();
    LanMessages.clear();
    game_.reset();
}

void ClientFolderTest::LoadTexts(const std::string& bytes) {
    Write("DATA/CONFIG/LANGUAGES/ES_Lan_Messages.txt", bytes);
    LoadLanguage();
}
