// Actions on a target on a test frame counter: the approach (a turn within
// reach, else a walk), the checks on arrival and when the action starts, each
// kind's request on the wire, the loot command, the supplies' hours and class
// rule, box uses, and the local player's stop and door walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "client/toolkit/GameMouse.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkPackets.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameActions.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "game_room.h"
#include "hex_bytes.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "window_events.h"

namespace {

using Sent = SentHex;
// An alias of the shared list that CatchHex fills once SetUp installs it, so clearing Wire clears
// that list as well.
std::vector<Sent>& Wire = SentWire;
// The world hooks are lambdas without captures, so what they record, and the answer about arrival
// below, has to live at namespace scope. SetUp resets both, or one test would see the walks of
// another.
std::vector<std::string> Calls;
bool Arrived = false;

// Builds the recorded calls as well as the expected chat lines. vsnprintf cuts the text at 255
// characters, so a longer expectation would be compared truncated.
std::string Fmt(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}


constexpr DWORD kSession = 7, kOwnId = 1000;

// Drives the local player's command queue by hand. SetUp connects the room, makes the own actor
// and replaces the world's walking, turning and arrival with recorders; a test then asks for an
// action, runs Frames, and looks at the queue, Calls, Wire and the chat in between. Much of this
// is global client state, so what SetUp or a test changes has to be put back in TearDown.
class ClientActionsTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        OpenChatWin();
        Wire.clear();
        Calls.clear();
        Arrived = false;
        savedReach_ = PickupReach;
        // A round reach makes the limits easy to read in the cases: 160 is the last distance for a
        // mere turn, a walk stops at 90, and on arrival a player may be 125 away.
        PickupReach = 100.0f;  // Long
        GamePacketSinkHook = CatchHex;
        GameComWorld = DefaultGameComWorld();
        // GoStopDistance is a global and not an argument of the walk, so it is noted at the moment
        // of the call; read later it might belong to another walk.
        GameComWorld.go = [](ENTITY*, float x, float, float z, int mode, DWORD flags) {
            Calls.push_back(Fmt("go %g %g mode %d flags 0x%x stop %g", x, z, mode, static_cast<unsigned>(flags),
                                static_cast<double>(GoStopDistance)));
        };
        // No walk moves the player here. A test sets the position itself and then raises Arrived,
        // which lets it choose the exact distance on arrival.
        GameComWorld.hasArrived = [](const ENTITY*) { return Arrived; };
        GameComWorld.turnTo = [](ENTITY*, float h) { Calls.push_back(Fmt("turn %.3f", h)); };
        // Left empty so that a finished turn puts no packet into Wire through this hook, since the
        // tests count packets exactly.
        GameComWorld.sendTurnDone = [](float, float, float, float) {};
        GameComWorld.inFight = [] { return false; };
        game_room::Connect(kSession, kOwnId);
        ClientEntity = game_room::NewEntity();
        own_ = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
        own_->available = 1;
        ClientPlayerCom = own_;
        savedStatus_ = game_status;
        game_status = BRENMOOR;
        ActionBusyToDo = 0;
        ClientStandBy = ExitingRoom = 0;
        SetBusyCursor(0);
        plat::SetTestClock(100000);
        // The chest boxes further down carry this same number as their variable, and using one
        // ends in a supply request.
        Var1 = 9000;
        // Moves seen_ past whatever the chat holds already, so that the first check of a test sees
        // its own lines alone.
        NewChatLines();
    }
    void TearDown() override {
        // The action arrays come from new[] in Box and are released here, while the deque releases
        // the boxes themselves.
        for (RoomBox& b : boxes_) delete[] b.actions;
        // The room is cleared before the NPCInfo objects are deleted further down, because a mob
        // in it still points to its own.
        game_room::Clear();
        for (NetPlayerRecord* r : records_) delete r;
        FreeSuppliesInfo();
        for (NPCInfo* i : infos_) delete i;
        // A theft leaves a timed action pending together with its target, which would otherwise
        // reach into the next test.
        StopClientAction();
        SetClientClanId(0);
        SetBusyCursor(0);
        BoxScreenPick = PickCurrentCamera;
        GameComWorld = DefaultGameComWorld();
        GamePacketSinkHook = nullptr;
        PickupReach = savedReach_;
        Var1 = 0;
        ServerTimeBase = ServerTimeTick = 0;
        HiddenCancelTick = 0;
        game_status = savedStatus_;
        if (ConsoleOpen) CloseConsole();
        plat::UseRealClock();
        WindowSetTest::TearDown();
    }

    // A player of the room (in the registry, so its nick finds its id).
    PlayerCom* Player(DWORD id, const char* nick, float x) {
        NetPlayerRecord* record = game_room::AddPlayer(kSession, id, nick, true);
        records_.push_back(record);
        PlayerCom* a = GetPlayerCom(record->entity);
        a->player->nick = static_cast<char*>(std::malloc(std::strlen(nick) + 1));
        std::strcpy(a->player->nick, nick);
        // Targets stand on the x axis, so with the own player at the origin x is simply the
        // distance.
        a->entity->position = {x, 0, 0};
        a->available = 1;
        return a;
    }
    // The unique id is what a loot request carries, and 0 means a corpse with nothing to take. The
    // NPCInfo stays with the fixture, which frees it in TearDown.
    PlayerCom* Mob(DWORD id, float x, DWORD unique = 3003, WORD supply = 3, bool corpse = false) {
        PlayerCom* m = game_room::AddMob(id);
        infos_.push_back(new NPCInfo);
        // Refusals show this name as "Lobo gris", with the first letter raised. The literal behind
        // the cast must not be written to or freed.
        infos_.back()->name = const_cast<char*>("lobo gris");
        m->mob->info = infos_.back();
        m->mob->lootUniqueId = unique;
        m->mob->lootSupplyId = supply;
        m->mob->corpse = corpse;
        m->entity->position = {x, 0, 0};
        m->available = 1;
        return m;
    }
    // The two ids play different parts: supplyId picks the SupplyInfo record whose hours and
    // classes are checked, uniqueSupplyId goes out in packet 202. A vendor gets no name here,
    // hence the empty first %s in its expected refusals.
    PlayerCom* Vendor(float x, WORD supply = 2, DWORD unique = 2002) {
        auto* data = new VendorData{};
        data->supplyId = supply;
        data->uniqueSupplyId = unique;
        PlayerCom* v = AddPlayerCom(game_room::NewEntity(), PLAYERCOM_VENDOR, data);
        v->entity->position = {x, 0, 0};
        v->available = 1;
        return v;
    }
    // A box of one action (variable, two values), drawn as a polygon or a rectangle.
    RoomBox* Box(const char* name, DWORD var, DWORD value, DWORD second, bool polygon) {
        RoomBox& b = boxes_.emplace_back();
        b.name = const_cast<char*>(name);
        b.actionCount = 1;
        b.actions = new BoxUsar[1]{};
        b.actions[0].vars[0] = var;
        b.actions[0].values[0] = value;
        b.actions[0].values[1] = second;
        if (polygon) {
            // One array serves all polygon boxes of a test, so they share the same single point.
            points_[0] = {50, 60};
            b.points = points_;
            b.pointCount = 1;
        }
        // Set for polygon boxes too, where the polygon still wins: their pick is 50,60. The
        // rectangle alone gives its centre, 10 + 30 / 2 = 25 and 20 + 40 / 2 = 40, so its last two
        // numbers are width and height.
        b.rect = {10, 20, 30, 40};
        b.rectFlag = 1;
        return &b;
    }

    // The types of the own queue, head first.
    std::vector<int> Queue() const {
        std::vector<int> types;
        for (GameCom* c = own_->head; c; c = c->next) types.push_back(c->type);
        return types;
    }
    // A command of a type that never gets ready, holding up what is queued behind.
    static void Block(PlayerCom* actor, WORD type) {
        GameCom* c = NewGameCom(type, 0, 0);
        ASSERT_TRUE(AddGameCom(actor->entity, c, [](PlayerCom*, GameCom*, int) -> BYTE { return 0; }));
    }
    // Compares addresses and does not read through actor, so it can be asked about an actor that
    // has already been removed.
    static bool Listed(const PlayerCom* actor) {
        for (PlayerCom* a = PlayerComList; a; a = a->next)
            if (a == actor) return true;
        return false;
    }
    // The pointer leads into the queued command, so it is good just until that command ends or the
    // queue is cleaned.
    const ExeActionData* QueuedAction() const {
        GameCom* c = FindGameCom(ClientEntity, GC_EXEACTION);
        return c ? reinterpret_cast<const ExeActionData*>(c->data) : nullptr;
    }
    // The queue advances when this is called and not by itself; between calls a test can change
    // Arrived, positions or targets.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) UpdatePlayerComs();
    }
    // Walks the whole chat list and skips the first seen_ items, so it relies on new lines going
    // to the end. With 3 seen and 5 in the list it returns the last two and remembers 5. Dropping
    // the result just moves the mark. The chat window must be open.
    std::vector<std::string> NewChatLines() {
        std::vector<std::string> lines;
        int index = 0;
        for (ListBoxItem* item = FindWin(2)->listBoxes->items; item; item = item->next, ++index)
            if (index >= seen_) lines.emplace_back(reinterpret_cast<const char*>(item->data));
        seen_ = index;
        return lines;
    }
    // An action on a target within reach, run until its request.
    void RunNear(WORD kind, PlayerCom* target, const char* name = nullptr) {
        ClientGoExecuteAction(kind, target ? target->entity : nullptr, name, WALK, nullptr);
        // Six frames are enough for the turn, the start of the action and its end; callers expect
        // an empty queue afterwards.
        Frames(6);
    }
    void SetGameHour(int hour) {
        // Half past the hour keeps the time clear of both edges: hour 8 gives 8 * 3600 + 1800 =
        // 30600 seconds. Taking the present tick as the base tick adds no elapsed time to that.
        ServerTimeBase = static_cast<DWORD>(hour) * 3600 + 1800;
        ServerTimeTick = GetTickCount();
    }

    PlayerCom* own_ = nullptr;
    float savedReach_ = 0;
    GameStatus savedStatus_ = BRENMOOR;
    std::vector<NPCInfo*> infos_;
    std::vector<NetPlayerRecord*> records_;
    // A deque, because Box hands out pointers that must stay good when later boxes are added.
    std::deque<RoomBox> boxes_;
    BoxPoint points_[1] = {};
    // How many chat items NewChatLines has already gone over.
    int seen_ = 0;
};

// Each round looks at the queue before a frame has run, then runs one to see which world call the
// head command makes. The reach is 100, so 160 still turns and 161 walks.
TEST_F(ClientActionsTest, WithinLongPlus60OnlyATurnElseAWalkStoppingLongMinus10Short) {
    struct Case {
        float distance;
        int busy;
        std::vector<int> queue;
        const char* firstCall;
    } cases[] = {
        {150, 0, {GC_ORIENT, GC_EXEACTION}, "turn 4.712"},
        {160, 0, {GC_ORIENT, GC_EXEACTION}, "turn 4.712"},
        {161, 0, {GC_GOTO3D, GC_EXEACTION}, "go 161 0 mode 1 flags 0x66 stop 90"},
        {400, 0, {GC_GOTO3D, GC_EXEACTION}, "go 400 0 mode 1 flags 0x66 stop 90"},
        {400, 3, {GC_GOTO3D}, "go 400 0 mode 1 flags 0x66 stop 90"},  // busy: no action queued
    };
    for (const Case& c : cases) {
        PlayerCom* mob = Mob(7001, c.distance);
        ActionBusyToDo = c.busy;
        Calls.clear();
        ClientGoExecuteAction(ACTION_LOOT, mob->entity, nullptr, WALK, nullptr);
        EXPECT_EQ(Queue(), c.queue) << c.distance;
        if (const GameCom* walk = FindGameCom(ClientEntity, GC_GOTO3D)) {
            EXPECT_EQ(walk->subId, MC_MAKEACTION);
            EXPECT_EQ(reinterpret_cast<const Goto3DData*>(walk->data)->target, mob->entity);
        }
        // One frame starts the head command, which is all that is needed for its call to be
        // recorded.
        Frames(1);
        ASSERT_FALSE(Calls.empty()) << c.distance;
        EXPECT_EQ(Calls[0], c.firstCall) << c.distance;
        // The queued commands hold the mob's entity, so they go before the mob does.
        CleanGameComsStack(own_);
        RemovePlayerCom(mob);
        ActionBusyToDo = 0;
    }
    // Nothing to act on: nothing queued.
    ClientGoExecuteAction(ACTION_LOOT, nullptr, nullptr, WALK, nullptr);
    ClientGoExecuteAction(MC_ACTION, nullptr, nullptr, WALK, nullptr);
    EXPECT_TRUE(Queue().empty());
    // A hidden player leaves its hiding place when it acts.
    own_->player->status = EP_HIDDEN;
    Wire.clear();
    ClientGoExecuteAction(ACTION_LOOT, Mob(7002, 100)->entity, nullptr, WALK, nullptr);
    // No frame is run after the request, so this one packet comes from asking for the action and
    // not from the queue.
    ASSERT_EQ(Wire.size(), 1u);
    EXPECT_EQ(Wire[0].type, 229);
}

// A target is put at 1000 and the walk started; then the own player is set down gap units before
// it, Arrived is raised and a single frame runs the check. What is left in the queue shows the
// verdict: a turn with the action behind it, or nothing.
TEST_F(ClientActionsTest, OnArrivalTheTargetIsCheckedBeforeTheTurnAndTheAction) {
    enum Who { PLAYER, MOB, VENDOR };
    struct Case {
        const char* what;
        Who who;
        float gap;          // from the own position on arrival
        BYTE status;        // a player's
        WORD kind;
        bool leaving;       // a DESTROY queued on the target
        bool gone;          // the target's actor removed during the walk
        std::vector<int> queue;  // after the arrival frame
        // The expected line without its channel prefix, which Ch0 adds in the comparison; empty
        // when no line may appear.
        std::string chat;
    } cases[] = {
        {"a player within Long + 25", PLAYER, 125, 0, EP_HOSTMULTICHAT, false, false,
         {GC_ORIENT, GC_EXEACTION}, ""},
        {"a player beyond", PLAYER, 126, 0, EP_HOSTMULTICHAT, false, false, {}, Fmt(GetFormat(313, "%s"), "bea")},
        {"a mob beyond", MOB, 130, 0, ACTION_LOOT, false, false, {}, Fmt(GetFormat(512, "%s"), "Lobo gris")},
        {"a vendor beyond: the action all the same", VENDOR, 400, 0, ACTION_OPENSUPPLY, false, false,
         {GC_ORIENT, GC_EXEACTION}, ""},
        {"a player who took up a status", PLAYER, 50, HOST_MULTICHAT, EP_HOSTMULTICHAT, false, false, {},
         Fmt(GetFormat(309, "%s"), "bea")},
        {"... but a fight is still asked for", PLAYER, 50, HOST_MULTICHAT, EP_HOSTFIGHT, false, false,
         {GC_ORIENT, GC_EXEACTION}, ""},
        {"a target leaving", MOB, 50, 0, ACTION_LOOT, true, false, {}, ""},
        {"a target gone", MOB, 50, 0, ACTION_LOOT, false, true, {}, GetText(315)},
    };
    // A status refuses every kind but the fight.
    for (WORD kind : {EP_HOSTPRIVATECHAT, EP_HOSTPRIVATEMARKET, EP_HOSTCLANCHAT, EP_HOSTMULTIBET, ACTION_ROBAR,
                      ACTION_CLAN, ACTION_OPENSUPPLY, ACTION_LOOT}) {
        PlayerCom* busy = Player(2500 + kind, "bea", 1000);
        busy->player->status = HOST_PRIVATEMARKET;
        // The previous round left the player at 950, from where this target would be near enough
        // for a turn without a walk.
        ClientEntity->position = {0, 0, 0};
        Arrived = false;
        ClientGoExecuteAction(kind, busy->entity, "bea", WALK, nullptr);
        Frames(2);
        // Only 50 away from the target at 1000, so distance cannot be the cause of the refusal and
        // the status must be.
        ClientEntity->position = {950, 0, 0};
        Arrived = true;
        NewChatLines();
        Frames(1);
        EXPECT_TRUE(Queue().empty()) << kind;
        EXPECT_EQ(NewChatLines(), std::vector<std::string>{Ch0(Fmt(GetFormat(309, "%s"), "bea"))}) << kind;
        RemovePlayerCom(busy);
    }
    DWORD id = 2000;
    for (const Case& c : cases) {
        PlayerCom* target = c.who == PLAYER ? Player(++id, "bea", 1000)
                            : c.who == MOB  ? Mob(++id, 1000)
                                            : Vendor(1000);
        // Mobs and vendors have no player data, so the status column does not apply to them.
        if (target->player) target->player->status = c.status;
        ClientEntity->position = {0, 0, 0};
        Arrived = false;
        ClientGoExecuteAction(c.kind, target->entity, "bea", WALK, nullptr);
        Frames(2);  // started, walking
        ASSERT_EQ(Queue(), (std::vector<int>{GC_GOTO3D, GC_EXEACTION})) << c.what;
        // The target changes after the walk is under way, so the request itself was still accepted
        // and the arrival check has to notice.
        if (c.leaving) NewGC_DESTROY(target->entity);
        if (c.gone) RemovePlayerCom(target);
        // A gap of 125 puts the player at 875, just inside the limit; 126 is the first distance
        // refused for a player.
        ClientEntity->position = {1000 - c.gap, 0, 0};
        Arrived = true;
        NewChatLines();
        Frames(1);
        EXPECT_EQ(Queue(), c.queue) << c.what;
        EXPECT_EQ(NewChatLines(), c.chat.empty() ? std::vector<std::string>{} : std::vector<std::string>{Ch0(c.chat)})
            << c.what;
        // An accepted arrival must keep the kind, the target and the name that were asked for
        // before the walk.
        if (!c.queue.empty()) {
            EXPECT_EQ(QueuedAction()->kind, c.kind) << c.what;
            EXPECT_EQ(QueuedAction()->target, target->entity) << c.what;
            EXPECT_STREQ(QueuedAction()->name, "bea") << c.what;
        }
        CleanGameComsStack(own_);
        // In the "gone" case the actor was removed during the walk, and removing it again would
        // use freed memory.
        if (Listed(target)) RemovePlayerCom(target);
    }
}

// Arrived stays false throughout, so it is the running walk that notices the missing figure, not
// the check on arrival.
TEST_F(ClientActionsTest, AJoinWhoseFiguresWentAwayStopsTheWalkWithText312) {
    PlayerCom* figure = AddPlayerCom(game_room::NewEntity(), PLAYERCOM_ACTIONBOT, nullptr);
    figure->entity->position = {500, 0, 0};
    ClientGoExecuteAction(ACTION_JOIN_HOST, figure->entity, nullptr, WALK, nullptr);
    Frames(2);
    RemovePlayerCom(figure);
    Wire.clear();
    Frames(1);
    EXPECT_EQ(NewChatLines(), std::vector<std::string>{Ch0(GetText(312))});
    EXPECT_TRUE(Queue().empty());
}

TEST_F(ClientActionsTest, ATargetBusyOrLeavingWhenTheActionStartsRefusesIt) {
    struct Case {
        const char* what;
        // Brings the target into the refusing state. For one on its way out a blocked command goes
        // in first, so that the DESTROY behind it is still queued when the action starts.
        std::function<void(PlayerCom*)> before;
        int text;
    } cases[] = {
        {"in an activity", [](PlayerCom* p) { p->player->actionId = 12; }, 310},
        {"not available", [](PlayerCom* p) { p->available = 0; }, 833},
        {"walking out through a door", [](PlayerCom* p) { Block(p, 100); NewGC_DESTROY(p->entity); }, 833},
        {"opening a door", [](PlayerCom* p) { Block(p, GC_OPENDOOR); }, 833},
    };
    DWORD id = 3000;
    for (const Case& c : cases) {
        PlayerCom* p = Player(++id, "bea", 100);
        c.before(p);
        NewChatLines();
        // Set to walking so that a stop would show: an accepted action leaves the status at STOP,
        // a refused one must not touch it.
        ClientEntity->Status = WALK;
        RunNear(EP_HOSTMULTICHAT, p, "bea");
        EXPECT_EQ(NewChatLines(), std::vector<std::string>{Ch0(GetText(c.text))}) << c.what;
        EXPECT_TRUE(Wire.empty()) << c.what;
        EXPECT_EQ(ClientEntity->Status, WALK) << c.what << ": a refusal leaves the player as it is";
        CleanGameComsStack(p);
        RemovePlayerCom(p);
    }
}

TEST_F(ClientActionsTest, EachKindSendsItsRequest) {
    // Ids with four different bytes make the byte order visible: 0x0a0b0c0d must appear as 0d 0c
    // 0b 0a, lowest byte first. In the same way 2002 is 0x07d2 and goes out as d2 07 00 00.
    PlayerCom* bea = Player(0x0a0b0c0d, "bea", 100);
    PlayerCom* mob = Mob(0x01020304, 100);
    PlayerCom* vendor = Vendor(100);
    SetClientClanId(5);
    struct Case {
        WORD kind;
        PlayerCom* target;
        std::vector<Sent> wire;
    } cases[] = {
        {EP_HOSTMULTICHAT, bea, {{67, "0d 0c 0b 0a"}}},
        {EP_HOSTPRIVATECHAT, bea, {{111, "0d 0c 0b 0a"}}},
        {EP_HOSTFIGHT, bea, {{121, "0d 0c 0b 0a"}}},
        {EP_HOSTFIGHT, mob, {{144, "04 03 02 01"}}},
        {ACTION_OPENSUPPLY, vendor, {{202, "d2 07 00 00"}}},  // unique supply 2002
        {ACTION_OPENSUPPLY, mob, {{202, "bb 0b 00 00"}}},     // the mob's loot, 3003
        {ACTION_LOOT, mob, {{202, "bb 0b 00 00"}}},
        // Busy for the clan information; the stop first tells the room where the walk ended.
        {ACTION_CLAN, bea, {{10, "*"}, {154, ""}}},
        {EP_HOSTPRIVATEMARKET, bea, {{77, "0d 0c 0b 0a"}}},
        {ACTION_ROBAR, bea, {}},
        {ACTION_ROBARBOT, mob, {}},
    };
    for (const Case& c : cases) {
        Wire.clear();
        // Each kind starts from a clean state. A loot leaves the busy cursor on, which would
        // refuse a later loot, and a theft leaves its timed action pending.
        SetBusyCursor(0);
        ActionBusyToDo = 0;
        StopClientAction();
        ClientEntity->Status = WALK;
        RunNear(c.kind, c.target, "bea");
        ASSERT_EQ(Wire.size(), c.wire.size()) << c.kind;
        for (std::size_t i = 0; i < Wire.size(); ++i) {
            EXPECT_EQ(Wire[i].type, c.wire[i].type) << c.kind;
            // A star accepts whatever the packet holds, while an empty string asks for a packet
            // without content. Passing the text through Hex and ToHex evens out the spacing.
            if (c.wire[i].hex != "*") {
                EXPECT_EQ(Wire[i].hex, c.wire[i].hex.empty() ? "" : ToHex(Hex(c.wire[i].hex))) << c.kind;
            }
        }
        EXPECT_EQ(ClientEntity->Status, STOP) << c.kind << ": the player stops once the action is asked for";
        EXPECT_TRUE(Queue().empty()) << c.kind;
    }
    // The thefts became the pending timed action; the supply remembers its actor.
    EXPECT_EQ(ClientActionKind, 2);
    // This holds because ACTION_ROBARBOT is the last case: the pending action is stopped at the
    // start of a round, not at its end. A case added behind it would change the result.
    EXPECT_EQ(ClientActionTarget, mob->entity);
    StopClientAction();
    RunNear(ACTION_ROBAR, bea, "bea");
    EXPECT_EQ(ClientActionKind, 1);
    EXPECT_EQ(ClientActionTarget, bea->entity);
    RunNear(ACTION_OPENSUPPLY, vendor);
    EXPECT_EQ(SupplyActor, vendor);
    // A player whose link is down cannot be robbed; text 535 for kind 5004.
    StopClientAction();
    bea->player->status = kStatusLinkDown;
    NewChatLines();
    RunNear(ACTION_ROBAR, bea, "bea");
    RunNear(5004, bea, "bea");
    EXPECT_EQ(NewChatLines(), (std::vector<std::string>{Ch0(GetText(834)), Ch0(GetText(535))}));
    // Still 0 since the stop above, so the refused theft did not become a pending action.
    EXPECT_EQ(ClientActionKind, 0);
}

TEST_F(ClientActionsTest, WhileBusyWithAnActionNothingIsQueued) {
    PlayerCom* mob = Mob(9, 100);
    ActionBusyToDo = 6;
    // Queued directly, without the approach, to show that the busy state is checked here too; the
    // single turn found below comes from the next call.
    NewGC_EXEACTION(ClientEntity, mob->entity, ACTION_LOOT, "x", 0);
    ClientGoExecuteAction(ACTION_LOOT, mob->entity, nullptr, WALK, nullptr);
    EXPECT_EQ(Queue(), std::vector<int>{GC_ORIENT});
}

TEST_F(ClientActionsTest, SupplyOpeningHoursOnTheGameClock) {
    // Record 2 is the default supplyId of Vendor. Without a record for the vendor's supply no
    // hours would be checked at all.
    SupplyInfo* shop = CreateSupplyInfo(2);
    shop->type = 0;
    shop->byte17 = 8;
    shop->byte18 = 20;
    PlayerCom* vendor = Vendor(100);
    const std::string closed = Ch0(Fmt(GetFormat(836, "%s%s"), "", GetText(838)));
    for (int hour = 0; hour < 24; ++hour) {
        SetGameHour(hour);
        Wire.clear();
        NewChatLines();
        RunNear(ACTION_OPENSUPPLY, vendor);
        // Whole hours are compared and the closing hour counts as open: at 20:30 the request goes
        // out, at 21:30 it is refused.
        const bool open = hour >= 8 && hour <= 20;
        EXPECT_EQ(Wire.size(), open ? 1u : 0u) << hour;
        EXPECT_EQ(NewChatLines(), open ? std::vector<std::string>{} : std::vector<std::string>{closed}) << hour;
    }
    // Hours 0 mean always open; other kinds of supply have no hours.
    SetGameHour(3);
    // At hour 3 a supply of type 0 open from 8 to 20 is shut, so the last two entries show the
    // exemptions: a closing hour of 0, and a type other than 0.
    for (auto [type, open, close] : {std::tuple{0, 0, 20}, std::tuple{0, 8, 0}, std::tuple{3, 8, 20}}) {
        shop->type = static_cast<BYTE>(type);
        shop->byte17 = static_cast<BYTE>(open);
        shop->byte18 = static_cast<BYTE>(close);
        Wire.clear();
        RunNear(ACTION_OPENSUPPLY, vendor);
        EXPECT_EQ(Wire.size(), 1u) << type << " " << open << " " << close;
    }
}

TEST_F(ClientActionsTest, SupplyRefusalsByIdMovementAndClass) {
    ClientCharacter[64] = 0;
    SupplyInfo* quest = CreateSupplyInfo(4);
    quest->type = 1;
    // Bit n of the mask admits class n. The player is class 0 and would need bit 0, which 0x0002
    // does not have.
    CreateSupplyObject(1)->classMask = 0x0002;  // class 1 only
    PlayerCom* noSupply = Vendor(100, 0, 0);
    PlayerCom* moving = Mob(5, 100);
    PlayerCom* questGiver = Vendor(100, 4, 4004);
    PlayerCom* unknown = Vendor(100, 77, 7007);  // no record: no checks
    // A mob that walks cannot be opened even within reach; a standing one with the same default
    // ids can.
    moving->entity->Status = WALK;
    NewChatLines();
    RunNear(ACTION_OPENSUPPLY, noSupply);
    RunNear(ACTION_OPENSUPPLY, moving);
    RunNear(ACTION_OPENSUPPLY, questGiver);
    EXPECT_EQ(NewChatLines(), (std::vector<std::string>{
                                  Ch0(Fmt(GetFormat(836, "%s%s"), "", GetText(835))),
                                  Ch0(Fmt(GetFormat(836, "%s%s"), "Lobo gris", GetText(837))),
                                  Ch0(Fmt(GetFormat(839, "%s%s"), "", ClassName(0, ClientCharacter[41]))),
                              }));
    EXPECT_TRUE(Wire.empty());
    RunNear(ACTION_OPENSUPPLY, unknown);
    ASSERT_EQ(Wire.size(), 1u);
    // 7007 is 0x1b5f, so the unique id alone went out although supply 77 has no record.
    EXPECT_EQ(Wire[0].hex, ToHex(Hex("5f 1b 00 00")));
}

// Mobs are created in the order given, and that is the order the command searches. The limit is
// exclusive: 299 is taken, 300 is not. Text 841 reports corpses out of range, 842 that there is
// none.
TEST_F(ClientActionsTest, TheLootCommandTakesTheFirstCorpseInListOrderWithin300) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, bool>> mobs;  // distance, corpse
        int picked;                                // index of the looted mob, -1 none
        int text;
    } cases[] = {
        {"first in list order, not the nearest", {{350, true}, {250, true}, {100, true}}, 1, 0},
        {"living mobs do not count", {{50, false}, {299, true}}, 1, 0},
        {"corpses all too far", {{300, true}, {500, true}}, -1, 841},
        {"no corpse", {{50, false}}, -1, 842},
        {"a corpse leaving does not count", {{50, true}}, -1, 842},
    };
    for (const Case& c : cases) {
        std::vector<PlayerCom*> mobs;
        for (auto [distance, corpse] : c.mobs) mobs.push_back(Mob(static_cast<DWORD>(mobs.size() + 1), distance, 3004, 3, corpse));
        // The word "leaving" in the description switches this on, so rewording that case would
        // change what it tests.
        if (std::string(c.what).find("leaving") != std::string::npos) NewGC_DESTROY(mobs[0]->entity);
        NewChatLines();
        JoinNearestActor();
        // Read before a frame runs, while the action is still waiting behind its turn or walk.
        const ExeActionData* action = QueuedAction();
        if (c.picked >= 0) {
            ASSERT_TRUE(action) << c.what;
            EXPECT_EQ(action->kind, ACTION_LOOT) << c.what;
            EXPECT_EQ(action->target, mobs[c.picked]->entity) << c.what;
            EXPECT_TRUE(NewChatLines().empty()) << c.what;
        } else {
            EXPECT_EQ(action, nullptr) << c.what;
            EXPECT_EQ(NewChatLines(), std::vector<std::string>{Ch0(GetText(c.text))}) << c.what;
        }
        CleanGameComsStack(own_);
        for (PlayerCom* m : mobs) RemovePlayerCom(m);
    }
    // Outside the room the command answers with text 840 and does not search. TearDown restores
    // the saved status.
    game_status = MENU;
    JoinNearestActor();
    EXPECT_EQ(NewChatLines(), std::vector<std::string>{Ch0(GetText(840))});
}

TEST_F(ClientActionsTest, LootingOnceAtATime) {
    PlayerCom* corpse = Mob(4, 100, 3004, 3, true);
    PlayerCom* empty = Mob(5, 100, 0, 3, true);
    RunNear(ACTION_LOOT, corpse);
    ASSERT_EQ(Wire.size(), 1u);
    EXPECT_EQ(Wire[0].hex, ToHex(Hex("bc 0b 00 00")));
    EXPECT_EQ(BusyCursor, 1);
    EXPECT_EQ(LootNPCInfo, corpse->mob->info);
    RunNear(ACTION_LOOT, corpse);  // the busy cursor is on: already looting
    // The cursor has to be off again, or the empty corpse would be refused for the loot still
    // running and not for having nothing.
    SetBusyCursor(0);
    NewChatLines();
    RunNear(ACTION_LOOT, empty);
    // Wire was not cleared, so the single packet covers both the repeated loot and the empty
    // corpse.
    EXPECT_EQ(Wire.size(), 1u);
    EXPECT_EQ(NewChatLines(), std::vector<std::string>{Ch0(GetText(953))});
}

TEST_F(ClientActionsTest, ABoxUseWalksToThePointUnderTheBoxAndUsesItThere) {
    // Static so that the pick lambda, which has no captures, can reach it; it therefore has to be
    // cleared by hand.
    static std::vector<std::string> picks;
    picks.clear();
    // Turns a screen point into a room point that is easy to recognise: 50,60 becomes x 450, z 60.
    // That is far beyond 160, so the box use has to walk.
    BoxScreenPick = [](float x, float y, float out[3]) {
        picks.push_back(Fmt("%g,%g", x, y));
        out[0] = 400 + x;
        out[1] = 0;
        out[2] = y;
        return true;
    };
    CreateSupplyInfo(1)->type = 3;
    CreateSupplyObject(1);
    AddSupplyComponent(2);
    // The walk's start tells the server (packet 12): the network position
    // (here 0, 0, 0), the heading from the target back to it plus π
    // (unwrapped), the target and the walk's mode.
    struct Case {
        bool polygon;
        const char* pick;
        const char* walk;
        const char* goDist;  // heading bytes zeroed
        // Kept apart from the bytes because a computed float needs a tolerance. For the first case
        // atan2 gives about -1.70, and adding 3π makes 7.72, more than a full turn.
        float heading;
    } cases[] = {
        {true, "50,60", "go 450 60 mode 1 flags 0x66 stop 90",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 e1 43 00 00 00 00 00 00 70 42 01",
         static_cast<float>(std::atan2(-450.0, -60.0) + 3 * M_PI)},
        {false, "25,40", "go 425 40 mode 1 flags 0x66 stop 90",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 d4 43 00 00 00 00 00 00 20 42 01",
         static_cast<float>(std::atan2(-425.0, -40.0) + 3 * M_PI)},
    };
    for (const Case& c : cases) {
        RoomBox* cofre = Box("cofre", 9000, 1, 1001, c.polygon);
        picks.clear();
        Calls.clear();
        Wire.clear();
        Arrived = false;
        UseBoxObject(cofre, 0, WALK);
        EXPECT_EQ(picks, std::vector<std::string>{c.pick});
        EXPECT_EQ(BoxInUse, cofre);
        Frames(2);
        ASSERT_FALSE(Calls.empty());
        EXPECT_EQ(Calls[0], c.walk);
        ASSERT_EQ(Wire.size(), 1u) << c.pick;
        EXPECT_EQ(Wire[0].type, 12);
        std::vector<std::uint8_t> goDist = Hex(Wire[0].hex);
        ASSERT_EQ(goDist.size(), 29u);
        // The 29 bytes are position (12), heading (4), target (12) and mode (1). The heading is
        // taken out at offset 12 and then zeroed, so the rest can be compared byte for byte.
        float heading = 0;
        std::memcpy(&heading, goDist.data() + 12, sizeof heading);
        EXPECT_NEAR(heading, c.heading, 1e-5f);
        std::fill_n(goDist.begin() + 12, 4, 0);
        EXPECT_EQ(ToHex(goDist), ToHex(Hex(c.goDist)));
        Arrived = true;
        Frames(6);
        ASSERT_EQ(Wire.size(), 2u) << c.pick;
        EXPECT_EQ(Wire[1].type, 202);
        // 1001 is 0x03e9, the second value of the box's action, sent as the unique supply id.
        EXPECT_EQ(Wire[1].hex, ToHex(Hex("e9 03 00 00")));
        EXPECT_TRUE(Queue().empty());
        // A second use walks to the point found the first time.
        UseBoxObject(cofre, 0, WALK);
        // The pick count stays at one, so the point was kept with the box; the new walk is then
        // thrown away before it starts.
        EXPECT_EQ(picks.size(), 1u);
        CleanGameComsStack(own_);
    }
    // Nothing for an object without action, an action without variable, a
    // toggle of an unknown variable, or a box with neither polygon nor rectangle.
    RoomBox* lever = Box("palanca", 101, 0xffff, 0, false);
    UseBoxObject(lever, 0, WALK);
    // Index 3 is past the box's single action.
    UseBoxObject(lever, 3, WALK);
    RoomBox* blank = Box("nada", 0, 1, 0, false);
    UseBoxObject(blank, 0, WALK);
    EXPECT_TRUE(Queue().empty());
    RoomBox* bare = Box("x", 9000, 1, 1001, false);
    // The rectangle keeps its numbers, but with the flag off it must not be used, so no pick is
    // made.
    bare->rectFlag = 0;
    picks.clear();
    ComputeBoxUsePoint(bare, &bare->actions[0]);
    EXPECT_TRUE(picks.empty());
    // One of the uses refused above reported to the console and opened it; TearDown closes it
    // again.
    EXPECT_TRUE(ConsoleOpen);
}

TEST_F(ClientActionsTest, PacketTwentyFiveCarriesItsTwoValues) {
    SendBoxPacket25(0x01020304, 7);
    ASSERT_EQ(Wire.size(), 1u);
    EXPECT_EQ(Wire[0].type, 25);
    EXPECT_EQ(Wire[0].hex, ToHex(Hex("04 03 02 01 07 00 00 00")));
}

// No frames run here: the walk and the action are queued, then status and position are set by hand
// as if the walk were under way. A player who already stands sends nothing, but the queue is
// emptied all the same.
TEST_F(ClientActionsTest, TheStopEmptiesTheQueueAndTellsTheRoomWhereAWalkEnded) {
    PlayerCom* mob = Mob(9, 500);
    struct Case {
        int status;
        bool sent;
    } cases[] = {{WALK, true}, {RUN, true}, {STOP, false}};
    for (const Case& c : cases) {
        ClientGoExecuteAction(ACTION_LOOT, mob->entity, nullptr, WALK, nullptr);
        ClientEntity->Status = c.status;
        ClientEntity->position = {12, 0, 34};
        Wire.clear();
        SendStaticPosition();
        EXPECT_TRUE(Queue().empty()) << c.status;
        EXPECT_EQ(ClientEntity->Status, STOP) << c.status;
        ASSERT_EQ(Wire.size(), c.sent ? 1u : 0u) << c.status;
        if (c.sent) {
            EXPECT_EQ(Wire[0].type, 10);
            // The position 12, 0, 34 as three floats: 12 is 0x41400000 and 34 is 0x42080000. It is
            // searched for because the packet holds other fields around it.
            EXPECT_NE(Wire[0].hex.find(ToHex(Hex("00 00 40 41 00 00 00 00 00 00 08 42"))), std::string::npos);
        }
    }
    // A door beyond the zone's doors, or one without model, leaves the queue as it was.
    ClientGoExecuteAction(ACTION_LOOT, mob->entity, nullptr, WALK, nullptr);
    const std::vector<int> before = Queue();
    ClientGotoDoor(0, WALK);  // no zone
    ZONE zone;
    ZoneDoor door;
    zone.doors[0] = &door;
    zone.doorCount = 1;
    CurZone = &zone;
    // With a door count of 1, index 1 is the first one past the end and 200 far past it; door 0
    // exists but has no model.
    for (BYTE index : {1, 200, 0}) {
        ClientGotoDoor(index, WALK);
        EXPECT_EQ(Queue(), before) << static_cast<int>(index);
    }
    // zone and door live on this test's stack, so the global pointer is cleared and the door taken
    // out before either goes away.
    CurZone = nullptr;
    zone.doors[0] = nullptr;
    zone.doorCount = 0;
}

}  // namespace
