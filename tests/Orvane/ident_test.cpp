/*
 * Exercises a list of names and its use as a file search path, then some small memory and table
 * helpers. The list test follows order, duplicates and removal. The search test builds a pack and
 * one loose file in a temporary game folder, adds the pack to the global PackSet, and looks names
 * up through the folders in the list. PackSet, AlignedAllocBlock and IdentSlots are shared by the
 * whole program, so the tests set or clean them around their checks.
 */
#include "Orvane/Ident.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Idalloc.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/String.h"
#include "game_folder.h"
#include "pak_writer.h"

namespace {

// Walks from the head along next, so comparing the result checks order and duplicates as well as
// content. The names are copied, and the vector stays valid after nodes are removed.
std::vector<std::string> Names(const IDENT& list) {
    std::vector<std::string> out;
    for (IdentNode* n = list.Head(); n; n = n->next) out.push_back(n->name);
    return out;
}

}  // namespace

// Names are stored upper-cased and found case-blind; adding twice gives two nodes.
TEST(Ident, AddFindRemove) {
    IDENT list;
    EXPECT_EQ(list.Add("data\\fonts\\"), 1);
    EXPECT_EQ(list.Add("GFX\\"), 1);
    EXPECT_EQ(list.Add("Gfx\\"), 1);
    EXPECT_EQ(list.Add(""), 0);
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"DATA\\FONTS\\", "GFX\\", "GFX\\"}));
    EXPECT_EQ(list.Contains("DATA\\Fonts\\"), 1);
    // A whole name must match: "DATA\" is only the start of a stored one.
    EXPECT_EQ(list.Contains("DATA\\"), 0);
    EXPECT_EQ(list.Find(nullptr), nullptr);

    // One call takes out one node, so the second of the two equal names stays.
    list.Remove("gfx\\");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"DATA\\FONTS\\", "GFX\\"}));
    list.Remove("absent\\");
    list.Remove("DATA\\FONTS\\");
    list.Add("data\\fonts\\");  // removed and added again: now last
    EXPECT_EQ(Names(list), (std::vector<std::string>{"GFX\\", "DATA\\FONTS\\"}));
    EXPECT_EQ(list.Count(), 2u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Head(), nullptr);
}

// A name opens as given first, then as each folder (in the order added) plus
// the name's file part; FindFile tells which name opened.
TEST(Ident, SearchPath) {
    TempGameFolder game;
    PakWriter w;
    w.Add("DATA\\BOTS\\BOT.QLN", "bot in pack");
    w.Add("GFX\\TEXTURAS\\WALL.PCX", "wall pcx");
    w.Add("GFX\\TEXTURAS\\SKY.TGA", "sky tga");
    w.Write("GFX.pak");
    // BOT.QLN now exists in both search folders, here loose and in the pack under DATA\BOTS, so a
    // lookup shows which folder wins.
    WriteHostFile("gfx/texturas/BOT.QLN", "bot loose");
    ASSERT_EQ(PackSet.Add("GFX"), 1);

    IDENT path;
    struct Case {
        const char* name;
        const char* found;  // null: opens nowhere
    };
    // Empty search path: only the name as given.
    EXPECT_EQ(path.OpenFile("MODELS\\BOT.QLN", "rb"), nullptr);

    // The order decides the result: with these two swapped, MODELS\BOT.QLN would be found as
    // DATA\BOTS\BOT.QLN.
    path.Add("gfx\\texturas\\");
    path.Add("data\\bots\\");
    const Case cases[] = {
        {"DATA\\BOTS\\BOT.QLN", "DATA\\BOTS\\BOT.QLN"},  // as given
        {"MODELS\\BOT.QLN", "GFX\\TEXTURAS\\BOT.QLN"},    // first folder, loose
        {"X\\WALL.PCX", "GFX\\TEXTURAS\\WALL.PCX"},
        {"NONE.PCX", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char* found = path.FindFile(c.name);
        EXPECT_STREQ(found, c.found);
        // The found name belongs to the caller. StrFree also gets the null of a failed search.
        StrFree(&found);
        PFSTREAM* s = path.OpenFile(c.name, "rb");
        EXPECT_EQ(s != nullptr, c.found != nullptr);
        if (s) PFClose(s);
    }
    // A name too long for the scratch buffer opens nowhere and overflows nothing.
    std::string longName(2000, 'A');
    EXPECT_EQ(path.OpenFile(longName.c_str(), "rb"), nullptr);
    EXPECT_EQ(path.Find(longName.c_str()), nullptr);

    // A null ends the list. For SKY.BMP the given extension is replaced, since only SKY.TGA
    // exists.
    const char* const extensions[] = {"PCX", "TGA", "BMP", nullptr};
    struct ExtCase {
        const char* name;
        const char* found;
    };
    const ExtCase extCases[] = {
        {"SKY.BMP", "GFX\\TEXTURAS\\SKY.TGA"},
        {"WALL", "GFX\\TEXTURAS\\WALL.PCX"},
        {"OLD.DIR\\WALL", "GFX\\TEXTURAS\\WALL.PCX"},  // the dot of a folder is not an extension
        {"NONE.TGA", nullptr},
    };
    for (const ExtCase& c : extCases) {
        SCOPED_TRACE(c.name);
        char* found = path.FindWithExtensions(c.name, extensions);
        EXPECT_STREQ(found, c.found);
        StrFree(&found);
    }
    PackSet.Clear();
}

TEST(Ident, MemFill) {
    struct Case {
        std::uint32_t n;
        std::int32_t value;
        std::vector<std::uint8_t> bytes;  // then one untouched 0xEE
    };
    // Whole groups of four take the value's bytes, lowest first, and the remaining bytes take its
    // low byte: 0x12345678 over 7 bytes gives 78 56 34 12, then 78 three times. A value that fits
    // a byte, such as 0xAB, fills every byte, while 256 over 3 bytes leaves only its low byte, 0.
    const Case cases[] = {
        {7, 0xAB, {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        {7, 0x12345678, {0x78, 0x56, 0x34, 0x12, 0x78, 0x78, 0x78}},
        {4, 0, {0, 0, 0, 0}},
        {3, 256, {0x00, 0x00, 0x00}},
        {0, 0x55, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> buffer(c.n + 1, 0xEE);
        MemFill(buffer.data(), c.n, c.value);
        std::vector<std::uint8_t> expected = c.bytes;
        expected.push_back(0xEE);
        EXPECT_EQ(buffer, expected) << c.n << " " << c.value;
    }
}

TEST(Ident, SmallHelpers) {
    const std::uint32_t values[] = {5, 9, 9, 1};
    // Of the equal values at 1 and 2, the first index is returned.
    EXPECT_EQ(FindU32InArray(9, values, 4), 1);
    EXPECT_EQ(FindU32InArray(7, values, 4), -1);

    std::size_t before = MemInUse();
    void* p = AlignedAlloc(100, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 32, 0u);
    // 100 bytes plus 31, the furthest the start may have to move to reach a multiple of 32.
    EXPECT_EQ(MemInUse() - before, 131u);
    auto* block = static_cast<char*>(AlignedAllocBlock);
    EXPECT_GE(static_cast<char*>(p), block);
    EXPECT_LE(static_cast<char*>(p) + 100, block + 131);
    // The aligned pointer may lie inside the block, so the block's own start is what gets freed.
    MemFree(AlignedAllocBlock);
    EXPECT_GT(GetFreePhysMemory(), 0u);

    // Filling all slots first makes the search independent of what they held. Afterwards slots 4
    // and 5 both differ from the rest, and the lower one is returned.
    for (IdentSlot& s : IdentSlots) s = {1, 7, 3};
    EXPECT_EQ(FindFreeIdentSlot(), nullptr);
    IdentSlots[4] = {4, 7, 3};
    IdentSlots[5] = {8, 7, 3};
    EXPECT_EQ(FindFreeIdentSlot(), &IdentSlots[4]);
    ResetIdentSlots();
    // The reset goes by the slot's first number: 4 ends with value 0, 8 takes the 3 given as its
    // third number, and 1 keeps its 7.
    EXPECT_EQ(IdentSlots[4].value, 0u);
    EXPECT_EQ(IdentSlots[5].value, 3u);
    EXPECT_EQ(IdentSlots[0].value, 7u);
}
