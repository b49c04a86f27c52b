/*
 * Runs the whole client inside a test process, on a copy of a sample game folder, with test code
 * called before each menu and world frame. A script builds the sample once per test program, and
 * later copies start from that result. A run swaps the two screens' frame functions for wrappers,
 * which call the test's hook and then the real frame. Hooks and the licence switch are globals, so
 * a test sets them before starting the client.
 */
#include "sample_game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "client/frontend/Menu.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "platform/testing.h"
#include "platform/window.h"

std::function<void(int frame)> MenuFrameHook;
std::function<void(int frame)> WorldFrameHook;
bool KeepLicenceOpen = false;

std::filesystem::path BuildFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

std::filesystem::path SourceFolder() {
    // With the variable set to /src/tests the result is /src. Unset, the parent of the relative
    // "tests" is an empty path, so paths joined to it resolve against the current folder.
    const char* tests = std::getenv("BRENMOOR_TEST_DATA");
    return std::filesystem::path(tests ? tests : "tests").parent_path();
}

namespace {

// The sample folder built once, and its engine ini.
// A child that runs a death test finds its parent's folder through the environment.
const std::filesystem::path& BuiltSample() {
    static const std::filesystem::path root = []() -> std::filesystem::path {
        if (const char* made = std::getenv("BRENMOOR_SAMPLE_GAME"); made && std::filesystem::exists(made)) return made;
        const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                          ("brenmoor-sample-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "windows");
        const std::string command = "BRENMOOR_WINDOWS_DIR='" + (dir / "windows").string() + "' SAMPLE_STAGE='" +
                                    (dir / "stage").string() + "' bash '" +
                                    (SourceFolder() / "tools/sample-game/make.sh").string() + "' '" +
                                    BuildFolder().string() + "' '" + (dir / "game").string() + "' > /dev/null";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
        setenv("BRENMOOR_SAMPLE_GAME", dir.c_str(), 1);
        // Removed when the test program ends.
        static const pid_t owner = getpid();
        // Static because a function given to atexit can capture nothing.
        static const std::filesystem::path made = dir;
        std::atexit([] {
            // Forked children inherit this handler. Without the process id check, the first child
            // to exit would delete the sample its parent still copies from.
            if (getpid() == owner) std::filesystem::remove_all(made);
        });
        return dir;
    }();
    return root;
}

int MenuFrameCount = 0;
int WorldFrameCount = 0;

int ScriptedMenuFrame() {
    // The licence shown at start is accepted (its window closed) before the script runs.
    if (MenuFrameCount == 0 && !KeepLicenceOpen) CloseWin(FindWin(43));
    if (MenuFrameHook) MenuFrameHook(MenuFrameCount);
    // Raised after the hook, so the first frame passes 0 and the second 1.
    ++MenuFrameCount;
    return FrameMenu();
}

int ScriptedWorldFrame() {
    if (WorldFrameHook) WorldFrameHook(WorldFrameCount);
    ++WorldFrameCount;
    return MainWorldFrame();
}

void ReportMessageBoxes() {
    for (const plat::MessageBoxRecord& box : plat::TakeMessageBoxes())
        std::fprintf(stderr, "BOX %s|%s\n", box.caption.c_str(), box.text.c_str());
}

}  // namespace

void CopySampleGame(const TempGameFolder& folder) {
    const std::filesystem::path& sample = BuiltSample();
    for (const auto& entry : std::filesystem::directory_iterator(sample / "game")) {
        // Only entries at the top level are tested; subfolders are copied whole.
        if (entry.path().extension() == ".exe" || entry.path().extension() == ".EXE") continue;
        std::filesystem::copy(entry.path(), folder.game() / entry.path().filename(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::create_directories(folder.windows());
    std::filesystem::copy(sample / "windows", folder.windows(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

namespace {
// Starts at program load, so a reading taken before any run is still defined.
std::chrono::steady_clock::time_point g_runStart = std::chrono::steady_clock::now();
}  // namespace

unsigned ClientRunMs() {
    return static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_runStart).count());
}

int RunClient() {
    g_runStart = std::chrono::steady_clock::now();
    // Registered with atexit so that the boxes are also written when the client ends through exit
    // instead of returning.
    std::atexit(ReportMessageBoxes);
    // The engine log starts anew in the game folder, as at the program's start.
    LogSwitches.enabled = 1;
    LogSwitches.firstCall = 1;
    DebugLogFlag = 1;
    // The wrappers must be in place before WinMain starts drawing frames. The frame counters are
    // not reset here, so counting from 0 relies on one run per process.
    GameScreens[MENU].frame = ScriptedMenuFrame;
    GameScreens[BRENMOOR].frame = ScriptedWorldFrame;
    InstallGameEntryPoints();
    return WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
}
