// Relations: the category, name colour and chat letter of a name from the
// agenda and the clan list, the chat filter by relation and by channel, the
// agenda's requests (40 and 47, byte for byte), and the agenda window: its
// opening through the busy gate, its buttons, its rows' clicks and a frame
// compared with its stored checksum.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/Relations.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"
#include "client/world/entity.h"
#include "game_room.h"
#include "hex_bytes.h"
#include "window_events.h"

namespace {

namespace S = ServerGamePacket;

constexpr DWORD kSession = 93;
constexpr DWORD kOwnId = 0x0A000001;
constexpr DWORD kBoId = 0x0A000002, kZedId = 0x0A000003;

template <class T>
std::vector<BYTE> Bytes(const T& record) {
    std::vector<BYTE> out;
    EXPECT_EQ(WritePacket(record, out), PacketResult::Ok);
    return out;
}

class RelationsTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        DebugLogFlag = 1;
        OpenChatWin();
        InitInputFields();
        game_room::Connect(kSession, kOwnId);
        OwnPlayerId = kOwnId;
        SentWire.clear();
        GamePacketSinkHook = CatchHex;
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        std::memcpy(ClientCharacter + 2, "Ana", 4);
        game_status = BRENMOOR;
        NetState = NETSTATE_NORMAL;
        ClientEntity = game_room::NewEntity();
        AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
        records_.push_back(game_room::AddPlayer(kSession, kBoId, "Bo", false));
        records_.push_back(game_room::AddPlayer(kSession, kZedId, "Zed", false));
        // The agenda: Bo a friend, Cy an enemy who is also of the clan, Dee
        // ignored, Eve an acquaintance, Fay with a category only the server knows.
        const struct {
            DWORD account;
            const char* nick;
            BYTE category, playing;
        } friends[] = {{100, "Bo", 0, 1}, {101, "Cy", 2, 0}, {102, "Dee", 3, 0}, {103, "Eve", 1, 1}, {104, "Fay", 7, 0}};
        for (const auto& f : friends) {
            NickRecord* r = AddNickToList(AgendaList, AgendaCount, f.account, 0, f.nick, f.playing);
            r->category = r->sentCategory = f.category;
        }
        for (const char* member : {"Ana", "Cy", "Gil"}) AddNickToList(ClanMembers, ClanMemberCount, 200, 0, member, 0);
        ChatIgnore = EventIgnore = 0;
        ChatMode = 0;
        ChatModeNick[0] = 0;
        NewLog();
    }
    void TearDown() override {
        if (AgendaListBox || AgendaCheckImage) EndAgendaWindow();
        FreeSocialLists();
        ClientNetPlayer = nullptr;
        for (NetPlayerRecord* r : records_) delete r;
        game_room::Clear();
        GamePacketSinkHook = nullptr;
        NetState = NETSTATE_NONE;
        game_status = MENU;
        AuxWindowType = 0;
        ActionBusyToDo = 0;
        ChatIgnore = EventIgnore = 0;
        ChatMode = 0;
        ChatModeNick[0] = 0;
        DebugLogFlag = 0;
        WindowSetTest::TearDown();
    }

    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }
    std::vector<std::string> NewChatLines() { return game_room::NewListLines(kChatWin, seen_); }
    NickRecord* Entry(const char* nick) { return FindNickInList(AgendaList, nick); }

    // The agenda window as the modal state shows it: opened, then one frame
    // with the background blitted first.
    void OpenAgenda() {
        WriteSampleArt();
        OpenAgendaWindow();
        InitAgendaWindow();
    }
    void AgendaFrame() {
        if (MenuBackground) BlitClipped(MenuBackground->surface, BackBlock->surface, 0, 0, 640, 480, 0, 0, 0);
        FrameAgendaWindow();
    }
    // A left click on a screen button, as the modal state's frame sees it.
    void PressButton(int button) {
        HoveredButton = button;
        MouseState.LeftDown = 1;
        MouseState.LeftClick = 1;
        ProcessAgendaClick();
        MouseState.LeftDown = 0;
    }

    std::vector<NetPlayerRecord*> records_;
    int seen_ = 0;
    std::size_t logSeen_ = 0;
};

WORD Colour(int r, int g, int b) { return Rgb16(r, g, b); }

TEST_F(RelationsTest, ANameGetsItsCategoryColourAndChatLetter) {
    const struct {
        const char* name;
        BYTE category;
        WORD colour;
        char letter;
    } cases[] = {
        {"Ana", 1, Colour(250, 250, 0), 'a'},    // the player, though in the clan list
        {"ana", 1, Colour(250, 250, 0), 'a'},
        {"Bo", 0, Colour(0, 250, 0), 'f'},
        {"BO", 0, Colour(0, 250, 0), 'f'},
        {"Cy", 4, Colour(0, 148, 252), 'j'},     // clan before agenda: blue, not red
        {"Dee", 3, Colour(148, 48, 0), 'b'},
        {"Eve", 1, Colour(250, 250, 250), 'r'},
        {"Fay", 7, Colour(250, 250, 0), 'a'},    // a server category outside the tables
        {"Gil", 4, Colour(0, 148, 252), 'j'},
        {"Zed", 1, Colour(250, 250, 250), 'r'},  // a stranger
        {"", 1, Colour(250, 250, 250), 'a'},
        {nullptr, 1, Colour(250, 250, 250), 'a'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(GetPlayerRelationCategory(c.name), c.category);
        EXPECT_EQ(GetPlayerNameColour(c.name), c.colour);
        EXPECT_EQ(GetPlayerChatColourCode(c.name), c.letter);
    }
    EXPECT_TRUE(IsFriend("bo"));
    EXPECT_FALSE(IsFriend("Zed"));
    EXPECT_FALSE(IsFriend(nullptr));
    // By player id: the registry's names, the player's own, and nobody.
    EXPECT_EQ(PlayerColourLetter(kBoId), 'f');
    EXPECT_EQ(PlayerColourLetter(kZedId), 'r');
    EXPECT_EQ(PlayerColourLetter(kOwnId), 'a');
    EXPECT_EQ(PlayerColourLetter(0x0A0000FF), 'a');
    EXPECT_EQ(ActorChatColourLetter(ClientPlayerCom), 'a');
    EXPECT_EQ(ActorChatColourLetter(nullptr), 'a');
}

TEST_F(RelationsTest, TheChatFilterIgnoresByCategoryAndStrangers) {
    const struct {
        BYTE ignore;
        std::vector<std::string> ignored;  // of Ana, Bo, Cy, Dee, Eve, Fay, Zed
    } cases[] = {
        {0, {}},
        {kIgnoreStrangers, {"Ana", "Zed"}},  // agenda entries of any category still talk
        {kIgnoreCategory3, {"Dee"}},
        {kIgnoreCategory2, {"Cy"}},   // by the agenda's category, clan or not
        {kIgnoreCategory0, {"Bo"}},
        {7, {"Bo", "Cy", "Dee"}},
        {kIgnoreAll, {"Ana", "Bo", "Cy", "Dee", "Eve", "Fay", "Zed"}},
        {0xF0, {}},                   // bits the filter does not know
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ignore));
        ChatIgnore = c.ignore;
        std::vector<std::string> ignored;
        for (const char* name : {"Ana", "Bo", "Cy", "Dee", "Eve", "Fay", "Zed"})
            if (IsIgnoredChat(name)) ignored.emplace_back(name);
        EXPECT_EQ(ignored, c.ignored);
        const std::string log = NewLog();
        for (const std::string& name : c.ignored)
            EXPECT_NE(log.find("ignoring player " + name), std::string::npos) << name;
        EXPECT_TRUE(IsIgnoredChat(nullptr));
        EXPECT_TRUE(IsIgnoredChat(""));
    }
    ChatIgnore = kIgnoreCategory0;
    EXPECT_TRUE(IsIgnoredChatFromPlayer(kBoId));
    EXPECT_FALSE(IsIgnoredChatFromPlayer(kZedId));
    EXPECT_TRUE(IsIgnoredChatFromPlayer(0x0A0000FF));  // nobody the connection knows

    EventIgnore = 5;
    const struct {
        BYTE bits;
        bool set;
    } filters[] = {{1, true}, {2, false}, {4, true}, {8, false}, {6, true}, {0, false}};
    for (const auto& f : filters) EXPECT_EQ(IsChatFilterSet(f.bits), f.set) << static_cast<int>(f.bits);
}

TEST_F(RelationsTest, AnIgnoredPlayersServerChatIsNotShown) {
    ChatIgnore = kIgnoreCategory0;
    for (const char* nick : {"Bo", "Zed"})
        game_room::PostPacket(kSession, S::SERVERSTRING, Bytes(NickTextPacket{nick, "hola"}));
    const std::vector<std::string> lines = NewChatLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Zed"), std::string::npos);
    EXPECT_NE(NewLog().find("ignoring player Bo"), std::string::npos);
}

TEST_F(RelationsTest, TheAgendasRequestsGoOutByteForByte) {
    SendAddFriend(kZedId);
    // Two categories changed: two packets 47 {account, slot, category}; the
    // same again sends nothing.
    Entry("Bo")->category = 2;
    Entry("Fay")->category = 0;
    EXPECT_EQ(SendAgendaCategoryChanges(), 2);
    EXPECT_EQ(SendAgendaCategoryChanges(), 0);
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"40: 03 00 00 0a", "47: 64 00 00 00 00 02", "47: 68 00 00 00 00 00"}));
    EXPECT_EQ(Entry("Bo")->sentCategory, 2);
}

TEST_F(RelationsTest, TheAgendaOpensThroughTheBusyGate) {
    WriteSampleArt();
    // The player's own record in the registry, holding its actor's entity.
    records_.push_back(game_room::AddPlayer(kSession, kOwnId, "Ana", false));
    records_.back()->entity = ClientEntity;
    SetClientBusy(5);
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"154: "}));
    PlayerStatusPacket busy{kOwnId, CurrentRoomId, 23, 0, 0, 0, 0, ""};
    game_room::PostPacket(kSession, S::PLAYERSTATUS, Bytes(busy));
    EXPECT_NE(NewLog().find("Launching AGENDA"), std::string::npos);
    EXPECT_EQ(game_status, AUX_LOOP);
    EXPECT_EQ(AuxWindowType, 12u);
    ASSERT_NE(AgendaCheckImage, nullptr);
    ASSERT_NE(AgendaListBox, nullptr);
    WindowRec* win = FindWin(kAgendaWin);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->desc.hidden, 1);  // until the window's init shows it
    EXPECT_EQ(AgendaListBox->itemCount, AgendaCount);
    EXPECT_EQ(reinterpret_cast<NickRecord*>(AgendaListBox->items->data), AgendaList);

    InitAgendaWindow();
    EXPECT_EQ(win->desc.hidden, 0);
    EXPECT_EQ(MenuButtonCount, 21u);
    EXPECT_EQ(MenuButtons[5].kind, 0);  // modes 4 and 5 have no button
    EXPECT_EQ(MenuButtons[6].kind, 0);
    EXPECT_EQ(NewChatLines().back(), Ch0(GetText(939)));

    // Closing it leaves the busy state and tells the server.
    SentWire.clear();
    EndAgendaWindow();
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"156: "}));
    EXPECT_EQ(FindWin(kAgendaWin), nullptr);
    EXPECT_EQ(AgendaListBox, nullptr);
    EXPECT_EQ(AgendaCheckImage, nullptr);
    EXPECT_EQ(MenuBackground, nullptr);
    EXPECT_EQ(MenuButtonCount, 0u);
    EXPECT_EQ(ActionBusyToDo, 0);
}

TEST_F(RelationsTest, TheButtonsSetTheChatModeAndTheFilters) {
    OpenAgenda();
    const struct {
        int button;
        BYTE chatIgnore, eventIgnore, chatMode;  // before the press
        BYTE afterIgnore, afterEvent, afterMode;
    } cases[] = {
        {7, 0, 0, 0, 1, 0, 0},        {8, 1, 0, 0, 3, 0, 0},         {9, 0, 0, 0, 4, 0, 0},
        {10, 8, 0, 0, 0, 0, 0},       {11, 2, 0, 0, 0, 0, 0},        // any of the four set: all cleared
        {11, 0, 0, 0, 15, 0, 0},      {11, 0x12, 0, 0, 0x10, 0, 0},  // bits above the four stay
        {12, 0, 0, 0, 0, 1, 0},       {15, 0, 9, 0, 0, 1, 0},        {1, 0, 0, 3, 0, 0, 0},
        {4, 0, 0, 0, 0, 0, 3},        {2, 0, 0, 0, 0, 0, 1},         {5, 0, 0, 1, 0, 0, 1},  // no button 5
        {-1, 4, 2, 1, 4, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ChatIgnore = c.chatIgnore;
        EventIgnore = c.eventIgnore;
        ChatMode = c.chatMode;
        PressButton(c.button);
        EXPECT_EQ(ChatIgnore, c.afterIgnore);
        EXPECT_EQ(EventIgnore, c.afterEvent);
        EXPECT_EQ(ChatMode, c.afterMode);
        EXPECT_EQ(MouseState.LeftClick, 0);
    }
    // Private mode gives field 7 the focus.
    PressButton(3);
    EXPECT_EQ(ChatMode, 2);
    EXPECT_EQ(GameInput.GetFocus(), 7);
}

TEST_F(RelationsTest, OkSendsTheChangedCategoriesAndNeedsAPrivateTarget) {
    OpenAgenda();
    // A private mode without a target stays open.
    ChatMode = 2;
    GameInput.SetText(7, "");
    PressButton(0);
    EXPECT_EQ(NewChatLines().back(), Ch0(GetText(255)));
    EXPECT_EQ(game_status, AUX_LOOP);
    EXPECT_TRUE(SentLines().empty());

    // Two rows clicked in their category columns, one outside every column.
    ListBoxItem* bo = AgendaListBox->items;
    ListBoxItem* cy = bo->next;
    AgendaRowClick(AgendaListBox, bo, 206);
    AgendaRowClick(AgendaListBox, cy, 175);
    AgendaRowClick(AgendaListBox, cy->next, 230);
    GameInput.SetText(7, "Eve");
    PressButton(0);
    EXPECT_EQ(game_status, BRENMOOR);
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"47: 64 00 00 00 00 03", "47: 65 00 00 00 00 01"}));
    EndAgendaWindow();
    EXPECT_STREQ(ChatModeNick, "Eve");

    // Reopened and confirmed without changes: nothing but the busy state's end.
    SentWire.clear();
    game_status = BRENMOOR;
    OpenAgenda();
    PressButton(0);
    EndAgendaWindow();
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"156: "}));
}

TEST_F(RelationsTest, ARowsColumnsSetItsCategoryAndTheTipsNameThem) {
    OpenAgenda();
    ListBoxItem* bo = AgendaListBox->items;
    const struct {
        int x;
        BYTE category;  // Bo's after the click (it starts at 0)
    } clicks[] = {{149, 0}, {169, 1}, {181, 1}, {182, 1}, {187, 2}, {200, 2}, {219, 3}, {225, 3}, {150, 0}, {-5, 0}};
    for (const auto& c : clicks) {
        AgendaRowClick(AgendaListBox, bo, c.x);
        EXPECT_EQ(Entry("Bo")->category, c.category) << c.x;
    }
    const struct {
        int x, y, text;  // x within window 42 (at 109, 57)
    } tips[] = {{150, 30, 785}, {162, 330, 785}, {175, 100, 786}, {190, 100, 787}, {210, 100, 788},
                {240, 100, 789}, {163, 100, 0},  {150, 29, 0},    {150, 331, 0},   {241, 100, 0}};
    for (const auto& t : tips) EXPECT_EQ(AgendaColumnTip(109 + t.x, t.y), t.text) << t.x << "," << t.y;
}

TEST_F(RelationsTest, TheLinesFollowTheAgendaWhileTheWindowIsOpen) {
    OpenAgenda();
    const DWORD lines = AgendaListBox->itemCount;
    // The server's packets for a friend gone and a friend playing.
    game_room::PostPacket(kSession, S::AGENDAPLAYERREMOVED, Bytes(AccountSlotPacket{101, 0}));
    EXPECT_EQ(AgendaListBox->itemCount, lines - 1);
    ListBoxItem* dee = AgendaListBox->items->next;
    ASSERT_EQ(reinterpret_cast<NickRecord*>(dee->data), Entry("Dee"));
    DrawAgendaRow(AgendaListBox, dee);
    ASSERT_NE(dee->image, nullptr);
    game_room::PostPacket(kSession, S::AGENDAPLAYERENTERED, Bytes(AccountSlotPacket{102, 0}));
    EXPECT_EQ(Entry("Dee")->status, 1);
    // A packet that does not read is dropped with its log line; the list stays.
    game_room::PostPacket(kSession, S::AGENDAPLAYERREMOVED, {0x66, 0, 0});
    EXPECT_NE(NewLog().find("dropped"), std::string::npos);
    EXPECT_EQ(AgendaListBox->itemCount, lines - 1);
}

// The end of the game closes the multichat window and leaves a pending busy
// state without a word to the server.
TEST_F(RelationsTest, TheGamesEndClosesTheMultichatQuietly) {
    WindowRec* chat = CreateWin(NewWindowDesc(kMultiChatWin, 10, 10, 100, 100, nullptr), nullptr);
    ASSERT_NE(chat, nullptr);
    ActionBusyToDo = 5;
    CloseNickListWindow();
    EXPECT_EQ(FindWin(kMultiChatWin), nullptr);
    EXPECT_EQ(ActionBusyToDo, 0);
    EXPECT_TRUE(SentLines().empty());
}

// Bo a friend playing, Cy enemy and clan, Dee ignored, Eve acquaintance
// playing, Fay unknown category; chat mode 1 with a kept private target,
// ignoring enemies, without server events.
TEST_F(RelationsTest, TheAgendaWindowIsDrawnAsStored) {
    ChatMode = 1;
    ChatIgnore = kIgnoreCategory2;
    EventIgnore = 1;
    std::snprintf(ChatModeNick, sizeof ChatModeNick, "Eve");
    OpenAgenda();
    CloseWin(FindWin(kChatWin));  // the world's chat, which the modal state hides
    MouseState.X = 10;
    MouseState.Y = 10;
    AgendaFrame();
    AgendaFrame();
    if (const char* dump = std::getenv("AGENDA_DUMP")) DumpBackBuffer(dump);
    // The check marks at x 394: mode 1, the enemies' filter, the events' first bit.
    const WORD green = PixelOf(AgendaCheckImage, 5, 9);
    for (int y : {66 + 14, 194, 286}) EXPECT_GT(CountColour(BackBlock, 394, y, 12, 12, green), 0) << y;
    for (int y : {66, 180, 300}) EXPECT_EQ(CountColour(BackBlock, 394, y, 12, 12, green), 0) << y;
    // Bo's nick in green in the first line.
    EXPECT_GT(CountColour(BackBlock, 113, 57, 60, AgendaListBox->desc.lineHeight, Rgb16(0, 250, 0)), 0);
    // Run with AGENDA_DUMP=<file.bmp> to look at the frame when this changes.
    EXPECT_EQ(ChecksumOf(BackBlock), 0xbaddc5a3u);
}

// In private mode field 7 holds the target with the caret, in its box beside
// the mode's text; the pointer over the enemies' column shows its tip.
TEST_F(RelationsTest, ThePrivateModesTargetIsTypedInItsBox) {
    ChatMode = 2;
    std::snprintf(ChatModeNick, sizeof ChatModeNick, "Bo");
    OpenAgenda();
    CloseWin(FindWin(kChatWin));
    EXPECT_EQ(GameInput.GetFocus(), 7);
    EXPECT_STREQ(GameInput.GetText(7), "Bo");
    MouseState.X = 109 + 190;
    MouseState.Y = 100;
    AgendaFrame();
    if (const char* dump = std::getenv("AGENDA_PRIVATE_DUMP")) DumpBackBuffer(dump);
    const WORD green = PixelOf(AgendaCheckImage, 5, 9);
    EXPECT_GT(CountColour(BackBlock, 394, 66 + 28, 12, 12, green), 0);
    // Run with AGENDA_PRIVATE_DUMP=<file.bmp> to look at the frame when this changes.
    EXPECT_EQ(ChecksumOf(BackBlock), 0x7ced660cu);
}

}  // namespace
