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
// the frame between the two kinds of work; "all_cpu_ms" is the CPU time of all
// the process's threads a frame, what the drawing threads cost in all.
//
// It runs at 10, 30, 100 and 300 characters (the crowd), each on one drawing
// thread (threads:1), on the default count (threads:0: up to one a processor,
// as many as the frames ask for, thread_count.h in platform/src) and on a
// fixed one a processor (BRENMOOR_RASTER_THREADS, else the processor count);
// "threads" is the mean count a frame was drawn with.
//
// BM_FullRoomDrawing/characters:100 draws the device calls of one such frame
// again, recorded, over the room's picture and depth as the frame leaves them
// before its drawing: with the software device on the machine's threads
// (renderer:0) and through Mesa's llvmpipe given as many (renderer:1, when
// OSMesa is there). The Mesa run says how much of its picture is like ours
// ("alike", pixels whose channels are within two steps) beside the pixels the
// drawing changed ("drawn_px").
//
// Unless told otherwise, each benchmark runs three times with the runs of all
// shuffled together. At the end the program prints the minimum, median and
// maximum time of each benchmark's runs, and the ratios of medians: each
// frame on one thread over the default count and over the fixed count, the
// default's CPU time over one thread's, and Mesa's drawing over ours. Before
// and after the runs it prints how many processors' worth the machine gave
// (SpinTestProcessors). --spinners=N runs N processes that spin beside the
// benchmarks all along (12 on a machine of 16 processors: a busy host).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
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
#include "platform/d3d.h"
#include "../platform/src/frames.h"
#include "../platform/src/pacer.h"
#include "platform/rand.h"
#include "platform/testing.h"
#include "recording_device.h"
#include "room_frame.h"
#include "tools/chargen/CharacterArt.h"
#include "video_session.h"

#include "machine.h"
#include "process_memory.h"
#ifdef HAVE_OSMESA
#include "gl_device.h"
#endif

namespace {

constexpr int kBoxes = 10;
constexpr int kMostCharacters = 300;  // the crowd
constexpr int kDrawnCharacters = 100;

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
        LogSwitches.enabled = 0;  // the models' loading logs line by line: slow, and no part of a frame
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
        NetState = NETSTATE_NORMAL;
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
        // The room's end frees the zone with the actors, as at a room change.
        CurZone = zone_.release();
        FreeRoom(RoomActors::All);
        FreeNPCTypes();
        FreeBotModels();
        FreeModelAnimSet(&players_);
        FreeAllFx();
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
        NetState = NETSTATE_NONE;
        plat::UseRealClock();
    }
    bool ok() const { return ok_; }

    // One frame: an actor whose stack ran dry walks to a new floor point (as
    // the room's packets would queue it), then the main world's frame of a
    // running room in its order, and the present. afterRoomView, when given,
    // runs between the room view and the rest.
    void Frame(const std::function<void()>& afterRoomView = nullptr) {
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
        if (afterRoomView) afterRoomView();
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
    plat::SetDrawingThreads(static_cast<int>(state.range(1)));
    FullRoom room(static_cast<int>(state.range(0)));
    if (!room.ok()) {
        state.SkipWithError("the room, its actors or its boxes could not be made");
        return;
    }
    // Two seconds first, so that everyone who can walks (and the default
    // count has settled on what the machine gives).
    for (int i = 0; i < (state.range(1) == 0 ? 240 : 60); ++i) room.Frame();
    room.steps = room.drawing = {};
    double threads = 0;
    const double cpu0 = ProcessCpuMs();
    for (auto _ : state) {
        threads += plat::DrawingThreads();
        room.Frame();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["all_cpu_ms"] = (ProcessCpuMs() - cpu0) / frames;
    state.SetItemsProcessed(state.iterations() * (room.playerCount + room.mobCount));
    state.counters["actors"] = PlayerComCount;
    state.counters["walking"] = FullRoom::Walking();
    state.counters["boxes"] = kBoxes;
    state.counters["steps_ms"] = std::chrono::duration<double, std::milli>(room.steps).count() / frames;
    state.counters["draw_ms"] = std::chrono::duration<double, std::milli>(room.drawing).count() / frames;
    state.counters["threads"] = threads / frames;
    plat::SetDrawingThreads(0);
}
BENCHMARK(BM_FullRoomFrame)
    ->ArgNames({"characters", "threads"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int characters : {10, 30, kDrawnCharacters, kMostCharacters}) {
            b->Args({characters, 1});
            b->Args({characters, 0});
            if (MachineThreads() > 1) b->Args({characters, MachineThreads()});
        }
    })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The crowd as a player gets it: frames held to a 60 Hz display, as the
// window's present holds them (the wait not counted in a frame's work, and
// told to the thread count's chooser), on the default count. After four
// seconds (the count settled) "all_cpu_ms" is the CPU time a frame over four
// seconds more, "late" the share of frames that missed their slot.
void BM_PacedCrowdFrame(benchmark::State& state) {
    using Clock = plat::detail::FramePacer::Clock;
    constexpr auto kSlot = std::chrono::microseconds(16667);
    plat::SetDrawingThreads(0);
    FullRoom room(static_cast<int>(state.range(0)));
    if (!room.ok()) return state.SkipWithError("the room, its actors or its boxes could not be made");
    // The window's pacing without its run-ahead: every frame keeps its slot or is late.
    plat::detail::FramePacer pacer(Clock::duration::zero());
    int late = 0;
    const auto frame = [&] {
        room.Frame();
        const Clock::time_point now = Clock::now(), at = pacer.Show(now, kSlot);
        if (at <= now) {
            ++late;
            return;
        }
        std::this_thread::sleep_until(at);
        plat::detail::NotePacedPresent();
        plat::detail::FramePresented();
    };
    for (int i = 0; i < 240; ++i) frame();
    late = 0;
    double threads = 0;
    const double cpu0 = ProcessCpuMs();
    for (auto _ : state) {
        threads += plat::DrawingThreads();
        frame();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["all_cpu_ms"] = (ProcessCpuMs() - cpu0) / frames;
    state.counters["late"] = late / frames;
    state.counters["threads"] = threads / frames;
}
BENCHMARK(BM_PacedCrowdFrame)
    ->ArgNames({"characters"})
    ->Arg(kMostCharacters)
    ->Iterations(240)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A surface's 16-bit pixels, rows from the top.
std::vector<std::uint16_t> ReadSurface(IDirectDrawSurface7* s, int* width = nullptr, int* height = nullptr) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    std::vector<std::uint16_t> out;
    if (!s || FAILED(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return out;
    for (DWORD y = 0; y < d.dwHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch);
        out.insert(out.end(), row, row + d.dwWidth);
    }
    s->Unlock(nullptr);
    if (width) *width = static_cast<int>(d.dwWidth);
    if (height) *height = static_cast<int>(d.dwHeight);
    return out;
}

void WriteSurface(IDirectDrawSurface7* s, const std::vector<std::uint16_t>& pixels) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    if (FAILED(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return;
    for (DWORD y = 0; y < d.dwHeight && (y + 1) * d.dwWidth <= pixels.size(); ++y)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * d.dwWidth), d.dwWidth,
                    reinterpret_cast<std::uint16_t*>(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch));
    s->Unlock(nullptr);
}

#ifdef HAVE_OSMESA
// Pixels of a whose 5:6:5 channels are each within two steps of b's.
long AlikePixels(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b) {
    long n = 0;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
        auto near = [&](int shift, int mask) { return std::abs(((a[k] >> shift) & mask) - ((b[k] >> shift) & mask)) <= 2; };
        n += near(11, 31) && near(5, 63) && near(0, 31);
    }
    return n;
}
#endif

long ChangedPixels(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b) {
    long n = 0;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) n += a[k] != b[k];
    return n;
}

// The device calls of one frame of a full room, recorded after the room view
// (the back buffer and the Z-buffer as the frame's drawing finds them), drawn
// again on each iteration by the software device or Mesa. "all_cpu_ms" is the
// CPU time of all threads a frame (with the untimed loading of the pictures),
// what the threads cost whether or not the machine has cores to spare.
void BM_FullRoomDrawing(benchmark::State& state) {
    const bool mesa = state.range(1) != 0;
    plat::SetDrawingThreads(MachineThreads());
    FullRoom room(static_cast<int>(state.range(0)));
    if (!room.ok()) return state.SkipWithError("the room, its actors or its boxes could not be made");
    for (int i = 0; i < 60; ++i) room.Frame();
    IDirect3DDevice7* real = D3DDevice;
    IDirectDrawSurface7* target = nullptr;
    IDirectDrawSurface7* depth = nullptr;
    DDSCAPS2 zcaps{DDSCAPS_ZBUFFER, 0, 0, 0};
    if (FAILED(real->GetRenderTarget(&target)) || FAILED(target->GetAttachedSurface(&zcaps, &depth)))
        return state.SkipWithError("the device has no target and Z-buffer");
    RecordingDevice recorder(real);
    std::vector<std::uint16_t> colour, zvalues;
    int width = 0, height = 0;
    D3DDevice = &recorder;
    room.Frame([&] {
        colour = ReadSurface(target, &width, &height);
        zvalues = ReadSurface(depth);
        recorder.Start();
    });
    recorder.Stop();
    D3DDevice = real;
    using Clock = std::chrono::steady_clock;
    // Ours: the recorded calls, and the target read back (which draws all that is recorded).
    auto ours = [&] {
        WriteSurface(target, colour);
        WriteSurface(depth, zvalues);
        const auto t0 = Clock::now();
        recorder.Replay();
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        if (SUCCEEDED(target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) target->Unlock(nullptr);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    ours();
    const std::vector<std::uint16_t> oursDrawn = ReadSurface(target);
    const double cpu0 = ProcessCpuMs();
    if (!mesa) {
        for (auto _ : state) state.SetIterationTime(ours());
    } else {
#ifdef HAVE_OSMESA
        GlDevice gl(real, width, height);
        if (!gl.ok()) state.SkipWithError("no OSMesa context");
        auto theirs = [&] {
            gl.Load(colour, zvalues);
            const auto t0 = Clock::now();
            recorder.Replay(&gl);
            gl.Finish();
            return std::chrono::duration<double>(Clock::now() - t0).count();
        };
        if (gl.ok()) theirs();  // the textures go into Mesa here, before the timing
        if (gl.unsupported()) state.SkipWithError("Mesa was given a call it cannot draw");
        if (!state.error_occurred())
            for (auto _ : state) state.SetIterationTime(theirs());
        if (!state.error_occurred()) {
            state.counters["all_cpu_ms"] = (ProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
            const std::vector<std::uint16_t> drawn = gl.Pixels();
            state.counters["alike"] = static_cast<double>(AlikePixels(drawn, oursDrawn)) / static_cast<double>(drawn.size());
            state.counters["drawn_px"] = static_cast<double>(ChangedPixels(drawn, colour));
        }
#else
        state.SkipWithError("built without OSMesa");
#endif
    }
    if (!mesa) {
        state.counters["drawn_px"] = static_cast<double>(ChangedPixels(oursDrawn, colour));
        state.counters["all_cpu_ms"] = (ProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
    }
    state.counters["triangles"] = static_cast<double>(recorder.triangles);
    state.counters["threads"] = MachineThreads();
    depth->Release();
    target->Release();
}
BENCHMARK(BM_FullRoomDrawing)
    ->ArgNames({"characters", "renderer"})
    ->Args({kDrawnCharacters, 0})
#ifdef HAVE_OSMESA
    ->Args({kDrawnCharacters, 1})
#endif
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);


// The memory a crowd takes and gives back: the resident memory with a room of
// ten characters ("quiet_mb"), with the crowd of kMostCharacters drawn on the
// default threads ("crowd_mb"), and with ten again once the crowd's room has
// gone ("after_mb"); "given_back" is the share of what the crowd took that
// came back. Each room runs three seconds of frames at least (the client
// gives memory back at most every few seconds).
void BM_CrowdMemory(benchmark::State& state) {
    plat::SetDrawingThreads(0);
    auto residentWith = [](int characters) {
        FullRoom room(characters);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (int i = 0; i < 90 || std::chrono::steady_clock::now() < until; ++i) room.Frame();
        return std::make_pair(room.ok(), ResidentMb());
    };
    for (auto _ : state) {
        const auto quiet = residentWith(10), crowd = residentWith(kMostCharacters), after = residentWith(10);
        if (!quiet.first || !crowd.first || !after.first) return state.SkipWithError("a room could not be made");
        state.counters["quiet_mb"] = quiet.second;
        state.counters["crowd_mb"] = crowd.second;
        state.counters["after_mb"] = after.second;
        state.counters["given_back"] = crowd.second > quiet.second ? (crowd.second - after.second) / (crowd.second - quiet.second) : 1.0;
    }
}
BENCHMARK(BM_CrowdMemory)->Iterations(1)->Unit(benchmark::kSecond);

// Keeps the time per iteration of every run (each repetition) by name.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations) {
                seconds[r.benchmark_name()].push_back(r.real_accumulated_time / static_cast<double>(r.iterations));
                if (const auto it = r.counters.find("all_cpu_ms"); it != r.counters.end())
                    cpu[r.benchmark_name()].push_back(it->second.value);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> seconds, cpu;  // by name: each run's time a frame, CPU ms a frame
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    // Mesa reads its thread count when its first context is made.
    setenv("LP_NUM_THREADS", std::to_string(MachineThreads()).c_str(), 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    std::vector<char*> args;
    bool repetitions = false;
    int spinners = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--spinners=", 0) == 0) {
            spinners = std::atoi(a.c_str() + 11);
            continue;
        }
        repetitions = repetitions || a.rfind("--benchmark_repetitions", 0) == 0;
        args.push_back(argv[i]);
    }
    char three[] = "--benchmark_repetitions=3", shuffled[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitions) args.insert(args.begin() + 1, {three, shuffled});
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    std::printf("The machine gives %.1f processors' worth (spin test of %u threads against one)\n", SpinTestProcessors(),
                std::thread::hardware_concurrency());
    SummaryReporter reporter;
    {
        const double one = SpinTestOne();
        Spinners spinning(spinners);
        // Against one thread alone before they spun: what the spinning processes leave.
        if (spinning.count())
            std::printf("With %d processes spinning beside: %.1f processors' worth left\n", spinning.count(),
                        SpinTestProcessors(one));
        benchmark::RunSpecifiedBenchmarks(&reporter);
        if (spinning.count())
            std::printf("With %d processes spinning beside, at the end: %.1f processors' worth left\n", spinning.count(),
                        SpinTestProcessors(one));
    }
    benchmark::Shutdown();
    std::printf("The machine gives %.1f processors' worth at the end\n", SpinTestProcessors());
    std::printf("\nTime per frame over each benchmark's runs, min / median / max (ms):\n");
    for (const auto& [name, times] : reporter.seconds)
        std::printf("  %-62s %8.3f %8.3f %8.3f  (%zu runs)\n", name.c_str(), 1e3 * *std::min_element(times.begin(), times.end()),
                    1e3 * Median(times), 1e3 * *std::max_element(times.begin(), times.end()), times.size());
    auto medianOf = [](const std::map<std::string, std::vector<double>>& runs, const std::string& name) {
        const auto it = runs.find(name);
        return it == runs.end() ? 0.0 : Median(it->second);
    };
    auto median = [&](const std::string& name) { return medianOf(reporter.seconds, name); };
    const std::string n = std::to_string(MachineThreads());
    std::printf("Ratios of medians%s:\n", spinners ? (" (" + std::to_string(spinners) + " processes spinning beside)").c_str() : "");
    for (int characters : {10, 30, kDrawnCharacters, kMostCharacters}) {
        const std::string frame = "BM_FullRoomFrame/characters:" + std::to_string(characters) + "/threads:";
        const double one = median(frame + "1/real_time"), chosen = median(frame + "0/real_time"),
                     many = median(frame + n + "/real_time");
        const double oneCpu = medianOf(reporter.cpu, frame + "1/real_time"),
                     chosenCpu = medianOf(reporter.cpu, frame + "0/real_time");
        if (one > 0 && chosen > 0)
            std::printf("  %3d characters: frame time on 1 thread / default = %.2f, CPU default / 1 thread = %.2f"
                        " (%.1f / %.1f ms)\n",
                        characters, one / chosen, oneCpu > 0 ? chosenCpu / oneCpu : 0.0, chosenCpu, oneCpu);
        if (one > 0 && many > 0 && n != "1")
            std::printf("  %3d characters: frame time on 1 thread / on %s threads = %.2f\n", characters, n.c_str(), one / many);
    }
    const std::string drawing = "BM_FullRoomDrawing/characters:" + std::to_string(kDrawnCharacters) + "/renderer:";
    const double ours = median(drawing + "0/manual_time"), mesa = median(drawing + "1/manual_time");
    if (ours > 0 && mesa > 0)
        std::printf("  drawing of the %d-character frame on %s thread(s): Mesa's time / ours = %.2f\n", kDrawnCharacters,
                    n.c_str(), mesa / ours);
    return 0;
}
