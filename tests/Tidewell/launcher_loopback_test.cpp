// The launcher against the scripted update server in another process, over
// loopback UDP: the game folder is brought up to date, Play starts the
// downloaded client, and a downloaded launcher replaces the old one.
#include "Tidewell/Launcher.h"

#include "WQBLibrary/LoginTypes.h"
#include "ZRN2Library/ZRN2.h"
#include "launcher_programs.h"
#include "login_server.h"
#include "login_testdir.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::uint8_t> Content(const std::string& seed, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed[i % seed.size()] * 7 + i / 3);
    return out;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The byte counts shown while a session runs, "total file" at each file's
// start (the labels are emptied at the session's end).
std::vector<std::string> shownCounts;
DWORD WatchCounts(HWND, UINT message, WPARAM, DWORD_PTR, DWORD) {
    if (message == UPDATEMSG_BYTECOUNTS) {
        char total[64], file[64];
        GetDlgItemTextA(Launcher.mainDialog, IDC_TOTAL_BYTES, total, sizeof total);
        GetDlgItemTextA(Launcher.mainDialog, IDC_FILE_BYTES, file, sizeof file);
        shownCounts.push_back(std::string(total) + " " + file);
    }
    return 1;
}

class LauncherLoopback : public ::testing::Test {
protected:
    // Starts the server (before any thread of this process) and the launcher's
    // dialogs and libraries on this thread.
    void Start() {
        ASSERT_TRUE(server.Start(script));
        dir.Write("Vornhal.ini", "[UpdatesServer]\nIP=127.0.0.1\nServerNumber=" +
                                     std::to_string(server.serverNumber()) + "\n");
        dir.Write("accdone.flg", std::string("flag", 5));
        ASSERT_TRUE(CreateLauncherDialogs(nullptr));
        ASSERT_TRUE(StartUpdateLibrary());
        started = true;
        CheckAccountDone();
        shownCounts.clear();
        watcher = RegisterProc(WatchCounts);
    }
    void TearDown() override {
        if (started) {
            UnregisterProc(watcher);
            StopUpdateLibrary();
        }
        DestroyLauncherDialogs();
    }
    // Runs the launcher's message loop until done() or the launcher quits.
    bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000) {
        const DWORD start = timeGetTime();
        MSG msg;
        while (!done() && !quit) {
            if (timeGetTime() - start > timeoutMs) return false;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                if (!PumpLauncherMessage(msg)) quit = true;
            Sleep(2);
        }
        return true;
    }
    void Press(int id) { SendDlgItemMessageA(Launcher.mainDialog, id, BM_CLICK, 0, 0); }
    std::string Text(int id) {
        char text[256];
        GetDlgItemTextA(Launcher.mainDialog, id, text, sizeof text);
        return text;
    }
    // The share of black pixels along the middle of a bar.
    double BlackShare(int id) {
        HWND bar = GetDlgItem(Launcher.mainDialog, id);
        RECT r;
        GetWindowRect(bar, &r);
        HDC dc = GetDC(bar);
        int black = 0;
        for (int x = 2; x < r.right - r.left - 3; ++x) black += GetPixel(dc, x, (r.bottom - r.top) / 2) == RGB(0, 0, 0);
        ReleaseDC(bar, dc);
        return static_cast<double>(black) / (r.right - r.left - 5);
    }

    LoginTestFolder dir;
    LoginScript script;
    LoginServerProcess server;
    bool started = false;
    bool quit = false;
    DWORD watcher = 0;
};

TEST_F(LauncherLoopback, UpdatesTheGameFolderAndPlayStartsTheClient) {
    const auto readme = Content("leeme", 1500), pack = Content("pack", 30000);
    const auto record = dir.path() / "client-started.txt";
    script.files.AddPlain("Leeme.txt", readme);
    script.files.AddQuopak("Data\\Datos.pak.qpk", "Datos.pak", pack);
    script.files.AddPlain("Brenmoorclient.exe", Bytes(LauncherRecorderScript(record)));
    Start();

    Press(IDC_MAIN_BUTTON);
    ASSERT_EQ(Launcher.buttonState, BUTTON_CANCEL);
    ASSERT_TRUE(PumpUntil([] { return Launcher.buttonState != BUTTON_CANCEL; })) << Text(IDC_STATUS);
    ASSERT_EQ(Launcher.buttonState, BUTTON_PLAY) << Text(IDC_STATUS);
    EXPECT_EQ(Text(IDC_STATUS), "Actualización completada.");
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(dir.Read("Leeme.txt", got));
    EXPECT_EQ(got, readme);
    ASSERT_TRUE(dir.Read("Data/Datos.pak", got));
    EXPECT_EQ(got, pack);
    // The progress as the player saw it: full bars, and byte counts on the way.
    EXPECT_EQ(BlackShare(IDC_TOTAL_BAR), 1.0);
    EXPECT_EQ(BlackShare(IDC_FILE_BAR), 1.0);
    ASSERT_EQ(shownCounts.size(), 3u);
    EXPECT_EQ(shownCounts[0].substr(shownCounts[0].find(' ')), " (1.46KBytes)") << shownCounts[0];
    EXPECT_EQ(shownCounts[0].substr(0, 1), "(") << shownCounts[0];
    EXPECT_EQ(Text(IDC_TOTAL_BYTES), "");

    Press(IDC_MAIN_BUTTON);
    EXPECT_TRUE(PumpUntil([] { return false; }, 5000) && quit) << "Play ends the launcher";
    LauncherStartRecord r;
    ASSERT_TRUE(LauncherWaitForRecord(record, r));
    EXPECT_EQ(r.folder, dir.path().string());
    EXPECT_EQ(r.arguments, std::vector<std::string>{LaunchToken});
}

TEST_F(LauncherLoopback, DownloadedLauncherReplacesTheOldOne) {
    // The new launcher: a small program that runs the launcher built here.
    const std::string newLauncher = std::string("#!/bin/sh\nexec '") + VORNHAL_PROGRAM + "' \"$@\"\n";
    script.files.AddQuopak("Vornhal.exe.qpk", "Vornhal.exe", Bytes(newLauncher));
    dir.Write("Vornhal.exe", "the old launcher");
    setenv("BRENMOOR_BACKEND", "headless", 1);
    Start();

    Press(IDC_MAIN_BUTTON);
    // The session ends with the new launcher stored; this launcher starts it in
    // self-install mode and quits.
    ASSERT_TRUE(PumpUntil([] { return false; }, 20000) || quit);
    ASSERT_TRUE(quit) << Text(IDC_STATUS);
    const auto launcher = dir.path() / "Vornhal.exe";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dir.TempGameFolder::Read("Vornhal.exe") != newLauncher && std::chrono::steady_clock::now() < end) Sleep(20);
    ASSERT_EQ(dir.TempGameFolder::Read("Vornhal.exe"), newLauncher);
    struct stat st;
    ASSERT_EQ(stat(launcher.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    // The player starts the launcher again: the new one runs and removes the
    // copy it was installed from.
    ASSERT_TRUE(dir.Exists("_updmod.exe"));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only async-signal-safe calls: this process has threads.
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // also when the test itself is killed
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
        execl(launcher.c_str(), "Vornhal.exe", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto removed = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dir.Exists("_updmod.exe") && std::chrono::steady_clock::now() < removed) Sleep(20);
    EXPECT_FALSE(dir.Exists("_updmod.exe"));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    unsetenv("BRENMOOR_BACKEND");
}

}  // namespace
