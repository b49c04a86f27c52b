/*
 * Checks the file layer that lets Windows-style names and calls work on a disk whose names are
 * case-sensitive UTF-8. The fixture fills a temporary game folder, which is also the current
 * folder, so tests can pass relative names. Expected results are mostly written as disk spellings,
 * while the calls get other letter cases and backslashes. Tables of cases run through small
 * helpers that turn a lookup or a search into plain strings or lists. Within a test the order
 * often matters, because an early lookup leaves a cached listing that a later step must not be
 * misled by. The last test stands apart and queries memory, without the folder.
 */
#include "platform/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_folder.h"

namespace {

// A game folder with a few files in mixed case.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("Data/Config/Menu2.INI", "menu");
        // The length and the text both matter: the search test expects a size of 10, and the copy
        // test compares the content.
        dir.Write("GFX/Wall.PCX", "0123456789");
        dir.Write("Servers.Ini", "[Language]\r\nCode=ES\r\n");
    }
    std::string game() const { return dir.game().string(); }
    std::string resolved(const std::string& name, plat::Resolve how = plat::Resolve::Existing) {
        std::string out;
        if (!plat::ResolveGamePath(name.c_str(), out, how)) return "<none>";
        return out;
    }
    TempGameFolder dir;
};

std::string upper(std::string s) {
    // The parameter is unsigned char because std::toupper is undefined for negative values, which
    // a plain char above 0x7F can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

TEST_F(Files, ResolvesCaseBlindAndRefusesNamesLeavingTheGameFolder) {
    const std::string g = game();
    const std::string w = dir.windows().string();
    std::filesystem::create_directories(dir.windows());
    // The temporary stream closes at the end of the statement, so the empty file is on disk before
    // the first lookup.
    std::ofstream(dir.windows() / "Quillon.ini") << "";
    struct Case { std::string name; plat::Resolve how; std::string expected; };
    // Create lets only the last part be absent: "New File.txt" keeps the caller's spelling, an
    // existing Menu2.INI keeps the disk's, and "nofolder" fails since the parent must exist. A
    // relative name may not climb out even if it comes back, so "Data\..\..\game\Servers.Ini" is
    // refused, while "Data\..\gfx" never leaves. A full path is judged by where it ends: from the
    // game folder, "\..\windows\x.ini" lands in the Windows folder and passes. The game folder's
    // path must match as whole parts, so the same path with an "x" added is outside.
    const Case cases[] = {
        {"data\\config\\menu2.ini", plat::Resolve::Existing, g + "/Data/Config/Menu2.INI"},
        {"DATA/CONFIG/MENU2.INI", plat::Resolve::Existing, g + "/Data/Config/Menu2.INI"},
        {".\\Data\\..\\gfx\\\\WALL.pcx", plat::Resolve::Existing, g + "/GFX/Wall.PCX"},
        {g + "\\servers.ini", plat::Resolve::Existing, g + "/Servers.Ini"},
        {upper(g) + "\\DATA\\config\\Menu2.ini", plat::Resolve::Existing, g + "/Data/Config/Menu2.INI"},
        {w + "\\QUILLON.INI", plat::Resolve::Existing, w + "/Quillon.ini"},
        {"gfx", plat::Resolve::Existing, g + "/GFX"},
        {"missing.txt", plat::Resolve::Existing, "<none>"},
        {"data\\config\\New File.txt", plat::Resolve::Create, g + "/Data/Config/New File.txt"},
        {"data\\CONFIG\\menu2.ini", plat::Resolve::Create, g + "/Data/Config/Menu2.INI"},
        {"nofolder\\new.txt", plat::Resolve::Create, "<none>"},
        // Refused: outside the game folder and the Windows folder.
        {"..\\outside.txt", plat::Resolve::Create, "<none>"},
        {"Data\\..\\..\\game\\Servers.Ini", plat::Resolve::Existing, "<none>"},
        {"C:\\WINDOWS\\WIN.INI", plat::Resolve::Existing, "<none>"},
        {"c:Servers.Ini", plat::Resolve::Existing, "<none>"},
        {"/etc/passwd", plat::Resolve::Existing, "<none>"},
        {"\\\\server\\share\\x.txt", plat::Resolve::Create, "<none>"},
        {g + "\\..\\windows\\x.ini", plat::Resolve::Create, w + "/x.ini"},
        {g + "\\..\\outside.txt", plat::Resolve::Create, "<none>"},
        {g + "x\\Servers.Ini", plat::Resolve::Existing, "<none>"},
        {"", plat::Resolve::Existing, "<none>"},
        // Names Windows cannot hold.
        {"data\\a*.txt", plat::Resolve::Create, "<none>"},
        {"data\\file.txt:stream", plat::Resolve::Create, "<none>"},
        {"data\\line\nbreak", plat::Resolve::Create, "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolved(c.name, c.how), c.expected) << c.name;
}

// The program's own creations, renames and deletions are seen at once, even
// within the folder's time-stamp tick.
TEST_F(Files, NameCacheFollowsTheProgramsOwnChanges) {
    // This miss is needed: it gives the lookup a chance to remember that the name is absent before
    // the file is created.
    EXPECT_EQ(resolved("notes.txt"), "<none>");
    // The path goes through GFX and back, so the new file belongs to the game folder, and it is
    // that folder's listing that must change. With no such file yet, the name lands on disk as
    // spelled here, in capitals.
    FILE* f = GameFileOpen("GFX\\..\\NOTES.TXT", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    EXPECT_EQ(resolved("notes.txt"), game() + "/NOTES.TXT");
    ASSERT_TRUE(MoveFileA("notes.txt", "Other.txt"));
    EXPECT_EQ(resolved("notes.txt"), "<none>");
    EXPECT_EQ(resolved("OTHER.TXT"), game() + "/Other.txt");
    ASSERT_TRUE(DeleteFileA("other.TXT"));
    EXPECT_EQ(resolved("other.txt"), "<none>");
    ASSERT_TRUE(CreateDirectoryA("Saves", nullptr));
    EXPECT_EQ(resolved("SAVES"), game() + "/Saves");
    // A file made by other code right after a lookup, in another letter case.
    EXPECT_EQ(resolved("gfx\\floor.pcx"), "<none>");
    // Written without the calls under test, so the lookup gets no notice and must find out from
    // the folder that its last answer is out of date.
    dir.Write("GFX/Floor.PCX", "f");
    EXPECT_EQ(resolved("gfx\\floor.pcx"), game() + "/GFX/Floor.PCX");
}

// Folders changed by other code are seen at once even when their listings are
// settled (old time stamps, trusted without rereading): the cache follows each
// folder itself, through a change of the current folder and renames.
TEST_F(Files, NameCacheFollowsOtherCodeThroughSettledFolders) {
    namespace fs = std::filesystem;
    // A sibling of the game folder, reached only by making it the current folder.
    const fs::path other = dir.game().parent_path() / "other";
    fs::create_directories(other);
    std::ofstream(other / "Only.TXT") << "o";
    // Every folder gets the same old stamp: only the folder's identity tells them apart.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Must run after the files are written and before the first lookup, since adding an entry to a
    // folder renews its time stamp.
    auto age = [&] {
        for (const fs::path& p : {dir.game(), dir.game() / "Data", dir.game() / "Data/Config", other})
            fs::last_write_time(p, past);
    };
    age();
    // A null change means only another lookup. The changes are plain function pointers, so their
    // lambdas can't capture and get both folders as arguments.
    struct Step {
        void (*change)(const fs::path& game, const fs::path& other);
        std::string name;
        std::string expected;  // below the current folder, or "<none>"
    };
    // The steps build on each other and can't be reordered. The first two read the game folder;
    // after the move to the other folder "servers.ini" must be gone, though the earlier listing
    // had it. Once Data is renamed to Info, the old path must fail and the new one work, and the
    // last two steps change files below Info.
    const Step steps[] = {
        {nullptr, "servers.ini", "Servers.Ini"},
        {nullptr, "only.txt", "<none>"},
        {[](const fs::path&, const fs::path& o) { fs::current_path(o); }, "only.txt", "Only.TXT"},
        {nullptr, "servers.ini", "<none>"},
        {[](const fs::path& g, const fs::path&) { fs::current_path(g); }, "ONLY.TXT", "<none>"},
        {nullptr, "data\\config\\menu2.ini", "Data/Config/Menu2.INI"},
        {[](const fs::path& g, const fs::path&) { fs::rename(g / "Data", g / "Info"); }, "data\\config\\menu2.ini", "<none>"},
        {nullptr, "INFO\\CONFIG\\MENU2.INI", "Info/Config/Menu2.INI"},
        {[](const fs::path& g, const fs::path&) { std::ofstream(g / "Info/Config/Extra.ini") << "e"; }, "info\\config\\extra.INI", "Info/Config/Extra.ini"},
        {[](const fs::path& g, const fs::path&) { fs::remove(g / "Info/Config/Menu2.INI"); }, "info\\config\\menu2.ini", "<none>"},
    };
    for (const Step& s : steps) {
        if (s.change) {
            s.change(dir.game(), other);
            // Sets the stamps back after the change, so that a rename inside the game folder can't
            // be noticed by a newer modification time there. Info exists only from the rename step
            // on. Info/Config isn't set back, so adding or removing a file there does leave a new
            // stamp.
            if (fs::exists(dir.game() / "Info")) fs::last_write_time(dir.game() / "Info", past);
            fs::last_write_time(dir.game(), past);
            fs::last_write_time(other, past);
        }
        // Read after the change, because a step may have moved the current folder and the expected
        // path starts from it.
        const std::string cwd = fs::current_path().string();
        EXPECT_EQ(resolved(s.name), s.expected == "<none>" ? s.expected : cwd + "/" + s.expected) << s.name;
    }
}

// Disk names that differ only in case: the exact spelling wins, else the smallest.
TEST_F(Files, CaseClashesPickTheExactSpellingElseTheSmallest) {
    // Needs a case-sensitive disk; elsewhere the three names would be one file.
    for (const char* name : {"readme.txt", "Readme.txt", "README.TXT"}) dir.Write(std::string("Docs/") + name, name);
    // "ReadMe.Txt" matches none of the three exactly, so byte order decides: capitals sort before
    // small letters, which puts README.TXT ahead of Readme.txt and readme.txt.
    const std::pair<const char*, const char*> cases[] = {
        {"docs\\readme.txt", "readme.txt"},
        {"docs\\Readme.txt", "Readme.txt"},
        {"docs\\README.TXT", "README.TXT"},
        {"docs\\ReadMe.Txt", "README.TXT"},
    };
    for (const auto& [name, disk] : cases) EXPECT_EQ(resolved(name), game() + "/Docs/" + disk) << name;
}

// Collects names in the order the search gives them, so comparing the result also checks the
// sorting. The first call already fills a record, hence the do loop; when nothing matches there is
// no handle to close.
std::vector<std::string> search(const std::string& pattern) {
    std::vector<std::string> names;
    _finddata_t fd;
    std::intptr_t h = _findfirst(pattern.c_str(), &fd);
    if (h == -1) return names;
    do names.push_back(fd.name);
    while (_findnext(h, &fd) == 0);
    EXPECT_EQ(_findclose(h), 0);
    return names;
}

// The Win32 twin of search(). The loop test is reversed: FindNextFileA returns nonzero while there
// are more names, where _findnext returns 0.
std::vector<std::string> searchWin32(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(Files, WildcardSearchFollowsWindowsRules) {
    for (const char* name : {"a.txt", "B.TXT", "readme", "x.tar.gz", "Ab.pcx", "abc.pcx"})
        dir.Write(std::string("Find/") + name, "");
    dir.Write("Find/Sub/inner.txt", "");
    using V = std::vector<std::string>;
    struct Case { const char* pattern; V expected; };
    // Results are sorted without regard to case, after "." and "..": "Ab.pcx" comes before
    // "abc.pcx" because the dot sorts before "c". The pattern "*." selects names with no
    // extension, among them folders and the two dot entries. In "a?.pcx" the "?" takes the "b" of
    // "Ab.pcx", but "abc.pcx" has a letter left over. A missing folder and one above the game
    // folder both give an empty list.
    const Case cases[] = {
        {"find\\*.*", {".", "..", "a.txt", "Ab.pcx", "abc.pcx", "B.TXT", "readme", "Sub", "x.tar.gz"}},
        {"FIND/*", {".", "..", "a.txt", "Ab.pcx", "abc.pcx", "B.TXT", "readme", "Sub", "x.tar.gz"}},
        {"find\\*.TXT", {"a.txt", "B.TXT"}},
        {"find\\*.", {".", "..", "readme", "Sub"}},
        {"find\\a?.pcx", {"Ab.pcx"}},
        {"find\\ab?.pcx", {"Ab.pcx", "abc.pcx"}},   // '?' may match nothing before the dot
        {"find\\*.gz", {"x.tar.gz"}},
        {"find\\README.*", {"readme"}},             // ".*" also matches no extension
        {"find\\b.txt", {"B.TXT"}},
        {"find\\sub\\*.txt", {"inner.txt"}},
        {"find\\z*", {}},
        {"nofolder\\*.*", {}},
        {"..\\*.*", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search(c.pattern), c.expected) << c.pattern;
        EXPECT_EQ(searchWin32(c.pattern), c.expected) << c.pattern;
    }
}

TEST_F(Files, SearchRecordCarriesAttributesSizeAndTime) {
    ASSERT_TRUE(SetFileAttributesA("gfx\\wall.pcx", FILE_ATTRIBUTE_READONLY));
    _finddata_t fd;
    std::intptr_t h = _findfirst("GFX\\*.pcx", &fd);
    ASSERT_NE(h, -1);
    EXPECT_STREQ(fd.name, "Wall.PCX");
    EXPECT_EQ(fd.size, 10u);
    // Masked because other bits, such as the archive bit, may be set too.
    EXPECT_EQ(fd.attrib & (_A_RDONLY | _A_SUBDIR), _A_RDONLY);
    // Plain stat knows nothing of case-blind names, so the path needs the exact disk spelling.
    struct stat st;
    ASSERT_EQ(stat("GFX/Wall.PCX", &st), 0);
    EXPECT_EQ(fd.time_write, st.st_mtime);
    EXPECT_EQ(_findnext(h, &fd), -1);
    EXPECT_EQ(_findclose(h), 0);
    // A closed search handle must be recognised as such: closing it again or continuing with it
    // reports failure.
    EXPECT_EQ(_findclose(h), -1);
    EXPECT_EQ(_findnext(h, &fd), -1);
    // Without a wildcard, a folder's name finds the folder's own entry and not its contents.
    ASSERT_NE(h = _findfirst("data", &fd), -1);
    EXPECT_EQ(fd.attrib & _A_SUBDIR, _A_SUBDIR);
    _findclose(h);

    WIN32_FIND_DATAA wfd;
    HANDLE wh = FindFirstFileA("gfx\\WALL.PCX", &wfd);
    ASSERT_NE(wh, INVALID_HANDLE_VALUE);
    EXPECT_EQ(wfd.nFileSizeLow, 10u);
    EXPECT_EQ(wfd.dwFileAttributes, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // The result counts 100-nanosecond ticks from 1601; dividing by 10000000 gives whole seconds,
    // and 11644473600 is the number of seconds from 1601 to 1970, where st_mtime starts.
    const std::uint64_t ft = (std::uint64_t{wfd.ftLastWriteTime.dwHighDateTime} << 32) |
                             wfd.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(ft / 10000000u - 11644473600u, static_cast<std::uint64_t>(st.st_mtime));
    EXPECT_FALSE(FindNextFileA(wh, &wfd));
    EXPECT_TRUE(FindClose(wh));
    EXPECT_FALSE(FindClose(wh));
}

// Names on disk are UTF-8; the game spells them in Windows-1252.
TEST_F(Files, NamesAreWindows1252OnTheGameSide) {
    dir.Write("Canci\xC3\xB3n.txt", "x");  // UTF-8 on disk
    std::string out;
    // 0xD3 is the capital of the accented letter that is 0xF3 in Windows-1252, so case folding
    // must cover letters beyond ASCII. The path returned is UTF-8, ready for the disk, while the
    // search below gives the single byte 0xF3.
    ASSERT_TRUE(plat::ResolveGamePath("CANCI\xD3N.TXT", out));
    EXPECT_EQ(out, game() + "/Canci\xC3\xB3n.txt");
    EXPECT_EQ(search("canc*"), std::vector<std::string>{"Canci\xF3n.txt"});
    dir.Write("Precio\xE2\x82\xAC.txt", "x");  // the euro sign, 0x80 in Windows-1252
    ASSERT_TRUE(plat::ResolveGamePath("precio\x80.TXT", out));
    EXPECT_EQ(out, game() + "/Precio\xE2\x82\xAC.txt");
    dir.Write("snow\xE2\x98\x83.txt", "x");    // no Windows-1252 spelling: not listed
    dir.Write("snow.txt", "x");
    EXPECT_EQ(search("snow*"), std::vector<std::string>{"snow.txt"});
}

TEST_F(Files, ReadOnlyFilesRefuseWritesAndDeletion) {
    EXPECT_EQ(GetFileAttributesA("gfx\\wall.pcx") & FILE_ATTRIBUTE_READONLY, 0u);
    ASSERT_TRUE(SetFileAttributesA("gfx\\wall.pcx", FILE_ATTRIBUTE_READONLY));
    EXPECT_NE(GetFileAttributesA("GFX\\WALL.PCX") & FILE_ATTRIBUTE_READONLY, 0u);
    // Both modes ask for write access, "rb+" without truncating, and both must be refused.
    EXPECT_EQ(GameFileOpen("gfx\\wall.pcx", "wb"), nullptr);
    EXPECT_EQ(GameFileOpen("gfx\\wall.pcx", "rb+"), nullptr);
    EXPECT_EQ(CreateFileA("gfx\\wall.pcx", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileA("gfx\\wall.pcx"));
    // FALSE permits overwriting, yet the target's read-only attribute still wins.
    EXPECT_FALSE(CopyFileA("servers.ini", "gfx\\wall.pcx", FALSE));
    FILE* f = GameFileOpen("gfx\\wall.pcx", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // Setting the normal attribute clears read-only, which is what lets the deletion succeed.
    ASSERT_TRUE(SetFileAttributesA("gfx\\wall.pcx", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA("gfx\\wall.pcx"));
    EXPECT_EQ(GetFileAttributesA("gfx\\wall.pcx"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Files, AttributesOfFoldersAndMissingNames) {
    struct Case { const char* name; DWORD expected; };
    // The values are compared whole, so a folder carries just the directory bit and a file just
    // the archive bit. "..\game" would lead back to the game folder, but the name climbs out first
    // and counts as missing.
    const Case cases[] = {
        {"DATA\\config", FILE_ATTRIBUTE_DIRECTORY},
        {"servers.INI", FILE_ATTRIBUTE_ARCHIVE},
        {"nothing", INVALID_FILE_ATTRIBUTES},
        {"..\\game", INVALID_FILE_ATTRIBUTES},
    };
    for (const Case& c : cases) EXPECT_EQ(GetFileAttributesA(c.name), c.expected) << c.name;
    EXPECT_EQ(GameFileOpen("data", "rb"), nullptr);  // a folder is not a file
}

TEST_F(Files, CopyMoveAndFolders) {
    ASSERT_TRUE(CopyFileA("gfx\\WALL.pcx", "data\\copy.pcx", TRUE));
    EXPECT_EQ(dir.Read("Data/copy.pcx"), "0123456789");
    EXPECT_FALSE(CopyFileA("servers.ini", "DATA\\COPY.PCX", TRUE));  // fail-if-exists
    EXPECT_EQ(dir.Read("Data/copy.pcx"), "0123456789");
    ASSERT_TRUE(CopyFileA("servers.ini", "DATA\\COPY.PCX", FALSE));
    EXPECT_EQ(dir.Read("Data/copy.pcx"), "[Language]\r\nCode=ES\r\n");
    EXPECT_FALSE(CopyFileA("missing", "data\\x", FALSE));
    // Source and target are the same file; opening it for overwriting would empty it before it was
    // read.
    EXPECT_FALSE(CopyFileA("servers.ini", "servers.ini", FALSE));

    EXPECT_FALSE(MoveFileA("data\\copy.pcx", "gfx\\wall.pcx"));  // the target exists
    ASSERT_TRUE(MoveFileA("data\\copy.pcx", "gfx\\moved.pcx"));
    // The target name resolves to the source itself, so the rule that a target must not exist has
    // to make an exception here. The search then shows that the spelling on disk really changed.
    ASSERT_TRUE(MoveFileA("gfx\\moved.pcx", "GFX\\MOVED.PCX"));  // a change of case only
    EXPECT_EQ(search("gfx\\m*"), std::vector<std::string>{"MOVED.PCX"});
    // Replacing: a file may take the place of another file, never of a folder.
    dir.Write("GFX/new.tmp", "new");
    EXPECT_FALSE(MoveFileExA("gfx\\new.tmp", "gfx\\moved.pcx", 0));
    ASSERT_TRUE(MoveFileExA("gfx\\new.tmp", "gfx\\moved.pcx", MOVEFILE_REPLACE_EXISTING));
    // The replaced file keeps its disk spelling: the move named "moved.pcx", but the new content
    // is under MOVED.PCX.
    EXPECT_EQ(dir.Read("GFX/MOVED.PCX"), "new");
    EXPECT_EQ(search("gfx\\*.tmp"), std::vector<std::string>{});
    EXPECT_FALSE(MoveFileExA("gfx\\moved.pcx", "data", MOVEFILE_REPLACE_EXISTING));
    // Written through (its folders flushed): in one folder and from one into another.
    dir.Write("GFX/newer.tmp", "newer");
    ASSERT_TRUE(MoveFileExA("gfx\\newer.tmp", "gfx\\moved.pcx", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(dir.Read("GFX/MOVED.PCX"), "newer");
    // No replace flag is needed, as the data folder holds no moved.pcx at this point.
    ASSERT_TRUE(MoveFileExA("gfx\\moved.pcx", "data\\moved.pcx", MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(dir.Read("Data/moved.pcx"), "newer");
    EXPECT_EQ(search("gfx\\m*"), std::vector<std::string>{});
    EXPECT_FALSE(MoveFileExA("gfx\\missing", "gfx\\other", MOVEFILE_WRITE_THROUGH));

    EXPECT_TRUE(CreateDirectoryA("data\\Saves", nullptr));
    EXPECT_FALSE(CreateDirectoryA("DATA\\SAVES", nullptr));
    // Only the last folder is created; the missing parent "a" makes the call fail.
    EXPECT_FALSE(CreateDirectoryA("a\\b", nullptr));
    EXPECT_FALSE(RemoveDirectoryA("data"));  // not empty
    EXPECT_TRUE(RemoveDirectoryA("data\\saves"));
    EXPECT_FALSE(DeleteFileA("data"));       // a folder is not a file
}

TEST_F(Files, HandleReadWriteSeekAndSize) {
    HANDLE h = CreateFileA("data\\Blob.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, "abcdef", 6, &done, nullptr));
    EXPECT_EQ(done, 6u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    // CREATE_NEW must see the existing Blob.bin through the different letter case.
    EXPECT_EQ(CreateFileA("DATA\\BLOB.BIN", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA("nothing.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);

    h = CreateFileA("DATA\\BLOB.BIN", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Starts at a value the call must overwrite, so a high half left unset would show.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(h, &high), 6u);
    EXPECT_EQ(high, 0u);
    // Two bytes back from the end of six is position 4, which leaves "ef" for the read below.
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 4u);
    // Zeroed so that the two bytes read are followed by a terminator for the string comparison.
    char buf[8] = {};
    EXPECT_TRUE(ReadFile(h, buf, 8, &done, nullptr));
    EXPECT_EQ(done, 2u);
    EXPECT_STREQ(buf, "ef");
    EXPECT_TRUE(ReadFile(h, buf, 8, &done, nullptr));  // at the end: success, nothing read
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));  // opened for reading
    EXPECT_TRUE(CloseHandle(h));

    // A valid address that was never given out as a handle: the calls must reject it without
    // treating it as one of their own objects.
    int notAHandle = 0;
    EXPECT_FALSE(ReadFile(&notAHandle, buf, 1, &done, nullptr));
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
    EXPECT_FALSE(CloseHandle(&notAHandle));
}

TEST_F(Files, FolderAndUserQueriesFollowTheBufferRules) {
    const std::string g = game();
    char small[4];
    // When the buffer is too small the result is the size needed, terminator included; when it
    // fits, the result is the length without it. The two folder calls take buffer and size in
    // opposite order.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), g.size() + 1);
    char buf[MAX_PATH * 4];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), g.size());
    EXPECT_EQ(std::string(buf), g);

    const std::string w = dir.windows().string();
    EXPECT_EQ(GetWindowsDirectoryA(small, sizeof small), w.size() + 1);
    EXPECT_EQ(GetWindowsDirectoryA(buf, sizeof buf), w.size());
    EXPECT_EQ(std::string(buf), w);

    ASSERT_TRUE(SetCurrentDirectoryA("DATA"));
    // The folder was named "DATA" but is reported in its disk spelling; "/Data" adds the five
    // characters.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), g.size() + 5);
    EXPECT_EQ(std::string(buf), g + "/Data");
    EXPECT_FALSE(SetCurrentDirectoryA("nothing"));

    // Room for the terminator alone, so the call must fail and put the needed size here. Unlike
    // the folder calls, this one counts the terminator on success too, so both sizes agree.
    DWORD size = 1;
    EXPECT_FALSE(GetUserNameA(small, &size));
    ASSERT_GT(size, 1u);
    DWORD needed = size;
    size = sizeof buf;
    ASSERT_TRUE(GetUserNameA(buf, &size));
    EXPECT_EQ(size, needed);
    EXPECT_EQ(std::strlen(buf) + 1, size);
}

TEST(MemoryStatus, ReportsFreePhysicalMemory) {
    MEMORYSTATUS ms;
    // Zeroed first, so a call that fills in nothing fails the check for free memory.
    std::memset(&ms, 0, sizeof ms);
    ms.dwLength = 32;
    GlobalMemoryStatus(&ms);
    // Pins the structure to its 32-bit layout, matching the length given in dwLength;
    // pointer-sized fields would make it larger in a 64-bit build.
    EXPECT_EQ(sizeof ms, 32u);
    EXPECT_GT(ms.dwAvailPhys, 0u);
    EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
}

}  // namespace
