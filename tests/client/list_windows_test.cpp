// The character choice's chat page windows (players, channels, chat text),
// the player-list panel and the multichat window, on the headless screen.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <cstring>

#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/Relations.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/DrawWatch.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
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
#include "game_room.h"
#include "window_events.h"

namespace {

using Lines = std::vector<std::string>;

// Reads the first list box of a window as text, with a leading "#a" cut off, so "#aana" comes back
// as "ana". A window that does not exist or has no list box gives an empty result, so an empty
// list alone does not prove that the window is open. The item data is taken as a C string, so this
// must not be used on the player-list panel, whose items hold record pointers.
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
    // The channel list, the activity's players and the saved multichat place are globals that
    // outlive a test. They are emptied here so that the next test starts without channels and with
    // the multichat centred.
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
    // The item data is the address of a NetPlayerRecord, not a copy of its nick, so the records a
    // test adds must live as long as their lines do. A closed panel (null PlayerListBox) gives an
    // empty list.
    for (ListBoxItem* item = PlayerListBox ? PlayerListBox->items : nullptr; item; item = item->next)
        nicks.emplace_back(reinterpret_cast<NetPlayerRecord*>(item->data)->nick);
    return nicks;
}

// The nick starts zero-filled and at most one byte less than its size is copied, so it stays
// terminated and a longer name is cut.
NetPlayerRecord Record(DWORD id, const char* nick) {
    NetPlayerRecord r{id, {}, nullptr};
    std::strncpy(r.nick, nick, sizeof r.nick - 1);
    return r;
}

// The channels are added out of order and before window 8 opens, so its expected lines show that
// opening fills the list and sorts it.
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
    // List box positions are screen coordinates, not offsets in the window: for window 7 at 396,
    // 91 the list is expected at 398, 93.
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
        // The lines of window 9 depend on how the font wraps the text, so they are checked after
        // the loop by joining them again.
        if (c.id != 9) {
            EXPECT_EQ(ItemsOf(c.id), c.items) << c.id;
        }
    }
    // The chat text: text 99 (wrapped, each piece with its colour) and a blank line.
    const Lines text = ItemsOf(9);
    // At least one piece of text and the blank line are needed; the assertion also keeps back()
    // from being called on an empty vector.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.back(), " ");
    std::string joined;
    // Stops before the last line, which is the blank one. The "#f" is cut from every piece that
    // starts with it, so the joined pieces equal the source text only if wrapping neither lost nor
    // doubled a character.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) joined += text[i].rfind("#f", 0) == 0 ? text[i].substr(2) : text[i];
    std::string expected = GetText(99);
    // The source text may itself begin with "#f"; it is cut here too, because the first piece has
    // already lost its own.
    if (expected.rfind("#f", 0) == 0) expected = expected.substr(2);
    EXPECT_EQ(joined, expected);
}

// The list is sorted as Amigos (2), comercio (3), zona (1). A click one and a half line heights
// below its top falls in the middle of the second line, so channel 3 must replace channel 1.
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
    // CurrentChannel refers to a channel of the list that TearDown frees, so it is cleared before
    // the test ends.
    CurrentChannel = nullptr;
    ChannelJoining = 0;
}

TEST_F(ListWindowsTest, ChannelPlayersComeAndGoAndSortOnlyWhileTheListIsOpen) {
    AddChatPagePlayer("antes");  // no window: nothing, no crash
    RemoveChatPagePlayer("antes");
    SortChatPagePlayers();
    EXPECT_EQ(FindWin(7), nullptr);
    OpenChatPageUserList();
    // The nick "100%s" would come out changed if a name were used as a format string instead of as
    // plain text.
    for (const char* name : {"Zoe", "ana", "Bruno", "100%s"}) AddChatPagePlayer(name);
    AddChatPagePlayer(nullptr);
    EXPECT_EQ(ItemsOf(7), (Lines{"Zoe", "ana", "Bruno", "100%s"}));
    SortChatPagePlayers();
    // Sorting ignores case: by byte value "Bruno" and "Zoe" would come before "ana". Until the
    // sort is asked for, the names stay in the order they were added.
    EXPECT_EQ(ItemsOf(7), (Lines{"100%s", "ana", "Bruno", "Zoe"}));
    RemoveChatPagePlayer("BRUNO");  // case-blind
    RemoveChatPagePlayer("nadie");
    RemoveChatPagePlayer(nullptr);
    EXPECT_EQ(ItemsOf(7), (Lines{"100%s", "ana", "Zoe"}));
    // Opening again starts an empty list in place of the old one.
    OpenChatPageUserList();
    int count = 0;
    // FindWin gives one window at most, so the whole window list is walked to show that the second
    // opening left no duplicate with id 7.
    for (WindowRec* w = WinList; w; w = w->next) count += w->desc.id == 7;
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(ItemsOf(7).empty());
}

TEST_F(ListWindowsTest, ThePlayerListKeepsItsPlayersSortedWhileOpen) {
    // The panel keeps the addresses of these locals, so they are declared before it opens and it
    // is closed before they go out of scope.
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
    // One change to the open list and the nicks expected after it. The lambdas capture nothing, so
    // they convert to plain function pointers and get the four records as arguments.
    struct Step {
        const char* what;
        void (*change)(NetPlayerRecord*, NetPlayerRecord*, NetPlayerRecord*, NetPlayerRecord*);
        Lines nicks;
    };
    // The steps build on one another and their order matters. With the empty nick in the list,
    // sorting is skipped and new records stay at the end: Ana, zoe, "", bruno. Removing that
    // record sorts again, which finally moves bruno between Ana and zoe.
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
    // After a frame the first visible line must have an image, which shows that the window's
    // handler has drawn it.
    for (ListBoxItem* item = PlayerListBox->items; item; item = item->next)
        if (item == PlayerListBox->firstVisible) {
            EXPECT_NE(item->image, nullptr);
        }
    RefreshPlayerInListById(2);  // no game session: nothing to find
    RefreshPlayerInList(nullptr);
    CloseWin(FindWin(11));
    EXPECT_EQ(PlayerListBox, nullptr) << "the panel's closing forgets its list";
    // With the panel closed and PlayerListBox null, adding and removing must both return without
    // touching the list that is gone.
    AddPlayerToList(&ana);
    RemovePlayerFromList(&ana);
}

// A player of the room with a figure and its player data, the status given.
class PlayerListLineTest : public ListWindowsTest {
protected:
    void SetUp() override {
        ListWindowsTest::SetUp();
        // Prepares the relations that the nick colours depend on: "Ana" is the own character's
        // name, stored from the third byte with its terminator, "Bo" is in the agenda and "Cy" is
        // in the clan. Any other nick, such as "Zed", is a stranger.
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        std::memcpy(ClientCharacter + 2, "Ana", 4);
        NickRecord* friendly = AddNickToList(AgendaList, AgendaCount, 100, 0, "Bo", 1);
        friendly->category = friendly->sentCategory = 0;
        AddNickToList(ClanMembers, ClanMemberCount, 200, 0, "Cy", 0);
        // The icon sizes give every position measured in these tests, so nothing can be checked
        // without both bitmaps.
        ASSERT_TRUE(StarIcon && ProblemIcon);
    }
    // The panel is closed before the social lists and the room are cleared, and ClientNetPlayer is
    // reset because a test may have pointed it at one of its own local records. The base class
    // comes last.
    void TearDown() override {
        ClosePlayerListWin();
        FreeSocialLists();
        ClientNetPlayer = nullptr;
        game_room::Clear();
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        ListWindowsTest::TearDown();
    }
    // Unlike Record, this gives the player an entity in the room with a player component, which is
    // where the drawing finds the status. If no component can be added, the record is returned
    // without a status.
    NetPlayerRecord Player(DWORD id, const char* nick, BYTE status) {
        NetPlayerRecord r = Record(id, nick);
        r.entity = game_room::NewEntity();
        PlayerCom* actor = AddPlayerCom(r.entity, PLAYERCOM_PLAYER, nullptr);
        if (actor) actor->player->status = status;
        return r;
    }
    // The line drawn alone on a keyed surface of the list's size.
    BLOCK* Line(const NetPlayerRecord& r) {
        // Pixels the drawing leaves alone keep the magenta fill, so a test can tell an icon that
        // was not drawn from one that was. The caller frees the block.
        BLOCK* b = NewFilledBlock(126, GetFontLineHeight(25) + 3, Rgb16(255, 0, 255), true);
        DrawPlayerListEntry(&r, b, 0, 0);
        return b;
    }
    // Where the nick's area starts. The room for the link-down icon is counted even when that icon
    // is not shown, so the nick does not move when the link state changes.
    int NickX() const { return StarIcon->width + 3 + ProblemIcon->width; }
};

// The list icon's inside shows the status: dark for none, the icon itself
// while at an activity (1 to 25), a colour of its own for 27 to 32 and white
// for the others; bit 7 adds the link-down icon beside it.
TEST_F(PlayerListLineTest, TheIconIsFilledByTheStatusCodeAndTheLinkDownIconFollows) {
    // The status codes at an activity leave the icon's own inside in place, so its middle pixel is
    // read from the bitmap instead of being written as a fixed colour.
    const WORD iconInside = PixelOf(StarIcon, StarIcon->width / 2, StarIcon->height / 2);
    // The values lie on both sides of each limit: 25 and 26, 26 and 27, 32 and 33. The last two
    // add bit 7, which must not affect the fill: 0x80 | 27 is filled like 27, and 0x80 alone like
    // 0.
    const struct {
        BYTE status;
        WORD inside;
    } cases[] = {
        {0, Rgb16(8, 8, 8)},          {1, iconInside},
        {9, iconInside},              {25, iconInside},
        {26, Rgb16(255, 255, 255)},   {27, Rgb16(143, 192, 64)},
        {28, Rgb16(192, 120, 64)},    {29, Rgb16(240, 64, 79)},
        {30, Rgb16(239, 192, 111)},   {31, Rgb16(64, 184, 240)},
        {32, Rgb16(128, 176, 144)},   {33, Rgb16(255, 255, 255)},
        {0x80 | 27, Rgb16(143, 192, 64)}, {0x80, Rgb16(8, 8, 8)},
    };
    // The icon has a frame one pixel wide, so its inside is two pixels smaller each way. It is
    // drawn at 2, 1, which puts the inside at 3, 2.
    const int insideW = StarIcon->width - 2, insideH = StarIcon->height - 2;
    // One column stays free between the icons: with a star 10 pixels wide, it covers columns 2 to
    // 11 and the link-down icon starts at 13.
    const int problemX = 3 + StarIcon->width, cx = ProblemIcon->width / 2, cy = ProblemIcon->height / 2;
    DWORD id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        NetPlayerRecord r = Player(id++, "Zed", c.status);
        BLOCK* line = Line(r);
        EXPECT_EQ(PixelOf(line, 3 + insideW / 2, 2 + insideH / 2), c.inside);
        // A status fill is one plain colour and can be counted over the whole inside; the icon's
        // own picture need not be, so there the middle pixel has to do.
        if (c.inside != iconInside) {
            EXPECT_EQ(CountColour(line, 3, 2, insideW, insideH, c.inside), insideW * insideH) << "the whole inside";
        }
        EXPECT_EQ(PixelOf(line, 2, 1), PixelOf(StarIcon, 0, 0)) << "the icon's frame";
        const WORD problem = PixelOf(line, problemX + cx, 1 + cy);
        const WORD noIcon = Rgb16(255, 0, 255);
        EXPECT_EQ(problem, c.status & 0x80 ? PixelOf(ProblemIcon, cx, cy) : noIcon) << "the link-down icon";
        FreeBlock(line);
    }
    // Without a figure only the nick is drawn.
    NetPlayerRecord bare = Record(20, "Zed");
    BLOCK* line = Line(bare);
    // Every pixel left of the nick must still be magenta, so neither icon was drawn.
    EXPECT_EQ(CountColour(line, 0, 0, NickX(), line->height, Rgb16(255, 0, 255)), NickX() * line->height);
    EXPECT_GT(CountColour(line, NickX(), 0, line->width - NickX(), line->height, Rgb16(250, 250, 250)), 0);
    FreeBlock(line);
}

// The nick after the icons in its relation's colour; the own line's nick in
// the own yellow of the list.
TEST_F(PlayerListLineTest, TheNickHasTheColourOfItsRelation) {
    NetPlayerRecord own = Player(1, "Ana", 0), friendly = Player(2, "Bo", 0), clan = Player(3, "Cy", 0),
                    stranger = Player(4, "Zed", 0);
    ClientNetPlayer = &own;
    const struct {
        const NetPlayerRecord* record;
        WORD colour;
    } cases[] = {{&own, Rgb16(252, 252, 0)},
                 {&friendly, Rgb16(0, 250, 0)},
                 {&clan, Rgb16(0, 148, 252)},
                 {&stranger, Rgb16(250, 250, 250)}};
    // Holds one yellow more than the cases expect, 250, 250, 0, so that an own nick drawn in that
    // near shade instead of 252, 252, 0 is noticed.
    const WORD all[] = {Rgb16(252, 252, 0), Rgb16(250, 250, 0), Rgb16(0, 250, 0), Rgb16(0, 148, 252),
                        Rgb16(250, 250, 250)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record->nick);
        BLOCK* line = Line(*c.record);
        const int w = line->width - NickX(), h = line->height;
        EXPECT_GT(CountColour(line, NickX(), 0, w, h, c.colour), 10);
        for (WORD other : all) {
            if (other == c.colour) continue;
            EXPECT_EQ(CountColour(line, NickX(), 0, w, h, other), 0) << "one colour per nick";
        }
        FreeBlock(line);
    }
}

// The line under the pointer: a blue band across the line, the line drawn
// on it, and left of the list a label naming the player's activity; a player
// at no activity has no label.
// The shaded boxes (DrawFrame) of a frame.
struct BoxWatch : DrawWatcher {
    // Boxes pile up as x, y, width and height over all frames until the test clears them.
    std::vector<std::array<int, 4>> boxes;
    void Shade(int x, int y, int w, int h) override { boxes.push_back({x, y, w, h}); }
};

TEST_F(PlayerListLineTest, TheHoveredLineIsBandedAndLabelledWithTheActivity) {
    NetPlayerRecord chatting = Player(2, "Bo", 9), idle = Player(3, "Zed", 0);
    OpenPlayerListWin();
    AddPlayerToList(&chatting);
    AddPlayerToList(&idle);
    ASSERT_NE(PlayerListBox, nullptr);
    const ListBox& lb = *PlayerListBox;
    const int lh = lb.desc.lineHeight, x = lb.desc.x, y0 = lb.desc.y;  // on the screen
    BoxWatch watch;
    // The watcher is a local of this test, so the global pointer to it has to be reset before the
    // test returns.
    DrawWatch = &watch;
    // Puts the pointer at a place, runs one frame and returns the boxes shaded in it, in drawing
    // order. The back buffer is first filled with a colour that none of the checks count, so text
    // left by the previous frame cannot pass for new text.
    const auto frameWithPointerAt = [&](int px, int py) {
        MouseState.X = px, MouseState.Y = py;
        FillRect(BackBlock->surface, 0, 0, 640, 480, Rgb16(90, 60, 40));
        Frame();
        // The boxes but the scroll bar's track (taller than a line).
        std::vector<std::array<int, 4>> boxes;
        // b[3] is the height: the hover band is exactly one line high and passes, while the taller
        // scroll bar track is left out.
        for (const auto& b : watch.boxes)
            if (b[3] <= lh) boxes.push_back(b);
        watch.boxes.clear();
        return boxes;
    };
    EXPECT_TRUE(frameWithPointerAt(10, 470).empty()) << "no line under the pointer";
    const char* label = GetText(83);  // "En una charla": status 9 joins a multichat
    const int w = GetTextWidth(25, label);
    // The band ends at the scroll bar but shares one column with it: with an arrow 13 pixels wide
    // it is 12 less than the list's width.
    const int bandWidth = lb.desc.width - (lb.up.width - 1);
    // The boxes are compared in order, band first and then label. For a label text 80 pixels wide
    // the label's box starts at x - 85 and is 86 wide, so it ends on the list's first column, and
    // its text is looked for from x - 83.
    struct Case {
        const char* what;
        int row;
        WORD nick;
        std::vector<std::array<int, 4>> boxes;
    } cases[] = {
        {"Bo chats", 0, Rgb16(0, 250, 0), {{x, y0, bandWidth, lh}, {x - w - 5, y0, w + 6, 14}}},
        {"Zed does nothing", 1, Rgb16(250, 250, 250), {{x, y0 + lh, bandWidth, lh}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int y = y0 + c.row * lh;
        EXPECT_EQ(frameWithPointerAt(x + 60, y + lh / 2), c.boxes);
        EXPECT_GT(CountColour(BackBlock, x, y, 100, lh, c.nick), 10) << "the line drawn again on its band";
        const int text = CountColour(BackBlock, x - w - 3, y, w, 14, Rgb16(252, 252, 252));
        // The same area left of the list is counted for both rows, so the idle player's row also
        // proves that no label text is drawn there.
        EXPECT_EQ(text > 10, c.row == 0) << "the label's text";
    }
    DrawWatch = nullptr;
}

TEST_F(ListWindowsTest, TheMultichatOpensWhereItWasLeftWithItsHostFirst) {
    for (const char* nick : {"Hugo", "beatriz", "Zacarias", "7dedos"})
        AddNameToList(ActivityPlayers, ActivityPlayerCount, nick, ActivityPlayerCount + 1);
    ASSERT_NE(MultiChatImage, nullptr);
    // The screen is 640 by 480, so the centred place is its middle less half the image's size.
    const int cx = 320 - MultiChatImage->width / 2, cy = 240 - MultiChatImage->height / 2;
    struct Case {
        const char* what;
        WinPosition saved;
        int x, y;
    };
    // Both coordinates must be other than zero for a saved place to count, so 200, 0 falls back to
    // the centre.
    const Case cases[] = {
        {"never dragged: centred", {0, 0}, cx, cy},
        {"dragged to 200, 150", {200, 150}, 200, 150},
        {"a saved place with a zero is not used", {200, 0}, cx, cy},
    };
    // The window is not closed between the cases, so each opening has to take the place of the
    // previous one for FindWin to give the new position.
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
    // The host's "@" takes part in the sort: it comes after the digits and before the letters, so
    // "@Hugo" stands ahead of "beatriz" but behind "7dedos".
    EXPECT_EQ(users, (Lines{"7dedos", "@Hugo", "beatriz", "Zacarias"}));
    CloseWin(FindWin(10));
    EXPECT_EQ(MultiChatListBox, nullptr);
    EXPECT_EQ(MultiChatUserListBox, nullptr);
}

TEST_F(ListWindowsTest, TheMultichatWindowTakesTheChatLineAndItsCloseImageLeavesTheMultichat) {
    // The packet hook below is a lambda without captures, which can reach this vector because it
    // is static. It keeps its content between runs of the test, hence the clear.
    static std::vector<std::string> sent;
    sent.clear();
    // Notes each packet as its type and size, so "68:6" is a packet of type 68 with 6 bytes.
    GamePacketSinkHook = [](UINT, WORD type, const BYTE* data, std::size_t size) {
        sent.push_back(std::to_string(type) + ":" + std::to_string(size));
        (void)data;
    };
    InitInputFields();
    game_status = BRENMOOR;
    AddNameToList(ActivityPlayers, ActivityPlayerCount, "Hugo", 7);
    // The half-typed line is put in input field 1; opening the multichat must carry its text and
    // the focus over to field 2, placed inside the window.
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
    // Hands the event straight to the window's handler, so the result does not depend on where the
    // image lies or on the pointer.
    EXPECT_EQ(GameWinEvent(win, close, nullptr, nullptr, 3, 7, 0, 0), 1);
    EXPECT_EQ(sent, (std::vector<std::string>{"68:6"}));
    EXPECT_NE(FindWin(10), nullptr) << "the server's answer closes the window";

    CloseMultiChatWindow();
    EXPECT_EQ(FindWin(10), nullptr);
    EXPECT_EQ(MultiChatListBox, nullptr);
    EXPECT_EQ(MultiChatUserListBox, nullptr);
    EXPECT_EQ(GameInput.GetFocus(), 1);
    // The hook is global, so it is removed to keep later tests from writing to this test's list.
    GamePacketSinkHook = nullptr;
}

TEST_F(ListWindowsTest, ClosingThePlayerListForgetsItsListBox) {
    // The panel and its list are built by hand here, so ClosePlayerListWin is tested apart from
    // OpenPlayerListWin. PlayerListBox has to be set by the test because AddListBox just returns
    // the new box.
    WindowRec* panel = CreateWin(NewWindowDesc(11, 512, 28, 128, 210, GameWinEvent), nullptr);
    ASSERT_NE(panel, nullptr);
    PlayerListBox = AddListBox(panel, 1, 2, 2, 6, 12, 126, 204);
    ClosePlayerListWin();
    EXPECT_EQ(FindWin(11), nullptr);
    EXPECT_EQ(PlayerListBox, nullptr);
    ClosePlayerListWin();  // closed already: nothing
}

}  // namespace
