// Program starts and web pages through ShellExecuteA: real processes.
#include "platform/shell.h"
#include "platform/testing.h"

#include "game_folder.h"
#include "launcher_programs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// ShellExecuteA returns its result dressed as a handle: a value above 32 means the start
// succeeded, 32 or less is an error code, so the tests compare it as a number.
std::intptr_t code(HINSTANCE h) { return reinterpret_cast<std::intptr_t>(h); }

// Looks at the owner's execute bit only; a path that cannot be examined counts as not executable.
bool executable(const std::filesystem::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

TEST(Shell, StartsAProgramOfTheGameFolderDetachedInThatFolder) {
    TempGameFolder folder;
    const auto record = folder.game() / "started.txt";
    // Written without execute permission, as a download leaves it.
    folder.Write("Bin/Client.EXE", LauncherRecorderScript(record));
    // The file is there for its folder: Bin/Work has to exist to serve as the working directory
    // below.
    folder.Write("Bin/Work/keep", "");
    ASSERT_FALSE(executable(folder.game() / "Bin/Client.EXE"));

    // Case and separators differ from the names on disk on purpose: bin\client.exe must find
    // Bin/Client.EXE. The two spaces between the parameters must not yield an empty argument, so
    // "-uno  dos" arrives as two.
    EXPECT_GT(code(ShellExecuteA(nullptr, "open", "bin\\client.exe", "-uno  dos", "bin\\work", SW_SHOWNORMAL)), 32);
    LauncherStartRecord r;
    ASSERT_TRUE(LauncherWaitForRecord(record, r));
    EXPECT_EQ(r.folder, (folder.game() / "Bin/Work").string());
    EXPECT_NE(r.parent, static_cast<long>(getpid())) << "the program is not a child of the caller";
    EXPECT_EQ(r.arguments, (std::vector<std::string>{"-uno", "dos"}));
    // The bit was absent before the call, so the start itself must have added it.
    EXPECT_TRUE(executable(folder.game() / "Bin/Client.EXE"));

    // Without a folder the program runs in the game folder.
    std::filesystem::remove(record);
    // The earlier record is gone by now, so the wait below can only be met by this second start. A
    // null operation has to work like "open".
    EXPECT_GT(code(ShellExecuteA(nullptr, nullptr, "Bin/Client.EXE", nullptr, nullptr, SW_SHOWNORMAL)), 32);
    ASSERT_TRUE(LauncherWaitForRecord(record, r));
    EXPECT_EQ(r.folder, folder.game().string());
    EXPECT_TRUE(r.arguments.empty());
}

TEST(Shell, FailedStartsAreReported) {
    TempGameFolder folder;
    // The literal is split because \x7f followed directly by E would be read as one longer hex
    // escape. The length is 1 + 17 = 18 bytes, without the terminator.
    folder.Write("junk.exe", std::string("\x7f" "ELX not a program", 18));
    folder.Write("ok.exe", "#!/bin/sh\nexit 0\n");
    // One write serves two cases: sub is a folder given as the program, and sub/x is a plain file
    // given as the working directory.
    folder.Write("sub/x", "");
    struct Case { const char* operation; const char* file; const char* directory; std::intptr_t expected; };
    // Paths that leave the game folder, by .. or from the root, must answer just like a missing
    // file, even though /bin/sh exists.
    const Case cases[] = {
        {"open", "missing.exe", nullptr, SE_ERR_FNF},
        {"open", "..\\outside.exe", nullptr, SE_ERR_FNF},
        {"open", "/bin/sh", nullptr, SE_ERR_FNF},
        {"open", "junk.exe", nullptr, SE_ERR_ACCESSDENIED},
        {"open", "sub", nullptr, SE_ERR_ACCESSDENIED},
        {"open", "ok.exe", "nowhere", SE_ERR_FNF},
        {"open", "ok.exe", "sub\\x", SE_ERR_FNF},
        {"print", "ok.exe", nullptr, SE_ERR_NOASSOC},
        {"open", "", nullptr, SE_ERR_NOASSOC},
        {"open", "file:///etc/passwd", nullptr, SE_ERR_NOASSOC},
        {"open", "javascript:alert(1)", nullptr, SE_ERR_NOASSOC},
        {"open", "ftp://example.org/", nullptr, SE_ERR_NOASSOC},
        {"open", "c:\\windows\\notepad.exe", nullptr, SE_ERR_NOASSOC},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(ShellExecuteA(nullptr, c.operation, c.file, nullptr, c.directory, SW_SHOWNORMAL)), c.expected)
            << c.file;
}

TEST(Shell, WebPagesGoToTheUrlOpener) {
    TempGameFolder folder;
    const auto record = folder.game() / "opened.txt";
    folder.Write("opener.sh", LauncherRecorderScript(record));
    ASSERT_EQ(chmod((folder.game() / "opener.sh").c_str(), 0755), 0);
    setenv("BRENMOOR_URL_OPENER", (folder.game() / "opener.sh").c_str(), 1);

    // The first address holds ? and &, which a shell would interpret, so it must arrive whole as
    // one argument. The second shows that the scheme matches in any case and is passed on
    // unchanged.
    for (const char* url : {"http://example.org/cuenta?a=1&b=2", "HTTPS://example.org/"}) {
        std::filesystem::remove(record);
        EXPECT_GT(code(ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL)), 32) << url;
        LauncherStartRecord r;
        ASSERT_TRUE(LauncherWaitForRecord(record, r)) << url;
        EXPECT_EQ(r.arguments, std::vector<std::string>{url});
    }
    // An opener that cannot start is a failure, not a silent success.
    setenv("BRENMOOR_URL_OPENER", (folder.game() / "no-such-opener").c_str(), 1);
    EXPECT_LE(code(ShellExecuteA(nullptr, "open", "http://example.org/", nullptr, nullptr, SW_SHOWNORMAL)), 32);
    // The variable belongs to the whole process and would otherwise carry over into later tests.
    unsetenv("BRENMOOR_URL_OPENER");
}

TEST(Shell, RecordingChecksButStartsNothing) {
    TempGameFolder folder;
    const auto record = folder.game() / "started.txt";
    folder.Write("client.exe", LauncherRecorderScript(record));
    plat::RecordShellStarts(true);
    EXPECT_GT(code(ShellExecuteA(nullptr, "open", "client.exe", "ABCD", nullptr, SW_SHOWNORMAL)), 32);
    EXPECT_GT(code(ShellExecuteA(nullptr, "open", "https://example.org/", nullptr, nullptr, SW_SHOWNORMAL)), 32);
    // Checks still run while recording, and a failed start leaves no entry: three calls, two
    // records.
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "missing.exe", nullptr, nullptr, SW_SHOWNORMAL)), SE_ERR_FNF);
    plat::RecordShellStarts(false);
    const std::vector<plat::ShellStart> starts = plat::TakeShellStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].file, "client.exe");
    EXPECT_EQ(starts[0].parameters, "ABCD");
    EXPECT_EQ(starts[1].file, "https://example.org/");
    LauncherStartRecord r;
    // Absence can only be shown by waiting, so a short limit keeps this expected timeout cheap.
    EXPECT_FALSE(LauncherWaitForRecord(record, r, std::chrono::milliseconds(300)));
}

}  // namespace
