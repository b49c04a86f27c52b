// The real launcher under X, driven with the mouse: the account dialog's button
// leads to the main dialog, Connect runs an update against the scripted server
// and Play starts the downloaded client.
#include "Tidewell/Launcher.h"

#include "launcher_programs.h"
#include "launcher_road.h"
#include "login_server.h"
#include "login_testdir.h"
#include "x_display.h"
#include "x_road.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(LauncherProgram, DrivenWithTheMouseUnderX) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    LoginTestFolder dir;
    LoginScript script;
    const auto record = dir.path() / "client-started.txt";
    script.files.AddPlain("Leeme.txt", std::vector<std::uint8_t>(3000, 'x'));
    const std::string client = LauncherRecorderScript(record);
    script.files.AddPlain("Brenmoorclient.exe", std::vector<std::uint8_t>(client.begin(), client.end()));
    LoginServerProcess server;
    ASSERT_TRUE(server.Start(script));
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    dir.Write("Vornhal.ini", "[UpdatesServer]\nIP=127.0.0.1\nServerNumber=" + std::to_string(server.serverNumber()) +
                                 "\n");
    Reaper launcher;
    bool skipped = false;
    DriveLauncherToPlay(dir, launcher, skipped);
    if (skipped) GTEST_SKIP() << "the program has no SDL2 backend";
    if (HasFatalFailure()) return;
    EXPECT_TRUE(dir.Exists("Brenmoorclient.exe"));
    LauncherStartRecord r;
    ASSERT_TRUE(LauncherWaitForRecord(record, r));
    EXPECT_EQ(r.folder, dir.path().string());
    EXPECT_EQ(r.arguments, std::vector<std::string>{LaunchToken});
}

// ---- The real client started by Play -----------------------------------------------------------

// Play starts the real client of the sample folder: its window shows the
// menu's picture, the console opens with its key (on a Spanish
// keyboard, the key left of 1), runs a typed screenshot command and its quit
// command ends the client with status 0.
TEST(LauncherProgram, PlayStartsTheClientUnderX) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    LoginTestFolder dir;
    if (!MakeSampleGame(dir.path(), BUILD_FOLDER, SAMPLE_GAME_MAKE)) return;
    LoginScript script;
    script.files.AddPlain("Leeme.txt", std::vector<std::uint8_t>(3000, 'x'));
    LoginServerProcess server;
    ASSERT_TRUE(server.Start(script));
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    dir.Write("Vornhal.ini", "[UpdatesServer]\nIP=127.0.0.1\nServerNumber=" + std::to_string(server.serverNumber()) +
                                 "\n");
    // A Spanish keyboard, whose key left of 1 types the console's key, before
    // any program reads the keyboard's layout.
    ASSERT_EQ(std::system("setxkbmap es"), 0);
    Reaper launcher, client;
    std::string window;
    bool skipped = false;
    PlayUntilTheClientShows(dir, "Leeme.txt", launcher, client, window, skipped);
    if (skipped) GTEST_SKIP() << "the program has no SDL2 backend";
    if (HasFatalFailure()) return;
    // Full screen: the 640 x 480 picture scaled to the 1024 x 768 display. The
    // menu's picture is a dimmed dusk: a dark sky above, an orange glow low on
    // the horizon. The licence window then covers the middle of the screen
    // (the castle's gate) until it is answered, so the glow is looked for left
    // of it, where the menu behind the licence shows it however late the look
    // comes (a look at the gate saw only a short-lived loading screen).
    constexpr int W = 1024, H = 768;
    std::vector<std::uint8_t> shot;
    auto horizonLit = [&] {
        shot = WindowPixels(window, W, H);
        if (shot.empty()) return false;
        const auto glow = MeanColour(shot, W, 20, 500, 170, 560);
        return glow[0] > 100 && glow[0] > glow[1] + 20 && glow[1] > glow[2] + 25;
    };
    ASSERT_TRUE(WaitFor(horizonLit, std::chrono::seconds(90))) << "the menu's picture is not shown";
    const auto sky = MeanColour(shot, W, 100, 60, 300, 120);
    EXPECT_LT(sky[0] + sky[1] + sky[2], 200) << "a dark sky";

    // The console's key on a Spanish keyboard, then a typed command.
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + window + " && xdotool key masculine").c_str()), 0);
    // Typed keys reach the console's line once it is down: its dark blue reaches
    // where the sky was orange.
    ASSERT_TRUE(WaitFor([&] {
        shot = WindowPixels(window, W, H);
        if (shot.empty()) return false;
        const auto low = MeanColour(shot, W, 100, 350, 300, 365);
        return low[2] > low[0];
    }, std::chrono::seconds(30))) << "the console did not open";
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + window + " && xdotool type /captura && xdotool key Return").c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return dir.Exists("vornhal01.bmp"); }, std::chrono::seconds(30)))
        << "the typed screenshot command did not run";
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + window + " && xdotool type /salir && xdotool key Return").c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return !client.running(); }, std::chrono::seconds(60))) << "the client did not end";
    EXPECT_TRUE(client.exitedWith(0)) << client.status;
}

// ---- A person's road from Play to the character generator ------------------------------------

// The road a person takes with the sample folder and the stand-in servers of
// the run command: the launcher's Play, the client's main menu, "Conectar",
// the sample account typed into the login screen and its button clicked, the
// character choice with the account's three characters; one of them deleted
// to free its slot, the new-account screen, both pages of the character
// generator. The buttons are clicked where the folder's Menu2.INI places them.
// Each screen is told by its pixels, and its X screenshot is kept. The server
// works on a copy of the build's account file, which stays as it was.
TEST(LauncherProgram, TheSampleAccountGoesFromPlayToTheGeneratorUnderX) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const std::filesystem::path accountFile = std::filesystem::path(BUILD_FOLDER) / "standin" / "Cuentas-muestra.txt";
    RoadFromPlay play;
    bool skipped = false;
    play.Start(false, "front-end-road", skipped);
    if (skipped) GTEST_SKIP() << "the program has no SDL2 backend";
    if (HasFatalFailure()) return;
    // Made with the folder; the login server works on a copy of it.
    const std::string accountsBefore = FileText(accountFile);
    ASSERT_FALSE(accountsBefore.empty()) << accountFile;
    XRoad& road = *play.road;
    const ScreenLayouts& layouts = *play.layouts;
    StandInServers& server = play.servers;
    ASSERT_TRUE(RoadToTheCharacterChoice(road, layouts));
    EXPECT_TRUE(server.login.running()) << server.LoginOutput();

    // Borrar asks first; the question's first button, Aceptar, deletes the
    // selected character: its slot is empty and Crear is offered (lit white).
    ASSERT_TRUE(road.PressUntil(layouts.TextButton("INFO_MODELOS", "Borrar"), "delete-question",
                                [](const XShot& shot) { return QuestionButtons(shot).size() == 2; }));
    const std::vector<XPoint> answers = QuestionButtons(road.last());
    const XPoint create = layouts.TextButton("INFO_MODELOS", "Crear");
    ASSERT_TRUE(road.PressUntil(answers[0], "character-deleted", ShowsTextAt(create)));
    // Crear, for the emptied slot, leads to the new-account screen; its
    // Continuar to the generator, whose Continuar turns to its second page.
    // Each is told by a button or label that only it shows.
    const XPoint onward = layouts.TextButton("ELECBRENMOOR", "Continuar");
    const XPoint man = layouts.TextButton("GEN_FISICO", "h");
    ASSERT_TRUE(road.PressUntil(create, "new-account", ShowsTextAt(onward)));
    ASSERT_TRUE(road.PressUntil(onward, "generator", ShowsTextAt(man)));
    ASSERT_TRUE(road.PressUntil(layouts.TextButton("GEN_FISICO", "s"), "generator-description",
                                [&](const XShot& shot) { return !ShowsTextAt(man)(shot); }));
    EXPECT_TRUE(server.login.running()) << server.LoginOutput();
    EXPECT_EQ(FileText(accountFile), accountsBefore) << "the build's account file changed";
}

// Without a display the launcher says so and ends, rather than running with
// windows nobody can see (SDL would fall back to drawing off screen).
TEST(LauncherProgram, EndsAtOnceWithoutADisplay) {
    LoginTestFolder dir;
    const std::string errors = (dir.path() / "stderr.txt").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("BRENMOOR_BACKEND", "sdl", 1);
        setenv("DISPLAY", ":9999", 1);  // no server there
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        if (!freopen(errors.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
        execl(VORNHAL_PROGRAM, "Vornhal", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(90));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the launcher kept running without a display";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(dir.TempGameFolder::Read("stderr.txt").find("no display"), std::string::npos)
        << dir.TempGameFolder::Read("stderr.txt");
}

}  // namespace
