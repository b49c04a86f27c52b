#include "Orvane/MultiPackFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Orvane/Ident.h"
#include "Orvane/Login.h"
#include "debug_log.h"
#include "game_folder.h"
#include "pak_writer.h"

namespace {

std::string OpenBytes(MultiPackFile& set, const char* name) {
    PFSTREAM* s = set.Open(name, "rb");
    if (!s) return "<null>";
    std::string bytes(reinterpret_cast<const char*>(s->data), s->size);
    PFClose(s);
    return bytes;
}

}  // namespace

// Folders packed with the builder read back through the pack set and the
// search path in override order: loose file, newest archive, older archive,
// then the search-path folders.
TEST(MultiPackFile, OverrideOrder) {
    TempGameFolder game;
    FreshDebugLog();
    WriteHostFile("old/DATA/A.TXT", "old A");
    WriteHostFile("old/DATA/B.TXT", "old B");
    WriteHostFile("old/DATA/C.txt", TextBytes(5000, 1));
    WriteHostFile("old/DATA/Fonts/Main.FNT", "font in old");
    WriteHostFile("new/DATA/a.txt", "new A");
    WriteHostFile("new/DATA/b.TXT", TextBytes(4000, 2));
    ASSERT_EQ(BuildPackedFile("old/DATA", "DATA.pak"), 1);
    ASSERT_EQ(BuildPackedFile("new/DATA", "DATA6.pak"), 1);
    WriteHostFile("data/a.TXT", "loose A");

    MultiPackFile set;
    ASSERT_EQ(set.Add("DATA"), 1);
    ASSERT_EQ(set.Add("DATA6"), 1);
    EXPECT_EQ(set.Count(), 2u);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"DATA\\A.TXT", "loose A"},           // loose file first
        {"data\\b.txt", TextBytes(4000, 2)},  // newest archive next
        {"DATA\\C.TXT", TextBytes(5000, 1)},  // then the older one
        {"DATA\\D.TXT", "<null>"},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenBytes(set, c.name), c.bytes) << c.name;

    // Through the search path of the global pack set.
    PackSet.Add("DATA");
    SearchPath.Add("nowhere\\");
    SearchPath.Add("data\\fonts\\");
    PFSTREAM* s = SearchPath.OpenFile("MENU\\MAIN.FNT", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->data), s->size), "font in old");
    PFClose(s);
    SearchPath.Clear();
    PackSet.Clear();
}

// An archive whose five slots are in use is passed over.
TEST(MultiPackFile, BusyArchiveIsPassedOver) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter older, newer;
    older.Add("X", "older");
    newer.Add("X", "newer");
    older.Write("A.pak");
    newer.Write("B.pak");
    MultiPackFile set;
    set.Add("A");
    set.Add("B");
    std::vector<PFSTREAM*> held;
    for (int i = 0; i < 5; ++i) held.push_back(set.Open("X", "rb"));
    EXPECT_EQ(OpenBytes(set, "X"), "older");
    WriteHostFile("x", "loose");  // the older archive looks for loose files now
    EXPECT_EQ(OpenBytes(set, "X"), "loose");
    std::filesystem::remove("x");
    set.CloseAll();
    EXPECT_EQ(OpenBytes(set, "X"), "newer");
}

// A newer archive with one bad entry stays in the set: its other files open
// from it, and the bad one comes from the older archive that also holds it.
TEST(MultiPackFile, BadEntryLeavesItsArchiveInTheSet) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter older, newer;
    older.Add("X", "older X");
    newer.Add("X", "newer X").offset = 0xFFFFFFF0u;
    newer.Add("Y", "newer Y");
    older.Write("DATA.pak");
    newer.Write("DATA6.pak");
    MultiPackFile set;
    ASSERT_EQ(set.Add("DATA"), 1);
    ASSERT_EQ(set.Add("DATA6"), 1);
    EXPECT_EQ(set.Count(), 2u);
    EXPECT_EQ(OpenBytes(set, "X"), "older X");
    EXPECT_EQ(OpenBytes(set, "Y"), "newer Y");
    EXPECT_NE(ReadDebugLog().find("X in DATA6.pak: entry data past the end of the file"), std::string::npos);
}

// Continuations are probed by bare numbered names; GFX2.PAK is not one.
TEST(MultiPackFile, Continuations) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter w;
    w.Add("F", "f");
    w.Write("GFX.pak");
    w.Write("GFX2.PAK");
    w.Write("DATA.pak");
    w.Write("DATA2");
    w.Write("DATA3");
    struct Case {
        const char* base;
        std::uint32_t added;
        const char* logged;
    };
    const Case cases[] = {
        {"GFX", 1, "\nCargado fichero GFX.pak"},
        {"DATA", 3, "\nCargado fichero DATA3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        MultiPackFile set;
        EXPECT_EQ(set.Add(c.base), 1);
        EXPECT_EQ(set.Count(), c.added);
        EXPECT_NE(ReadDebugLog().find(c.logged), std::string::npos);
    }
}

// A failed first archive is kept without a directory so loose files still
// open; later failures are left out.
TEST(MultiPackFile, MissingArchives) {
    TempGameFolder game;
    FreshDebugLog();
    WriteHostFile("LOOSE.TXT", "loose");
    MultiPackFile set;
    EXPECT_EQ(OpenBytes(set, "LOOSE.TXT"), "<null>");  // an empty set opens nothing
    EXPECT_EQ(set.Add("GFX"), 0);
    EXPECT_EQ(set.Count(), 1u);
    EXPECT_EQ(set.Add("DATA"), 0);
    EXPECT_EQ(set.Count(), 1u);
    EXPECT_NE(ReadDebugLog().find("\nError Cargando fichero GFX.pakinsertando packed-file igualmente"),
              std::string::npos);
    EXPECT_NE(ReadDebugLog().find("\nError Cargando fichero DATA.pak"), std::string::npos);
    EXPECT_EQ(OpenBytes(set, "loose.txt"), "loose");
}

// A search matched in two archives enumerates only the newest.
TEST(MultiPackFile, FindInNewestArchive) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter older, newer;
    older.Add("P\\A1", "1");
    older.Add("P\\A2", "2");
    newer.Add("P\\A3", "3");
    older.Write("OLD.pak");
    newer.Write("NEW.pak");
    MultiPackFile set;
    set.Add("OLD");
    set.Add("NEW");
    datafind found;
    std::intptr_t h = set.FindFirst("P\\A*", &found);
    ASSERT_NE(h, -1);
    EXPECT_STREQ(found.name.Text(), "A3");
    EXPECT_EQ(found.owner->FindNext(&h, &found), -1);
    EXPECT_EQ(set.FindFirst("P\\B*", &found), -1);

    // Loose files that match hide every archive.
    WriteHostFile("p/a9", "9");
    h = set.FindFirst("P\\A*", &found);
    ASSERT_NE(h, -1);
    EXPECT_EQ(found.fromDisk, 1);
    EXPECT_STREQ(found.name.Text(), "a9");
    EXPECT_EQ(found.owner->FindNext(&h, &found), -1);
    EXPECT_EQ(found.owner->FindClose(&h, &found), 0);
}

// Removing archives keeps the list whole; a removed archive's open streams go with it.
TEST(MultiPackFile, RemoveAndClear) {
    TempGameFolder game;
    FreshDebugLog();
    PakWriter w;
    w.Add("X", "x");
    for (const char* name : {"A.pak", "B.pak", "C.pak"}) w.Write(name);
    MultiPackFile set;
    set.Add("A");
    set.Add("B");
    set.Add("C");
    PFSTREAM* first = set.Open("X", "rb");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->owner->Path().Text(), std::string("C.pak"));
    set.Remove(first->owner);  // the tail, with a stream still open
    EXPECT_EQ(set.Count(), 2u);
    PFSTREAM* s = set.Open("X", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->owner->Path().Text(), std::string("B.pak"));
    set.Remove(nullptr);
    EXPECT_EQ(set.Count(), 2u);
    set.Clear();
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_EQ(set.Open("X", "rb"), nullptr);
}
