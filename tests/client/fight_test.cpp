// The fight protocol as the client plays it: joining a fight (the fighter
// table, the sides' order), malformed fight packets dropped before the table
// changes, the attack's refusals and its packet byte by byte, the resolution
// of ATTACKDONE as a table, the narration's templates and their arguments,
// the end of a fight with its experience and money, the turn's countdown on a
// test clock, the theft request, and the combat events run from the queue.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameCombat/FightPackets.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "client/world/entity.h"
#include "game_room.h"
#include "hex_bytes.h"
#include "platform/byteorder.h"
#include "platform/testing.h"
#include "window_events.h"

namespace {

// Plays the server's side of a fight against the client's handlers: packets are built as records,
// written to bytes and handed to the NetMsg functions or the event queue. What follows is read
// from three places: the global Combat and CombatPlayers tables, the chat and network log, and the
// outgoing packets caught as hex. Most tests begin with StartDuel, which puts Ana and Bo in a
// fight on Ana's turn. Since that state is global, SetUp builds a small world of players and
// objects and TearDown takes it apart again.
constexpr DWORD kSession = 71;
constexpr DWORD kOwnId = 0x0A000001, kBo = 0x0A000002, kCy = 0x0A000003;
// These ids are also indexes into ObjectInfo, so they must stay below the ten entries SetUp
// allocates. Id 0 is left out because it stands for the bare hand.
constexpr WORD kKnife = 3, kPistol = 4, kBullets = 5, kPotion = 6, kPoison = 7;

// The attribute makes the compiler check the arguments against the format. It needs a declaration
// of its own because GCC does not accept it in this position on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Builds the expected chat lines with the same printf rules as the templates. Text past 1023
// characters would be cut by vsnprintf, not written beyond the buffer.
std::string Format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A healthy fighter with 2 attacks, 4 action points and turn flags 0x11; the tests vary the slot,
// id, team, hit points and kind. The slot is the server's number for the fighter, not its index in
// CombatPlayers.
FighterEntry Entry(BYTE slot, DWORD id, BYTE team, std::int32_t hp = 40, BYTE kind = 0) {
    FighterEntry e;
    e.slot = slot;
    e.kind = kind;
    e.netId = id;
    e.maxHitPoints = 40;
    e.hitPoints = hp;
    e.team = team;
    e.attacks = 2;
    e.actionPoints = 4;
    e.turnFlags = 0x11;
    return e;
}

// Writes a whole join payload. Names and second lines are lists parallel to the entries, so each
// entry gets one of both: a missing name becomes "X" and the second line is empty. Tests that do
// not look at names can therefore pass an empty list.
std::vector<BYTE> Joined(BYTE turnSlot, const std::vector<FighterEntry>& entries,
                         const std::vector<const char*>& names) {
    JoinedToFightPacket p;
    p.fightId = 9;
    p.turnSlot = turnSlot;
    p.entries = entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        p.names.push_back({i < names.size() ? names[i] : "X"});
        p.seconds.push_back({""});
    }
    std::vector<BYTE> out;
    WritePacket(p, out);
    return out;
}

// Uses the client's own WritePacket, so a test sets fields by name and the handler still has to
// read them back from bytes.
template <class T>
std::vector<BYTE> Bytes(const T& record) {
    std::vector<BYTE> out;
    WritePacket(record, out);
    return out;
}

// Gives each test a connected client, Ana, two other players, Bo and Cy, and a table of five
// objects. chatSeen_ and logSeen_ remember how far the chat and the log were read, which lets a
// test check only what its last step added.
class FightTest : public WindowSetTest {
protected:
    // The window must be open before NewChat can read lines from it, and the connection must exist
    // before players are added to its session. The two reads at the end discard what the set-up
    // itself wrote, so a test starts with nothing pending.
    void SetUp() override {
        WindowSetTest::SetUp();
        DebugLogFlag = 1;
        OpenChatWin();
        game_room::Connect(kSession, kOwnId);
        OwnPlayerId = kOwnId;
        SentWire.clear();
        // Outgoing game packets are caught here as text: the packet type in decimal, a colon, then
        // the payload bytes in hex, as in "133: " for one without payload.
        GamePacketSinkHook = CatchHex;
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        // Four bytes, so that the name's ending NUL is copied along. The character is a raw byte
        // record, and the tests address its fields by offset.
        std::memcpy(ClientCharacter + 2, "Ana", 4);
        ClientEntity = game_room::NewEntity();
        ClientPlayerCom = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
        bo_ = game_room::AddPlayer(kSession, kBo, "Bo", true);
        cy_ = game_room::AddPlayer(kSession, kCy, "Cy", true);
        ObjectInfoCount = 10;
        ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
        Object(kKnife, "un cuchillo", 1, 2, 0);
        Object(kPistol, "una pistola", 1, 3, kBullets);
        Object(kBullets, "unas balas", 3, 0, 0);
        Object(kPotion, "una poción", 2, 1, 0, 20);
        // The value field is unsigned, so -15 is stored as its two's complement. The narration
        // test expects it to be read as signed again and told as 15.
        Object(kPoison, "un veneno", 2, 1, 0, static_cast<DWORD>(-15));
        CombatTurnSeconds = 0;
        game_status = BRENMOOR;
        chatSeen_ = 0;
        NewChat();
        NewLog();
    }
    // Undoes SetUp and whatever the fight left. Turn actions and fight items are freed while the
    // Combat fields that hold them are still valid, before ResetFightState. The client's pointers
    // are cleared before game_room::Clear, so none of them outlives the room's data.
    void TearDown() override {
        FreeTurnActions();
        FreeFightItems(Combat.FightItemList, Combat.FightItemCount);
        for (int i = 0; i < kFighterRecords; ++i) {
            FreeFighterRecord(i);
            CombatPlayers[i].nameLabel.Reset();
            CombatPlayers[i].secondLabel.Reset();
            CombatPlayers[i].levelLabel.Reset();
            CombatPlayers[i].entity = nullptr;
        }
        ResetFightState();
        Combat.LocalSlot = kFreeFightSlot;
        Combat.TurnFighter = -1;
        game_status = BRENMOOR;
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
        // The names are separate heap copies made by Object, so they go before the array that
        // holds the only pointers to them.
        for (WORD i = 0; i < ObjectInfoCount; ++i) {
            std::free(ObjectInfo[i].name);
            std::free(ObjectInfo[i].imageName);
        }
        delete[] ObjectInfo;
        ObjectInfo = nullptr;
        ObjectInfoCount = 0;
        delete bo_;
        delete cy_;
        ClientNetPlayer = nullptr;
        ClientPlayerCom = nullptr;
        ClientEntity = nullptr;
        game_room::Clear();
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        GamePacketSinkHook = nullptr;
        SentWire.clear();
        plat::SetTestClock(0);
        DebugLogFlag = 0;
        WindowSetTest::TearDown();
    }
    // Fills one entry of ObjectInfo with copies that TearDown frees. Use an id once per test:
    // filling it again would lose the earlier copies. Class 1 is narrated as a weapon and the cost
    // is paid in action points; an ammunition id of 0 means that none is needed.
    static void Object(WORD id, const char* name, BYTE cls, BYTE cost, WORD ammo, DWORD value = 0) {
        ObjectInfo[id].id = id;
        ObjectInfo[id].name = CopyString(name);
        ObjectInfo[id].imageName = CopyString("OBJETO.PCX");
        ObjectInfo[id].objectClass = cls;
        ObjectInfo[id].actionCost = cost;
        ObjectInfo[id].ammunitionId = ammo;
        ObjectInfo[id].value = value;
        ObjectInfo[id].allowedClasses = 0xffff;
    }
    // Returns the lines added since the previous call and moves the mark on. Calling it without
    // using the result therefore discards pending lines.
    std::vector<std::string> NewChat() { return game_room::NewListLines(2, chatSeen_); }
    // Works like NewChat on the network log, so a "dropped" found here belongs to the step just
    // made and not to an earlier one.
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }

    // Ana (slot 0, team 0) against Bo (slot 1, team 1), Ana's turn.
    void StartDuel() {
        // The assertion below only leaves this function, not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE. Afterwards the chat and the caught packets are emptied, and the
        // first thing a test sees is its own doing.
        const std::vector<BYTE> p = Joined(0, {Entry(0, kOwnId, 0), Entry(1, kBo, 1)}, {"Ana", "Bo"});
        NetMsg_JoinedToFight(p.data(), static_cast<DWORD>(p.size()));
        ASSERT_EQ(game_status, COMBATE);
        // Gives Ana 4 action points and 2 attacks for the turn, the same numbers as in her entry.
        InitCombatOptionMarks(kLocalFighter, 4, 2, 0x11);
        NewChat();
        SentWire.clear();
    }
    // Translates Bo's slot 1 into his index in the table, which is 16 in a duel. Packets carry
    // slots while the client's functions take indexes.
    static int Bo() { return FindFighterBySlot(1); }
    // Goes through the packet's bytes and its handler, so the reader's length check is passed as
    // well.
    static void Attack(const AttackDonePacket& a) {
        const std::vector<BYTE> b = Bytes(a);
        NetMsg_AttackDone(b.data(), static_cast<DWORD>(b.size()));
    }

    NetPlayerRecord* bo_ = nullptr;
    NetPlayerRecord* cy_ = nullptr;
    int chatSeen_ = 0;
    std::size_t logSeen_ = 0;
};

// ---- Joining ----

TEST_F(FightTest, ADuelFillsTheTableAndMarksTheOpponentAsJoining) {
    // Bo comes first in the packet and holds the turn, so the client has to find its own entry by
    // id and not by position. The unequal hit points, 30 and 25, show whose value ended up where.
    const std::vector<BYTE> p = Joined(1, {Entry(1, kBo, 1, 30), Entry(0, kOwnId, 0, 25)}, {"Bo", "Ana"});
    NetMsg_JoinedToFight(p.data(), static_cast<DWORD>(p.size()));
    EXPECT_EQ(game_status, COMBATE);
    EXPECT_EQ(Combat.LocalSlot, 0);
    EXPECT_EQ(Combat.LocalTeam, 0);
    // The own hit points are also kept in the character record, at offset 56; the join overwrites
    // them with the 25 of the entry.
    EXPECT_EQ(plat::LoadU32(ClientCharacter + 56), 25u);
    EXPECT_EQ(CombatPlayers[kLocalFighter].entry.netId, kOwnId);
    const int bo = FindFighterBySlot(1);
    // Each team has 16 records, so team t begins at t * 16: team 1 at 16 and team 2 at 32.
    ASSERT_EQ(bo, 16);  // team 1's first record
    EXPECT_EQ(CombatPlayers[bo].joinFlag, 1);
    EXPECT_EQ(CombatPlayers[bo].entity, bo_->entity);
    EXPECT_STREQ(CombatPlayers[bo].nameLabel.text.Text(), "Bo");
    EXPECT_EQ(Combat.TurnFighter, bo);
    EXPECT_EQ(FighterTeam(bo), 1);
    // Ana is on team 0, yet its first record stays free, because the own fighter is kept at
    // kLocalFighter, outside the teams' blocks.
    EXPECT_EQ(FighterTeam(0), -1);  // a free record
    EXPECT_EQ(FighterHitPoints(bo), 30);
    EXPECT_EQ(FighterHitPoints(kLocalFighter), 25);
    EXPECT_EQ(FighterMaxHitPoints(kLocalFighter), 40);
    EXPECT_FALSE(HasTurnPlan());
    EXPECT_EQ(Combat.TeamOrder[0], 0);
    EXPECT_EQ(Combat.TeamOrder[1], 1);
    EXPECT_EQ(NewChat(), std::vector<std::string>{Ch0(GetText(316))});
    // A third fighter from the server: no joining flag with three or more.
    const std::vector<BYTE> three = Joined(0, {Entry(0, kOwnId, 0), Entry(1, kBo, 1), Entry(2, kCy, 2)}, {});
    // This second join arrives while the first fight is still up, and its fighters replace the
    // earlier table: Bo's joining flag is gone afterwards.
    NetMsg_JoinedToFight(three.data(), static_cast<DWORD>(three.size()));
    EXPECT_EQ(CombatPlayers[FindFighterBySlot(1)].joinFlag, 0);
    EXPECT_EQ(FindFighterBySlot(2), 32);  // team 2 goes to records 32..47
}

// Sides are first numbered by the order in which teams appear in the packet, then rearranged so
// that the own team comes first. For teams 3, 2, 0, 1 with the own entry third, o0 to o3 are 3, 2,
// 0, 1; the order o2, o3, o1, o0 then gives 0, 1, 2, 3. Sides without a team hold 255.
TEST_F(FightTest, TheLocalTeamStandsOnSideZero) {
    // Teams in entry order, the own entry's index; the sides after the permutation.
    const struct {
        std::vector<BYTE> teams;
        std::size_t own;
        BYTE order[4];
    } cases[] = {
        {{0, 1}, 0, {0, 1, 255, 255}},
        {{1, 0}, 1, {0, 1, 255, 255}},         // local side 1: o1, o0, o3, o2
        {{3, 2, 0, 1}, 2, {0, 1, 2, 3}},       // side 2: o2, o3, o1, o0
        {{2, 1, 3, 0}, 3, {0, 3, 2, 1}},       // side 3: o3, o2, o0, o1
    };
    // Indexed by entry position, with the own entry's place skipped, so a case can have at most
    // four entries. The last two ids belong to no player added in SetUp; such fighters still count
    // for the sides.
    const DWORD ids[] = {kBo, kCy, 0x0A000009, 0x0A00000A};
    for (const auto& c : cases) {
        std::vector<FighterEntry> entries;
        for (std::size_t i = 0; i < c.teams.size(); ++i)
            entries.push_back(Entry(static_cast<BYTE>(i), i == c.own ? kOwnId : ids[i], c.teams[i]));
        const std::vector<BYTE> p = Joined(0, entries, {});
        NetMsg_JoinedToFight(p.data(), static_cast<DWORD>(p.size()));
        // All four sides are compared, so the unused ones must be exactly 255 and not a leftover
        // of the case before.
        for (int s = 0; s < 4; ++s) EXPECT_EQ(Combat.TeamOrder[s], c.order[s]) << "side " << s << " own " << c.own;
    }
}

// Every malformed fight packet is dropped with a log line and changes nothing.
TEST_F(FightTest, MalformedJoinsAreDroppedBeforeTheTableChanges) {
    // Holds 18 entries: Ana on team 0 and seventeen fighters on team 1, one more than a team's 16
    // records.
    std::vector<FighterEntry> seventeen{Entry(0, kOwnId, 0)};
    for (BYTE i = 1; i <= 17; ++i) seventeen.push_back(Entry(i, 0x0B000000u + i, 1));
    std::vector<BYTE> shortCount = Joined(0, {Entry(0, kOwnId, 0), Entry(1, kBo, 1)}, {});
    shortCount[5] = 200;  // N far past the payload
    std::vector<BYTE> cut = Joined(0, {Entry(0, kOwnId, 0), Entry(1, kBo, 1)}, {});
    cut.resize(cut.size() - 1);  // the last text's NUL missing
    const struct {
        const char* what;
        std::vector<BYTE> payload;
    } cases[] = {
        {"team 4", Joined(0, {Entry(0, kOwnId, 0), Entry(1, kBo, 4)}, {})},
        {"team 255", Joined(0, {Entry(0, kOwnId, 255), Entry(1, kBo, 1)}, {})},
        {"slot 255", Joined(0, {Entry(0, kOwnId, 0), Entry(255, kBo, 1)}, {})},
        {"a slot twice", Joined(0, {Entry(0, kOwnId, 0), Entry(0, kBo, 1)}, {})},
        {"state 9", [] {
             // Entry has no parameter for the state, so the record is changed in place before it
             // is written.
             FighterEntry e = Entry(1, kBo, 1);
             e.state = 9;
             return Joined(0, {Entry(0, kOwnId, 0), e}, {});
         }()},
        {"seventeen on a side", Joined(0, seventeen, {})},
        {"without the client", Joined(0, {Entry(0, kCy, 0), Entry(1, kBo, 1)}, {})},
        {"count past the payload", shortCount},
        {"cut short", cut},
        {"empty", {}},
    };
    // The cases share one table that is not cleaned between them. A handler that wrote some
    // fighters before finding the bad one would show here as a used record, so the whole packet
    // has to be checked before the first write.
    for (const auto& c : cases) {
        NetMsg_JoinedToFight(c.payload.data(), static_cast<DWORD>(c.payload.size()));
        EXPECT_EQ(game_status, BRENMOOR) << c.what;
        for (int i = 0; i < kFighterRecords; ++i) EXPECT_FALSE(CombatPlayers[i].used()) << c.what << " record " << i;
        EXPECT_NE(NewLog().find("dropped"), std::string::npos) << c.what;
    }
    // Not even the line that announces a fight, text 316, may appear for a dropped join.
    EXPECT_TRUE(NewChat().empty());
}

// Once a fight runs, fighters arrive one at a time and are held to the same limits of team and
// slot. The accepted newcomer must stay last in the table of cases, because from then on slot 2 is
// taken.
TEST_F(FightTest, LateJoinersAndFightLinesOutsideTheirTablesAreDropped) {
    ASSERT_NO_FATAL_FAILURE(StartDuel());
    const struct {
        const char* what;
        FighterEntry entry;
        bool added;
    } cases[] = {
        {"team 7", Entry(2, kCy, 7), false},
        {"slot 255", Entry(255, kCy, 2), false},
        {"a slot in use", Entry(1, kCy, 2), false},
        {"the own slot", Entry(0, kCy, 2), false},
        {"a newcomer", Entry(2, kCy, 2), true},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> p = Bytes(c.entry);
        // The payload is the entry followed by two texts, the name and the second line, each with
        // its NUL; hence the + 1.
        for (const char* t : {"Cy", ""}) p.insert(p.end(), t, t + std::strlen(t) + 1);
        NetMsg_FighterJoined(p.data(), static_cast<DWORD>(p.size()));
        EXPECT_EQ(FindFighterBySlot(2) >= 0, c.added) << c.what;
    }
    // Five packets leave exactly one line, so the four refused ones were silent in the chat too.
    EXPECT_EQ(NewChat(), std::vector<std::string>{Ch0(Format(GetFormat(317, "%s"), "Cy"))});
    // Lines of the others are shown; the own slot's, an unknown one's and a short one are not.
    const struct {
        std::vector<BYTE> payload;
    } lines[] = {{{1, 'h', 'o', 'l', 'a', 0}}, {{0, 'y', 'o', 0}}, {{9, 'x', 0}}, {{1, 'x'}}, {{}}};
    // The first byte is the speaker's slot and the rest a text that must end in NUL. Of the five
    // payloads only Bo's "hola" meets both conditions without being the client's own line.
    for (const auto& l : lines) NetMsg_FightString(l.payload.data(), static_cast<DWORD>(l.payload.size()));
    const std::vector<std::string> chat = NewChat();
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_NE(chat[0].find("hola"), std::string::npos);
    // Events naming no fighter do nothing; short ones are refused by their readers.
    const BYTE nobody = 77;
    NetMsg_FighterEscaped(&nobody, 1);
    NetMsg_FighterDropped(&nobody, 1);
    NetMsg_FighterEscaped(&nobody, 0);
    // This packet has its full length and names slot 77, so it passes the reader and fails at the
    // search for the fighter. Cut to 5 bytes below, it is dropped by the reader, with a different
    // log line.
    const std::vector<BYTE> turn = Bytes(TurnPassedPacket{0, 77, 4, 2, 0});
    NetMsg_FightTurnPassed(turn.data(), static_cast<DWORD>(turn.size()));
    EXPECT_NE(NewLog().find("INVALID_COMBAT_PLAYER at PasaTurno()"), std::string::npos);
    NetMsg_FightTurnPassed(turn.data(), 5);
    EXPECT_NE(NewLog().find("FIGHTTURNPASSED dropped"), std::string::npos);
    EXPECT_EQ(CombatPlayers[Bo()].entry.state, 0);
}

// The labels of the fighters' cards (name, second line, level) go with the
// fight, whichever way it ends: the screen's exit, or a new fight that
// starts before the screen ended.
TEST_F(FightTest, TheFightersLabelsGoWithTheFight) {
    // Both ways out are run in turn on the same fixture. Each entry is a plain function pointer,
    // to which a lambda without captures converts.
    const struct {
        const char* what;
        void (*end)();
    } ends[] = {
        {"the screen's exit", [] { EndCombate(); }},
        {"the next fight's start", ResetFightState},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.what);
        ASSERT_NO_FATAL_FAILURE(StartDuel());
        // Cy joins with a second line of text, unlike Bo, so that all three labels have images to
        // release. The assertions below make sure of that; otherwise the checks after the end
        // would pass on labels that were never drawn.
        std::vector<BYTE> cy = Bytes(Entry(2, kCy, 2));
        for (const char* t : {"Cy", "el tuerto"}) cy.insert(cy.end(), t, t + std::strlen(t) + 1);
        NetMsg_FighterJoined(cy.data(), static_cast<DWORD>(cy.size()));
        const CombatPlayer& joined = CombatPlayers[FindFighterBySlot(2)];
        ASSERT_NE(joined.nameLabel.images[0], nullptr);
        ASSERT_NE(joined.secondLabel.images[0], nullptr);
        ASSERT_NE(joined.levelLabel.images[0], nullptr);
        e.end();
        // Every record is checked, not just the used ones, for both the images and the text.
        for (int i = 0; i < kFighterRecords; ++i)
            for (const CheckButton* label :
                 {&CombatPlayers[i].nameLabel, &CombatPlayers[i].secondLabel, &CombatPlayers[i].levelLabel}) {
                EXPECT_EQ(label->images[0], nullptr) << "record " << i;
                EXPECT_EQ(label->text.Text(), nullptr) << "record " << i;
            }
        // Back to the room's status, so that StartDuel's check in the next round proves a new join
        // and not the old value.
        game_status = BRENMOOR;
    }
}

// ---- Attacking ----

TEST_F(FightTest, AttacksAreRefusedWithoutPointsTurnOrTargetAndSendTwelveBytes) {
    // Each case sets the five Combat fields the decision depends on, so no case relies on the one
    // before. In the expected packet, byte 0 is the target's slot, the object's id starts at byte
    // 1 and byte 11 is the mode. The knife on Bo is thus 01 03 with zeros after it, and the potion
    // on oneself 00 06.
    ASSERT_NO_FATAL_FAILURE(StartDuel());
    AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, kKnife, 0, 1);
    AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, kPotion, 0, 1);
    FightItem* knife = AddFightItem(Combat.FightItemList, Combat.FightItemCount, kKnife);
    FightItem* potion = AddFightItem(Combat.FightItemList, Combat.FightItemCount, kPotion);
    // The axe costs 3 points. With 2 left it is refused, although a bare-hand blow, which costs 1,
    // could still be paid.
    Object(8, "un hacha", 1, 3, 0);
    FightItem* axe = AddFightItem(Combat.FightItemList, Combat.FightItemCount, 8);
    const int bo = Bo();
    const struct {
        const char* what;
        FightItem* object;
        int target, points, attacks, turn;
        BYTE waiting;
        std::string sent;  // "" nothing
        int chatText;      // 0 none
    } cases[] = {
        {"bare hand, no points", nullptr, bo, 0, 2, kLocalFighter, 0, "", 321},
        {"axe costs 3, 2 left", axe, bo, 2, 2, kLocalFighter, 0, "", 321},
        {"no attacks left", nullptr, bo, 4, 0, kLocalFighter, 0, "", 0},
        {"not the own turn", nullptr, bo, 4, 2, bo, 0, "", 0},
        {"waiting for a result", nullptr, bo, 4, 2, kLocalFighter, 1, "", 0},
        {"no target", nullptr, -1, 4, 2, kLocalFighter, 0, "", 0},
        {"oneself with the hand", nullptr, kLocalFighter, 4, 2, kLocalFighter, 0, "", 0},
        {"a medicine on oneself", potion, kLocalFighter, 4, 2, kLocalFighter, 0, "131: 00 06 00 00 00 00 00 00 00 00 00 00", 0},
        {"the knife on Bo", knife, bo, 4, 2, kLocalFighter, 0, "131: 01 03 00 00 00 00 00 00 00 00 00 00", 0},
        {"the hand on Bo", nullptr, bo, 1, 1, kLocalFighter, 0, "131: 01 00 00 00 00 00 00 00 00 00 00 00", 0},
    };
    for (const auto& c : cases) {
        SentWire.clear();
        Combat.SelectedObject = c.object;
        Combat.ActionPoints = c.points;
        Combat.AttacksLeft = c.attacks;
        Combat.TurnFighter = c.turn;
        Combat.WaitingForResult = c.waiting;
        const bool sent = DoCombatAttack(c.target, 0);
        // The return value must agree with the wire: true exactly when a packet went out.
        EXPECT_EQ(sent, !c.sent.empty()) << c.what;
        EXPECT_EQ(SentLines(), c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent}) << c.what;
        const std::vector<std::string> chat = NewChat();
        // Only missing points are explained to the player, with text 321; the other refusals are
        // silent.
        const std::vector<std::string> expected =
            c.chatText ? std::vector<std::string>{Ch0(GetText(c.chatText))} : std::vector<std::string>{};
        EXPECT_EQ(chat, expected) << c.what;
        // A refusal must not touch the waiting flag. Set by mistake, it would block the following
        // attacks, since no result would come to clear it.
        if (!sent) {
            EXPECT_EQ(Combat.WaitingForResult, c.waiting) << c.what;
        }
    }
    // The last bare-hand attack used the last attack: the specials go with it.
    EXPECT_EQ(Combat.AttacksLeft, 0);
    EXPECT_EQ(Combat.DisarmCharges, 0);
    EXPECT_EQ(Combat.TauntCharges, 0);
    // A special and the reserve: mode in byte 11.
    Combat.WaitingForResult = 0;
    // The last attack took the special charges to 0, so one is given back here. The disarm goes
    // out although AttacksLeft is 0: specials have their own count.
    Combat.DisarmCharges = 1;
    SentWire.clear();
    EXPECT_TRUE(DoSpecialAttack(bo, 1));
    EXPECT_FALSE(DoSpecialAttack(bo, 1));  // one disarm a turn
    // Sends directly, without the checks of DoCombatAttack: target slot 0, no object, mode 4.
    SendFightAttack(0, 0, 4);
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"131: 01 00 00 00 00 00 00 00 00 00 00 01",
                                                     "131: 00 00 00 00 00 00 00 00 00 00 00 04"}));
}

// The result of a blow, by its flags and hit points.
TEST_F(FightTest, AttackResultsResolveAsTheTableSays) {
    // Each case starts with both fighters at 40 hit points. In the first, Ana's bare hand costs 1
    // of her 4 points and Bo goes from 40 to 28. Flags with bit 1 or bit 2 set leave the points
    // alone, and bit 3 puts the result on the attacker, so Ana drops to 35 while Bo keeps 40. A
    // blow by Bo costs Ana no points.
    ASSERT_NO_FATAL_FAILURE(StartDuel());
    const int bo = Bo();
    struct Case {
        const char* what;
        BYTE attacker, target;
        std::int32_t damage, newHp;
        WORD flags;
        int pointsBefore;
        // After:
        int points;
        int boHp, ownHp;
        int damaged;
        bool passes;  // FIGHTPASSTURN sent
        bool fightOver;
        int boState;
    };
    const Case cases[] = {
        {"a hit of the hand", 0, 1, 12, 28, 0, 4, 3, 28, 40, bo, false, false, 0},
        {"the last point", 0, 1, 12, 28, 0, 1, 0, 28, 40, bo, true, false, 0},
        {"no cost (bit 1)", 0, 1, 12, 28, 2, 1, 1, 28, 40, bo, false, false, 0},
        {"untouched (bit 2)", 0, 1, 12, 28, 4, 1, 1, 28, 40, bo, false, false, 0},
        {"on the attacker (bit 3)", 0, 1, 5, 35, 8, 4, 3, 40, 35, kLocalFighter, false, false, 0},
        {"Bo falls", 0, 1, 40, 0, 0, 4, 3, 0, 40, bo, false, false, 1},
        {"Bo hits Ana", 1, 0, 7, 33, 0, 4, 4, 40, 33, kLocalFighter, false, false, 0},
        {"Ana falls", 1, 0, 40, -3, 0, 4, 4, 40, 0, kLocalFighter, false, true, 0},
    };
    for (const Case& c : cases) {
        // Everything a case can change is put back by hand, including the fallen state and the end
        // of the fight. Otherwise the cases after "Bo falls" would start with a fighter who is
        // already down.
        CombatPlayers[bo].entry.hitPoints = 40;
        CombatPlayers[bo].knockedOut = 0;
        CombatPlayers[bo].entry.state = 0;
        CombatPlayers[kLocalFighter].entry.hitPoints = 40;
        // The own hit points live in two places, the table and the character record, and both have
        // to start at 40.
        plat::StoreU32(ClientCharacter + 56, 40);
        Combat.LocalKnockedOut = 0;
        Combat.FightOver = 0;
        Combat.ActionPoints = c.pointsBefore;
        Combat.TurnFighter = kLocalFighter;
        Combat.WaitingForResult = 1;
        Combat.PendingAttackObject = nullptr;
        SentWire.clear();
        AttackDonePacket a;
        a.attacker = c.attacker;
        a.target = c.target;
        a.damage = c.damage;
        a.newHitPoints = c.newHp;
        a.flags = c.flags;
        a.result = 1;
        a.equipmentSlot = 7;
        Attack(a);
        EXPECT_EQ(Combat.ActionPoints, c.points) << c.what;
        EXPECT_EQ(CombatPlayers[bo].entry.hitPoints, c.boHp) << c.what;
        // The record is unsigned, so the -3 of "Ana falls" has to be stored as 0; taken as it came
        // it would read as a huge number.
        EXPECT_EQ(static_cast<int>(plat::LoadU32(ClientCharacter + 56)), c.ownHp) << c.what;
        EXPECT_EQ(Combat.DamagedIndex, c.damaged) << c.what;
        // Using up the last point passes the turn by itself: 1 point less 1 leaves 0, and packet
        // 133 goes out. With points left, or with a free blow, nothing is sent.
        EXPECT_EQ(SentLines(), c.passes ? std::vector<std::string>{"133: "} : std::vector<std::string>{}) << c.what;
        EXPECT_EQ(Combat.FightOver != 0, c.fightOver) << c.what;
        EXPECT_EQ(CombatPlayers[bo].entry.state, c.boState) << c.what;
        // The client waits only for the result of its own blow, so the flag is not checked after
        // one of Bo's.
        if (c.attacker == 0) {
            EXPECT_EQ(Combat.WaitingForResult, 0) << c.what;
        }
    }
    // A heal: the damage becomes the amount healed, the bar keeps the old value.
    CombatPlayers[bo].entry.hitPoints = 10;
    AttackDonePacket heal;
    heal.attacker = 0;
    heal.target = 1;
    heal.damage = -5;
    // The new hit points are taken from this field and not worked out from the damage: 10 and 5
    // healed would make 15, but Bo must end at 25.
    heal.newHitPoints = 25;
    heal.result = 1;
    heal.flags = 4;
    Attack(heal);
    EXPECT_EQ(CombatPlayers[bo].entry.hitPoints, 25);
    EXPECT_EQ(CombatPlayers[bo].previousHitPoints, 10);
    // A blow from a slot nobody holds changes only the indexes.
    AttackDonePacket stray;
    stray.attacker = 60;
    stray.target = 1;
    stray.damage = 99;
    // Zero hit points would fell Bo if the blow counted. He keeps 25, while DamagedIndex still
    // follows the packet's target.
    stray.newHitPoints = 0;
    stray.result = 1;
    Attack(stray);
    EXPECT_EQ(CombatPlayers[bo].entry.hitPoints, 25);
    EXPECT_EQ(Combat.DamagedIndex, bo);
    // Short and long payloads are dropped.
    std::vector<BYTE> b = Bytes(stray);
    NetMsg_AttackDone(b.data(), 24);
    b.push_back(0);
    NetMsg_AttackDone(b.data(), static_cast<DWORD>(b.size()));
    EXPECT_EQ(NewLog().find("ATTACKDONE dropped") != std::string::npos, true);
}

// Ammunition comes from the inventory when the result arrives. The pistol costs 3 points, so 4
// become 1; its only bullet is used up and the entry disappears from the list. Since heldAfter
// names another object than the one used, the pistol is taken out of the inventory and the knife
// put in.
TEST_F(FightTest, AmmunitionIsCountedAndTakenAndABrokenWeaponIsReplaced) {
    ASSERT_NO_FATAL_FAILURE(StartDuel());
    AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, kPistol, 0, 1);
    AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, kBullets, 0, 1);
    FightItem* pistol = AddFightItem(Combat.FightItemList, Combat.FightItemCount, kPistol);
    EXPECT_TRUE(UsesAmmunition(kPistol));
    EXPECT_FALSE(UsesAmmunition(kKnife));
    // Object 0, the bare hand, needs no ammunition.
    EXPECT_FALSE(UsesAmmunition(0));
    EXPECT_EQ(GetAmmunitionCount(pistol), 1u);
    Combat.SelectedObject = pistol;
    Combat.ActionPoints = 4;
    Combat.AttacksLeft = 2;
    ASSERT_TRUE(DoCombatAttack(Bo(), 0));
    AttackDonePacket a;
    a.attacker = 0;
    a.target = 1;
    a.object = kPistol;
    a.damage = 20;
    a.newHitPoints = 20;
    a.result = 1;
    a.heldAfter = kKnife;  // the pistol broke and left a knife
    a.equipmentSlot = 7;
    Attack(a);
    EXPECT_EQ(Combat.ActionPoints, 1);
    EXPECT_EQ(FindInvItem(InventoryItems, kBullets), nullptr);
    EXPECT_EQ(FindInvItem(InventoryItems, kPistol), nullptr);
    ASSERT_NE(FindInvItem(InventoryItems, kKnife), nullptr);
    const std::vector<std::string> chat = NewChat();
    // The first line is the narration of the blow, so the two about the pistol are looked for
    // behind it.
    ASSERT_GE(chat.size(), 3u);
    EXPECT_EQ(chat[1], Ch0(Format(GetFormat(345, "%s"), "una pistola")));
    EXPECT_EQ(chat[2], Ch0(Format(GetFormat(814, "%s"), "una pistola")));
    // Without bullets the pistol is refused with text 322.
    AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, kPistol, 0, 1);
    Combat.SelectedObject = pistol;
    Combat.WaitingForResult = 0;
    // Four points cover the pistol's 3, and one of the two attacks is still left, so only the
    // missing bullet can be the reason for the refusal.
    Combat.ActionPoints = 4;
    EXPECT_FALSE(DoCombatAttack(Bo(), 0));
    EXPECT_EQ(NewChat(), std::vector<std::string>{Ch0(Format(GetFormat(322, "%s"), "una pistola"))});
}

// ---- Narration ----

TEST_F(FightTest, TheNarrationPicksItsTemplateAndArguments) {
    // The template depends on whether Ana strikes, is struck or only watches, and on hit or miss.
    // In the expected lines, the second argument of GetFormat lists the conversions in the order
    // of the values after it. The struck fighter and the target are read from Combat, so they are
    // set before each call.
    ASSERT_NO_FATAL_FAILURE(StartDuel());
    const int bo = Bo();
    const std::vector<BYTE> p = Bytes(Entry(2, kCy, 1));
    std::vector<BYTE> joined = p;
    // The name is in lower case on purpose: it must become "Cy" at the start of a line and stay
    // "cy" in the middle of one.
    for (const char* t : {"cy", ""}) joined.insert(joined.end(), t, t + std::strlen(t) + 1);
    NetMsg_FighterJoined(joined.data(), static_cast<DWORD>(joined.size()));
    const int cy = FindFighterBySlot(2);
    // The cases strike body part 0, whose name is text 621, and text 328 names the hand when there
    // is no weapon.
    const std::string head = GetText(621), hand = GetText(328);
    struct Case {
        const char* what;
        int attacker, damaged, target;
        WORD object;
        int damage;
        BYTE result;
        WORD flags;
        std::string line;
    };
    const Case cases[] = {
        {"own hand misses on armour", kLocalFighter, bo, bo, 0, 0, 0, 0,
         Format(GetFormat(329, "%s%s%s%s"), "Bo", head.c_str(), hand.c_str(), GetText(325))},
        {"own hand dodged", kLocalFighter, bo, bo, 0, 0, 8, 0,
         Format(GetFormat(329, "%s%s%s%s"), "Bo", head.c_str(), hand.c_str(), GetText(326))},
        {"own knife hits", kLocalFighter, bo, bo, kKnife, 12, 1, 0,
         Format(GetFormat(327, "%s%s%s%s%d"), "Bo", head.c_str(), "un cuchillo", GetText(471), 12)},
        {"own blow on oneself names the target", kLocalFighter, kLocalFighter, bo, 0, 5, 1, 8,
         Format(GetFormat(628, "%s%s%s%s%d"), "Bo", head.c_str(), hand.c_str(), GetText(629), 5)},
        {"own pistol hits", kLocalFighter, bo, bo, kPistol, 20, 11, 0,
         Format(GetFormat(323, "%s%s%s%s%d"), "Bo", head.c_str(), "una pistola", GetText(633), 20)},
        {"Bo's hand on Ana", bo, kLocalFighter, kLocalFighter, 0, 7, 1, 0,
         Format(GetFormat(335, "%s%s%s%s%d"), "Bo", head.c_str(), hand.c_str(), GetText(472), 7)},
        {"Bo dodged by Ana", bo, kLocalFighter, kLocalFighter, 0, 0, 8, 0,
         Format(GetFormat(336, "%s%s%s%s"), "Bo", head.c_str(), hand.c_str(), GetText(334))},
        {"Cy on Bo, capitalised", cy, bo, bo, 0, 9, 1, 1,
         Format(GetFormat(341, "%s%s%s%s%s%d"), "Cy", "Bo", head.c_str(), hand.c_str(), GetText(344), 9)},
        {"Cy on himself", cy, cy, bo, 0, 9, 1, 8,
         Format(GetFormat(630, "%s%s%s%s%s%d"), "Cy", "Bo", head.c_str(), hand.c_str(), GetText(631), 9)},
        // The word after the amount is the narration's name of the object's kind.
        {"own medicine of 20 on oneself", kLocalFighter, kLocalFighter, kLocalFighter, kPotion, 0, 1, 0,
         Format(GetFormat(825, "%s%d%s"), "una poción", 20, GetText(674))},
        {"Bo's poison of -15 on Cy", bo, cy, cy, kPoison, 0, 1, 0,
         Format(GetFormat(830, "%s%s%s%d%s"), "Bo", "cy", "un veneno", 15, GetText(781))},
    };
    // Object does not set the kind, so it is set here, before the lines are formatted. It chooses
    // the word after the amount.
    ObjectInfo[kPotion].kind = 1;   // hit points
    ObjectInfo[kPoison].kind = 10;  // numbs
    for (const Case& c : cases) {
        Combat.DamagedIndex = c.damaged;
        Combat.TargetIndex = c.target;
        char line[512];
        // Weapons and the bare hand are told by their damage. Other objects are told by their own
        // value: the potion's line says 20 although the damage passed is 0.
        if (c.object == 0 || ObjectInfo[c.object].objectClass == 1)
            FormatAttackNarration(c.attacker, c.object, c.damage, c.result, c.flags, 0, line, sizeof line);
        else
            FormatObjectNarration(c.attacker, c.object, c.damage, line, sizeof line);
        EXPECT_EQ(std::string(line), c.line) << c.what;
    }
    ObjectInfo[kPotion].kind = ObjectInfo[kPoison].kind = 0;
    // The effects: by who struck whom.
    const struct {
        // The same result can be told or left out, depending on who struck whom: 15 gives no line
        // when Ana strikes Bo, but one with the amount when Bo strikes Ana.
        int attacker, damaged;
        BYTE result;
        std::string line;  // "" none
    } effects[] = {
        {kLocalFighter, bo, 4, Format(GetFormat(996, "%s"), "Bo")},
        {kLocalFighter, bo, 15, ""},
        {bo, kLocalFighter, 5, Format(GetFormat(1002, "%s"), "Bo")},
        {bo, kLocalFighter, 6, ""},
        {bo, kLocalFighter, 15, Format(GetFormat(1004, "%d"), 3)},
        {bo, cy, 7, Format(GetFormat(1008, "%s%s"), "Bo", "cy")},
        {bo, cy, 14, Format(GetFormat(1009, "%s%d"), "cy", 3)},
    };
    // Discards the line about Cy joining, which would otherwise count for the first effect.
    NewChat();
    for (const auto& e : effects) {
        Combat.DamagedIndex = e.damaged;
        // Unlike the two formatters above, this one writes to the chat itself, so its line is read
        // from there. The 3 is the amount shown by the templates with a number.
        FormatEffectNarration(e.attacker, e.result, 3);
        EXPECT_EQ(NewChat(), e.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{Ch0(e.line)})
            << int(e.result);
    }
}

// ---- The end of a fight ----

TEST_F(FightTest, TheEndOfAFightTellsTheWinnerExperienceAndMoney) {
    // The payload is one byte, the winning team. The first end closes the fight with two lines;
    // the second arrives with FightOver already 1 and adds just the line about the winner.
    ASSERT_NO_FATAL_FAILURE(StartDuel());
    const BYTE team1 = 1;
    NetMsg_FightEnd(&team1, 1);
    EXPECT_EQ(NewChat(), (std::vector<std::string>{Ch0(GetText(351)), Ch0(GetText(356))}));
    EXPECT_EQ(Combat.FightOver, 1);
    const BYTE team0 = 0;
    NetMsg_FightEnd(&team0, 1);
    EXPECT_EQ(NewChat(), std::vector<std::string>{Ch0(GetText(355))});

    // The cases run one after another on the same totals, so each difference is taken from the
    // case before. From 450 to 500.5 is 50.5, told as 50; from there to 700 is 199.5, told as 199,
    // and passes the 600 that level 3 needs; back to 300 loses 400 and returns to level 2.
    float xp = 450.0f;  // level 2
    std::memcpy(ClientCharacter + 77, &xp, 4);
    SetClientMoney(100);
    const struct {
        const char* what;
        float experience;
        std::int32_t money;
        BYTE level;
        std::vector<std::string> chat;
    } cases[] = {
        {"a gain", 500.5f, 110, 0,
         {Ch0(Format(GetFormat(459, "%d"), 10)), Ch0(Format(GetFormat(460, "%d"), 50))}},
        {"a level up", 700.0f, 110, 1,
         {Ch0(Format(GetFormat(460, "%d"), 199)), Ch0(Format("%s %d.", GetText(461), 3))}},
        {"a loss and a level down", 300.0f, 90, 1,
         {Ch0(Format(GetFormat(458, "%d"), 20)), Ch0(Format(GetFormat(462, "%d"), 400)),
          Ch0(Format("%s %d.", GetText(463), 2))}},
        {"no change, NaN kept out", __builtin_nanf(""), 90, 0, {}},
    };
    for (const auto& c : cases) {
        FightExperiencePacket e;
        e.experience = c.experience;
        e.money = c.money;
        e.maxHitPoints = 30;
        e.levelChanged = c.level;
        e.statPoints = 3;
        const std::vector<BYTE> b = Bytes(e);
        NetMsg_FightExperience(b.data(), static_cast<DWORD>(b.size()));
        EXPECT_EQ(NewChat(), c.chat) << c.what;
        // The stat points and the maximum of hit points are taken from the packet in each case,
        // even when its experience is not a number.
        EXPECT_EQ(plat::LoadU16(ClientCharacter + 115), 3) << c.what;
        EXPECT_EQ(plat::LoadU32(ClientCharacter + 52), 30u) << c.what;
    }
    EXPECT_EQ(ClientMoney(), 90u);
    // The NaN of the last case left the 300 of the one before it in place.
    EXPECT_FLOAT_EQ(plat::LoadF32(ClientCharacter + 77), 300.0f);
    // Loot: the own one into the inventory, another fighter's told with its name.
    const std::vector<BYTE> loot = Bytes(GotLootPacket{kKnife, 2, 0});
    NetMsg_GotLoot(loot.data(), static_cast<DWORD>(loot.size()));
    // A negative count must not reach the inventory, where counts are unsigned. The 2 knives stay
    // 2, and no line is added for this packet.
    const std::vector<BYTE> bad = Bytes(GotLootPacket{kKnife, -5, 0});
    NetMsg_GotLoot(bad.data(), static_cast<DWORD>(bad.size()));
    ASSERT_NE(FindInvItem(InventoryItems, kKnife), nullptr);
    EXPECT_EQ(FindInvItem(InventoryItems, kKnife)->count, 2u);
    // The 1 is Bo's slot; the client finds his name in the fighter table.
    const std::vector<BYTE> theirs = Bytes(FighterGotLootPacket{1, kKnife, {}});
    NetMsg_FighterGotLoot(theirs.data(), static_cast<DWORD>(theirs.size()));
    const std::vector<std::string> chat = NewChat();
    ASSERT_EQ(chat.size(), 2u);
    EXPECT_EQ(chat[0], Ch0(Format(GetFormat(469, "%s"), "un cuchillo")));
    EXPECT_NE(chat[1].find("Bo"), std::string::npos);
}

// ---- The turn ----

TEST_F(FightTest, TheCountdownShowsEachSecondAndPassesOneSecondAfterZero) {
    // With 3 seconds and a start at 10000, the display reaches 0 at 13000 and the own turn is
    // passed at 14000. The check at 13900 catches a pass that comes too early. The loop runs on to
    // 15000, so a second pass would show as well. On Bo's turn the same numbers appear, but
    // nothing is sent.
    ASSERT_NO_FATAL_FAILURE(StartDuel());
    CombatTurnSeconds = 3;
    for (const bool own : {true, false}) {
        SentWire.clear();
        // The round before left the clock at 15000; the turn must start from a known time, so this
        // comes before PasaTurno.
        plat::SetTestClock(10000);
        PasaTurno(own ? 0 : 1, 4, 2, 0x11);
        std::vector<int> shown{Combat.TurnCountdown};
        for (DWORD t = 10000; t <= 15000; t += 100) {
            plat::SetTestClock(t);
            TickTurnCountdown();
            if (Combat.TurnCountdown != shown.back()) shown.push_back(Combat.TurnCountdown);
            if (t == 13900) {
                EXPECT_TRUE(SentWire.empty()) << "not before the second after 00";
            }
        }
        EXPECT_EQ(shown, (std::vector<int>{3, 2, 1, 0})) << own;
        EXPECT_EQ(SentLines(), own ? std::vector<std::string>{"133: "} : std::vector<std::string>{}) << own;
    }
    // The own turn's marks and flags come from the packet.
    PasaTurno(0, 5, 1, 0x0E);
    // The flags 0x0E set bits 1 to 3 and leave bits 0 and 4 clear, the reverse of 0x11. So the two
    // permissions, treachery and reserve, go off and the three other marks go on.
    EXPECT_EQ(Combat.TurnFighter, kLocalFighter);
    EXPECT_EQ(Combat.ActionPoints, 5);
    EXPECT_EQ(Combat.AttacksLeft, 1);
    EXPECT_EQ(Combat.TreacheryAllowed, 0);
    EXPECT_EQ(Combat.ReserveAllowed, 0);
    EXPECT_EQ(Combat.EscapeBlocked, 1);
    EXPECT_EQ(Combat.TurnFlag2, 1);
    EXPECT_EQ(Combat.WeaponsBlocked, 1);
}

TEST_F(FightTest, ATeamHoldsSixteenAndTheTurnPlanRunsAgain) {
    // Bo and Ana are on teams 1 and 0, which leaves team 2 empty: its records 32 to 47 fill in
    // order, and the seventeenth fighter gets -1.
    ASSERT_NO_FATAL_FAILURE(StartDuel());
    for (BYTE i = 0; i < 16; ++i) {
        FighterEntry e = Entry(static_cast<BYTE>(40 + i), 0x0C000000u + i, 2, 40, 1);
        const int index = AddEnemy(&e, 0);
        EXPECT_EQ(index, 32 + i);
    }
    FighterEntry extra = Entry(99, 0x0D000000u, 2, 40, 1);
    EXPECT_EQ(AddEnemy(&extra, 0), -1);
    EXPECT_EQ(AddEnemy(nullptr, 0), -1);
    // A plan of two blows: the first runs, its result readies the next, the last passes the turn.
    const int bo = Bo();
    Combat.ActionPoints = 4;
    Combat.AttacksLeft = 2;
    // Two bare-hand blows cost 2 of the 4 points. The turn that follows the plan is thus passed by
    // the plan itself and not because the points ran out.
    AddTurnAction(bo, 0, 1, -1);
    AddTurnAction(bo, 0, 1, -1);
    ResetTurnSelection();
    EXPECT_FALSE(CanRepeatTurn());  // a plan runs
    RunTurnAction();
    EXPECT_EQ(SentLines(), std::vector<std::string>{"131: 01 00 00 00 00 00 00 00 00 00 00 00"});
    RunTurnAction();  // not ready before its result
    EXPECT_EQ(SentWire.size(), 1u);
    AttackDonePacket a;
    a.attacker = 0;
    a.target = 1;
    // A dodged blow with Bo still at 40 hit points: the plan goes on after a miss as it does after
    // a hit.
    a.result = 8;
    a.newHitPoints = 40;
    a.equipmentSlot = 7;
    Attack(a);
    // The last blow and the pass go out in the same call, without waiting for that blow's result.
    RunTurnAction();
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"131: 01 00 00 00 00 00 00 00 00 00 00 00",
                                                     "131: 01 00 00 00 00 00 00 00 00 00 00 00", "133: "}));
    // Only when the last result is in does the plan count as finished and can be repeated.
    Attack(a);
    EXPECT_TRUE(CanRepeatTurn());
}

// ---- Theft, events from the queue ----

TEST_F(FightTest, TheTheftRequestAndTheEventsFromTheQueue) {
    // The id travels with its lowest byte first, so 0x0A0B0C0D is sent as 0d 0c 0b 0a. No fight is
    // needed for it.
    SendStealPlayer(0x0A0B0C0D);
    EXPECT_EQ(SentLines(), std::vector<std::string>{"161: 0d 0c 0b 0a"});
    EXPECT_NE(NewLog().find("Enviado STEALPLAYER"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(StartDuel());
    // An ATTACKDONE queued before the arena is up waits; the fight's end lets it run.
    Combat.CombatRunning = 0;
    // The blow would take Ana from 40 to 37, so her hit points tell whether the event has run.
    AttackDonePacket a;
    a.attacker = 1;
    a.target = 0;
    a.damage = 3;
    a.newHitPoints = 37;
    a.result = 1;
    a.equipmentSlot = 7;
    const std::vector<BYTE> b = Bytes(a);
    game_room::PostPacket(kSession, ServerGamePacket::ATTACKDONE, b);
    // Several rounds go by with the event still in the queue: it is held back, not lost, and not
    // applied early.
    for (int i = 0; i < 4; ++i) UpdatePlayerComs();
    EXPECT_EQ(plat::LoadU32(ClientCharacter + 56), 40u);
    EXPECT_EQ(ClientPlayerCom->count, 1u);
    // Either a running arena or a finished fight releases the queue. Without the second condition,
    // an event that came too late for the arena would block the ones behind it.
    Combat.FightOver = 1;
    for (int i = 0; i < 4; ++i) UpdatePlayerComs();
    EXPECT_EQ(ClientPlayerCom->count, 0u);
    EXPECT_EQ(plat::LoadU32(ClientCharacter + 56), 37u);
}

}  // namespace
