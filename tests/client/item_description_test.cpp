// The description box of an object on the headless back buffer: its lines
// counted by the box's height, the boxes that are not drawn, and whole boxes
// against stored checksums. ITEM_DESCRIPTION_DUMP=<prefix> writes the frames
// as BMP files to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/gameplay/GameObjects.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemDescription.h"
#include "game_room.h"
#include "object_table.h"
#include "platform/byteorder.h"
#include "texture_writer.h"
#include "window_events.h"

namespace {

using object_table::Type;


class ItemDescriptionTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        DebugLogFlag = 1;
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        object_table::Load({
            {2, "un arco de tejo", 1, 0, 1, 12, 8, 0, 0xFFFF, {}, 3, 3, 0, 1},
            {3, "una flecha", 2, 0, 1, 0, 1, 0, 0x0001, {}, 0, 2},
            {4, "una poción de vida", 3, 1, 1, 30, 7, 1},
            {5, "una piedra", 2, 0, 1, 0, 7, 2, 0x0003},
            {6, "un cofre de roble", 6, 0, 1, 0, 50},
            {7, "un yelmo de acero", 12, 0, 3, 4, 15, 3, 0x0105, {{1, 2}, {102, 3}, {101, 0xFFFFFFFE}}, 0, 0, 25, 2},
            {8, "unos guantes", 15, 0, 2, 0, 0, 0, 0x03FF, {{0, 0}, {1, 9}}},
            {9, "sal", 5, 0, 1, 0, 15},
        });
        object_table::LoadClasses();
        object_table::SetCharacter(0, 1, 3);
        for (int i = 0; i < 6; ++i) plat::StoreU16(ClientCharacter + 65 + 2 * i, static_cast<WORD>(10 + i));
        plat::StoreU16(ClientCharacter + 210 + 2 * 1, 40);  // skill 1 at 40; skill 2 unknown (0)
        Clear();
    }
    void TearDown() override {
        FreeObjectTypes();
        FreeClassInfo();
        CloseConsole();
        DebugLogFlag = 0;
        WindowSetTest::TearDown();
    }
    static void Clear() { FillRect(BackBlock->surface, 0, 0, 640, 480, Rgb16(40, 60, 90)); }
    // The outline's size: from its top-left corner, along the first row and column.
    static std::pair<int, int> BoxSize(int x, int y) {
        const WORD outline = Rgb16(250, 250, 250);
        int w = 0, h = 0;
        while (x + w < 640 && PixelOf(BackBlock, x + w, y) == outline) ++w;
        while (y + h < 480 && PixelOf(BackBlock, x, y + h) == outline) ++h;
        return {w, h};
    }
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }
    std::size_t logSeen_ = 0;
};

TEST_F(ItemDescriptionTest, TheBoxHasALineForEachFilledFieldAndItsModifiers) {
    struct Case {
        const char* what;
        WORD id;
        int lines;
    } const cases[] = {
        // name, class, weight, kind, second value, companion, classes
        {"a bow", 2, 7},
        // name, class, weight, kind, second value, companion, classes
        {"its arrow", 3, 7},
        // name, class, unique, weight, kind, classes
        {"a potion", 4, 6},
        // name, level (class), unique and not storable in one line, weight, kind, breakage,
        // protection, three modifiers, classes
        {"a helmet", 7, 11},
        // name, level (class), kind, classes: an empty first modifier hides the others
        {"gloves", 8, 4},
        // a one-word name has no short name: class, weight, classes
        {"salt", 9, 3},
    };
    for (const Case& c : cases) {
        Clear();
        DescribeItem(c.id, 30, 40, 0);
        const auto [w, h] = BoxSize(30, 40);
        EXPECT_EQ(h, 11 * c.lines + 10) << c.what;
        EXPECT_GT(w, 40) << c.what;
        EXPECT_EQ(PixelOf(BackBlock, 29, 40), Rgb16(40, 60, 90)) << c.what;
    }
}

TEST_F(ItemDescriptionTest, NoBoxForIdZeroOrAClassSixObjectAndTheDefaultPlaceIsBesideThePanel) {
    const std::uint32_t empty = ChecksumOf(BackBlock);
    DescribeItem(6, 30, 40, 0);
    EXPECT_EQ(ChecksumOf(BackBlock), empty);
    NewLog();
    DescribeItem(0, 30, 40, 1);
    EXPECT_EQ(ChecksumOf(BackBlock), empty);
    EXPECT_NE(NewLog().find("FUCK FUCK FUCK"), std::string::npos);
    EXPECT_EQ(ConsoleOpen, 1);
    // An unknown object still gets its box, of the classes line alone.
    DescribeItem(60, 30, 40, 0);
    EXPECT_EQ(BoxSize(30, 40).second, 11 * 1 + 10);
    Clear();
    DescribeItem(9, 0, 0, 0);
    EXPECT_EQ(BoxSize(135, 190).second, 11 * 3 + 10);
}

TEST_F(ItemDescriptionTest, DescriptionBoxesDrawAsStored) {
    struct Case {
        WORD id;
        std::uint32_t sum;
    } const cases[] = {{7, 0xfcfbb8a1u}, {2, 0xfb0c4f8au}};
    for (const Case& c : cases) {
        Clear();
        DescribeItem(c.id, 100, 60, 0);
        const std::uint32_t sum = ChecksumOf(BackBlock);
        if (const char* dump = std::getenv("ITEM_DESCRIPTION_DUMP")) DumpBackBuffer(dump + std::to_string(c.id) + ".bmp");
        EXPECT_EQ(sum, c.sum) << std::hex << sum << " for object " << std::dec << c.id;
    }
}

}  // namespace
