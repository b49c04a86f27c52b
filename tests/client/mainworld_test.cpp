// The main world's frame on a baked room: the calls it makes, in their order,
// for a running room, an embedded frame, a room still loading, lost surfaces,
// a client in the background and no zone; the camera's background and depth
// reaching the screen and the Z-buffer by both transfers and the switch
// between them; the closed exits and the room's label; the frame timing, the
// frame-rate measure, the wake-up skip and the fatal loss of focus.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/Object.h"
#include "Orvane/Render.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "block_pixels.h"
#include "client/services/log.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/net/GameNetwork.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/entity.h"
#include "engine3D/Detail.h"
#include "Orvane/Memory.h"
#include "client/world/zone.h"
#include "client/world/zsystem.h"
#include "pcx_writer.h"
#include "process_threads.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "room_fixture.h"

namespace {

// A floor, a wall and a pillar seen by two cameras; no doors, so that the
// room's render adds nothing to the background.
const char kRoom[] = R"(room VISTA
backdrop 20 20 30
ambient 90 90 90
material suelo 120 116 108
material pared 190 80 50
floor 1 suelo -300 -300 300 300 0
box Pared pared -300 0 200 300 200 230
box Pilar pared -40 0 0 40 150 40
camera A 0 150 -450 0 80 300 60
camera B 250 180 -250 0 60 100 60
sector A -300 -300 0 300 0
sector B 0 -300 300 300 0
dummy start -100 0 -100
)";

// Every call of a frame, by the names the frame gives them.
std::vector<std::string> Calls;
void Record(const char* call) { Calls.emplace_back(call); }

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The Z-buffer's values row by row.
std::vector<std::uint16_t> ZBufferValues() {
    std::vector<std::uint16_t> out;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (!Video3D.zBuffer || FAILED(Video3D.zBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return out;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch);
        out.insert(out.end(), row, row + desc.dwWidth);
    }
    Video3D.zBuffer->Unlock(nullptr);
    return out;
}

class MainWorldTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        if (HasFatalFailure()) return;
        Install(kRoom);
        int loaded = 0;
        Load("VISTA", 0, &loaded);
        ASSERT_EQ(loaded, 1);
        zone_->SetZoneCamera(0);
        CreateCacheImage();
        render_->world = world_.get();
        RunningRoom();
    }
    void TearDown() override {
        WorldFrameObserver = nullptr;
        RoomRunning = 0;
        EndWorldLoop = 0;
        WorldFrameEmbedded = 0;
        SurfacesLost = 0;
        AppActive = 0;
        RoomLabel = nullptr;
        ClientEntity = nullptr;
        BusyCursor = 0;
        KeyHit[VK_ESCAPE] = 0;
        RoomTest::TearDown();
    }
    // A running room in the foreground, shown full screen, its zone current.
    void RunningRoom() {
        CurZone = zone_.get();
        AppActive = 1;
        Windowed = 0;
        SurfacesLost = 0;
        RoomRunning = 1;
        WorldFrameEmbedded = 0;
        EndWorldLoop = 0;
        InputLine.active = 0;
        Calls.clear();
    }
    // The background's pixels where the frame shows the room.
    std::vector<std::uint16_t> Background() const { return BlockPixels(zone_->background[zone_->currentCamera]); }
    std::vector<std::uint16_t> Depth() const { return BlockPixels(zone_->depthBlock[zone_->currentCamera]); }
};

const char kRoomView[] =
    "LoadZoneCameraImages ImageShareSurface SwitchZBufferBlitter DrawBackground DrawRoomOverlays OpenTaquilla(0) ";
const char kEntities[] = "UpdateEntityPlanes UpdateEntities UpdateEffects ";
const char kRoomRender[] = "RENDER::Run RenderEntities RenderParticleSystems DrawMobViewCones OpenTaquilla(1) ";
const char kInterface[] =
    "DrawActorLabels ProcessWinMouse UpdateSupplyTimeBar DrawHoverText End2DFrame DrawStatusIcons UpdatePingDisplay "
    "DrawMouseCursor ";

struct FrameCase {
    const char* what;
    void (*arrange)(MainWorldTest&);
    std::string calls;
    int result;
};

const FrameCase kFrames[] = {
    {"a running room", [](MainWorldTest&) {},
     std::string("UpdateZoneFrame ") + kRoomView + kEntities + kRoomRender +
         "GameWindowsFrame SkipWakeUpAnimation UpdateGameInterface " + kInterface + "UpdateNetState UpdateFrameRate",
     1},
    {"the last frame before another screen", [](MainWorldTest&) { EndWorldLoop = 1; },
     std::string("UpdateZoneFrame ") + kRoomView + kEntities + kRoomRender +
         "GameWindowsFrame SkipWakeUpAnimation UpdateGameInterface " + kInterface + "UpdateNetState UpdateFrameRate",
     0},
    {"embedded in a mini-game's frame", [](MainWorldTest&) { WorldFrameEmbedded = 1; },
     std::string(kEntities) + "OpenTaquilla(1) GameWindowsFrame", 1},
    {"a room still loading", [](MainWorldTest&) { RoomRunning = 0; },
     std::string("UpdateZoneFrame ") + kEntities +
         "GameWindowsFrame SkipWakeUpAnimation UpdateGameInterface UpdateNetState UpdateFrameRate",
     1},
    {"after lost surfaces", [](MainWorldTest&) { SurfacesLost = 1; },
     std::string("RestoreLostSurfaces UpdateZoneFrame ") + kRoomView + kEntities + kRoomRender +
         "GameWindowsFrame SkipWakeUpAnimation UpdateGameInterface " + kInterface + "UpdateNetState UpdateFrameRate",
     1},
    {"a windowed client in the background",
     [](MainWorldTest&) {
         Windowed = 1;
         AppActive = 0;
         SurfacesLost = 1;  // restored only while active
     },
     std::string("UpdateZoneFrame ") + kEntities + kRoomRender +
         "GameWindowsFrame SkipWakeUpAnimation UpdateGameInterface " + kInterface + "UpdateNetState UpdateFrameRate",
     1},
    {"the text line active", [](MainWorldTest&) { InputLine.active = 1; },
     std::string("UpdateZoneFrame ") + kRoomView + kEntities + kRoomRender +
         "GameWindowsFrame SkipWakeUpAnimation UpdateGameInterface DrawActorLabels ProcessWinMouse UpdateSupplyTimeBar "
         "DrawTextInput DrawHoverText End2DFrame DrawStatusIcons UpdatePingDisplay DrawMouseCursor UpdateNetState "
         "UpdateFrameRate",
     1},
    {"no zone", [](MainWorldTest&) { CurZone = nullptr; },
     std::string("SwitchZBufferBlitter DrawRoomOverlays OpenTaquilla(0) ") + kEntities +
         "OpenTaquilla(1) GameWindowsFrame SkipWakeUpAnimation UpdateGameInterface " + kInterface +
         "UpdateNetState UpdateFrameRate",
     1},
};

TEST_F(MainWorldTest, TheFrameMakesItsCallsInOrderByTheWorldsState) {
    WorldFrameObserver = Record;
    for (const FrameCase& c : kFrames) {
        SCOPED_TRACE(c.what);
        c.arrange(*this);
        Calls.clear();
        EXPECT_EQ(MainWorldFrame(), c.result);
        EXPECT_EQ(Calls, Words(c.calls));
        RunningRoom();
    }
}

// The frame shows the current camera's background and leaves its depth in the
// Z-buffer, by a blit, by the processor's copy, and when the blit is refused
// (the next frame copies). Camera B is the one shown; camera A stays packed.
TEST_F(MainWorldTest, TheFrameShowsTheBackgroundAndTransfersTheDepth) {
    struct Transfer {
        const char* what;
        int mode;
        bool refuseBlits;
        int frames;
        int modeAfter;
    };
    const Transfer kTransfers[] = {
        {"a blit", 1, false, 1, 1},
        {"a copy by the processor", 2, false, 1, 2},
        {"a refused blit, then a copy", 1, true, 2, 2},
    };
    for (const Transfer& t : kTransfers) {
        SCOPED_TRACE(t.what);
        Unload();
        ImageLoadMode = DepthLoadMode = 2;
        Load("VISTA");
        zone_->SetZoneCamera(1);
        ASSERT_NE(zone_->packedImage[1], nullptr) << "a camera's images unpack when it is first shown";
        ZBlitterMode = t.mode;
        plat::RefuseZBufferBlits(t.refuseBlits);
        Video3D.ClearZBuffer(1.0f);
        for (int f = 0; f < t.frames; ++f) ASSERT_EQ(MainWorldFrame(), 1);
        EXPECT_EQ(ZBlitterMode, t.modeAfter);
        EXPECT_EQ(zone_->packedImage[1], nullptr);
        EXPECT_NE(zone_->packedImage[0], nullptr);
        EXPECT_EQ(BlockPixels(BackBlock), Background());
        EXPECT_EQ(ZBufferValues(), Depth());
        plat::RefuseZBufferBlits(false);
    }
}

// A copy that fails (the Z-buffer does not lock) goes back to the blit.
TEST_F(MainWorldTest, AFailedCopyGoesBackToTheBlit) {
    ZBlitterMode = 2;
    plat::LoseSurfaces();
    SwitchZBufferBlitter();
    EXPECT_EQ(ZBlitterMode, 1);
}

// Closed exits show their closed doors; the room's label shows its sign.
TEST_F(MainWorldTest, OverlaysShowTheClosedExitsAndTheRoomsLabel) {
    Unload();
    // Four exits and a sign (kind 'O' patches are made here: the loader finds kind 'X' only).
    const struct {
        const char* name;
        int x;
        std::uint32_t rgb;
    } kPatches[] = {{"pn", 0, 0xFF0000}, {"ps", 100, 0x00FF00}, {"pe", 200, 0x0000FF}, {"po", 300, 0xFFFF00}};
    for (const auto& p : kPatches)
        WriteFile(std::string("GFX\\PARCHES\\VISTA1_") + p.name + "_x_" + std::to_string(p.x) + "_10.pcx",
                  WritePcx24(8, 4, std::vector<std::uint32_t>(32, p.rgb)));
    Load("VISTA");
    zone_->SetZoneCamera(0);
    auto* sign = new ZonePatch;
    sign->name = StrDup("Celda");
    sign->kind = 'O';
    sign->x = 400;
    sign->y = 10;
    sign->image = NewFilledBlock(8, 4, Rgb16(255, 255, 255), false);
    sign->next = zone_->patches[0];
    zone_->patches[0] = sign;

    struct Case {
        BYTE mask;
        const char* label;
        const char* shown;  // of pn ps pe po and the sign, in that order
    };
    const Case kCases[] = {
        {0xFF, nullptr, "-----"}, {0x01, nullptr, "-XXX-"}, {0x00, nullptr, "XXXX-"},
        {0x0E, "celda", "X---X"}, {0x0F, "Otra", "-----"},
    };
    const std::vector<std::uint16_t> background = Background();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.mask) + " " + (c.label ? c.label : "(no label)"));
        RoomAccessMask = c.mask;
        std::string label = c.label ? c.label : "";
        RoomLabel = c.label ? label.data() : nullptr;
        ASSERT_EQ(MainWorldFrame(), 1);
        const std::vector<std::uint16_t> screen = BlockPixels(BackBlock);
        std::string shown;
        for (int x : {0, 100, 200, 300, 400}) {
            const int at = 10 * 640 + x + 3;
            shown += screen[at] != background[at] ? 'X' : '-';
        }
        EXPECT_EQ(shown, c.shown);
    }
    RoomAccessMask = 0xFF;
}

// The timing values of a frame from the time since the previous one.
TEST_F(MainWorldTest, FrameTimingFollowsTheTimeSinceTheLastFrame) {
    struct Step {
        DWORD ms;
        float rate, ui, panel;
    };
    const Step kSteps[] = {{0, 10.0f, 0.0f, 0.0f}, {50, 20.0f, 10.0f, 25.0f}, {250, 4.0f, 50.0f, 125.0f}};
    plat::SetTestClock(5000);
    LastFrameTime = GetTimer();
    for (const Step& s : kSteps) {
        plat::AdvanceTestClock(s.ms);
        MainWorldFrame();
        EXPECT_FLOAT_EQ(FrameRate, s.rate) << s.ms;
        EXPECT_FLOAT_EQ(FrameStep, s.ui) << s.ms;
        EXPECT_FLOAT_EQ(TableAnimStep, s.ui) << s.ms;
        EXPECT_FLOAT_EQ(PanelAnimStep, s.panel) << s.ms;
    }
    plat::UseRealClock();
}

// The rate is measured once a second or more has passed, over the frames since.
TEST_F(MainWorldTest, TheFrameRateIsMeasuredOverASecondOrMore) {
    plat::SetTestClock(100000);
    UpdateFrameRate();  // starts a measurement (the first call after a long time measures)
    const float before = MeasuredFrameRate;
    for (int i = 0; i < 24; ++i) {
        plat::AdvanceTestClock(40);
        UpdateFrameRate();
    }
    EXPECT_FLOAT_EQ(MeasuredFrameRate, before) << "960 ms: no measurement yet";
    plat::AdvanceTestClock(40);
    UpdateFrameRate();
    EXPECT_FLOAT_EQ(MeasuredFrameRate, 25.0f);
    plat::UseRealClock();
}

// Escape while busy ends the wake-up animation at its last frame.
TEST_F(MainWorldTest, EscapeWhileBusySkipsTheWakeUpAnimation) {
    ANIMATION animation;
    animation.frameCount = 60;
    ENTITY player;
    player.model = MemNew<DETAIL>("mainworld_test", __LINE__);  // owned by the entity
    DETAIL& model = *player.model;
    ClientEntity = &player;
    struct Case {
        const char* what;
        BYTE busy, escape;
        int status;
        float frame;
        int playState;
        BYTE escapeLeft;
    };
    const Case kCases[] = {
        {"busy, Escape, waking up", 1, 1, kEntityWakeUp, 59.0f, 3, 0},
        {"not busy", 0, 1, kEntityWakeUp, 5.0f, 1, 1},
        {"no Escape", 1, 0, kEntityWakeUp, 5.0f, 1, 0},
        {"standing", 1, 1, kEntityStop, 5.0f, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        model.animState->Play(&animation, 0, 59, 1);
        model.animState->SetFrame(5.0f);
        model.animState->playState = 1;
        player.Status = c.status;
        BusyCursor = c.busy;
        KeyHit[VK_ESCAPE] = c.escape;
        SkipWakeUpAnimation();
        EXPECT_FLOAT_EQ(model.animState->current, c.frame);
        EXPECT_EQ(model.animState->playState, c.playState);
        EXPECT_EQ(KeyHit[VK_ESCAPE], c.escapeLeft);
    }
    model.animState->animation = nullptr;
    ClientEntity = nullptr;
}

using MainWorldDeathTest = MainWorldTest;

// Switching away from the full-screen client ends it.
TEST_F(MainWorldDeathTest, LeavingTheFullScreenWorldEndsTheGame) {
    GTEST_FLAG_SET(death_test_style, "fast");
    AppActive = 0;
    Windowed = 0;
    AwaitOtherThreadsAsleep();  // the room's drawing threads, started in SetUp
    EXPECT_EXIT(MainWorldFrame(), ::testing::ExitedWithCode(1), "ABORT! ");
}

}  // namespace
