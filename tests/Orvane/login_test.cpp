/*
 * Checks the text log, the stream log and the DirectDraw error texts by writing real files in a
 * temporary folder and reading them back. The log's switches, file name and detail level are
 * globals, so the fixture resets them before each test. LogPrintf opens its file at the first
 * message, which is why several tests set up files or switches before they log anything.
 */
#include "Orvane/Login.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "Orvane/String.h"
#include "debug_log.h"
#include "game_folder.h"
#include "pak_writer.h"

namespace {

// The banner opens and closes with this text, so a fresh log begins with a line feed, not with a
// dash.
const std::string kRule = "\n" + std::string(35, '-');

// Each test starts like a new run of the program.
class DebugLog : public ::testing::Test {
protected:
    // The folder member is constructed before SetUp runs, so the reset takes place with the folder
    // already there.
    void SetUp() override {
        FreshDebugLog();
        LogDetail = 0;
    }
    TempGameFolder game;
};

}  // namespace

// The first message of a run truncates the file and writes the banner; line
// feeds stay bare.
TEST_F(DebugLog, FirstMessageStartsTheFile) {
    // The old file has a lower-case name while LogFileName is DEBUG.LOG, so the test also needs
    // names to match regardless of case.
    WriteHostFile("debug.log", "old run\r\n");
    LogPrintf("\nWORLD::WORLD (void) --> %s\n\nend", "object");
    LogPrintf("\nsecond %d", 2);
    const std::string log = ReadHostFile("debug.log");
    EXPECT_EQ(log.find("old run"), std::string::npos);
    EXPECT_EQ(log.rfind(kRule, 0), 0u);                     // starts with the banner
    EXPECT_NE(log.find("\n# nLOG FILE Initialized #" + kRule + "\n"), std::string::npos);
    // LogPrintf adds no line end of its own: "end" is followed directly by the line feed that
    // opens the second message.
    EXPECT_NE(log.find("\nWORLD::WORLD (void) --> object\n\nend\nsecond 2"), std::string::npos);
    EXPECT_EQ(log.find('\r'), std::string::npos);
    EXPECT_EQ(log.find("# nLOG FILE"), log.rfind("# nLOG FILE"));  // one banner
    EXPECT_STREQ(LogFileName, "DEBUG.LOG");
}

TEST_F(DebugLog, Switches) {
    struct Case {
        const char* what;
        int enabled, banner;
        bool fileMade, hasBanner;
    };
    const Case cases[] = {
        {"logging off", 0, 1, false, false},
        {"no banner", 1, 0, true, false},
        {"banner", 1, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("DEBUG.LOG");
        // SetUp runs once for the whole table, so each row has to ask for a new start of the file
        // itself.
        LogSwitches.firstCall = 1;
        LogSwitches.enabled = c.enabled;
        LogSwitches.banner = c.banner;
        LogPrintf("\nmessage");
        EXPECT_EQ(std::filesystem::exists("DEBUG.LOG"), c.fileMade);
        const std::string log = ReadHostFile("DEBUG.LOG");
        EXPECT_EQ(log.find("LOG FILE Initialized") != std::string::npos, c.hasBanner);
        // "\nmessage" is 8 characters. Without this guard an empty log would make size() - 8 wrap
        // around and substr throw.
        if (c.fileMade) {
            EXPECT_EQ(log.substr(log.size() - 8), "\nmessage");
        }
    }
}

// A log that cannot be created turns logging off; the next switch-on retries.
TEST_F(DebugLog, CannotCreate) {
    WriteHostFile("DEBUG.LOG", "kept");
    // The failure comes from the mode bits, so the test needs a user they apply to; root could
    // open the file anyway.
    chmod("DEBUG.LOG", 0444);
    LogDetail = 1;
    LogPrintf("\nlost");
    EXPECT_EQ(LogSwitches.enabled, 0);
    EXPECT_EQ(LogDetail, 0);
    // A failed attempt does not use up the first call, so the retry below starts the file afresh.
    EXPECT_EQ(LogSwitches.firstCall, 1);
    EXPECT_EQ(ReadHostFile("DEBUG.LOG"), "kept");

    chmod("DEBUG.LOG", 0644);
    LogSwitches.enabled = 1;
    LogPrintf("\nback");
    EXPECT_NE(ReadHostFile("DEBUG.LOG").find("\nback"), std::string::npos);
}

// A message longer than the shared buffer is cut, not written past it.
TEST_F(DebugLog, LongMessageIsCut) {
    const std::string big(3000, 'x');
    LogPrintf("\n%s", big.c_str());
    const std::string log = ReadHostFile("DEBUG.LOG");
    // The buffer also holds the line feed and the closing null: 1 + (kLogBufferSize - 2) + 1 fills
    // it exactly.
    EXPECT_NE(log.find("\n" + std::string(kLogBufferSize - 2, 'x')), std::string::npos);
    EXPECT_EQ(log.find(std::string(kLogBufferSize - 1, 'x')), std::string::npos);
}

TEST_F(DebugLog, OtherNameAndStreamLog) {
    SetLogFileName("OTHER.LOG");
    // A null name keeps the one already set.
    SetLogFileName(nullptr);
    LogPrintf("\nto other");
    EXPECT_NE(ReadHostFile("OTHER.LOG").find("\nto other"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("DEBUG.LOG"));

    OpenStreamLog(nullptr);
    CloseStreamLog();
    const std::string stream = ReadHostFile("DEBUG2.LOG");
    const std::string hashes(29, '#');
    EXPECT_EQ(stream.rfind("\n" + hashes + "\nProgram: ZAREZ v1.0 1997/1998", 0), 0u);
    EXPECT_NE(stream.find("\n# nLOG FILE Initialized #\n" + hashes + "\n"), std::string::npos);
    const std::string closing = "\n\n" + hashes + "\n# LOG FILE Closed #\n" + hashes;
    EXPECT_EQ(stream.substr(stream.size() - closing.size()), closing);
    // After the stream log has been opened and closed, LogPrintf is switched off too.
    EXPECT_EQ(LogSwitches.enabled, 0);
}

TEST(DDErrorText, Rows) {
    struct Case {
        // Unsigned, because codes from 0x80000000 up would be a narrowing error in a signed 32-bit
        // field; the cast to HRESULT comes at the call.
        std::uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {0, " No error."},
        {0x80004005u, " Generic failure."},
        {0x8007000Eu, " DirectDraw does not have enough memory to perform the operation."},
        {0x8876017Cu, " DirectDraw does not have enough memory to perform the operation."},
        {0x88760005u, "DDERR_ALREADYINITIALIZED: This object is already initialized."},
        {0x887601C2u, " Access to this surface is being refused because the surface memory is gone. "
                      "The DirectDrawSurface object representing this surface should have Restore called on it."},
        {0x887602BCu, " D3DERR_BADMAJORVERSION"},
        {0x80004002u, " E_NOINTERFACE"},
        {0x88760313u, " The file was not found."},
        {0x12345678u, " Unrecognized error value."},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(DDErrorText(static_cast<HRESULT>(c.code)), c.text) << std::hex << c.code;
}
