// The character choice's chat page windows (players, channels, chat text),
// the player-list panel and the multichat window, on the headless screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>

#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/net/GameNetwork.h"
#include "client/toolkit/CustomWin.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/frontend/InfoModelos.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/ListWindows.h"
#include "client/toolkit/WinBitmaps.h"
#include "Orvane/Video.h"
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
        FreeNickList(ActivityPlayers, ActivityPlayerCount);
        MultiChatWinPos = {0, 0};
        WindowSetTest::TearDown();
    }
};

// The nicks of the player-list panel's items in list order.
Lines PanelNicks() {
    Lines nicks;
    for (ListBoxItem* item = PlayerListBox ? PlayerListBox->items : nullptr; item; item = item->next)
        nicks.emplace_back(reinterpret_cast<NetPlayerRecord*>(item->data)->nick);
    return nicks;
}

NetPlayerRecord Record(DWORD id, const char* nick) {
    NetPlayerRecord r{id, {}, nullptr};
    std::strncpy(r.nick, nick, sizeof r.nick - 1);
    return r;
}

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

TEST_F(ListWindowsTest, AChannelChosenInItsListBecomesTheCurrentOne) {
    AddChannelToList("zona", 1);
    AddChannelToList("Amigos", 2);
    AddChannelToList("comercio", 3);
    CurrentChannel = FindChannelById(1);
    ChannelJoining = 0;
    OpenChatPageChannelList();
    ListBox* lb = FindWin(8)->listBoxes;
    // The second line of the sorted list: "comercio".
    Click(lb->desc.x + 20, lb->desc.y + lb->desc.lineHeight + lb->desc.lineHeight / 2);
    Frame();
    ASSERT_NE(CurrentChannel, nullptr);
    EXPECT_EQ(CurrentChannel->id, 3u);
    EXPECT_EQ(ChannelJoining, 1);
    CurrentChannel = nullptr;
    ChannelJoining = 0;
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

TEST_F(ListWindowsTest, ThePlayerListKeepsItsPlayersSortedWhileOpen) {
    NetPlayerRecord zoe = Record(1, "zoe"), ana = Record(2, "Ana"), bruno = Record(3, "bruno"), nobody = Record(4, "");
    AddPlayerToList(&zoe);  // the panel is closed: nothing
    OpenPlayerListWin();
    WindowRec* panel = FindWin(11);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->desc.x, 512);
    EXPECT_EQ(panel->desc.y, 28);
    ASSERT_NE(PlayerListBox, nullptr);
    EXPECT_EQ(PlayerListBox->desc.lineHeight, GetFontLineHeight(25) + 3);
    EXPECT_EQ(PlayerListBox->desc.type, 2) << "owner-drawn lines";
    struct Step {
        const char* what;
        void (*change)(NetPlayerRecord*, NetPlayerRecord*, NetPlayerRecord*, NetPlayerRecord*);
        Lines nicks;
    };
    const Step steps[] = {
        {"players arrive", [](auto* z, auto* a, auto* b, auto*) { AddPlayerToList(z), AddPlayerToList(a), AddPlayerToList(b); },
         {"Ana", "bruno", "zoe"}},
        {"one leaves", [](auto*, auto*, auto* b, auto*) { RemovePlayerFromList(b); }, {"Ana", "zoe"}},
        {"an unknown record leaves", [](auto*, auto*, auto*, auto* n) { RemovePlayerFromList(n); }, {"Ana", "zoe"}},
        {"a record without a nick keeps the order as it is",
         [](auto*, auto*, auto* b, auto* n) { AddPlayerToList(n), AddPlayerToList(b); }, {"Ana", "zoe", "", "bruno"}},
        {"the next sort without it orders again", [](auto*, auto*, auto*, auto* n) { RemovePlayerFromList(n); },
         {"Ana", "bruno", "zoe"}},
    };
    for (const Step& s : steps) {
        s.change(&zoe, &ana, &bruno, &nobody);
        EXPECT_EQ(PanelNicks(), s.nicks) << s.what;
    }
    Frame();  // the lines are drawn through the shared handler
    for (ListBoxItem* item = PlayerListBox->items; item; item = item->next)
        if (item == PlayerListBox->firstVisible) {
            EXPECT_NE(item->image, nullptr);
        }
    RefreshPlayerInListById(2);  // no game session: nothing to find
    RefreshPlayerInList(nullptr);
    CloseWin(FindWin(11));
    EXPECT_EQ(PlayerListBox, nullptr) << "the panel's closing forgets its list";
    AddPlayerToList(&ana);
    RemovePlayerFromList(&ana);
}

TEST_F(ListWindowsTest, TheMultichatOpensWhereItWasLeftWithItsHostFirst) {
    for (const char* nick : {"Hugo", "beatriz", "Zacarias", "7dedos"})
        AddNameToList(ActivityPlayers, ActivityPlayerCount, nick, ActivityPlayerCount + 1);
    ASSERT_NE(MultiChatImage, nullptr);
    const int cx = 320 - MultiChatImage->width / 2, cy = 240 - MultiChatImage->height / 2;
    struct Case {
        const char* what;
        WinPosition saved;
        int x, y;
    };
    const Case cases[] = {
        {"never dragged: centred", {0, 0}, cx, cy},
        {"dragged to 200, 150", {200, 150}, 200, 150},
        {"a saved place with a zero is not used", {200, 0}, cx, cy},
    };
    for (const Case& c : cases) {
        MultiChatWinPos = c.saved;
        OpenMultiChatWin(1);
        WindowRec* win = FindWin(10);
        ASSERT_NE(win, nullptr) << c.what;
        EXPECT_EQ(win->desc.x, c.x) << c.what;
        EXPECT_EQ(win->desc.y, c.y) << c.what;
        EXPECT_EQ(win->desc.layer, 3) << c.what << ": modal";
    }
    ASSERT_NE(MultiChatListBox, nullptr);
    ASSERT_NE(MultiChatUserListBox, nullptr);
    EXPECT_EQ(MultiChatListBox->desc.maxItems, 1000);
    Lines users;
    for (ListBoxItem* item = MultiChatUserListBox->items; item; item = item->next)
        users.emplace_back(reinterpret_cast<const char*>(item->data));
    EXPECT_EQ(users, (Lines{"7dedos", "@Hugo", "beatriz", "Zacarias"}));
    CloseWin(FindWin(10));
    EXPECT_EQ(MultiChatListBox, nullptr);
    EXPECT_EQ(MultiChatUserListBox, nullptr);
}

TEST_F(ListWindowsTest, TheMultichatWindowTakesTheChatLineAndItsCloseImageLeavesTheMultichat) {
    static std::vector<std::string> sent;
    sent.clear();
    GamePacketSinkHook = [](UINT, WORD type, const BYTE* data, std::size_t size) {
        sent.push_back(std::to_string(type) + ":" + std::to_string(size));
        (void)data;
    };
    InitInputFields();
    game_status = BRENMOOR;
    AddNameToList(ActivityPlayers, ActivityPlayerCount, "Hugo", 7);
    GameInput.SetFocus(1, 1);
    SetInputText("a medio");
    ASSERT_TRUE(OpenMultiChatWindow(true));
    WindowRec* win = FindWin(10);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(GameInput.GetFocus(), 2);
    EXPECT_EQ(GameInput.GetFieldX(2), win->desc.x + 18);
    EXPECT_EQ(GameInput.GetFieldY(2), win->desc.y + 192);
    EXPECT_STREQ(GameInput.GetText(2), "a medio") << "the line being typed goes on in the window";
    EXPECT_NE(MultiChatListBox, nullptr);

    // The close image (control type 0) asks the server to close it.
    WinControl* close = nullptr;
    for (int i = 0; i < win->controlCount; ++i)
        if (win->controls[i].type == 0) close = &win->controls[i];
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(GameWinEvent(win, close, nullptr, nullptr, 3, 7, 0, 0), 1);
    EXPECT_EQ(sent, (std::vector<std::string>{"68:6"}));
    EXPECT_NE(FindWin(10), nullptr) << "the server's answer closes the window";

    CloseMultiChatWindow();
    EXPECT_EQ(FindWin(10), nullptr);
    EXPECT_EQ(MultiChatListBox, nullptr);
    EXPECT_EQ(MultiChatUserListBox, nullptr);
    EXPECT_EQ(GameInput.GetFocus(), 1);
    GamePacketSinkHook = nullptr;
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
