/*
 * Times one frame of a baked room in two ways for Google Benchmark. Each run builds a
 * RoomFrameScene, which starts the video, bakes the room and a model into the session's folder,
 * loads both and records the device calls of one client frame; the loop then times new client
 * frames against replays of that recording. The scene works through engine globals such as
 * ActiveWorld, CurZone, PackSet and D3DDevice, so scenes cannot overlap, and its destructor undoes
 * the set-up in a fixed order. The free functions share the device start, the bake and the room
 * opening with callers that keep their own scene.
 */
#include "room_frame.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Object.h"
#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/net/GameNetwork.h"
#include "client/world/zone.h"
#include "client/world/zsystem.h"
#include "pak_writer.h"
#include "platform/rand.h"
#include "platform/d3d.h"
#include "recording_device.h"
#include "tools/qln/QlnWriter.h"
#include "tools/roombaker/RoomBaker.h"
#include "tools/roombaker/RoomDescription.h"
#include "video_session.h"

namespace {

constexpr char kRoomName[] = "CELDA_A";
constexpr char kCharacter[] = "DATA\\BOTS\\BOXMAN.QLN";
constexpr float kCharacterHeight = 160.0f;

// A file that cannot be opened gives an empty string, not an error; BakeSampleRoom hands the text
// straight to the parser.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

bool StartRoomRender(std::unique_ptr<RENDER>& render) {
    // Allocated only while the pointer is null, so a later start reuses the block and just writes
    // the device class again.
    if (!D3DDeviceGuid) D3DDeviceGuid = static_cast<GUID*>(std::calloc(1, sizeof(GUID)));
    *D3DDeviceGuid = IID_IDirect3DHALDevice;
    if (Video3D.Init() != 1) return false;
    render = std::make_unique<RENDER>();
    if (render->Init() != 1) return false;
    CurrentVideo->SetViewport(0, 0, 640, 480, 25.0f, 7000.0f);
    return true;
}

bool BakeSampleRoom(const TempGameFolder& folder, const std::string& name,
                    const std::function<bool(const BakeSink&)>& more) {
    room::Room r;
    std::string error;
    const std::filesystem::path rooms = std::filesystem::path(BENCH_SOURCE_DIR) / "tools/sample-game/rooms";
    if (!room::ParseRoom(ReadText(rooms / (name + ".room")), &r, &error)) return false;
    // The pack name is dropped: each entry becomes a loose file, with DATA\BOTS\BOXMAN.QLN written
    // as DATA/BOTS/BOXMAN.QLN. The sink holds the folder by reference, so more must not keep it
    // after the call.
    const BakeSink sink = [&folder](const std::string&, const std::string& entry, const std::string& bytes) {
        std::string path = entry;
        for (char& c : path)
            if (c == '\\') c = '/';
        folder.Write(path, bytes);
        return true;
    };
    // Evaluated left to right and stopped at the first failure, so more runs only after the room
    // and its doors are written. Files already written stay, and the error text goes no further
    // than this function.
    return room::BakeRoom(r, sink, &error) && room::BakeDoorStyles(0, sink, &error) && (!more || more(sink));
}

// The sample room baked into a temporary game folder and loaded as the client
// loads it, with its characters added to the world.
class RoomFrameScene {
public:
    // A failed step returns early with ok_ still false. The object counts as constructed all the
    // same, so the destructor runs and has to cope with members that were never made.
    explicit RoomFrameScene(int characters) : session_(std::make_unique<VideoSession>()) {
        LogSwitches.enabled = 0;
        if (!session_->started() || !StartRoomRender(render_)) return;
        const auto character = [](const BakeSink& sink) {
            return sink("DATA", kCharacter, qln::Write(qln::BoxMan(kCharacterHeight)));
        };
        if (!BakeSampleRoom(session_->folder(), kRoomName, character)) return;
        // Written after the bake, so the loose files, the character's among them, are in place
        // before the pack set is told of the folder.
        PakWriter().Write(session_->folder().game() / "BENCH.PAK");
        if (PackSet.Add("BENCH") != 1) return;
        world_ = std::make_unique<WORLD>();
        world_->materialLibrary = MemNew<MATLIB>("room_frame", __LINE__);
        ActiveWorld = world_.get();
        render_->world = world_.get();
        // Set before LoadZone, because these globals choose how the room's images and depths are
        // loaded.
        UseClientRoomImageModes();
        zone_ = std::make_unique<ZONE>();
        if (zone_->LoadZone(kRoomName, 0, nullptr, 0) != 1) return;
        CurZone = zone_.get();
        // Camera A looks at the left half of the cell, where the characters stand.
        zone_->SetZoneCamera(0);
        CreateCacheImage();
        // Character 7 falls in column 2 of row 1: x = -190 + 72 = -118 and z = 30 - 36 = -6. One
        // model that does not load leaves the whole scene not ok.
        for (int i = 0; i < characters; ++i) {
            COMPLEX* c = world_->LoadComplex(kCharacter, 0x81);
            if (!c) return;
            // Five to a row, 36 units apart, on the floor in front of the bunk.
            c->position = {-190.0f + 36.0f * static_cast<float>(i % 5), 0.0f, 30.0f - 36.0f * static_cast<float>(i / 5)};
        }
        AppActive = 1;
        Windowed = 0;
        WorldFrameEmbedded = 0;
        RoomRunning = 1;
        ok_ = true;
    }

    // Takes things down roughly in reverse: the zone before the world, the world before the
    // render, and the video session last, since the rest runs on it. Globals that point at owned
    // objects are cleared along the way.
    ~RoomFrameScene() {
        RoomRunning = 0;
        CurZone = nullptr;
        zone_.reset();
        DeleteCacheImage();
        DeleteCacheZBuffer();
        if (world_) {
            // The world lets go of its contents while the library is still attached. The pointer
            // is cleared after the library is deleted, so the world's own destructor does not meet
            // freed memory.
            world_->Delete();
            MemDelete(world_->materialLibrary);
            world_->materialLibrary = nullptr;
            world_.reset();
        }
        ActiveWorld = nullptr;
        PackSet.Clear();
        if (render_) render_->Delete();
        render_.reset();
        ReleaseVideo3D();
        session_.reset();
    }

    // Check this before any frame method: they dereference zone_, which is null when the
    // constructor stopped early.
    bool ok() const { return ok_; }

    // One frame through the client's room path.
    void ClientFrame() {
        zone_->UpdateZoneFrame();
        DrawRoomView();
        RenderRoomWorld();
    }

    // Records the draw calls of one client frame (once).
    RecordingDevice& Recorded() {
        // Later calls return the same recording. The recorder takes the place of D3DDevice for
        // exactly one frame and the real device is then put back, so timed frames do not pass
        // through it.
        if (!recorder_) {
            recorder_ = std::make_unique<RecordingDevice>(D3DDevice);
            IDirect3DDevice7* real = D3DDevice;
            D3DDevice = recorder_.get();
            recorder_->Start();
            ClientFrame();
            recorder_->Stop();
            D3DDevice = real;
        }
        return *recorder_;
    }

    // Pixels of the back buffer unlike the camera's background: what the
    // characters cover after a client frame.
    long CoveredPixels() {
        // Copies a 16-bit block into a tightly packed vector. A null block or a failed lock gives
        // an empty vector, which makes the count 0.
        const auto pixels = [](BLOCK* b) {
            std::vector<std::uint16_t> out;
            DDSURFACEDESC2 desc{};
            desc.dwSize = sizeof desc;
            const auto* p = b ? static_cast<const BYTE*>(b->Lock(&desc)) : nullptr;
            if (!p) return out;
            for (int y = 0; y < b->height; ++y) {
                // lPitch is in bytes and may exceed the visible width, so the offset is added to
                // the byte pointer before the cast; with a pitch of 1280, row 2 starts at byte
                // 2560.
                const auto* row = reinterpret_cast<const std::uint16_t*>(p + static_cast<std::size_t>(y) * desc.lPitch);
                out.insert(out.end(), row, row + b->width);
            }
            b->Unlock();
            return out;
        };
        const std::vector<std::uint16_t> shown = pixels(BackBlock), room = pixels(zone_->background[zone_->currentCamera]);
        long n = 0;
        for (std::size_t k = 0; k < shown.size() && k < room.size(); ++k) n += shown[k] != room[k];
        return n;
    }

    // The room's depth in the Z-buffer, as the client frame leaves it before drawing.
    void LoadRoomDepth() { SFCBlt(zone_->depthBlock[zone_->currentCamera]->surface, Video3D.zBuffer); }

private:
    // The members are released by hand in the destructor, because globals have to be cleared
    // between one release and the next.
    std::unique_ptr<VideoSession> session_;
    std::unique_ptr<RENDER> render_;
    std::unique_ptr<WORLD> world_;
    std::unique_ptr<ZONE> zone_;
    std::unique_ptr<RecordingDevice> recorder_;
    bool ok_ = false;
};

namespace {

void BM_RoomFrame(benchmark::State& state) {
    // A scene of its own for each run: the platform's video is started and ended with it.
    RoomFrameScene s(static_cast<int>(state.range(0)));
    if (!s.ok()) return state.SkipWithError("the room or its characters did not load");
    // Recorded before the loop, so neither the recording nor the scene's first frame enters the
    // times.
    RecordingDevice& recorded = s.Recorded();
    using Clock = std::chrono::steady_clock;
    Clock::duration client{}, raster{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.ClientFrame();
        const auto t1 = Clock::now();
        // Left out of both sums. Each replay needs the room's depth afresh, since the client frame
        // before it has drawn the characters into the Z-buffer. The benchmark's own time per
        // iteration still includes this copy.
        s.LoadRoomDepth();
        const auto t2 = Clock::now();
        recorded.Replay();
        const auto t3 = Clock::now();
        client += t1 - t0;
        raster += t3 - t2;
    }
    const double frames = static_cast<double>(state.iterations());
    const double clientMs = std::chrono::duration<double, std::milli>(client).count() / frames;
    const double rasterMs = std::chrono::duration<double, std::milli>(raster).count() / frames;
    state.counters["client_ms"] = clientMs;
    state.counters["raster_ms"] = rasterMs;
    // Above 1 the client path is the slower: 6 ms against 4 ms gives 1.5.
    state.counters["ratio"] = clientMs / rasterMs;
    state.counters["triangles"] = static_cast<double>(recorded.triangles);
    state.counters["threads"] = plat::DrawingThreads();
    // The loop's last drawing was a replay, so one more client frame is drawn for the pixel count
    // to describe the client's picture.
    s.ClientFrame();
    state.counters["covered_px"] = static_cast<double>(s.CoveredPixels());
}

}  // namespace

void RegisterRoomFrameBenchmark(int characters) {
    benchmark::RegisterBenchmark("RoomFrame", BM_RoomFrame)->Arg(characters)->Unit(benchmark::kMillisecond);
}

// These are globals that keep their values after the call, so one call before the zone is loaded
// is enough.
void UseClientRoomImageModes() {
    ImageLoadMode = DepthLoadMode = 1;
    AlternativeDepth = 0;
    ZBlitterMode = 1;
    ZBufferMode = -1;
    ZBufferBlockKind = IDBLOCKZBUFFER;
    RoomAccessMask = 0xFF;
}

// Leaves ActiveWorld, CurrentRender and the world's library set even when the zone then fails to
// load. The caller must keep render alive while CurrentRender points at it; CurZone is not set
// here.
std::unique_ptr<ZONE> OpenBakedRoom(const TempGameFolder& folder, RENDER& render, const std::string& name) {
    PakWriter().Write(folder.game() / "BENCH.PAK");
    if (!PackSet.Add("BENCH")) return nullptr;
    BrenmoorWorld.materialLibrary = MemNew<MATLIB>("bench", __LINE__);
    ActiveWorld = &BrenmoorWorld;
    render.world = &BrenmoorWorld;
    CurrentRender = &render;
    auto zone = std::make_unique<ZONE>();
    if (zone->LoadZone(name.c_str(), 0, nullptr, 0) != 1) return nullptr;
    zone->SetZoneCamera(0);
    return zone;
}

VECTOR RandomFloorPoint(const ZONE& zone) {
    const ZonePlane& p = zone.planes[0];
    for (;;) {
        const int cx = plat::rand() % p.width, cy = plat::rand() % p.height;
        // Cells are stored row by row and 0 marks a walkable one. Others are drawn again, so the
        // loop would not end on a floor without a walkable cell.
        if (p.Cells()[cy * p.width + cx] != 0) continue;
        // Cells are 10 units wide and the 5 reaches the centre. Rows run against z: on a floor 20
        // cells high, row 0 lies at origin.z + 195 and row 19 at origin.z + 5.
        return VECTOR(p.origin.x + static_cast<float>(cx) * 10.0f + 5.0f, 0.0f,
                      p.origin.z + static_cast<float>(p.height * 10 - (cy * 10 + 5)));
    }
}
