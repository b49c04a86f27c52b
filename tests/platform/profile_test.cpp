/*
 * Checks INI reading and writing through the Win32 private-profile calls, on files in a temporary
 * game folder. The fixture writes the sample text kIni to disk before a test body runs; tables of
 * cases then go through the calls, with returned lengths and text compared. Writes are judged by
 * the raw bytes of the file afterwards, so a change to a neighbouring line shows. Further tests
 * look at what lasts between calls: parsed copies after a change on disk, readers on other threads
 * during writes, read-only files and names that lie in the Windows folder.
 */
#include "platform/profile.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game_folder.h"
#include "platform/files.h"

namespace {

// Written the way Windows writes: CR LF, a comment, blank lines, quotes, odd spacing.
const std::string kIni =
    "; client settings\r\n"
    "[Language]\r\n"
    "Code = EN \r\n"
    "\r\n"
    "[ Net ]\r\n"
    "Host=\"play.example\"\r\n"
    "Port=7000\r\n"
    "Hex=0x1F\r\n"
    "Neg=-12abc\r\n"
    "Plus=+5\r\n"
    "Word=abc\r\n"
    "Empty=\r\n"
    "Quoted='42'\r\n"
    "BareLine\r\n"
    "\r\n";

// gtest builds a new fixture object for each test, so a test gets its own dir and a fresh copy of
// kIni whatever the test before it wrote.
class Profile : public ::testing::Test {
protected:
    // The name on disk is mixed case with forward slashes, while kFile is lower case with
    // backslashes. A read through kFile therefore also needs the case-blind lookup and the change
    // of separators to work.
    void SetUp() override { dir.Write("Data/Config/Client.INI", kIni); }
    // Static, because the list tests use it inside lambdas that become plain function pointers and
    // so can't capture the fixture.
    static constexpr const char* kFile = "data\\config\\client.ini";
    TempGameFolder dir;
};

TEST_F(Profile, ReadsValuesAndDefaults) {
    // `size` is what the call is told, not the real size of the buffer; `result` is the text
    // length without its NUL.
    struct Case { const char* section; const char* key; const char* def; DWORD size; const char* value; DWORD result; };
    const Case cases[] = {
        {"language", "CODE", "x", 64, "EN", 2},              // case-blind, blanks trimmed
        {" Language ", " code", "x", 64, "EN", 2},
        {"\tLanguage", "Code", "x", 64, "x", 1},           // asked-for names lose spaces, not tabs
        {"Language", "Code\t", "x", 64, "x", 1},
        {"NET", "host", "x", 64, "play.example", 12},        // quotes stripped
        {"Net", "Quoted", "x", 64, "42", 2},
        {"Net", "Empty", "x", 64, "", 0},
        {"Net", "BareLine", "x", 64, "", 0},
        {"Net", "missing", "def  ", 64, "def", 3},           // trailing blanks of the default go
        {"Net", "missing", nullptr, 64, "", 0},
        {"Nowhere", "Code", "d", 64, "d", 1},
        {"Net", "Host", "", 5, "play", 4},                   // cut: size - 1
        {"Net", "missing", "default", 4, "def", 3},
        {"Net", "Host", "", 1, "", 0},
    };
    for (const Case& c : cases) {
        char out[64];
        // The fill leaves no NUL in the buffer, so EXPECT_STREQ passes only if the call ends the
        // text itself. With size 5, "play.example" becomes "play" and a NUL, and the result is 4;
        // with size 1 only the NUL fits and the result is 0.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(GetPrivateProfileStringA(c.section, c.key, c.def, out, c.size, kFile), c.result)
            << c.section << "/" << c.key;
        EXPECT_STREQ(out, c.value) << c.section << "/" << c.key;
    }
}

TEST_F(Profile, MissingOrRefusedFilesGiveTheDefault) {
    // No case here is an error to the caller: a missing file, a missing folder and a path that
    // climbs out through ".." all give the default, just as a missing key would.
    for (const char* file : {"data\\config\\none.ini", "nofolder\\x.ini", "..\\game\\data\\config\\client.ini", ""}) {
        char out[16];
        // The result 1 is the length of the default "d", so a failed open can't be told from a key
        // that is absent.
        EXPECT_EQ(GetPrivateProfileStringA("Net", "Port", "d", out, sizeof out, file), 1u) << file;
        EXPECT_STREQ(out, "d");
        EXPECT_EQ(GetPrivateProfileIntA("Net", "Port", 9, file), 9u) << file;
    }
}

TEST_F(Profile, ReadsIntegers) {
    struct Case { const char* key; INT def; int expected; };
    // Reading stops at the first character that can't belong to the number: "-12abc" gives -12,
    // and "abc" gives 0 rather than the default. A 0x prefix switches to hexadecimal, so 0x1F
    // gives 31.
    const Case cases[] = {
        {"Port", 1, 7000}, {"HEX", 1, 31}, {"Neg", 1, -12}, {"Plus", 1, 5},
        {"Word", 1, 0},         // present but not a number
        {"Quoted", 1, 42},
        {"Empty", 77, 77},      // an empty value counts as missing
        {"missing", -3, -3},
    };
    // The call returns an unsigned UINT, so -12 arrives as 4294967284; the cast brings back the
    // sign before comparing.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("net", c.key, c.def, kFile)), c.expected) << c.key;
}

// A NUL-separated list in a buffer of `size` bytes, as the caller sees it.
std::string list(DWORD (*fill)(char*, DWORD), DWORD size, DWORD* result) {
    // Bytes the call leaves alone stay '#', so the expected strings also pin down where writing
    // stops.
    std::string buf(size, '#');
    *result = fill(buf.data(), size);
    return buf;
}

TEST_F(Profile, ListsSectionsKeysAndWholeSections) {
    using Fill = DWORD (*)(char*, DWORD);
    struct Case { const char* what; Fill fill; DWORD size; std::string expected; DWORD result; };
    // A list holds a NUL after each name and one more to close it, and the result leaves out only
    // the closing one: Language, NUL, Net, NUL, NUL is 14 bytes, so size 20 gives 13. A list that
    // needs the whole buffer or more gives size - 2, with two NULs at the end: size 14 gives 12
    // though no name is shortened, and size 8 gives "Langua" and 6.
    const Case cases[] = {
        {"sections", [](char* o, DWORD n) { return GetPrivateProfileStringA(nullptr, "k", "d", o, n, kFile); },
         20, std::string("Language\0Net\0\0#######", 20), 13},
        {"sections cut", [](char* o, DWORD n) { return GetPrivateProfileStringA(nullptr, nullptr, "", o, n, kFile); },
         8, std::string("Languag\0", 8).replace(6, 2, std::string("\0\0", 2)), 6},
        {"sections cut after a whole name",  // the first name fills all but the last byte
         [](char* o, DWORD n) { return GetPrivateProfileStringA(nullptr, nullptr, "", o, n, kFile); },
         10, std::string("Language\0\0", 10), 8},
        {"sections filling the buffer exactly count as cut",
         [](char* o, DWORD n) { return GetPrivateProfileStringA(nullptr, nullptr, "", o, n, kFile); },
         14, std::string("Language\0Net\0\0", 14), 12},
        {"keys", [](char* o, DWORD n) { return GetPrivateProfileStringA("language", nullptr, "d", o, n, kFile); },
         8, std::string("Code\0\0##", 8), 5},
        {"keys filling the buffer exactly",
         [](char* o, DWORD n) { return GetPrivateProfileStringA("language", nullptr, "d", o, n, kFile); },
         6, std::string("Code\0\0", 6), 4},
        {"keys leave out lines without '='",
         [](char* o, DWORD n) { return GetPrivateProfileStringA("Net", nullptr, "d", o, n, kFile); },
         44, std::string("Host\0Port\0Hex\0Neg\0Plus\0Word\0Empty\0Quoted\0\0##", 44), 41},
        {"keys of no section: one NUL",
         [](char* o, DWORD n) { return GetPrivateProfileStringA("none", nullptr, "d", o, n, kFile); },
         4, std::string("\0###", 4), 0},
        {"section", [](char* o, DWORD n) { return GetPrivateProfileSectionA("NET", o, n, kFile); },
         99,
         std::string("Host=\"play.example\"\0Port=7000\0Hex=0x1F\0Neg=-12abc\0Plus=+5\0Word=abc\0Empty=\0"
                     "Quoted='42'\0BareLine\0\0", 96) + "###", 95},
        {"section cut", [](char* o, DWORD n) { return GetPrivateProfileSectionA("net", o, n, kFile); },
         12, std::string("Host=\"play\0\0", 12), 10},
        {"section cut after a whole line", [](char* o, DWORD n) { return GetPrivateProfileSectionA("net", o, n, kFile); },
         21, std::string("Host=\"play.example\"\0\0", 21), 19},
        {"section filling the buffer exactly",
         [](char* o, DWORD n) { return GetPrivateProfileSectionA("language", o, n, kFile); },
         9, std::string("Code=EN\0\0", 9), 7},
        {"no section: one NUL", [](char* o, DWORD n) { return GetPrivateProfileSectionA("none", o, n, kFile); },
         3, std::string("\0##", 3), 0},
    };
    for (const Case& c : cases) {
        DWORD result = 0;
        // This line must come before the check of `result`, which list() fills in.
        EXPECT_EQ(list(c.fill, c.size, &result), c.expected) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

// Each write changes only its own line; everything else stays byte for byte.
TEST_F(Profile, WritesKeepTheRestOfTheFile) {
    struct Case { const char* section; const char* key; const char* value; std::string expected; };
    const std::string head = "; client settings\r\n[Language]\r\n";
    // The tail from the Net header on, which the cases on the Language section must leave as it
    // was.
    const std::string net = kIni.substr(kIni.find("[ Net ]"));
    // A changed line keeps the file's spelling of the key but loses the blanks around '='. A new
    // key goes in before the blank line that ends its section. A null value removes the line, and
    // a null key removes the section with its blank line; removing what isn't there still
    // succeeds. A value ends at its first line break, so "two\r\n[Injected]" stores only "two" and
    // adds no section.
    const Case cases[] = {
        {"LANGUAGE", "code", "ES", head + "Code=ES\r\n\r\n" + net},
        {"language", "Extra", " v ", head + "Code = EN \r\nExtra= v \r\n\r\n" + net},
        {"New", "A", "1", kIni + "[New]\r\nA=1\r\n"},
        {" New ", "  A ", "1", kIni + "[New]\r\nA=1\r\n"},  // new names lose their spaces
        {"language", " Extra ", "v", head + "Code = EN \r\nExtra=v\r\n\r\n" + net},
        {"language", "code", nullptr, head + "\r\n" + net},
        {"Language", nullptr, nullptr, "; client settings\r\n" + net},
        {"language", "missing", nullptr, kIni},
        {"missing", nullptr, nullptr, kIni},
        {"language", "code", "two\r\n[Injected]\r\nlines", head + "Code=two\r\n\r\n" + net},
    };
    for (const Case& c : cases) {
        // Starts again from kIni, or the edits of earlier cases would pile up in the file.
        dir.Write("Data/Config/Client.INI", kIni);
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, kFile)) << c.section;
        EXPECT_EQ(dir.Read("Data/Config/Client.INI"), c.expected) << c.section << "/" << (c.key ? c.key : "-");
    }
    // Only the ini itself is left in its folder (no temporaries).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.game() / "Data/Config"),
                            std::filesystem::directory_iterator()), 1);
}

TEST_F(Profile, WritesNewFilesAndKeepsLineEnds) {
    ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "v", "data\\config\\New.ini"));
    // The other spelling must reach the file made one line above; a second file would leave [B]
    // out of the text read back.
    ASSERT_TRUE(WritePrivateProfileStringA("B", "k", "w", "data\\config\\NEW.INI"));
    EXPECT_EQ(dir.Read("Data/Config/New.ini"), "[A]\r\nk=v\r\n[B]\r\nk=w\r\n");

    dir.Write("unix.ini", "[A]\nk=v");  // LF ends, no final line end
    // New lines take the file's own LF ends, and the unfinished last line gets its end first;
    // without that the result would run together as "k=vj=2".
    ASSERT_TRUE(WritePrivateProfileStringA("a", "j", "2", ".\\UNIX.INI"));
    EXPECT_EQ(dir.Read("unix.ini"), "[A]\nk=v\nj=2\n");

    // A write makes a missing file but not a missing folder below the game folder. Paths that
    // leave the game folder and a null section are refused too.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", "nofolder\\x.ini"));
    EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", "..\\x.ini"));
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", "data\\config\\New.ini"));
}

// Parsed files are kept between reads; a change by any writer must show at once.
TEST_F(Profile, ReadsSeeEveryChange) {
    // The empty default makes a lost file or key come back as "", which no written code equals.
    auto code = [&] {
        char out[8];
        GetPrivateProfileStringA("Language", "Code", "", out, sizeof out, kFile);
        return std::string(out);
    };
    const auto path = dir.game() / "Data/Config/Client.INI";
    EXPECT_EQ(code(), "EN");
    dir.Write("Data/Config/Client.INI", "[Language]\r\nCode=FR\r\n");  // same tick, other writer
    EXPECT_EQ(code(), "FR");
    // FR and DE give files of equal length, written close together, so neither the size nor a
    // coarse time stamp is enough to notice this change.
    dir.Write("Data/Config/Client.INI", "[Language]\r\nCode=DE\r\n");  // same size too
    EXPECT_EQ(code(), "DE");
    // An hour back makes the stamp clearly old, unlike the writes above, which may share a tick
    // with the read that follows them.
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(path, past);
    EXPECT_EQ(code(), "DE");
    EXPECT_EQ(code(), "DE");  // from the kept copy
    dir.Write("Data/Config/Client.INI", "[Language]\r\nCode=IT\r\n");
    EXPECT_EQ(code(), "IT");
    // Another program puts the old time stamp back after changing the file (as
    // tar or rsync -t do): the change time still tells.
    std::filesystem::last_write_time(path, past);
    EXPECT_EQ(code(), "IT");
    // IT becomes ES with the same size and, after the next line, the same modification time as the
    // kept copy.
    dir.Write("Data/Config/Client.INI", "[Language]\r\nCode=ES\r\n");
    std::filesystem::last_write_time(path, past);
    EXPECT_EQ(code(), "ES");
    ASSERT_TRUE(WritePrivateProfileStringA("language", "code", "PT", kFile));
    EXPECT_EQ(code(), "PT");
    // With the file gone, the kept PT must not be served.
    std::filesystem::remove(path);
    EXPECT_EQ(code(), "");
}

// Damaged or odd files give a defined answer, never a crash.
TEST_F(Profile, OddFilesReadAndWriteSafely) {
    struct Case { std::string bytes; const char* read; std::string afterWrite; };
    // Lengths are given wherever a literal holds a NUL, since building a string from the bare
    // literal would stop there. A NUL inside a value ends it on reading, and the write replaces
    // the whole line. A NUL at the end of the file stays last: the new "k=w" goes in before it,
    // and 9 bytes become 13.
    const Case cases[] = {
        {"", "d", "[a]\r\nk=w\r\n"},
        {"[a]", "d", "[a]\r\nk=w\r\n"},                       // no line end at all
        {"[a]\nk", "", "[a]\nk=w"},                             // a bare key, no line end
        {"  [ A ] junk\n k = v ", "v", "  [ A ] junk\nk=w"},
        {"[a\nk=v\n", "v", "[a\nk=w\n"},                       // unclosed header
        {"k=v\n[b]\nk=x\n", "d", "k=v\n[b]\nk=x\n[a]\nk=w\n"}, // a key before any section
        {std::string("[a]\nk=\0v\n", 9), "", std::string("[a]\nk=w\n", 8)},
        {"[a]\r\n\r\n;k=c\r\n[b]\r\n", "d", "[a]\r\nk=w\r\n\r\n;k=c\r\n[b]\r\n"},
        {"[a]\rk=v\r[b]\rk=x\r", "v", "[a]\rk=w\r[b]\rk=x\r"},  // CR-only line ends
        {"[b]\rk=x\r", "d", "[b]\rk=x\r[a]\rk=w\r"},
        {std::string("[a]\nj=v\n\0", 9), "d", std::string("[a]\nj=v\nk=w\n\0", 13)},  // a NUL at the end
    };
    for (const Case& c : cases) {
        dir.Write("odd.ini", c.bytes);
        char out[16];
        GetPrivateProfileStringA("a", "k", "d", out, sizeof out, ".\\odd.ini");
        EXPECT_STREQ(out, c.read) << c.bytes;
        // The read comes first, as this write puts k into the file.
        EXPECT_TRUE(WritePrivateProfileStringA("a", "k", "w", ".\\odd.ini")) << c.bytes;
        EXPECT_EQ(dir.Read("odd.ini"), c.afterWrite) << c.bytes;
    }
    // Too large to be a settings file: refused, not read whole.
    dir.Write("big.ini", "[a]\nk=v\n");
    // One byte past 16 MiB. Growing the file leaves "[a]" and "k=v" at its front, so a reader that
    // took only the start would return "v" instead of the default.
    std::filesystem::resize_file(dir.game() / "big.ini", (16u << 20) + 1);
    char out[16];
    EXPECT_EQ(GetPrivateProfileStringA("a", "k", "d", out, sizeof out, ".\\big.ini"), 1u);
    EXPECT_FALSE(WritePrivateProfileStringA("a", "k", "w", ".\\big.ini"));
}

// Section and key lists give the names as the file has them.
TEST_F(Profile, ListsFollowTheFileAsItStands) {
    struct Case { const char* what; std::string bytes; const char* section; std::string expected; };
    const std::string crOnly = "[a]\rk=v\r[b]\rj=w\r", nulAtEnd("[a]\nk=v\n\0", 9);
    // Nothing is merged: [a] and [A] are both listed, and so are k, K and k. The line "bare" has
    // no '=' and is left out.
    const Case cases[] = {
        {"repeated sections", "[a]\r\n[b]\r\n[A]\r\n", nullptr, std::string("a\0b\0A\0\0", 7)},
        {"repeated keys", "[a]\nk=1\nK=2\nbare\nk=3\n", "a", std::string("k\0K\0k\0\0", 7)},
        {"CR-only sections", crOnly, nullptr, std::string("a\0b\0\0", 5)},
        {"CR-only keys", crOnly, "b", std::string("j\0\0", 3)},
        {"a NUL at the end: sections", nulAtEnd, nullptr, std::string("a\0\0", 3)},
        {"a NUL at the end: keys", nulAtEnd, "a", std::string("k\0\0", 3)},
    };
    for (const Case& c : cases) {
        dir.Write("odd.ini", c.bytes);
        std::string out(32, '#');
        const DWORD result = GetPrivateProfileStringA(c.section, nullptr, "", out.data(), 32, ".\\odd.ini");
        EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << c.what;
        // The 32 bytes hold each list with room to spare, so the uncut rule applies: all but the
        // closing NUL is counted, 6 for "k", "K", "k".
        EXPECT_EQ(result, c.expected.size() - 1) << c.what;
    }
}

// Readers on other threads see the old file or the new one, never a mix.
TEST_F(Profile, ReadersNeverSeeHalfWrittenFiles) {
    std::string big = "[Language]\r\nCode=AA\r\n";
    // About 26 KB of filler lies between Code and Mark, so a file caught half written would likely
    // lack Mark or hold it cut.
    for (int i = 0; i < 500; ++i) big += "Filler" + std::to_string(i) + "=" + std::string(40, 'x') + "\r\n";
    big += "[End]\r\nMark=AA\r\n";
    dir.Write("Data/Config/Client.INI", big);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                char code[8], mark[8];
                GetPrivateProfileStringA("Language", "Code", "", code, sizeof code, kFile);
                GetPrivateProfileStringA("End", "Mark", "", mark, sizeof mark, kFile);
                // Only the lengths are checked. Code and Mark are changed by separate writes and
                // fetched by separate reads, so AA beside BB is a fair result; each value put in
                // the file has two letters, and any other length means a partial file.
                if (std::strlen(code) != 2 || std::strlen(mark) != 2) ++bad;
            }
        });
    for (int i = 0; i < 20; ++i) {
        // Gives "AA" up to "TT", so the file's length stays the same throughout.
        const std::string v(2, static_cast<char>('A' + i % 26));
        ASSERT_TRUE(WritePrivateProfileStringA("Language", "Code", v.c_str(), kFile));
        ASSERT_TRUE(WritePrivateProfileStringA("End", "Mark", v.c_str(), kFile));
    }
    stop = true;
    // Joined before `bad` is read, so that the last round of each reader is counted.
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(bad, 0);
}

TEST_F(Profile, ReadOnlyFileIsNotWritten) {
    ASSERT_TRUE(SetFileAttributesA(kFile, FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileStringA("Language", "Code", "ES", kFile));
    EXPECT_EQ(dir.Read("Data/Config/Client.INI"), kIni);
}

// A bare name lies in the Windows folder, made on the first write.
TEST_F(Profile, BareNameUsesTheWindowsFolder) {
    ASSERT_FALSE(std::filesystem::exists(dir.windows()));
    ASSERT_TRUE(WritePrivateProfileStringA("GUIDS", "VIDEO", "{1,2,3}", "Quillon.ini"));
    EXPECT_TRUE(std::filesystem::exists(dir.windows() / "Quillon.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir.game() / "Quillon.ini"));
    char out[32];
    // 7 is the length of "{1,2,3}"; the default "error" would give 5.
    EXPECT_EQ(GetPrivateProfileStringA("guids", "video", "error", out, sizeof out, "QUILLON.INI"), 7u);
    EXPECT_STREQ(out, "{1,2,3}");
    // The engine opens it by the Windows folder's path and an upper-case name.
    char path[MAX_PATH * 4];
    GetWindowsDirectoryA(path, sizeof path);
    FILE* f = GameFileOpen((std::string(path) + "\\QUILLON.INI").c_str(), "rb");
    // An ASSERT, so the test ends here on a failed open and fclose isn't handed a null pointer.
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

}  // namespace
