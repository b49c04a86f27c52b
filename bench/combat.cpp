// Two combat benchmarks, each told as time per frame and as a share of a 60 Hz
// frame in percent (share_of_60Hz_pct).
//
// BM_CombatFrameFourFighters/threads:N is the whole combat screen's frame of
// four fighters, one on each side of the arena, drawing included, as the
// combat state runs it (FrameCombate, then the present): the room world's
// embedded step, the arena's zone frame and its 3D scene drawn by the software
// device (background, depth, the four figures with their animations, their
// shadows), the effects (the turn marker over the fighter whose turn it is,
// blood drops and splats from blows, buff particles, the rising numbers),
// the combat interface (health bars, labels, the countdown, action points,
// the current weapon, the wheel of commands open) and the cursor. A turn
// slot is 30 frames (a second at 30 frames a second); a slot whose first
// frame finds the fighters' commands of the last blows run out starts a
// bare-handed blow that hits (blood at the hit's frame), every other such
// turn also a potion thrown at another fighter (the thrower's throw, the
// target's drink and its particles), and passes the turn to the next
// fighter ("turns_started_pct": the share of slots that started one). It runs on one drawing
// thread and on the machine's (BRENMOOR_RASTER_THREADS, else one a
// processor); "threads" tells the count, "all_cpu_ms" the CPU time of all
// threads a frame. With BENCH_COMBAT_FRAME=<file> set, the last frame is
// written to that file as a BMP picture.
//
// BM_CombatTurnLogicFourFighters is the turn logic alone, without the arena's
// scene: each frame the server's blow, its narration and its hit points, the
// turn passing to the next fighter, the queued fight events drained from the
// own figure's stack, the turn's countdown and the target cursor.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Render.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameCombat/FightPackets.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameMouse.h"
#include "client/world/blood.h"
#include "client/world/entity.h"
#include "client/world/fx.h"
#include "client/world/zone.h"
#include "client/world/zsystem.h"
#include "bmp_writer.h"
#include "game_room.h"
#include "platform/cp1252.h"
#include "platform/d3d.h"
#include "platform/rand.h"
#include "platform/testing.h"
#include "room_frame.h"
#include "tools/chargen/CharacterArt.h"
#include "tools/fxart/FxArt.h"
#include "tools/uiart/UiArt.h"
#include "video_session.h"
#include "machine.h"

namespace {

// ---- The whole combat frame ----

constexpr char kSet[] = "Guardia1";
constexpr WORD kPotion = 5;          // a chemical object thrown at another fighter
constexpr int kFramesPerTurn = 30;   // a second of frames at 30 a second
constexpr int kFrameMs = 33;

// The records of the four fighters: the local player on side A, one on each other side.
constexpr int kRecords[4] = {kLocalFighter, 16, 32, 48};

class CombatArena {
public:
    CombatArena() : session_(std::make_unique<VideoSession>()) {
        LogSwitches.enabled = 0;
        if (!session_->started() || !StartRoomRender(render_)) { Fail("the video or the 3D device"); return; }
        const TempGameFolder& folder = session_->folder();
        namespace fs = std::filesystem;
        // The cell, the arena, the characters, the effects, the interface
        // pictures and the language texts, as the sample folder has them.
        if (!BakeSampleRoom(folder, "CELDA_A") || !BakeSampleRoom(folder, "Combate")) { Fail("the bake of the cell or the arena"); return; }
        const fs::path staging = folder.game() / "staging";
        if (!chargen::WriteModels(staging.string()) || !chargen::WriteAnimations(staging.string()) ||
            !chargen::WriteShadows(staging.string()))
            { Fail("the characters' files"); return; }
        for (const char* pack : {"DATA", "GFX"})
            fs::copy(staging / pack / pack, folder.game() / pack, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove_all(staging);
        const bool fx = fxart::WriteFxArt([&folder](const std::string&, const std::string& name, const std::string& bytes) {
            std::string path = name;
            for (char& c : path)
                if (c == '\\') c = '/';
            folder.Write(path, bytes);
            return true;
        });
        std::vector<uiart::ArtFile> art;
        std::string error;
        if (!fx || !uiart::SampleArt(art, &error)) { Fail("the effects or the interface pictures"); return; }
        for (const uiart::ArtFile& f : art) {
            std::string path = f.name;
            for (char& c : path)
                if (c == '\\') c = '/';
            folder.Write(path, f.bytes);
        }
        std::ifstream texts(BENCH_SAMPLE_TEXTS, std::ios::binary);
        const std::string utf8((std::istreambuf_iterator<char>(texts)), std::istreambuf_iterator<char>());
        if (utf8.empty()) { Fail("the language texts"); return; }
        folder.Write("DATA/CONFIG/LANGUAGES/ES_Lan_Messages.txt", plat::Utf8ToCp1252(utf8));

        UseClientRoomImageModes();
        if (!(zone_ = OpenBakedRoom(folder, *render_, "CELDA_A"))) { Fail("the cell's zone"); return; }
        CurZone = zone_.get();
        CreateCacheImage();
        InitializeFonts();
        LoadLanguage();
        CombatWorld.materialLibrary = MemNew<MATLIB>("bench_combat", __LINE__);
        if (CombatWorld.Init() != 1) { Fail("the combat world"); return; }
        plat::SetTestClock(1000);
        GetTimer();
        plat::srand(1);
        game_status = COMBATE;
        NetState = NETSTATE_NORMAL;  // the link up: the frame runs the actors' command stacks
        AppActive = 1;
        Windowed = 0;
        RoomRunning = 1;
        // The potion of the thrown object.
        ObjectInfoCount = kPotion + 1;
        ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
        ObjectInfoEntry& potion = ObjectInfo[kPotion];
        potion.id = kPotion;
        potion.name = StrDup("pocima");
        potion.imageName = StrDup("pocima.PCX");
        potion.objectClass = 2;
        potion.kind = 1;
        potion.value = 5;

        // The fighters: copies of one player set with the animation slots of the fights.
        set_.name = StrDup(kSet);
        for (int i = 0; i < 3; ++i) {
            auto* level = MemNew<SKINNEDCOMPLEX>("bench_combat", __LINE__);
            if (level->Load(("DATA\\BOTS\\" + std::string(kSet) + "_" + std::to_string(i) + ".QLN").c_str(), 0) != 1) {
                MemDelete(level);
                { Fail("the fighters' models"); return; }
            }
            set_.lod[i] = level;
        }
        for (int s = 0; s < kEntityAnimSlots; ++s)
            slots_[s] = LoadQLNAnimation(&BrenmoorWorld, (std::string("DATA\\ANIMACIONES\\") + EntityAnimNames[s] + ".qln").c_str());
        LoadCombatModels();
        InitCombatArenaTable();
        ResetFightState();
        for (BYTE& t : Combat.TeamOrder) t = 255;
        for (int side = 0; side < 4; ++side) {
            const float p[3] = {-150.0f + 40.0f * static_cast<float>(side), 0.0f, side ? 30.0f : -40.0f};
            ENTITY* e = CloneEntity(&set_, p);
            if (!e) { Fail("a fighter's entity"); return; }
            e->animSet = slots_;
            AddPlayerCom(e, side ? PLAYERCOM_MOB : PLAYERCOM_PLAYER, nullptr);
            CombatPlayer& f = CombatPlayers[kRecords[side]];
            f.entry.slot = static_cast<BYTE>(side);
            f.entry.team = static_cast<BYTE>(side);
            f.entry.hitPoints = f.entry.maxHitPoints = 1000000;
            f.previousHitPoints = f.entry.hitPoints;
            f.entity = e;
            if (!side) ClientEntity = e;
        }
        Combat.TurnFighter = kLocalFighter;
        // The combat screen's start: the arena, the interface, the fist, the countdown.
        InitCombate();
        if (!Combat.CombatRunning || !CombatZone) { Fail("the combat screen's start"); return; }
        // The pointer in the middle, on the wheel: at a screen edge the combat camera would pan away.
        MouseState.X = 320;
        MouseState.Y = 240;
        CombatInterfaceOptions.Open(1, 320, 240);
        ok_ = true;
    }

    ~CombatArena() {
        if (Combat.CombatRunning) EndCombate();
        // The arena's zone takes its cameras out of the combat world.
        ActiveWorld = &CombatWorld;
        delete CombatZone;
        CombatZone = nullptr;
        ActiveWorld = &BrenmoorWorld;
        CurZone = zone_.release();
        FreeRoom(RoomActors::All);
        while (EntityList.head) DeleteEntity(EntityList.head);
        ClientEntity = nullptr;
        ClientPlayerCom = nullptr;
        FreeCombatArenaTable();
        ResetFightState();
        FreeAllFx();
        for (SKINNEDCOMPLEX*& level : set_.lod) MemDelete(level), level = nullptr;
        StrFree(&set_.name);
        if (ObjectInfo) {
            StrFree(&ObjectInfo[kPotion].name);
            StrFree(&ObjectInfo[kPotion].imageName);
            delete[] ObjectInfo;
        }
        ObjectInfo = nullptr;
        ObjectInfoCount = 0;
        FreeFonts();
        DeleteCacheImage();
        DeleteCacheZBuffer();
        CombatWorld.Delete();
        BrenmoorWorld.Delete();
        ActiveWorld = nullptr;
        CurrentRender = nullptr;
        PackSet.Clear();
        if (render_) render_->Delete();
        render_.reset();
        ReleaseVideo3D();
        RoomRunning = 0;
        game_status = BRENMOOR;
        NetState = NETSTATE_NONE;
        plat::UseRealClock();
    }
    bool ok() const { return ok_; }
    const std::string& failure() const { return failure_; }

    // One frame of the combat screen, and the present; a turn's first frame
    // starts its blows and hands the turn over.
    void Frame() {
        if (frame_ % kFramesPerTurn == 0) StartTurn();
        ++frame_;
        plat::AdvanceTestClock(kFrameMs);
        ++FrameState.frameStamp;
        FrameCombate();
        PresentFrame();
    }

    // The back buffer as a 24-bit BMP file, to look at the frame measured.
    static void SaveFrame(const char* file) {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        const auto* p = BackBlock ? static_cast<const BYTE*>(BackBlock->Lock(&d)) : nullptr;
        if (!p) return;
        std::vector<std::uint32_t> rgb;
        for (int y = 0; y < BackBlock->height; ++y)
            for (int x = 0; x < BackBlock->width; ++x) {
                const std::uint16_t c = reinterpret_cast<const std::uint16_t*>(p + static_cast<std::size_t>(y) * d.lPitch)[x];
                rgb.push_back(static_cast<std::uint32_t>((c >> 11 & 31) << 19 | (c >> 5 & 63) << 10 | (c & 31) << 3));
            }
        const int w = BackBlock->width, h = BackBlock->height;
        BackBlock->Unlock();
        std::ofstream(file, std::ios::binary) << BmpFile24(w, h, rgb);
    }

    long frame_ = 0;
    long turns = 0;  // turns whose blows started

private:
    void StartTurn() {
        const int turn = static_cast<int>(frame_ / kFramesPerTurn);
        const int attacker = kRecords[turn % 4], target = kRecords[(turn + 1) % 4];
        // The fighters' figures between turns: the blows' commands ran out.
        for (int r : kRecords)
            if (ENTITY* e = CombatPlayers[r].entity; e && !IsGameComStackEmpty(e)) return;
        ++turns;
        CombatPlayers[target].entry.hitPoints -= 12;
        PlayAttackAnimations(attacker, target, 0, 12, 1, 0, 0, target);
        if (turn % 2) {
            const int other = kRecords[(turn + 2) % 4];
            PlayAttackAnimations(target, other, kPotion, 0, 0, 0, 0, other);
        }
        Combat.TurnFighter = target;
        Combat.TurnCountdown = 30;
    }

    std::unique_ptr<VideoSession> session_;
    std::unique_ptr<RENDER> render_;
    std::unique_ptr<ZONE> zone_;
    ModelAnimSet set_;
    ANIMATION* slots_[kEntityAnimSlots] = {};
    bool ok_ = false;
    std::string failure_;
    void Fail(const char* what) { failure_ = std::string("could not be made: ") + what; }
};

void BM_CombatFrameFourFighters(benchmark::State& state) {
    plat::SetDrawingThreads(static_cast<int>(state.range(0)));
    CombatArena arena;
    if (!arena.ok()) {
        state.SkipWithError(arena.failure().c_str());
        return;
    }
    // Two seconds first: the fighters have faded in and the first blows run.
    for (int i = 0; i < 60; ++i) arena.Frame();
    const double cpu0 = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) arena.Frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = static_cast<double>(state.iterations());
    state.counters["share_of_60Hz_pct"] = 100.0 * 60.0 * seconds / frames;
    state.counters["all_cpu_ms"] = (ProcessCpuMs() - cpu0) / frames;
    state.counters["threads"] = plat::DrawingThreads();
    int splats = 0;
    for (const BloodSplat* s : BloodSplatSlots.slot) splats += s && s->state != BLOOD_EMPTY;
    state.counters["blood_splats"] = splats;
    state.counters["turns_started_pct"] = 100.0 * static_cast<double>(arena.turns) /
                                          (static_cast<double>(arena.frame_) / kFramesPerTurn);
    if (const char* shot = std::getenv("BENCH_COMBAT_FRAME")) CombatArena::SaveFrame(shot);
}
BENCHMARK(BM_CombatFrameFourFighters)
    ->ArgNames({"threads"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        b->Arg(1);
        if (MachineThreads() > 1) b->Arg(MachineThreads());
    })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- The turn logic alone ----

constexpr DWORD kSession = 6, kOwnId = 2;
std::vector<NetPlayerRecord*> Records;

template <class T>
std::vector<BYTE> Bytes(const T& record) {
    std::vector<BYTE> out;
    WritePacket(record, out);
    return out;
}

void Post(WORD type, const std::vector<BYTE>& payload) {
    NetPacketBlock* b = NewNetPacketBlock(type, payload.data(), static_cast<DWORD>(payload.size()));
    ClientGameProc(nullptr, NETMSG_SERVERPACKET, kNetServerPlayerId, reinterpret_cast<DWORD_PTR>(b), kSession);
}

FighterEntry Fighter(BYTE slot, DWORD id, BYTE team) {
    FighterEntry e;
    e.slot = slot;
    e.netId = id;
    e.team = team;
    e.maxHitPoints = e.hitPoints = 1000000;
    e.actionPoints = 4;
    e.attacks = 2;
    return e;
}

void BM_CombatTurnLogicFourFighters(benchmark::State& state) {
    game_room::Connect(kSession, kOwnId);
    OwnPlayerId = kOwnId;
    CurrentRoomId = 3;
    game_status = BRENMOOR;
    NetState = NETSTATE_NORMAL;
    ClientEntity = game_room::NewEntity();
    ClientPlayerCom = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
    for (DWORD id = 100; id < 103; ++id) Records.push_back(game_room::AddPlayer(kSession, id, "Bo", true));
    JoinedToFightPacket join;
    join.fightId = 1;
    join.entries = {Fighter(0, kOwnId, 0), Fighter(1, 100, 1), Fighter(2, 101, 0), Fighter(3, 102, 1)};
    join.names = {{"Ana"}, {"Bo"}, {"Cy"}, {"Di"}};
    join.seconds = {{""}, {""}, {""}, {""}};
    Post(ServerGamePacket::JOINEDTOFIGHT, Bytes(join));
    InitCombatOptionMarks(kLocalFighter, 4, 2, 0x11);
    Combat.CombatRunning = 1;
    std::int32_t hp = 1000000;
    BYTE turn = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const BYTE attacker = turn, target = static_cast<BYTE>((turn + 1) % 4);
        AttackDonePacket a;
        a.attacker = attacker;
        a.target = target;
        a.damage = 12;
        a.newHitPoints = hp -= 12;
        a.result = static_cast<BYTE>(turn % 3 == 2 ? 8 : 1);
        a.equipmentSlot = 7;
        Post(ServerGamePacket::ATTACKDONE, Bytes(a));
        turn = target;
        Post(ServerGamePacket::FIGHTTURNPASSED, Bytes(TurnPassedPacket{0, turn, 4, 2, 0x11}));
        while (ClientPlayerCom->head) UpdatePlayerComs();
        TickTurnCountdown();
        UpdateTargetCursor();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["share_of_60Hz_pct"] = 100.0 * 60.0 * seconds / static_cast<double>(state.iterations());
    Combat.CombatRunning = 0;
    for (int i = 0; i < kFighterRecords; ++i) {
        FreeFighterRecord(i);
        CombatPlayers[i].nameLabel.Reset();
        CombatPlayers[i].secondLabel.Reset();
        CombatPlayers[i].levelLabel.Reset();
    }
    ResetFightState();
    game_status = BRENMOOR;
    ClientPlayerCom = nullptr;
    ClientEntity = nullptr;
    game_room::Clear();
    for (NetPlayerRecord* r : Records) delete r;
    Records.clear();
}
BENCHMARK(BM_CombatTurnLogicFourFighters);

}  // namespace

BENCHMARK_MAIN();
