// The launcher's logic on the headless dialog layer: update notifications are
// handed to its procedure directly, commands to the update library are recorded
// and program starts are recorded by the shell layer.
#include "Tidewell/Launcher.h"

#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/LoginTypes.h"
#include "ZRN2Library/ZRN2.h"
#include "game_folder.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One recorded call to the update library. The two texts are filled in only for the connect
// command; for the others they stay empty and only the number and the raw third argument are kept.
struct Command {
    UINT id;
    std::string a1, a2;
    DWORD_PTR a3;
};
std::vector<Command> commands;

// Takes the place of LoginCommand behind the LauncherLoginCommand pointer, so no test here opens a
// connection. The connect command's first two arguments are read as C strings and copied at once,
// so the record does not depend on the launcher's buffers. Other commands' arguments are not read
// as pointers, because nothing here says that they are texts.
DWORD recordCommand(UINT id, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3) {
    Command c{id, {}, {}, a3};
    if (id == LOGINCMD_CONNECTFORUPDATE) {
        c.a1 = reinterpret_cast<const char*>(a1);
        c.a2 = reinterpret_cast<const char*>(a2);
    }
    commands.push_back(c);
    return 0;
}

// Makes a malloc copy, terminating zero included, to be passed as the data of a notification. The
// tests do not free it: it is handed over with the event, so a literal or a local buffer must not
// be passed in its place.
char* heapText(const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

// The buffer holds 511 characters and the terminating zero, and a longer text would come back cut.
// Checks on the end of a text, such as the welcome text's, therefore also need it to fit.
std::string controlText(HWND dialog, int id) {
    char text[512];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        commands.clear();
        plat::RecordShellStarts(true);
        // The returned lists are thrown away on purpose: what an earlier test left recorded must
        // not count in this one.
        plat::TakeShellStarts();
        plat::TakeMessageBoxes();
        LauncherLoginCommand = recordCommand;
    }
    void TearDown() override {
        // The dialogs go first, while starts are still recorded and commands still go to the
        // recorder; only then are the real ways put back. The last step drops a leftover WM_QUIT,
        // which the next test's quitPosted() would otherwise take for its own.
        DestroyLauncherDialogs();
        plat::RecordShellStarts(false);
        LauncherLoginCommand = LoginCommand;
        quitPosted();
    }
    // Starts the launcher's dialogs in the game folder as it stands.
    void Open() {
        // The files a test needs must be written before this call, since the account flag decides
        // which dialog shows. A failed ASSERT here leaves only this helper, and the calling test
        // goes on.
        ASSERT_TRUE(CreateLauncherDialogs(nullptr));
        CheckAccountDone();
    }
    HWND main() const { return Launcher.mainDialog; }
    std::string Text(int id) const { return controlText(main(), id); }
    bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(main(), id)); }
    // The click is sent, not posted, so the button's handler has finished when this returns and
    // the test can check its effects on the next line.
    void Press(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }
    void Press(int id) { Press(main(), id); }
    // Calls the launcher's procedure directly instead of going through the library and its queue,
    // so the order of events is exactly the order of the calls in a test. The result is passed on
    // because the tests check it: 1 for the notices that end a session, 0 for a chat line or an
    // unknown number.
    DWORD Event(UINT message, WPARAM d1 = 0, DWORD_PTR d2 = 0) { return UpdateEventProc(main(), message, d1, d2, 0); }
    void Status(const char* text) { Event(UPDATEMSG_STATUS, reinterpret_cast<WPARAM>(heapText(text))); }
    // Gives the command numbers in the order they were sent and empties the record, so each check
    // sees only what came since the last one. The arguments are lost with it; a test that needs
    // them reads the record first.
    std::vector<UINT> TakeCommands() {
        std::vector<UINT> ids;
        for (const Command& c : commands) ids.push_back(c.id);
        commands.clear();
        return ids;
    }
    // True when the launcher asked to end; the queue is emptied.
    static bool quitPosted() {
        bool quit = false;
        MSG msg;
        // A null window takes in the messages of all this thread's windows. They are removed
        // without being dispatched, so a posted message has no further effect. The loop goes on
        // after WM_QUIT to leave the queue empty, so a second call is true only if the launcher
        // asked to end again.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_QUIT) quit = true;
        return quit;
    }
    // Checks the state number together with what the player sees of it. Quit is the part that
    // differs: it is disabled while an update runs and enabled again with Connect and Play.
    void ExpectButton(DWORD state, const char* text, bool mainEnabled, bool quitEnabled) {
        EXPECT_EQ(Launcher.buttonState, state);
        EXPECT_EQ(Text(IDC_MAIN_BUTTON), text);
        EXPECT_EQ(Enabled(IDC_MAIN_BUTTON), mainEnabled);
        EXPECT_EQ(Enabled(IDC_QUIT), quitEnabled);
    }

    // As a member it is made before SetUp and removed after TearDown, so the dialogs are gone
    // before their folder is.
    TempGameFolder folder;
};

TEST_F(LauncherTest, FinishedUpdateLeadsToPlayWhichStartsTheClient) {
    folder.Write("Vornhal.ini", "[UpdatesServer]\nIP=updates.example\nclientport=4100\n");
    // Five bytes: the four letters and the terminating zero, the same content the launcher is
    // expected to write itself when the player says he has an account.
    folder.Write("accdone.flg", std::string("flag", 5));
    folder.Write("Brenmoorclient.exe", "#!/bin/sh\n");
    Open();
    ExpectButton(BUTTON_CONNECT, "Conectar", true, true);
    EXPECT_EQ(Text(IDC_STATUS), "Seleccione opción...");

    Press(IDC_MAIN_BUTTON);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, LOGINCMD_CONNECTFORUPDATE);
    EXPECT_EQ(commands[0].a1, "<Tidewell>");
    EXPECT_EQ(commands[0].a2, "updates.example");
    // This is the local port, from clientport, not the port of the server.
    EXPECT_EQ(commands[0].a3, 4100u);
    commands.clear();
    EXPECT_EQ(Text(IDC_STATUS), "Conectando con servidor de actualizaciones...");
    ExpectButton(BUTTON_CANCEL, "Cancelar", true, false);

    EXPECT_EQ(Event(LOGINMSG_CONNECTED, 7), 1u);
    EXPECT_EQ(TakeCommands(), std::vector<UINT>{LOGINCMD_CHECKUPDATES});
    Status("Recibiendo fichero <DATA.PAK>");
    EXPECT_EQ(Text(IDC_STATUS), "Recibiendo fichero <DATA.PAK>");
    // The first number is the whole session's count, the second the current file's. 2048 / 1024
    // gives 2.00 KBytes, while 1000 is below 1024 and stays in plain bytes.
    Event(UPDATEMSG_BYTECOUNTS, 2048, 1000);
    EXPECT_EQ(Text(IDC_TOTAL_BYTES), "(2.00KBytes)");
    EXPECT_EQ(Text(IDC_FILE_BYTES), "(1000Bytes)");

    // The finished notice only makes the launcher ask for the disconnection. The button stays at
    // Cancel until the session has really ended, and the disconnected event then turns it into
    // Play.
    EXPECT_EQ(Event(UPDATEMSG_FINISHED), 1u);
    EXPECT_EQ(TakeCommands(), std::vector<UINT>{LOGINCMD_DISCONNECT});
    ExpectButton(BUTTON_CANCEL, "Cancelar", true, false);
    Event(LOGINMSG_DISCONNECTED);
    ExpectButton(BUTTON_PLAY, "Jugar", true, true);
    EXPECT_EQ(Text(IDC_TOTAL_BYTES), "");
    EXPECT_EQ(Text(IDC_FILE_BYTES), "");
    EXPECT_EQ(Text(IDC_STATUS), "Recibiendo fichero <DATA.PAK>") << "a stopped session keeps its last status";
    EXPECT_FALSE(quitPosted());

    Press(IDC_MAIN_BUTTON);
    const std::vector<plat::ShellStart> starts = plat::TakeShellStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].file, "Brenmoorclient.exe");
    EXPECT_EQ(starts[0].parameters, LaunchToken);
    EXPECT_TRUE(quitPosted());
    // Play concerns the shell alone; by now the session is over and the library gets no further
    // command.
    EXPECT_TRUE(commands.empty());
}

// Sessions that end without a finished update give the Connect button back,
// with the status the way they ended.
TEST_F(LauncherTest, SessionsThatEndWithoutAnUpdateGoBackToConnect) {
    folder.Write("accdone.flg", "flag");
    Open();
    // A message of 0 stands for a session that ends with no notice before it. The data is the
    // rejection code, used only by the rejected rows.
    struct Case { UINT message; WPARAM data; const char* status; };
    // The stopped and failed rows expect the connecting text because no status text is sent in
    // them and the notice itself writes none. Codes 4, 5 and 6 have texts of their own; 3 and
    // 0xFFFFFFFF show that other codes share the general one.
    const Case cases[] = {
        {0, 0, "Perdida la conexión!"},  // no final notice at all
        {UPDATEMSG_STOPPED, 0, "Conectando con servidor de actualizaciones..."},
        {LOGINMSG_CONNECTIONFAILED, 0, "Conectando con servidor de actualizaciones..."},
        {LOGINMSG_LOGINREJECTED, 4, "Problemas actualizando los ficheros."},
        {LOGINMSG_LOGINREJECTED, 5, "Servidor cerrado, pruebe mas tarde."},
        {LOGINMSG_LOGINREJECTED, 6, "Servidor completo, pruebe mas tarde."},
        {LOGINMSG_LOGINREJECTED, 3, "Problemas estableciendo conexión, pruebe mas tarde."},
        {LOGINMSG_LOGINREJECTED, 0xFFFFFFFFu, "Problemas estableciendo conexión, pruebe mas tarde."},
    };
    for (const Case& c : cases) {
        Press(IDC_MAIN_BUTTON);
        ASSERT_EQ(Launcher.buttonState, BUTTON_CANCEL);
        commands.clear();
        if (c.message) {
            EXPECT_EQ(Event(c.message, c.data), 1u);
            EXPECT_EQ(TakeCommands(), std::vector<UINT>{LOGINCMD_DISCONNECT}) << c.message;
        }
        // Only this event gives the button back; the notice before it has just asked for the
        // disconnection.
        Event(LOGINMSG_DISCONNECTED);
        EXPECT_EQ(Text(IDC_STATUS), c.status) << c.message << " " << c.data;
        ExpectButton(BUTTON_CONNECT, "Conectar", true, true);
        Press(IDC_MAIN_BUTTON);  // Play is never offered: Connect again
        EXPECT_EQ(TakeCommands(), std::vector<UINT>{LOGINCMD_CONNECTFORUPDATE});
        // Ends the second session of the row, which was opened only to prove that the button
        // connects. Without it the next row's first press would be a Cancel.
        Event(LOGINMSG_DISCONNECTED);
    }
    EXPECT_TRUE(plat::TakeShellStarts().empty());
    EXPECT_FALSE(quitPosted());
}

// The library tells why a session stopped in a status text (or the failure
// code) before or with its notice; a status text that arrives later, such as
// the "Fichero recibido." of a download refused by its header, leaves it.
TEST_F(LauncherTest, StoppedSessionKeepsItsStatus) {
    folder.Write("accdone.flg", "flag");
    Open();
    // One session in order: the text shown before the notice, the notice with its code, the text
    // that comes late, and the status that must remain.
    struct Case { const char* before; UINT message; WPARAM data; const char* after; const char* status; };
    const Case cases[] = {
        {"Error en el proceso de actualización...", UPDATEMSG_STOPPED, 0, "Fichero recibido.",
         "Error en el proceso de actualización..."},
        {"Proceso de actualización interrumpido...", UPDATEMSG_STOPPED, 0, "Fichero recibido.",
         "Proceso de actualización interrumpido..."},
        {"Imposible conectar con servidor de actualizaciones", LOGINMSG_CONNECTIONFAILED, 0, "Fichero recibido.",
         "Imposible conectar con servidor de actualizaciones"},
        {"Fichero recibido.", LOGINMSG_LOGINREJECTED, 4, "Fichero recibido.", "Problemas actualizando los ficheros."},
        {"No es necesaria actualización.", UPDATEMSG_FINISHED, 0, "Fichero recibido.",
         "No es necesaria actualización."},
        // The special update's own announcement follows its notice.
        {"Fichero recibido.", UPDATEMSG_SPECIALUPDATE, 0, "Arrancando actualización especial...",
         "Arrancando actualización especial..."},
    };
    // The late text is ignored after each notice but the special update's, where it replaces the
    // status. The rejected row shows a third way: the code's own text takes the place of the one
    // before the notice, and the late text does not undo it.
    for (const Case& c : cases) {
        Press(IDC_MAIN_BUTTON);  // Connect: a new session shows its texts again
        ASSERT_EQ(Launcher.buttonState, BUTTON_CANCEL);
        Status(c.before);
        EXPECT_EQ(Text(IDC_STATUS), c.before);
        Event(c.message, c.data);
        Status(c.after);
        EXPECT_EQ(Text(IDC_STATUS), c.status) << c.message;
        // The status is checked again after this event, because a session that ended with a notice
        // must not get the text for a lost connection on top of its reason.
        Event(LOGINMSG_DISCONNECTED);
        EXPECT_EQ(Text(IDC_STATUS), c.status) << c.message;
        SetMainButtonState(BUTTON_CONNECT);  // also after a finished update
    }
}

TEST_F(LauncherTest, CancelAbortsOnlyAnUnfinishedUpdate) {
    folder.Write("accdone.flg", "flag");
    Open();
    Press(IDC_MAIN_BUTTON);
    commands.clear();
    Press(IDC_MAIN_BUTTON);  // Cancel
    EXPECT_EQ(TakeCommands(), std::vector<UINT>{LOGINCMD_ABORTUPDATE});
    EXPECT_FALSE(Enabled(IDC_MAIN_BUTTON));
    EXPECT_TRUE(Enabled(IDC_QUIT)) << "the player can leave while the abort runs";
    Press(IDC_MAIN_BUTTON);
    EXPECT_TRUE(commands.empty()) << "a disabled button sends nothing";
    // The abort is only a request. The session still ends in the usual two steps, the notice and
    // then the disconnection, and only then is the button enabled again.
    Event(UPDATEMSG_STOPPED);
    Event(LOGINMSG_DISCONNECTED);
    ExpectButton(BUTTON_CONNECT, "Conectar", true, true);

    // Finished, but Cancel pressed before the session ended: back to Connect, no abort.
    Press(IDC_MAIN_BUTTON);
    // The notice sends a disconnect command of its own. It is cleared before the press, so that
    // the empty record afterwards speaks for Cancel alone.
    Event(UPDATEMSG_FINISHED);
    commands.clear();
    Press(IDC_MAIN_BUTTON);
    EXPECT_TRUE(commands.empty());
    ExpectButton(BUTTON_CONNECT, "Conectar", true, true);
}

TEST_F(LauncherTest, PlayNeedsTheFinishedFlagAndReportsAFailedStart) {
    folder.Write("accdone.flg", "flag");
    Open();
    // Play offered without the flag (it was cleared): back to Connect, nothing starts.
    SetMainButtonState(BUTTON_PLAY);
    // Setting the button's state does not mark an update as finished; only the finished notice
    // does. The press finds no such mark, so it falls back to Connect.
    Press(IDC_MAIN_BUTTON);
    ExpectButton(BUTTON_CONNECT, "Conectar", true, true);
    EXPECT_TRUE(plat::TakeShellStarts().empty());

    // The client program is missing: the player is told and can try again.
    Press(IDC_MAIN_BUTTON);
    Event(UPDATEMSG_FINISHED);
    Event(LOGINMSG_DISCONNECTED);
    ASSERT_EQ(Launcher.buttonState, BUTTON_PLAY);
    // The client's file does not exist yet, so the start fails even though starts are only
    // recorded, and it leaves no record: the later count of 1 is the second try alone.
    Press(IDC_MAIN_BUTTON);
    EXPECT_FALSE(quitPosted());
    const std::vector<plat::MessageBoxRecord> boxes = plat::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No se ha podido arrancar\nBrenmoorclient.exe");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONSTOP);
    folder.Write("Brenmoorclient.exe", "#!/bin/sh\n");
    // No new session was run since the failed start, so the finished mark must have outlived it
    // for this press to start the client.
    Press(IDC_MAIN_BUTTON);
    EXPECT_EQ(plat::TakeShellStarts().size(), 1u);
    EXPECT_TRUE(quitPosted());
}

TEST_F(LauncherTest, NewLauncherIsStartedInSelfInstallModeWhenTheSessionEnds) {
    folder.Write("accdone.flg", "flag");
    // The file has to exist, or the start would fail as it does for a missing client.
    folder.Write("_updmod.exe", "#!/bin/sh\n");
    Open();
    Press(IDC_MAIN_BUTTON);
    commands.clear();
    EXPECT_EQ(Event(UPDATEMSG_SPECIALUPDATE), 1u);
    EXPECT_EQ(TakeCommands(), std::vector<UINT>{LOGINCMD_DISCONNECT});
    // Nothing may start yet: the new launcher is run only after the disconnected event, when the
    // session with the server is over.
    EXPECT_TRUE(plat::TakeShellStarts().empty());
    Event(LOGINMSG_DISCONNECTED);
    const std::vector<plat::ShellStart> starts = plat::TakeShellStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].file, "_updmod.exe");
    // This is the word IsSelfInstallCommand accepts, so the started copy installs itself instead
    // of opening the dialogs.
    EXPECT_EQ(starts[0].parameters, "UPDATE");
    EXPECT_TRUE(quitPosted());
}

TEST_F(LauncherTest, OtherNotificationsAndLeaving) {
    folder.Write("accdone.flg", "flag");
    Open();
    // A chat line goes to the library's console as data (a format in it stays text).
    EXPECT_EQ(Event(LOGINMSG_ROOMCHAT, 99, reinterpret_cast<DWORD_PTR>(heapText("%s%n%s hola"))), 0u);
    EXPECT_EQ(Event(NETMSG_CONSOLEOUTPUT), 1u);
    EXPECT_EQ(Event(LOGINMSG_SYSTEMTEXT + 1000), 0u) << "unknown numbers end the walk";
    EXPECT_EQ(Event(WM_TIMER), 0u);
    EXPECT_EQ(Text(IDC_STATUS), "Seleccione opción...");

    // Closing the window ends the launcher even while an update runs.
    Press(IDC_MAIN_BUTTON);
    ASSERT_FALSE(Enabled(IDC_QUIT));
    // WM_CLOSE does not pass through the Quit button, so it works although that button is disabled
    // at this moment.
    SendMessageA(main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(quitPosted());
    // Enables Quit again; a press on the disabled button would do nothing and the next check would
    // fail.
    SetMainButtonState(BUTTON_CONNECT);
    Press(IDC_QUIT);
    EXPECT_TRUE(quitPosted());
    SetMainButtonState(7);
    EXPECT_EQ(Launcher.buttonState, BUTTON_CONNECT) << "an unknown state changes nothing";
}

// The unit is chosen from the exact count and the number is rounded afterwards. 1048575 is one
// byte short of a megabyte, so it stays in KBytes, and 1048575 / 1024 = 1023.999 is shown as
// 1024.00. Plain bytes have no decimals.
TEST_F(LauncherTest, ByteCounts) {
    struct Case { std::uint64_t bytes; const char* text; };
    const Case cases[] = {
        {0, "(0Bytes)"},
        {1023, "(1023Bytes)"},
        {1024, "(1.00KBytes)"},
        {1536, "(1.50KBytes)"},
        {1048575, "(1024.00KBytes)"},
        {1048576, "(1.00MBytes)"},
        {5u * 1048576 + 1048576 / 4, "(5.25MBytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatByteCount(c.bytes), c.text) << c.bytes;
}

// The bars as the player sees them: black for the part done, white for the rest.
TEST_F(LauncherTest, ProgressBarsAreClampedAndRepaintedByTheTimer) {
    folder.Write("accdone.flg", "flag");
    Open();
    // Reads one row of pixels at half the bar's height, leaving out two columns on the left and
    // three on the right for its edge. A bar 105 pixels wide is read from x = 2 to 101, which is
    // 100 pixels, or w - 5. The sum of black and white also catches a bar painted in some other
    // colour.
    auto blackShare = [&](int id) {
        HWND bar = GetDlgItem(main(), id);
        RECT r;
        GetWindowRect(bar, &r);
        const int w = r.right - r.left, y = (r.bottom - r.top) / 2;
        HDC dc = GetDC(bar);
        int black = 0, white = 0;
        for (int x = 2; x < w - 3; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            black += c == RGB(0, 0, 0);
            white += c == RGB(255, 255, 255);
        }
        ReleaseDC(bar, dc);
        EXPECT_EQ(black + white, w - 5) << "every pixel of the bar is black or white";
        return static_cast<double>(black) / (w - 5);
    };
    // Progress comes in thousandths, the total first and the file second: 500 and 250 must paint
    // half and a quarter of the bars.
    struct Case { WPARAM total; DWORD_PTR file; double totalShare, fileShare; };
    const Case cases[] = {
        {0, 0, 0.0, 0.0},
        {500, 250, 0.5, 0.25},
        {1000, 1000, 1.0, 1.0},
        {5000, 0xFFFFFFFFu, 1.0, 1.0},  // beyond the whole: a full bar, not an overrun
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Event(UPDATEMSG_PROGRESS, c.total, c.file), 1u);
        // The tolerance allows for the black part ending on a whole pixel, so the share is rarely
        // the exact fraction.
        EXPECT_NEAR(blackShare(IDC_TOTAL_BAR), c.totalShare, 0.02) << c.total;
        EXPECT_NEAR(blackShare(IDC_FILE_BAR), c.fileShare, 0.02) << c.file;
    }
    // A status text while the progress is 0 leaves both bars white; whatever
    // covers a bar is painted over at the next tick.
    Event(UPDATEMSG_PROGRESS, 0, 0);
    Status("Comprobando actualizaciones...");
    HWND bar = GetDlgItem(main(), IDC_TOTAL_BAR);
    HDC dc = GetDC(bar);
    RECT all{0, 0, 400, 400};
    // The rectangle is larger than the bar on purpose; drawing is clipped to the bar, so the whole
    // of it turns black.
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(bar, dc);
    // Sends the tick directly instead of waiting for the real timer. The share must then be
    // exactly 0, since one black pixel left over would mean that the bar was not painted anew.
    SendMessageA(main(), WM_TIMER, 2, 0);
    EXPECT_EQ(blackShare(IDC_TOTAL_BAR), 0.0);
    EXPECT_EQ(blackShare(IDC_FILE_BAR), 0.0);
}

// Every text the status line shows, the launcher's own and the update
// library's (with typical arguments), appears whole: wrapped within the line,
// centred across, with background on every side.
TEST_F(LauncherTest, EveryStatusTextFitsTheStatusLine) {
    folder.Write("accdone.flg", "flag");
    Open();
    std::vector<std::string> texts;
    for (LauncherText id : {TEXT_ERROR_IDLE, TEXT_ERROR_CONNECTIONLOST, TEXT_ERROR_UPDATEPROBLEMS,
                            TEXT_ERROR_SERVERCLOSED, TEXT_ERROR_SERVERFULL, TEXT_ERROR_CONNECTIONPROBLEM,
                            TEXT_ERROR_CONNECTING})
        texts.push_back(DefaultLauncherText(id));
    // Goes through the numbers up to the count, so a status text added to the library is measured
    // here without a change to this test.
    for (unsigned id = 0; id < kStatusTextCount; ++id) {
        std::string text = DefaultStatusText(static_cast<StatusText>(id));
        // Each pass replaces the first %d still left: a text with two gets 12 and then 34, and a
        // text with one is untouched by the second pass.
        for (const char* value : {"12", "34"})
            if (const std::size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, value);
        if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, "Brenmoorclient.exe");
        texts.push_back(text);
    }
    RECT r{};
    GetWindowRect(GetDlgItem(main(), IDC_STATUS), &r);
    POINT a{r.left + 1, r.top + 1}, b{r.right - 1, r.bottom - 1};  // inside the sunken edge
    ScreenToClient(main(), &a);
    ScreenToClient(main(), &b);
    for (const std::string& text : texts) {
        SetDlgItemTextA(main(), IDC_STATUS, text.c_str());
        plat::PaintDialog(main());
        plat::PresentedFrame frame;
        ASSERT_TRUE(plat::GetPresentedFrame(main(), frame));
        // The box around every pixel that is not the dialog's face colour.
        RECT ink{b.x, b.y, a.x - 1, a.y - 1};
        // The box starts inside out, its left at the right limit and its right before the left
        // limit, so the first inked pixel sets all four sides. If no pixel differs from the
        // background it stays that way, and left > right tells that nothing was drawn.
        for (int y = a.y; y < b.y; ++y)
            for (int x = a.x; x < b.x; ++x) {
                const std::uint8_t* p = frame.pixels.data() + static_cast<std::size_t>(y) * frame.pitch + x * 4;
                if (p[0] == 0xC0 && p[1] == 0xC0 && p[2] == 0xC0) continue;
                ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x),
                       std::max<LONG>(ink.bottom, y)};
            }
        ASSERT_LE(ink.left, ink.right) << "no text shown: " << text;
        // The comparisons are strict, so at least one row or column of background must remain on
        // each side. Text that is cut off or runs over the edge would touch the limit.
        EXPECT_GT(ink.left, a.x) << text;
        EXPECT_LT(ink.right, b.x - 1) << text;
        EXPECT_GT(ink.top, a.y) << text;
        EXPECT_LT(ink.bottom, b.y - 1) << text;
        // The right limit is exclusive, hence the - 1. With an area from 100 to 300 and ink from
        // 150 to 248 the margins are 50 and 299 - 248 = 51, well within the 3 pixels allowed.
        EXPECT_NEAR(ink.left - a.x, b.x - 1 - ink.right, 3) << "centred: " << text;
    }
}

TEST_F(LauncherTest, AccountDialogUntilThePlayerHasAnAccount) {
    Open();
    EXPECT_EQ(Launcher.page, 1);
    EXPECT_TRUE(IsWindowVisible(Launcher.accountDialog));
    EXPECT_FALSE(IsWindowVisible(main()));
    Press(Launcher.accountDialog, IDC_HAVE_ACCOUNT);
    EXPECT_EQ(folder.Read("accdone.flg"), std::string("flag", 5));
    EXPECT_EQ(Launcher.page, 0);
    EXPECT_TRUE(IsWindowVisible(main()));
    EXPECT_FALSE(IsWindowVisible(Launcher.accountDialog));
    // Closing the dialogs and opening them again on the same folder plays the part of a second
    // start, with only the flag file carried over.
    DestroyLauncherDialogs();
    Open();
    EXPECT_EQ(Launcher.page, 0) << "the next start goes straight to the main dialog";

    // Creating an account opens the web page and ends the launcher.
    ShowDialogPage(1);
    Press(Launcher.accountDialog, IDC_CREATE_ACCOUNT);
    const std::vector<plat::ShellStart> starts = plat::TakeShellStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].file, DefaultLauncherText(TEXT_ACC_URL_CREATEACCOUNT));
    EXPECT_TRUE(quitPosted());
}

TEST_F(LauncherTest, FlagThatCannotBeWrittenStillShowsTheMainDialog) {
    // A folder with the flag's name cannot be opened as a file for writing. It does not count as
    // the flag either, so the account dialog is still the first page.
    std::filesystem::create_directory(folder.game() / "accdone.flg");
    Open();
    EXPECT_EQ(Launcher.page, 1);
    Press(Launcher.accountDialog, IDC_HAVE_ACCOUNT);
    EXPECT_EQ(Launcher.page, 0);
    EXPECT_TRUE(IsWindowVisible(main()));
}

TEST_F(LauncherTest, LanguageFileTexts) {
    // The code ENG selects the file whose name begins with EN_; the texts come from there, and a
    // key that is absent, such as the web button's, keeps its built-in Spanish text.
    folder.Write("Servers.ini", "[Language]\nCode=ENG\n");
    folder.Write("data/config/languages/EN_Lan_Tidewell.ini",
                 "[GUI]\nWINDOWTITLE=Vornhal Updater\nMAIN_STATIC_VERSION=Updater %s%n\nMAIN_BUTTON_CONNECT=Connect\n"
                 "MAIN_BUTTON_PLAY=Play\nERROR_IDLE=Choose...\nMAIN_BUTTON_QUIT=\nACC_BUTTON_ALREADYHAVEACCOUNT=I have one\n"
                 "MAIN_URL_WEB=https://example.org/en\n"
                 "[TXT]\nFirst paragraph.\nSecond = with an equals sign.\n");
    folder.Write("accdone.flg", "flag");
    folder.Write("Brenmoorclient.exe", "");
    Open();
    char title[64];
    GetWindowTextA(main(), title, sizeof title);
    EXPECT_STREQ(title, "Vornhal Updater");
    GetWindowTextA(Launcher.accountDialog, title, sizeof title);
    EXPECT_STREQ(title, "Vornhal Updater");
    // The percent signs come through unchanged, so the text from the file is not used as a format;
    // the version number is put after it.
    EXPECT_EQ(Text(IDC_VERSION), "Updater %s%n 2.0.1");
    EXPECT_EQ(Text(IDC_MAIN_BUTTON), "Connect");
    EXPECT_EQ(Text(IDC_STATUS), "Choose...");
    EXPECT_EQ(Text(IDC_QUIT), "Salir") << "an empty value keeps the built-in text";
    EXPECT_EQ(Text(IDC_WEB), "Ver Web");
    EXPECT_EQ(controlText(Launcher.accountDialog, IDC_HAVE_ACCOUNT), "I have one");
    // The lines of the section become paragraphs with an empty line between them. The blanks
    // around the equals sign are lost on the way.
    EXPECT_EQ(controlText(Launcher.accountDialog, IDC_WELCOME_TEXT),
              "First paragraph.\n\nSecond=with an equals sign.");
    Press(IDC_WEB);
    const std::vector<plat::ShellStart> starts = plat::TakeShellStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].file, "https://example.org/en");
    EXPECT_FALSE(quitPosted()) << "the web page leaves the launcher open";
}

TEST_F(LauncherTest, BuiltInTextsWithoutALanguageFile) {
    Open();
    EXPECT_EQ(Text(IDC_VERSION), "Actualizador v 2.0.1");
    EXPECT_EQ(Text(IDC_CONNECTION_GROUP), "Conexión");
    EXPECT_EQ(controlText(Launcher.accountDialog, IDC_WELCOME_GROUP), "BIENVENIDO A VORNHAL");
    const std::string welcome = controlText(Launcher.accountDialog, IDC_WELCOME_TEXT);
    EXPECT_NE(welcome.find("Ya Tengo Cuenta"), std::string::npos);
    EXPECT_EQ(welcome.substr(welcome.size() - 8), "Gracias.");
}

// Whatever the dialog font, the layout comes out at 150 x 163 pixels per 100
// dialog units: a small dialog in a large font, and the launcher's own dialogs.
TEST_F(LauncherTest, FixedPixelLayout) {
    const DialogItemTemplate items[] = {
        {"STATIC", "", 1, WS_VISIBLE | SS_LEFT, 7, 7, 20, 20},
        {"BUTTON", "Uno", 2, WS_VISIBLE | BS_PUSHBUTTON, 50, 20, 100, 14},
        {"STATIC", "Dos", 3, WS_VISIBLE | SS_LEFT, 30, 60, 40, 8},
    };
    const DialogTemplate big = {DS_SETFONT | DS_MODALFRAME | WS_POPUP, "", 0, 0, 160, 80, "MS Sans Serif", 14,
                                items, 3};
    struct Case { int id; int x, y, cx, cy; };
    const Case cases[] = {{1, 7, 7, 20, 20}, {2, 50, 20, 100, 14}, {3, 30, 60, 40, 8}};
    auto clientRect = [](HWND dialog, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(dialog, &a);
        ScreenToClient(dialog, &b);
        return RECT{a.x, a.y, b.x, b.y};
    };
    HWND dialog = CreateDialogIndirectParamA(nullptr, &big, nullptr, nullptr, 0);
    ASSERT_TRUE(dialog);
    RECT units{0, 0, 100, 100};
    MapDialogRect(dialog, &units);
    // Guards the test itself: if the font measured close to 150 pixels per 100 units anyway, the
    // layout would look right even with no correction made.
    ASSERT_GT(units.right, 160) << "the large font must measure more than the fixed scale";
    const int sized[] = {2, 3};
    // Control 1 is passed as the picture, which is moved but not resized; the controls in the list
    // are both moved and resized. Control 2, at 50,20 and 100 x 14 units, should come out at
    // 75,32.6 and 150 x 22.8 pixels.
    FixDialogLayout(dialog, 1, sized, 2);
    for (const Case& c : cases) {
        const RECT r = clientRect(dialog, c.id);
        EXPECT_NEAR(r.left, c.x * 1.5, 2) << c.id;
        EXPECT_NEAR(r.top, c.y * 1.63, 2) << c.id;
        if (c.id == 1) continue;  // the picture keeps its size
        EXPECT_NEAR(r.right - r.left, c.cx * 1.5, 1.5) << c.id;
        EXPECT_NEAR(r.bottom - r.top, c.cy * 1.63, 1.5) << c.id;
    }
    // The dialog's outer size is scaled, frame included, so its inside is off by
    // a few pixels.
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_NEAR(client.right, 160 * 1.5, 6);
    EXPECT_NEAR(client.bottom, 80 * 1.63, 6);
    DestroyWindow(dialog);

    // Here no call to FixDialogLayout is made by the test: the launcher's dialogs must already
    // have the fixed layout when they are created. For the main one that is 232 * 1.5 = 348 by 191
    // * 1.63 = 311 pixels.
    Open();
    GetClientRect(main(), &client);
    EXPECT_NEAR(client.right, 232 * 1.5, 3);
    EXPECT_NEAR(client.bottom, 191 * 1.63, 3);
    EXPECT_NEAR(clientRect(main(), IDC_MAIN_BUTTON).left, 91 * 1.5, 2);
    GetClientRect(Launcher.accountDialog, &client);
    EXPECT_NEAR(client.right, 312 * 1.5, 3);
    EXPECT_NEAR(client.bottom, 162 * 1.63, 3);
}

TEST(LauncherSettings, UpdateServer) {
    struct Case { const char* launcherIni; const char* serversIni; const char* host; int port; WORD local; int number; };
    // A value in Servers.ini wins over Vornhal.ini, but an empty one does not count. A clientport
    // of 70000 must give 0, not the 4464 left when it is cut to 16 bits. Server numbers from 1 to
    // 9999 are kept, and others fall back to 667.
    const Case cases[] = {
        {"", "", "localhost", 61361, 0, 667},
        {"[UpdatesServer]\nIP=a.example\nport=1234\nclientport=5000\n", "", "a.example", 1234, 5000, 667},
        {"[UpdatesServer]\nIP=a.example\n", "[UpdatesServer]\nIP=b.example\n", "b.example", 61361, 0, 667},
        {"[UpdatesServer]\nIP=a.example\n", "[UpdatesServer]\nIP=\n", "a.example", 61361, 0, 667},
        {"[UpdatesServer]\nclientport=70000\nServerNumber=99\n", "", "localhost", 61361, 0, 99},
        {"[UpdatesServer]\nServerNumber=40536\n", "", "localhost", 61361, 0, 667},
        {"[UpdatesServer]\nServerNumber=9999\n", "", "localhost", 61361, 0, 9999},
        {"[UpdatesServer]\nServerNumber=10000\n", "", "localhost", 61361, 0, 667},  // the library refuses it
        {"[UpdatesServer]\nServerNumber=0\n", "", "localhost", 61361, 0, 667},
        {"[UpdatesServer]\nServerNumber=-3\n", "", "localhost", 61361, 0, 667},
    };
    for (const Case& c : cases) {
        TempGameFolder folder;
        folder.Write("Vornhal.ini", c.launcherIni);
        folder.Write("Servers.ini", c.serversIni);
        // The state is global, so it is reset for each row; otherwise a host or port read for the
        // previous row could pass for a default.
        Launcher = LauncherState{};
        ReadUpdatesServerConfig();
        EXPECT_EQ(Launcher.host, c.host) << c.launcherIni;
        EXPECT_EQ(Launcher.port, c.port) << c.launcherIni;
        EXPECT_EQ(Launcher.localPort, c.local) << c.launcherIni;
        EXPECT_EQ(Launcher.serverNumber, c.number) << c.launcherIni;
    }
}

// The whole line must be the word, in upper or lower case. Blanks are not trimmed and nothing may
// follow it, and a null line counts as an ordinary start.
TEST(LauncherSelfInstall, CommandLine) {
    struct Case { const char* line; bool selfInstall; };
    const Case cases[] = {
        {"UPDATE", true}, {"update", true}, {"Update", true}, {"UPDATE now", false},
        {" UPDATE", false}, {"UPDATES", false}, {"", false}, {nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSelfInstallCommand(c.line), c.selfInstall) << (c.line ? c.line : "null");
}

// These are globals because the copy and wait steps are given to SelfInstall as plain functions,
// which have no place for state of their own. The test sets them again for each row.
int copyFailures = 0, copyCalls = 0, waits = 0;
BOOL flakyCopy(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    // The counter goes up first, and a call within the failure count returns without touching the
    // files. With 299 failures call 300 is the first to copy; with 300 failures the launcher gives
    // up before a real copy happens.
    return ++copyCalls > copyFailures && CopyFileA(from, to, failIfExists);
}
// Only counts, without sleeping: 299 real waits of 20 ms would add about six seconds to each of
// the two long rows.
void countWait(DWORD ms) {
    EXPECT_EQ(ms, 20u);
    ++waits;
}

TEST(LauncherSelfInstall, RetriesTheCopyUpTo300Times) {
    struct Case { int failures; int calls; const char* launcher; const char* box; UINT icon; };
    const Case cases[] = {
        {0, 1, "new", "Instalado el nuevo programa de actualizaciones. Arranque de nuevo Vornhal, por favor.",
         MB_ICONINFORMATION},
        {299, 300, "new", "Instalado el nuevo programa de actualizaciones. Arranque de nuevo Vornhal, por favor.",
         MB_ICONINFORMATION},
        {300, 300, "old",
         "Problemas instalado el nuevo programa de actualizaciones. Arranque de nuevo Vornhal, por favor.",
         MB_ICONSTOP},
    };
    for (const Case& c : cases) {
        TempGameFolder folder;
        folder.Write("Vornhal.exe", "old");
        folder.Write("_updmod.exe", "new");
        // The old launcher is made read-only, so the rows that succeed also show that such a file
        // gets replaced.
        SetFileAttributesA("Vornhal.exe", FILE_ATTRIBUTE_READONLY);
        plat::TakeMessageBoxes();
        copyFailures = c.failures;
        copyCalls = waits = 0;
        // The result is 0 for a failed install too; only the message box and the launcher's
        // content tell the two outcomes apart.
        EXPECT_EQ(SelfInstall(flakyCopy, countWait), 0);
        EXPECT_EQ(copyCalls, c.calls);
        // There is a wait between two tries but none after the last, so 300 calls make 299 waits
        // and a first-time success makes none.
        EXPECT_EQ(waits, c.calls - 1);
        EXPECT_EQ(folder.Read("Vornhal.exe"), c.launcher);
        const std::vector<plat::MessageBoxRecord> boxes = plat::TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].caption, "Actualización de Vornhal");
        EXPECT_EQ(boxes[0].type & MB_ICONMASK, c.icon);
    }
}

}  // namespace
