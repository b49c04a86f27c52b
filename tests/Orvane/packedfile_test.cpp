#include "Orvane/PackedFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/Login.h"
#include "debug_log.h"
#include "platform/files.h"
#include "game_folder.h"
#include "pak_writer.h"

namespace {

std::string StreamBytes(PFSTREAM* s) {
    return s ? std::string(reinterpret_cast<const char*>(s->data), s->size) : std::string("<null>");
}

// Opens name from pack and returns its bytes, closing the stream again.
std::string OpenBytes(PackedFile& pack, const char* name) {
    PFSTREAM* s = pack.Open(name, "rb");
    std::string bytes = StreamBytes(s);
    if (s) PFClose(s);
    return bytes;
}

// An archive of a compressed and a stored entry, for the tampering tests.
PakWriter TwoEntries() {
    PakWriter w;
    w.Add("DATA\\A.TXT", TextBytes(1000, 1), true);
    w.Add("DATA\\B.TXT", "plain bytes");
    return w;
}

// Writes BAD.pak: TwoEntries changed by tamper (when given), cut to its first
// cut bytes (when not 0); the debug log starts afresh.
void WriteBadPak(void (*tamper)(PakWriter&), std::size_t cut) {
    PakWriter w = TwoEntries();
    if (tamper) tamper(w);
    FreshDebugLog();
    if (cut) w.Write("BAD.pak", cut);
    else w.Write("BAD.pak");
}

}  // namespace

// A folder with compressed and stored entries, nested folders and mixed letter
// case packs with the builder and reads back byte for byte under any case.
TEST(PackedFileBuilder, RoundTrip) {
    TempGameFolder game;
    FreshDebugLog();
    struct File {
        const char* disk;    // below src/GFX
        const char* lookup;  // the name asked for, in another case
        std::string bytes;
        int compressed;      // expected flag in the directory
    };
    const File files[] = {
        {"TEXTURAS/Wall.pcx", "gfx\\texturas\\WALL.PCX", TextBytes(5000, 1), 1},
        {"TEXTURAS/sub/deep/a.TXT", "GFX\\Texturas\\Sub\\DEEP\\A.txt", TextBytes(300, 2), 1},
        {"photo.JPG", "gfx\\photo.jpg", TextBytes(4000, 3), 0},     // JPG is never compressed
        {"pack.zip", "GFX\\PACK.ZIP", TextBytes(4000, 4), 0},       // nor ZIP
        {"depth.Rlz", "GFX\\DEPTH.RLZ", TextBytes(4000, 5), 0},     // nor RLZ
        {"noise.bin", "GFX\\NOISE.BIN", NoiseBytes(3000, 6), 0},    // saves nothing: stored
        {"empty.dat", "GFX\\EMPTY.DAT", "", 0},
        {"Mixed/CaSe.Ini", "GFX\\MIXED\\CASE.INI", "[A]\r\nb=1\r\n", 0},  // too small to gain 5 %
    };
    for (const File& f : files) WriteHostFile(std::string("src/GFX/") + f.disk, f.bytes);

    ASSERT_EQ(BuildPackedFile("src/GFX", "GFX.pak"), 1);
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("GFX.pak"), 1);
    EXPECT_EQ(pack.Count(), std::size(files));
    for (const File& f : files) {
        SCOPED_TRACE(f.lookup);
        int index = pack.FindEntry(f.lookup);
        ASSERT_GE(index, 0);
        EXPECT_EQ(pack.Entry(index).compressed, f.compressed);
        EXPECT_EQ(OpenBytes(pack, f.lookup), f.bytes);
    }
    // Entry names carry the packed folder's name and backslashes, sorted case-blind.
    EXPECT_STREQ(pack.Entry(0).name, "GFX\\depth.Rlz");
    EXPECT_STREQ(pack.Entry(pack.Count() - 1).name, "GFX\\TEXTURAS\\Wall.pcx");
}

// The builder writes the same bytes every time, with a zeroed reserved area.
TEST(PackedFileBuilder, DeterministicBytes) {
    TempGameFolder game;
    FreshDebugLog();
    WriteHostFile("src/DATA/b.txt", TextBytes(2000, 1));
    WriteHostFile("src/DATA/A/c.txt", TextBytes(700, 2));
    ASSERT_EQ(BuildPackedFile("src/DATA", "one.pak"), 1);
    ASSERT_EQ(BuildPackedFile("src/DATA", "two.pak"), 1);
    std::string one = ReadHostFile("one.pak");
    EXPECT_EQ(one, ReadHostFile("two.pak"));
    ASSERT_GT(one.size(), 152u);
    EXPECT_EQ(one.substr(0, 16), std::string("PACKED BY GARVO\0", 16));
    EXPECT_EQ(one.substr(16, 4), std::string("\1\0\0\0", 4));
    EXPECT_EQ(one.substr(20, 128), std::string(128, '\0'));
    EXPECT_EQ(one.substr(148, 4), std::string("\2\0\0\0", 4));
}

// A list of names packs those files and folders, up to the first missing name.
TEST(PackedFileBuilder, NameList) {
    TempGameFolder game;
    FreshDebugLog();
    WriteHostFile("src/GFX/a.txt", "a");
    WriteHostFile("src/DATA/x.txt", "x");
    WriteHostFile("src/DATA/y.txt", "y");
    WriteHostFile("src/LATER/z.txt", "z");
    const char names[] = "GFX\0DATA\\x.txt\0MISSING\0LATER\0";
    PackedFile builder;
    ASSERT_EQ(builder.BuildBegin("src", names, "list.pak"), 2);
    while (builder.BuildStep() == 0) {
    }
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("list.pak"), 1);
    ASSERT_EQ(pack.Count(), 2u);
    EXPECT_STREQ(pack.Entry(0).name, "DATA\\x.txt");
    EXPECT_STREQ(pack.Entry(1).name, "GFX\\a.txt");
}

// Disk names (UTF-8) become Windows-1252 entry names over the whole code page,
// spelled as the platform's file layer spells the same files on disk.
TEST(PackedFileBuilder, NamesInWindows1252) {
    TempGameFolder game;
    FreshDebugLog();
    struct File {
        const char* disk;   // below DATA, UTF-8
        const char* entry;  // Windows-1252
    };
    const File files[] = {
        {"Precio\xE2\x82\xAC.txt", "DATA\\Precio\x80.txt"},                   // euro sign, 0x80
        {"\xE2\x80\x9C" "cita\xE2\x80\x9D.txt", "DATA\\\x93" "cita\x94.txt"},  // quotes, 0x93 0x94
        {"\xC5\x93uvre/ni\xC3\xB1o.txt", "DATA\\\x9C" "uvre\\ni\xF1o.txt"},    // folder with 0x9C
        {"plain.txt", "DATA\\plain.txt"},
    };
    for (const File& f : files) WriteHostFile(std::string("DATA/") + f.disk, f.entry);
    ASSERT_EQ(BuildPackedFile("DATA", "DATA.pak"), 1);
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("DATA.pak"), 1);
    EXPECT_EQ(pack.Count(), std::size(files));
    for (const File& f : files) {
        SCOPED_TRACE(f.entry);
        const int index = pack.FindEntry(f.entry);
        ASSERT_GE(index, 0);
        EXPECT_STREQ(pack.Entry(index).name, f.entry);
        FILE* loose = GameFileOpen(f.entry, "rb");  // the file layer finds the disk file by the same name
        EXPECT_NE(loose, nullptr);
        if (loose) std::fclose(loose);
        std::filesystem::remove(std::string("DATA/") + f.disk);
        EXPECT_EQ(OpenBytes(pack, f.entry), f.entry);  // now from the archive
    }
}

// Build failures are reported as errors with a reason, never as progress.
TEST(PackedFileBuilder, Errors) {
    TempGameFolder game;
    FreshDebugLog();
    WriteHostFile("clash/DATA/a.txt", "1");
    WriteHostFile("clash/DATA/A.TXT", "2");
    WriteHostFile("ok/DATA/a.txt", "1");
    // Disk names the game cannot spell as they are: refused, naming the file.
    WriteHostFile("latin1/DATA/Caf\xE9.txt", "1");               // not UTF-8
    WriteHostFile("cut/DATA/sub/\xC3" "A.txt", "1");               // lead byte without continuation
    WriteHostFile("overlong/DATA/\xC1\x81.txt", "1");             // overlong 'A'
    WriteHostFile("snow/DATA/snow\xE2\x98\x83.txt", "1");          // not in Windows-1252
    WriteHostFile("slash/DATA/a\\b.txt", "1");                     // a backslash in a name
    WriteHostFile("top/DAT\\A/a.txt", "1");                        // ... in the packed folder's
    struct Case {
        const char* folder;
        const char* archive;
        const char* reason;
    };
    const Case cases[] = {
        {"missing/DATA", "x.pak", "not a folder"},
        {"clash/DATA", "x.pak", "letter case"},
        {"ok/DATA", "no/such/folder/x.pak", "cannot create"},
        {"latin1/DATA", "x.pak", "not UTF-8 of Windows-1252 characters: latin1/DATA/Caf\xE9.txt"},
        {"cut/DATA", "x.pak", "not UTF-8 of Windows-1252 characters: cut/DATA/sub/\xC3" "A.txt"},
        {"overlong/DATA", "x.pak", "not UTF-8 of Windows-1252 characters: overlong/DATA/\xC1\x81.txt"},
        {"snow/DATA", "x.pak", "not UTF-8 of Windows-1252 characters: snow/DATA/snow\xE2\x98\x83.txt"},
        {"slash/DATA", "x.pak", "backslash: slash/DATA/a\\b.txt"},
        {"top/DAT\\A", "x.pak", "backslash: top/DAT\\A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        PackedFile builder;
        EXPECT_EQ(builder.BuildBegin(c.folder, nullptr, c.archive), -1);
        EXPECT_NE(std::string(builder.BuildError()).find(c.reason), std::string::npos) << builder.BuildError();
        EXPECT_EQ(builder.BuildStep(), -1);
    }

    // A file that vanishes between the directory and its data is an error.
    WriteHostFile("gone/DATA/a.txt", "1");
    PackedFile builder;
    ASSERT_EQ(builder.BuildBegin("gone/DATA", nullptr, "gone.pak"), 1);
    std::filesystem::remove("gone/DATA/a.txt");
    EXPECT_EQ(builder.BuildStep(), -1);
    EXPECT_NE(ReadDebugLog().find("cannot read the file"), std::string::npos);
}

// A loose file of the entry's name wins over the archive; the name is matched
// to the disk case-blind.
TEST(PackedFile, LooseFileWins) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter w;
    w.Add("GFX\\TEXTURAS\\WALL.PCX", "packed", true);
    w.Write("GFX.pak");
    WriteHostFile("gfx/texturas/wall.pcx", "loose");
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("GFX.pak"), 1);
    EXPECT_EQ(OpenBytes(pack, "GFX\\TEXTURAS\\WALL.PCX"), "loose");
    std::filesystem::remove("gfx/texturas/wall.pcx");
    EXPECT_EQ(OpenBytes(pack, "GFX\\TEXTURAS\\WALL.PCX"), "packed");
}

// Loose names resolve case-blind with backslashes, and only inside the game folder.
TEST(PackedFile, LooseNamesStayInTheGameFolder) {
    TempGameFolder game;
    WriteHostFile(game.game().parent_path() / "SECRET.TXT", "outside");
    WriteHostFile("Inside.txt", "inside");
    const std::string outside = (game.game().parent_path() / "SECRET.TXT").string();
    struct Case {
        std::string name;
        const char* bytes;
    };
    const Case cases[] = {
        {"inside.TXT", "inside"},
        {"data\\..\\INSIDE.TXT", "inside"},
        {"..\\SECRET.TXT", "<null>"},
        {"DATA\\..\\..\\SECRET.TXT", "<null>"},
        {outside, "<null>"},
        {"C:\\SECRET.TXT", "<null>"},
    };
    PackedFile pack;  // no directory: loose files only
    for (const Case& c : cases) EXPECT_EQ(OpenBytes(pack, c.name.c_str()), c.bytes) << c.name;
}

// Five streams at most per archive, loose files included.
TEST(PackedFile, FiveStreams) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter w;
    w.Add("DATA\\A.TXT", "a");
    w.Write("DATA.pak");
    WriteHostFile("LOOSE.TXT", "l");
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("DATA.pak"), 1);
    std::vector<PFSTREAM*> open;
    for (int i = 0; i < 5; ++i) open.push_back(pack.Open("DATA\\A.TXT", "rb"));
    for (PFSTREAM* s : open) ASSERT_NE(s, nullptr);
    EXPECT_EQ(pack.Open("LOOSE.TXT", "rb"), nullptr);
    PFClose(open[2]);
    PFSTREAM* again = pack.Open("LOOSE.TXT", "rb");
    EXPECT_EQ(again, open[2]);  // the freed slot is reused
    EXPECT_EQ(StreamBytes(again), "l");
    pack.CloseAll();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pack.Slot(i)->data, nullptr);
}

// An empty file still takes a slot (its data is not null).
TEST(PackedFile, EmptyFileHoldsItsSlot) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter w;
    w.Add("E.DAT", "");
    w.Write("E.pak");
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("E.pak"), 1);
    PFSTREAM* s = pack.Open("E.DAT", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PFSize(s), 0u);
    EXPECT_EQ(PFGetc(s), -1);
    EXPECT_NE(pack.Open("E.DAT", "rb"), s);
}

// Reads, seeks and byte reads on a 10-byte stream, one operation per line.
TEST(PackedFile, StreamOperations) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter w;
    w.Add("TEN", "0123456789");
    w.Write("T.pak");
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("T.pak"), 1);
    PFSTREAM* s = pack.Open("TEN", "rb");
    ASSERT_NE(s, nullptr);

    enum Op { Seek, Read, Getc };
    struct Case {
        Op op;
        int a, b;             // Seek: offset, origin; Read: item size, count
        long result;          // returned value
        const char* bytes;    // bytes copied by Read
        std::uint32_t tell;   // position afterwards
        int eof;
    };
    const Case cases[] = {
        {Read, 4, 1, 1, "0123", 4, 0},
        {Read, 4, 2, 1, "456789", 10, 1},   // 6 bytes left: both copied, one whole item
        {Read, 4, 1, 0, "", 10, 1},         // nothing left
        {Getc, 0, 0, -1, "", 10, 1},
        {Seek, 0, 2, 0, "", 10, 1},         // origin 2, offset 0: at the size
        {Seek, -3, 1, 0, "", 7, 0},
        {Getc, 0, 0, '7', "", 8, 0},
        {Seek, 20, 2, 0, "", 30, 1},        // past the end is allowed
        {Getc, 0, 0, -1, "", 30, 1},
        {Seek, -5, 0, 0, "", 0xFFFFFFFBu, 1},  // before the start counts as past the end
        {Read, 1, 1, 0, "", 0xFFFFFFFBu, 1},
        {Seek, 2, 0, 0, "", 2, 0},
        {Seek, 1, 7, 0, "", 2, 0},          // unknown origin: no change
        {Read, 3, 1, 1, "234", 5, 0},
    };
    int line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++line);
        char buffer[32] = {};
        long result = 0;
        switch (c.op) {
            case Seek: result = PFSeek(s, c.a, c.b); break;
            case Read: result = static_cast<long>(PFRead(buffer, c.a, c.b, s)); break;
            case Getc: result = PFGetc(s); break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_STREQ(buffer, c.bytes);
        EXPECT_EQ(PFTell(s), c.tell);
        EXPECT_EQ(PFEof(s), c.eof);
    }
    PFClose(s);
    PFClose(s);  // a free slot is left alone
    EXPECT_EQ(PFGetc(nullptr), -1);
    EXPECT_EQ(PFRead(nullptr, 1, 1, s), 0u);
}

// Header and signature rules, and an archive without entries.
TEST(PackedFile, Headers) {
    TempGameFolder game;
    FreshDebugLog();
    struct Case {
        const char* signature;
        int ok;
    };
    const Case cases[] = {
        {"PACKED BY GARVO", 1},
        {"packed by garvo", 1},   // compared case-blind
        {"PACKED BY GARVX", 0},
        {"PACKED BY GARV", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        PakWriter w;
        w.signature = c.signature;
        w.Add("DATA\\A.TXT", "a");
        w.Write("S.pak");
        PackedFile pack;
        EXPECT_EQ(pack.ReadDirectory("S.pak"), c.ok);
    }

    PakWriter empty;
    empty.Write("EMPTY.pak");
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("EMPTY.pak"), 1);
    EXPECT_EQ(pack.Count(), 0u);
    EXPECT_EQ(pack.FindEntry("A"), -1);
    EXPECT_EQ(pack.Open("A", "rb"), nullptr);
    EXPECT_EQ(pack.ReadDirectory("MISSING.pak"), 0);
    EXPECT_EQ(pack.ReadDirectory(nullptr), 0);
}

// Archives whose directory itself is broken are refused with a line in the
// debug log, never read past their end.
TEST(PackedFile, MalformedDirectories) {
    TempGameFolder game;
    FreshDebugLog();
    struct Case {
        const char* what;
        void (*tamper)(PakWriter&);
        std::size_t cut;  // bytes kept (0: all)
        const char* reason;
    };
    const Case cases[] = {
        {"header cut", nullptr, 100, "shorter than its header"},
        {"count too large", [](PakWriter& w) { w.count = 1000; }, 0, "count does not fit"},
        {"count huge", [](PakWriter& w) { w.count = 0xFFFFFFFF; }, 0, "count does not fit"},
        {"name without NUL", [](PakWriter& w) { w.entries[0].name = "A" + std::string(200, 'N'); }, 152 + 100,
         "directory past the end"},
        {"fields cut", [](PakWriter& w) { w.entries[0].name = "A" + std::string(200, 'N'); }, 152 + 202 + 5,
         "directory past the end"},
        {"name too long", [](PakWriter& w) { w.entries[0].name = std::string(600, 'N'); }, 0, "name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBadPak(c.tamper, c.cut);
        PackedFile pack;
        EXPECT_EQ(pack.ReadDirectory("BAD.pak"), 0);
        EXPECT_EQ(pack.Count(), 0u);
        EXPECT_EQ(pack.Open("DATA\\A.TXT", "rb"), nullptr);
        EXPECT_NE(ReadDebugLog().find(c.reason), std::string::npos) << ReadDebugLog();
    }
}

// An entry whose fields cannot describe its data fails when it is opened, with
// a line in the debug log; the archive and its other entries stay readable,
// and no bytes from outside the entry are handed out.
TEST(PackedFile, MalformedEntriesFailAlone) {
    TempGameFolder game;
    const std::string a = TextBytes(1000, 1), b = "plain bytes";
    const std::size_t full = TwoEntries().Bytes().size();
    struct Case {
        const char* what;
        void (*tamper)(PakWriter&);
        std::size_t cut;  // bytes kept (0: all)
        bool badA;        // A is the bad entry, else B
        const char* reason;
    };
    const Case cases[] = {
        {"offset past end", [](PakWriter& w) { w.entries[1].offset = 1u << 30; }, 0, false, "past the end of the file"},
        {"offset wraps", [](PakWriter& w) { w.entries[1].offset = 0xFFFFFFF0u; }, 0, false, "past the end of the file"},
        {"stored size past end", [](PakWriter& w) { w.entries[1].storedSize = 1u << 20; }, 0, false,
         "past the end of the file"},
        {"data cut", nullptr, full - 3, false, "past the end of the file"},
        {"stored sizes differ", [](PakWriter& w) { w.entries[1].unpacked = 1000; }, 0, false, "sizes differ"},
        {"bad flag", [](PakWriter& w) { w.entries[1].compressed = 7; }, 0, false, "bad compressed flag"},
        {"impossible size", [](PakWriter& w) { w.entries[0].unpacked = 0xFFFFFFF0u; }, 0, true, "impossible size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBadPak(c.tamper, c.cut);
        PackedFile pack;
        ASSERT_EQ(pack.ReadDirectory("BAD.pak"), 1);
        EXPECT_EQ(pack.Count(), 2u);
        const char* bad = c.badA ? "DATA\\A.TXT" : "DATA\\B.TXT";
        EXPECT_EQ(pack.Open(bad, "rb"), nullptr);
        const std::string log = ReadDebugLog();
        EXPECT_NE(log.find(std::string(bad) + " in BAD.pak: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_EQ(OpenBytes(pack, c.badA ? "DATA\\B.TXT" : "DATA\\A.TXT"), c.badA ? b : a);
        for (int i = 0; i < kPackStreams; ++i) EXPECT_EQ(pack.Slot(i)->data, nullptr);
    }
}

// Entries whose zlib data do not inflate to the directory's size are not opened.
TEST(PackedFile, MalformedCompressedEntries) {
    TempGameFolder game;
    FreshDebugLog();
    const std::string text = TextBytes(3000, 9);
    struct Case {
        const char* what;
        void (*tamper)(PakWriter::Entry&);
        const char* reason;
    };
    const Case cases[] = {
        {"inflates short", [](PakWriter::Entry& e) { e.unpacked += 10; }, "does not inflate to its size"},
        {"inflates long", [](PakWriter::Entry& e) { e.unpacked -= 10; }, "does not inflate to its size"},
        {"garbage", [](PakWriter::Entry& e) { e.stored.replace(2, 8, "garbage!"); }, "corrupt"},
        {"not zlib at all", [](PakWriter::Entry& e) { e.stored = std::string(40, 'x'); }, "corrupt"},
        {"cut short", [](PakWriter::Entry& e) { e.stored.resize(e.stored.size() - 5); }, "does not inflate to its size"},
        {"cut in the middle", [](PakWriter::Entry& e) { e.stored.resize(e.stored.size() / 2); }, "does not inflate to its size"},
        {"checksum damaged", [](PakWriter::Entry& e) { e.stored.back() ^= 1; }, "corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshDebugLog();
        PakWriter w;
        c.tamper(w.Add("DATA\\T.TXT", text, true));
        w.Add("DATA\\U.TXT", text, true);
        w.Write("Z.pak");
        PackedFile pack;
        ASSERT_EQ(pack.ReadDirectory("Z.pak"), 1);
        EXPECT_EQ(pack.Open("DATA\\T.TXT", "rb"), nullptr);
        EXPECT_NE(ReadDebugLog().find(c.reason), std::string::npos);
        EXPECT_EQ(OpenBytes(pack, "DATA\\U.TXT"), text);  // the archive stays usable
        for (int i = 0; i < 5; ++i) EXPECT_EQ(pack.Slot(i)->data, nullptr);
    }
}

// Wildcard searches over the directory find every match, including names in
// which '_' meets a letter (where the directory's order and the pattern's
// upper-case order disagree).
TEST(PackedFile, FindOverDirectory) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter w;
    for (const char* name : {"GFX\\PARCHES\\ROOM1_p1_x_1_2.pcx", "GFX\\PARCHES\\ROOM1_pB_x_3_4.pcx",
                             "GFX\\PARCHES\\ROOM1A_p1_x_1_1.pcx", "GFX\\PARCHES\\ROOM10_p1_x_1_1.pcx",
                             "GFX\\PARCHES\\ROOM1_P2_x_5_6.pcx", "GFX\\OTHER.pcx"})
        w.Add(name, name);
    w.Write("GFX.pak");
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("GFX.pak"), 1);

    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"GFX\\PARCHES\\ROOM1_p*_x_*_*.pcx", {"ROOM1_p1_x_1_2.pcx", "ROOM1_P2_x_5_6.pcx", "ROOM1_pB_x_3_4.pcx"}},
        {"gfx\\parches\\room1a*", {"ROOM1A_p1_x_1_1.pcx"}},
        {"GFX\\OTHER.PC?", {"OTHER.pcx"}},
        {"GFX\\NONE*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        datafind found;
        std::vector<std::string> names;
        std::intptr_t h = pack.FindFirst(c.pattern, &found);
        for (int r = h == -1 ? -1 : 0; r == 0; r = pack.FindNext(&h, &found)) {
            names.push_back(found.name.Text());
            EXPECT_EQ(found.fromDisk, 0);
            EXPECT_EQ(found.owner, &pack);
        }
        EXPECT_EQ(pack.FindClose(&h, &found), 0);
        EXPECT_EQ(names, c.names);
    }
    EXPECT_EQ(pack.FindNext(nullptr, nullptr), -1);
}

// When any loose file matches, the search runs over loose files only.
TEST(PackedFile, FindOverLooseFiles) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter w;
    w.Add("DATA\\A1.TXT", "packed");
    w.Write("DATA.pak");
    WriteHostFile("DATA/a2.txt", "12345");
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("DATA.pak"), 1);
    datafind found;
    std::intptr_t h = pack.FindFirst("DATA\\A*.TXT", &found);
    ASSERT_NE(h, -1);
    EXPECT_EQ(found.fromDisk, 1);
    EXPECT_STREQ(found.name.Text(), "a2.txt");
    EXPECT_EQ(found.size, 5u);
    EXPECT_EQ(pack.FindNext(&h, &found), -1);
    EXPECT_EQ(pack.FindClose(&h, &found), 0);
}

// Entries come back whole in any order of opening: in archive order (read
// ahead together), backwards, far apart, the same one twice, and entries
// larger than one read-ahead.
TEST(PackedFile, ReadsEntriesInAnyOrder) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter w;
    std::vector<std::string> bytes;
    for (int i = 0; i < 40; ++i) {
        const std::size_t size = i == 7 ? 100000 : i == 20 ? 0 : 500 + 37 * i;
        bytes.push_back(i % 5 == 0 ? NoiseBytes(size, i) : TextBytes(size, i));
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\F%02d.DAT", i);
        w.Add(name, bytes.back(), i % 5 != 0);  // every fifth entry stored as it is
    }
    w.Add("DATA\\BIG.TXT", TextBytes(300000, 99), true);  // inflates to more than a read-ahead
    w.Write("DATA.pak");
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("DATA.pak"), 1);
    auto nameOf = [](int i) {
        char name[32];
        std::snprintf(name, sizeof name, "data\\f%02d.dat", i);
        return std::string(name);
    };

    std::vector<int> forward, backward, apart, twice;
    for (int i = 0; i < 40; ++i) forward.push_back(i);
    backward.assign(forward.rbegin(), forward.rend());
    for (int i = 0; i < 20; ++i) apart.insert(apart.end(), {i, 39 - i});
    for (int i = 0; i < 40; i += 3) twice.insert(twice.end(), {i, i});
    const std::pair<const char*, std::vector<int>> orders[] = {
        {"forward", forward}, {"backward", backward}, {"apart", apart}, {"twice", twice}, {"forward again", forward},
    };
    for (const auto& [what, order] : orders) {
        SCOPED_TRACE(what);
        for (int i : order) EXPECT_EQ(OpenBytes(pack, nameOf(i).c_str()), bytes[i]) << i;
    }
    EXPECT_EQ(OpenBytes(pack, "DATA\\BIG.TXT"), TextBytes(300000, 99));
    EXPECT_EQ(OpenBytes(pack, "DATA\\F01.DAT"), bytes[1]);
}

// An archive cut short by other code after its directory was read: entries
// whose bytes are gone fail with a line in the debug log, the others still read.
TEST(PackedFile, ArchiveCutAfterItsDirectoryWasRead) {
    TempGameFolder game;
    PakWriter w;
    for (int i = 0; i < 6; ++i) w.Add("E" + std::to_string(i), TextBytes(2000 + 100 * i, i), true);
    w.Write("CUT.pak");
    struct Case {
        int keep;          // entries whose bytes stay whole
        const char* order; // entries opened, in this order
    };
    const Case cases[] = {{3, "012345"}, {0, "543210"}, {4, "024135"}, {5, "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        FreshDebugLog();
        w.Write("CUT.pak");
        PackedFile pack;
        ASSERT_EQ(pack.ReadDirectory("CUT.pak"), 1);
        const PackEntry& last = pack.Entry(c.keep ? c.keep - 1 : 0);
        std::filesystem::resize_file("CUT.pak", c.keep ? last.offset + last.stored : last.offset);
        for (const char* o = c.order; *o; ++o) {
            const int i = *o - '0';
            const std::string name = "E" + std::to_string(i);
            EXPECT_EQ(OpenBytes(pack, name.c_str()), i < c.keep ? TextBytes(2000 + 100 * i, i) : "<null>") << i;
        }
        if (c.keep < 6) {
            EXPECT_NE(ReadDebugLog().find("short read"), std::string::npos);
        }
    }
}

// Names are found case-blind (A-Z only, as the directory is ordered) in any
// directory, also one out of order; of two names equal case-blind the first wins.
TEST(PackedFile, FindEntryInAnyDirectory) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter w;
    w.sorted = false;  // as written, not as the builder orders it
    for (const char* name : {"ZED.TXT", "data\\b.txt", "DATA\\A.TXT", "Data\\B.TXT", "\xC9T\xC9.TXT", "\xE9t\xE9.txt", "M"})
        w.Add(name, name);
    w.Write("ANY.pak");
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("ANY.pak"), 1);
    const std::pair<const char*, int> cases[] = {
        {"zed.txt", 0}, {"DATA\\B.TXT", 1}, {"data\\a.txt", 2}, {"\xC9t\xC9.TXT", 4},
        {"\xE9T\xE9.TXT", 5}, {"m", 6}, {"\xC9T\xE9.TXT", -1}, {"DATA", -1}, {"ZED.TXT ", -1}, {"", -1},
    };
    for (const auto& [name, index] : cases) EXPECT_EQ(pack.FindEntry(name), index) << name;
}
