// Actors and their command stacks on a test frame counter: the phase
// protocol, queued, replaced and interrupted commands, actors leaving with
// commands pending, floods, and the phases of each command type.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Memory.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets.h"
#include "Orvane/String.h"
#include "client/world/entity.h"
#include "Orvane/Video.h"
#include "client/toolkit/Tolvark2D.h"
#include "toolkit_fixture.h"

namespace {

// What the commands asked of the world, one line each.
std::vector<std::string> Calls;
// The hooks below are lambdas without captures, so the answers they give live here at namespace
// scope. A test changes one between two frames and the next UpdatePlayerComs sees it.
bool Arrived = true, FadeDone = false, Fight = false, InArena = false, AniEnded = false, AmbientFading = false;
int OwnStatus = 0;
// SetUp does not reset this one, unlike the other answers, so a test that moves it must put back
// 1000 for the tests after it.
DWORD Tick = 1000;
int Pose = DEATH_NONE, DeathFrame = 0, DeathHold = 80;

// The parameters are all double, so a format may use only %g, also for ids and flags. %g keeps six
// significant digits: 98 prints as "98" and 1.5 as "1.5", but 1000000 would print as "1e+06". Text
// beyond 159 characters is cut.
std::string Fmt(const char* format, double a = 0, double b = 0, double c = 0, double d = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// Starts from the default world, so a hook not replaced here keeps its real behaviour.
// Capture-free lambdas write to Calls, which makes the order of its lines the order in which the
// commands asked.
GameComWorldHooks RecordingWorld() {
    GameComWorldHooks w = DefaultGameComWorld();
    // Only records: the entity neither moves nor gets a path, so whether a walk has ended is
    // decided by Arrived or by fields the test sets. The height is left out of the line.
    w.go = [](ENTITY*, float x, float, float z, int mode, DWORD flags) {
        Calls.push_back(Fmt("go %g %g mode %g flags %g", x, z, mode, flags));
    };
    w.hasArrived = [](const ENTITY*) { return Arrived; };
    w.turnTo = [](ENTITY*, float h) { Calls.push_back(Fmt("turn %g", h)); };
    w.startFade = [](ENTITY*, float from, float to, float) { Calls.push_back(Fmt("fade %g>%g", from, to)); };
    w.fadeDone = [](const ENTITY*) { return FadeDone; };
    w.endFade = [](ENTITY*, float alpha, bool visible) { Calls.push_back(Fmt("end fade %g visible %g", alpha, visible)); };
    // The animation is logged by its address as a number, so the made-up pointer 2 appears as
    // "play 2".
    w.playAnimation = [](ENTITY*, ANIMATION* a, int loop) {
        Calls.push_back(Fmt("play %g loop %g", static_cast<double>(reinterpret_cast<std::uintptr_t>(a)), loop));
    };
    w.animationEnded = [](const ENTITY*, const ANIMATION*) { return AniEnded; };
    // The animations are stand-in pointers: nothing reads them.
    w.animationSetting = [](const ANIMATION*) { return 0; };
    w.restoreAnimationSetting = [](ANIMATION*, int) {};
    w.animationName = [](const ANIMATION*) { return ""; };
    w.inFight = [] { return Fight; };
    w.inCombatWorld = [](const ENTITY*) { return InArena; };
    w.sendClientMovement = [](const ENTITY*) { Calls.push_back("send movement"); };
    w.sendTurnDone = [](float x, float, float z, float h) { Calls.push_back(Fmt("send 165 %g %g %g", x, z, h)); };
    w.sendExecuteGoDist = [](float, float, float, const ENTITY*) { Calls.push_back("send 12"); };
    w.sendLeaveHidden = [] { Calls.push_back("send 229"); };
    w.ambientFading = [] { return AmbientFading; };
    w.loadRoom = [](const FirstRoomRecord* r) {
        Calls.push_back(std::string("load ") + r->loadName + " at " + r->doorName + Fmt(" room %g", r->roomId));
    };
    w.clientStatus = [] { return OwnStatus; };
    w.tick = [] { return Tick; };
    // Hands out the pose, the current frame and the hold frame together, which lets a test step a
    // death frame by frame without any animation data.
    w.deathPose = [](const ENTITY*, int* frame, int* hold) {
        *frame = DeathFrame;
        *hold = DeathHold;
        return Pose;
    };
    w.holdAnimation = [](ENTITY*) { Calls.push_back("hold"); };
    w.deathEffect = [](ENTITY*, int effect) { Calls.push_back(Fmt("effect %g", effect)); };
    w.combatSound = [](int set) { Calls.push_back(Fmt("sound %g", set)); };
    // The value arrives unsigned and is read back as signed before it is printed; otherwise -12
    // would be logged as about 4.29e+09.
    w.headMarker = [](ENTITY*, DWORD value, int kind, WORD flags) {
        Calls.push_back(Fmt("marker %g kind %g flags %g", static_cast<std::int32_t>(value), kind, flags));
    };
    return w;
}

// A command whose callback follows a script: the results of phases 0, 1 and
// 2 in turn (the last one repeats), and a log of "name:phase" per call.
struct Script {
    std::string name;
    std::vector<int> results[3];
    // The next result to hand out, counted separately for phases 0, 1 and 2.
    std::size_t at[3] = {};
    // Points to the fixture's log_, shared by all scripts of a test, so calls of different actors
    // appear in the order they ran.
    std::vector<std::string>* log;
};

// Expects the command's data to hold the address of a live Script. An empty list answers 1, so an
// unscripted phase succeeds at once. With {0, 0, 1} the answers are 0, 0, 1 and then 1 for every
// further call.
BYTE ScriptedCallback(PlayerCom*, GameCom* command, int phase) {
    Script* s = reinterpret_cast<Script*>(command->data);
    s->log->push_back(s->name + ":" + std::to_string(phase));
    // Must return before results is indexed, because the array has entries for phases 0 to 2 only
    // and this phase is 3.
    if (phase == GCS_DESTROY) return 0;
    std::vector<int>& r = s->results[phase];
    if (r.empty()) return 1;
    const int v = r[std::min(s->at[phase], r.size() - 1)];
    ++s->at[phase];
    return static_cast<BYTE>(v);
}

// Each test gets the recording world and fresh answers, creates actors, queues commands and steps
// UpdatePlayerComs by hand. Scripted commands report to log_, the built-in command types to Calls.
class GameComsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Calls.clear();
        Arrived = true;
        FadeDone = Fight = InArena = AniEnded = AmbientFading = false;
        OwnStatus = 0;
        Pose = DEATH_NONE;
        DeathFrame = 0;
        DeathHold = 80;
        // A global of the program, not of this fixture; a tick left over from an earlier test
        // could suppress the leave-hidden message that one test counts.
        HiddenCancelTick = 0;
        GameComWorld = RecordingWorld();
    }
    void TearDown() override {
        // Runs while the fixture's members still exist, so commands left pending can still reach
        // their Script in scripts_. The world is put back only after the actors are gone.
        FreeRoom(RoomActors::All);
        GameComWorld = DefaultGameComWorld();
    }

    // Linking puts the entity in EntityList, whose count the tests use to see whether a removed
    // actor took its entity along.
    static ENTITY* NewEntity() {
        ENTITY* e = MemNew<ENTITY>("test", __LINE__);
        LinkEntity(e);
        return e;
    }
    static PlayerCom* Actor(BYTE kind = PLAYERCOM_PLAYER) { return AddPlayerCom(NewEntity(), kind, nullptr); }
    PlayerCom* Own() {
        // Set before the actor is added, so that AddPlayerCom already meets the entity as the own
        // one; such an actor is expected at the head of the list and in ClientPlayerCom.
        ClientEntity = NewEntity();
        return AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
    }

    // Queues a scripted command; the script lives as long as the test.
    GameCom* Queue(PlayerCom* actor, const char* name, BYTE ready, std::vector<int> p0 = {}, std::vector<int> p1 = {},
                   std::vector<int> p2 = {}, WORD subId = 0, WORD type = 100) {
        // Each Script has its own heap block because the command keeps its raw address: the vector
        // may move its pointers when it grows, but not the scripts themselves.
        scripts_.push_back(std::make_unique<Script>(Script{name, {p0, p1, p2}, {}, &log_}));
        GameCom* c = NewGameCom(type, ready, subId);
        c->data = reinterpret_cast<std::uintptr_t>(scripts_.back().get());
        // Once accepted, the command belongs to the actor's stack, and the returned pointer is
        // valid only until the command is removed.
        EXPECT_TRUE(AddGameCom(actor->entity, c, ScriptedCallback));
        return c;
    }

    // Runs frames and returns the calls, "|" between frames.
    std::string Frames(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            // Cleared before each update, so the returned text holds only these frames, and
            // afterwards log_ keeps the last frame's calls.
            log_.clear();
            UpdatePlayerComs();
            // A frame without calls still gets its bar: "a:1|a:2 a:3|" is three frames, the last
            // one empty.
            if (i) out += "|";
            for (std::size_t k = 0; k < log_.size(); ++k) out += (k ? " " : "") + log_[k];
        }
        return out;
    }

    std::vector<std::unique_ptr<Script>> scripts_;
    std::vector<std::string> log_;
};

// In the first case the command starts in frame 1, and in frame 2 it runs, finishes and gets phase
// 3. The empty third frame shows that a removed command is not called again. A phase that answers
// 0 is repeated in the next frame.
TEST_F(GameComsTest, PhasesRunOnePerFrameInOrder) {
    struct Case {
        const char* what;
        BYTE ready;
        std::vector<int> p0, p1, p2;
        const char* frames;
    } cases[] = {
        {"created ready starts in the first frame", 1, {}, {}, {}, "a:1|a:2 a:3|"},
        {"not ready: polled until ready, started a frame later", 0, {0, 0, 1}, {}, {}, "a:0|a:0|a:0|a:1|a:2 a:3|"},
        {"a start that fails is tried again", 1, {}, {0, 0, 1}, {}, "a:1|a:1|a:1|a:2 a:3|"},
        {"running until finished, removed in the same frame", 1, {}, {}, {0, 0, 1}, "a:1|a:2|a:2|a:2 a:3|"},
    };
    for (const Case& c : cases) {
        PlayerCom* actor = Actor();
        Queue(actor, "a", c.ready, c.p0, c.p1, c.p2);
        // One frame more than there are bars: "a:0|a:0|a:0|a:1|a:2 a:3|" has five bars and needs
        // six frames.
        const int n = static_cast<int>(std::count(c.frames, c.frames + std::strlen(c.frames), '|')) + 1;
        EXPECT_EQ(Frames(n), c.frames) << c.what;
        EXPECT_EQ(actor->count, 0u) << c.what;
        EXPECT_EQ(actor->lastRemovedType, 100) << c.what;
        // Leaves no actor behind, which would otherwise add its calls to the next case's frames.
        RemoveAllPlayerComs();
    }
}

// a2 is not polled while a1 is at the head: a1 is removed in frame 2, a2 gets phase 0 in frame 3,
// starts in frame 4 and ends in frame 5. Meanwhile b1 runs in frames 2 and 3, because its first
// running answer is 0.
TEST_F(GameComsTest, QueuedCommandsRunOneAfterAnotherAndActorsInParallel) {
    PlayerCom* a = Actor();
    PlayerCom* b = Actor();
    Queue(a, "a1", 1);
    Queue(a, "a2", 0, {1});
    Queue(b, "b1", 1, {}, {}, {0, 1});
    EXPECT_EQ(a->count, 2u);
    EXPECT_EQ(Frames(5), "a1:1 b1:1|a1:2 a1:3 b1:2|a2:0 b1:2 b1:3|a2:1|a2:2 a2:3");
    EXPECT_TRUE(IsGameComStackEmpty(a->entity) && IsGameComStackEmpty(b->entity));
}

TEST_F(GameComsTest, TheOwnPlayersWalkReplacesWhatItWasDoing) {
    PlayerCom* own = Own();
    Queue(own, "old1", 1);
    Queue(own, "old2", 1);
    // One frame starts old1, so the walk has to interrupt a running command as well as drop a
    // waiting one.
    Frames(1);
    log_.clear();
    NewGC_GOTO3D(ClientEntity, 1, MC_MAKEACTION, 5, 0, 7, WALK, nullptr);
    EXPECT_EQ(log_, (std::vector<std::string>{"old1:3", "old2:3"})) << "phase 3 of every removed command";
    ASSERT_EQ(own->count, 1u);
    EXPECT_EQ(own->head->type, GC_GOTO3D);
    EXPECT_EQ(own->running, 0) << "the interrupted command's flags go with it";
    // Another player's walk with a sub-id queues behind.
    PlayerCom* other = Actor();
    Queue(other, "x", 1);
    NewGC_GOTO3D(other->entity, 1, MC_GOTOROOM, 1, 0, 1, WALK, nullptr);
    EXPECT_EQ(other->count, 2u);
}

// The first frame starts the command. In the second its running phase empties the stack and then
// answers 1, so the update holds a result for a command that no longer exists. It must neither
// touch that command nor mark the actor as finished.
TEST_F(GameComsTest, ACallbackEmptyingItsOwnStackEndsTheTurn) {
    PlayerCom* a = Actor();
    struct Emptier {
        static BYTE Callback(PlayerCom* actor, GameCom*, int phase) {
            if (phase == GCS_RUNNING) CleanGameComsStack(actor);
            return 1;
        }
    };
    GameCom* c = NewGameCom(101, 1, 0);
    ASSERT_TRUE(AddGameCom(a->entity, c, Emptier::Callback));
    Queue(a, "behind", 1);
    Frames(1);
    EXPECT_EQ(Frames(1), "behind:3");
    EXPECT_EQ(a->count, 0u);
    EXPECT_EQ(a->head, nullptr);
    EXPECT_EQ(a->running + a->finished, 0);
    // The next command runs all its phases, not taken for finished.
    Queue(a, "next", 1, {}, {}, {0, 1});
    // Two running frames are scripted on purpose: a finished flag left over from the emptied stack
    // would remove the command before its second one.
    EXPECT_EQ(Frames(3), "next:1|next:2|next:2 next:3");
}

// Two frames start and finish the walk; the third runs the DESTROY, which takes the entity and the
// actor with it. The command behind it never starts and gets phase 3 only. The pointers to the
// leaver and its entity must not be used after that.
TEST_F(GameComsTest, ActorsLeavingWithCommandsPending) {
    // A DESTROY behind a walk: the walk ends, the entity goes, the actor follows.
    PlayerCom* leaver = Actor();
    PlayerCom* stayer = Actor();
    ENTITY* gone = leaver->entity;
    Queue(leaver, "walk", 1);
    NewGC_DESTROY(gone);
    Queue(leaver, "after", 1);
    Frames(2);
    EXPECT_EQ(PlayerComCount, 2) << "the actor stays until its DESTROY ran";
    EXPECT_EQ(Frames(1), "after:3");
    EXPECT_EQ(PlayerComCount, 1);
    EXPECT_EQ(PlayerComList, stayer);
    EXPECT_EQ(EntityList.count, 1);

    // Removing an actor runs phase 3 of every pending command, not its entity.
    Queue(stayer, "p1", 0, {0});
    Queue(stayer, "p2", 1);
    log_.clear();
    ENTITY* e = stayer->entity;
    RemovePlayerCom(stayer);
    EXPECT_EQ(log_, (std::vector<std::string>{"p1:3", "p2:3"}));
    EXPECT_EQ(PlayerComCount, 0);
    // The entity outlives the actor here with its back pointer cleared, so the test has to delete
    // it itself.
    EXPECT_EQ(e->actor, nullptr);
    DeleteEntity(e);
}

// The own actor comes first in the list, so its callback removes the other three while
// UpdatePlayerComs is still walking that list. A next pointer saved before the callback would
// point to a freed actor. The log has "o:3" without any "o:1", since none of them got its turn.
TEST_F(GameComsTest, ARoomLoadDuringTheOwnTurnRemovesTheOthersSafely) {
    PlayerCom* own = Own();
    for (int i = 0; i < 3; ++i) Queue(Actor(), "o", 1);
    struct Loader {
        static BYTE Callback(PlayerCom*, GameCom*, int phase) {
            if (phase == GCS_START) RemoveAllOtherPlayerComs();
            return 1;
        }
    };
    ASSERT_TRUE(AddGameCom(ClientEntity, NewGameCom(GC_LOADROOM, 1, 0), Loader::Callback));
    log_.clear();
    UpdatePlayerComs();
    EXPECT_EQ(log_, (std::vector<std::string>{"o:3", "o:3", "o:3"}));
    EXPECT_EQ(PlayerComCount, 1);
    EXPECT_EQ(PlayerComList, own);
    EXPECT_EQ(own->next, nullptr);
    // The other actors' entities went with them, unlike after a plain RemovePlayerCom.
    EXPECT_EQ(EntityList.count, 1);
}

TEST_F(GameComsTest, FloodsStopAtTheirLimits) {
    PlayerCom* a = Actor();
    int dropped = 0;
    // Ten more than the limit: the first kMaxGameComs are taken and exactly ten refused.
    for (DWORD i = 0; i < kMaxGameComs + 10; ++i) {
        GameCom* c = NewGameCom(GC_ORIENT, 1, 0);
        if (!AddGameCom(a->entity, c, nullptr)) {
            // A refused command still belongs to the caller and has to be freed here.
            DiscardGameCom(c);
            ++dropped;
        }
    }
    EXPECT_EQ(a->count, kMaxGameComs);
    EXPECT_EQ(dropped, 10);
    // The constructors free what they cannot queue (the sanitizer sees leaks).
    for (int i = 0; i < 5; ++i) NewGC_GOTO3D(a->entity, 1, MC_GOTOROOM, 0, 0, 0, WALK, nullptr);
    EXPECT_EQ(a->count, kMaxGameComs);

    // Counts from PlayerComCount because one actor exists already, so the loop ends exactly at the
    // limit.
    for (int i = PlayerComCount; i < kMaxPlayerComs; ++i) ASSERT_NE(Actor(), nullptr);
    ENTITY* extra = NewEntity();
    EXPECT_EQ(AddPlayerCom(extra, PLAYERCOM_MOB, nullptr), nullptr);
    EXPECT_EQ(PlayerComCount, kMaxPlayerComs);
    // The refused call leaves the entity as it was, with no link to an actor.
    EXPECT_EQ(extra->actor, nullptr);
}

// The own actor is added last but goes to the front, giving own, mob, vendor. The mob then gets
// two commands: type 200 with sub-id 9 at the head and type 201 with no sub-id behind it.
TEST_F(GameComsTest, ListOrderLookupsAndTheHeadOnlyCalls) {
    PlayerCom* mob = Actor(PLAYERCOM_MOB);
    mob->mob->serverId = 77;
    PlayerCom* vendor = Actor(PLAYERCOM_VENDOR);
    vendor->vendor->vendorId = 5;
    PlayerCom* own = Own();
    EXPECT_EQ(PlayerComList, own) << "the own actor is always first";
    EXPECT_EQ(ClientPlayerCom, own);
    EXPECT_EQ(PlayerComList->prev, vendor) << "the head's prev is the tail";
    EXPECT_EQ(GetMobPlayerCom(77), mob);
    EXPECT_EQ(GetMobPlayerCom(78), nullptr);
    EXPECT_EQ(GetVendorPlayerCom(5), vendor);
    EXPECT_EQ(GetPlayerCom(mob->entity), mob);

    Queue(mob, "m", 0, {0}, {}, {}, 9, 200);
    Queue(mob, "n", 0, {0}, {}, {}, 0, 201);
    struct Case {
        // The id is compared with the head's type and with its sub-id: 200 and 9 both reach the
        // first command, while 201 names the second one and changes nothing.
        WORD id;
        BYTE ready;
    } ready[] = {{201, 0}, {9, 1}, {200, 1}};
    for (const Case& c : ready) {
        // Reset for each case, or a match in an earlier case would hide a later miss.
        mob->head->ready = 0;
        SetReadyGameCommand(mob->entity, c.id);
        EXPECT_EQ(mob->head->ready, c.ready) << c.id;
    }
    EXPECT_EQ(FindGameCom(mob->entity, 201), mob->head->next);
    EXPECT_EQ(FindGameComBySubId(mob->entity, 9), mob->head);
    EXPECT_EQ(GetHeadGameComOfType(mob->entity, 201), nullptr);
    EXPECT_TRUE(StackHasSubIdCommand(mob->entity));
    // As with the ready call, a command that is not at the head cannot be marked finished; the
    // flag is kept on the actor, not on the command.
    SetFinishedGameCommand(mob->entity, 201);
    EXPECT_EQ(mob->finished, 0);
    SetFinishedGameCommand(mob->entity, 200);
    EXPECT_EQ(mob->finished, 1);
    // Removing from the middle and the tail keeps the links.
    GameCom* tail = mob->head->next;
    RemoveGameCom(mob->entity, mob->head);
    EXPECT_EQ(mob->head, tail);
    // The head's prev is the tail in command stacks too, so a single command points to itself.
    EXPECT_EQ(tail->prev, tail);
    RemoveGameCom(mob->entity, tail);
    EXPECT_TRUE(IsGameComStackEmpty(mob->entity));
    EXPECT_EQ(mob->lastRemovedType, 201);
}

TEST_F(GameComsTest, TypeNames) {
    // The names are compared exactly, and only some of them carry the GC_ prefix. Ids without a
    // name, such as 0 and 30, give "Undefined" and not null.
    const std::pair<WORD, const char*> names[] = {{3, "GOTO3D"},      {5, "SEND_PASSDOOR"}, {9, "DESTROY"},
                                                  {10, "ORIENT"},     {11, "LOADROOM"},     {22, "OPENDOOR"},
                                                  {23, "CLOSEDOOR"},  {24, "ANI"},          {25, "EXEACTION"},
                                                  {26, "DISABLE"},    {27, "ENABLE"},       {28, "GC_KEEPDEAD"},
                                                  {30, "Undefined"},  {42, "GC_COMBATACTION"}, {0, "Undefined"}};
    for (const auto& [type, name] : names) EXPECT_STREQ(GetGameComTypeName(type), name) << type;
}

// ---- Command types -----------------------------------------------------------------------

TEST_F(GameComsTest, WalkVariantsGoWithTheirFlags) {
    struct Case {
        WORD subId;
        bool own;
        std::vector<std::string> started;
        bool finishesAtOnce;
    } cases[] = {
        {MD_GOTOFENCEDOOR, true, {"go 10 20 mode 1 flags 226", "send movement"}, false},
        {MD_GOTOFENCEDOOR, false, {"go 10 20 mode 1 flags 226"}, false},
        {MC_GOTOROOM, false, {"go 10 20 mode 1 flags 98"}, true},
        {MC_GOTOUSEDIST, false, {"go 10 20 mode 1 flags 102"}, true},
        {MC_MAKEACTION, true, {"go 10 20 mode 1 flags 102", "send 12"}, false},
        {MC_GOTOMOB, false, {"go 10 20 mode 1 flags 32"}, false},
        {7, false, {}, true},
    };
    // The first frame starts the walk, the second tells the variants that wait for arrival from
    // those that end at once, and the third, with Arrived true, must end the rest. Sub-id 7 asks
    // nothing of the world and is still removed by the second frame.
    for (const Case& c : cases) {
        PlayerCom* actor = c.own ? Own() : Actor();
        NewGC_GOTO3D(actor->entity, 1, c.subId, 10, 0, 20, WALK, nullptr);
        Arrived = false;
        Calls.clear();
        UpdatePlayerComs();
        EXPECT_EQ(Calls, c.started) << c.subId;
        UpdatePlayerComs();
        EXPECT_EQ(actor->count, c.finishesAtOnce ? 0u : 1u) << c.subId;
        Arrived = true;
        UpdatePlayerComs();
        EXPECT_EQ(actor->count, 0u) << c.subId;
        RemoveAllPlayerComs();
    }
}

// The walk and door commands end with the entity module's arrival test: a
// walker still waiting for someone in its way has not arrived.
TEST_F(GameComsTest, AWalkEndsOnlyOnceTheWalkerHasArrived) {
    // Only the arrival test goes back to the real one. Walks are still merely recorded, so the
    // entity's path count, WaitingTo and flags decide the result, and the test sets these by hand.
    GameComWorld.hasArrived = DefaultGameComWorld().hasArrived;
    PlayerCom* actor = Actor();
    ENTITY* other = NewEntity();
    ENTITY* e = actor->entity;
    struct Case {
        const char* what;
        int pathPoints;
        ENTITY* waitingTo;
        std::uint32_t flags;
        bool arrived;
    } cases[] = {
        {"standing", 0, nullptr, 0, true},
        {"points left", 2, nullptr, 0, false},
        {"waiting for another", 0, other, 0, false},
        {"turning", 0, nullptr, TOANGLE, false},
        {"changing planes", 0, nullptr, TOPLANE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewGC_GOTO3D(e, 1, MD_GOTOFENCEDOOR, 10, 0, 20, WALK, nullptr);
        UpdatePlayerComs();  // started (the recorder does not walk)
        // Set after the starting frame, so the values are the ones the running phase sees.
        e->path.count = c.pathPoints;
        e->WaitingTo = c.waitingTo;
        e->flags = c.flags;
        EXPECT_EQ(GameComWorld.hasArrived(e), c.arrived);
        UpdatePlayerComs();
        EXPECT_EQ(actor->count, c.arrived ? 0u : 1u);
        // Returned to standing before the unfinished walk is dropped, so that each case differs
        // from standing in one field only.
        e->path.count = 0;
        e->WaitingTo = nullptr;
        e->flags = 0;
        CleanGameComsStack(actor);
    }
}

// Arrived stays false throughout: a room move takes one frame to start and one to end, so six
// frames use up three moves without waiting for any of them.
TEST_F(GameComsTest, RoomMovesAreTakenOneEveryTwoFramesAndMobsRunToCatchUp) {
    PlayerCom* p = Actor();
    for (int i = 1; i <= 3; ++i) NewGC_GOTO3D(p->entity, 1, MC_GOTOROOM, 10.0f * i, 0, 0, WALK, nullptr);
    Arrived = false;
    for (int i = 0; i < 6; ++i) UpdatePlayerComs();
    EXPECT_EQ(Calls, (std::vector<std::string>{"go 10 0 mode 1 flags 98", "go 20 0 mode 1 flags 98",
                                              "go 30 0 mode 1 flags 98"}));
    EXPECT_EQ(p->count, 0u);

    PlayerCom* mob = Actor(PLAYERCOM_MOB);
    // The two distances lie 2 apart around the limit for running. Beyond it, with another move
    // queued behind, the second frame repeats the go with mode 3; below it the first go stands
    // alone.
    const float far = PickupReach + 26.0f, near = PickupReach + 24.0f;
    for (float x : {far, near}) {
        NewGC_GOTO3D(mob->entity, 1, MC_GOTOMOB, x, 0, 0, WALK, nullptr);
        NewGC_GOTO3D(mob->entity, 1, MC_GOTOMOB, 0, 0, 0, WALK, nullptr);
        Calls.clear();
        UpdatePlayerComs();
        UpdatePlayerComs();
        EXPECT_EQ(Calls.size(), x == far ? 2u : 1u) << x;
        if (x == far) {
            EXPECT_EQ(Calls.back(), Fmt("go %g 0 mode 3 flags 226", x));
        }
        CleanGameComsStack(mob);
    }
}

TEST_F(GameComsTest, OnlyTheOwnFinishedTurnIsSent) {
    for (bool own : {true, false}) {
        PlayerCom* actor = own ? Own() : Actor();
        actor->entity->position = {3, 0, 4};
        NewGC_ORIENT(actor->entity, 1.5f);
        // The turn recorder does not set this flag, so the test does; as long as it is set the
        // command waits, which the second frame checks.
        actor->entity->flags |= TOANGLE;
        Calls.clear();
        UpdatePlayerComs();
        UpdatePlayerComs();
        EXPECT_EQ(Calls, (std::vector<std::string>{"turn 1.5"}));
        actor->entity->flags &= ~TOANGLE;
        UpdatePlayerComs();
        EXPECT_EQ(Calls.size(), own ? 2u : 1u);
        if (own) {
            // Position 3, 4 comes from the entity and 1.5 is the heading that was asked for.
            EXPECT_EQ(Calls.back(), "send 165 3 4 1.5");
        }
        EXPECT_EQ(actor->count, 0u);
        RemoveAllPlayerComs();
    }
}

// The recorder leaves OwnStatus at 25 after the message, so the second walk would still find the
// player hidden. The message goes out once all the same, and HiddenCancelTick then holds the tick
// at which it was sent.
TEST_F(GameComsTest, TheOwnWalkLeavesHiddenModeOnce) {
    Own();
    OwnStatus = 25;
    NewGC_GOTO3D(ClientEntity, 1, 0, 1, 0, 1, WALK, nullptr);
    NewGC_GOTO3D(ClientEntity, 1, 0, 2, 0, 2, WALK, nullptr);
    for (int i = 0; i < 4; ++i) UpdatePlayerComs();
    EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "send 229"), 1);
    EXPECT_EQ(HiddenCancelTick, Tick);
}

TEST_F(GameComsTest, FadesWaitForTheFadeOrTheFight) {
    struct Case {
        // Outside a fight the finished fade decides. A fight elsewhere ends the command even with
        // the fade still running, whereas an entity inside the combat world keeps it although the
        // fade is done.
        bool enable, fight, inArena, fadeDone;
        bool finished;
    } cases[] = {
        {false, false, false, false, false}, {false, false, false, true, true}, {false, true, false, false, true},
        {false, true, true, true, false},    {true, false, false, true, true},  {true, true, true, false, false},
    };
    for (const Case& c : cases) {
        PlayerCom* a = Actor();
        (c.enable ? NewGC_ENABLE : NewGC_DISABLE)(a->entity, 0.8f);
        Fight = c.fight;
        InArena = c.inArena;
        FadeDone = c.fadeDone;
        Calls.clear();
        UpdatePlayerComs();
        UpdatePlayerComs();
        EXPECT_EQ(Calls.front(), c.enable ? "fade 0>1" : "fade 1>0");
        EXPECT_EQ(a->count, c.finished ? 0u : 1u) << c.enable << c.fight << c.inArena << c.fadeDone;
        if (c.finished) {
            EXPECT_EQ(Calls.back(), c.enable ? "end fade 1 visible 1" : "end fade 0 visible 0");
        }
        RemoveAllPlayerComs();
    }
}

TEST_F(GameComsTest, AnimationsEndlessLinkedAndWaiting) {
    PlayerCom* a = Actor();
    a->entity->Status = CUTSCENE;
    // The addresses 1 and 2 serve only to tell the two animations apart in the log and are never
    // read.
    auto* first = reinterpret_cast<ANIMATION*>(1);
    auto* second = reinterpret_cast<ANIMATION*>(2);
    NewGC_ANI(a->entity, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(a->count, 0u) << "no animation, no command";
    // An endless animation without end callback frees the stack at once.
    NewGC_ANI(a->entity, first, -1, nullptr, nullptr);
    UpdatePlayerComs();
    UpdatePlayerComs();
    EXPECT_EQ(a->count, 0u);
    EXPECT_EQ(Calls, (std::vector<std::string>{"play 1 loop -1"}));
    // Two queued together start together; the pair waits for the end.
    Calls.clear();
    NewGC_ANI(a->entity, first, 1, nullptr, nullptr);
    NewGC_ANI(a->entity, second, 1, nullptr, nullptr);
    // The start of the first command also plays the second one, so both lines come from a single
    // frame.
    UpdatePlayerComs();
    EXPECT_EQ(Calls, (std::vector<std::string>{"play 1 loop 1", "play 2 loop 1"}));
    for (int i = 0; i < 3; ++i) UpdatePlayerComs();
    EXPECT_EQ(a->count, 2u);
    AniEnded = true;
    // Enough frames for both commands to pass through their phases; the second must notice that it
    // has been played already.
    for (int i = 0; i < 4; ++i) UpdatePlayerComs();
    EXPECT_EQ(a->count, 0u);
    EXPECT_EQ(Calls.size(), 2u) << "the linked one was not played twice";
    // The linked command removed first leaves no dangling link behind.
    AniEnded = false;
    NewGC_ANI(a->entity, first, 1, nullptr, nullptr);
    NewGC_ANI(a->entity, second, 1, nullptr, nullptr);
    // Removed before either has started, so the first command's start must not follow a link to
    // freed memory; it plays alone.
    RemoveGameCom(a->entity, a->head->next);
    UpdatePlayerComs();
    EXPECT_EQ(Calls.back(), "play 1 loop 1");
}

// The limit is exclusive: with a catch at 1000 the time is kept at tick 11000, exactly 10000
// later, and cleared to 0 at 11001.
TEST_F(GameComsTest, MobsBreatheTenSecondsAfterACatch) {
    PlayerCom* mob = Actor(PLAYERCOM_MOB);
    mob->mob->catchTime = Tick;
    Tick += 10000;
    UpdatePlayerComs();
    EXPECT_EQ(mob->mob->catchTime, Tick - 10000);
    Tick += 1;
    UpdatePlayerComs();
    EXPECT_EQ(mob->mob->catchTime, 0u);
    Tick = 1000;
}

}  // namespace

namespace {

TEST_F(GameComsTest, MovementsFromTheServerAreCheckedBeforeTheyQueue) {
    PlayerCom* mob = Actor(PLAYERCOM_MOB);
    mob->mob->serverId = 9;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        // The fields are the mob's id, x, y, z, the heading in degrees and whether a turn follows
        // the walk. One bad value drops the whole packet: with a NaN heading the valid walk is not
        // queued either.
        BotMovesPacket move;
        DWORD queued;
    } cases[] = {
        {"a walk", {9, 1, 0, 2, 90, 0}, 1},
        {"a walk and a turn", {9, 1, 0, 2, 90, 1}, 2},
        {"an unknown mob", {10, 1, 0, 2, 90, 1}, 0},
        {"an endless position", {9, inf, 0, 2, 90, 0}, 0},
        {"no heading", {9, 1, 0, 2, nan, 1}, 0},
    };
    for (const Case& c : cases) {
        QueueBotMovement(c.move);
        EXPECT_EQ(mob->count, c.queued) << c.what;
        CleanGameComsStack(mob);
    }
    // The turn's heading in radians, wrapped.
    QueueBotMovement({9, 0, 0, 0, -90.0f, 1});
    ASSERT_EQ(mob->count, 2u);
    EXPECT_NEAR(*reinterpret_cast<float*>(mob->head->next->data), 4.712389f, 1e-5f);

    const int walks[] = {1, 2, 3, 16, 31}, others[] = {0, 4, 19, 255};
    for (int m : walks) EXPECT_TRUE(IsWalkMode(m)) << m;
    for (int m : others) EXPECT_FALSE(IsWalkMode(m)) << m;
    // A player the client does not know is dropped.
    QueuePlayerMovement({12345, 0, 1, 0, 1, WALK}, MC_GOTOROOM);
    // The one actor is the mob, so no actor was created for the unknown id.
    EXPECT_EQ(PlayerComCount, 1);
}

}  // namespace

namespace {

TEST_F(GameComsTest, ARoomLoadWaitsForTheAmbientFadeAndTheFightThenLoadsAndFreesItsRecord) {
    Own();
    auto room = [] {
        // The record and its two strings are on the heap because the command takes them over and
        // frees them, whether it ran or not.
        auto* r = new FirstRoomRecord;
        r->roomId = 7;
        r->loadName = StrDup("CELDA_B");
        r->doorName = StrDup("p2");
        return r;
    };
    NewGC_LOADROOM(ClientEntity, room(), 0);
    AmbientFading = true;
    UpdatePlayerComs();
    AmbientFading = false;
    Fight = true;
    UpdatePlayerComs();
    EXPECT_EQ(ClientPlayerCom->head->ready, 0) << "not ready while the sound fades or a fight runs";
    Fight = false;
    // The frame that finds both waits over only makes the command ready; the load itself comes a
    // frame later.
    UpdatePlayerComs();
    EXPECT_TRUE(Calls.empty());
    UpdatePlayerComs();
    EXPECT_EQ(Calls, (std::vector<std::string>{"load CELDA_B at p2 room 7"}));
    UpdatePlayerComs();
    EXPECT_EQ(ClientPlayerCom->count, 0u);
    // A record whose command never ran is freed with the stack (the sanitizer sees leaks).
    NewGC_LOADROOM(ClientEntity, room(), 1);
    CleanGameComsStack(ClientPlayerCom);
    // Without a record there is nothing to load, and no command is queued.
    NewGC_LOADROOM(ClientEntity, nullptr, 1);
    EXPECT_EQ(ClientPlayerCom->count, 0u);
}

// ---- Deaths ----

// A dying character's command runs its death's effects as their frames come,
// each once, and ends on the hold frame: another character is held there.
TEST_F(GameComsTest, ADeathRunsItsEffectsOnceAndIsHeldOnItsLastFrame) {
    PlayerCom* mob = Actor(PLAYERCOM_MOB);
    // A fatal blow: blood at frame 10, sound set 5 at frame 10 with the broken
    // weapon's sound and the flags' sets, marker -12 of kind 3.
    NewGC_KEEPDEAD(mob->entity, 1, 10, 5, 10, static_cast<DWORD>(-12), 3, 0x37, 1, 1);
    ASSERT_EQ(mob->count, 1u);
    EXPECT_EQ(mob->head->type, GC_KEEPDEAD);
    EXPECT_EQ(mob->head->ready, 1);
    // Sets the pose, runs one update and returns what that update alone asked for, joined by
    // commas.
    const auto frame = [&](int pose, int f) {
        Pose = pose;
        DeathFrame = f;
        Calls.clear();
        UpdatePlayerComs();
        std::string out;
        for (const std::string& c : Calls) out += (out.empty() ? "" : ", ") + c;
        return out;
    };
    EXPECT_EQ(frame(DEATH_NONE, 0), "") << "started";
    // No death pose yet means that the animation has not begun, so the command stays. Once a death
    // has been seen playing, the same pose means that it ran out and ends the command, as the last
    // table below shows.
    EXPECT_EQ(frame(DEATH_NONE, 0), "") << "waits for the death to play";
    EXPECT_EQ(frame(DEATH_PLAYING, 4), "");
    // The flags 0x37 appear in the marker line as decimal 55.
    EXPECT_EQ(frame(DEATH_PLAYING, 10), "effect 1, sound 5, sound 10, sound 13, sound 14, sound 15, sound 16, sound 17, "
                                        "marker -12 kind 3 flags 55");
    EXPECT_EQ(frame(DEATH_PLAYING, 40), "") << "each once";
    EXPECT_EQ(mob->count, 1u);
    EXPECT_EQ(frame(DEATH_PLAYING, 80), "hold");
    EXPECT_EQ(mob->count, 0u);

    // Effects not due yet wait for their frame; the marker needs frame 10.
    NewGC_KEEPDEAD(mob->entity, 2, 30, -1, 0, 7, 1, 0, 0, 0);
    // The pose still reads as playing at frame 80 from the previous death, but the starting frame
    // does not act on it.
    UpdatePlayerComs();
    EXPECT_EQ(frame(DEATH_PLAYING, 9), "");
    EXPECT_EQ(frame(DEATH_PLAYING, 10), "marker 7 kind 1 flags 0");
    // Frame 30 was skipped, so an effect is due from its frame onwards, not only exactly on it.
    EXPECT_EQ(frame(DEATH_PLAYING, 31), "effect 2");
    // A shorter death animation is held on its own last frame.
    DeathHold = 40;
    EXPECT_EQ(frame(DEATH_PLAYING, 40), "hold");
    EXPECT_EQ(mob->count, 0u);

    // Another animation than a death ends the command at once; so does a
    // death that ran out before its hold frame was seen.
    const struct {
        const char* what;
        std::vector<int> poses;
        std::string last;
    } ends[] = {
        {"another animation", {DEATH_OTHER}, ""},
        {"a death that ran out", {DEATH_PLAYING, DEATH_NONE}, "hold"},
    };
    for (const auto& c : ends) {
        SCOPED_TRACE(c.what);
        // The value -1 stands for no effect, no sound and no marker, so a hold is the only call
        // that can appear. Frame 20 lies below the hold frame, still 40 here, so it is the pose
        // that ends the command.
        NewGC_KEEPDEAD(mob->entity, -1, 0, -1, 0, 0, -1, 0, 0, 0);
        UpdatePlayerComs();
        std::string last;
        for (int pose : c.poses) last = frame(pose, 20);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(mob->count, 0u);
    }
}

// The own player's death ends with the room the server sent during the fight,
// queued to load when the fight is over.
TEST_F(GameComsTest, TheOwnDeathQueuesTheWaitingRoomLoad) {
    PlayerCom* own = Own();
    auto* waiting = new FirstRoomRecord;
    waiting->roomId = 7;
    waiting->loadName = StrDup("PASILLO");
    waiting->doorName = StrDup("p1");
    DataRoomToStack = waiting;
    NewGC_KEEPDEAD(own->entity, -1, 0, -1, 0, 0, -1, 0, 0, 1);
    UpdatePlayerComs();
    Pose = DEATH_PLAYING;
    DeathFrame = 80;
    UpdatePlayerComs();
    EXPECT_EQ(DataRoomToStack, nullptr) << "taken";
    ASSERT_EQ(own->count, 1u);
    const GameCom* load = own->head;
    EXPECT_EQ(load->type, GC_LOADROOM);
    // Queued as not ready, so it passes the same checks for the ambient fade and the fight as any
    // other room load.
    EXPECT_EQ(load->ready, 0);
    const FirstRoomRecord* copy = reinterpret_cast<const FirstRoomRecord*>(load->data);
    EXPECT_EQ(copy->roomId, 7);
    EXPECT_STREQ(copy->loadName, "PASILLO");
    EXPECT_STREQ(copy->doorName, "p1");
    EXPECT_TRUE(std::find(Calls.begin(), Calls.end(), "hold") == Calls.end()) << "the own player is not held";
    // Fight is already false, so this frame makes the load ready and the next one runs it.
    UpdatePlayerComs();  // the load waits for the fight's end, then loads
    UpdatePlayerComs();
    EXPECT_EQ(Calls.back(), "load PASILLO at p1 room 7");
}

TEST_F(GameComsTest, TheOwnDeathWithoutAWaitingRoomEndsTheGame) {
    PlayerCom* own = Own();
    DataRoomToStack = nullptr;
    NewGC_KEEPDEAD(own->entity, -1, 0, -1, 0, 0, -1, 0, 0, 1);
    UpdatePlayerComs();
    Pose = DEATH_PLAYING;
    DeathFrame = 80;
    // The update runs in a child process, so the exit does not end the test run, and the command
    // is still on the stack here for TearDown to free. The pattern is matched against the child's
    // error output.
    EXPECT_EXIT(UpdatePlayerComs(), ::testing::ExitedWithCode(1), "ABORT!.*We have no DataRoomToStack on Dead Client");
}

// ---- The command tags' debug view ----

class GameComTagTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it has to be checked
        // here before the files and fonts are used.
        if (HasFatalFailure()) return;
        // The order matters: the sample art must exist before the fonts load, and the fonts put
        // the folder on the search path from which InitGameComs takes the tag image.
        WriteSampleArt();
        LoadFixtureFonts();  // the fonts' start-up puts their folder, where the tags are, on the search path
        InitGameComs();
    }
    void TearDown() override {
        // The actors and their commands go before the command module is shut down.
        FreeRoom(RoomActors::All);
        ShutdownGameComs();
        ToolkitTest::TearDown();
    }
};

TEST_F(GameComTagTest, ATagShowsTheTypeNameAndTheCommandsFlags) {
    ASSERT_NE(GameComsImage, nullptr);
    ENTITY* e = MemNew<ENTITY>("test", __LINE__);
    LinkEntity(e);
    PlayerCom* actor = AddPlayerCom(e, PLAYERCOM_PLAYER, nullptr);
    ASSERT_NE(actor, nullptr);
    NewGC_ORIENT(e, 1.0f);
    NewGC_DESTROY(e);
    // This flag belongs to the actor, so both tags show it, whereas ready is kept per command and
    // differs between the two.
    actor->running = 1;
    actor->head->next->ready = 0;
    const WORD green = Rgb16(0, 255, 0), white = Rgb16(250, 250, 250);
    const struct {
        const char* what;
        const GameCom* command;
        int x, y;
        bool marks[4];  // head, running, finished, ready
    } cases[] = {
        {"the head, started and ready", actor->head, 100, 100, {true, true, false, true}},
        {"the next, not ready", actor->head->next, 300, 200, {false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Wipes the first tag, so that its pixels cannot count for the second.
        FillRect(BackBlock->surface, 0, 0, 640, 480, 0);
        DrawGameComTag(actor, c.command, c.x, c.y);
        // The marks are squares of 3 by 3 pixels, 4 apart, at y + 1, 5, 9 and 13; a set one has
        // all 9 pixels green and an unset one none.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(CountColour(BackBlock, c.x + 1, c.y + 1 + 4 * i, 3, 3, green), c.marks[i] ? 9 : 0) << i;
        EXPECT_GT(CountColour(BackBlock, c.x + 7, c.y + 1, 100, 14, white), 10) << "the type name";
        // The tag strip's last square, beyond the name.
        EXPECT_GT(CountColour(BackBlock, c.x + 114, c.y + 2, 12, 12, PixelOf(BackBlock, c.x + 119, c.y + 7)), 100);
        // The count above would also pass on an empty black area, since it compares with the
        // square's own centre; this rules that out.
        EXPECT_NE(PixelOf(BackBlock, c.x + 119, c.y + 7), 0) << "the tag image";
    }
    DrawGameComTag(nullptr, actor->head, 0, 0);  // nothing to show
    DrawGameComTag(actor, nullptr, 0, 0);
}

}  // namespace
