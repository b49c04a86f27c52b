// The shared text reader, the word splitter, file names and the file-handle
// wrappers with counted strings.

#include <cstring>
#include <string>
#include <vector>

#include "client/services/textfile.h"
#include "client_fixture.h"

namespace {

using TextFileTest = ClientFolderTest;

// Copies each line into a string of its own, so the results outlive the next ReadTextLine call. A
// file that does not open and an empty file both give an empty vector; only OpenTextRead tells
// them apart.
std::vector<std::string> ReadAll(const char* name) {
    std::vector<std::string> lines;
    if (!OpenTextRead(name)) return lines;
    while (const char* line = ReadTextLine()) lines.emplace_back(line);
    return lines;
}

TEST_F(TextFileTest, LinesArriveWithoutTheirEndsAsFromATextModeFile) {
    // 3000 characters are longer than one piece of the reader, so the table expects 2047 + 953
    // characters. CountTextLines must count both pieces and give 2, the same number of turns a
    // reading loop takes.
    const std::string longLine(3000, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        int count;
    };
    const Case cases[] = {
        {"CR LF", "uno\r\ndos\r\n", {"uno", "dos"}, 2},
        {"LF only", "uno\ndos\n", {"uno", "dos"}, 2},
        {"last line without an end", "uno\r\ndos", {"uno", "dos"}, 2},
        {"a CR alone stays", "a\rb\r\n", {"a\rb"}, 1},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}, 3},
        {"a long line arrives in pieces", longLine + "\r\n",
         {std::string(2047, 'x'), std::string(953, 'x')}, 2},
        {"empty file", "", {}, 0},
    };
    for (const Case& c : cases) {
        // Every case reuses one file name, so reader and counter must both go by the bytes just
        // written and keep nothing from the case before.
        Write("t.txt", c.bytes);
        EXPECT_EQ(ReadAll("t.txt"), c.lines) << c.name;
        EXPECT_EQ(CountTextLines("t.txt"), c.count) << c.name;
    }
    EXPECT_EQ(CountTextLines("missing.txt"), 0);
    EXPECT_FALSE(OpenTextRead("missing.txt"));
    EXPECT_EQ(ReadTextLine(), nullptr) << "a reader that is not open ends a caller's loop";
}

TEST_F(TextFileTest, WordsSplitAtBlanksAndTabsUpToAComment) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // A "//" opens a comment only where a word would start: "uno //" loses it, while "x//y z"
    // keeps "x//y" as one word. A line of nothing but blanks and tabs gives no words.
    const Case cases[] = {
        {"  // comentario", {}},
        {"", {}},
        {" \t ", {}},
        {"a b // c", {"a", "b"}},
        {"palabra ", {"palabra "}},  // the line's last character belongs to the word
        {"/ayuda\tuno   dos", {"/ayuda", "uno", "dos"}},
        {"x//y z", {"x//y", "z"}},
        {"uno //", {"uno"}},
        {"c", {"c"}},
    };
    for (const Case& c : cases) {
        // SplitWords takes a writable buffer, so the literal is copied first. The + 1 brings the
        // closing NUL along, which leaves even the empty line with one byte to point at.
        std::vector<char> line(c.line, c.line + std::strlen(c.line) + 1);
        WordList list;
        SplitWords(line.data(), list);
        EXPECT_EQ(list.words, c.words) << '"' << c.line << '"';
        FreeWords(list);
        EXPECT_TRUE(list.words.empty());
    }
}

// The extension is added unless the name already ends in it, compared without regard to case:
// "mapa.PCX" stays, "mapa.bmp" becomes "mapa.bmp.pcx". A null folder counts as no folder.
TEST(FileNameTest, NamesAreBuiltFromTheirParts) {
    EXPECT_STREQ(MakeFileName("DATA\\", "mapa", "pcx"), "DATA\\mapa.pcx");
    EXPECT_STREQ(MakeFileName("DATA\\", "mapa.PCX", "pcx"), "DATA\\mapa.PCX");
    EXPECT_STREQ(MakeFileName("DATA\\", "mapa.bmp", "pcx"), "DATA\\mapa.bmp.pcx");
    EXPECT_STREQ(MakeFileName(nullptr, "mapa", "pcx"), "mapa.pcx");
    EXPECT_EQ(FileNameOfPath("DATA\\CONFIG\\x.ini"), "x.ini");
    // A backslash in first position is not taken as the end of a folder, so the whole string comes
    // back.
    EXPECT_EQ(FileNameOfPath("\\x.ini"), "\\x.ini");
    EXPECT_EQ(FileNameOfPath("x.ini"), "x.ini");
    // Folder and name ask for 10000 characters together; the result must still be a terminated
    // string of fewer than 1000.
    const std::string longName(5000, 'n');
    EXPECT_LT(std::strlen(MakeFileName(longName.c_str(), longName.c_str(), "pcx")), 1000u);
}

TEST_F(TextFileTest, CountedStringsReadBackAsWritten) {
    const std::string longest(254, 'L');
    const std::string tooLong(400, 'T');
    HANDLE out = OpenFile("c.dat", GENERIC_WRITE, true);
    ASSERT_NE(out, nullptr);
    // The 6 bytes are one length byte, four characters and a NUL, so each accented letter has to
    // be a single byte here. A null pointer writes the length byte alone, while "" writes a length
    // and its NUL. The longest text takes 1 + 254 + 1 = 256 bytes, as its stored length, 255, is
    // the most one byte can hold.
    EXPECT_EQ(WriteCountedString(out, "Ñoño"), 6u);
    EXPECT_EQ(WriteCountedString(out, nullptr), 1u);
    EXPECT_EQ(WriteCountedString(out, ""), 2u);
    EXPECT_EQ(WriteCountedString(out, longest.c_str()), 256u);
    EXPECT_EQ(WriteCountedString(out, tooLong.c_str()), 256u) << "cut to 254 characters";
    EXPECT_EQ(WriteCountedString(out, "fin"), 5u);
    CloseFile(out);

    HANDLE in = OpenFile("c.dat", GENERIC_READ, false);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadCountedString(in), std::optional<std::string>("Ñoño"));
    // The null string comes back as nullopt and stays distinct from "". The end of the file gives
    // nullopt too, so a caller cannot tell those two apart by the result.
    EXPECT_EQ(ReadCountedString(in), std::nullopt);
    EXPECT_EQ(ReadCountedString(in), std::optional<std::string>(""));
    EXPECT_EQ(ReadCountedString(in), std::optional<std::string>(longest));
    EXPECT_EQ(ReadCountedString(in), std::optional<std::string>(std::string(254, 'T')));
    // Steps over "fin", the last string written, which is why the next read meets the end of the
    // file.
    EXPECT_TRUE(SkipCountedString(in));
    EXPECT_EQ(ReadCountedString(in), std::nullopt) << "end of the file";
    CloseFile(in);
}

TEST_F(TextFileTest, DamagedCountedStringsAreBoundedByTheirFile) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> text;
    };
    // The explicit sizes keep NULs inside the literals, and "\xFF" stands apart from "abc" because
    // the hex escape would otherwise swallow those letters. With a length of 255 and no NUL, the
    // last byte gives way to the terminator, leaving 254 characters.
    const Case cases[] = {
        {"length past the end", std::string("\xFF" "abc", 4), std::nullopt},
        {"no NUL at the end", std::string("\x04" "abcd", 5), std::optional<std::string>("abcd")},
        {"255 bytes without a NUL", "\xFF" + std::string(255, 'x'), std::optional<std::string>(std::string(254, 'x'))},
        {"NUL inside", std::string("\x04" "a\0cd", 5), std::optional<std::string>("a")},
        {"empty file", "", std::nullopt},
    };
    for (const Case& c : cases) {
        Write("d.dat", c.bytes);
        HANDLE in = OpenFile("d.dat", GENERIC_READ, false);
        ASSERT_NE(in, nullptr) << c.name;
        EXPECT_EQ(ReadCountedString(in), c.text) << c.name;
        CloseFile(in);
    }
}

TEST_F(TextFileTest, ReadFileBytesNeverReturnsAPartialBuffer) {
    Write("b.dat", "0123456789");
    HANDLE in = OpenFile("b.dat", GENERIC_READ, false);
    ASSERT_NE(in, nullptr);
    std::uint8_t four[4];
    // With a buffer passed in, the same pointer comes back on success and the caller keeps
    // ownership of it.
    EXPECT_EQ(ReadFileBytes(in, 4, four), four);
    EXPECT_EQ(std::string(four, four + 4), "0123");
    // A size from a damaged file must not size an allocation.
    EXPECT_EQ(ReadFileBytes(in, 0xFFFFFFF0u, nullptr), nullptr);
    EXPECT_EQ(ReadFileBytes(in, 7, nullptr), nullptr) << "only 6 bytes left";
    // The refused reads must not move the position: it is still 4 after the first four bytes, so
    // the remaining 6 can be read next.
    EXPECT_EQ(TellFile(in), 4u);
    // A null buffer makes the function allocate one, which the caller releases with delete[].
    std::uint8_t* rest = ReadFileBytes(in, 6, nullptr);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(std::string(rest, rest + 6), "456789");
    delete[] rest;
    // The end of the file reads as 0, the same value a stored zero byte would give.
    EXPECT_EQ(ReadFileByte(in), 0) << "end of the file";
    EXPECT_TRUE(RewindFile(in));
    EXPECT_EQ(ReadFileByte(in), '0');
    EXPECT_EQ(GetFileSizeOf(in), 10u);
    EXPECT_FALSE(SkipFileBytes(in, 100));
    CloseFile(in);
    EXPECT_EQ(ReadFileBytes(nullptr, 1, four), nullptr);
    EXPECT_EQ(OpenFile("missing.dat", GENERIC_READ, false), nullptr);
    CloseFile(nullptr);
}

TEST_F(TextFileTest, AFileBeingWrittenReplacesTheOldOneOnlyWhenClosed) {
    Write("Ignore.Dat", "old");
    HANDLE out = OpenFile("Ignore.Dat", GENERIC_WRITE, true);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(WriteFileBytes(out, 3, "new"));
    EXPECT_EQ(Read("Ignore.Dat"), "old") << "never seen half-written";
    CloseFile(out);
    EXPECT_EQ(Read("Ignore.Dat"), "new");

    // A write that fails leaves the old file.
    out = OpenFile("Ignore.Dat", GENERIC_WRITE, true);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(WriteFileBytes(out, 4, "half"));
    // The null data pointer provokes the failure. One failed write spoils the whole file:
    // CloseFile drops the "half" that was already accepted, keeps the old content and leaves no
    // "Ignore.Dat.new" behind.
    EXPECT_FALSE(WriteFileBytes(out, 4, nullptr));
    CloseFile(out);
    EXPECT_EQ(Read("Ignore.Dat"), "new");
    EXPECT_FALSE(std::filesystem::exists(game_->game() / "Ignore.Dat.new"));

    // The text writer goes the same way.
    ASSERT_TRUE(OpenTextWrite("notas.txt"));
    EXPECT_TRUE(WriteTextLine("línea"));
    CloseTextWrite();
    // The í is stored as the single byte 0xED, and the writer adds CR LF by itself.
    EXPECT_EQ(Read("notas.txt"), "l\xEDnea\r\n");
    EXPECT_FALSE(WriteTextLine("sin abrir"));
}

}  // namespace
