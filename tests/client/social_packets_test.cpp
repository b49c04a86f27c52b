// The social and economy packets driven through the game procedure as the
// network library posts them, their payloads made by the packet writers: the
// agenda, the activities and their invitations, the bet, the clan, the bank
// and the objects given to a supply; malformed payloads (counts past the
// payload, texts without their NUL, short and long payloads) leave every list
// as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "item_list_view.h"
#include "object_table.h"
#include "client/world/entity.h"
#include "game_room.h"
#include "platform/byteorder.h"
#include "platform/input.h"
#include "window_events.h"

namespace {

namespace S = ServerGamePacket;
namespace C = ClientGamePacket;

// The tests post packets on this session. The four other ids differ from kOwnId, so a packet
// naming one of them is about somebody else.
constexpr DWORD kSession = 92;
constexpr DWORD kOwnId = 0x0A000001;
// SetUp registers kBo, kCy and kDee as players. kStranger and kNobody stay out of the registry, so
// a packet naming them exercises the lookup that finds nobody.
constexpr DWORD kBo = 0x0A000002, kCy = 0x0A000003, kDee = 0x0A000004, kStranger = 0x0A0000FF, kNobody = 0x0A0000FE;

// One packet the client sent, as the sink hook saw it. The payload is a copy, so a test can
// compare it after the sender's buffer is gone.
struct Sent {
    WORD type;
    std::vector<BYTE> payload;
};
std::vector<Sent> Wire;
// Appends to Wire in sending order. The first argument is ignored, so no test here checks which
// connection a packet went out on.
void Catch(UINT, WORD type, const BYTE* data, std::size_t size) { Wire.push_back({type, {data, data + size}}); }

// Supplies 7 quest, 8 combinator, 9 container, 10 shop, 11 supply box.
int SupplyTypes(WORD id) { return id == 7 ? 1 : id == 8 ? 2 : id == 9 ? 4 : id == 10 ? 0 : id == 11 ? 3 : -1; }

// Builds a payload with the packet writer, so the tests state records and not offsets.
template <class T>
std::vector<BYTE> Bytes(const T& record) {
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void. A failed write marks the test as failed and still returns what was written.
    std::vector<BYTE> out;
    EXPECT_EQ(WritePacket(record, out), PacketResult::Ok);
    return out;
}

// Copies the nicks in list order, so a comparison checks the order of the records as well as their
// presence. A null head gives an empty vector.
std::vector<std::string> Nicks(NickRecord* head) {
    std::vector<std::string> out;
    for (NickRecord* r = head; r; r = r->next) out.emplace_back(r->nick);
    return out;
}

// Puts the client in the game with a connected session and three known players, catches what it
// sends and reads back what it prints and logs. The state is held in globals, so what SetUp sets
// here must be undone in TearDown or it reaches the next test.
class SocialPacketsTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        DebugLogFlag = 1;
        OpenChatWin();
        game_room::Connect(kSession, kOwnId);
        OwnPlayerId = kOwnId;
        Wire.clear();
        GamePacketSinkHook = Catch;
        SupplyTypeHook = SupplyTypes;
        // The client's nick sits at offset 2 of ClientCharacter, after the whole record is zeroed.
        // The four bytes copied are the three letters and their NUL, and the lists later show the
        // client under this nick.
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        std::memcpy(ClientCharacter + 2, "Ana", 4);
        game_status = BRENMOOR;
        NetState = NETSTATE_NORMAL;
        ClientEntity = game_room::NewEntity();
        // Gives the client's entity its player component. The invitation test writes the status of
        // ClientPlayerCom->player and asserts both pointers before using them.
        AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
        // The fixture keeps the returned records in order to delete them in TearDown. The client
        // itself is not registered here, only the three others.
        records_.push_back(game_room::AddPlayer(kSession, kBo, "Bo", false));
        records_.push_back(game_room::AddPlayer(kSession, kCy, "Cy", false));
        records_.push_back(game_room::AddPlayer(kSession, kDee, "Dee", false));
        // Reads and discards what the setup logged, so a test's first NewLog() holds only the
        // lines its own packets caused.
        NewLog();
    }
    void TearDown() override {
        FreeSocialLists();
        // Some tests point this at a record of their own, so it is reset before the records and
        // the registry go.
        ClientNetPlayer = nullptr;
        for (NetPlayerRecord* r : records_) delete r;
        game_room::Clear();
        ClearInv();
        GamePacketSinkHook = nullptr;
        SupplyTypeHook = nullptr;
        NetState = NETSTATE_NONE;
        game_status = MENU;
        Camping = 0;
        AuxWindowType = 0;
        DebugLogFlag = 0;
        WindowSetTest::TearDown();
    }

    // Posts raw bytes as a received packet. The malformed payloads come through here, since Send
    // can only post what the writer produces from a record.
    static void Packet(WORD type, const std::vector<BYTE>& payload) { game_room::PostPacket(kSession, type, payload); }
    template <class T>
    static void Send(WORD type, const T& record) { Packet(type, Bytes(record)); }

    // The position in the chat list is kept in seen_, so reading consumes the lines. A bare call
    // is used to discard what earlier steps printed.
    std::vector<std::string> NewChatLines() { return game_room::NewListLines(2, seen_); }
    // True when one of the new chat lines ends with the text.
    bool Printed(const std::string& text) {
        // The whole batch of new lines is consumed even when the first one matches, so two Printed
        // calls after one packet cannot both find their line. Only the end of a line is compared,
        // so whatever the chat puts before the text does not matter.
        for (const std::string& line : NewChatLines())
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                return true;
        return false;
    }
    // Works like NewChatLines for the log file: the read position stays in logSeen_, and two
    // checks on the same lines need one stored result, not two calls.
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }

    std::vector<NetPlayerRecord*> records_;
    int seen_ = 0;
    std::size_t logSeen_ = 0;
};

// A friend's line: the colour letter of its category and the nick.
std::string Agenda(int id, const char* nick, char letter) {
    // The expected line is built from the same text table the client uses, so the test holds for
    // whatever wording the table has. The conversions passed to GetFormat must match the arguments
    // that follow.
    char line[512];
    std::snprintf(line, sizeof line, GetFormat(id, "%c%s"), letter, nick);
    return line;
}

// The one-string counterpart of Agenda, for texts whose only argument is a nick or a clan name.
std::string Text(int id, const char* conversions, const char* a) {
    char line[512];
    std::snprintf(line, sizeof line, GetFormat(id, conversions), a);
    return line;
}

TEST_F(SocialPacketsTest, TheAgendaKeepsTheFriendsAndTheirState) {
    FriendsListPacket list;
    // Two friends with different slots and categories, so that a field stored in the wrong place
    // shows up in the checks below.
    list.friends = {{100, 0, 1, 1, "Bo"}, {101, 2, 0, 0, "Cy"}};
    Send(S::FRIENDPLAYERSLIST, list);
    EXPECT_NE(NewLog().find("Received FRIENDPLAYERSLIST (2) from Server"), std::string::npos);
    ASSERT_EQ(AgendaCount, 2u);
    // A friend is identified by account and slot together: Cy is account 101 with slot 2, and the
    // same account with another slot is somebody else.
    NickRecord* cy = FindNickInListById(AgendaList, 101, 2);
    ASSERT_NE(cy, nullptr);
    EXPECT_EQ(cy->status, 0);
    EXPECT_EQ(cy->category, 0);
    EXPECT_EQ(cy->sentCategory, 0);
    EXPECT_EQ(FindNickInListById(AgendaList, 100, 0)->sentCategory, 1);

    NickEntryPacket added{{102, 1, 0, "Dee"}};
    Send(S::AGENDAPLAYERADDED, added);
    EXPECT_EQ(AgendaCount, 3u);
    EXPECT_TRUE(Printed(Agenda(390, "Dee", 'r')));  // a new friend is an acquaintance

    // The rows run in order on one list, so each starts from the state the last one left. Cy
    // enters (1), leaves (0), stays at 0 through three packets that match nobody, and is then
    // removed, which takes the count from 3 to 2. The third row has the right account but slot 1,
    // and so must not touch Cy.
    const struct {
        WORD id;
        DWORD account;
        BYTE slot;
        DWORD count;       // friends after it
        int status;        // Cy's status after it, -1 gone
        const char* log;   // a line it logs, or null
        int text;          // else the text it prints
    } cases[] = {
        {S::AGENDAPLAYERENTERED, 101, 2, 3, 1, nullptr, 393},
        {S::AGENDAPLAYERLEFT, 101, 2, 3, 0, nullptr, 394},
        {S::AGENDAPLAYERENTERED, 101, 1, 3, 0, "Unexpected agendanick <101> from Server [AGENDAPLAYERENTERED]", 0},
        {S::AGENDAPLAYERLEFT, 999, 2, 3, 0, "[AGENDAPLAYERLEFT]", 0},
        {S::AGENDAPLAYERDIED, 999, 0, 3, 0, "Unexpected agendanick", 0},
        {S::AGENDAPLAYERREMOVED, 101, 2, 2, -1, nullptr, 391},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Send(c.id, AccountSlotPacket{c.account, c.slot});
        EXPECT_EQ(AgendaCount, c.count);
        // Looked up again on each turn, because the last row takes the record out of the list and
        // a pointer kept from before would no longer be valid.
        NickRecord* r = FindNickInListById(AgendaList, 101, 2);
        if (c.status < 0) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->status, c.status);
        }
        // A packet that matches a friend prints a chat line, and one that matches nobody only
        // logs. The removal still prints Cy's nick, although the record is out of the list when
        // this check runs.
        if (c.log) EXPECT_NE(NewLog().find(c.log), std::string::npos);
        else EXPECT_TRUE(Printed(Agenda(c.text, "Cy", 'f')));  // a friend of category 0
    }
}

TEST_F(SocialPacketsTest, AnInvitationIsAnsweredUnlessTheClientIsBusyOrCamping) {
    // The loop below writes through these pointers, so a setup that left them null must stop the
    // test here and not crash it.
    ASSERT_NE(ClientPlayerCom, nullptr);
    ASSERT_NE(ClientPlayerCom->player, nullptr);
    // Every kind of invitation has its own answer packet, so each pair is run through all three
    // states below.
    const struct {
        WORD invitation, answer;
    } kinds[] = {{S::INVITEDTOMULTICHAT, C::OPENMULTICHAT},
                 {S::INVITEDTOPRIVATECHAT, C::OPENPRIVATECHAT},
                 {S::INVITEDTOCLANINVITECHAT, C::OPENCLANINVITECHAT},
                 {S::INVITEDTOPRIVATEMARKET, C::OPENPRIVATEMARKET},
                 {S::INVITEDTOMULTIBET, C::OPENMULTIBET}};
    // Status 5 alone or camping alone is enough to refuse. Each refusal row sets only one of them,
    // so neither can hide a missing check of the other.
    const struct {
        BYTE status, camping;
        const char* log;
    } states[] = {{0, 0, nullptr}, {5, 0, "(BUSY) Rejected invitation from Bo"}, {0, 1, "(CAMPING) Rejected invitation from Bo"}};
    for (const auto& k : kinds)
        for (const auto& s : states) {
            SCOPED_TRACE(testing::Message() << k.invitation << " status " << int(s.status) << " camping " << int(s.camping));
            ClientPlayerCom->player->status = s.status;
            Camping = s.camping;
            Wire.clear();
            Send(k.invitation, U32Packet{kBo});
            if (s.log) {
                // A refusal is local: the inviter is sent nothing, and the reason only reaches the
                // log.
                EXPECT_TRUE(Wire.empty());
                EXPECT_NE(NewLog().find(s.log), std::string::npos);
            } else {
                ASSERT_EQ(Wire.size(), 1u);
                EXPECT_EQ(Wire[0].type, k.answer);
                // The answer carries the inviter's id back, which is how it names the activity to
                // open.
                EXPECT_EQ(Wire[0].payload, Bytes(U32Packet{kBo}));
            }
        }
}

TEST_F(SocialPacketsTest, AnOpenedActivityListsItsHostFirstAndItsKnownPlayers) {
    const struct {
        WORD id;
        DWORD auxType;  // the modal window it opens, 0 none
    } kinds[] = {{S::MULTICHATOPENED, 0}, {S::PRIVATECHATOPENED, 0}, {S::PRIVATEMARKETOPENED, 4},
                 {S::MULTIBETOPENED, 10}, {S::CLANINVITECHATOPENED, 9}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.id);
        // The previous kind left its activity and window open, so both are cleared here. Otherwise
        // the null check after the unknown host would fail on old records.
        FreeSocialLists();
        AuxWindowType = 0;
        game_status = BRENMOOR;
        // The opening packets share a host and a player list but differ in what follows, so the
        // record is chosen by the kind. The two offers and the clan data are what the checks at
        // the end of the loop look for.
        auto send = [&](DWORD host) {
            // kStranger stands between two known players. The expected list is Bo, Cy, Dee, so an
            // unknown player is skipped without ending the reading of the rest.
            const std::vector<DWORD> players = {kCy, kStranger, kDee};
            if (k.id == S::MULTICHATOPENED || k.id == S::PRIVATECHATOPENED) Send(k.id, PlayerListPacket{host, players});
            else if (k.id == S::CLANINVITECHATOPENED) Send(k.id, ClanInviteChatPacket{host, {7, "Lobos", 3, 50, 1, 2}, players, {{100, 0, 1, "Bo"}}});
            else Send(k.id, MarketOpenedPacket{host, players, {{kBo, 0, 1, 30, 0}, {kCy, 0, 0x21, 2, 9}}});
        };
        send(kNobody);  // a host the registry does not know (and not among the players)
        EXPECT_EQ(ActivityPlayers, nullptr);
        EXPECT_NE(NewLog().find("Can't find hostplayer on"), std::string::npos);
        // The same packet with a known host is taken, which shows that the host alone was the
        // reason for the refusal above.
        send(kBo);
        EXPECT_EQ(Nicks(ActivityPlayers), (std::vector<std::string>{"Bo", "Cy", "Dee"}));
        EXPECT_EQ(AuxWindowType, k.auxType);
        if (k.auxType == 4 || k.auxType == 10) {
            EXPECT_EQ(OfferEntryCount, 2u);
        }
        if (k.auxType == 9) {
            EXPECT_STREQ(ClanName, "Lobos");
            EXPECT_EQ(ClanFee, 50u);
            EXPECT_EQ(Nicks(ClanMembers), std::vector<std::string>{"Bo"});
        }
    }
}

TEST_F(SocialPacketsTest, PlayersJoinSpeakAndLeaveTheActivity) {
    game_status = BRENMOOR;
    // An activity may open with no players besides its host, so the list starts as just Bo.
    Send(S::MULTICHATOPENED, PlayerListPacket{kBo, {}});
    ASSERT_TRUE(IsInMultiChat());
    Send(S::MULTICHATJOINED, U32Packet{kCy});
    // The registry does not know this id, so the join is logged and adds nothing: the list stays
    // at Bo and Cy.
    Send(S::MULTICHATJOINED, U32Packet{kStranger});
    EXPECT_NE(NewLog().find("Can't find player for MULTICHATJOINED packet"), std::string::npos);
    EXPECT_EQ(Nicks(ActivityPlayers), (std::vector<std::string>{"Bo", "Cy"}));
    // A text with conversions reaches the console as an argument.
    Send(S::MULTICHATSTRING, PlayerTextPacket{kCy, "%s%n%x"});
    // Dee is in the registry but has not joined. The sender is therefore looked up in the
    // activity's own list, not only among the known players.
    Send(S::MULTICHATSTRING, PlayerTextPacket{kDee, "not in it"});
    EXPECT_NE(NewLog().find("MULTICHATSTRING from a player out of the activity"), std::string::npos);
    Send(S::MULTICHATLEFT, U32Packet{kCy});
    EXPECT_EQ(Nicks(ActivityPlayers), std::vector<std::string>{"Bo"});
    Send(S::MULTICHATCLOSED, MultiChatClosedPacket{kBo, 0});
    EXPECT_FALSE(IsInMultiChat());
    EXPECT_EQ(ActivityPlayers, nullptr);
}

TEST_F(SocialPacketsTest, AClosedTradeSettlesTheOffersUnlessItCompleted) {
    // An unfinished trade gives the client 100 + 40 + 10 = 150 coins and its 3 objects, whichever
    // of the three reasons closed it; the reason only picks the text. With the completed flag set
    // nothing is settled, so the money stays at 100 and no object comes back.
    const struct {
        BYTE completed;
        WORD reason;
        int text;
        DWORD money;     // the client's money after it
        DWORD objects;   // units of object 0x21 in the inventory after it
    } cases[] = {
        // Own 40 coins back, own 3 objects back, 5 x 2 paid for Bo's offer to the client.
        {0, 2, 886, 100 + 40 + 10, 3},
        {0, 3, 887, 150, 3},
        {0, 7, 888, 150, 3},
        {1, 0, 411, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FreeSocialLists();
        ClearInv();
        SetClientMoney(100);
        game_status = BRENMOOR;
        // In an offer the first id is the owner and the second the player it is meant for, 0 for
        // the trade as a whole. With a player named, the fifth value is a price per unit: 2 units
        // at 5 make the 10 coins. With 0 it is the object's extra value.
        Send(S::PRIVATEMARKETOPENED, MarketOpenedPacket{kBo, {kOwnId},
                                                        {{kOwnId, 0, 1, 40, 0}, {kOwnId, 0, 0x21, 3, 4}, {kBo, kOwnId, 0x30, 2, 5}}});
        ASSERT_EQ(AuxWindowType, 4u);
        // Set by hand and not through MARKETCOMPLETED, which would also hand over the offered
        // objects. This way the row shows what the closing alone does.
        TradeCompleted = c.completed;
        NewChatLines();
        Send(S::MULTICHATCLOSED, MultiChatClosedPacket{kBo, c.reason});
        EXPECT_TRUE(Printed(GetText(c.text)));
        EXPECT_EQ(ClientMoney(), c.money);
        InvItem* item = Inv(0x21);
        EXPECT_EQ(item ? item->count : 0u, c.objects);
        EXPECT_EQ(AuxWindowType, 0u);
        EXPECT_EQ(ActivityPlayers, nullptr);
        EXPECT_EQ(OfferEntries, nullptr);
    }
}

TEST_F(SocialPacketsTest, SettledMoneyNeitherWrapsBelowZeroNorAboveTheLargestCount) {
    // In the first row 5 - 200 would wrap to 4294967101, and it must stop at 0. In the second
    // 0x80000000 x 2 is 0x100000000, which is 0 in 32 bits: a narrow product would leave the money
    // at 0xFFFFFFF0, so the expected 0xFFFFFFFF also proves that the product is kept wider.
    const struct {
        DWORD money;
        MarketOffer offer;
        DWORD after;
    } cases[] = {
        // The client's object sold to Bo for 2 x 100: the price leaves more than it has.
        {5, {kOwnId, kBo, 0x21, 2, 100}, 0},
        // Bo's object bought by the client at 0x80000000 x 2: it would pass the largest count.
        {0xFFFFFFF0u, {kBo, kOwnId, 0x22, 2, 0x80000000u}, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        FreeSocialLists();
        SetClientMoney(c.money);
        Send(S::PRIVATEMARKETOPENED, MarketOpenedPacket{kBo, {kOwnId}, {c.offer}});
        Send(S::MULTICHATCLOSED, MultiChatClosedPacket{kBo, 2});
        EXPECT_EQ(ClientMoney(), c.after);
    }
}

// Messages that do not fit the activity are dropped with their log line: a
// bet's result with no bet open (it once told "you lost, the winner is" with
// no winner and left a multichat there was none of), and an opening that
// names a player more than once (once listed as often as named).
TEST_F(SocialPacketsTest, ABetResultWithoutABetAndAnOpeningNamingAPlayerTwiceAreDropped) {
    // No window at all, and then the market's window (4). A bet opens type 10, so neither of them
    // may take a bet's result.
    for (DWORD window : {0u, 4u}) {
        SCOPED_TRACE(window);
        AuxWindowType = window;
        Send(S::MULTIBETRESULT, BetResultPacket{{{kBo, 4}, {kOwnId, 2}}});
        EXPECT_TRUE(NewChatLines().empty());
        // All three effects of a real result must be missing: the chat line, the completed flag
        // and the packet that leaves the activity.
        EXPECT_EQ(TradeCompleted, 0);
        EXPECT_TRUE(Wire.empty());
        EXPECT_NE(NewLog().find("MULTIBETRESULT with no bet open dropped"), std::string::npos);
    }
    AuxWindowType = 0;
    // Lays the bytes out by hand: the host at 0, the player count at 4, the offer count at 6 left
    // at zero, and the ids from 8 on. Three players make 8 + 4 x 3 = 20 bytes.
    const auto opening = [](DWORD host, const std::vector<DWORD>& players) {
        std::vector<BYTE> b(8 + 4 * players.size(), 0);
        plat::StoreU32(b.data(), host);
        plat::StoreU16(b.data() + 4, static_cast<WORD>(players.size()));
        for (std::size_t i = 0; i < players.size(); ++i) plat::StoreU32(b.data() + 8 + 4 * i, players[i]);
        return b;
    };
    for (WORD id : {S::PRIVATEMARKETOPENED, S::MULTIBETOPENED}) {
        SCOPED_TRACE(id);
        // The first list repeats a player. The second names each player once but includes the host
        // kBo, and it is refused too, so the host counts as already named.
        for (const std::vector<DWORD>& players : {std::vector<DWORD>{kCy, kCy, kCy}, std::vector<DWORD>{kOwnId, kBo}}) {
            Packet(id, opening(kBo, players));
            EXPECT_EQ(ActivityPlayers, nullptr);
            EXPECT_EQ(AuxWindowType, 0u);
            EXPECT_NE(NewLog().find("dropped: value out of range"), std::string::npos);
        }
        // Named once each, the same opening is taken.
        Packet(id, opening(kBo, {kCy, kOwnId}));
        EXPECT_EQ(Nicks(ActivityPlayers), (std::vector<std::string>{"Bo", "Cy", "Ana"}));
        // The next id starts by expecting no players and no window, so the accepted opening has to
        // be undone first.
        CloseAuxWindow();
        FreeSocialLists();
    }
}

TEST_F(SocialPacketsTest, TheBetGoesToTheFirstHighestKnownRoll) {
    NetPlayerRecord own{kOwnId, "Ana", nullptr};
    ClientNetPlayer = &own;
    // Cy and Dee tie at 7 and Cy comes first, so Cy wins. The stranger's 90 is passed over, which
    // lets the client's 6 beat Bo's 5. When every roll is 0, or only unknown players rolled, there
    // is no winner.
    const struct {
        std::vector<BetRoll> rolls;
        const char* winner;
        bool clientWins;
    } cases[] = {
        {{{kBo, 5}, {kCy, 7}, {kDee, 7}}, "Cy", false},
        {{{kStranger, 90}, {kBo, 5}, {kOwnId, 6}}, "Ana", true},
        {{{kBo, 0}, {kOwnId, 0}}, "", false},
        {{{kStranger, 4}}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.winner);
        FreeSocialLists();
        ClearInv();
        SetClientMoney(10);
        // The stakes are Bo's 20 coins and Cy's object 0x44. A win takes the client from 10 to 30
        // coins and brings the object; any other result leaves it at 10 without it.
        Send(S::MULTIBETOPENED, MarketOpenedPacket{kBo, {kCy, kDee, kOwnId}, {{kBo, 0, 1, 20, 0}, {kCy, 0, 0x44, 1, 3}}});
        Wire.clear();
        NewChatLines();
        Send(S::MULTIBETRESULT, BetResultPacket{c.rolls});
        EXPECT_EQ(TradeCompleted, 1);
        EXPECT_TRUE(Printed(c.clientWins ? std::string(GetText(440)) : Text(439, "%s", c.winner)));
        EXPECT_EQ(ClientMoney(), c.clientWins ? 30u : 10u);
        EXPECT_EQ(Inv(0x44) != nullptr, c.clientWins);
        // The client leaves by itself once the result is in, with a single packet that names the
        // host. Wire was cleared after the opening, so nothing else can be counted here.
        ASSERT_EQ(Wire.size(), 1u);
        EXPECT_EQ(Wire[0].type, C::CLOSEMULTICHAT);
        EXPECT_EQ(plat::LoadU32(Wire[0].payload.data()), kBo);
    }
    // A result without rolls is well formed. It must not reset the completed flag that the last
    // row set.
    Send(S::MULTIBETRESULT, BetResultPacket{});
    EXPECT_EQ(TradeCompleted, 1);
}

TEST_F(SocialPacketsTest, TheClanFollowsItsPackets) {
    // Account and slot are how the clan packets name the client: 500 with slot 1 below is the
    // client, and 600 with slot 0 is Bo.
    AccountId = 500;
    SelectedSlot = 1;
    SetClientMoney(1000);
    Send(S::CLAN_CREATED, ClanCreatedPacket{{42, "Lobos", 3, 25, 1, 2}});
    EXPECT_EQ(ClientClanId(), 42u);
    // -1 is the client's value while it leads the clan. It drops to 0 when another member leads
    // and comes back when the client is named again.
    EXPECT_EQ(ClientLeadership(), -1.0f);
    EXPECT_EQ(Nicks(ClanMembers), std::vector<std::string>{"Ana"});
    EXPECT_TRUE(Printed(Text(441, "%s", "Lobos")));

    Send(S::CLAN_PLAYERADDED, NickEntryPacket{{600, 0, 1, "Bo"}});
    EXPECT_EQ(ClientMoney(), 1025u);  // the leader gets the fee
    Send(S::CLAN_PLAYERLEFT, AccountSlotPacket{600, 0});
    // Leaving only marks the member as offline, so the record is still found with status 0.
    // CLAN_PLAYERREMOVED further down is what takes it out of the list.
    EXPECT_EQ(FindNickInListById(ClanMembers, 600, 0)->status, 0);
    // Both lists of clan ids end up in RelatedClans, told apart by the flag: 8 and 9 from the
    // first get 2, and 10 from the second gets 0, which makes three in all.
    Send(S::CLAN_PARAMSCHANGED, ClanParamsPacket{30, 4, 5, {8, 9}, {10}});
    EXPECT_EQ(ClanFee, 30u);
    EXPECT_EQ(RelatedClanCount, 3u);
    EXPECT_EQ(FindClanInList(RelatedClans, 9)->flag, 2);
    EXPECT_EQ(FindClanInList(RelatedClans, 10)->flag, 0);

    // Bo leads, then the server names the client again in other letters.
    Send(S::CLAN_LEADERCHANGED, AccountSlotPacket{600, 0});
    EXPECT_EQ(ClientLeadership(), 0.0f);
    // The leader is moved to the head of the member list, so Bo now stands before Ana, who was
    // first when the clan was created.
    EXPECT_EQ(Nicks(ClanMembers), (std::vector<std::string>{"Bo", "Ana"}));
    std::memcpy(ClientCharacter + 2, "ANA", 4);
    Wire.clear();
    Send(S::CLAN_LEADERCHANGED, AccountSlotPacket{500, 1});
    EXPECT_EQ(ClientLeadership(), -1.0f);
    // Becoming leader makes the client ask the server for the list of clans, once. Wire was
    // cleared just before, so this request comes from the leader change.
    ASSERT_EQ(Wire.size(), 1u);
    EXPECT_EQ(Wire[0].type, C::CLAN_LISTCLANS);
    Send(S::CLAN_LEADERCHANGED, AccountSlotPacket{777, 0});
    EXPECT_NE(NewLog().find("Unexpected clan member from Server [104]"), std::string::npos);

    Send(S::CLAN_PLAYERREMOVED, AccountSlotPacket{600, 0});
    EXPECT_EQ(ClanMemberCount, 1u);
    // The list replaces the old one and is not added to it: Ana was already a member and the count
    // is 2, not 3, while the related clans go from 3 to 1.
    Send(S::CLAN_INFO, ClanInfoPacket{{42, "Lobos", 3, 25, 1, 2}, {{500, 1, 1, "Ana"}, {601, 0, 0, "Cy"}}, {11}, {}});
    EXPECT_EQ(ClanMemberCount, 2u);
    EXPECT_EQ(RelatedClanCount, 1u);
    Send(S::CLAN_REMOVEDFROMCLAN, NoPayload{});
    EXPECT_EQ(ClientClanId(), 0u);
    EXPECT_EQ(ClanMembers, nullptr);
    EXPECT_STREQ(ClanName, "");
    EXPECT_EQ(ClanLogo, -1);

    Send(S::CLAN_JOINEDTOCLAN, ClanInfoPacket{{43, "Osos", 1, 100, 0, 0}, {{700, 0, 1, "Dee"}}, {}, {}});
    EXPECT_EQ(ClientClanId(), 43u);
    EXPECT_EQ(ClientLeadership(), 0.0f);
    // The joining client pays the clan's fee: 1025 - 100 = 925. Earlier, as leader, it received
    // the fee of 25 from a new member.
    EXPECT_EQ(ClientMoney(), 925u);
    EXPECT_TRUE(Printed(Text(443, "%s", "Osos")));
}

TEST_F(SocialPacketsTest, TheClanInvitationIsAgreedWhenBothSidesPressOk) {
    // The client is the host here, so it stands first in the list under its own nick.
    Send(S::CLANINVITECHATOPENED, ClanInviteChatPacket{kOwnId, {7, "Lobos", 3, 50, 1, 2}, {kBo}, {}});
    ASSERT_EQ(Nicks(ActivityPlayers), (std::vector<std::string>{"Ana", "Bo"}));
    // One OK is announced in the chat but agrees nothing yet. The agreement needs the client's own
    // as well, and only then does TradeState reach 3.
    Send(S::CLANINVITEPRESSEDOK, U32Packet{kBo});
    EXPECT_EQ(ClanInviteAgreed, 0);
    EXPECT_TRUE(Printed(GetText(456)));
    Send(S::CLANINVITEPRESSEDOK, U32Packet{kOwnId});
    EXPECT_EQ(TradeState, 3);
    EXPECT_EQ(ClanInviteAgreed, 1);
    // Agreed: closing shows no refusal.
    NewChatLines();
    Send(S::MULTICHATCLOSED, MultiChatClosedPacket{kOwnId, 0});
    EXPECT_TRUE(NewChatLines().empty());
    EXPECT_EQ(AuxWindowType, 0u);
}

TEST_F(SocialPacketsTest, TheBankListIsTheServersCopy) {
    Send(S::BANKOPENED, BankOpenedPacket{300, {{0x21, 2, 9}, {0x22, 1, 0}}});
    EXPECT_NE(NewLog().find("Received BANKOPENED with [2] objects"), std::string::npos);
    EXPECT_EQ(BankMoney, 300u);
    ASSERT_EQ(OtherItemCount, 2u);
    EXPECT_EQ(OtherItems->count, 2u);
    EXPECT_EQ(AuxWindowType, 5u);
    // 0x99 is the 153 of the log line. The object is not in the list, so the packet is only
    // logged.
    Send(S::BANKDESTROY, BankDestroyPacket{0x99, 1});
    EXPECT_NE(NewLog().find("BANKDESTROY of object 153 not in the bank"), std::string::npos);
    // A closed supply box keeps the list the bank window also uses; a container frees it.
    Send(S::SUPPLYCLOSED, SupplyClosedPacket{0, 11});
    EXPECT_EQ(OtherItemCount, 2u);
    EXPECT_EQ(AuxWindowType, 0u);
    Send(S::SUPPLYCLOSED, SupplyClosedPacket{0, 9});
    EXPECT_EQ(OtherItems, nullptr);
    // Opened again so that BANKCLOSED has a list to free. The container's closing above had
    // already emptied it.
    Send(S::BANKOPENED, BankOpenedPacket{0, {{0x21, 2, 9}}});
    Send(S::BANKCLOSED, NoPayload{});
    EXPECT_EQ(OtherItems, nullptr);
    EXPECT_EQ(AuxWindowType, 0u);
}

TEST_F(SocialPacketsTest, ObjectsGivenToASupplyFillTheBoundedGivenList) {
    // 300 different objects in the inventory, all given to a quest supply.
    SupplyResultPacket given{0, 7, kOwnId, 55, 0, {}};
    // The types run from 1001 to 1300. Three of each are held and two are given, so one of each
    // must be left.
    for (WORD t = 1; t <= 300; ++t) {
        AddInv(WORD(t + 1000), 3, 0);
        given.objects.push_back({WORD(t + 1000), 2, 0});
    }
    Send(S::OBJECTSGIVENTOSUPPLY, given);
    EXPECT_EQ(ClientMoney(), 55u);
    EXPECT_EQ(GivenObjects[0], 1001);
    // The last slot holds 1001 + 255 = 1256, so the list stops at 256 entries. The other 44 types
    // are not recorded, but they still leave the inventory, as the single 1300 left shows.
    EXPECT_EQ(GivenObjects[kGivenObjectsSize - 1], 1256);
    EXPECT_EQ(Inv(1300)->count, 1u);

    // In each row object 1001 comes second, after one the client does not hold. Its count staying
    // at 1 shows that the packet was refused as a whole or that the loop stopped at the first
    // object.
    const struct {
        WORD supply;
        DWORD player;
        const char* log;
    } refused[] = {
        {7, kBo, "...from other player!"},
        {77, kOwnId, "can't find ID[77] received from server"},
        {8, kOwnId, "Big movida!"},  // an object the inventory does not hold ends the loop
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.log);
        Send(S::OBJECTSGIVENTOSUPPLY, SupplyResultPacket{0, r.supply, r.player, 55, 0, {{5000, 1, 0}, {1001, 1, 0}}});
        EXPECT_NE(NewLog().find(r.log), std::string::npos);
        EXPECT_EQ(Inv(1001)->count, 1u);
    }
}

TEST_F(SocialPacketsTest, OffersMoveBetweenTheClientAndTheTrade) {
    SetClientMoney(100);
    AddInv(0x21, 5, 9);
    Send(S::PRIVATEMARKETOPENED, MarketOpenedPacket{kBo, {kOwnId}, {}});
    ASSERT_EQ(AuxWindowType, 4u);
    // An offer is taken from the client as soon as the server confirms it: 100 - 40 - 10 = 50
    // coins, and 5 - 2 = 3 of the object.
    Send(S::MARKETOBJECTPLACED, MarketOfferPacket{{kOwnId, 0, 1, 40, 0}});
    Send(S::MARKETOBJECTPLACED, MarketOfferPacket{{kOwnId, 0, 1, 10, 0}});
    Send(S::MARKETOBJECTPLACED, MarketOfferPacket{{kOwnId, 0, 0x21, 2, 9}});
    EXPECT_EQ(ClientMoney(), 50u);
    EXPECT_EQ(Inv(0x21)->count, 3u);
    ASSERT_EQ(OfferEntryCount, 2u);  // the two money offers are one line
    EXPECT_EQ(OfferEntries->count, 50u);

    Send(S::MARKETPRESSEDOK, U32Packet{kBo});
    Send(S::MARKETPRESSEDOK, U32Packet{kOwnId});
    EXPECT_EQ(TradeState, 3);
    // In the activity's list the slot field serves as the player's OK mark, 1 when pressed.
    // TradeState holds the combined state, so a new offer has to reset both.
    EXPECT_EQ(FindNameById(ActivityPlayers, kBo)->slot, 1);
    // A new offer withdraws every OK.
    Send(S::MARKETOBJECTPLACED, MarketOfferPacket{{kBo, 0, 0x30, 1, 4}});
    EXPECT_EQ(TradeState, 0);
    EXPECT_EQ(FindNameById(ActivityPlayers, kBo)->slot, 0);
    EXPECT_EQ(FindNameById(ActivityPlayers, kOwnId)->slot, 0);
    Send(S::MARKETPRESSEDOK, U32Packet{kStranger});
    EXPECT_NE(NewLog().find("MARKETPRESSEDOK from a player out of the activity"), std::string::npos);

    // Completing brings in Bo's offer with its extra value of 4. The client's own 50 coins and 2
    // objects stay given.
    Send(S::MARKETCOMPLETED, NoPayload{});
    EXPECT_EQ(TradeCompleted, 1);
    ASSERT_NE(Inv(0x30), nullptr);
    EXPECT_EQ(Inv(0x30)->extra, 4u);
    EXPECT_EQ(ClientMoney(), 50u);
    Send(S::MULTICHATCLOSED, MultiChatClosedPacket{kBo, 0});
    EXPECT_EQ(ClientMoney(), 50u);  // completed: nothing given back
    EXPECT_EQ(Inv(0x21)->count, 3u);
}

// The market by mouse messages through the modal state's frames: a click on
// an object's line of the player's inventory (window 13) opens the amount
// window, whose accept places that many on the offer; the money line offers
// money the same way, with the amount typed; the accept button accepts.
TEST_F(SocialPacketsTest, APlayerOffersObjectsAndMoneyAndAcceptsWithTheMouse) {
    constexpr WORD kPotion = 0x21;
    InitInputFields();
    // The object table has to exist before the market opens, since the lists show names and images
    // from it. Each type gets a plain block as its image, so no image file is needed.
    object_table::Load({{1, "unas monedas", 0}, {kPotion, "una poci\xf3n", 3}});
    for (WORD id : {WORD{1}, kPotion}) ObjectInfo[id].image = NewFilledBlock(32, 32, Rgb16(120, 90, 40), false);
    SetClientMoney(100);
    AddInv(kPotion, 5, 9);
    Send(S::PRIVATEMARKETOPENED, MarketOpenedPacket{kBo, {kOwnId}, {}});
    ASSERT_EQ(AuxWindowType, 4u);
    InitAuxLoop();
    auto frame = [] { FrameAuxLoop(); };
    // One frame is run before the first click, so the modal state has gone through a turn with the
    // new windows. Wire is then cleared so that only the clicks are counted.
    Frame(frame);
    Wire.clear();
    const ScreenPoint potion = LineAt(TradeInventoryListBox, 1);  // below the money line
    Click(potion.x, potion.y, frame);
    WindowRec* amount = FindWin(31);
    ASSERT_NE(amount, nullptr) << "the click on the inventory's line opened no amount window";
    ScreenPoint accept = ControlAt(amount, 13);
    // Accepted without typing, the amount window offers one unit, so the packet carries a count of
    // 1 along with the object's extra value 9.
    Click(accept.x, accept.y, frame);
    ASSERT_EQ(Wire.size(), 1u);
    EXPECT_EQ(Wire[0].type, C::PLACEMARKETOBJECT);
    EXPECT_EQ(Wire[0].payload, Bytes(MarketOfferPacket{{kOwnId, 0, kPotion, 1, 9}}));
    // The click only sends a request. The test then plays the server and posts the confirmation,
    // which is what moves the object into the offer.
    Send(S::MARKETOBJECTPLACED, MarketOfferPacket{{kOwnId, 0, kPotion, 1, 9}});

    Wire.clear();
    const ScreenPoint money = LineAt(TradeInventoryListBox, 0);
    Click(money.x, money.y, frame);
    amount = FindWin(30);
    ASSERT_NE(amount, nullptr) << "the click on the money line opened no amount window";
    // Backspace first, so that 30 is the whole amount and not digits added to what the field
    // already held.
    PressKey(VK_BACK, frame);
    plat::TextInput(MainWindow, "30");
    Frame(frame);
    accept = ControlAt(amount, 13);
    Click(accept.x, accept.y, frame);
    ASSERT_EQ(Wire.size(), 1u);
    EXPECT_EQ(Wire[0].payload, Bytes(MarketOfferPacket{{kOwnId, 0, 1, 30, 0}}));
    Send(S::MARKETOBJECTPLACED, MarketOfferPacket{{kOwnId, 0, 1, 30, 0}});
    // 100 - 30 = 70, checked after the confirmation and not after the click, since the
    // confirmation is what takes the money.
    EXPECT_EQ(ClientMoney(), 70u);

    Wire.clear();
    // The click goes to the button's centre, worked out from its own position and size, so moving
    // the button in the layout does not break the test.
    const CheckButton& ok = MenuButtons[0];
    Click(ok.x + ok.width / 2, ok.y + ok.height / 2, frame);
    ASSERT_EQ(Wire.size(), 1u);
    EXPECT_EQ(Wire[0].type, 81);
    Send(S::MULTICHATCLOSED, MultiChatClosedPacket{kBo, 3});
    EndAuxLoop();
    FreeObjectTypeList();
}

// What a completed market or a won bet brings shows at once in the window's
// inventory list (window 13), its money line with the new money, while the
// window waits for the server to close it.
TEST_F(SocialPacketsTest, WhatATradeBringsShowsInTheWindowsInventoryAtOnce) {
    // Static, so that ClientNetPlayer still points to a live record when TearDown runs after the
    // body has ended.
    static NetPlayerRecord own{kOwnId, "Ana", nullptr};
    ClientNetPlayer = &own;
    for (const bool bet : {false, true}) {
        SCOPED_TRACE(bet ? "a bet won" : "a market completed");
        FreeSocialLists();
        ClearInv();
        SetClientMoney(100);
        AddInv(0x21, 5, 9);
        Send(bet ? S::MULTIBETOPENED : S::PRIVATEMARKETOPENED, MarketOpenedPacket{kBo, {kOwnId}, {}});
        ASSERT_NE(TradeInventoryListBox, nullptr);
        Send(S::MARKETOBJECTPLACED, MarketOfferPacket{{kBo, 0, 0x30, 2, 4}});
        Send(S::MARKETOBJECTPLACED, MarketOfferPacket{{kBo, 0, 1, 15, 0}});
        // The client's 6 beats Bo's 2, so both ways of ending bring the same goods and the checks
        // below serve for both.
        if (bet) Send(S::MULTIBETRESULT, BetResultPacket{{{kBo, 2}, {kOwnId, 6}}});
        else Send(S::MARKETCOMPLETED, NoPayload{});
        EXPECT_EQ(ClientMoney(), 115u);
        // The money line comes first and shows 100 + 15 = 115, then the object already held, then
        // the new one. The list is read before the closing packet, so it must have been refreshed
        // by the result itself.
        EXPECT_EQ(ListLines(TradeInventoryListBox),
                  (std::vector<ItemLine>{{1, 115, 0}, {0x21, 5, 9}, {0x30, 2, 4}}));
        Send(S::MULTICHATCLOSED, MultiChatClosedPacket{kBo, 0});
    }
}

// Amounts are u32 and a price times a count passes them: each is told as it
// is, never negative (they went through the texts' %d: "Has comprado por -1
// monedas: -1 Roja.", "Ofreces -1 Corta.").
TEST_F(SocialPacketsTest, AmountsAreToldAsTheyAreNeverNegative) {
    // A small table made by hand and indexed by id. It needs 0x30 entries to cover 0x21 and 0x22,
    // and the braces zero the entries that get no name.
    ObjectInfoCount = 0x30;
    ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
    for (WORD id = 0; id < ObjectInfoCount; ++id) ObjectInfo[id].id = id;
    for (const auto& [id, name] : {std::pair<WORD, const char*>{0x21, "una roja"}, {0x22, "una corta"}}) {
        ObjectInfo[id].name = CopyString(name);
        ObjectInfo[id].imageName = CopyString("objeto.pcx");
        ObjectInfo[id].basePrice = 10;
    }
    plat::StoreU16(ClientCharacter + 75, 125);  // prices at the base price
    const DWORD all = 0xFFFFFFFFu;
    Send(S::GOTOBJECTSFROMSUPPLY, SupplyResultPacket{0, 10, kOwnId, 0, 0, {{0x21, all, 0}}});
    // 4294967295 units at 10 coins make 42949672950, which does not fit in 32 bits, so the total
    // has to be both computed and printed in a wider type.
    EXPECT_TRUE(Printed("Has comprado por 42949672950 monedas: 4294967295 Roja."));
    AddInv(0x22, 2, 0);
    Send(S::PRIVATEMARKETOPENED, MarketOpenedPacket{kBo, {kOwnId}, {}});
    NewChatLines();
    // The client holds only 2 of these. The line tells the amount in the server's packet, not what
    // the inventory could give.
    Send(S::MARKETOBJECTPLACED, MarketOfferPacket{{kOwnId, 0, 0x22, all, 0}});
    EXPECT_TRUE(Printed("Ofreces 4294967295 Corta."));
    Send(S::MARKETOBJECTPLACED, MarketOfferPacket{{kBo, 0, 1, all, 0}});
    EXPECT_TRUE(Printed("Bo ofrece 4294967295 monedas."));
    CloseAuxWindow();
    FreeSocialLists();
    // The names came from CopyString and go back through free, while the array came from new and
    // needs delete[]. The pointer and the count are reset as well, so that a later test does not
    // read the freed table.
    for (WORD id = 0; id < ObjectInfoCount; ++id) std::free(ObjectInfo[id].name), std::free(ObjectInfo[id].imageName);
    delete[] ObjectInfo;
    ObjectInfo = nullptr;
    ObjectInfoCount = 0;
}

TEST_F(SocialPacketsTest, ASupplysAnswerFollowsItsType) {
    // For a supply the packet's money becomes the client's money: the quest row ends at 90, and
    // its entry of 50 coins is not added on top. Supply 0xffff is loot, where the entry does
    // count, 100 + 30 = 130, and the client closes it by itself. An unknown supply, or another
    // player's answer, changes neither money nor inventory.
    const struct {
        WORD supply;
        DWORD player;
        WORD code;
        std::vector<GameObjectEntry> objects;
        DWORD money;        // the client's money after it (100 before)
        WORD inventoryType; // a type then in the inventory with its count, 0 none
        DWORD count;
        std::string line;   // the end of a chat line it prints, or a log line ("log:")
        std::vector<WORD> sent;
    } cases[] = {
        {10, kOwnId, 0, {{0x21, 1, 0}}, 70, 0, 0, "", {}},
        {11, kOwnId, 0, {{0x22, 3, 5}}, 100, 0x22, 3, "", {}},
        {11, kOwnId, 8, {}, 100, 0, 0, GetText(854), {}},
        {7, kOwnId, 0xffff, {{1, 50, 0}, {0x23, 2, 0}}, 90, 0x23, 2, GetText(861), {}},
        {7, kOwnId, 0xfffd, {}, 100, 0, 0, GetText(862), {}},
        {8, kOwnId, 0xfffe, {{0x24, 1, 0}}, 100, 0x24, 1, GetText(870), {}},
        {8, kOwnId, 7, {}, 100, 0, 0, "<invalid combination with undefined message?>", {}},
        {0xffff, kOwnId, 0, {{0x25, 4, 0}}, 100, 0x25, 4, "log:Looting", {C::CLOSESUPPLY}},
        {0xffff, kOwnId, 0, {{1, 30, 0}}, 130, 0, 0, "log:Looting money!", {C::CLOSESUPPLY}},
        {77, kOwnId, 0, {{0x26, 1, 0}}, 100, 0, 0, "log:can't find ID[77]", {}},
        {7, kBo, 0xffff, {{0x27, 1, 0}}, 100, 0, 0, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.supply << " code " << c.code);
        ClearInv();
        SetClientMoney(100);
        Wire.clear();
        NewChatLines();
        NewLog();
        // The loot's money arrives as an entry; the others' as the packet's money.
        const DWORD money = c.supply == 0xffff ? 100 : c.money;
        Send(S::GOTOBJECTSFROMSUPPLY, SupplyResultPacket{0, c.supply, c.player, money, c.code, c.objects});
        EXPECT_EQ(ClientMoney(), c.money);
        if (c.inventoryType) {
            ASSERT_NE(Inv(c.inventoryType), nullptr);
            EXPECT_EQ(Inv(c.inventoryType)->count, c.count);
        } else {
            // Money is not counted as an inventory item, so the row that loots only coins also
            // ends with an empty inventory.
            EXPECT_EQ(InventoryItemCount, 0u);
        }
        // rfind with position 0 only matches at the start, so this tests for the prefix, and
        // substr(4) drops it. An empty line means that the row does not check any text.
        if (c.line.rfind("log:", 0) == 0) {
            EXPECT_NE(NewLog().find(c.line.substr(4)), std::string::npos);
        } else if (!c.line.empty()) {
            EXPECT_TRUE(Printed(c.line));
        }
        std::vector<WORD> sent;
        for (const Sent& s : Wire) sent.push_back(s.type);
        // The full list is compared, so a row with nothing in its last column also checks that the
        // client sent no packet.
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(SocialPacketsTest, ARefusedSupplyNamesItsReason) {
    // Several reasons may share a text, as 3 and 6 do here. A reason without a text of its own,
    // such as 200, must still print the general line and not pass in silence.
    const struct {
        BYTE reason;
        std::string line;
    } cases[] = {
        {0, "#d<SUPPLYERROR_NOTALLOWEDOFFENCE>"},  {1, "#d<UNRESOLVED SUPPLY_ERROR NOTSKILLED>"},
        {2, "#d<SUPPLYERROR_NOTSKILLEDENOUGH>"},   {3, GetText(851)},
        {6, GetText(851)},                         {8, GetText(854)},
        {200, "#d<Undefined #nSUPPLYDENIED#d Error>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.reason));
        NewChatLines();
        Send(S::SUPPLYDENIED, SupplyDeniedPacket{0, 7, c.reason});
        EXPECT_TRUE(Printed(c.line));
    }
}

TEST_F(SocialPacketsTest, MalformedPayloadsChangeNothing) {
    // Overwrites width bytes at the offset with the count, lowest byte first: count 2 with width 4
    // writes 02 00 00 00. The payload is taken by value, so the valid original can be reused by
    // other rows.
    auto withCount = [](std::vector<BYTE> p, std::size_t at, DWORD count, int width) {
        for (int i = 0; i < width; ++i) p[at + i] = static_cast<BYTE>(count >> 8 * i);
        return p;
    };
    // Drops the last n bytes. The min keeps the iterator inside the vector when the payload is
    // shorter than n.
    auto cut = [](std::vector<BYTE> p, std::size_t n) {
        p.erase(p.end() - static_cast<std::ptrdiff_t>(std::min(n, p.size())), p.end());
        return p;
    };
    // Each of these is valid and holds one entry per list, so a row below fails for the one thing
    // it changes and not for a second reason.
    const std::vector<BYTE> friends = Bytes(FriendsListPacket{{{100, 0, 1, 1, "Bo"}}});
    const std::vector<BYTE> chat = Bytes(PlayerListPacket{kBo, {kCy}});
    const std::vector<BYTE> market = Bytes(MarketOpenedPacket{kBo, {kCy}, {{kBo, 0, 1, 1, 0}}});
    const std::vector<BYTE> bet = Bytes(BetResultPacket{{{kBo, 3}}});
    const std::vector<BYTE> info = Bytes(ClanInfoPacket{{1, "L", 0, 0, 0, 0}, {{1, 0, 1, "Bo"}}, {2}, {3}});
    const std::vector<BYTE> params = Bytes(ClanParamsPacket{1, 2, 3, {4}, {5}});
    const std::vector<BYTE> invite = Bytes(ClanInviteChatPacket{kBo, {1, "L", 0, 0, 0, 0}, {kCy}, {{1, 0, 1, "Bo"}}});
    const std::vector<BYTE> bank = Bytes(BankOpenedPacket{1, {{1, 1, 1}}});
    const std::vector<BYTE> given = Bytes(SupplyResultPacket{0, 7, kOwnId, 1, 0, {{1, 1, 0}}});
    // The counts are either huge, such as 0xFFFF, or just past the data, such as 2 for one friend,
    // since a check may catch one and miss the other. One row adds a byte, as a payload longer
    // than its fields is refused too. The offsets are those of the count fields, so they must
    // follow any change in a packet's layout.
    const struct {
        WORD id;
        std::vector<BYTE> payload;
    } cases[] = {
        {S::FRIENDPLAYERSLIST, withCount(friends, 0, 0xFFFFFFFF, 4)},
        {S::FRIENDPLAYERSLIST, withCount(friends, 0, 2, 4)},
        {S::FRIENDPLAYERSLIST, cut(friends, 1)},  // the nick without its NUL
        {S::AGENDAPLAYERADDED, cut(Bytes(NickEntryPacket{{1, 0, 1, "Bo"}}), 1)},
        {S::AGENDAPLAYERENTERED, std::vector<BYTE>(4, 0)},
        {S::MULTICHATOPENED, withCount(chat, 4, 0xFFFF, 2)},
        {S::PRIVATECHATOPENED, cut(chat, 1)},
        {S::PRIVATEMARKETOPENED, withCount(market, 4, 0xFFFF, 2)},
        {S::MULTIBETOPENED, withCount(market, 6, 2, 2)},
        {S::MULTIBETRESULT, withCount(bet, 0, 0xFFFF, 2)},
        {S::CLAN_INFO, withCount(info, 41, 0x7FFFFFFF, 4)},
        {S::CLAN_JOINEDTOCLAN, withCount(info, 45, 9, 2)},
        {S::CLAN_PARAMSCHANGED, withCount(params, 12, 0xFFFF, 2)},
        {S::CLAN_PARAMSCHANGED, [&] { auto p = params; p.push_back(0); return p; }()},
        {S::CLANINVITECHATOPENED, withCount(invite, 4, 0xFFFF, 2)},
        {S::CLANINVITECHATOPENED, withCount(invite, 47, 0xFFFFFFFF, 4)},
        {S::BANKOPENED, withCount(bank, 4, 0xFFFF, 2)},
        {S::OBJECTSGIVENTOSUPPLY, withCount(given, 16, 0xFFFF, 2)},
        {S::MULTICHATSTRING, cut(Bytes(PlayerTextPacket{kBo, "hola"}), 1)},
        {S::MULTIBETRESULT, {}},
    };
    // The supply packet above gives one unit of this same type 1, so the count falling below 5
    // would show that the malformed packet had been partly applied.
    AddInv(1, 5, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Packet(c.id, c.payload);
        // Each payload must leave its line in the log. The empty lists alone would also pass if
        // the packet had not reached its handler.
        EXPECT_NE(NewLog().find("dropped"), std::string::npos);
        EXPECT_EQ(AgendaList, nullptr);
        EXPECT_EQ(ActivityPlayers, nullptr);
        EXPECT_EQ(ClanMembers, nullptr);
        EXPECT_EQ(RelatedClans, nullptr);
        EXPECT_EQ(OtherItems, nullptr);
        EXPECT_EQ(TradeCompleted, 0);
        EXPECT_EQ(Inv(1)->count, 5u);
        EXPECT_EQ(AuxWindowType, 0u);
    }
    // An id the handlers do not know only logs.
    NetMsg_SocialPacket(999, nullptr, 0);
    EXPECT_NE(NewLog().find("Packet 999 (0 bytes) not handled yet"), std::string::npos);
}

}  // namespace
