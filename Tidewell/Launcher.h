#pragma once
// The launcher: brings the game folder up to date through the update library,
// replaces its own program when the update brings a new one, and starts the
// game client. Two modeless dialogs (the account dialog at the first starts,
// then the main dialog) run on the main thread with a 20 ms repaint timer of the
// progress bars; the update library's notifications arrive through the network
// library's procedure chain.

#include "platform/dialog.h"
#include "platform/types.h"

#include <array>
#include <cstdint>
#include <string>

// The role of the main button 1107.
enum LauncherButtonState : DWORD {
    BUTTON_CONNECT = 0,
    BUTTON_CANCEL = 1,
    BUTTON_PLAY = 2,
};

// Dialogs, bitmaps and controls.
enum LauncherControlId : int {
    IDD_ACCOUNT = 104,
    IDD_MAIN = 123,
    IDB_MAIN = 103,
    IDB_ACCOUNT = 105,
    IDC_VERSION = 1000,
    IDC_MAIN_BITMAP = 1001,
    IDC_CONNECTION_GROUP = 1002,
    IDC_STATUS_CAPTION = 1003,
    IDC_PROGRESS_CAPTION = 1004,
    IDC_TOTAL_BYTES = 1005,
    IDC_FILE_CAPTION = 1006,
    IDC_BUTTON_FRAME = 1007,
    IDC_FILE_BYTES = 1008,
    IDC_CREATE_ACCOUNT = 1013,
    IDC_HAVE_ACCOUNT = 1014,
    IDC_ACCOUNT_BITMAP = 1015,
    IDC_WELCOME_GROUP = 1016,
    IDC_WELCOME_TEXT = 1017,
    IDC_STATUS = 1100,
    IDC_TOTAL_BAR = 1101,
    IDC_FILE_BAR = 1102,
    IDC_QUIT = 1103,
    IDC_WEB = 1106,
    IDC_MAIN_BUTTON = 1107,
};

// The texts of the language file's section "GUI", in the order they are read.
enum LauncherText : unsigned {
    TEXT_WINDOWTITLE,
    TEXT_ACC_GROUPBOX_WELCOME,
    TEXT_ACC_BUTTON_CREATEACCOUNT,
    TEXT_ACC_BUTTON_ALREADYHAVEACCOUNT,
    TEXT_ACC_URL_CREATEACCOUNT,
    TEXT_MAIN_STATIC_VERSION,
    TEXT_MAIN_BUTTON_CONNECT,
    TEXT_MAIN_BUTTON_PLAY,
    TEXT_MAIN_BUTTON_CANCEL,
    TEXT_MAIN_GROUPBOX_CONNECTION,
    TEXT_MAIN_STATIC_STATUS,
    TEXT_MAIN_STATIC_PROGRESS,
    TEXT_MAIN_STATIC_FILEPROGRESS,
    TEXT_MAIN_BUTTON_WEB,
    TEXT_MAIN_BUTTON_QUIT,
    TEXT_MAIN_URL_WEB,
    TEXT_ERROR_IDLE,
    TEXT_ERROR_CONNECTIONLOST,
    TEXT_ERROR_UPDATEPROBLEMS,
    TEXT_ERROR_SERVERCLOSED,
    TEXT_ERROR_SERVERFULL,
    TEXT_ERROR_CONNECTIONPROBLEM,
    TEXT_ERROR_CONNECTING,
    TEXT_ERROR_WINSOCK,
    TEXT_ERROR_WINSOCK_TITLE,
    TEXT_ERROR_STARTFAILED,
    kLauncherTextCount
};

// Key of a text in section "GUI" of the language file.
const char* LauncherTextKey(LauncherText id);
// Built-in (Spanish) text.
const char* DefaultLauncherText(LauncherText id);

// The fixed argument that Play gives the game client.
inline constexpr const char* LaunchToken = "PLAY";
// Files of the game folder (the current folder).
inline constexpr const char* kLauncherIni = ".\\Vornhal.ini";
inline constexpr const char* kServersIni = ".\\Servers.ini";
inline constexpr const char* kAccountFlagFile = "accdone.flg";
inline constexpr const char* kLauncherProgram = "Vornhal.exe";
inline constexpr const char* kNewLauncherProgram = "_updmod.exe";
inline constexpr const char* kClientProgram = "Brenmoorclient.exe";
// The name the launcher gives itself in the update session.
inline constexpr const char* kLauncherConsoleName = "<Tidewell>";
// The launcher's own version, shown in label 1000.
inline constexpr int kLauncherVersion[3] = {2, 0, 1};

struct LauncherState {
    DWORD buttonState = BUTTON_CONNECT;
    // Session flags, cleared at start and on every Connect.
    bool stopped = false;
    bool specialUpdatePending = false;
    bool updateFinished = false;
    // Whole update and current file, per mille, for the repaint timer.
    float totalProgress = 0;
    float fileProgress = 0;
    // Update server settings.
    std::string host;
    int port = 61361;  // read and kept, not used
    WORD localPort = 0;
    int serverNumber = 667;
    char language[3] = "ES";
    std::array<std::string, kLauncherTextCount> texts;
    HWND mainDialog = nullptr;
    HWND accountDialog = nullptr;
    int page = 0;  // 0 main, 1 account
    UINT_PTR timer = 0;
    DWORD procId = 0;
};

// The one state of the program (the dialog and event procedures have no other context).
extern LauncherState Launcher;

// The update library's command entry as the launcher calls it (tests replace it).
extern DWORD (*LauncherLoginCommand)(UINT command, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3);

// True when the whole command line is the word "UPDATE" in any case.
bool IsSelfInstallCommand(const char* commandLine);
// Self-install mode: copies "_updmod.exe" over "Vornhal.exe" with up to 300
// attempts 20 ms apart and tells the player how it went. Returns 0.
int SelfInstall(BOOL (*copy)(LPCSTR from, LPCSTR to, BOOL failIfExists), void (*wait)(DWORD ms));

// Reads the update server's host, port, local port and server number.
void ReadUpdatesServerConfig();
// Reads the texts of section "GUI" of the language file into Launcher.texts.
void LoadLauncherTexts();
// The welcome text: the lines of section "TXT" of the language file joined by
// blank lines, or the built-in text when the section is empty.
std::string LauncherWelcomeText();
// A byte count as labels 1005 and 1008 show it: "(%dBytes)", "(%.2fKBytes)" or "(%.2fMBytes)".
std::string FormatByteCount(std::uint64_t bytes);

// Sizes a dialog and resizes and moves the listed controls (the bitmap is only
// moved) as if its font measured 150 x 163 pixels per 100 dialog units, so the
// pictures and texts keep their places whatever font the system gives.
void FixDialogLayout(HWND dialog, int bitmap, const int* controls, std::size_t count);

// Shows page 0 (main) or 1 (account) and hides the other.
void ShowDialogPage(int page);
// True (and the main dialog) when "accdone.flg" can be read; else the account dialog.
bool CheckAccountDone();
// Sets the main button's role: its text and which of 1107 and 1103 are enabled.
void SetMainButtonState(DWORD state);
// Paints the two bars with fractions from 0 to 1 (clamped).
void DrawProgressBars(float total, float file);

// The registered procedure of the update notifications; 0 ends the chain's walk.
DWORD UpdateEventProc(HWND window, UINT message, WPARAM data1, DWORD_PTR data2, DWORD session);
// The dialog procedure of both dialogs.
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the two dialogs and their bitmaps with the platform's resources.
void RegisterLauncherResources();
// Start steps up to the repaint timer: settings, dialogs, texts, layout. False
// when a dialog cannot be made.
bool CreateLauncherDialogs(HINSTANCE instance);
// Stops the timer, destroys the dialogs and forgets the state.
void DestroyLauncherDialogs();

// Starts the network library for the main dialog and the update library with
// UpdateEventProc; false (and the player told) when the network cannot start.
bool StartUpdateLibrary();
// Unregisters the procedure and shuts both libraries down.
void StopUpdateLibrary();
// Hands a message taken from the queue to the dialogs; false for WM_QUIT.
bool PumpLauncherMessage(MSG& msg);

// The whole program; returns the quit code.
int LauncherMain(HINSTANCE instance, const char* commandLine);
