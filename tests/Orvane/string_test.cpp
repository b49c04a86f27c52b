/*
 * Checks the free functions on C strings: lengths, copies, comparisons, wildcard matching,
 * searches, path parts, and texts read from pack streams or files. Tables of cases drive the
 * larger tests. Heap results go through Take, which copies and then frees them, while Or makes
 * borrowed pointers printable; both show null as "<null>", so a null result and an empty text
 * cannot be confused. The stream and file tests work inside a TempGameFolder and write their own
 * input first.
 */
#include "Orvane/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Orvane/Memory.h"
#include "Orvane/PackedFile.h"
#include "game_folder.h"
#include "pak_writer.h"

namespace {

// The text of a heap string, freeing it; "<null>" for null.
std::string Take(char* s) {
    // The copy has to come before StrFree, which releases the characters s points to.
    std::string out = s ? s : "<null>";
    StrFree(&s);
    return out;
}

std::string Or(const char* s) { return s ? s : "<null>"; }

}  // namespace

TEST(String, LengthsAndCopies) {
    // StrLenZ counts the NUL and StrLen does not, so null gives 0 and -1, and "" gives 1 from
    // StrLenZ.
    EXPECT_EQ(StrLenZ(nullptr), 0);
    EXPECT_EQ(StrLen(nullptr), -1);
    EXPECT_EQ(StrLenZ(""), 1);
    EXPECT_EQ(StrLen("abc"), 3);

    struct Case {
        const char* s;
        int n;
        std::string dup, dupN, upper, lower;
    };
    // Only StrDupN uses n. It is an upper limit: 2 turns "aBc" into "aB", 5 stops at the NUL, and
    // 0 gives null. Null input with n = 2 gives an empty heap text, where the other three
    // functions return null.
    const Case cases[] = {
        {nullptr, 2, "<null>", "", "<null>", "<null>"},
        {"", 2, "<null>", "", "<null>", "<null>"},   // an empty string is never copied
        {"aBc", 2, "aBc", "aB", "ABC", "abc"},
        {"aBc", 5, "aBc", "aBc", "ABC", "abc"},
        {"aBc", 0, "aBc", "<null>", "ABC", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Or(c.s) + " " + std::to_string(c.n));
        EXPECT_EQ(Take(StrDup(c.s)), c.dup);
        EXPECT_EQ(Take(StrDupN(c.s, c.n)), c.dupN);
        EXPECT_EQ(Take(StrUpperDup(c.s)), c.upper);
        EXPECT_EQ(Take(StrLowerDup(c.s)), c.lower);
    }

    char buf[16];
    // Filling the buffer first makes a missing terminator visible: after three copied characters
    // the comparison would otherwise run on into the x's.
    std::memset(buf, 'x', sizeof buf);
    StrCopyN("abcdef", buf, 3);
    EXPECT_STREQ(buf, "abc");
    StrCopyN("ab", buf, 5);
    EXPECT_STREQ(buf, "ab");
    // Writes from index 1 and ends the text there, so the "a" of "ab" stays and the "b" is
    // replaced.
    StrCopyAt(buf, "XY", 1);
    EXPECT_STREQ(buf, "aXY");
    StrCat(buf, "z");
    // A null on either side makes the call do nothing.
    StrCat(buf, nullptr);
    StrCat(nullptr, "z");
    EXPECT_STREQ(buf, "aXYz");
    StrConcatTo("ab", "cd", buf);
    EXPECT_STREQ(buf, "abcd");
    StrUpperCopy("mIx1", buf);
    EXPECT_STREQ(buf, "MIX1");
    StrUpper(nullptr);
    StrLower(nullptr);
    EXPECT_EQ(Take(StrConcatDup("GFX\\", "A.PCX")), "GFX\\A.PCX");
    // A joined text of 1200 characters is refused with null, not cut.
    EXPECT_EQ(Take(StrConcatDup(std::string(600, 'a').c_str(), std::string(600, 'b').c_str())), "<null>");
    EXPECT_EQ(Take(StrStripBlanks(" a b\tc\n")), "abc");
    EXPECT_EQ(Take(StrStripBlanks(" \t")), "<null>");

    char* p = StrDup("x");
    StrFree(&p);
    // StrFree also clears the caller's pointer, which is why the second call below finds null and
    // has nothing to free.
    EXPECT_EQ(p, nullptr);
    StrFree(&p);
}

TEST(String, Comparisons) {
    struct Case {
        const char* a;
        const char* b;
        int equal, equalNoCase;
    };
    // Null equals nothing, not even another null. "[" and "{" are 0x20 apart, just like an upper
    // and a lower case letter, so folding by that bit alone would wrongly make them equal.
    const Case cases[] = {
        {nullptr, nullptr, 0, 0},
        {nullptr, "a", 0, 0},
        {"", "", 1, 1},
        {"Gfx\\A.pcx", "GFX\\a.PCX", 0, 1},
        {"abc", "abc", 1, 1},
        {"abc", "abcd", 0, 0},
        {"[", "{", 0, 0},  // only letters fold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Or(c.a) + " / " + Or(c.b));
        EXPECT_EQ(StrEqual(c.a, c.b), c.equal);
        EXPECT_EQ(StrEqualNoCase(c.a, c.b), c.equalNoCase);
    }

    struct NCase {
        const char* a;
        const char* b;
        int n, equal, equalNoCase;
    };
    const NCase nCases[] = {
        {"abcX", "abcY", 3, 1, 1},
        {"abcX", "abcY", 4, 0, 0},
        {"abc", "abcd", 4, 0, 0},   // n = StrLenZ of the first: full equality
        {"ABC", "abc", 4, 0, 1},
        {"ab", "ab", 9, 1, 1},      // both ended: no reading past the NUL
        {nullptr, "ab", 1, 0, 0},
    };
    for (const NCase& c : nCases) {
        SCOPED_TRACE(Or(c.a) + " / " + Or(c.b) + " " + std::to_string(c.n));
        EXPECT_EQ(StrEqualN(c.a, c.b, c.n), c.equal);
        EXPECT_EQ(StrEqualNoCaseN(c.a, c.b, c.n), c.equalNoCase);
    }

    // The list ends at the null entry. The first of two equal names wins, and case counts.
    const char* const list[] = {"Render", "Draw", "Draw", nullptr};
    EXPECT_EQ(StrIndexInList("Draw", list), 1);
    EXPECT_EQ(StrIndexInList("draw", list), -1);
}

TEST(String, Match) {
    struct Case {
        const char* name;
        const char* pattern;
        int match;
    };
    // Case is ignored. A '*' accepts whatever is left of the name, even nothing, but the text
    // before it must match first: "ab" fails against "abc*" because the name ends before the 'c'.
    const Case cases[] = {
        {"escalera", "esc*", 1},
        {"ESCUDO", "esc*", 1},
        {"abc", "ABC", 1},
        {"ab", "abc*", 0},
        {"", "*", 1},
        {"anything", "*", 1},
        {"abc", "a?c", 1},
        {"a?c", "a?c", 1},
        {"ab", "ab?", 1},    // '?' meets the name's end
        {"abc", "ab?", 1},
        {"ab", "abc", 0},
        {"abcd", "abc", 0},
        {"", "", 1},
        {"a", "", 0},
        {"ab?x", "ab", 0},   // the pattern ends where the name holds '?'
        {"a*", "abc", 1},    // '*' in the name too
        {"// comment", "//*", 1},
        {"/x", "//*", 0},
        {nullptr, "*", 0},
        {"a", nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrMatch(c.name, c.pattern), c.match) << Or(c.name) << " ~ " << Or(c.pattern);
}

TEST(String, Search) {
    struct Case {
        const char* needle;
        const char* s;
        int at, atNoCase;  // index of the match, -1 for none
    };
    // After a failed attempt the search must resume one character after the start of that attempt.
    // For "aab" in "aaab" the try at 0 fails on its third character and the match begins at 1,
    // inside the part already read. An empty needle matches at 0.
    const Case cases[] = {
        {"ab", "xab", 1, 1},
        {"ab", "aab", 1, 1},    // a partial match does not hide the real one
        {"aab", "aaab", 1, 1},
        {"AB", "xab", -1, 1},
        {"abc", "ab", -1, -1},
        {"", "xyz", 0, 0},
        {nullptr, "x", -1, -1},
        {"x", nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Or(c.needle) + " in " + Or(c.s));
        char* found = StrFind(c.needle, c.s);
        char* foundNoCase = StrFindNoCase(c.needle, c.s);
        // The subtraction runs only for a real match, so the rows with a null text never reach it.
        EXPECT_EQ(found ? found - c.s : -1, c.at);
        EXPECT_EQ(foundNoCase ? foundNoCase - c.s : -1, c.atNoCase);
    }

    const char* s = "a.b.c";
    EXPECT_EQ(StrFindChar(s, '.'), s + 1);
    EXPECT_EQ(StrFindLastChar(s, '.'), s + 3);
    // The terminator counts as a character to search for, so this finds the end of the text at
    // index 5.
    EXPECT_EQ(StrFindChar(s, '\0'), s + 5);
    EXPECT_EQ(StrFindLastChar(s, '\0'), s + 5);
    EXPECT_EQ(StrFindChar(s, 'z'), nullptr);
    EXPECT_STREQ(StrFindLetter("12_x3"), "x3");
    EXPECT_EQ(StrFindLetter("123"), nullptr);
    EXPECT_STREQ(StrSkipBlanks(" \t\nab "), "ab ");
    EXPECT_STREQ(StrSkipBlanks(" \t"), "");
}

TEST(String, FileNames) {
    struct Case {
        const char* path;
        std::string fileName, extension, cut, noExtension, title;
    };
    // The extension functions take the last dot wherever it stands, so "DATA.V2\\FILE" is cut to
    // "DATA". The title drops the folders first, and the dot goes with them, leaving "FILE".
    const Case cases[] = {
        {"a\\b\\c.pcx", "c.pcx", "pcx", "a\\b\\c", "a\\b\\c", "c"},
        {"a/b", "a/b", "<null>", "a/b", "a/b", "a/b"},   // only the backslash separates folders
        {"DATA.V2\\FILE", "FILE", "V2\\FILE", "DATA", "DATA", "FILE"},
        {".hidden", ".hidden", "hidden", "", "<null>", ""},
        {"x.tar.gz", "x.tar.gz", "gz", "x.tar", "x.tar", "x.tar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(std::string(StrFileName(c.path)), c.fileName);
        EXPECT_EQ(Or(StrExtension(c.path)), c.extension);
        std::string cut = c.path;
        char* dot = StrCutExtension(cut.data());
        // StrCutExtension writes into the buffer while the std::string keeps its old size, so the
        // text is rebuilt from c_str() up to the first NUL.
        EXPECT_EQ(std::string(cut.c_str()), c.cut);
        EXPECT_EQ(dot != nullptr, c.extension != "<null>");
        EXPECT_EQ(Take(StrDupNoExtension(c.path)), c.noExtension);
        // For ".hidden" nothing is left before the dot: the heap version then returns null, the
        // in-place version below an empty text.
        EXPECT_EQ(Take(StrFileTitle(c.path)), c.title == "" ? "<null>" : c.title);
        std::string inPlace = c.path;
        EXPECT_EQ(std::string(StrFileTitleInPlace(inPlace.data())), c.title);
    }
}

TEST(String, AddExtension) {
    // Ten characters over the 240 that are kept of a file name when an extension is added. The
    // folder part does not count towards the limit: 300 d's and the backslash stay whole in the
    // last case.
    const std::string longName(250, 'n');
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"DIR\\NAME", "DIR\\NAME.PCX"},
        {"NAME.OLD", "NAME.OLD.PCX"},   // an existing extension stays
        {"DIR\\" + longName, "DIR\\" + longName.substr(0, 240) + ".PCX"},
        {std::string(300, 'd') + "\\" + longName, std::string(300, 'd') + "\\" + longName.substr(0, 240) + ".PCX"},
    };
    for (const Case& c : cases) {
        std::string dst(1024, '\0');
        StrAddExtension(c.path.c_str(), "PCX", dst.data());
        EXPECT_EQ(std::string(dst.c_str()), c.expected);
        std::string inPlace = c.path;
        // The in-place version needs room behind the text for the dot, the extension and the NUL.
        inPlace.resize(1024, '\0');
        StrAddExtensionInPlace(inPlace.data(), "PCX");
        EXPECT_EQ(std::string(inPlace.c_str()), c.expected);
    }
}

// Texts read from a pack stream stop at a NUL or the stream's end, and a text
// longer than the buffer is cut without leaving the stream out of step.
TEST(String, ReadFromStream) {
    TempGameFolder game;
    const std::string longText(1500, 'L');
    PakWriter w;
    // The lengths are given because a std::string built from a plain literal would stop at the
    // first NUL: "first" and two NULs make 7, and the last piece is 1 + 4 + 1 + 4 = 10.
    w.Add("S", std::string("first\0\0", 7) + longText + std::string("\0next\0tail", 10));
    w.Write("S.pak");
    PackedFile pack;
    ASSERT_EQ(pack.ReadDirectory("S.pak"), 1);
    PFSTREAM* s = pack.Open("S", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Take(StrReadStream(s)), "first");
    EXPECT_EQ(Take(StrReadStream(s)), "<null>");  // an empty text
    // The rest of the 1500 characters is read and dropped up to the NUL, so the next read starts
    // at "next".
    EXPECT_EQ(Take(StrReadStream(s)), longText.substr(0, kScratchSize - 1));
    char small[4];
    // Four bytes hold three characters and the NUL. The leftover "t" and its NUL are consumed too,
    // which leaves the stream at "tail".
    StrReadStreamTo(small, s, sizeof small);
    EXPECT_STREQ(small, "nex");
    StrSkipStream(s);  // "tail" without its NUL: stops at the end
    EXPECT_EQ(PFEof(s), 1);
    EXPECT_EQ(Take(StrReadStream(s)), "<null>");
    PFClose(s);
}

TEST(String, Files) {
    TempGameFolder game;
    FILE* f = std::fopen("w.bin", "wb");
    StrWriteFile("ab", f);
    StrWriteFile("", f);
    std::fclose(f);
    // Each text is written with its NUL: three bytes for "ab" and one for the empty text.
    EXPECT_EQ(ReadHostFile("w.bin"), std::string("ab\0\0", 4));

    WriteHostFile("words.txt", "KEY KEYB other  last");
    f = std::fopen("words.txt", "rb");
    // The current word must be in TextScratch before the call. "KEYB" is skipped as well, so the
    // key is compared as a prefix, and the first word that differs is left in TextScratch.
    std::strcpy(TextScratch, "KEY");
    EXPECT_EQ(StrSkipEqualWords("KEY", f), 1);
    EXPECT_STREQ(TextScratch, "other");
    std::strcpy(TextScratch, "last");
    // The word in TextScratch and the one still in the file both begin with "l", so the file ends
    // without a differing word and the result is 0.
    EXPECT_EQ(StrSkipEqualWords("l", f), 0);
    std::fclose(f);
}
