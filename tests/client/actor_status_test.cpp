// Player and mob statuses, the action zones they make and the hot zones'
// figures; mob aggression on a test clock with the packets it sends; the 3D
// object view's rectangle. Statuses are fed as the message procedure hands
// them over, including malformed and out-of-range values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/services/kernelvornhal.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/ChatWindow.h"
#include "client/world/entity.h"
#include "game_room.h"
#include "hex_bytes.h"
#include "window_events.h"

namespace {

using Sent = SentHex;
// A reference, so clearing Wire empties the very list in which CatchHex leaves the packets.
std::vector<Sent>& Wire = SentWire;
// Filled by the recording hooks in call order. Tests compare the whole list, so an extra call
// fails them as much as a missing one.
std::vector<std::string> Calls;
std::vector<int> Events;
// The clock the code under test reads. It starts well above 0 because a catchTime of 0 stands for
// no time noted.
DWORD Tick = 100000;
int Level = 1, TimedAction = 0;
bool Sees = false, InArena = false;
bool Reaches = false;  // the player within the reach of the mob's sight

// The numbers go in as doubles and %g prints whole ones without decimals, so the index 0 at 100,
// 50 reads "figure 0 at 100 50". Arguments the format does not use are ignored.
std::string Fmt(const char* f, double a, double b = 0, double c = 0) {
    char text[128];
    std::snprintf(text, sizeof text, f, a, b, c);
    return text;
}

// Starts from the default hooks and replaces those that would need models, a loaded room or the
// game's event handler. A hook not named here keeps its default behaviour.
ActorStatusHooks RecordingStatusWorld() {
    ActorStatusHooks w = DefaultActorStatusWorld();
    w.notifyGame = [](int event) { Events.push_back(event); };
    w.cloneActionBot = [](int index, const VECTOR& p) {
        Calls.push_back(Fmt("figure %g at %g %g", index, p.x, p.z));
        // The zone code goes on to use the figure's entity, its position and heading included, so
        // a real one has to be returned and placed.
        ENTITY* e = game_room::NewEntity();
        e->position = p;
        return e;
    };
    // Puts the second figure straight along x at the stop distance, which lets the tests work out
    // its place by one addition.
    w.secondFigurePlace = [](ENTITY* first, float stop) {
        return VECTOR{first->position.x + stop, first->position.y, first->position.z};
    };
    w.showModel = [](ENTITY*, bool, float) {};
    w.layCorpse = [](PlayerCom* a) { Calls.push_back(Fmt("lay corpse %g", a->mob->serverId)); };
    w.roomLoading = [] { return false; };
    return w;
}

// Only the status, the action id and the surname matter to these tests; the other fields stay 0.
// The surname is passed as a pointer, so its text must live until the packet has been handled.
PlayerStatusPacket Block(BYTE status, WORD actionId, const char* surname = "") {
    return {0, 0, status, 0, actionId, 0, 0, surname};
}
// The last two arguments are what a corpse leaves: they end up in the mob's lootUniqueId and
// lootSupplyId.
BotStatusPacket BotBlock(BYTE status, WORD actionId, DWORD unique = 0, WORD supply = 0) {
    return {0, 0, status, actionId, 0, 0, unique, supply};
}


// Gives each test an own player, a fresh chat window and hooks that read this file's globals. The
// hooks and globals outlive a test, so SetUp resets them all and TearDown puts the defaults back.
class ActorStatusTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        OpenChatWin();
        Wire.clear();
        Calls.clear();
        Events.clear();
        Tick = 100000;
        Level = 1;
        TimedAction = 0;
        Sees = InArena = Reaches = false;
        savedReach_ = PickupReach;
        PickupReach = 100.0f;  // the reach of the pick-up template, Long
        GamePacketSinkHook = CatchHex;
        GameComWorld = DefaultGameComWorld();
        // The hooks capture nothing and look at the globals on every call, so a test changes the
        // world in mid-course by assigning Tick, Sees, Level and the like.
        GameComWorld.tick = [] { return Tick; };
        GameComWorld.inCombatWorld = [](const ENTITY*) { return InArena; };
        GameComWorld.inFight = [] { return false; };
        ActorStatusWorld = RecordingStatusWorld();
        MobAggressionWorld = DefaultMobAggressionWorld();
        MobAggressionWorld.headSees = [](ENTITY*, const VECTOR&, float) { return Sees; };
        MobAggressionWorld.headReaches = [](ENTITY*, const VECTOR&, float) { return Reaches; };
        MobAggressionWorld.clientLevel = [] { return Level; };
        MobAggressionWorld.timedActionKind = [] { return TimedAction; };
        ClientEntity = game_room::NewEntity();
        own_ = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
        // Mobs take notice only of an available player; with 0 here the aggression tests would see
        // no reaction at all.
        own_->available = 1;
        ClientPlayerCom = own_;
    }
    // The zones go first, while the entities of their figures still exist. The NPC informations
    // are deleted only after the room is cleared, because the mobs in it point to them.
    void TearDown() override {
        RemoveAllActionZones();
        game_room::Clear();
        for (NPCInfo* i : infos_) delete i;
        GameComWorld = DefaultGameComWorld();
        ActorStatusWorld = DefaultActorStatusWorld();
        MobAggressionWorld = DefaultMobAggressionWorld();
        GamePacketSinkHook = nullptr;
        PickupReach = savedReach_;
        WindowSetTest::TearDown();
    }

    // The nick is a malloc'ed copy with room for its closing NUL, so the actor does not depend on
    // the caller's text.
    PlayerCom* Player(const char* nick, float x = 0, float z = 0) {
        PlayerCom* a = AddPlayerCom(game_room::NewEntity(), PLAYERCOM_PLAYER, nullptr);
        a->player->nick = static_cast<char*>(std::malloc(std::strlen(nick) + 1));
        std::strcpy(a->player->nick, nick);
        a->entity->position = {x, 0, z};
        a->available = 1;
        return a;
    }
    // The information belongs to infos_, and the mob only points to it. The level is cut to a WORD
    // and the aggression kind to a BYTE. All mobs carry the same lower-case name, which the chat
    // is expected to show with a capital.
    PlayerCom* Mob(DWORD id, int level, int aggression, float x = 0, float z = 0) {
        PlayerCom* m = game_room::AddMob(id);
        infos_.push_back(new NPCInfo);
        infos_.back()->name = const_cast<char*>("lobo gris");
        infos_.back()->level = static_cast<WORD>(level);
        infos_.back()->aggression = static_cast<BYTE>(aggression);
        m->mob->info = infos_.back();
        m->entity->position = {x, 0, z};
        return m;
    }
    // Returns the lines added since the previous call by skipping the first seen_ items. Calling
    // it and dropping the result marks everything so far as read, which tests do just before the
    // step they want to look at.
    std::vector<std::string> NewChatLines() {
        std::vector<std::string> lines;
        int index = 0;
        for (ListBoxItem* item = FindWin(2)->listBoxes->items; item; item = item->next, ++index)
            if (index >= seen_) lines.emplace_back(reinterpret_cast<const char*>(item->data));
        seen_ = index;
        return lines;
    }
    // Tells only that a command of this type is queued for the entity, not that the fade has run.
    // A test that expects a second fade has to clean the stack first or it may find the old one.
    static bool Faded(const PlayerCom* a, WORD type) { return FindGameCom(a->entity, type) != nullptr; }

    PlayerCom* own_ = nullptr;
    float savedReach_ = 0;
    std::vector<NPCInfo*> infos_;
    int seen_ = 0;
};

TEST_F(ActorStatusTest, StatusTextsAndHostStatuses) {
    struct Case {
        // The hosts here are 2, 6, 16 and 20, and being even is not enough: 22 and 24 are no
        // hosts. Values without a text of their own, negative ones included, fall back to
        // ICON_DESIRE.
        int status;
        std::string text;
        bool host;
    } cases[] = {
        {0, "<EXIT>", false},          {1, "JOIN_AJEDREZ", false},     {3, "JOIN_DAMAS", false},
        {15, "JOIN_FIGHT", false},     {19, "JOIN_MULTIBET", false},   {2, GetText(81), true},
        {6, GetText(79), true},        {16, GetText(87), true},        {20, GetText(89), true},
        {21, "ICON_DESIRE", false},    {23, "<OCUPADO>", false},       {24, "#f<CORPSE>", false},
        {25, "ICON_DESIRE", false},    {127, "ICON_DESIRE", false},    {-1, "ICON_DESIRE", false},
        {22, "ICON_DESIRE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(GetJoinIconText(c.status), c.text);
        EXPECT_EQ(IsHostStatus(c.status), c.host);
    }
}

// A host at a position with a status: the zone it makes, the two figures'
// templates and places, and how the figures pose.
TEST_F(ActorStatusTest, HotZonesByPositionAndStatus) {
    // The second figure's template is the first's plus one. Its distance is the pick-up reach, 100
    // in this fixture, except for the games, which use 140: status 2 at x 30 puts it at 170.
    struct Case {
        BYTE status;
        float x, z;
        int first, second;   // templates: 0 chat, 2 fight, 4 market, 6 game
        float secondX;       // the second figure stands at the stop distance from the first
        int pose;            // entity Status of a figure (-1: an animation)
    } cases[] = {
        {10, 100, 50, 0, 1, 100 + PickupReach, ACTION_MULTICHAT},
        {12, -40, 0, 0, 1, -40 + PickupReach, ACTION_MULTICHAT},
        {18, 0, 0, 0, 1, PickupReach, ACTION_MULTICHAT},
        {16, 10, 20, 2, 3, 10 + PickupReach, -1},
        {14, 5, 5, 4, 5, 5 + PickupReach, COMERCIO},
        {20, 7, 0, 4, 5, 7 + PickupReach, COMERCIO},
        {2, 30, 30, 6, 7, 30 + 140, -1},
        {8, 0, 0, 6, 7, 140, -1},
    };
    WORD actionId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Calls.clear();
        PlayerCom* host = Player("Host", c.x, c.z);
        PlayerCom* guest = Player("Guest", 500, 500);
        // A new id for each case, so that a zone left by a failed case cannot be taken for this
        // one.
        ++actionId;
        ChangePlayerStatus(host, Block(c.status, actionId));
        ActionZone* zone = FindActionZone(actionId);
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->kind, c.status);
        EXPECT_EQ(zone->involved, 1);
        ASSERT_NE(zone->first, nullptr);
        EXPECT_EQ(zone->second, nullptr);
        EXPECT_EQ(GetHotZoneHost(zone), host);
        EXPECT_TRUE(Faded(host, GC_DISABLE));
        EXPECT_EQ(zone->first->kind, PLAYERCOM_ACTIONBOT);
        EXPECT_EQ(zone->first->bot->zone, zone);
        if (c.pose >= 0) {
            EXPECT_EQ(zone->first->entity->Status, c.pose);
        }
        // A guest joins with the status just below the host's, for instance 9 for a chat hosted
        // with 10. The second figure is made only now, when there is someone to show.
        ChangePlayerStatus(guest, Block(static_cast<BYTE>(c.status - 1), actionId));
        EXPECT_EQ(zone->involved, 2);
        ASSERT_NE(zone->second, nullptr);
        EXPECT_EQ(zone->first->bot->partner, zone->second);
        EXPECT_EQ(zone->second->bot->partner, zone->first);
        EXPECT_FALSE(guest->available);
        // Both calls are compared together, so this also proves that each figure is made once. For
        // status 16 at 10, 20 the list is "figure 2 at 10 20" and "figure 3 at 110 20".
        EXPECT_EQ(Calls, (std::vector<std::string>{Fmt("figure %g at %g %g", c.first, c.x, c.z),
                                                    Fmt("figure %g at %g %g", c.second, c.secondX, c.z)}));
        // The figures face each other.
        EXPECT_NEAR(std::fabs(zone->first->entity->heading - zone->second->entity->heading), 3.14159f, 1e-3);
        // The host going back to 0 ends the zone although the guest is still in it.
        ChangePlayerStatus(host, Block(0, actionId));
        EXPECT_EQ(FindActionZone(actionId), nullptr);
    }
    EXPECT_EQ(ActionZoneCount, 0);
}

// When the own player hosts, the joiner's position is used instead of the stop distance: the usual
// rule would give 10 + 140 = 150 for x and 10 for z, not 60 and -20.
TEST_F(ActorStatusTest, TheOwnHostsSecondFigureStandsWhereTheJoinerStood) {
    own_->entity->position = {10, 0, 10};
    ChangePlayerStatus(own_, Block(2, 7));
    EXPECT_EQ(Events, std::vector<int>{5006});
    PlayerCom* guest = Player("Guest", 60, -20);
    ChangePlayerStatus(guest, Block(1, 7));
    ActionZone* zone = FindActionZone(7);
    ASSERT_TRUE(zone && zone->second);
    EXPECT_EQ(zone->second->entity->position.x, 60);
    EXPECT_EQ(zone->second->entity->position.z, -20);
}

TEST_F(ActorStatusTest, MiniGameEventsOfTheOwnPlayer) {
    struct Case {
        BYTE status;
        bool join;
        int event;
    } cases[] = {{2, false, 5006}, {4, false, 5005}, {6, false, 5008}, {8, false, 5007},
                 {1, true, 5009},  {3, true, 5009},  {5, true, 5010},  {7, true, 5010}, {10, false, 0}};
    WORD id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Events.clear();
        ++id;
        // A join needs a zone, so another player first hosts with the status one above: 2 for the
        // join status 1. The events are cleared again afterwards so that only the own player's
        // change is checked.
        if (c.join) ChangePlayerStatus(Player("Host"), Block(static_cast<BYTE>(c.status + 1), id));
        Events.clear();
        ChangePlayerStatus(own_, Block(c.status, id));
        EXPECT_EQ(Events, c.event ? std::vector<int>{c.event} : std::vector<int>{});
        // Back to 0 so that the next status starts from a free player and not from inside the last
        // zone. The other hosts keep theirs, which is why each case takes a new id.
        ChangePlayerStatus(own_, Block(0, id));
    }
}

TEST_F(ActorStatusTest, AHostLeavingDestroysTheZoneAndTheMembersFadeIn) {
    PlayerCom* host = Player("Host");
    PlayerCom* a = Player("A");
    PlayerCom* b = Player("B");
    ChangePlayerStatus(host, Block(10, 3));
    ChangePlayerStatus(a, Block(9, 3));
    ChangePlayerStatus(b, Block(9, 3));
    // The host counts as well: one host and two members make 3.
    ASSERT_EQ(FindActionZone(3)->involved, 3);
    // A member leaving only lowers the count.
    ChangePlayerStatus(b, Block(0, 3));
    EXPECT_EQ(FindActionZone(3)->involved, 2);
    EXPECT_TRUE(Faded(b, GC_ENABLE));
    // Drops the commands queued for this member so far, so the fade in found below can only come
    // from the host's leaving.
    CleanGameComsStack(a);
    ChangePlayerStatus(host, Block(0, 3));
    EXPECT_EQ(FindActionZone(3), nullptr);
    EXPECT_TRUE(Faded(a, GC_ENABLE));
    // The member sent no status of its own; the end of the zone has to reset both fields, or it
    // would still point at an action that is gone.
    EXPECT_EQ(a->player->actionId, 0);
    EXPECT_EQ(a->player->status, 0);
}

TEST_F(ActorStatusTest, FightHostBecomingAFighterKeepsTheCountAndAnnouncesTheFight) {
    PlayerCom* host = Player("Host");
    PlayerCom* mob = Mob(44, 5, 4);
    ChangePlayerStatus(host, Block(16, 9));
    NewChatLines();
    ChangeBotStatus(mob, BotBlock(15, 9));
    ActionZone* zone = FindActionZone(9);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->involved, 2);
    EXPECT_EQ(NewChatLines().size(), 1u);  // one of the fight announcements, channel 4
    EXPECT_EQ(zone->composition, 2);       // players... then aggressive mobs override
    // From 16 to 15 under the same action id the host turns into a fighter. The zone must survive
    // although its host status is gone, and the host, counted already, must not be added a second
    // time.
    ChangePlayerStatus(host, Block(15, 9));
    EXPECT_EQ(zone->involved, 2);
    EXPECT_EQ(FindActionZone(9), zone);
}

TEST_F(ActorStatusTest, FightCompositionFromItsMembers) {
    struct Case {
        // Mobs outweigh the player: a player alone gives 4, but with a mob of kind 2 the result is
        // 1. Kinds 0 and 5 together give 3, and a zone without members gives 0.
        std::vector<int> mobKinds;
        bool player;
        BYTE composition;
    } cases[] = {
        {{}, true, 4}, {{1}, false, 1}, {{4}, false, 2}, {{0, 5}, false, 3}, {{2}, true, 1}, {{}, false, 0},
    };
    WORD id = 200;
    DWORD mobId = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        ++id;
        PlayerCom* host = Player("Host");
        ChangePlayerStatus(host, Block(16, id));
        // Takes the host out of the count without a status change, which would destroy the zone
        // this case is about.
        if (!c.player) host->player->actionId = 0;  // only mobs take part
        for (int kind : c.mobKinds) ChangeBotStatus(Mob(mobId++, 1, kind), BotBlock(15, id));
        ActionZone* zone = FindActionZone(id);
        ASSERT_NE(zone, nullptr);
        // The field was changed behind the zone's back, so the composition has to be worked out
        // again here.
        UpdatingHotZone(zone, nullptr);
        EXPECT_EQ(zone->composition, c.composition);
        // A host whose action id was set to 0 can no longer close the zone by its status, so it is
        // destroyed directly.
        DestroyHotZone(zone);
    }
}

TEST_F(ActorStatusTest, LinkDownShowsItsTextOnceAndIconsFollowTheStatus) {
    PlayerCom* p = Player("Bea");
    NewChatLines();
    // The top bit marks the link as down and the low seven bits still carry the status. The text
    // belongs to the link going down: repeating the block, or changing the status under the bit,
    // adds no line.
    ChangePlayerStatus(p, Block(0x80 | 23, 0));
    const std::vector<std::string> first = NewChatLines();
    ASSERT_EQ(first.size(), 1u);
    ChangePlayerStatus(p, Block(0x80 | 23, 0));
    EXPECT_TRUE(NewChatLines().empty());
    ChangePlayerStatus(p, Block(0x80, 0));
    EXPECT_EQ(p->entity->StatusIcon, 7);
    EXPECT_TRUE(NewChatLines().empty());

    // A member whose link goes down and who is told its status again is counted once.
    ChangePlayerStatus(Player("Host"), Block(10, 40));
    PlayerCom* member = Player("Cid");
    ChangePlayerStatus(member, Block(9, 40));
    ChangePlayerStatus(member, Block(0x80 | 9, 40));
    ChangePlayerStatus(member, Block(0x80 | 9, 40));
    EXPECT_EQ(FindActionZone(40)->involved, 2);
    NewChatLines();

    struct Case {
        BYTE status;
        int icon;
        bool available;
    } cases[] = {
        {26, 0, true}, {29, 3, true}, {33, 7, true}, {34, 0, true}, {127, 0, true},
        {21, 0, true}, {22, 0, true}, {24, 0, true}, {0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Icon and availability start with values that no case expects, so a status that leaves
        // them alone fails.
        p->entity->StatusIcon = 5;
        p->available = 0;
        ChangePlayerStatus(p, Block(c.status, 0));
        EXPECT_EQ(p->entity->StatusIcon, c.icon);
        EXPECT_EQ(p->available, c.available);
    }
}

TEST_F(ActorStatusTest, HiddenPlayersFadeOutAndBackWithText976) {
    PlayerCom* p = Player("eva");
    ChangePlayerStatus(p, Block(25, 0));
    EXPECT_TRUE(Faded(p, GC_DISABLE));
    NewChatLines();
    // Removes the fade out, so that the check after the next status sees only what that status
    // queued.
    CleanGameComsStack(p);
    ChangePlayerStatus(p, Block(0, 0));
    EXPECT_TRUE(Faded(p, GC_ENABLE));
    char line[256];
    // The nick is "eva"; the line is expected with its first letter raised.
    std::snprintf(line, sizeof line, GetFormat(976, "%s"), "Eva");
    EXPECT_EQ(NewChatLines(), std::vector<std::string>{Ch0(line)});
}

// An action bot made with its zone's data is labelled with the zone's
// activity and count when it is the zone's first figure, and not otherwise;
// the hot zones make their figures that way.
TEST_F(ActorStatusTest, AnActionBotIsLabelledOnlyAsItsZonesFirstFigure) {
    // The zone is built by hand and its first figure is never set here, so AddPlayerCom itself has
    // to tell the first bot of a zone from a later one.
    ActionZone* zone = AddActionZone(9);
    ASSERT_NE(zone, nullptr);
    zone->kind = HOST_MULTICHAT;
    zone->involved = 2;
    // The data is allocated for each bot and handed over to AddPlayerCom; the test keeps no
    // pointer to it and does not free it.
    const auto bot = [&](ActionZone* z) {
        auto* data = new ActionBotData;
        data->actionId = 9;
        data->zone = z;
        return AddPlayerCom(game_room::NewEntity(), PLAYERCOM_ACTIONBOT, data);
    };
    PlayerCom* loose = bot(nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->label, nullptr) << "no zone, no label";
    RemovePlayerCom(loose);
    PlayerCom* first = bot(zone);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->label, nullptr) << "the first figure";
    PlayerCom* second = bot(zone);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->label, nullptr) << "a figure of the same activity exists";

    // A hot zone's figures: the first labelled, the second not.
    PlayerCom* host = Player("Ana");
    ChangePlayerStatus(host, Block(HOST_MULTICHAT, 33));
    ActionZone* hot = FindActionZone(33);
    ASSERT_NE(hot, nullptr);
    ASSERT_NE(hot->first, nullptr);
    EXPECT_EQ(hot->first->bot->zone, hot);
    EXPECT_EQ(hot->first->bot->actionId, 33);
    EXPECT_NE(hot->first->label, nullptr);
}

TEST_F(ActorStatusTest, MobStatusesCorpsesAndBreathing) {
    PlayerCom* mob = Mob(77, 3, 2);
    // Status 24 makes the mob a corpse, and the two last values are what can be looted from it.
    ChangeBotStatus(mob, BotBlock(24, 0, 0xdeadbeef, 4321));
    EXPECT_EQ(mob->mob->corpse, 1);
    EXPECT_EQ(mob->mob->lootUniqueId, 0xdeadbeefu);
    EXPECT_EQ(mob->mob->lootSupplyId, 4321);
    EXPECT_EQ(Calls, std::vector<std::string>{"lay corpse 77"});
    EXPECT_TRUE(Faded(mob, GC_ENABLE));
    // Its death is held behind the fade: no effects of its own.
    const GameCom* dying = FindGameCom(mob->entity, GC_KEEPDEAD);
    ASSERT_NE(dying, nullptr);
    // The commands form a queue, so the death waits until the fade in before it is done. The -1
    // and 0 values below mean that it brings no effect, sound or marker.
    EXPECT_EQ(dying->prev->type, GC_ENABLE);
    const KeepDeadData* d = reinterpret_cast<const KeepDeadData*>(dying->data);
    EXPECT_EQ(d->effect, -1);
    EXPECT_EQ(d->soundSet, -1);
    EXPECT_EQ(d->markerValue, 0u);
    EXPECT_EQ(d->markerKind, -1);

    // In the combat arena a corpse is not laid down.
    PlayerCom* arena = Mob(78, 3, 2);
    InArena = true;
    Calls.clear();
    ChangeBotStatus(arena, BotBlock(24, 0, 1, 1));
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(arena->mob->corpse, 1);
    EXPECT_EQ(FindGameCom(arena->entity, GC_KEEPDEAD), nullptr) << "the fight holds its own deaths";
    InArena = false;

    // Status 0 notes the current time, from which the mob's breathing pause is measured; until it
    // has passed the mob takes notice of nobody.
    ChangeBotStatus(mob, BotBlock(0, 0));
    EXPECT_EQ(mob->mob->catchTime, Tick);

    // A mob actor without its data is refused.
    PlayerCom* bare = AddPlayerCom(game_room::NewEntity(), PLAYERCOM_VENDOR, nullptr);
    ChangeBotStatus(bare, BotBlock(16, 5));
    EXPECT_EQ(FindActionZone(5), nullptr);
    ChangeBotStatus(nullptr, BotBlock(16, 5));
}

// Malformed and out-of-range status blocks in any order: joins without a
// zone, second hosts, action ids 0 and 0xffff, statuses past 127, long
// surnames. Nothing is read past, zones stay consistent with their hosts.
TEST_F(ActorStatusTest, MalformedStatusSequencesKeepTheZonesConsistent) {
    PlayerCom* p = Player("P");
    PlayerCom* q = Player("Q");
    PlayerCom* m = Mob(5, 1, 5);
    struct Step {
        PlayerCom** who;
        BYTE status;
        WORD actionId;
    };
    PlayerCom* pp = p;
    PlayerCom* qq = q;
    PlayerCom* mm = m;
    // The order matters, since each step starts from what the earlier ones left: two hosts meet on
    // 0xffff, a host changes from 2 to 4 on id 9, and a mob dies there after the zone has closed.
    const Step steps[] = {
        {&pp, 9, 1},      {&pp, 10, 0xffff}, {&qq, 10, 0xffff}, {&qq, 9, 0xffff}, {&mm, 16, 0xffff}, {&mm, 15, 2},
        {&pp, 255, 3},    {&qq, 0x7f, 3},    {&pp, 0, 0xffff},  {&qq, 0, 0},      {&mm, 0, 0},       {&pp, 16, 0},
        {&qq, 15, 0},     {&mm, 15, 0},      {&mm, 200, 7},     {&pp, 0, 0},      {&pp, 2, 9},       {&pp, 4, 9},
        {&qq, 3, 9},      {&qq, 0, 9},       {&pp, 0, 9},       {&mm, 24, 9},     {&mm, 0, 9},       {&qq, 0x80 | 16, 4},
    };
    for (const Step& s : steps) {
        PlayerCom* a = *s.who;
        if (a->mob) ChangeBotStatus(a, BotBlock(s.status, s.actionId, 1, 1));
        else ChangePlayerStatus(a, Block(s.status, s.actionId, "a surname much longer than fifteen"));
        // Checked after every step, not just at the end, so a failure points at the step that
        // broke the list. The length found by walking must equal ActionZoneCount, a first figure
        // must point back at its zone, and three actors can never count for more than 3.
        WORD zones = 0;
        for (ActionZone* z = ActionZoneList; z; z = z->next, ++zones) {
            EXPECT_TRUE(!z->first || z->first->bot->zone == z);
            EXPECT_LE(z->involved, 3);
        }
        EXPECT_EQ(zones, ActionZoneCount);
    }
    // Cut to 15 characters, of which the last is the blank after "much", leaving one byte for the
    // closing NUL.
    EXPECT_STREQ(q->player->surname, "a surname much ");
    RemoveAllActionZones();
    EXPECT_EQ(ActionZoneList, nullptr);
    EXPECT_EQ(ActionZoneCount, 0);
}

TEST_F(ActorStatusTest, RestoreHotZonesRebuildsTheHostsZones) {
    PlayerCom* host = Player("Host");
    PlayerCom* guest = Player("Guest");
    PlayerCom* away = Player("Away");
    // The fields are written directly, as if the statuses were known before any zone was made.
    // RestoreHotZones has to build the zone from the host and then add the guest, and a player
    // with only the link bit gets its icon and no zone.
    host->player->status = 12;
    host->player->actionId = 30;
    guest->player->status = 11;
    guest->player->actionId = 30;
    away->player->status = 0x80;
    RestoreHotZones();
    ActionZone* zone = FindActionZone(30);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->involved, 2);
    EXPECT_TRUE(zone->first && zone->second);
    EXPECT_EQ(away->entity->StatusIcon, 7);
    EXPECT_EQ(ActionZoneCount, 1);
}

// ---- Mob aggression ----

TEST_F(ActorStatusTest, AMobInSightNoticesPlayersUpToFiveLevelsAbove) {
    struct Case {
        int playerLevel, mobLevel;
        // The limit is the mob's level plus five, itself included: 15 against 10 is noticed and 16
        // is not. A mob of level 0 already ignores a player of level 6.
        bool noticed;
    } cases[] = {{15, 10, true}, {16, 10, false}, {1, 10, true}, {10, 10, true}, {6, 0, false}};
    DWORD id = 0x01020304;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playerLevel);
        Wire.clear();
        Level = c.playerLevel;
        Sees = true;
        PlayerCom* mob = Mob(id++, c.mobLevel, 2, 30, 0);
        UpdateMobAggression(mob);
        EXPECT_EQ(mob->mob->aggro, c.noticed);
        EXPECT_EQ(Wire.size(), c.noticed ? 1u : 0u);
        EXPECT_EQ(IsMobAggressiveToClient(c.mobLevel), c.noticed);
    }
}

TEST_F(ActorStatusTest, AMobLeavesAloneAPlayerWearingItsPacifyingObject) {
    NPCType type;
    type.info.name = const_cast<char*>("lobo gris");
    type.info.level = 10;
    type.info.aggression = 2;
    type.pacifyingObject = 1234;
    // The type table points at a local variable, so it has to be emptied before the test returns.
    NPCTypes = &type;
    NPCTypeCount = 1;
    Sees = true;
    struct Case {
        const char* what;
        std::size_t slot;  // the worn-object slot's offset in the record, 0 none
        bool noticed;
    } cases[] = {{"wears nothing", 0, true}, {"on the head", 120, false}, {"at the waist", 180, false}};
    DWORD id = 0x0a000000;
    for (const Case& c : cases) {
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        if (c.slot) {
            // The record holds the object's number with the low byte first: 1234 is 0x04D2, so D2
            // goes into the slot and 04 into the byte after it.
            ClientCharacter[c.slot] = 1234 & 0xff;
            ClientCharacter[c.slot + 1] = 1234 >> 8;
        }
        PlayerCom* mob = Mob(id++, 10, 2, 30, 0);
        // The type is found by the address of its information. The mob made after the loop has the
        // same name and level in an information of its own, and gets 0.
        mob->mob->info = &type.info;
        EXPECT_EQ(MobPacifyingObject(mob), 1234) << c.what;
        UpdateMobAggression(mob);
        EXPECT_EQ(mob->mob->aggro != 0, c.noticed) << c.what;
    }
    PlayerCom* other = Mob(id++, 10, 2, 30, 0);
    EXPECT_EQ(MobPacifyingObject(other), 0) << "an NPC information of no type";
    NPCTypes = nullptr;
    NPCTypeCount = 0;
    std::memset(ClientCharacter, 0, sizeof ClientCharacter);
    type.info.name = nullptr;  // not the type's to free
}

// The view cone shows for a mob of aggression kind 2 or 5 that may take
// notice of the player by level and has not yet.
TEST_F(ActorStatusTest, AViewConeShowsForAWatchfulMobThatHasNotNoticedThePlayer) {
    struct Case {
        const char* what;
        int kind, mobLevel, playerLevel;
        BYTE aggro, corpse;
        // A level difference of five still shows the cone (15 against 10) and six does not, the
        // same limit as for taking notice.
        bool watching;
    } cases[] = {
        {"kind 2", 2, 10, 10, 0, 0, true},
        {"kind 5", 5, 10, 15, 0, 0, true},
        {"kind 0", 0, 10, 10, 0, 0, false},
        {"kind 1", 1, 10, 10, 0, 0, false},
        {"kind 3", 3, 10, 10, 0, 0, false},
        {"kind 4", 4, 10, 10, 0, 0, false},
        {"more than five levels below the player", 5, 10, 16, 0, 0, false},
        {"it has noticed the player", 2, 10, 10, 1, 0, false},
        {"a corpse", 5, 10, 10, 0, 1, false},
    };
    DWORD id = 0x0b000000;
    for (const Case& c : cases) {
        Level = c.playerLevel;
        PlayerCom* mob = Mob(id++, c.mobLevel, c.kind, 30, 0);
        mob->mob->aggro = c.aggro;
        mob->mob->corpse = c.corpse;
        EXPECT_EQ(IsPlayerComWatchingMob(mob), c.watching) << c.what;
    }
    PlayerCom* unknown = Mob(id++, 10, 2, 30, 0);
    // The information is looked at for kind and level, so a mob without one has to be turned down
    // before that.
    unknown->mob->info = nullptr;
    EXPECT_FALSE(IsPlayerComWatchingMob(unknown)) << "no NPC information";
    EXPECT_FALSE(IsPlayerComWatchingMob(own_)) << "a player";
    EXPECT_FALSE(IsPlayerComWatchingMob(nullptr));
}

TEST_F(ActorStatusTest, AVendorMarkedSoCastsNoSkeletonShadow) {
    PlayerCom* vendor = AddPlayerCom(game_room::NewEntity(), PLAYERCOM_VENDOR, nullptr);
    ASSERT_NE(vendor, nullptr);
    EXPECT_FALSE(PlayerComHidesShadow(vendor));
    vendor->vendor->noShadow = 1;
    EXPECT_TRUE(PlayerComHidesShadow(vendor));
    EXPECT_FALSE(PlayerComHidesShadow(own_)) << "players always cast theirs";
    EXPECT_FALSE(PlayerComHidesShadow(nullptr));
}

TEST_F(ActorStatusTest, NoticeSendsPacket146OnceAndWarnsWithText898) {
    PlayerCom* mob = Mob(0x01020304, 10, 2, 30, 0);
    Sees = true;
    NewChatLines();
    UpdateMobAggression(mob);
    // The flag set by the first update holds back both the packet and the chat line, so a second
    // frame in sight adds nothing.
    UpdateMobAggression(mob);
    ASSERT_EQ(Wire.size(), 1u);
    EXPECT_EQ(Wire[0].type, 146);
    // The mob's id alone, low byte first: 0x01020304 becomes 04 03 02 01.
    EXPECT_EQ(Wire[0].hex, "04 03 02 01 ");
    char line[256];
    std::snprintf(line, sizeof line, GetFormat(898, "%s"), "Lobo gris");
    EXPECT_EQ(NewChatLines(), std::vector<std::string>{Ch0(line)});
    // Out of sight but within reach the flag stays; beyond reach it clears and a new sighting sends again.
    Sees = false;
    UpdateMobAggression(mob);
    EXPECT_EQ(mob->mob->aggro, 1);
    // At 131 the player is farther off than the pick-up reach, and Reaches is false, so neither
    // distance rule keeps the flag.
    mob->entity->position.x = PickupReach + 31;
    UpdateMobAggression(mob);
    EXPECT_EQ(mob->mob->aggro, 0);
    Sees = true;
    UpdateMobAggression(mob);
    EXPECT_EQ(Wire.size(), 2u);
}

// The wolf's head sways with its idle motions: a player standing near the
// edge of its view is seen and missed by turns. It warns once, and only a
// player gone out of the reach of its sight makes it take notice anew.
TEST_F(ActorStatusTest, AMobsSwayingHeadWarnsOnceWhileThePlayerStaysWithinItsSight) {
    // The mob stands 200 away, beyond the pick-up reach, so Reaches alone can keep the flag while
    // the head looks elsewhere.
    PlayerCom* mob = Mob(0x0c000001, 10, 5, PickupReach + 100, 0);
    NewChatLines();
    Reaches = true;
    for (int frame = 0; frame < 40; ++frame) {
        // Seen in two frames of each seven: over 40 frames that makes six separate sightings,
        // starting at 0, 7, 14, 21, 28 and 35, yet only one packet may go out.
        Sees = frame % 7 < 2;
        UpdateMobAggression(mob);
    }
    EXPECT_EQ(Wire.size(), 1u);
    EXPECT_EQ(NewChatLines().size(), 1u) << "one warning";
    EXPECT_EQ(mob->mob->aggro, 1);
    Sees = Reaches = false;
    UpdateMobAggression(mob);
    EXPECT_EQ(mob->mob->aggro, 0) << "out of its sight's reach";
    Sees = Reaches = true;
    UpdateMobAggression(mob);
    EXPECT_EQ(Wire.size(), 2u) << "seen again after the player left its reach";
}

TEST_F(ActorStatusTest, WhichTestsRunByAggressionKindAndWhenMobsStayPassive) {
    // Kind: radius test (sight), action test (a theft nearby).
    struct Case {
        int kind;
        bool sees;
        int timedAction;
        bool noticed;
    } cases[] = {
        {0, true, 1, false}, {1, true, 1, false}, {2, true, 0, true},  {2, false, 1, false}, {3, true, 0, false},
        {3, false, 1, true}, {3, false, 3, true}, {3, false, 4, false}, {4, false, 2, true},  {5, true, 0, true},
    };
    DWORD id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 100 + c.timedAction);
        Sees = c.sees;
        TimedAction = c.timedAction;
        // Level 50 keeps the five-level rule out of the way, so only the kind and the two inputs
        // decide.
        PlayerCom* mob = Mob(id++, 50, c.kind, 20, 0);
        UpdateMobAggression(mob);
        EXPECT_EQ(mob->mob->aggro, c.noticed);
    }
    Sees = true;
    TimedAction = 0;
    // Passive: breathing after status 0, engaged, a corpse, the own player unavailable, no NPC information.
    PlayerCom* breathing = Mob(id++, 50, 5, 20, 0);
    ChangeBotStatus(breathing, BotBlock(0, 0));
    // Exactly at the end of the pause the mob is still passive; one tick later it takes notice,
    // and its catchTime goes back to 0 so that the pause is not measured again.
    Tick += kMobBreathingTime;
    UpdateMobAggression(breathing);
    EXPECT_EQ(breathing->mob->aggro, 0);
    Tick += 1;
    UpdateMobAggression(breathing);
    EXPECT_EQ(breathing->mob->aggro, 1);
    EXPECT_EQ(breathing->mob->catchTime, 0u);

    PlayerCom* engaged = Mob(id++, 50, 5, 20, 0);
    // The id needs no zone behind it: a mob with an action of its own counts as engaged.
    engaged->mob->actionId = 3;
    PlayerCom* corpse = Mob(id++, 50, 5, 20, 0);
    corpse->mob->corpse = 1;
    PlayerCom* unknown = Mob(id++, 50, 5, 20, 0);
    unknown->mob->info = nullptr;
    for (PlayerCom* m : {engaged, corpse, unknown}) {
        UpdateMobAggression(m);
        EXPECT_EQ(m->mob->aggro, 0);
    }
    own_->available = 0;
    PlayerCom* late = Mob(id++, 50, 5, 20, 0);
    UpdateMobAggression(late);
    EXPECT_EQ(late->mob->aggro, 0);
}

TEST_F(ActorStatusTest, AFightNearAMobSendsPacket147AndFightersEscapeTheRadiusTest) {
    // The own player hosts the fight (a joined fighter is unavailable, and
    // mobs notice only an available player); a mob fights it.
    ChangePlayerStatus(own_, Block(16, 0x0a0b));
    // With the second fighter in, the zone has both figures and a composition other than 0, which
    // the checks below require before any bystander is tried.
    ChangeBotStatus(Mob(900, 1, 5, 0, 0), BotBlock(15, 0x0a0b));
    ActionZone* zone = FindActionZone(0x0a0b);
    ASSERT_TRUE(zone && zone->first && zone->second);
    ASSERT_NE(zone->composition, 0);
    Wire.clear();
    Sees = true;
    struct Case {
        int kind;
        float x;
        bool noticed;
    } cases[] = {
        {4, 20, true}, {5, 1.5f * PickupReach + 50, false}, {0, 20, false}, {1, 20, false}, {3, 20, false},
    };
    // The expected bytes below belong to this first id, so the case that is noticed has to stay
    // first in the table.
    DWORD id = 0x11223344;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Wire.clear();
        PlayerCom* mob = Mob(id++, 50, c.kind, c.x, 0);
        UpdateMobAggression(mob);
        EXPECT_EQ(mob->mob->aggro, c.noticed);
        if (c.noticed) {
            ASSERT_EQ(Wire.size(), 1u);
            EXPECT_EQ(Wire[0].type, 147);
            // The mob's id and then the fight's action id, both with the low byte first:
            // 0x11223344 and 0x0a0b.
            EXPECT_EQ(Wire[0].hex, "44 33 22 11 0b 0a ");
        } else {
            EXPECT_TRUE(Wire.empty());  // also no 146: the player fights
        }
    }
}

TEST_F(ActorStatusTest, PassiveMobsJoinFightsOfPassiveMobs) {
    ChangePlayerStatus(own_, Block(16, 66));
    ChangeBotStatus(Mob(1, 1, 1, 0, 0), BotBlock(15, 66));
    ActionZone* zone = FindActionZone(66);
    ASSERT_TRUE(zone && zone->second);
    EXPECT_EQ(zone->composition, 1);
    // Sees is still false from SetUp, so this kind 2 mob can only have been roused by the fight,
    // which the packet type 147 confirms.
    PlayerCom* mob = Mob(2, 1, 2, 10, 0);
    UpdateMobAggression(mob);
    EXPECT_EQ(mob->mob->aggro, 1);
    ASSERT_EQ(Wire.size(), 1u);
    EXPECT_EQ(Wire[0].type, 147);
}

// ---- The 3D object view ----

TEST(ObjectView, RectanglesThatMayBeDrawn) {
    // The right and bottom edges are exclusive: at -63 a rectangle 64 wide still shows one column,
    // at -64 none. One that only sticks out is drawn, and an empty or negative size is not. The
    // last values near the limits of int must be refused without x + w overflowing; the smallest
    // is written as a subtraction because its digits alone do not fit an int.
    struct Case {
        int x, y, w, h;
        bool drawn;
    } cases[] = {
        {0, 0, 64, 64, true},       {600, 440, 100, 100, true}, {-63, -63, 64, 64, true},
        {-64, 10, 64, 64, false},   {10, -64, 64, 64, false},   {640, 0, 10, 10, false},
        {0, 480, 10, 10, false},    {639, 479, 1, 1, true},     {0, 0, 0, 10, false},
        {-2147483647 - 1, 0, 2147483647, 10, false},            {2147483647, 0, 2147483647, 10, false},
        {10, 10, -5, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        EXPECT_EQ(ObjectRectOnScreen(c.x, c.y, c.w, c.h, 640, 480), c.drawn);
    }
}

}  // namespace
