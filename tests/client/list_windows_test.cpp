// The character choice's chat page windows (players, channels, chat text) and
// the player-list panel's closing, on the headless screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/gameplay/GameFonts.h"
#include "client/kernel/kernelvornhal.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/ListWindows.h"
#include "window_events.h"

namespace {

using Lines = std::vector<std::string>;

Lines ItemsOf(DWORD window) {
    Lines lines;
    WindowRec* win = FindWin(window);
    for (ListBoxItem* item = win && win->listBoxes ? win->listBoxes->items : nullptr; item; item = item->next) {
        std::string line = reinterpret_cast<const char*>(item->data);
        lines.push_back(line.rfind("#a", 0) == 0 ? line.substr(2) : line);
    }
    return lines;
}

class ListWindowsTest : public WindowSetTest {
protected:
    void TearDown() override {
        FreeChannelList();
        WindowSetTest::TearDown();
    }
};

TEST_F(ListWindowsTest, ChatPageWindowsHaveTheirPlacesAndLists) {
    AddChannelToList("zona", 1);
    AddChannelToList("Amigos", 2);
    AddChannelToList("comercio", 3);
    OpenChatPageUserList();
    OpenChatPageChannelList();
    OpenChatPageTextWin();
    struct Case {
        DWORD id;
        int x, y, w, h;
        int listWidth, listHeight, lineHeight;
        BYTE kind;
        WORD maxItems;
        Lines items;
    };
    const Case cases[] = {
        {7, 396, 91, 203, 111, 200, 110, 14, 2, 0, {}},
        {8, 397, 268, 202, 91, 200, 84, 14, 1, 0, {"Amigos", "comercio", "zona"}},
        {9, 41, 91, 288, 278, 286, 270, GetFontLineHeight(1) + 2, 2, 1000, {}},  // below
    };
    for (const Case& c : cases) {
        WindowRec* win = FindWin(c.id);
        ASSERT_NE(win, nullptr) << c.id;
        EXPECT_EQ(win->desc.x, c.x) << c.id;
        EXPECT_EQ(win->desc.y, c.y) << c.id;
        EXPECT_EQ(win->desc.width, c.w) << c.id;
        EXPECT_EQ(win->desc.height, c.h) << c.id;
        EXPECT_EQ(win->desc.callback, MakeWinCallback(GameWinEvent)) << c.id;
        ASSERT_EQ(win->listBoxCount, 1) << c.id;
        const ListBoxDesc& d = win->listBoxes->desc;
        EXPECT_EQ(d.x, c.x + 2) << c.id;
        EXPECT_EQ(d.y, c.y + 2) << c.id;
        EXPECT_EQ(d.width, c.listWidth) << c.id;
        EXPECT_EQ(d.height, c.listHeight) << c.id;
        EXPECT_EQ(d.lineHeight, c.lineHeight) << c.id;
        EXPECT_EQ(d.kind, c.kind) << c.id;
        EXPECT_EQ(d.maxItems, c.maxItems) << c.id;
        if (c.id != 9) {
            EXPECT_EQ(ItemsOf(c.id), c.items) << c.id;
        }
    }
    // The chat text: text 99 (wrapped, each piece with its colour) and a blank line.
    const Lines text = ItemsOf(9);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.back(), " ");
    std::string joined;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) joined += text[i].rfind("#f", 0) == 0 ? text[i].substr(2) : text[i];
    std::string expected = GetText(99);
    if (expected.rfind("#f", 0) == 0) expected = expected.substr(2);
    EXPECT_EQ(joined, expected);
}

TEST_F(ListWindowsTest, ChannelPlayersComeAndGoAndSortOnlyWhileTheListIsOpen) {
    AddChatPagePlayer("antes");  // no window: nothing, no crash
    RemoveChatPagePlayer("antes");
    SortChatPagePlayers();
    EXPECT_EQ(FindWin(7), nullptr);
    OpenChatPageUserList();
    for (const char* name : {"Zoe", "ana", "Bruno", "100%s"}) AddChatPagePlayer(name);
    AddChatPagePlayer(nullptr);
    EXPECT_EQ(ItemsOf(7), (Lines{"Zoe", "ana", "Bruno", "100%s"}));
    SortChatPagePlayers();
    EXPECT_EQ(ItemsOf(7), (Lines{"100%s", "ana", "Bruno", "Zoe"}));
    RemoveChatPagePlayer("BRUNO");  // case-blind
    RemoveChatPagePlayer("nadie");
    RemoveChatPagePlayer(nullptr);
    EXPECT_EQ(ItemsOf(7), (Lines{"100%s", "ana", "Zoe"}));
    // Opening again starts an empty list in place of the old one.
    OpenChatPageUserList();
    int count = 0;
    for (WindowRec* w = WinList; w; w = w->next) count += w->desc.id == 7;
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(ItemsOf(7).empty());
}

TEST_F(ListWindowsTest, ClosingThePlayerListForgetsItsListBox) {
    WindowRec* panel = CreateWin(NewWindowDesc(11, 512, 28, 128, 210, GameWinEvent), nullptr);
    ASSERT_NE(panel, nullptr);
    PlayerListBox = AddListBox(panel, 1, 2, 2, 6, 12, 126, 204);
    ClosePlayerListWin();
    EXPECT_EQ(FindWin(11), nullptr);
    EXPECT_EQ(PlayerListBox, nullptr);
    ClosePlayerListWin();  // closed already: nothing
}

}  // namespace
