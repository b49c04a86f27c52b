// A frame of the baked sample cell with a room of characters: three in five
// players (the player models of tools/chargen), two in five mobs ("lobo gris"
// of the sample's Lobo model set, made by the room-ready pass from a mob list,
// one in four of them a corpse), walking between floor points through their
// command stacks, and 10 rectangle boxes on the room's camera. The frame is
// the main world's frame in a running room, drawing included, as the client
// runs it: the zone's step, the room view (the camera's background into the
// back buffer), the entities' and effects' steps, the room's render of the
// world and its characters, the boxes' per-frame update, the actors' command
// stacks, and the present of the back buffer. "steps_ms" and "draw_ms" split
// the frame between the two kinds of work.
//
// It runs at 10, 30 and 100 characters and at kMostCharacters, the most a
// room holds today: with 120 the characters' materials no longer fit the
// material library. Raise it with that limit.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Render.h"
#include "Orvane/String.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/kernel/config.h"
#include "client/world/zsystem.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/fx.h"
#include "client/world/zone.h"
#include "platform/rand.h"
#include "platform/testing.h"
#include "room_frame.h"
#include "tools/chargen/CharacterArt.h"
#include "video_session.h"

namespace {

constexpr int kBoxes = 10;
constexpr int kMostCharacters = 119;

// The sample's NPC types: one mob type on the Lobo model set.
std::vector<BYTE> NPCTable() {
    PacketWriter w;
    w.u16(1);
    w.netString("Lobo");
    w.u16(1);
    w.netString("lobo gris");
    w.u32(1);
    w.u16(500); w.u16(0); w.u16(0); w.u8(0);
    for (int k = 0; k < 7; ++k) w.u32(k == 5 ? 3 : 0);
    w.u8(1);
    w.u16(0);
    w.u16(0); w.u16(0); w.u16(0); w.u8(0); w.u16(0);
    return w.bytesOut();
}

// One camera of rectangle boxes.
std::vector<BYTE> BoxesRecord() {
    PacketWriter w;
    w.u8(1);
    w.u16(kBoxes);
    for (int i = 0; i < kBoxes; ++i) {
        w.netString(("caja" + std::to_string(i)).c_str());
        w.u8(0);
        w.u8(0);
        w.u8(1);
        w.i32(40 * i); w.i32(100); w.i32(32); w.i32(48);
        w.u8(1);
        w.u32(0);
    }
    return w.bytesOut();
}

class FullRoom {
public:
    explicit FullRoom(int characters)
        : mobCount(characters * 2 / 5), playerCount(characters - characters * 2 / 5),
          session_(std::make_unique<VideoSession>()) {
        if (!session_->started() || !StartRoomRender(render_)) return;
        const std::filesystem::path game = session_->folder().game();
        namespace fs = std::filesystem;
        if (!BakeSampleRoom(session_->folder(), "CELDA_A")) return;
        const fs::path staging = game / "staging";
        if (!chargen::WriteModels(staging.string()) || !chargen::WriteAnimations(staging.string()) ||
            !chargen::WriteShadows(staging.string()))
            return;
        for (const char* pack : {"DATA", "GFX"})
            fs::copy(staging / pack / pack, game / pack, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove_all(staging);
        // The room's background and depth images as the client loads them.
        UseClientRoomImageModes();
        if (!(zone_ = OpenBakedRoom(session_->folder(), *render_, "CELDA_A"))) return;
        CurZone = zone_.get();
        CreateCacheImage();
        plat::SetTestClock(1000);
        GetTimer();
        plat::srand(1);
        game_status = BRENMOOR;
        NetState = 3;
        FirstRoomFlag = 1;
        NPCLoadingScreen = [](int, int) {};
        // The players: clones of a bot set, each with its actor.
        players_.name = StrDup("Guardia1");
        for (int i = 0; i < playerCount; ++i) {
            const VECTOR at = FloorPoint();
            const float p[3] = {at.x, 0.0f, at.z};
            ENTITY* e = CloneEntity(&players_, p);
            auto* data = new PlayerData;
            data->nick = static_cast<char*>(std::malloc(3));  // freed with the actor by free()
            std::memcpy(data->nick, "Bo", 3);
            if (!e || !AddPlayerCom(e, PLAYERCOM_PLAYER, data)) return;
        }
        ClientEntity = EntityList.head;
        ClientPlayerCom = GetPlayerCom(ClientEntity);
        // The mobs: the room's mob list, their entities at room ready.
        const std::vector<BYTE> table = NPCTable();
        if (!LeechNPCInfoPacket(table.data(), static_cast<DWORD>(table.size()))) return;
        PacketWriter mobs;
        mobs.u16(mobCount);
        for (int i = 0; i < mobCount; ++i) {
            const VECTOR at = FloorPoint();
            mobs.u32(7000 + i); mobs.u16(500); mobs.u16(0); mobs.u8(0); mobs.u8(0);
            mobs.u8(i % 4 == 3 ? 24 : 0);
            mobs.f32(at.x); mobs.f32(0); mobs.f32(at.z); mobs.f32(static_cast<float>(i * 17));
            mobs.u32(0); mobs.u16(0);
        }
        const std::vector<BYTE> list = mobs.bytesOut();
        NetMsg_RoomExtraData(1, list.data(), static_cast<DWORD>(list.size()));
        CreateVendorNPCs();
        // The boxes of the room's camera.
        room_.cameraCount = 0;
        const std::vector<BYTE> boxes = BoxesRecord();
        LeechBoxesInfoPacket(boxes.data(), static_cast<DWORD>(boxes.size()), &room_);
        ActiveNetRoom = &room_;
        ActivateRoomBoxes(&room_);
        // A running room in the full screen, as the world's frame draws it.
        AppActive = 1;
        Windowed = 0;
        WorldFrameEmbedded = 0;
        RoomRunning = 1;
        ok_ = EntityList.count == playerCount + mobCount && room_.cameraCount == 1 && room_.cameras[0].count == kBoxes;
    }
    ~FullRoom() {
        RoomRunning = 0;
        ActiveNetRoom = nullptr;
        FreeCameraBoxes(room_.cameras, room_.cameraCount);
        RemoveAllPlayerComs();
        while (EntityList.head) DeleteEntity(EntityList.head);
        ClientEntity = nullptr;
        ClientPlayerCom = nullptr;
        FreeNPCTypes();
        FreeBotModels();
        FreeModelAnimSet(&players_);
        FreeAllFx();
        zone_.reset();
        CurZone = nullptr;
        DeleteCacheImage();
        DeleteCacheZBuffer();
        BrenmoorWorld.Delete();
        ModelWorld.Delete();
        ActiveWorld = nullptr;
        CurrentRender = nullptr;
        PackSet.Clear();
        if (render_) render_->Delete();
        render_.reset();
        ReleaseVideo3D();
        NetState = 0;
        plat::UseRealClock();
    }
    bool ok() const { return ok_; }

    // One frame: an actor whose stack ran dry walks to a new floor point (as
    // the room's packets would queue it), then the main world's frame of a
    // running room in its order, and the present.
    void Frame() {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        plat::AdvanceTestClock(33);
        ++FrameState.frameStamp;
        GetTimer();
        for (PlayerCom* a = PlayerComList; a; a = a->next)
            if (a->entity && a->count == 0 && !IsPlayerComDeadMob(a)) {
                const VECTOR goal = FloorPoint();
                NewGC_GOTO3D(a->entity, 1, MC_GOTOROOM, goal.x, 0.0f, goal.z, 1, nullptr);
            }
        zone_->UpdateZoneFrame();
        const auto t1 = Clock::now();
        DrawRoomView();
        const auto t2 = Clock::now();
        UpdateEntityPlanes();
        UpdateEntities();
        UpdateEffects();
        const auto t3 = Clock::now();
        RenderRoomWorld();
        const auto t4 = Clock::now();
        OpenTaquilla(1);
        UpdateNetState();
        const auto t5 = Clock::now();
        PresentFrame();
        const auto t6 = Clock::now();
        steps += (t1 - t0) + (t3 - t2) + (t5 - t4);
        drawing += (t2 - t1) + (t4 - t3) + (t6 - t5);
    }
    static int Walking() {
        int n = 0;
        for (const ENTITY* e = EntityList.head; e; e = e->next) n += e->Status == WALK || e->Status == RUN;
        return n;
    }

    const int mobCount, playerCount;
    std::chrono::steady_clock::duration steps{}, drawing{};

private:
    VECTOR FloorPoint() const { return RandomFloorPoint(*zone_); }
    std::unique_ptr<VideoSession> session_;
    std::unique_ptr<RENDER> render_;
    std::unique_ptr<ZONE> zone_;
    ModelAnimSet players_;
    NetRoom room_{};
    bool ok_ = false;
};

void BM_FullRoomFrame(benchmark::State& state) {
    FullRoom room(static_cast<int>(state.range(0)));
    if (!room.ok()) {
        state.SkipWithError("the room, its actors or its boxes could not be made");
        return;
    }
    // Two seconds first, so that everyone who can walks.
    for (int i = 0; i < 60; ++i) room.Frame();
    room.steps = room.drawing = {};
    for (auto _ : state) room.Frame();
    const double frames = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * (room.playerCount + room.mobCount));
    state.counters["actors"] = PlayerComCount;
    state.counters["walking"] = FullRoom::Walking();
    state.counters["boxes"] = kBoxes;
    state.counters["steps_ms"] = std::chrono::duration<double, std::milli>(room.steps).count() / frames;
    state.counters["draw_ms"] = std::chrono::duration<double, std::milli>(room.drawing).count() / frames;
}
BENCHMARK(BM_FullRoomFrame)
    ->ArgName("characters")
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Arg(kMostCharacters)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
