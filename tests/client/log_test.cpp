// The client's log files and message boxes.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "client/services/log.h"
#include "client_fixture.h"
#include "platform/backend.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace {

using LogTest = ClientFolderTest;

TEST_F(LogTest, TheNetworkLogStartsAnewOncePerWriterThenAppends) {
    // Whether a writer has already started the file is remembered for the life of the process, so
    // the test needs a process in which neither writer has run.
    EXPECT_IN_FRESH_PROCESS(([this] {
        Write("networkdebug.txt", "from the last run\r\n");
        // The first line of this writer discards the last run's text, and its second one appends.
        NetDebugLog("uno %d", 1);
        NetDebugLog("%s", "dos");
        const char* empty = "";
        NetDebugLog(empty, 0);  // an empty format writes nothing
        DebugLogFlag = 0;
        // A line suppressed by the flag does not count as the writer's first. The restart is left
        // to \"tres\", which wipes \"uno 1\" and \"dos\".
        NetDebugLogIfOn("oculto");
        DebugLogFlag = 1;
        NetDebugLogIfOn("tres");  // this writer's first line starts the file again
        NetDebugLog("cuatro");
        return Read("networkdebug.txt") == "tres\r\ncuatro\r\n";
    })());
}

TEST_F(LogTest, ChatLinesAreAppendedWithCrLfAndLongLinesCut) {
    ChatLog("a %s", "b");
    ChatLog("%s", std::string(3000, 'x').c_str());
    const char* empty = "";
    ChatLog(empty, 0);
    // The text is cut to 1023 characters and the line end is added after the cut, so a long line
    // still ends in CR LF.
    EXPECT_EQ(Read("logchat.txt"), "a b\r\n" + std::string(1023, 'x') + "\r\n");
}

TEST_F(LogTest, AnUnwritableLogLosesItsLinesAndTheGameGoesOn) {
    // A folder in the log's place cannot be opened in any mode.
    std::filesystem::create_directory(game_->game() / "logchat.txt");
    std::filesystem::create_directory(game_->game() / "networkdebug.txt");
    ChatLog("perdida");
    NetDebugLog("perdida");
    ResetLogFile(nullptr);
    LogFileAppend("perdida");
    EXPECT_TRUE(std::filesystem::is_directory(game_->game() / "logchat.txt"));
    // A read-only log: the line is lost too.
    Write("LOGFILE.TXT", "");
    chmod((game_->game() / "LOGFILE.TXT").c_str(), 0444);
    LogFileAppend("perdida");
    EXPECT_EQ(Read("LOGFILE.TXT"), "");
}

TEST_F(LogTest, ResetLogFileFallsBackToTheWorkingFolderForALongFolder) {
    std::filesystem::create_directory(game_->game() / "sub");
    Write("LOGFILE.TXT", "old");
    Write("sub/LOGFILE.TXT", "old");
    const std::string longFolder(250, 'f');
    // The folder name is too long to use, so the path falls back to the bare file name. The old
    // log there is deleted, not emptied, and the next append creates it again.
    ResetLogFile(longFolder.c_str());
    EXPECT_STREQ(LogFilePath, "LOGFILE.TXT");
    EXPECT_FALSE(std::filesystem::exists(game_->game() / "LOGFILE.TXT"));
    LogFileAppend("linea %d", 1);
    EXPECT_EQ(Read("LOGFILE.TXT"), "linea 1\n");

    // The folder is joined as given, with its own trailing backslash, and the file is still found
    // below \"sub\".
    ResetLogFile("sub\\");
    EXPECT_STREQ(LogFilePath, "sub\\LOGFILE.TXT");
    EXPECT_FALSE(std::filesystem::exists(game_->game() / "sub/LOGFILE.TXT"));
}

TEST_F(LogTest, NotesAndTheLocalizedChatLogGoToTheFilesTheTextsName) {
    // Text 756 names the notes file, 757 the chat file and 951 is the announcement of a saved
    // note.
    LoadTexts("[756]notas.txt\r\n[757]charla.txt\r\n[951]#fNota guardada en %s\r\n");
    DebugLogFlag = 1;
    AppendNote("%s: %d", "hola", 5);
    AppendNote("%s", "adiós");
    ChatLogLocalized("[%s] %s", "Ana", "buenas");
    DebugLogFlag = 0;
    // The accented letter is written as the single byte 0xF3.
    EXPECT_EQ(Read("notas.txt"), "hola: 5\r\nadi\xF3s\r\n");
    EXPECT_EQ(Read("charla.txt"), "[Ana] buenas\r\n");
    // The chat line that announces the note: GameWindowsTest.ANoteIsAnnouncedInTheChat.
}

TEST(MessageBoxTest, BoxesAreSystemModalAndCutTheirText) {
    // Boxes recorded before this test are taken out first, so that the count of two below is
    // exact.
    plat::TakeMessageBoxes();
    ShowMessageBox(nullptr, "ERROR", "ABORT!\n\n%s\n", "mensaje");
    ShowInfoBox(nullptr, "Aviso", "%s", std::string(5000, 'm').c_str());
    const auto boxes = plat::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].text, "ABORT!\n\nmensaje\n");
    EXPECT_EQ(boxes[0].type, MB_ICONSTOP | MB_SYSTEMMODAL);
    EXPECT_EQ(boxes[1].type, MB_ICONINFORMATION | MB_SYSTEMMODAL);
    // One place of the buffer goes to the terminating zero, so 5000 letters are cut to the buffer
    // size less one.
    EXPECT_EQ(boxes[1].text.size(), static_cast<std::size_t>(kMessageBoxTextSize - 1));
}

}  // namespace
