// The whole client on the sample game folder enters a baked room without a
// server (the first room's parameters and the room ready as the game protocol
// gives them), shows the room through its camera, ends the game and quits
// clean; the first room missing or unloadable ends the game through AbortGame.
// Under a private X server of the client's own screen size, the room viewer
// (README) shows the headless frame. Each run is a child process.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "block_pixels.h"
#include "client/kernel/Brenmoor.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "room_entry.h"
#include "sample_game.h"
#include "x_display.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Path = std::filesystem::path;

std::string ReadFile(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "SCRIPT FAILED: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

// The frame the world showed last, as 5:6:5 pixels.
std::vector<std::uint16_t> ShownFrame() {
    plat::PresentedFrame shown;
    if (!plat::GetPresentedFrame(MainWindow, shown) || shown.width != 640 || shown.height != 480)
        Fail("no 640 x 480 frame presented");
    std::vector<std::uint16_t> out;
    for (int y = 0; y < 480; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(shown.pixels.data() + y * shown.pitch);
        out.insert(out.end(), row, row + 640);
    }
    return out;
}

// The X server's screen (the client's full screen) as 5:6:5 pixels.
std::vector<std::uint16_t> XScreenshot() {
    std::vector<unsigned char> rgb;
    if (FILE* pipe = popen("import -window root -depth 8 rgb:-", "r")) {
        unsigned char buffer[65536];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) rgb.insert(rgb.end(), buffer, buffer + n);
        pclose(pipe);
    }
    if (rgb.size() != 640u * 480u * 3u) return {};
    std::vector<std::uint16_t> out(640 * 480);
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = RGBTo565(rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2]);
    return out;
}

void WriteFrame(const Path& path, const std::vector<std::uint16_t>& pixels) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 2));
}

std::vector<std::uint16_t> ReadFrame(const Path& path) {
    const std::string bytes = ReadFile(path);
    std::vector<std::uint16_t> pixels(bytes.size() / 2);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 2);
    return pixels;
}

// Enters the sample cell at its start point on the menu's first frame.
void EnterCell(int frame) {
    if (frame == 1) EnterRoomWithoutServer("CELDA_A", "start");
}

// The room's frame: the camera of the player's sector, its background on the
// screen with the room's door drawn over it (the pointer, the caret and the
// player's character hidden); without the door, the background alone. Then the game ends as at a lost connection, and
// the player quits. A frame is presented after its hook, so the hook of frame
// n sees frame n - 1.
void ShowRoomThenEnd(int frame) {
    ZONE* zone = GetCurZone();
    if (!zone || !ClientEntity || !RoomRunning) Fail("the room is not running");
    if (frame == 0) {
        // The start dummy (40, 0, -40) lies in sector B.
        if (zone->currentCamera != 1) Fail("camera " + std::to_string(zone->currentCamera) + " instead of B");
        if (zone->doorCount != 1 || !zone->doors[0] || !zone->doors[0]->model) Fail("the room's door is missing");
    }
    ShowRoomAlone();
    const std::vector<std::uint16_t> background = BlockPixels(zone->background[zone->currentCamera]);
    if (frame == 2) {
        const std::vector<std::uint16_t> shown = ShownFrame();
        WriteFrame("room-frame.raw", shown);
        int door = 0;
        for (std::size_t k = 0; k < shown.size(); ++k) door += shown[k] != background[k];
        if (door < 1000) Fail("the door is not drawn over the background");
        zone->doors[0]->model->flags &= ~COMPLEX_ACTIVE;
    }
    if (frame == 4) {
        if (ShownFrame() != background) Fail("the frame without the door is not the camera's background");
        // A room load the server sent during a fight, still queued when the game ends.
        DataRoomToStack = new FirstRoomRecord{};
        DataRoomToStack->loadName = StrDup("PASILLO");
        DataRoomToStack->doorName = StrDup("p1");
        FreeMainGame();
        if (CurZone || ClientEntity || FirstRoomData || DataRoomToStack || NetState != NETSTATE_NONE)
            Fail("the game's state outlived its end");
        EndWorldLoop = 1;
        QuitGame();
    }
    if (frame > 4) Fail("the world did not end");
}

int RunScripted(void (*menu)(int), void (*world)(int)) {
    MenuFrameHook = menu;
    WorldFrameHook = world;
    return RunClient();
}

using MainWorldRunTest = SampleGameTest;

TEST_F(MainWorldRunTest, EntersABakedRoomShowsItEndsTheGameAndQuits) {
    EXPECT_EXIT(std::exit(RunScripted(EnterCell, ShowRoomThenEnd)), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(Game() / "room-frame.raw").size(), 640u * 480u * 2u);
    // The network library's console file: the set-up, the room's load, the loop, the end.
    const std::string log = ReadFile(Game() / "ZRN2debug.txt");
    std::size_t at = 0;
    for (const char* line :
         {"[Client]   > Is our FirstRoom without wakeup", "[Client] LoadNetRoom <CELDA_A>, door <start>",
          "[Client] ...LoadNetroom DONE, waiting for RoomReady", "Entering Loop Switch, game_status==0",
          "[Client] FirstRoomData killed", "[Client] Current Zone killed", "[Client] 3DWorld and Lights killed",
          "Console >> #d[[ Offline ]]", "[Client] ...ok", "Entering Loop Switch, game_status==8"}) {
        const std::size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        if (found != std::string::npos) at = found;
    }
}

struct Broken {
    const char* what;
    void (*menu)(int);
    const char* output;
};

const Broken kBroken[] = {
    {"no first room",
     [](int frame) {
         if (frame == 1) InitMainGame();
     },
     "ABORT! Error: Can't initialize game"},
    {"a room that is not in the folder",
     [](int frame) {
         if (frame == 1) EnterRoomWithoutServer("SOTANO", "start");
     },
     "ABORT! Error: .*Could not LoadZone at LoadNetRoom"},
    {"a door the room has no dummy for",
     [](int frame) {
         if (frame == 1) EnterRoomWithoutServer("CELDA_A", "p77");
     },
     "ABORT! Error: .*Can't find door dummy at LoadNetRoom"},
};

TEST_F(MainWorldRunTest, AFirstRoomThatCannotBeShownEndsTheGame) {
    for (const Broken& c : kBroken) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(std::exit(RunScripted(c.menu, nullptr)), ::testing::ExitedWithCode(1), c.output);
    }
}

// The room viewer of the README under X (SDL2, full screen on a screen of the
// client's size) shows the frame of the headless run; Escape ends it clean.
TEST_F(MainWorldRunTest, TheRoomViewerUnderXShowsTheHeadlessFrame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v import >/dev/null && command -v xdotool >/dev/null"), 0);
    EXPECT_EXIT(std::exit(RunScripted(EnterCell, ShowRoomThenEnd)), ::testing::ExitedWithCode(0), "");
    const std::vector<std::uint16_t> headless = ReadFrame(Game() / "room-frame.raw");
    ASSERT_EQ(headless.size(), 640u * 480u);

    PrivateXDisplay display("640x480x24");
    ASSERT_TRUE(display.ok());
    const std::string errors = (Game() / "roomview-stderr.txt").string();
    const std::string program = (BuildFolder() / "tests" / "roomview").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // also when the test itself is killed
        if (!freopen(errors.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
        execl(program.c_str(), "roomview", "CELDA_A", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    const auto running = [&] { return !ended && !(ended = waitpid(pid, &status, WNOHANG) == pid); };
    // The deadlines only bound a hang: the sanitized client starts slowly on a loaded machine.
    const auto until = [&](auto done, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return done();
    };
    std::vector<std::uint16_t> x;
    const bool shown = until([&] { return (x = XScreenshot()) == headless; }, std::chrono::seconds(90));
    if (!shown && x.size() == headless.size()) {
        int differing = 0;
        for (std::size_t k = 0; k < x.size(); ++k) differing += x[k] != headless[k];
        ADD_FAILURE() << differing << " pixels of the X screenshot unlike the headless frame";
    }
    EXPECT_TRUE(shown);
    const std::string window = VisibleWindowOf(pid);
    EXPECT_FALSE(window.empty());
    // Escape again while it runs: a key pressed while the window takes the focus may be lost.
    for (int tries = 0; !window.empty() && tries < 30 && running(); ++tries) {
        // The window may be gone by the time xdotool looks for it: only the program's end counts.
        const int sent = std::system(("xdotool windowfocus --sync " + window + " key Escape 2>/dev/null").c_str());
        (void)sent;
        until([&] { return ended; }, std::chrono::seconds(2));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "roomview did not end clean:\n"
        << ReadFile(errors);
}

}  // namespace
