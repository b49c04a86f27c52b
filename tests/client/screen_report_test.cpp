// The screen report the road tests read: a window's records in screen
// points, a line's text as one record however it came, and an item list's
// lines named by their objects, found among the lists' own entries.
#include <sstream>
#include <string>
#include <vector>

#include "client/kernel/ScreenReport.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/windows/ItemLists.h"
#include "listbox_fixture.h"

namespace {

// The report's lines that start with a word.
std::vector<std::string> Records(const std::string& report, const std::string& kind) {
    std::vector<std::string> found;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(kind + " ", 0) == 0) found.push_back(line);
    return found;
}

TEST_F(ListBoxTest, TheReportGivesTheWindowItsListsLinesAndTheirTexts) {
    ListBox* text = MakeBox(48);
    text->desc.id = 1;
    ListBoxAddItem(text, reinterpret_cast<DWORD_PTR>(CopyString("uno")), 1);
    ListBoxAddItem(text, reinterpret_cast<DWORD_PTR>(CopyString("dos\r\nlineas")), 1);
    WindowRec* win = FindWin(101);
    ASSERT_NE(win, nullptr);
    ListBox* items = AddListBox(win, 2, 2, 10, 100, 56, 200, 112);
    items->desc.id = 2;
    InvItem* held = NewInvItem(&InventoryItems, &InventoryItemCount, 7, 0, 3);
    ListBoxAddItem(items, reinterpret_cast<DWORD_PTR>(held), 1);
    // A key that is no entry of the lists is never followed.
    ListBoxAddItem(items, static_cast<DWORD_PTR>(0x1234), 1);

    const std::string report = ScreenReportText(5);
    EXPECT_EQ(Records(report, "frame"), std::vector<std::string>{"frame 5"});
    EXPECT_EQ(Records(report, "window"), std::vector<std::string>{"window 101 100 50 399 449"});
    const std::vector<std::string> expected = {
        "row 101 1 0 110 60 309 75 uno",
        "row 101 1 1 110 76 309 91 dos  lineas",
        "row 101 2 0 110 150 309 205 object 7 x3",
        "row 101 2 1 110 206 309 261 #4660",
    };
    EXPECT_EQ(Records(report, "row"), expected) << report;
    UnlinkInvItem(&InventoryItems, &InventoryItemCount, held);
}

}  // namespace
