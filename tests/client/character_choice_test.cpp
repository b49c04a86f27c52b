// The character choice and the new-account screen as their own code sees
// them: the slot areas and idle choices, the info panel of good and broken
// character records, the buttons the lists allow, the login answers they
// drop, the chat page's channel switch, and the block choice of the
// new-account screen.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "client/frontend/InfoModelos.h"
#include "client/frontend/Menu.h"
#include "client/frontend/NuevaCuenta.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/ListWindows.h"
#include "client/net/GameNetworkConnect.h"
#include "WQBLibrary/LoginPackets.h"
#include "login_accounts.h"
#include "platform/byteorder.h"
#include "toolkit_fixture.h"

namespace {

// The text of a screen entry ("" for none).
std::string Text(int entry) {
    // An entry can have no text at all, and a std::string must not be built from a null pointer.
    const char* t = MenuButtons[entry].text.Text();
    return t ? t : "";
}

// The rolls come in neighbouring pairs, the last one of a motion and the first of the next, so a
// limit moved by one fails here. Motion 0 takes 0 to 700, motion 1 takes 701 to 1000, and so on up
// to 1999.
TEST(CharacterChoiceTables, IdleRollsChooseTheirMotion) {
    const struct {
        int roll, motion;
    } cases[] = {{0, 0},    {700, 0},  {701, 1},  {1000, 1}, {1001, 2}, {1500, 2},
                 {1501, 3}, {1900, 3}, {1901, 4}, {1950, 4}, {1951, 5}, {1999, 5}};
    for (const auto& c : cases) EXPECT_EQ(IdleAnimForRoll(c.roll), c.motion) << c.roll;
}

// An edge belongs to no slot: x 66 and 166 give -1 while 67 and 165 give slot 0, and 167 already
// gives slot 1. Downwards, 74 and 252 are still inside while 73 and 253 are not.
TEST(CharacterChoiceTables, APointSelectsTheSlotStrictlyInsideItsArea) {
    const struct {
        int x, y, slot;
    } cases[] = {
        {66, 100, -1},  // the left edge of slot 0
        {67, 100, 0},   {165, 74, 0},  {166, 100, -1},  // the shared edge of slots 0 and 1
        {167, 100, 1},  {300, 73, -1}, {300, 74, 2},    {300, 252, 2}, {300, 253, -1},
        {365, 100, 2},  {366, 100, -1}, {30, 30, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(SlotAtPoint(c.x, c.y), c.slot) << c.x << "," << c.y;
}

class CharacterChoiceTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        LoadFixtureFonts();
        Reset();
    }
    void TearDown() override {
        Reset();
        ToolkitTest::TearDown();
    }
    // The lists, slots and flags are globals that outlive a test, so they are cleared before and
    // after each one. The button test also calls this between its rows, or a server added for one
    // row would still be listed in the next.
    static void Reset() {
        FreeServerList();
        FreeChannelList();
        FreeClassInfo();
        FreeBlockLists();
        for (CharacterRecord& r : CharacterSlots) r = CharacterRecord{};
        ResetMenuButtons();
        SelectedSlot = 0;
        GameMasterAccount = 0;
        ChatPageOpen = ChannelJoining = 0;
        // The tests take this pointer from the channel list, which was freed above, so it must not
        // be kept.
        CurrentChannel = nullptr;
        LoginStatusText[0][0] = 0;
        LoginStatusDuration = 0;
        ExpSpan = ExpDone = 0;
        game_status = MENU;
    }
    static void Classes() {
        // The class table goes in as packet bytes through the client's own reader, so the tests
        // see it as a login would leave it.
        const std::vector<std::uint8_t> block = BuildClassTable(SampleClassTable());
        LoginDataBlock data{block};
        LeechClassInfoPacket(&data);
    }
    // The main page's 35 entries as the screen makes them.
    static void MainPage() {
        // Every entry starts as "x", so one that the tested code never writes does not pass for an
        // empty or a correct text.
        for (int i = 0; i < 35; ++i) MenuButtons[i].CreateLabel(10, 10 + i, "x", 6, 0, -1);
        MenuButtonCount = 35;
        game_status = INFO_MODELOS;
    }
    // The defaults fit the other fixtures: server 5 is the id the tests give to Brenmoor I, and
    // 1500 experience makes level 4.
    static CharacterRecord Character(const char* name, float experience = 1500, std::uint32_t server = 5) {
        return MakeStandInCharacter({0, name, 1, 1, experience, server});
    }
    static DWORD Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        // The handler is called directly, without a window or a message queue, so its effect can
        // be checked as soon as this returns.
        return ClientLoginProc(nullptr, message, wParam, static_cast<DWORD_PTR>(lParam), 0);
    }
};

// Each record the login server sent is shown bounded: what a broken one holds
// past its limits shows as nothing or is cut.
TEST_F(CharacterChoiceTest, ThePanelShowsGoodAndBrokenRecordsBounded) {
    AddServer("Brenmoor I", "127.0.0.1", 2, 5, 100);
    Classes();
    struct Case {
        const char* what;
        void (*change)(CharacterRecord&);
        const char* name;
        const char* className;
        const char* server;
        const char* direction;
        int level;
    };
    // Each change breaks one field at its offset in the raw record: the name from byte 2, the
    // class at 64, the experience as a float at 77, the server id at 101, the direction at 106.
    // The float patterns are NaN (0x7FC00000), -100 (0xC2C80000), infinity (0x7F800000) and 2 to
    // the power 125 (0x7E000000). The first three fall back to level 1, while the last is a real
    // number and is capped at 255.
    const Case cases[] = {
        {"a whole record", [](CharacterRecord&) {}, "Aldric", ClassName(1, 1), "Brenmoor I", GetText(289), 4},
        {"a name without its end is cut to 11",
         [](CharacterRecord& r) { std::memset(r.bytes.data() + 2, 'N', 30); }, "NNNNNNNNNNN", ClassName(1, 1),
         "Brenmoor I", GetText(289), 4},
        {"a direction past the four shows nothing", [](CharacterRecord& r) { r.bytes[106] = 9; }, "Aldric",
         ClassName(1, 1), "Brenmoor I", "", 4},
        {"a class past the table has no name", [](CharacterRecord& r) { r.bytes[64] = 200; }, "Aldric", "",
         "Brenmoor I", GetText(289), 4},
        {"an unlisted server", [](CharacterRecord& r) { plat::StoreU32(r.bytes.data() + 101, 77); }, "Aldric",
         ClassName(1, 1), "--", GetText(289), 4},
        {"experience that is not a number counts as none",
         [](CharacterRecord& r) { plat::StoreU32(r.bytes.data() + 77, 0x7FC00000u); }, "Aldric", ClassName(1, 1),
         "Brenmoor I", GetText(289), 1},
        {"negative experience counts as none",
         [](CharacterRecord& r) { plat::StoreU32(r.bytes.data() + 77, 0xC2C80000u); }, "Aldric", ClassName(1, 1),
         "Brenmoor I", GetText(289), 1},
        {"endless experience counts as none",
         [](CharacterRecord& r) { plat::StoreU32(r.bytes.data() + 77, 0x7F800000u); }, "Aldric", ClassName(1, 1),
         "Brenmoor I", GetText(289), 1},
        {"huge experience stops at the last level",
         [](CharacterRecord& r) { plat::StoreU32(r.bytes.data() + 77, 0x7E000000u); }, "Aldric", ClassName(1, 1),
         "Brenmoor I", GetText(289), 255},
        {"an empty slot", [](CharacterRecord& r) { r = CharacterRecord{}; }, "--", "--", "--", "", 0},
    };
    for (const Case& c : cases) {
        // The slot is filled anew for each row, so only the one change under test differs from a
        // good record.
        CharacterSlots[1] = Character("Aldric");
        c.change(CharacterSlots[1]);
        const CharacterInfoTexts t = CharacterInfoFor(1);
        EXPECT_EQ(t.name, c.name) << c.what;
        EXPECT_EQ(t.className, c.className) << c.what;
        EXPECT_EQ(t.serverName, c.server) << c.what;
        EXPECT_EQ(t.values[1], c.direction) << c.what;
        EXPECT_EQ(t.level, c.level) << c.what;
        MainPage();
        ShowCharacterInfo(1);  // must not read past anything, whatever the record holds
        // MainPage leaves ExpSpan alone, so a span left by an earlier row has to be cleared by
        // ShowCharacterInfo itself.
        if (c.level == 255 || !CharacterSlots[1].bytes[0]) {
            EXPECT_EQ(ExpSpan, 0) << c.what << ": no bar";
        }
    }
}

// Character answers cut short never reach the slots: the reader refuses them whole.
TEST_F(CharacterChoiceTest, ShortCharacterRecordsAreRefusedWhole) {
    AccountData account;
    account.account = 9;
    for (int s = 0; s < 3; ++s) account.characters[s] = Character("Aldric");
    const std::vector<std::uint8_t> whole = BuildAccountData(account);
    NewCharacter created{1, Character("Nueva")};
    const std::vector<std::uint8_t> one = BuildNewCharacter(created);
    const struct {
        const std::vector<std::uint8_t>* bytes;
        std::size_t keep;
    } cases[] = {{&whole, 0}, {&whole, 4}, {&whole, 4 + 337}, {&whole, 4 + 3 * 337 - 1}, {&whole, whole.size() - 1},
                 {&one, 0}, {&one, 1}, {&one, 337}, {&one, one.size() - 1}};
    // Only the length passed in is short: the bytes after the cut are still in the vector. A
    // reader that ran past its length would therefore find good data and return true, which is
    // what the checks catch.
    for (const auto& c : cases) {
        const bool isAccount = c.bytes == &whole;
        if (isAccount) {
            AccountData out;
            EXPECT_FALSE(ParseAccountData(c.bytes->data(), c.keep, out)) << "account cut to " << c.keep;
        } else {
            NewCharacter out;
            EXPECT_FALSE(ParseNewCharacter(c.bytes->data(), c.keep, out)) << "new character cut to " << c.keep;
        }
    }
    // The uncut packet must be accepted, or a reader that refuses everything would pass the rows
    // above.
    AccountData out;
    EXPECT_TRUE(ParseAccountData(whole.data(), whole.size(), out));
}

TEST_F(CharacterChoiceTest, TheExperienceBarSpansTheCharactersLevel) {
    CharacterSlots[0] = Character("Aldric", 1500);  // level 4: 1200 to 2000
    MainPage();
    ShowCharacterInfo(0);
    // The bar counts from the start of the level: 2000 - 1200 = 800 for its span, 1500 - 1200 =
    // 300 of it done.
    EXPECT_EQ(ExpSpan, 800);
    EXPECT_EQ(ExpDone, 300);
    EXPECT_EQ(Text(22), "0");
    EXPECT_EQ(Text(20), "4");
    EXPECT_EQ(Text(18), "A");
}

// Button states: 0 on, 2 off; the status text shown with them (0 none).
TEST_F(CharacterChoiceTest, TheButtonsFollowTheSlotAndTheLists) {
    struct Case {
        const char* what;
        bool used, listed, master, servers, classes;
        BYTE create, erase, enter;
        int text;
    };
    // Delete follows the slot alone, and create needs an empty one. In the row of the game master
    // who enters, the character is on server 9 while only 5 is listed: one listed server is enough
    // for him, and with none he is held back like a player.
    const Case cases[] = {
        {"empty slot, lists complete", false, false, false, true, true, 0, 2, 2, 0},
        {"empty slot, no servers", false, false, false, false, true, 2, 2, 2, 286},
        {"empty slot, no classes", false, false, false, true, false, 2, 2, 2, 287},
        {"a game master creates without lists", false, false, true, false, false, 0, 2, 2, 0},
        {"a character on a listed server", true, true, false, true, true, 2, 0, 0, 285},
        {"a character on an unlisted server", true, false, false, true, true, 2, 0, 2, 284},
        {"a game master enters any listed server", true, false, true, true, true, 2, 0, 0, 0},
        {"a game master without servers", true, false, true, false, true, 2, 0, 2, 284},
    };
    for (const Case& c : cases) {
        Reset();
        if (c.servers) AddServer("Brenmoor I", "127.0.0.1", 2, 5, 100);
        if (c.classes) Classes();
        GameMasterAccount = c.master;
        // Only server 5 is ever added, so 9 gives a character whose server is not in the list.
        if (c.used) CharacterSlots[0] = Character("Aldric", 0, c.listed ? 5 : 9);
        MainPage();
        RefreshInfoModelosState(1);
        EXPECT_EQ(MenuButtons[1].state, c.create) << c.what;
        EXPECT_EQ(MenuButtons[2].state, c.erase) << c.what;
        EXPECT_EQ(MenuButtons[3].state, c.enter) << c.what;
        std::string want = c.text ? GetText(c.text) : "";
        // Text 285 carries a %s for the server's name, filled in here as the screen should show
        // it. If the text lost its %s, find would give npos and replace would throw, failing the
        // test.
        if (c.text == 285) want = std::string(GetText(285)).replace(std::string(GetText(285)).find("%s"), 2, "Brenmoor I");
        EXPECT_EQ(std::string(LoginStatusText[0]), want) << c.what;
    }
}

// Answers of the login server that name no slot are dropped; the slots stay.
TEST_F(CharacterChoiceTest, AnswersNamingNoSlotAreDropped) {
    for (int s = 0; s < 3; ++s) CharacterSlots[s] = Character("Aldric");
    MainPage();
    // The values also catch a number cut down before its check: 0x10000 becomes slot 0 in 16 bits,
    // and all bits set becomes -1 when read as signed.
    for (WPARAM slot : {WPARAM{3}, WPARAM{255}, WPARAM{0x10000}, ~WPARAM{0}}) Send(LOGINMSG_CHARDELETED, slot);
    // The record travels as a raw pointer in wParam and is the handler's from then on: the test
    // must not use or delete it after Send.
    auto* created = new NewCharacter{7, Character("Intruso")};
    Send(LOGINMSG_CHARCREATED, reinterpret_cast<WPARAM>(created));
    RemoveCharacterSlot(-1);
    RemoveCharacterSlot(3);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(CharacterSlots[s].bytes[0], 1) << s;
    // A valid slot is really emptied, which shows that the answers above were dropped for their
    // slot number and not because the message does nothing.
    Send(LOGINMSG_CHARDELETED, 1);
    EXPECT_EQ(CharacterSlots[1].bytes[0], 0);
    EXPECT_EQ(CharacterSlots[0].bytes[0], 1);
}

TEST_F(CharacterChoiceTest, ChannelsAreSwitchedByNameOnce) {
    AddChannelToList("General", 1);
    AddChannelToList("Comercio", 2);
    CurrentChannel = FindChannelById(1);
    // Names match whatever their case: "general" is the current channel, so nothing is joined, and
    // "COMERCIO" finds channel 2. The rows share CurrentChannel, so the one that switches has to
    // come last.
    const struct {
        const char* name;
        DWORD channel;
        BYTE joining;
    } cases[] = {{"general", 1, 0}, {"Mercado", 1, 0}, {nullptr, 1, 0}, {"COMERCIO", 2, 1}};
    for (const auto& c : cases) {
        ChannelJoining = 0;
        SendSetRoom(c.name);
        ASSERT_TRUE(CurrentChannel);
        EXPECT_EQ(CurrentChannel->id, c.channel) << (c.name ? c.name : "(null)");
        EXPECT_EQ(ChannelJoining, c.joining) << (c.name ? c.name : "(null)");
    }
}

// The news window opens for news newer than the stored number only, and the
// number is kept; with no stored number the file is not read at all.
TEST_F(CharacterChoiceTest, NewsOpensOnlyWhenNewerThanTheStoredNumber) {
    Write("news.txt", "5\nHay novedades\n");
    // The file holds number 5. A stored 7 is not lowered to it, 5 itself opens nothing, and only 3
    // opens the window and moves up to 5.
    const struct {
        int stored;
        bool opens;
        int after;
    } cases[] = {{0, false, 0}, {7, false, 7}, {5, false, 5}, {3, true, 5}};
    for (const auto& c : cases) {
        // A window left open by an earlier row would be found below and taken for one that this
        // row opened.
        CloseWin(FindWin(41));
        NewsId = c.stored;
        CheckNews();
        EXPECT_EQ(FindWin(41) != nullptr, c.opens) << c.stored;
        EXPECT_EQ(NewsId, c.after) << c.stored;
        if (c.opens) {
            // The new number must also reach the ini file, or the same news would open again at
            // the next start.
            EXPECT_EQ(ReadIniInt("editorflags", "newsid", false), 5);
        }
    }
    CloseWin(FindWin(41));
    // Reset does not cover NewsId, so it is put back here for the tests that follow.
    NewsId = 0;
}

// A line typed on the chat page goes to the channel, or, without one, the
// page says so and nothing is sent.
TEST_F(CharacterChoiceTest, ChatLinesNeedAChannel) {
    OpenChatPageTextWin();
    // The window's lines joined (a long line is wrapped over several).
    auto all = [] {
        std::string text;
        // The bar after each line also splits a word that was wrapped, so the searches below use
        // short pieces.
        for (ListBoxItem* item = FindWin(9)->listBoxes->items; item; item = item->next)
            text += std::string(reinterpret_cast<const char*>(item->data)) + "|";
        return text;
    };
    EXPECT_EQ(InfoChatGameProc(nullptr, 1338, reinterpret_cast<WPARAM>(CopyString("hola")), 0, 0), 0u);
    EXPECT_NE(all().find("ning"), std::string::npos) << all();
    EXPECT_EQ(all().find("hola"), std::string::npos) << "nothing sent, nothing shown";
    AddChannelToList("General", 1);
    CurrentChannel = FindChannelById(1);
    SetLoginName("prueba1");
    EXPECT_EQ(InfoChatGameProc(nullptr, 1338, reinterpret_cast<WPARAM>(CopyString("hola")), 0, 0), 0u);
    EXPECT_NE(all().find("prueba1"), std::string::npos) << all();
    EXPECT_NE(all().find("hola"), std::string::npos) << all();
    EXPECT_EQ(InfoChatGameProc(nullptr, 1338, 0, 0, 0), 0u) << "no text: the line is opened again";
    EXPECT_EQ(InfoChatGameProc(nullptr, 1339, 0, 0, 0), 1u) << "other messages pass";
    // The login name, the windows and the text input are not part of Reset and are undone here.
    SetLoginName("");
    CloseInfoWindows();
    EnableTextInput(0, 1, 402, 302, 34, 1, 250, 0, 0);
}

// The new-account screen's block choice over the login server's block lists.
TEST_F(CharacterChoiceTest, BlocksCycleAndAnotherServerPicksItsOwn) {
    AddServer("Brenmoor I", "127.0.0.1", 2, 5, 100);
    AddServer("Brenmoor II", "127.0.0.2", 2, 6, 100);
    BlockLists = {{5, 3, {10, 20, 30}, "Brenmoor I"}, {6, 1, {7}, "Brenmoor II"}};
    BlockListCount = 2;
    for (int i = 0; i < 14; ++i) MenuButtons[i].CreateLabel(10, 10 + i, "x", 6, 0, -1);
    MenuButtonCount = 16;
    ChosenEntry = 0;
    ChosenBlock = 0;
    const struct {
        int step, block;
    } steps[] = {{1, 1}, {1, 2}, {1, 0}, {-1, 2}, {-1, 1}};
    // The steps run on from each other over three blocks and wrap at both ends: 0, 1, 2, 0, then
    // back to 2 and 1. The page counts from one, so block 2 shows as "3".
    for (const auto& s : steps) {
        StepChosenBlock(s.step);
        EXPECT_EQ(ChosenBlock, s.block);
        EXPECT_EQ(Text(4), std::to_string(s.block + 1));
    }
    EXPECT_EQ(Text(11), "Brenmoor I");
    // Entry 0 is already chosen and the steps above ended on block 1, so choosing it again must
    // not go back to the first block. A different server, as below, starts at block 0.
    ChooseServerEntry(0);
    EXPECT_EQ(ChosenBlock, 1) << "the chosen server keeps its block";
    ChooseServerEntry(1);
    EXPECT_EQ(ChosenEntry, 1);
    EXPECT_EQ(ChosenBlock, 0);
    EXPECT_EQ(MenuButtons[12].state, 2) << "one block: no previous";
    EXPECT_EQ(MenuButtons[13].state, 2) << "one block: no next";
    EXPECT_EQ(Text(11), "Brenmoor II");
    // With a single block a step wraps onto the same block.
    StepChosenBlock(1);
    EXPECT_EQ(ChosenBlock, 0);
    ChooseServerEntry(5);
    EXPECT_EQ(ChosenEntry, 1) << "an entry past the lists changes nothing";
    ResetMenuButtons();
}

}  // namespace
