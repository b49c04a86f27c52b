// The hot-zone window: the list composed from the room's actors (activities
// and fights, the join lines of empty teams, the server's count bounded), the
// team chosen by a click, the join button by capacity, the join walk, the
// refresh from the network's update and the drawn window.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HotZoneWin.h"
#include "client/world/entity.h"
#include "game_room.h"
#include "window_events.h"

namespace {

constexpr DWORD kSession = 94;
// The players and mobs added by the tests take ids from 0x0A000002 up, so none collides with the
// client's own.
constexpr DWORD kOwnId = 0x0A000001;
constexpr WORD kZoneId = 301;

// Gives each test a connected room with the client's own actor in it. The helpers add actors and
// zones, and read back the window's state as entity and code pairs, so that a whole list compares
// in one step.
class HotZoneWinTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        game_room::Connect(kSession, kOwnId);
        ClientEntity = game_room::NewEntity();
        ClientPlayerCom = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
        // The mobs share this record and its name buffer; both are members, so they outlast every
        // mob a test adds.
        wolfInfo_.name = wolfName_;
    }
    void TearDown() override {
        // Windows close first because their lines point at entities and the open window refers to
        // its zone. The records go next, and the base fixture, set up first, is taken down last.
        CloseAllWins();
        RemoveAllActionZones();
        for (NetPlayerRecord* r : records_) delete r;
        FreeSocialLists();
        ClientNetPlayer = nullptr;
        ClientPlayerCom = nullptr;
        ClientEntity = nullptr;
        game_room::Clear();
        WindowSetTest::TearDown();
    }
    // A player of the room taking part in an activity (team in its status byte).
    PlayerCom* Player(DWORD id, const char* nick, WORD action, BYTE team) {
        // The fixture owns the record and deletes it in TearDown; a test may remove the actor
        // earlier, but not the record.
        records_.push_back(game_room::AddPlayer(kSession, id, nick, true));
        PlayerCom* a = GetPlayerCom(records_.back()->entity);
        a->player->nick = CopyString(nick);
        a->player->actionId = action;
        a->player->statusByte = team;
        return a;
    }
    PlayerCom* Mob(DWORD id, WORD action, BYTE team) {
        PlayerCom* a = game_room::AddMob(id);
        a->mob->info = &wolfInfo_;
        a->mob->actionId = action;
        a->mob->statusByte = team;
        return a;
    }
    // The id is fixed, so a test calling this in a loop removes the zone before the next round. A
    // second zone beside it needs another id, such as kZoneId + 1.
    ActionZone* Zone(BYTE kind, WORD involved) {
        ActionZone* z = AddActionZone(kZoneId);
        z->kind = kind;
        z->involved = involved;
        return z;
    }
    static std::vector<std::pair<ENTITY*, int>> Entries() {
        std::vector<std::pair<ENTITY*, int>> out;
        for (int i = 0; i < HotZoneWindow.count; ++i) out.push_back({HotZoneWindow.lines[i].entity, HotZoneWindow.lines[i].code});
        return out;
    }
    // Null while the window is closed, which lets a test assert that it really opened.
    static ListBox* List() {
        WindowRec* w = FindWin(kHotZoneWin);
        return w ? w->listBoxes : nullptr;
    }
    static WinControl* JoinButton() { return FindControlByType(FindWin(kHotZoneWin), 15); }

    char wolfName_[16] = "lobo gris";
    NPCInfo wolfInfo_{};
    std::vector<NetPlayerRecord*> records_;
};

// Actors of a fight are listed by team, not in the order they joined: Bo of team 1, Cy of team 0
// and a mob of team 2 give Cy, Bo, mob, while Dee of team 5 gets no line. In a multichat the
// involved count sets the number of lines.
TEST_F(HotZoneWinTest, TheListHoldsTheZonesActorsAndTheJoinLinesOfEmptyTeams) {
    struct Case {
        const char* what;
        BYTE kind;
        WORD involved;
        // The actors: nick (null a mob), their zone and team.
        struct Actor {
            const char* nick;
            WORD zone;
            BYTE team;
        };
        std::vector<Actor> actors;
        // In a fight an actor's code is its team, and a join line has 100 plus the team: with only
        // team 1 present, the line for team 0 is {-1, 100}.
        std::vector<std::pair<int, int>> entries;  // actor index (-1 none) and code
    } cases[] = {
        {"a multichat", HOST_MULTICHAT, 2, {{"Bo", kZoneId, 0}, {"Cy", 7, 0}, {"Dee", kZoneId, 0}},
         {{0, 0}, {2, 0}}},
        {"the server counts more than are here", HOST_MULTICHAT, 4, {{"Bo", kZoneId, 0}},
         {{0, 0}, {-1, 0}, {-1, 0}, {-1, 0}}},
        {"the server counts fewer than are here", HOST_MULTICHAT, 1, {{"Bo", kZoneId, 0}, {"Cy", kZoneId, 0}},
         {{0, 0}}},
        {"a fight with team 1 only", HOST_FIGHT, 2, {{"Bo", kZoneId, 1}, {nullptr, kZoneId, 1}},
         {{0, 1}, {1, 1}, {-1, 100}}},
        {"a fight with both teams and a fifth", HOST_FIGHT, 3,
         {{"Bo", kZoneId, 1}, {"Cy", kZoneId, 0}, {"Dee", kZoneId, 5}, {nullptr, kZoneId, 2}},
         {{1, 0}, {0, 1}, {3, 2}}},
        {"an empty fight", HOST_FIGHT, 0, {}, {{-1, 100}, {-1, 101}}},
    };
    // Runs on through all cases, because the records of earlier ones stay until TearDown and an id
    // must not come twice.
    DWORD nextId = 0x0A000010;
    for (const Case& c : cases) {
        std::vector<PlayerCom*> actors;
        for (const auto& a : c.actors)
            actors.push_back(a.nick ? Player(nextId++, a.nick, a.zone, a.team) : Mob(nextId++, a.zone, a.team));
        ActionZone* zone = Zone(c.kind, c.involved);
        OpenHotZoneWin(zone);
        ASSERT_NE(List(), nullptr) << c.what;
        std::vector<std::pair<ENTITY*, int>> expected;
        // Indexes become entity pointers here, while the case's actors still exist.
        for (const auto& [index, code] : c.entries) expected.push_back({index < 0 ? nullptr : actors[index]->entity, code});
        EXPECT_EQ(Entries(), expected) << c.what;
        EXPECT_EQ(List()->itemCount, expected.size()) << c.what;
        CloseAllWins();
        EXPECT_EQ(HotZoneWindow.lines, nullptr) << c.what << ": the lines go with the window";
        RemoveAllActionZones();
        // Each case uses the same zone id, so actors left behind would turn up in the next case's
        // list.
        for (PlayerCom* a : actors) {
            ENTITY* e = a->entity;
            RemovePlayerCom(a);
            (void)e;
        }
    }
}

TEST_F(HotZoneWinTest, TheServersCountIsBoundedAndTheWindowFollowsItsUpdates) {
    PlayerCom* bo = Player(0x0A000002, "Bo", kZoneId, 0);
    ActionZone* zone = Zone(HOST_MULTICHAT, 60000);
    OpenHotZoneWin(zone);
    // 60000 fits the WORD from the server but must not become the number of lines; Bo still comes
    // first, ahead of the lines without an actor.
    EXPECT_LE(HotZoneWindow.count, 255);
    EXPECT_EQ(HotZoneWindow.lines[0].entity, bo->entity);
    EXPECT_EQ(ActorStatusWorld.hotZoneWindowZone(), zone);
    // The list does not keep its earlier length: composing again with a count of 1 leaves Bo
    // alone.
    zone->involved = 1;
    ActorStatusWorld.composeHotZoneList(zone);
    EXPECT_EQ(Entries(), (std::vector<std::pair<ENTITY*, int>>{{bo->entity, 0}}));
    // Opening it again while it is open does nothing.
    ActionZone* other = AddActionZone(kZoneId + 1);
    OpenHotZoneWin(other);
    EXPECT_EQ(HotZoneWindowZone(), zone);
}

TEST_F(HotZoneWinTest, AClickChoosesTheTeamOfAFight) {
    PlayerCom* bo = Player(0x0A000002, "Bo", kZoneId, 2);
    ActionZone* zone = Zone(HOST_FIGHT, 1);
    OpenHotZoneWin(zone);
    ASSERT_EQ(HotZoneWindow.count, 3);  // Bo of team 2, the join lines of 0 and 1
    ListBoxItem* boLine = ListBoxItemAt(List(), 1);
    ListBoxItem* redLine = ListBoxItemAt(List(), 2);
    ListBoxItem* blueLine = ListBoxItemAt(List(), 3);
    WindowRec* w = FindWin(kHotZoneWin);
    // Sends the list event straight to the window's handler, so the test depends on no mouse
    // position or drawn frame.
    const auto click = [&](ListBoxItem* item) { GameWinEvent(w, nullptr, List(), item, kWinListItem, 7, 0, 0); };
    click(boLine);
    EXPECT_EQ(HotZoneWindow.team, 2);
    EXPECT_EQ(HotZoneWindow.red + HotZoneWindow.green + HotZoneWindow.blue, 0) << "team 2 leaves the colour as it was";
    click(redLine);
    EXPECT_EQ(HotZoneWindow.team, 0);
    EXPECT_EQ(HotZoneWindow.red, 152);
    click(blueLine);
    EXPECT_EQ(HotZoneWindow.team, 1);
    EXPECT_EQ(HotZoneWindow.blue, 152);
    // An actor that left the room changes nothing.
    RemovePlayerCom(bo);
    // The item is still there, as nothing has composed the list again. Bo was of team 2, so a team
    // still at 1 shows that the click was ignored.
    click(boLine);
    EXPECT_EQ(HotZoneWindow.team, 1);
}

TEST_F(HotZoneWinTest, TheJoinButtonShowsWhileThereIsRoom) {
    const struct {
        BYTE kind;
        WORD involved;
        int team;
        bool shown;
    } cases[] = {
        {HOST_AJEDREZ, 2, -1, false},  // a chess table of 2 is full
        {HOST_AJEDREZ, 1, -1, true},
        {HOST_POKER, 3, -1, true},
        {HOST_MULTICHAT, 40, -1, true},  // no limit
        {HOST_FIGHT, 3, -1, false},      // no team chosen yet
        {HOST_FIGHT, 3, 0, true},
        {HOST_FIGHT, 17, 0, false},
    };
    for (const auto& c : cases) {
        ActionZone* zone = Zone(c.kind, c.involved);
        OpenHotZoneWin(zone);
        // Set after opening, in place of a click; -1 stands for no choice. The frame that follows
        // is what updates the button.
        HotZoneWindow.team = c.team;
        // A known start for the pulse: one frame takes 152 down to 149 when a fight can be joined.
        HotZoneWindow.red = 152;
        Frame();
        ASSERT_NE(JoinButton(), nullptr);
        EXPECT_EQ(JoinButton()->hidden == 0, c.shown) << int(c.kind) << " " << c.involved << " " << c.team;
        if (c.kind == HOST_FIGHT && c.shown) {
            EXPECT_EQ(HotZoneWindow.red, 149) << "the chosen colour pulses";
        }
        CloseAllWins();
        RemoveAllActionZones();
    }
}

TEST_F(HotZoneWinTest, TheJoinButtonWalksToTheHostsFigure) {
    ActionZone* zone = Zone(HOST_MULTICHAT, 1);
    // The walk needs a figure to go to: the zone's first actor, whose entity becomes the target of
    // the queued action.
    zone->first = AddPlayerCom(game_room::NewEntity(), PLAYERCOM_ACTIONBOT, nullptr);
    zone->first->entity->position = {500, 0, 500};
    OpenHotZoneWin(zone);
    WindowRec* w = FindWin(kHotZoneWin);
    // The click is handled at once: the window closes, and the join waits as a queued command on
    // the client's entity.
    EXPECT_EQ(GameWinEvent(w, JoinButton(), nullptr, nullptr, kWinControl, 7, 0, 0), 1);
    EXPECT_EQ(FindWin(kHotZoneWin), nullptr);
    GameCom* queued = FindGameCom(ClientEntity, GC_EXEACTION);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(reinterpret_cast<ExeActionData*>(queued->data)->kind, ACTION_JOIN_HOST);
    EXPECT_EQ(reinterpret_cast<ExeActionData*>(queued->data)->target, zone->first->entity);
}

// A multichat of two, one of the client's clan, and a fight's join line.
TEST_F(HotZoneWinTest, TheWindowIsDrawn) {
    // The clan's name and member list are filled before the window opens, so that Bo can be drawn
    // as a clan member and Cyrano as an outsider.
    std::snprintf(ClanName, sizeof ClanName, "%s", "Los Grises");
    AddNickToList(ClanMembers, ClanMemberCount, 7, 0, "Bo", 1);
    Player(0x0A000002, "Bo", kZoneId, 0);
    Player(0x0A000003, "Cyrano", kZoneId, 0);
    Mob(0x0A000004, kZoneId, 0);
    // Three matches the two players and the mob, so the list has no line without an actor.
    ActionZone* zone = Zone(HOST_MULTICHAT, 3);
    OpenHotZoneWin(zone);
    WindowRec* w = FindWin(kHotZoneWin);
    ASSERT_NE(w, nullptr);
    // A flat background makes the checksum depend on this frame alone, not on what was in the back
    // buffer before.
    FillSurface(BackBlock->surface, Rgb16(60, 90, 60));
    Frame();
    if (const char* out = std::getenv("HOT_ZONE_BMP")) DumpBackBuffer(out);
    // Run with HOT_ZONE_BMP=<file> to look at the frame when this changes.
    EXPECT_EQ(ChecksumOf(BackBlock), 0x8e450a5bu);
    CloseAllWins();
    RemoveAllActionZones();
    // A fight of one in team 1, the blue team chosen: the red team's join line.
    Player(0x0A000005, "Dee", kZoneId + 1, 1);
    // The actors of the multichat are still in the room; a zone with another id keeps them out of
    // the fight's list.
    ActionZone* fight = AddActionZone(kZoneId + 1);
    fight->kind = HOST_FIGHT;
    fight->involved = 1;
    OpenHotZoneWin(fight);
    // Team and colour are set together, as a click on the blue line would leave them.
    HotZoneWindow.team = 1;
    HotZoneWindow.blue = 152;
    // Filled again, or pixels of the first window could remain around the second and change its
    // checksum.
    FillSurface(BackBlock->surface, Rgb16(60, 90, 60));
    Frame();
    if (const char* out = std::getenv("HOT_ZONE_FIGHT_BMP")) DumpBackBuffer(out);
    EXPECT_EQ(ChecksumOf(BackBlock), 0x899ee31du);
}

}  // namespace
