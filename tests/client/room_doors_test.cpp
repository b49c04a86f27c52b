// Doors and room players on the baked sample cell (CELDA_A, one door in the
// east wall) on the test clock: the door commands' phases, characters walking
// out through the door and in through it, and players entering and leaving
// the room as the network library reports them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Orvane/ComplexQln.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Render.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/gameplay/GameDoors.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "platform/clock.h"
#include "platform/rand.h"
#include "platform/testing.h"
#include "character_data.h"
#include "room_fixture.h"

namespace {

constexpr char kSet[] = "Guardia1";
constexpr DWORD kSession = 7, kOwnId = 100;
// A man of the generator's sample data.
constexpr BYTE kMan[11] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0};

std::vector<std::pair<WORD, std::vector<BYTE>>> Sent;
void Catch(UINT, WORD type, const BYTE* data, std::size_t size) { Sent.push_back({type, {data, data + size}}); }

// What the client's message procedure does with the room notifications.
DWORD RoomProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD) {
    if (message == NETMSG_PLAYERENTERED) NetMsg_PlayerEntered(DWORD(wParam), reinterpret_cast<NetPlayerBlock*>(data));
    if (message == NETMSG_PLAYERLEFT) NetMsg_PlayerLeft(DWORD(wParam));
    return 1;
}

DWORD Dispatch(UINT message, WPARAM wParam, DWORD_PTR data) {
    return DispatchNetMessage(nullptr, message, wParam, reinterpret_cast<LPARAM>(new NetMsgRecord{data, kSession}));
}

char* HeapText(const char* s) {
    char* t = static_cast<char*>(std::malloc(std::strlen(s) + 1));
    std::strcpy(t, s);
    return t;
}

std::vector<WORD> Types(const ENTITY* e) {
    std::vector<WORD> out;
    const PlayerCom* a = GetPlayerCom(e);
    for (const GameCom* c = a ? a->head : nullptr; c; c = c->next) out.push_back(c->type);
    return out;
}
std::vector<WORD> SubIds(const ENTITY* e) {
    std::vector<WORD> out;
    const PlayerCom* a = GetPlayerCom(e);
    for (const GameCom* c = a ? a->head : nullptr; c; c = c->next) out.push_back(c->subId);
    return out;
}

bool Listed(const ENTITY* e) {
    for (const ENTITY* x = EntityList.head; x; x = x->next)
        if (x == e) return true;
    return false;
}

class RoomDoorsTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Install(SampleRoomText("CELDA_A"));
        ASSERT_TRUE(InstallCharacterFiles(session_->folder().game()));
        BrenmoorWorld.materialLibrary = MemNew<MATLIB>("room_doors_test", __LINE__);
        ActiveWorld = &BrenmoorWorld;
        render_->world = &BrenmoorWorld;
        CurrentRender = render_.get();
        LoadDoorStyles();
        auto* zone = new ZONE;
        ASSERT_EQ(zone->LoadZone("CELDA_A", 0, nullptr, 0), 1);
        zone->SetZoneCamera(0);
        zone->UpdateZoneFrame();
        plat::SetTestClock(1000);
        GetTimer();
        plat::srand(1);
        set_.name = StrDup(kSet);
        for (int i = 0; i < 3; ++i) {
            auto* level = MemNew<SKINNEDCOMPLEX>("room_doors_test", __LINE__);
            ASSERT_EQ(level->Load(("DATA\\BOTS\\" + std::string(kSet) + "_" + std::to_string(i) + ".QLN").c_str(), 0), 1);
            set_.lod[i] = level;
        }
        for (int s = 0; s < kEntityAnimSlots; ++s) {
            slots_[s] = LoadQLNAnimation(&BrenmoorWorld, (std::string("DATA\\ANIMACIONES\\") + EntityAnimNames[s] + ".qln").c_str());
            ASSERT_NE(slots_[s], nullptr) << s;
        }
        for (int slot : {ANIM_GIRAI, ANIM_GIRAD, ANIM_ANDAR, ANIM_CORRER, ANIM_ANDARATRAS})
            SetupMov(slots_[slot], 0x800, nullptr, "bip01");
        PrepareEntityTurnAnimations(slots_[ANIM_GIRAI], slots_[ANIM_GIRAD]);
        GameComWorld = DefaultGameComWorld();
        Sent.clear();
        GamePacketSinkHook = Catch;
        // The client in the room: its own entity and actor, its session and record.
        ResetNetRegistry();
        RegisterProc(RoomProc);
        GameConnection = kSession;
        OwnPlayerId = kOwnId;
        Dispatch(NETMSG_CONNECTEDTOSERVER, kOwnId, reinterpret_cast<DWORD_PTR>(HeapText("Servidor")));
        ClientEntity = Make(-100.0f, -100.0f);
        ASSERT_NE(ClientEntity, nullptr);
        auto* own = new PlayerData;
        own->nick = HeapText("Ana");
        ASSERT_NE(AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, own), nullptr);
        ClientNetPlayer = new NetPlayerRecord{kOwnId, "Ana", ClientEntity};
        RoomLoadingFlag = ClientLeftFlag = GotoRequested = 0;
        NetState = NETSTATE_NORMAL;
    }

    void TearDown() override {
        FreeRoom(RoomActors::All);
        delete ClientNetPlayer;
        ClientNetPlayer = nullptr;
        // The records of players still in the room.
        RefreshNetPlayerIds();
        for (DWORD i = 0; i < NetPlayerIdCount; ++i)
            if (NetPlayerIds[i] != kOwnId) FreeNetPlayerRecord(NetPlayerIds[i]);
        ResetNetRegistry();
        RefreshNetPlayerIds();
        GameConnection = 0;
        GamePacketSinkHook = nullptr;
        FreeAngleTable();
        for (SKINNEDCOMPLEX*& level : set_.lod) MemDelete(level), level = nullptr;
        StrFree(&set_.name);
        BrenmoorWorld.Delete();
        ActiveWorld = world_.get();
        render_->world = world_.get();
        FreeDoorStyles();
        NetState = NETSTATE_NONE;
        RoomTest::TearDown();
    }

    ENTITY* Make(float x, float z) {
        const float p[3] = {x, 0.0f, z};
        ENTITY* e = CloneEntity(&set_, p);
        if (e) e->animSet = slots_;
        return e;
    }
    // Another player's character with its actor.
    ENTITY* Player(float x, float z, const char* nick) {
        ENTITY* e = Make(x, z);
        auto* data = new PlayerData;
        data->nick = HeapText(nick);
        AddPlayerCom(e, PLAYERCOM_PLAYER, data);
        return e;
    }

    static ZoneDoor* Door() { return CurZone->doors[0]; }
    static AnimState& DoorClock() { return *Door()->model->animState; }

    // One frame: the entities (and the doors) step, then the actors' commands.
    static void Step(DWORD ms = 20) {
        plat::AdvanceTestClock(ms);
        ++FrameState.frameStamp;
        GetTimer();
        UpdateEntityPlanes();
        UpdateEntities();
        UpdateEffects();
        UpdatePlayerComs();
    }
    // Steps until done() holds; false after limit ms.
    template <class F>
    static bool StepUntil(F done, DWORD limit = 30000) {
        for (DWORD t = 0; t < limit; t += 20) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    // A player entering: the registry's record (name, aspect, definition), then 1047.
    static void Enter(DWORD id, const char* nick, const PlayerDefinitionBlock& d) {
        std::vector<BYTE> definition;
        ASSERT_EQ(WritePacket(d, definition), PacketResult::Ok);
        auto* block = static_cast<NetPlayerBlock*>(std::calloc(1, sizeof(NetPlayerBlock)));
        block->name = HeapText(nick);
        block->secondBlock = static_cast<BYTE*>(std::malloc(42));
        std::memcpy(block->secondBlock, definition.data(), 42);
        block->firstBlock = static_cast<BYTE*>(std::malloc(11));
        std::memcpy(block->firstBlock, kMan, 11);
        Dispatch(NETMSG_PLAYERENTERED, id, reinterpret_cast<DWORD_PTR>(block));
    }
    static void Leave(DWORD id) { Dispatch(NETMSG_PLAYERLEFT, id, kSession); }
    static PlayerDefinitionBlock Definition(float x, float z, BYTE enterMode) {
        PlayerDefinitionBlock d{};
        d.x = x, d.z = z, d.heading = 90.0f;
        d.enterMode = enterMode;
        d.status = 0;
        return d;
    }
    static ENTITY* EntityOf(DWORD id) {
        NetPlayerRecord* r = GetNetPlayerRecord(id);
        return r ? r->entity : nullptr;
    }

    ModelAnimSet set_;
    ANIMATION* slots_[kEntityAnimSlots] = {};
};

// ---- The door commands --------------------------------------------------------------------

// The room's door leaf wears its planks: the textures' folder is searched
// when the room loads, as in the game.
// While a board game or a card table runs, the room goes on underneath: a
// character turns and walks, and its actor's commands end (the room once ran
// with the mini-game's world active: the turn never ended and the commands
// piled up behind it until the stack was full).
TEST_F(RoomDoorsTest, UnderAMiniGameTheRoomsCharactersTurnAndWalk) {
    const struct {
        const char* what;
        WORLD* own;
        int (*frame)();
    } games[] = {{"a board game", &BoardWorld, FrameAD}, {"a card table", &MusWorld, FrameMus}};
    AppActive = 1;
    for (const auto& g : games) {
        SCOPED_TRACE(g.what);
        ENTITY* e = Player(-100.0f, 50.0f, "Bea");
        ASSERT_NE(e, nullptr);
        NewGC_ORIENT(e, 3.1415927f);
        NewGC_GOTO3D(e, 1, MD_GOTOFENCEDOOR, 0.0f, 0.0f, 50.0f, WALK, nullptr);  // ends on arrival
        NewGC_ORIENT(e, 0.0f);
        ActiveWorld = g.own;
        const auto arrived = [e] { return std::hypot(e->position.x, e->position.z - 50.0f) < 6.0f; };
        bool done = false;
        for (int t = 0; t < 1500 && !done; ++t) {
            plat::AdvanceTestClock(20);
            ++FrameState.frameStamp;
            EXPECT_EQ(g.frame(), 1);
            done = Types(e).empty() && arrived();
        }
        ActiveWorld = &BrenmoorWorld;
        EXPECT_TRUE(Types(e).empty()) << "commands left: " << Types(e).size();
        EXPECT_TRUE(arrived()) << e->position.x << ", " << e->position.z;
    }
}

TEST_F(RoomDoorsTest, TheDoorLeafHasItsTexture) {
    ASSERT_GE(CurZone->doorCount, 1);
    const COMPLEX* door = Door()->model;
    ASSERT_NE(door, nullptr);
    int textured = 0, plain = 0;
    for (const OBJECT* o = door->objects; o; o = o->next)
        for (int s = 0; s < o->subObjectCount; ++s) {
            const int n = o->slots[s].materialNumber;
            const MATERIAL* m = n >= 0 && n < MATLIB::kSlots ? BrenmoorWorld.materialLibrary->slots[n].Get() : nullptr;
            (m && m->texture.Get() ? textured : plain) += 1;
        }
    EXPECT_GT(textured, 0) << "the leaf is drawn without its planks";
    EXPECT_EQ(plain, 0);
}

TEST_F(RoomDoorsTest, ALeavingCharacterWalksOutAndIsDestroyedOnlyOnceTheDoorClosedBehindIt) {
    ENTITY* e = Player(-100.0f, 50.0f, "Bea");
    ASSERT_NE(e, nullptr);
    EntityExitDoor(e, 0);
    EXPECT_EQ(Types(e), (std::vector<WORD>{GC_GOTO3D, GC_ORIENT, GC_OPENDOOR, GC_CLOSEDOOR, GC_DESTROY}));
    EXPECT_EQ(SubIds(e), (std::vector<WORD>{MD_GOTOFENCEDOOR, 0, kDoorLeaving, kDoorLeaving, 0}));
    VECTOR leave;
    GetDoorFloorPosition(&leave, 0);
    EXPECT_NEAR(leave.x, 150.0f, 1.0f);
    EXPECT_NEAR(leave.y, 0.0f, 1.0f) << "on the floor below the door";

    // The walk ends at the door's leave point, turned to the door.
    ASSERT_TRUE(StepUntil([&] { return Types(e).front() == GC_OPENDOOR; }));
    EXPECT_LT(std::hypot(e->position.x - leave.x, e->position.z - leave.z), 6.0f);
    // The door opens and is held open.
    ASSERT_TRUE(StepUntil([&] { return Types(e).front() == GC_CLOSEDOOR; }));
    EXPECT_EQ(DoorClock().playState, 3);
    EXPECT_GE(DoorClock().frameA, 30);
    EXPECT_EQ(GetPlayerCom(e)->inDoor, 1);
    // The character walks through and away; then the door closes and it goes.
    ASSERT_TRUE(StepUntil([&] { return !Listed(e); }));
    EXPECT_EQ(GetPlayerCom(e), nullptr);
    EXPECT_TRUE(DoorClock().animation == nullptr || DoorClock().frameA >= 60) << "closing or closed";
    EXPECT_EQ(PlayerComCount, 1);
}

TEST_F(RoomDoorsTest, AnEnteringCharacterStartsInTheDoorwayTurnedInAndTheDoorClosesOnceItIsIn) {
    ENTITY* e = Player(0.0f, 0.0f, "Bea");
    EntityEnterDoor(e, 0);
    EXPECT_EQ(Types(e), (std::vector<WORD>{GC_OPENDOOR, GC_CLOSEDOOR}));
    EXPECT_EQ(SubIds(e), (std::vector<WORD>{kDoorEntering, kDoorEntering}));
    EXPECT_NEAR(e->position.x, 240.0f, 1.0f) << "the enter point, outside in the doorway";
    EXPECT_NEAR(e->model->angles.y, 1.5707964f, 1e-3f) << "facing into the room";
    ASSERT_TRUE(StepUntil([&] { return Types(e).empty(); }));
    EXPECT_NEAR(e->position.x, 150.0f, 6.0f) << "walked to the leave point";
    EXPECT_EQ(GetPlayerCom(e)->inDoor, 0);
    EXPECT_EQ(e->Status, STOP);
    // A door index the zone does not have queues nothing.
    EntityEnterDoor(e, 3);
    EntityExitDoor(e, 3);
    EXPECT_TRUE(Types(e).empty());
}

TEST_F(RoomDoorsTest, DoorPhasesWaitForAClosingDoorAndForOthersInTheDoor) {
    ENTITY* a = Player(-100.0f, 0.0f, "Bea");
    ENTITY* b = Player(-100.0f, 60.0f, "Cid");
    PlayerCom* pa = GetPlayerCom(a);
    PlayerCom* pb = GetPlayerCom(b);
    GameCom open{};
    open.type = GC_OPENDOOR;
    open.data = 0;
    // A closing door (frame 60 on) holds a second opener back.
    LaunchDoorAniFromName(Door()->model);
    DoorClock().SetFrame(60.0f);
    EXPECT_EQ(OpenDoor_CALLBACK(pa, &open, GCS_WAITING), 0);
    EXPECT_EQ(pa->inDoor, 1);
    DoorClock().SetFrame(20.0f);
    EXPECT_EQ(OpenDoor_CALLBACK(pa, &open, GCS_WAITING), 1);
    // Frames of the opening: walks on from frame 8, held open from 30.
    struct OpenFrame {
        float frame;
        int style;
        BYTE result;
        int status;
        int playState;
    };
    const OpenFrame frames[] = {
        {5, 0, 0, STOP, 1}, {8, 0, 0, WALK, 1}, {30, 0, 1, WALK, 3}, {8, 3, 0, STOP, 1}, {31, 4, 1, WALK, 3},
    };
    for (const OpenFrame& f : frames) {
        SCOPED_TRACE(f.frame);
        StopEntity(a);
        Door()->style = f.style;
        DoorClock().SetFrame(f.frame);
        DoorClock().playState = 1;
        EXPECT_EQ(OpenDoor_CALLBACK(pa, &open, GCS_RUNNING), f.result);
        EXPECT_EQ(a->Status, f.status);
        EXPECT_EQ(DoorClock().playState, f.playState);
    }
    Door()->style = 0;
    // A door the zone does not have never opens (the command waits for a clean-up).
    GameCom none{};
    none.type = GC_OPENDOOR;
    none.data = 5;
    EXPECT_EQ(OpenDoor_CALLBACK(pa, &none, GCS_RUNNING), 0);

    // Closing: not while another character is in a door; never by the client.
    auto close = [&](PlayerCom* actor) {
        GameCom c{};
        c.type = GC_CLOSEDOOR;
        c.data = reinterpret_cast<std::uintptr_t>(new CloseDoorData{0, {150, 0, 10}});
        DoorClock().SetFrame(30.0f);
        DoorClock().playState = 3;
        CloseDoor_CALLBACK(actor, &c, GCS_START);
        CloseDoor_CALLBACK(actor, &c, GCS_DESTROY);
        return DoorClock().frameA;
    };
    pb->inDoor = 1;
    EXPECT_EQ(close(pa), 30) << "Cid is passing a door";
    pb->inDoor = 0;
    EXPECT_EQ(close(ClientPlayerCom), 30) << "the client's door changes the room instead";
    EXPECT_EQ(close(pa), 60);
    EXPECT_EQ(DoorClock().playState, 1);

    // Through the door: the distance from the door point that ends the wait.
    struct Distance {
        PlayerCom* actor;
        float x;
        BYTE result;
    };
    ClientEntity->position = ClientEntity->model->position = {150, 0, 10};
    const Distance distances[] = {
        {pa, 100.0f, 0}, {pa, 150.0f + 371.0f, 1}, {ClientPlayerCom, 150.0f + 20.0f, 0}, {ClientPlayerCom, 150.0f + 41.0f, 1},
    };
    for (const Distance& d : distances) {
        SCOPED_TRACE(d.x);
        ENTITY* e = d.actor->entity;
        e->position = e->model->position = {d.x, 0, 10};
        d.actor->inDoor = 1;
        GameCom c{};
        c.type = GC_CLOSEDOOR;
        c.data = reinterpret_cast<std::uintptr_t>(new CloseDoorData{0, {150, 0, 10}});
        EXPECT_EQ(CloseDoor_CALLBACK(d.actor, &c, GCS_WAITING), d.result);
        EXPECT_EQ(d.actor->inDoor, d.result ? 0 : 1);
        CloseDoor_CALLBACK(d.actor, &c, GCS_DESTROY);
    }

    // The client's door request goes out once and waits for the server.
    GameCom pass{};
    pass.type = GC_SEND_PASSDOOR;
    EXPECT_EQ(SendPassDoor_CALLBACK(ClientPlayerCom, &pass, GCS_WAITING), 1);
    EXPECT_EQ(SendPassDoor_CALLBACK(ClientPlayerCom, &pass, GCS_START), 1);
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].first, 6);
    EXPECT_EQ(Sent[0].second, (std::vector<BYTE>{1})) << "the door's code";
    EXPECT_EQ(SendPassDoor_CALLBACK(ClientPlayerCom, &pass, GCS_RUNNING), 0);
}

// ---- Players entering and leaving ---------------------------------------------------------

// Players' characters are built from their stored appearance: the generator's data.
class RoomPlayersTest : public RoomDoorsTest {
protected:
    void SetUp() override {
        RoomDoorsTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(LoadGeneratorData(session_->folder().game()));
        // The walks' root motion, as the cloned test figures have it.
        ANIMATION** set = GetAspectAnimSet(0, true);
        ASSERT_NE(set, nullptr);
        for (int slot : {ANIM_ANDAR, ANIM_CORRER, ANIM_ANDARATRAS}) {
            FreeMov(set[slot]);
            SetupMov(set[slot], 0x800, nullptr, "bip01");
        }
    }
    void TearDown() override {
        FreeRoom(RoomActors::All);
        FreeGeneratorData();
        RoomDoorsTest::TearDown();
    }
};

TEST_F(RoomPlayersTest, PlayersEnterInPlaceThroughTheDoorOrQuietlyWhileTheRoomLoads) {
    // In place: where the definition says, fading in.
    Enter(201, "Bea", Definition(-50.0f, -80.0f, 0xff));
    ENTITY* bea = EntityOf(201);
    ASSERT_NE(bea, nullptr);
    EXPECT_NEAR(bea->position.x, -50.0f, 0.01f);
    EXPECT_EQ(Types(bea), (std::vector<WORD>{GC_ENABLE}));
    EXPECT_STREQ(GetPlayerCom(bea)->player->nick, "Bea");
    // Standing in the door's sector: walks in through the door.
    Enter(202, "Cid", Definition(180.0f, 10.0f, 0));
    ENTITY* cid = EntityOf(202);
    ASSERT_NE(cid, nullptr);
    EXPECT_EQ(Types(cid), (std::vector<WORD>{GC_OPENDOOR, GC_CLOSEDOOR}));
    EXPECT_NEAR(cid->position.x, 240.0f, 1.0f);
    ASSERT_TRUE(StepUntil([&] { return Types(cid).empty() && Types(bea).empty(); }));
    EXPECT_NEAR(cid->position.x, 150.0f, 6.0f);
    // While the client's own room loads: at its place, nothing queued.
    RoomLoadingFlag = 1;
    Enter(203, "Dan", Definition(180.0f, 10.0f, 0));
    ASSERT_NE(EntityOf(203), nullptr);
    EXPECT_TRUE(Types(EntityOf(203)).empty());
    EXPECT_NEAR(EntityOf(203)->position.x, 180.0f, 0.01f);
    RoomLoadingFlag = 0;
    // A surname filling its field without NUL is cut to 15 characters.
    PlayerDefinitionBlock d = Definition(0.0f, 0.0f, 0xff);
    std::memset(d.surname, 'X', sizeof d.surname);
    d.marker = -1;
    d.actionId = 9;
    d.status = 0x85;
    Enter(204, "Eva", d);
    const PlayerData* eva = GetPlayerCom(EntityOf(204))->player;
    EXPECT_EQ(std::string(eva->surname), std::string(15, 'X'));
    EXPECT_EQ(eva->marker, -1);
    EXPECT_EQ(eva->actionId, 9);
    EXPECT_EQ(eva->status, 0x85);
    // The client itself: its actor takes the status, no second entity.
    const int entities = EntityList.count;
    PlayerDefinitionBlock own = Definition(0.0f, 0.0f, 0xff);
    own.actionId = 4;
    Enter(kOwnId, "Ana", own);
    EXPECT_EQ(EntityList.count, entities);
    EXPECT_EQ(ClientPlayerCom->player->actionId, 4);
    // A position that is no number makes no character.
    PlayerDefinitionBlock bad = Definition(std::nanf(""), 0.0f, 0xff);
    Enter(205, "Fez", bad);
    EXPECT_EQ(EntityOf(205), nullptr);
    EXPECT_EQ(EntityList.count, entities);
}

// A player announced twice without leaving between (a server's repeated
// 1047) keeps the one record and the one character it has: a second record
// once replaced the first, which was lost, and a second character stood on
// the first. Its leave then frees that record.
TEST_F(RoomPlayersTest, APlayerAnnouncedTwiceKeepsItsOneRecordAndCharacter) {
    Enter(201, "Bea", Definition(-50.0f, -80.0f, 0xff));
    NetPlayerRecord* record = GetNetPlayerRecord(201);
    ENTITY* bea = EntityOf(201);
    ASSERT_NE(bea, nullptr);
    const int entities = EntityList.count, actors = PlayerComCount;
    Enter(201, "Bea", Definition(60.0f, 40.0f, 0xff));
    EXPECT_EQ(GetNetPlayerRecord(201), record);
    EXPECT_EQ(EntityOf(201), bea);
    EXPECT_EQ(EntityList.count, entities);
    EXPECT_EQ(PlayerComCount, actors);
    Leave(201);
    EXPECT_EQ(GetNetPlayerRecord(201), nullptr);
    ASSERT_TRUE(StepUntil([&] { return !Listed(bea); }));
}

TEST_F(RoomPlayersTest, PlayersLeavingFadeOutAndLeaveNothingBehind) {
    Enter(201, "Bea", Definition(-50.0f, -80.0f, 0xff));
    Enter(202, "Cid", Definition(-50.0f, 40.0f, 0xff));
    Enter(203, "Dan", Definition(60.0f, -80.0f, 0xff));
    Enter(204, "Eva", Definition(60.0f, 40.0f, 0xff));
    ASSERT_TRUE(StepUntil([&] { return Types(EntityOf(201)).empty() && Types(EntityOf(204)).empty(); }));
    ENTITY* bea = EntityOf(201);
    ENTITY* cid = EntityOf(202);
    ENTITY* dan = EntityOf(203);
    ENTITY* eva = EntityOf(204);

    // Leaving in place: fade out, then destroyed; the record goes at once.
    Leave(201);
    EXPECT_EQ(Types(bea), (std::vector<WORD>{GC_DISABLE, GC_DESTROY}));
    EXPECT_EQ(GetNetPlayerRecord(201), nullptr);
    // Leaving with a walk still queued: the walk, then the fade.
    NewGC_GOTO3D(cid, 1, MC_GOTOROOM, 0.0f, 0.0f, 0.0f, WALK, nullptr);
    Leave(202);
    EXPECT_EQ(Types(cid), (std::vector<WORD>{GC_GOTO3D, GC_DISABLE, GC_DESTROY}));
    // Leaving through the door: the door's sequence already ends in DESTROY.
    EntityExitDoor(dan, 0);
    Leave(203);
    EXPECT_EQ(Types(dan), (std::vector<WORD>{GC_GOTO3D, GC_ORIENT, GC_OPENDOOR, GC_CLOSEDOOR, GC_DESTROY}));
    // While the client itself is between rooms nothing is queued.
    ClientLeftFlag = 1;
    Leave(204);
    EXPECT_TRUE(Types(eva).empty());
    ClientLeftFlag = 0;
    ASSERT_TRUE(StepUntil([&] { return !Listed(bea) && !Listed(cid) && !Listed(dan); }));
    EXPECT_EQ(PlayerComCount, 2) << "the client and Eva, whose character waits for the room's end";

    // A player whose character walked out and was destroyed before its 1048:
    // its record lost the entity, so nothing reaches the freed character.
    Enter(205, "Fez", Definition(60.0f, -80.0f, 0xff));
    ENTITY* fez = EntityOf(205);
    EntityExitDoor(fez, 0);
    ASSERT_TRUE(StepUntil([&] { return !Listed(fez); }));
    ASSERT_NE(GetNetPlayerRecord(205), nullptr);
    EXPECT_EQ(GetNetPlayerRecord(205)->entity, nullptr);
    MovementRecord move{};
    move.playerId = 205;
    move.mode = WALK;
    QueuePlayerMovement(move, MC_GOTOROOM);
    Leave(205);
    EXPECT_EQ(GetNetPlayerRecord(205), nullptr);
    // The client's own 1048 marks it as leaving.
    Leave(kOwnId);
    EXPECT_EQ(ClientLeftFlag, 1);
    ClientLeftFlag = 0;
}

}  // namespace
