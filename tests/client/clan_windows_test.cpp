// The clan windows and the level-up window inside the modal state, with the
// sample folder's pictures: Clanes.INI read bounded; logos and rules with
// their limits and masks; the creation, information and invitation windows'
// buttons and packets; CLAN_CLANSLIST checked; the level-up window's counters
// (A4 before A3), caps, pools and packet, and the skill list by class.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "client/frontend/Menu.h"
#include "client/gameplay/ClanWindows.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameCombat/LevelUp.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/InputManage.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameActions.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "hex_bytes.h"
#include "object_table.h"
#include "platform/byteorder.h"
#include "window_events.h"

namespace {

// Four logos and eight rules. The tests count on both numbers: the logo arrows wrap modulo 4 and
// the rule list has 8 entries. The logo section lists names after its count, the rules section has
// a count alone.
constexpr char kSampleIni[] = "[LOGOTIPOS]\r\n4\r\nsol.pcx\r\nmonte.pcx\r\ncruz.pcx\r\nrombo.pcx\r\n[DIRECTRICES]\r\n8\r\n";

// Puts the client's globals in the state of a running game with no clan, and takes its packets at
// the sink hook, so that a test can press a button and compare the bytes that would go to the
// server. Tests either call the button handlers directly or set the mouse and run a modal frame.
class ClanWindowsTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        InitInputFields();
        OpenChatWin();
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        game_status = BRENMOOR;
        RoomRunning = 1;
        InterfaceMode = 1;
        SentWire.clear();
        GamePacketSinkHook = CatchHex;
        WriteIni(kSampleIni);
    }
    void TearDown() override {
        // A failed assertion can leave a test with its window still open, so the window is closed
        // here first. The packet hook goes after that, so a packet sent while closing still ends
        // in SentWire.
        if (game_status == AUX_LOOP) CloseAuxWindow();
        EndAuxLoop();
        GamePacketSinkHook = nullptr;
        FreeSocialLists();
        FreeNickList(ActivityPlayers, ActivityPlayerCount);
        FreeClassInfo();
        EndAuxLoopFlag = 0;
        AuxWindowType = 0;
        InterfaceMode = 0;
        RoomRunning = 0;
        EndWorldLoop = 0;
        ActionBusyToDo = 0;
        game_status = MENU;
        WindowSetTest::TearDown();
    }
    void WriteIni(const std::string& text) { Write("DATA/CONFIG/Clanes.INI", text); }
    // The opener, then the state's init as the state loop runs it.
    void Enter(void (*opener)()) {
        // No state loop runs in these tests, so the init is called by hand after the opener has
        // switched the state. SentWire is emptied last: what opening the window sent is not
        // counted by the test. The assertion returns only from this helper, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        opener();
        ASSERT_EQ(game_status, AUX_LOOP);
        InitAuxLoop();
        SentWire.clear();
    }
    // The client in a clan of three (the first member leads).
    void JoinClan(bool leads) {
        // Clan 40 shows up as 28 in the hex packets, and a leadership of -1 makes the client the
        // leader. Rules 0x1 with mask 0x3 means rule 0 required, rule 1 refused and the others
        // neutral: a mask bit says the rule is decided, a rules bit says which way.
        SetClientClanId(40);
        SetClientLeadership(leads ? -1.0f : 0.0f);
        std::snprintf(ClanName, sizeof ClanName, "%s", "Orden");
        ClanLogo = 1;
        ClanFee = 120;
        ClanRules = 0x1;
        ClanRulesMask = 0x3;
        AddNickToList(ClanMembers, ClanMemberCount, 1, 0, "Ana", 1);
        AddNickToList(ClanMembers, ClanMemberCount, 2, 0, "Bruno", 1);
        AddNickToList(ClanMembers, ClanMemberCount, 3, 0, "Carla", 0);
    }
    // Reads the lines from the first list box of window 2, the chat opened in SetUp. The result is
    // empty when the window or its list box does not exist, so callers check that before using
    // back().
    static std::vector<std::string> ChatLines() {
        std::vector<std::string> out;
        const WindowRec* w = FindWin(2);
        for (const ListBoxItem* i = w && w->listBoxes ? w->listBoxes->items : nullptr; i; i = i->next)
            if (i->data) out.emplace_back(reinterpret_cast<const char*>(i->data));
        return out;
    }
};

// Enter takes a function without parameters, so the two openers that need an argument are wrapped.
// The second one sends the request for the clans' list and by that opens the information window,
// type 8.
void OpenCreate() { OpenClanCreateWindow(0); }
void OpenInfo() { SendClanListClans(0); }

// What a section holds and what the reader keeps of it.
TEST_F(ClanWindowsTest, ClanesIniIsReadBoundedAndItsLogoNamesStayInTheLogoFolder) {
    // Each case is a whole ini text with the names and the rule count expected from it. A refused
    // name stays in the list as an empty string, so the names after it keep their numbers: in the
    // folder case, bien.pcx is still the fifth entry. The list also ends at the next section's
    // header, whatever the count claims.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
        int rules;
    } cases[] = {
        {"the sample", kSampleIni, {"sol.pcx", "monte.pcx", "cruz.pcx", "rombo.pcx"}, 8},
        {"a count past the lines", "[LOGOTIPOS]\r\n900\r\nsol.pcx\r\n[DIRECTRICES]\r\n3\r\n", {"sol.pcx"}, 3},
        {"no logos", "[LOGOTIPOS]\r\n0\r\n[DIRECTRICES]\r\n0\r\n", {}, 0},
        {"negative counts", "[LOGOTIPOS]\r\n-5\r\nsol.pcx\r\n[DIRECTRICES]\r\n-1\r\n", {}, 0},
        {"more rules than the masks hold", "[DIRECTRICES]\r\n40\r\n", {}, kClanMaxRules},
        {"names that would leave the folder",
         "[LOGOTIPOS]\r\n5\r\n..\\..\\Vornhal.ini\r\nsub/x.pcx\r\nC:x.pcx\r\n.oculto\r\nbien.pcx\r\n",
         {"", "", "", "", "bien.pcx"},
         0},
        {"no file", "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteIni(c.text);
        EXPECT_EQ(ReadClanLogoNames(ClanIniPath().c_str()), c.names);
        EXPECT_EQ(ReadClanRuleCount(ClanIniPath().c_str()), c.rules);
    }
    // A section longer than the 512 bytes read ends where the read ends.
    std::string longIni = "[LOGOTIPOS]\r\n200\r\n";
    // The first ten lines take 11 bytes each and the next ninety 12, so 512 bytes hold a little
    // over 40 names. The bounds of 30 and 60 leave room for a last name cut by the end of the
    // read.
    for (int i = 0; i < 200; ++i) longIni += "logo" + std::to_string(i) + ".pcx\r\n";
    WriteIni(longIni);
    const std::vector<std::string> names = ReadClanLogoNames(ClanIniPath().c_str());
    EXPECT_GT(names.size(), 30u);
    EXPECT_LT(names.size(), 60u);
}

TEST_F(ClanWindowsTest, TheRandomLogoNeverIsTheLastAndTheArrowsWrap) {
    WriteIni("[LOGOTIPOS]\r\n1\r\nsol.pcx\r\n");
    // With a single logo there is no last one to leave out, so each draw has to give 0.
    for (int i = 0; i < 20; ++i) {
        LoadClanLogos(false);
        ASSERT_EQ(ClanCurrentLogo, 0);
    }
    ASSERT_NE(ClanLogoImages[0], nullptr);
    NextClanLogo();
    EXPECT_EQ(ClanCurrentLogo, 0);
    EXPECT_NE(ClanLogoImages[0], nullptr);
    WriteIni(kSampleIni);
    std::set<int> seen;
    // 200 draws make it practically certain that each of the logos 0, 1 and 2 turns up if they are
    // drawn evenly, so the exact set can be compared. Logo 3, the last, must not be in it.
    for (int i = 0; i < 200; ++i) {
        LoadClanLogos(true);
        seen.insert(ClanCurrentLogo);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    LoadClanLogos(false);
    // The starting logo is random, so the expected values are relative to it. One step back is +3
    // modulo 4: from 0 it goes to 3, from 2 to 1. Four steps forward then end where they began.
    const int first = ClanCurrentLogo;
    PreviousClanLogo();
    EXPECT_EQ(ClanCurrentLogo, (first + 3) % 4);
    // Only the current logo is loaded.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ClanLogoImages[i] != nullptr, i == ClanCurrentLogo) << i;
    for (int i = 0; i < 4; ++i) NextClanLogo();
    EXPECT_EQ(ClanCurrentLogo, (first + 3) % 4);
    // Without logos the current one is -1, and the arrow has to leave it there, as there is no
    // count to wrap by.
    WriteIni("[LOGOTIPOS]\r\n0\r\n");
    LoadClanLogos(false);
    EXPECT_EQ(ClanCurrentLogo, -1);
    NextClanLogo();
    EXPECT_EQ(ClanCurrentLogo, -1);
    // The logos were loaded without opening a window, so the test frees them itself.
    FreeClanLogos();
}

TEST_F(ClanWindowsTest, RulesKeepTheirLimitsAndMasks) {
    LoadClanRules();
    ASSERT_EQ(ClanRuleList.size(), 8u);
    EXPECT_EQ(ClanRuleList[3].text, GetText(1057));
    // Rules 0 and 3 required, 5 refused: rules 9, mask 41.
    ClanRuleList[0].state = ClanRuleList[3].state = 2;
    ClanRuleList[5].state = 0;
    DWORD rules = 0, mask = 0;
    // States are 2 required, 1 neutral and 0 refused. Required rules set their bit in both values
    // and refused ones in the mask only: rules 1 + 8 = 9, mask 1 + 8 + 32 = 41. A neutral rule has
    // no bit in either.
    BuildClanRulesMask(rules, mask);
    EXPECT_EQ(rules, 9u);
    EXPECT_EQ(mask, 41u);
    // Puts the rules back to neutral first, so that the states checked below come from the two
    // masks and are not left over from the lines above.
    SetClanRulesFromMask(0, 0);
    SetClanRulesFromMask(rules, mask);
    EXPECT_EQ(ClanRuleList[0].state, 2);
    EXPECT_EQ(ClanRuleList[5].state, 0);
    EXPECT_EQ(ClanRuleList[1].state, 1);
    // Four required: a neutral rule clicked becomes refused.
    SetClanRulesFromMask(0xF, 0xF);
    // A neutral rule would go to required with a click, but rules 0 to 3 already fill the limit of
    // four, so the click passes on to refused.
    AdvanceClanRule(4);
    EXPECT_EQ(ClanRuleList[4].state, 0);
    // Four required and four refused: a refused rule may become neutral,
    // then not required (refused again).
    SetClanRulesFromMask(0x0F, 0xFF);
    EXPECT_EQ(ClanRulesOnCount, 4);
    EXPECT_EQ(ClanRulesOffCount, 4);
    // The first click frees one of the four refused places. On the second the required side is
    // still full, so the rule skips it and takes back the place it left.
    AdvanceClanRule(5);
    EXPECT_EQ(ClanRuleList[5].state, 1);
    AdvanceClanRule(5);
    EXPECT_EQ(ClanRuleList[5].state, 0);
    // With eight rules the masks 0x0F and 0xFF decide them all. Ten rules leave 8 and 9 neutral
    // while both sides are full, which is the case the last click needs.
    WriteIni("[DIRECTRICES]\r\n10\r\n");
    LoadClanRules();
    SetClanRulesFromMask(0x0F, 0xFF);
    AdvanceClanRule(9);
    EXPECT_EQ(ClanRuleList[9].state, 1) << "neutral stays neutral with four required and four refused";
    ClanRuleList.clear();
}

TEST_F(ClanWindowsTest, TheCreationWindowKeepsTheFeeInRangeAndSendsCLAN_CREATE) {
    ASSERT_NO_FATAL_FAILURE(Enter(OpenCreate));
    EXPECT_EQ(AuxWindowType, 7u);
    EXPECT_EQ(ClanWindowFee, 100);
    EXPECT_EQ(MenuButtonCount, 12u);
    ASSERT_NE(FindWin(kClanFirstListWin), nullptr);
    EXPECT_EQ(FindWin(kClanFirstListWin)->desc.hidden, 0);
    // The fee moves in steps of 10 and starts at 100, so ten clicks reach 0 and the other ten must
    // stay there.
    for (int i = 0; i < 20; ++i) ClanCreateButtonClick(clanbutton::kCreateFeeDown);
    EXPECT_EQ(ClanWindowFee, 0);
    ClanCreateButtonClick(clanbutton::kCreateFeeUp);
    EXPECT_EQ(ClanWindowFee, 10);
    // From 10, 998 clicks reach the top of 9990; the remaining ones must not go past it. The
    // packet below carries this fee as 06 27 00 00.
    for (int i = 0; i < 1200; ++i) ClanCreateButtonClick(clanbutton::kCreateFeeUp);
    EXPECT_EQ(ClanWindowFee, kClanFeeMax);
    // An empty name sends nothing.
    ClanCreateButtonClick(clanbutton::kCreate);
    EXPECT_TRUE(SentWire.empty());
    // Input field 4 holds the clan's name. It is filled only now, because the click before needed
    // it empty.
    GameInput.SetText(4, "Orden del Alba");
    ClanRuleList[0].state = ClanRuleList[3].state = 2;
    ClanRuleList[5].state = 0;
    ClanCurrentLogo = 2;
    ClanCreateButtonClick(clanbutton::kCreate);
    ASSERT_EQ(SentWire.size(), 1u);
    EXPECT_EQ(SentWire[0].type, 91);
    // The name padded with zeros to 24 bytes, the logo in one byte, then fee, rules and mask in
    // four little-endian bytes each: 0x2706 is 9990, and 9 and 0x29 (41) are the masks of the
    // three rules set above.
    EXPECT_EQ(SentWire[0].hex, ToHex(Hex("4f 72 64 65 6e 20 64 65 6c 20 41 6c 62 61 00*10 02 06 27 00 00 09 00 00 00 29 00 "
                                         "00 00")));
    EXPECT_EQ(AuxWindowType, 7u) << "the server's answer closes the window";
    ClanCreateButtonClick(clanbutton::kCreateClose);
    EXPECT_EQ(AuxWindowType, 0u);
}

TEST_F(ClanWindowsTest, AMemberSeesTheInformationWindowButCannotChangeIt) {
    JoinClan(false);
    ASSERT_NO_FATAL_FAILURE(Enter(OpenInfo));
    EXPECT_EQ(MenuButtonCount, 22u);
    EXPECT_EQ(ClanWindowFee, 120);
    EXPECT_NE(ClanLogoImage, nullptr);
    using namespace clanbutton;
    // Button state 2 is disabled and 0 available. A member who does not lead can use Leave, but
    // none of the buttons that change the clan or its members.
    EXPECT_EQ(MenuButtons[kInfoFeeUp].state, 2);
    EXPECT_EQ(MenuButtons[kInfoFeeDown].state, 2);
    EXPECT_EQ(MenuButtons[kInfoClansTab].state, 2);
    EXPECT_EQ(MenuButtons[kInfoLeave].state, 0);
    EXPECT_EQ(MenuButtons[kInfoHandOver].state, 2);
    EXPECT_EQ(MenuButtons[kInfoDissolve].state, 2);
    EXPECT_EQ(MenuButtons[kInfoDismiss].state, 2);
    EXPECT_EQ(SelectedClanMember(), nullptr);
    // The handler is called directly, past the disabled state of the button, so it has to refuse a
    // member by itself.
    ClanInfoButtonClick(kInfoFeeUp);
    EXPECT_EQ(ClanWindowFee, 120);
    // A rule click changes nothing for a member.
    ClanInfoButtonClick(kInfoRulesTab);
    EXPECT_EQ(FindWin(kClanFirstListWin)->desc.hidden, 0);
    EXPECT_EQ(FindWin(kClanMembersWin)->desc.hidden, 1);
    ASSERT_NE(ClanRulesListBox, nullptr);
    // JoinClan made rule 0 required. If the click were accepted, its state would move on from 2.
    OnClanRuleClick(ClanRulesListBox, ClanRulesListBox->items);
    EXPECT_EQ(ClanRuleList[0].state, 2);
    // Leaving asks first; the yes sends the player's own account and slot.
    AccountId = 77;
    ClanInfoButtonClick(kInfoLeave);
    ASSERT_NE(FindWin(kClanQuestionWin), nullptr);
    EXPECT_EQ(PendingWinAction, 12u);
    EXPECT_TRUE(SentWire.empty());
    // Stands for the yes to the question: the click alone only opened the question window and left
    // action 12 pending, with nothing sent.
    SendClanAction(7);
    // Packet 98 holds the account, 77 or 4d, in four little-endian bytes and then the slot in one.
    EXPECT_EQ(SentLines(), std::vector<std::string>{"98: 4d 00 00 00 00"});
    CloseWin(FindWin(kClanQuestionWin));
    SentWire.clear();
    AccountId = 0;
    ClanInfoButtonClick(kInfoOk);
    EXPECT_TRUE(SentWire.empty());
    EXPECT_EQ(AuxWindowType, 0u);
}

// The leader's click on a member's line of the list, as the modal frame
// sees it, chooses the member: the list gets the click past the window's buttons.
TEST_F(ClanWindowsTest, AClickOnAMembersLineChoosesTheMember) {
    JoinClan(true);
    ASSERT_NO_FATAL_FAILURE(Enter(OpenInfo));
    ASSERT_EQ(FrameAuxLoop(), 1);
    const WindowRec* list = FindWin(kClanMembersWin);
    ASSERT_TRUE(list && list->listBoxes);
    const ListBoxDesc& d = list->listBoxes->desc;
    // Here the click goes through the mouse state and the modal frame, not straight to a handler,
    // so it also checks that the window hands the click on to its list. The point is 20 pixels
    // into the box and half a line below the top of the second line.
    MouseState.X = d.x + 20;  // the list box lies in screen points
    MouseState.Y = d.y + d.lineHeight + d.lineHeight / 2;  // the second line: Bruno
    // The press lasts one frame and the release gets a frame of its own, as a real click would.
    // Ana, the head of the list, is what a leader starts with, so finding Bruno chosen shows that
    // the click did it.
    MouseState.LeftDown = MouseState.LeftClick = MouseState.WinLeftDown = 1;
    FrameAuxLoop();
    MouseState.LeftDown = MouseState.LeftClick = MouseState.WinLeftDown = 0;
    FrameAuxLoop();
    ASSERT_NE(SelectedClanMember(), nullptr);
    EXPECT_STREQ(SelectedClanMember()->nick, "Bruno");
}

TEST_F(ClanWindowsTest, TheLeaderSetsAttitudesAndParametersAndCannotActOnHimself) {
    JoinClan(true);
    ASSERT_NO_FATAL_FAILURE(Enter(OpenInfo));
    EXPECT_EQ(SentLines(), std::vector<std::string>{});
    using namespace clanbutton;
    EXPECT_EQ(SelectedClanMember(), ClanMembers);
    EXPECT_EQ(MenuButtons[kInfoHandOver].state, 2) << "the first member is the leader";
    EXPECT_EQ(MenuButtons[kInfoDismiss].state, 2);
    EXPECT_EQ(MenuButtons[kInfoDissolve].state, 0);
    // A click on Bruno's line makes him the one the actions are for.
    ListBoxItem* bruno = ClanMembersListBox->items->next;
    // Event 7 on a list item is a single click. Hand over and dismiss become available because the
    // chosen member is no longer the leader himself.
    GameWinEvent(FindWin(kClanMembersWin), nullptr, ClanMembersListBox, bruno, kWinListItem, 7, 0, 0);
    EXPECT_STREQ(SelectedClanMember()->nick, "Bruno");
    EXPECT_EQ(MenuButtons[kInfoHandOver].state, 0);
    EXPECT_EQ(MenuButtons[kInfoDismiss].state, 0);
    // The clans' list: its own clan is never shown; the tab opens.
    ClanListPacket list;
    list.clans = {{40, "Orden"}, {41, "Norte"}, {42, "Sur"}, {43, "Este"}};
    std::vector<BYTE> payload;
    // The payload comes from the client's own packet writer, so this test does not spell out the
    // layout. The four records are kept, but clan 40 is the client's own and gets no line, which
    // leaves three. The tab, disabled until now, opens with the list.
    ASSERT_EQ(WritePacket(list, payload), PacketResult::Ok);
    NetMsg_ClanClansList(payload.data(), static_cast<DWORD>(payload.size()));
    EXPECT_EQ(ClanListCount, 4u);
    ASSERT_NE(ClanListListBox, nullptr);
    EXPECT_EQ(ClanListListBox->itemCount, 3u);
    EXPECT_EQ(MenuButtons[kInfoClansTab].state, 0);
    ClanInfoButtonClick(kInfoClansTab);
    EXPECT_EQ(FindWin(kClanFirstListWin + 1)->desc.hidden, 0);
    // Norte and Este friendly (one click from neutral), Sur hostile (two: 1 -> 2 -> 0).
    ListBoxItem* norte = ClanListListBox->items;
    ListBoxItem* sur = norte->next;
    ListBoxItem* este = sur->next;
    // Each click moves a clan's mark on from neutral 1 to friendly 2 and then to hostile 0, so one
    // click is enough for Norte and Este and Sur takes two.
    OnClanListClick(ClanListListBox, norte);
    OnClanListClick(ClanListListBox, este);
    OnClanListClick(ClanListListBox, sur);
    OnClanListClick(ClanListListBox, sur);
    EXPECT_EQ(CountClansWithMark(2), 2);
    EXPECT_EQ(CountClansWithMark(0), 1);
    // One click raises the fee from 120 to 130. Nothing is sent until OK, which puts fee, rules
    // and attitudes in a single packet and closes the window at once.
    ClanInfoButtonClick(kInfoFeeUp);
    ClanInfoButtonClick(kInfoOk);
    ASSERT_EQ(SentWire.size(), 1u);
    EXPECT_EQ(SentWire[0].type, 105);
    EXPECT_EQ(Hex(SentWire[0].hex).size(), 28u);
    // Fee 130 (82), rules 1 and mask 3 in four bytes each, then two 16-bit counts, 2 friendly and
    // 1 hostile, then the clan ids with the friendly first: 41, 43 and 42. That is 12 + 4 + 12 =
    // 28 bytes.
    EXPECT_EQ(SentWire[0].hex, ToHex(Hex("82 00 00 00 01 00 00 00 03 00 00 00 02 00 01 00 29 00 00 00 2b 00 00 00 2a 00 "
                                         "00 00")));
    EXPECT_EQ(AuxWindowType, 0u);
}

// Malformed clan lists leave no list behind; a good one is taken.
TEST_F(ClanWindowsTest, MalformedClanListsAreDropped) {
    JoinClan(true);
    ASSERT_NO_FATAL_FAILURE(Enter(OpenInfo));
    // The list is a 16-bit count and, for each clan, a 32-bit id and a name ended by a zero: 01
    // 00, 29 00 00 00, 4e 00 is clan 41 called N. The last column is how many clans must be kept.
    // A repeated clan is well formed but kept once, and an empty name is accepted.
    struct Case {
        const char* what;
        std::string hex;
        DWORD clans;
    } cases[] = {
        {"empty", "", 0},
        {"a count without entries", "ff ff", 0},
        {"one entry more than sent", "02 00 29 00 00 00 4e 00", 0},
        {"a name without its end", "01 00 29 00 00 00 4e 6f 72", 0},
        {"bytes after the list", "01 00 29 00 00 00 4e 00 ff", 0},
        {"a count in one byte", "01", 0},
        {"the same clan twice", "02 00 29 00 00 00 4e 00 29 00 00 00 4d 00", 1},
        {"no clans", "00 00", 0},
        {"two clans", "02 00 29 00 00 00 4e 00 2a 00 00 00 00", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied before each case, so that the count after it comes from this packet and not from
        // the one before.
        FreeClanList(ClanListRecords, ClanListCount);
        const std::vector<BYTE> bytes = Hex(c.hex);
        // Zero clans kept normally means the packet was refused. The well-formed empty list is the
        // exception, so it is told apart by its label.
        ASSERT_EQ(CheckServerPacket(ServerGamePacket::CLAN_CLANSLIST, bytes.data(), bytes.size()) == PacketResult::Ok,
                  c.clans > 0 || std::string(c.what) == "no clans")
            << "the packet table and the handler agree";
        NetMsg_ClanClansList(bytes.data(), static_cast<DWORD>(bytes.size()));
        EXPECT_EQ(ClanListCount, c.clans);
    }
}

// Every clan packet of the server, malformed: the packet table refuses it,
// and its handler, reached all the same, changes nothing of the clan, its
// members, the money or the window open.
TEST_F(ClanWindowsTest, MalformedClanPacketsOfEveryKindChangeNothing) {
    JoinClan(true);
    SetClientMoney(500);
    ASSERT_NO_FATAL_FAILURE(Enter(OpenInfo));
    // The id is the client's own clan, but the name O and the fee 100 differ from Orden and 120. A
    // handler that took the header before finding the damage further on would be caught by the
    // checks below.
    const std::string header = "28 00 00 00 4f 00*23 01 64 00 00 00 01 00 00 00 03 00 00 00";  // 41 bytes
    struct Case {
        WORD id;
        const char* what;
        std::string hex;
    } cases[] = {
        {90, "info cut in its header", "28 00 00 00 4f"},
        {90, "info with more members than sent", header + " ff ff ff ff 00 00 00 00"},
        {90, "info with a member's nick without its end", header + " 01 00 00 00 00 00 00 00 07 00 00 00 00 01 41"},
        {100, "joined with clans past the end", header + " 00 00 00 00 05 00 00 00"},
        {92, "created too short", "28 00 00"},
        {92, "created with a name without its end", "28 00 00 00 41*24 01 00*12"},
        {97, "a member added without a nick's end", "07 00 00 00 00 01 41 42"},
        {99, "a member removed, short", "02 00 00"},
        {104, "a leader, long", "02 00 00 00 00 00"},
        {102, "presence, short", "01"},
        {106, "parameters with more clans than sent", "64 00 00 00 00*8 09 00 00 00"},
        {106, "parameters cut", "64 00"},
        {115, "an invitation with more players than sent", "0b 00 00 00 09 00 " + header},
        {118, "an OK, short", "0b 00"},
        {119, "already in a clan, long", "0b 00 00 00 00"},
        {110, "a clan list past its end", "05 00 29 00 00 00 41 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> bytes = Hex(c.hex);
        EXPECT_NE(CheckServerPacket(c.id, bytes.data(), bytes.size()), PacketResult::Ok);
        // Called although the table has just refused the packet: the handler must check the length
        // and the counts on its own, without relying on the caller.
        NetMsg_SocialPacket(c.id, bytes.data(), static_cast<DWORD>(bytes.size()));
        EXPECT_EQ(ClientClanId(), 40u);
        EXPECT_STREQ(ClanName, "Orden");
        EXPECT_EQ(ClanFee, 120u);
        EXPECT_EQ(ClanMemberCount, 3u);
        EXPECT_EQ(ClientMoney(), 500u);
        EXPECT_EQ(ClientLeadership(), -1.0f);
        EXPECT_EQ(AuxWindowType, 8u);
        EXPECT_EQ(ClanListCount, 0u);
    }
    // The modal frame still runs after the whole series, with the same window open.
    EXPECT_EQ(FrameAuxLoop(), 1);
}

TEST_F(ClanWindowsTest, TheInvitationsOkNeedsTheFeeOfAPlayerWithoutAClan) {
    // The client is player 12, Bruno, who has no clan. Ana, player 11, stands first in the list as
    // the one who invites, with the fee set above his money.
    OwnPlayerId = 12;
    AddNameToList(ActivityPlayers, ActivityPlayerCount, "Ana", 11);
    AddNameToList(ActivityPlayers, ActivityPlayerCount, "Bruno", 12);
    std::snprintf(ClanName, sizeof ClanName, "%s", "Orden");
    ClanFee = 300;
    ClanLogo = 0;
    AddNickToList(ClanMembers, ClanMemberCount, 1, 0, "Ana", 1);
    SetClientMoney(250);
    ASSERT_NO_FATAL_FAILURE(Enter(OpenClanInviteWindow));
    EXPECT_EQ(AuxWindowType, 9u);
    ASSERT_NE(FindWin(kClanSideWin), nullptr);
    EXPECT_EQ(ClanInviteListBox->itemCount, 2u);
    ClanInviteButtonClick(clanbutton::kInviteOk);
    EXPECT_TRUE(SentWire.empty());
    ASSERT_FALSE(ChatLines().empty());
    EXPECT_EQ(ChatLines().back(), Ch0(GetText(253)));
    // Money equal to the fee is enough; 250 was refused with a chat line and nothing sent. The
    // packet names player 11 (0b), the head of the list, and not the client's own id.
    SetClientMoney(300);
    ClanInviteButtonClick(clanbutton::kInviteOk);
    EXPECT_EQ(SentLines(), std::vector<std::string>{"117: 0b 00 00 00"});
    // Once the server marked the press, OK shows it and sends nothing more.
    ActivityPlayers->next->slot = 1;
    FrameAuxLoop();
    EXPECT_EQ(MenuButtons[clanbutton::kInviteOk].state, 3);
    SentWire.clear();
    ClanInviteButtonClick(clanbutton::kInviteOk);
    EXPECT_TRUE(SentWire.empty());
    // A member of a clan presses whatever its money.
    MenuButtons[clanbutton::kInviteOk].state = 0;
    // The mark is cleared along with the button's state, since either one would stand for an OK
    // already given. With a clan id set, an empty purse no longer matters: the fee is asked only
    // of a player without a clan.
    ActivityPlayers->next->slot = 0;
    SetClientClanId(9);
    SetClientMoney(0);
    ClanInviteButtonClick(clanbutton::kInviteOk);
    EXPECT_EQ(SentLines(), std::vector<std::string>{"117: 0b 00 00 00"});
    // The network replaced the members under the window: the list follows.
    FreeClanMemberList(ClanMembers, ClanMemberCount);
    // The list showed one member before, so two lines after the frame prove it was filled again
    // from the new records.
    AddNickToList(ClanMembers, ClanMemberCount, 5, 0, "Dora", 1);
    AddNickToList(ClanMembers, ClanMemberCount, 6, 0, "Eloy", 1);
    FrameAuxLoop();
    ASSERT_NE(ClanMembersListBox, nullptr);
    EXPECT_EQ(ClanMembersListBox->itemCount, 2u);
}

// ---- The level-up window ----

class LevelUpTest : public ClanWindowsTest {
protected:
    void SetUp() override {
        ClanWindowsTest::SetUp();
        object_table::LoadClasses();
        object_table::SetCharacter(0, 1, 6);
        plat::StoreU32(ClientCharacter + 52, 100);
        plat::StoreU32(ClientCharacter + 56, 80);
        // Six different values, 20 to 25, so that a point added to the wrong attribute shows.
        for (int i = 0; i < 6; ++i) plat::StoreU16(ClientCharacter + 65 + 2 * i, static_cast<WORD>(20 + i));
        Points(3, 2);
    }
    static void Points(WORD stat, WORD skill) {
        plat::StoreU16(ClientCharacter + 115, stat);
        plat::StoreU16(ClientCharacter + 117, skill);
    }
    static int Attr(int record) { return plat::LoadU16(ClientCharacter + 65 + 2 * record); }
};

// The fourth attribute's "+" (slot 6) fills the counter [3], the third's
// (slot 7) the counter [4]; accept adds each to its own attribute.
TEST_F(LevelUpTest, TheThirdAndFourthAttributesKeepTheirButtonsAcrossTheCounters) {
    ASSERT_NO_FATAL_FAILURE(Enter(OpenLevelUpWindow));
    EXPECT_EQ(AuxWindowType, 11u);
    EXPECT_EQ(MenuButtonCount, 35u);
    ASSERT_NE(FindWin(kSkillListWin), nullptr);
    EXPECT_EQ(StatPointsLeft, 3);
    EXPECT_EQ(SkillPointsLeft, 2u);
    LevelUpButtonClick(6, false);
    LevelUpButtonClick(6, false);
    LevelUpButtonClick(7, false);
    EXPECT_EQ(LevelUpSpent[3], 2);
    EXPECT_EQ(LevelUpSpent[4], 1);
    EXPECT_EQ(StatPointsLeft, 0);
    // Slot 2 is the first attribute's button and counts in [1]. With the three points gone, the
    // click must change nothing.
    LevelUpButtonClick(2, false);
    EXPECT_EQ(LevelUpSpent[1], 0) << "no points left";
    FrameAuxLoop();
    // Accept writes the new attributes into the client's own record, sends them and closes the
    // window at once, without waiting for an answer as the creation window does.
    LevelUpButtonClick(kLevelUpAccept, false);
    EXPECT_EQ(AuxWindowType, 0u);
    EXPECT_EQ(Attr(2), 22 + 1);
    EXPECT_EQ(Attr(3), 23 + 2);
    ASSERT_EQ(SentWire.size(), 1u);
    EXPECT_EQ(SentWire[0].type, 39);
    const std::vector<BYTE> sent = Hex(SentWire[0].hex);
    // The packet begins with the stat points left and the six attributes, 16 bits each, so the
    // skill points left follow at 2 + 6 * 2 = 14.
    ASSERT_EQ(sent.size(), 80u);
    EXPECT_EQ(plat::LoadU16(sent.data()), 0);                    // stat points left
    EXPECT_EQ(plat::LoadU16(sent.data() + 2 + 2 * 2), 23);       // A3
    EXPECT_EQ(plat::LoadU16(sent.data() + 2 + 2 * 3), 25);       // A4
    EXPECT_EQ(plat::LoadU16(sent.data() + 14), 2);               // skill points untouched
}

TEST_F(LevelUpTest, RightClicksMoveTenAtATimeWithinTheCapAndResetGivesAllBack) {
    // A right click moves the smallest of ten, the points left and the distance to the cap of 250.
    // With 25 points and an attribute of 20 it moves 10 and leaves 15; with 10 points and 245 only
    // 5 fit; at 250 none do.
    struct Case {
        WORD points;
        WORD a1;
        int spent, left;
    } cases[] = {{3, 20, 3, 0}, {25, 20, 10, 15}, {10, 245, 5, 5}, {10, 250, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points * 1000 + c.a1);
        Points(c.points, 0);
        plat::StoreU16(ClientCharacter + 65, c.a1);
        // The window is opened again for each case, after the record is set, so that its counters
        // start from that case's points.
        ASSERT_NO_FATAL_FAILURE(Enter(OpenLevelUpWindow));
        LevelUpButtonClick(2, true);
        EXPECT_EQ(LevelUpSpent[1], c.spent);
        EXPECT_EQ(StatPointsLeft, c.left);
        LevelUpButtonClick(kLevelUpReset, false);
        EXPECT_EQ(LevelUpSpent[1], 0);
        EXPECT_EQ(StatPointsLeft, c.points);
        // Accept with nothing spent closes the window and sends nothing.
        LevelUpButtonClick(kLevelUpAccept, false);
        EXPECT_EQ(AuxWindowType, 0u);
        EXPECT_TRUE(SentWire.empty());
        // Leaves the modal state by hand, as no state loop does it here. Otherwise the next
        // round's check in Enter would pass on the old state.
        EndAuxLoop();
        game_status = BRENMOOR;
    }
}

// A click on a line of the skill list reaches the list past the window's
// buttons: a point is spent on the skill, and another click on no button
// changes nothing of the attributes.
TEST_F(LevelUpTest, AClickOnTheSkillListSpendsASkillPoint) {
    ClassTable[0].skills[0] = {10, 20, 0, 0};  // level 6 allows it up to 10
    // The skill starts at 5 under a limit of 10, so both points fit and only the pool of two
    // bounds the clicks.
    plat::StoreU16(ClientCharacter + 210, 5);
    ASSERT_NO_FATAL_FAILURE(Enter(OpenLevelUpWindow));
    ASSERT_EQ(FrameAuxLoop(), 1);
    // The release runs a frame of its own, so that the second click at the same point counts as a
    // new press.
    const auto click = [](int x, int y) {
        MouseState.X = x;
        MouseState.Y = y;
        MouseState.LeftDown = MouseState.LeftClick = MouseState.WinLeftDown = 1;
        FrameAuxLoop();
        MouseState.LeftDown = MouseState.LeftClick = MouseState.WinLeftDown = 0;
        FrameAuxLoop();
    };
    click(100, 245);  // the first line of the list at (32, 233), 30 high
    EXPECT_EQ(LevelUpPendingSkills[0], 1u);
    EXPECT_EQ(SkillPointsLeft, 1u);
    click(100, 245);
    EXPECT_EQ(LevelUpPendingSkills[0], 2u);
    EXPECT_EQ(SkillPointsLeft, 0u);
    EXPECT_EQ(StatPointsLeft, 3) << "no attribute got a point";
}

TEST_F(LevelUpTest, TheHitPointBarAndTheSkillListBearOddValues) {
    int total = -1, current = -1;
    // The function returns false when the maximum is zero, instead of dividing by it. The last
    // case has far more hit points than the maximum, and the width still stops at 100.
    EXPECT_FALSE(HitPointBarWidths(0, 0, 0, 0, total, current)) << "nothing to divide by";
    EXPECT_TRUE(HitPointBarWidths(100, 0, 80, 10, total, current));
    EXPECT_EQ(total, 50);
    EXPECT_EQ(current, 40);
    EXPECT_TRUE(HitPointBarWidths(10, 0, 4000000000u, 0, total, current));
    EXPECT_EQ(current, 100);
    // The frame draws with a record of zeros (no maximum, no points) and a class the table lacks.
    std::memset(ClientCharacter, 0, sizeof ClientCharacter);
    // Class 200 lies outside the class table, so the window opens with an empty skill list and the
    // frame still draws.
    ClientCharacter[64] = 200;
    ASSERT_NO_FATAL_FAILURE(Enter(OpenLevelUpWindow));
    EXPECT_EQ(FrameAuxLoop(), 1);
    WindowRec* list = FindWin(kSkillListWin);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->listBoxes, nullptr);
    EXPECT_EQ(list->listBoxes->itemCount, 0u);
    // Class 2 cannot have skill 1: its list shows skills 0 and 2.
    ClientCharacter[64] = 2;
    // Opens the list again for the new class and looks it up again, so as not to use the pointer
    // to the earlier window.
    OpenSkillListWindow(32, 233);
    list = FindWin(kSkillListWin);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->listBoxes->itemCount, 2u);
    EXPECT_EQ(list->listBoxes->desc.lineHeight, 30);
}

}  // namespace
