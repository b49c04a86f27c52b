#pragma once
// The set-up the card-table unit tests share: a video session whose folder
// holds the sample table art (tools/tableart), the engine ready to build a
// table's scene from it, and at the end the scene freed and the table's
// globals put back as the client starts with them, so that every test builds
// its table afresh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/Material.h"
#include "card_table_wire.h"
#include "video_session.h"

// A player's message as the library delivers it, through the table's
// procedure: from `transport`, the payload's own sender inside.
DWORD DeliverToTable(DWORD type, DWORD transport, const std::vector<BYTE>& payload);

class CardTableFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A folder of the game's files on the search path until the test ends.
    void AddSearchFolder(const std::string& folder);

    VideoSession session_;
    std::vector<std::string> folders_;
    MATLIB* ownLibrary_ = nullptr;
};
