/*
 * Tests the pieces an update is built from: block and file checksums, the checks on names sent by
 * a server, the resume file and the Quopak container. Most tests run a table of cases through one
 * function, with refused input beside accepted input. The tests that touch the disk work in a
 * LoginTestFolder.
 */
#include <gtest/gtest.h>

#include <string>

#include "WQBLibrary/Quopak.h"
#include "WQBLibrary/UpdateFiles.h"
#include "common/ByteReader.h"
#include "login_testdir.h"
#include "platform/byteorder.h"

// The bytes are taken as little-endian 32-bit words that are XORed and added in turn, a short last
// word being filled with zeros. For "abcdefgh", 0x64636261 + 0x68676665 gives 0xCCCAC8C6.
TEST(UpdateChecksum, Vectors) {
    struct Case {
        std::string bytes;
        std::uint32_t sum;
    } cases[] = {
        {"", 0},
        {"abc", 0x00636261},
        {"abcdefgh", 0xCCCAC8C6},
        {"abcdefghi", 0xCCCAC8C6 ^ 0x69},  // third word: XOR again
        {std::string("\xff\xff\xff\xff\x01\x00\x00\x00", 8), 0x00000000},  // addition wraps
    };
    for (const Case& c : cases) {
        auto* p = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(BlockChecksum(p, c.bytes.size()), c.sum) << c.bytes;
        // Fed one byte at a time, the result is the same.
        FileChecksum pieces;
        // Splits every word over several calls, so FileChecksum has to carry the unfinished word,
        // and whether XOR or addition is next, from one add to the next.
        for (std::size_t i = 0; i < c.bytes.size(); ++i) pieces.add(p + i, 1);
        EXPECT_EQ(pieces.value(), c.sum) << c.bytes;
    }
}

TEST(UpdateChecksum, FilesIncludingEmptyAndLarge) {
    LoginTestFolder dir;
    dir.Write("empty.dat", "");
    dir.Write("abc.dat", "abc");
    // 200001 is one more than a multiple of four, so the file ends in a partial word.
    std::string big(200001, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    dir.Write("big.dat", big);
    struct Case {
        const char* name;
        bool ok;
        std::uint64_t size;
        std::uint32_t sum;
    } cases[] = {
        {"empty.dat", true, 0, 0},
        {"ABC.DAT", true, 3, 0x00636261},  // names are case-blind
        {"big.dat", true, big.size(), BlockChecksum(reinterpret_cast<const std::uint8_t*>(big.data()), big.size())},
        {"missing.dat", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Preset to 99 so that the zeros expected for the empty file must really have been
        // written.
        std::uint64_t size = 99;
        std::uint32_t sum = 99;
        ASSERT_EQ(ComputeFileChecksum(c.name, size, sum), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(size, c.size) << c.name;
        EXPECT_EQ(sum, c.sum) << c.name;
    }
}

// Accepted names come back with backslashes. Two dots are refused only as a whole path part, so
// a..b.dat passes, while Data/../x is refused even though it would stay inside the folder.
TEST(UpdateNames, ServerNamesStayInsideTheGameFolder) {
    struct Case {
        const char* name;
        const char* out;  // null = refused
    } cases[] = {
        {"Data\\X.dat", "Data\\X.dat"},
        {"Data/Sub/X.dat", "Data\\Sub\\X.dat"},
        {".\\Vornhal.exe", ".\\Vornhal.exe"},
        {"a..b.dat", "a..b.dat"},
        {"", nullptr},
        {"\\Windows\\x.dll", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\x.dll", nullptr},
        {"c:x.dll", nullptr},
        {"..\\x.dll", nullptr},
        {"Data\\..\\..\\x.dll", nullptr},
        {"Data/../x", nullptr},
        {"bad\x01name", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(CheckUpdateName(c.name, out), c.out != nullptr) << c.name;
        if (c.out) {
            EXPECT_EQ(out, c.out) << c.name;
        }
    }
}

// a is the listed size and d the unpacked one. Equal sizes mark a plain file that happens to end
// in .qpk, so it keeps its name. A bare ".qpk" stays too, since dropping the extension would leave
// no name.
TEST(UpdateNames, LocalNameDropsContainerExtensionOnlyWhenSizesDiffer) {
    struct Case {
        const char* listed;
        std::uint32_t a, d;
        const char* local;
    } cases[] = {
        {"Data\\X.dat.qpk", 100, 400, "Data\\X.dat"},
        {"Data\\X.dat.QPK", 100, 400, "Data\\X.dat"},
        {"Data\\X.dat.qpk", 400, 400, "Data\\X.dat.qpk"},
        {"Data\\X.dat", 100, 400, "Data\\X.dat"},
        {".qpk", 1, 2, ".qpk"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalNameOf(c.listed, c.a, c.d), c.local) << c.listed;
}

// The header must come back unchanged, and held must count only the 10 data bytes after it.
TEST(ResumeFile, RoundTripAndCorruptFilesAreRefused) {
    LoginTestFolder dir;
    ResumeHeader h{100, 2, 3, 400, "Data\\X.dat.qpk"};
    ASSERT_TRUE(CreateResumeFile(h));
    ASSERT_TRUE(AppendResumeData(reinterpret_cast<const std::uint8_t*>("0123456789"), 10));
    ResumeHeader got;
    std::uint64_t held = 0;
    ASSERT_TRUE(ReadResumeFile(got, held));
    EXPECT_EQ(got.a, 100u);
    EXPECT_EQ(got.b, 2u);
    EXPECT_EQ(got.c, 3u);
    EXPECT_EQ(got.d, 400u);
    EXPECT_EQ(got.name, "Data\\X.dat.qpk");
    EXPECT_EQ(held, 10u);

    // Builds a resume file by hand: four 32-bit values, the name, its optional NUL, then filler
    // data. Only the first value, the file's size, varies; header(4, "X.dat", true, 5) therefore
    // holds one byte more than the file can have.
    auto header = [](std::uint32_t a, const std::string& name, bool nul, std::size_t data) {
        ByteWriter w;
        w.u32(a);
        w.u32(0);
        w.u32(0);
        w.u32(0);
        w.bytes(name.data(), name.size());
        if (nul) w.u8(0);
        for (std::size_t i = 0; i < data; ++i) w.u8('z');
        return w.data();
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } corrupt[] = {
        {"empty", {}},
        {"short values", {1, 2, 3}},
        {"name without its NUL", header(10, "X.dat", false, 0)},
        {"empty name", header(10, "", true, 0)},
        {"more data than the file's size", header(4, "X.dat", true, 5)},
        {"endless name", header(10, std::string(5000, 'n'), true, 0)},
    };
    for (const Case& c : corrupt) {
        dir.Write(kResumeFileName, c.bytes);
        EXPECT_FALSE(ReadResumeFile(got, held)) << c.what;
    }
    // After deletion the read must fail as well, so a missing resume file is treated like a
    // corrupt one.
    DeleteResumeFile();
    EXPECT_FALSE(dir.Exists(kResumeFileName));
    EXPECT_FALSE(ReadResumeFile(got, held));
}

// An empty file still gives a recognisable container that keeps the stored name.
TEST(Quopak, RoundTripIncludingEmptyFile) {
    for (std::string text : {std::string("hello hello hello hello"), std::string()}) {
        std::vector<std::uint8_t> c = BuildQuopak("X.dat", text.data(), text.size());
        ASSERT_TRUE(IsQuopak(c.data(), c.size()));
        QuopakFile f;
        ASSERT_TRUE(UnpackQuopak(c.data(), c.size(), f)) << text.size();
        EXPECT_EQ(f.storedName, "X.dat");
        EXPECT_EQ(std::string(f.data.begin(), f.data.end()), text);
    }
}

TEST(Quopak, MalformedContainersAreRefused) {
    std::string text(1000, 'k');
    const std::vector<std::uint8_t> good = BuildQuopak("X.dat", text.data(), text.size());
    // Overwrites one 32-bit value in a copy of the good container. The unpacked size is at offset
    // 4 and the packed size at 8; the name starts at 12, after the header.
    auto with = [&](std::size_t at, std::uint32_t v) {
        std::vector<std::uint8_t> c = good;
        plat::StoreU32(c.data() + at, v);
        return c;
    };
    std::vector<std::uint8_t> noNul(good.begin(), good.begin() + 14);  // header and "X." only
    // Drops the last byte while the header still states the full packed size.
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> badMagic = good;
    badMagic[0] = '2';
    std::vector<std::uint8_t> corruptStream = good;
    corruptStream[good.size() - 6] ^= 0xFF;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"magic only", {'1', '0', 'P', 'Q'}},
        {"bad magic", badMagic},
        {"name runs off the end", noNul},
        {"stream shorter than its size", truncated},
        {"unpacked size too large", with(4, 1001)},
        {"unpacked size too small", with(4, 999)},
        {"unpacked size absurd", with(4, 0xFFFFFFFF)},
        {"packed size beyond the data", with(8, 0x7FFFFFFF)},
        {"corrupt stream", corruptStream},
    };
    for (const Case& c : cases) {
        QuopakFile f;
        EXPECT_FALSE(UnpackQuopak(c.bytes.data(), c.bytes.size(), f)) << c.what;
    }
}
