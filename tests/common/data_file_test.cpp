/*
 * Checks OpenDataFile and the block calls on real files, each test in a LoginTestFolder of its own
 * that must exist before any name is opened, since the names are relative to it. Handles sit in a
 * DataFilePtr, which closes them at the end of its scope. Tables of cases cover opening modes and
 * names; the later tests follow the file position through reads, a seek to the end and null
 * handles.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "common/DataFile.h"
#include "login_testdir.h"

TEST(DataFileOpen, ModesFollowAccessAndCreate) {
    LoginTestFolder dir;
    dir.Write("old.bin", "0123456789");
    struct Case {
        const char* name;
        DataAccess access;
        bool create;
        bool opens;
        // Compared only when the open succeeds, so the 0 in the failing rows is never checked.
        std::uint64_t sizeAfter;
    } cases[] = {
        {"old.bin", DataAccess::Read, false, true, 10},
        {"missing.bin", DataAccess::Read, false, false, 0},
        {"missing.bin", DataAccess::Write, false, false, 0},
        {"old.bin", DataAccess::Write, false, true, 10},  // existing file kept
        {"new.bin", DataAccess::Write, true, true, 0},
        {"old.bin", DataAccess::Write, true, true, 0},  // created anew
    };
    // The rows share one folder and their order matters: the last one empties old.bin, so it must
    // follow the rows that expect its 10 bytes.
    for (const Case& c : cases) {
        DataFilePtr f(OpenDataFile(c.name, c.access, c.create));
        EXPECT_EQ(f != nullptr, c.opens) << c.name;
        if (f) {
            EXPECT_EQ(DataFileSize(f.get()), c.sizeAfter) << c.name;
        }
    }
}

TEST(DataFileOpen, CreateReplacesReadOnlyFile) {
    LoginTestFolder dir;
    dir.Write("ro.bin", "locked");
    // Mode 0444 denies writing even to the owner, so for an ordinary user the open below succeeds
    // only by replacing the file.
    chmod("ro.bin", 0444);
    DataFilePtr f(OpenDataFile("ro.bin", DataAccess::Write, true));
    ASSERT_TRUE(f);
    EXPECT_TRUE(WriteDataBlock(f.get(), 3, "new"));
}

TEST(DataFileOpen, NamesAreCaseBlindAndStayInsideTheFolder) {
    LoginTestFolder dir;
    dir.Write("Data/x.dat", "x");
    struct Case {
        const char* name;
        bool opens;
    } cases[] = {
        {"Data\\x.dat", true}, {"DATA/X.DAT", true},     {".\\data\\x.dat", true}, {"", false},
        {"..\\x.dat", false},  {"Data\\..\\..\\x", false}, {"C:\\x.dat", false},   {"Data", false},
    };
    // Data\..\..\x goes down one folder and up two, ending above the root, and is refused; a bare
    // Data names a folder, not a file.
    for (const Case& c : cases) EXPECT_EQ(DataFilePtr(OpenDataFile(c.name, DataAccess::Read, false)) != nullptr, c.opens) << c.name;
    // A new file goes into the folder as it is spelled on disk.
    ASSERT_TRUE(DataFilePtr(OpenDataFile("DATA\\new.dat", DataAccess::Write, true)));
    EXPECT_TRUE(dir.Exists("Data/new.dat"));
}

TEST(DataFileBlocks, ReadsExactlyOrNothing) {
    LoginTestFolder dir;
    dir.Write("f.bin", "abcdef");
    DataFilePtr f(OpenDataFile("f.bin", DataAccess::Read, false));
    ASSERT_TRUE(f);
    std::uint8_t buf[4];
    ASSERT_EQ(ReadDataBlock(f.get(), 4, buf), buf);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "abcd");
    // Two bytes remain: asking for three fails, with or without a buffer, and
    // an absurd count is refused without allocating.
    EXPECT_EQ(ReadDataBlock(f.get(), 3, nullptr), nullptr);
    // 2^40 bytes is one tebibyte. Neither failed read moves the position: it stays at 4, so the
    // next byte read is 'e'.
    EXPECT_EQ(ReadDataBlock(f.get(), std::size_t(1) << 40, nullptr), nullptr);
    // Given no buffer, the call returns a block of its own, which the caller must release with
    // std::free.
    std::uint8_t* own = ReadDataBlock(f.get(), 1, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own[0], 'e');
    std::free(own);
    EXPECT_EQ(ReadDataByte(f.get()), 'f');
    EXPECT_EQ(ReadDataByte(f.get()), 0);  // end of file
}

TEST(DataFileBlocks, AppendAtEnd) {
    LoginTestFolder dir;
    dir.Write("log.bin", "head");
    {
        // The inner scope closes the handle before the file is read back, so no written byte is
        // still waiting in a buffer.
        DataFilePtr f(OpenDataFile("log.bin", DataAccess::Write, false));
        ASSERT_TRUE(f && SeekDataFileEnd(f.get()));
        EXPECT_TRUE(WriteDataBlock(f.get(), 4, "tail"));
    }
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(dir.Read("log.bin", got));
    EXPECT_EQ(got, LoginBytes("headtail"));
}

TEST(DataFileBlocks, NullHandleIsHarmless) {
    EXPECT_EQ(DataFileSize(nullptr), 0u);
    EXPECT_FALSE(SeekDataFileEnd(nullptr));
    EXPECT_EQ(ReadDataBlock(nullptr, 1, nullptr), nullptr);
    EXPECT_FALSE(WriteDataBlock(nullptr, 1, "x"));
    EXPECT_EQ(ReadDataByte(nullptr), 0);
    CloseDataFile(nullptr);
}
