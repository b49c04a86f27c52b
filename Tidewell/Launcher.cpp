// The launcher program: settings, language texts, the two dialogs and their
// buttons, the update library's notifications and the self-install mode.
#include "Tidewell/Launcher.h"

#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/LoginEvents.h"
#include "WQBLibrary/LoginSettings.h"
#include "ZRN2Library/ZRN2.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "platform/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Runs the launcher from one global state: LauncherMain either replaces the launcher program and
// ends, or builds both dialogs, starts the update library and pumps messages until a quit is
// posted. Clicks pass through MainDialogProc to onCommand and onMainButton, which send the library
// its commands through LauncherLoginCommand. The library's notifications come back to
// UpdateEventProc, which notes in the session flags how the session went and asks for a
// disconnect. When the disconnect is reported, onSessionEnd turns those flags into the next button
// role. The dialogs must exist before the library starts, because it is given the main dialog's
// handle.
LauncherState Launcher;
DWORD (*LauncherLoginCommand)(UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) = LoginCommand;

namespace {

constexpr UINT_PTR kRepaintTimer = 2;
constexpr UINT kRepaintMs = 20;
constexpr int kInstallAttempts = 300;
constexpr DWORD kInstallRetryMs = 20;
constexpr const char* kInstallTitle = "Actualización de Vornhal";
constexpr const char* kInstalled =
    "Instalado el nuevo programa de actualizaciones. Arranque de nuevo Vornhal, por favor.";
constexpr const char* kInstallFailed =
    "Problemas instalado el nuevo programa de actualizaciones. Arranque de nuevo Vornhal, por favor.";

// Shown when the language file has no "TXT" lines; see LauncherWelcomeText.
constexpr const char* kWelcome =
    "Para jugar necesita una conexión a Internet y una cuenta de juego.\n\n"
    "La cuenta se crea en la página web del juego, o con el botón \"Crear Cuenta\" una vez conectado a "
    "Internet.\n\n"
    "Si ya tiene una cuenta, pulse \"Ya Tengo Cuenta\" y esta ventana no volverá a aparecer.\n\n"
    "Gracias.";

struct TextEntry {
    const char* key;
    const char* builtIn;
};

// Indexed by LauncherText, so the entries must stand in the order of that enum. An entry left out
// at the end would have null pointers, which cannot be assigned to the std::string texts.
const TextEntry kTexts[kLauncherTextCount] = {
    {"WINDOWTITLE", "Vornhal"},
    {"ACC_GROUPBOX_WELCOME", "BIENVENIDO A VORNHAL"},
    {"ACC_BUTTON_CREATEACCOUNT", "Crear cuenta"},
    {"ACC_BUTTON_ALREADYHAVEACCOUNT", "Ya Tengo Cuenta"},
    {"ACC_URL_CREATEACCOUNT", "https://vornhal.example/cuenta/nueva"},
    {"MAIN_STATIC_VERSION", "Actualizador v"},
    {"MAIN_BUTTON_CONNECT", "Conectar"},
    {"MAIN_BUTTON_PLAY", "Jugar"},
    {"MAIN_BUTTON_CANCEL", "Cancelar"},
    {"MAIN_GROUPBOX_CONNECTION", "Conexión"},
    {"MAIN_STATIC_STATUS", "Estado"},
    {"MAIN_STATIC_PROGRESS", "Proceso de actualización..."},
    {"MAIN_STATIC_FILEPROGRESS", "Fichero actual..."},
    {"MAIN_BUTTON_WEB", "Ver Web"},
    {"MAIN_BUTTON_QUIT", "Salir"},
    {"MAIN_URL_WEB", "https://vornhal.example/"},
    {"ERROR_IDLE", "Seleccione opción..."},
    {"ERROR_CONNECTIONLOST", "Perdida la conexión!"},
    {"ERROR_UPDATEPROBLEMS", "Problemas actualizando los ficheros."},
    {"ERROR_SERVERCLOSED", "Servidor cerrado, pruebe mas tarde."},
    {"ERROR_SERVERFULL", "Servidor completo, pruebe mas tarde."},
    {"ERROR_CONNECTIONPROBLEM", "Problemas estableciendo conexión, pruebe mas tarde."},
    {"ERROR_CONNECTING", "Conectando con servidor de actualizaciones..."},
    {"ERROR_WINSOCK",
     "Este programa necesita el sistema Winsock 2.0 o superior. Instale el W95ws2setup.exe desde el CD o consulte "
     "el documento Leeme en la carpeta del juego, por favor."},
    {"ERROR_WINSOCK_TITLE", "Actualización de Vornhal"},
    {"ERROR_STARTFAILED", "No se ha podido arrancar"},
};

// The pointer belongs to the string in Launcher.texts, so it must not be kept across a reload of
// the texts or a reset of the state.
const char* text(LauncherText id) { return Launcher.texts[id].c_str(); }

// The launcher and the update library share one language file.
std::string languageFile() { return LoginLanguageFile(Launcher.language); }

void setText(int id, const char* value) { SetDlgItemTextA(Launcher.mainDialog, id, value); }

// A start that failed is told to the player, who stays in the launcher.
void reportStartFailure(const char* what) {
    const std::string message = std::string(text(TEXT_ERROR_STARTFAILED)) + "\n" + what;
    MessageBoxA(Launcher.mainDialog, message.c_str(), text(TEXT_WINDOWTITLE), MB_OK | MB_ICONSTOP);
}

// Returns true only when the program or address was opened. Callers that quit afterwards depend on
// this: on failure the player has seen a message and the launcher keeps running.
bool shellOpen(const char* file, const char* parameters) {
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteA(Launcher.mainDialog, "open", file, parameters, nullptr, SW_SHOWNORMAL));
    // ShellExecuteA reports success with a value above 32; smaller values are error codes.
    if (result > 32) return true;
    reportStartFailure(file);
    return false;
}

// Forgets the outcome of the previous session. A leftover updateFinished would offer Play after a
// session that did not finish, and a leftover stopped would hide the connection-lost text.
void clearSessionFlags() {
    Launcher.stopped = false;
    Launcher.specialUpdatePending = false;
    Launcher.updateFinished = false;
}

void fixLayouts() {
    static const int mainControls[] = {
        IDC_CONNECTION_GROUP, IDC_STATUS,      IDC_STATUS_CAPTION, IDC_TOTAL_BAR, IDC_FILE_BAR,
        IDC_PROGRESS_CAPTION, IDC_FILE_CAPTION, IDC_TOTAL_BYTES,   IDC_FILE_BYTES, IDC_VERSION,
        IDC_MAIN_BUTTON,      IDC_QUIT,         IDC_WEB,           IDC_BUTTON_FRAME,
    };
    static const int accountControls[] = {IDC_WELCOME_GROUP, IDC_WELCOME_TEXT, IDC_CREATE_ACCOUNT, IDC_HAVE_ACCOUNT};
    // The bitmap is passed apart from the list because it is moved but never resized.
    FixDialogLayout(Launcher.mainDialog, IDC_MAIN_BITMAP, mainControls, std::size(mainControls));
    FixDialogLayout(Launcher.accountDialog, IDC_ACCOUNT_BITMAP, accountControls, std::size(accountControls));
}

void applyTexts() {
    for (HWND dialog : {Launcher.mainDialog, Launcher.accountDialog}) SetWindowTextA(dialog, text(TEXT_WINDOWTITLE));
    SetDlgItemTextA(Launcher.accountDialog, IDC_WELCOME_GROUP, text(TEXT_ACC_GROUPBOX_WELCOME));
    SetDlgItemTextA(Launcher.accountDialog, IDC_CREATE_ACCOUNT, text(TEXT_ACC_BUTTON_CREATEACCOUNT));
    SetDlgItemTextA(Launcher.accountDialog, IDC_HAVE_ACCOUNT, text(TEXT_ACC_BUTTON_ALREADYHAVEACCOUNT));
    // Texts read from the language file hold at most 255 characters, which leaves room here for
    // the space and the three version numbers.
    char version[300];
    std::snprintf(version, sizeof version, "%s %d.%d.%d", text(TEXT_MAIN_STATIC_VERSION), kLauncherVersion[0],
                  kLauncherVersion[1], kLauncherVersion[2]);
    setText(IDC_VERSION, version);
    setText(IDC_CONNECTION_GROUP, text(TEXT_MAIN_GROUPBOX_CONNECTION));
    setText(IDC_STATUS_CAPTION, text(TEXT_MAIN_STATIC_STATUS));
    setText(IDC_PROGRESS_CAPTION, text(TEXT_MAIN_STATIC_PROGRESS));
    setText(IDC_FILE_CAPTION, text(TEXT_MAIN_STATIC_FILEPROGRESS));
    setText(IDC_WEB, text(TEXT_MAIN_BUTTON_WEB));
    setText(IDC_QUIT, text(TEXT_MAIN_BUTTON_QUIT));
    setText(IDC_STATUS, text(TEXT_ERROR_IDLE));
    SetDlgItemTextA(Launcher.accountDialog, IDC_WELCOME_TEXT, LauncherWelcomeText().c_str());
}

// "accdone.flg" anew with the 5 bytes "flag" and its terminator; false when it cannot be written.
bool writeAccountFlag() {
    // CREATE_ALWAYS cannot overwrite a read-only or hidden file, so the attributes are reset
    // first. If the file does not exist yet, this call fails without consequence.
    SetFileAttributesA(kAccountFlagFile, FILE_ATTRIBUTE_NORMAL);
    HANDLE f = CreateFileA(kAccountFlagFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    const bool ok = WriteFile(f, "flag", 5, &done, nullptr) && done == 5;
    // CloseHandle stands first so that the handle is closed even when the write failed.
    return CloseHandle(f) && ok;
}

// Acts on the role that SetMainButtonState stored last. Connect starts a session, Cancel aborts
// it, and Play starts the client and ends the launcher.
void onMainButton() {
    switch (Launcher.buttonState) {
    case BUTTON_CONNECT:
        // Cleared before the command goes out, so that nothing the new session reports can be
        // wiped afterwards.
        clearSessionFlags();
        LauncherLoginCommand(LOGINCMD_CONNECTFORUPDATE, reinterpret_cast<DWORD_PTR>(kLauncherConsoleName),
                             reinterpret_cast<DWORD_PTR>(Launcher.host.c_str()), Launcher.localPort);
        setText(IDC_STATUS, text(TEXT_ERROR_CONNECTING));
        SetMainButtonState(BUTTON_CANCEL);
        return;
    case BUTTON_CANCEL:
        // The update has finished but its disconnect has not been reported yet, so there is
        // nothing left to abort.
        if (Launcher.updateFinished) {
            SetMainButtonState(BUTTON_CONNECT);
            return;
        }
        LauncherLoginCommand(LOGINCMD_ABORTUPDATE, 0, 0, 0);
        // The end of the session gives the button back; until then the player
        // may still leave.
        EnableWindow(GetDlgItem(Launcher.mainDialog, IDC_MAIN_BUTTON), FALSE);
        // SetMainButtonState disabled Quit for the Cancel role; it is enabled again here while the
        // main button waits for the session to end.
        EnableWindow(GetDlgItem(Launcher.mainDialog, IDC_QUIT), TRUE);
        return;
    case BUTTON_PLAY:
        if (!Launcher.updateFinished) {
            SetMainButtonState(BUTTON_CONNECT);
            return;
        }
        // When the client cannot be started, updateFinished and the Play role both stay, so the
        // player can press the button again.
        if (shellOpen(kClientProgram, LaunchToken)) {
            Launcher.updateFinished = false;
            PostQuitMessage(0);
        }
        return;
    }
}

void onCommand(int control) {
    switch (control) {
    case IDC_CREATE_ACCOUNT:
        // Quits without writing the account flag, so as long as that file is missing the next
        // start shows the account dialog again.
        if (shellOpen(text(TEXT_ACC_URL_CREATEACCOUNT), nullptr)) PostQuitMessage(0);
        return;
    case IDC_HAVE_ACCOUNT:
        // A failed write is only logged and the player goes on to the main dialog. The cost is
        // that the account dialog may return at the next start.
        if (!writeAccountFlag()) std::fprintf(stderr, "Vornhal: cannot write %s\n", kAccountFlagFile);
        ShowDialogPage(0);
        return;
    case IDC_QUIT:
        PostQuitMessage(0);
        return;
    case IDC_WEB:
        shellOpen(text(TEXT_MAIN_URL_WEB), nullptr);
        return;
    case IDC_MAIN_BUTTON:
        onMainButton();
        return;
    }
}

// Runs on LOGINMSG_DISCONNECTED, whether the launcher asked for the disconnect or the connection
// dropped. It is the step that takes the main button out of the Cancel role after a session.
void onSessionEnd() {
    setText(IDC_TOTAL_BYTES, "");
    setText(IDC_FILE_BYTES, "");
    // stopped means an earlier event already accounts for the end, so its status text is kept.
    // Without the flag the connection was lost unexpectedly.
    if (!Launcher.stopped) setText(IDC_STATUS, text(TEXT_ERROR_CONNECTIONLOST));
    if (Launcher.specialUpdatePending) {
        Launcher.specialUpdatePending = false;
        // The new program gets "UPDATE" as its command line and so enters SelfInstall. This
        // process must quit, because Windows does not let a running program's file be overwritten.
        // If the start fails, the button is set as after an ordinary session.
        if (shellOpen(kNewLauncherProgram, "UPDATE")) {
            PostQuitMessage(0);
            return;
        }
    }
    SetMainButtonState(Launcher.updateFinished ? BUTTON_PLAY : BUTTON_CONNECT);
}

// Maps the code of LOGINMSG_LOGINREJECTED to a status text; codes other than 4, 5 and 6 get the
// general connection message.
const char* failureText(WPARAM code) {
    switch (code) {
    case 4: return text(TEXT_ERROR_UPDATEPROBLEMS);
    case 5: return text(TEXT_ERROR_SERVERCLOSED);
    case 6: return text(TEXT_ERROR_SERVERFULL);
    default: return text(TEXT_ERROR_CONNECTIONPROBLEM);
    }
}

void disconnect() { LauncherLoginCommand(LOGINCMD_DISCONNECT, 0, 0, 0); }

}  // namespace

// An id outside the table gives an empty string, never null.
const char* LauncherTextKey(LauncherText id) { return id < kLauncherTextCount ? kTexts[id].key : ""; }
const char* DefaultLauncherText(LauncherText id) { return id < kLauncherTextCount ? kTexts[id].builtIn : ""; }

// A null command line counts as a normal start, and so does a longer one such as "UPDATE now",
// since the whole string is compared.
bool IsSelfInstallCommand(const char* commandLine) { return commandLine && strcasecmp(commandLine, "UPDATE") == 0; }

// The old launcher may still be running when this begins, which keeps its file locked, so a failed
// copy is tried again instead of being reported at once. Copy and wait are parameters;
// LauncherMain passes CopyFileA and Sleep.
int SelfInstall(BOOL (*copy)(LPCSTR, LPCSTR, BOOL), void (*wait)(DWORD)) {
    // The copy goes to a file beside the launcher and is renamed over it, so a
    // failed attempt leaves the old launcher whole.
    SetFileAttributesA(kLauncherProgram, FILE_ATTRIBUTE_NORMAL);
    bool ok = copy(kNewLauncherProgram, kLauncherProgram, FALSE);
    // The first copy counts as attempt 1, so at most 299 waits of 20 ms follow, about 6 seconds
    // plus the time of the copies.
    for (int attempt = 1; !ok && attempt < kInstallAttempts; ++attempt) {
        wait(kInstallRetryMs);
        SetFileAttributesA(kLauncherProgram, FILE_ATTRIBUTE_NORMAL);
        ok = copy(kNewLauncherProgram, kLauncherProgram, FALSE);
    }
    MessageBoxA(nullptr, ok ? kInstalled : kInstallFailed, kInstallTitle,
                MB_OK | (ok ? MB_ICONINFORMATION : MB_ICONSTOP));
    return 0;
}

// The host comes from the launcher ini, or "localhost" if it has none, but a non-empty entry in
// the servers ini wins. The other values are read from the launcher ini alone.
void ReadUpdatesServerConfig() {
    char value[256];
    GetPrivateProfileStringA("UpdatesServer", "IP", "localhost", value, sizeof value, kLauncherIni);
    Launcher.host = value;
    GetPrivateProfileStringA("UpdatesServer", "IP", "", value, sizeof value, kServersIni);
    if (value[0]) Launcher.host = value;
    Launcher.port = static_cast<int>(GetPrivateProfileIntA("UpdatesServer", "port", 61361, kLauncherIni));
    // A local port that is no port means any.
    const UINT local = GetPrivateProfileIntA("UpdatesServer", "clientport", 0, kLauncherIni);
    // For example 5000 is kept, while 70000 does not fit a port and becomes 0.
    Launcher.localPort = local <= 0xFFFF ? static_cast<WORD>(local) : 0;
    // The server number gives the remote port (25000 + number); 667 unless a
    // test or private server is named. The network library takes 1..9999 only.
    const UINT number = GetPrivateProfileIntA("UpdatesServer", "ServerNumber", 667, kLauncherIni);
    // For example 1 and 9999 are kept, while 0 and 10000 fall back to 667.
    Launcher.serverNumber = number >= 1 && number <= 9999 ? static_cast<int>(number) : 667;
}

void LoadLauncherTexts() {
    const std::string code = LoginLanguageCode();
    // The language must be stored before languageFile is called, which builds its name from it.
    // The three-byte field holds two letters and the terminator.
    std::snprintf(Launcher.language, sizeof Launcher.language, "%s", code.c_str());
    const std::string file = languageFile();
    char value[256];
    for (unsigned i = 0; i < kLauncherTextCount; ++i) {
        // The built-in text goes in first and only a non-empty entry replaces it, so a missing
        // file, key or value never leaves a label blank.
        Launcher.texts[i] = kTexts[i].builtIn;
        GetPrivateProfileStringA("GUI", kTexts[i].key, "", value, sizeof value, file.c_str());
        if (value[0]) Launcher.texts[i] = value;
    }
}

std::string LauncherWelcomeText() {
    char section[2048];
    const DWORD n = GetPrivateProfileSectionA("TXT", section, sizeof section, languageFile().c_str());
    std::string joined;
    // The section arrives as strings that each end in a zero, with one more zero after the last.
    // For "Hola" and "Adios" n is 11: at goes 0, 5, 11, and the result is the two words with a
    // blank line between them.
    for (DWORD at = 0; at < n && section[at];) {
        const std::size_t length = std::strlen(section + at);
        if (!joined.empty()) joined += "\n\n";
        joined.append(section + at, length);
        at += static_cast<DWORD>(length) + 1;
    }
    return joined.empty() ? kWelcome : joined;
}

// Units change at 1024 and 1048576: 1023 gives "(1023Bytes)", 1536 gives "(1.50KBytes)" and
// 1048576 gives "(1.00MBytes)". Just below a limit the rounding shows, as 1048575 gives
// "(1024.00KBytes)".
std::string FormatByteCount(std::uint64_t bytes) {
    char out[64];
    if (bytes < 1024)
        std::snprintf(out, sizeof out, "(%dBytes)", static_cast<int>(bytes));
    else if (bytes < 1048576)
        std::snprintf(out, sizeof out, "(%.2fKBytes)", static_cast<double>(bytes) / 1024.0);
    else
        std::snprintf(out, sizeof out, "(%.2fMBytes)", static_cast<double>(bytes) / 1048576.0);
    return out;
}

// Works in two passes: the dialog and the control sizes are scaled first, then the positions. Each
// call scales what is on screen now, so a second call would scale again unless both factors are 1.
void FixDialogLayout(HWND dialog, int bitmap, const int* controls, std::size_t count) {
    RECT units{0, 0, 100, 100};
    // Turns 100 by 100 dialog units into pixels for the dialog's real font. The factors follow
    // from that: a font measuring 200 pixels across gives sx = 150 / 200 = 0.75.
    MapDialogRect(dialog, &units);
    if (units.right <= 0 || units.bottom <= 0) return;
    const float sx = 150.0f / static_cast<float>(units.right), sy = 163.0f / static_cast<float>(units.bottom);

    RECT d;
    GetWindowRect(dialog, &d);
    const int w = static_cast<int>(static_cast<float>(d.right - d.left) * sx);
    const int h = static_cast<int>(static_cast<float>(d.bottom - d.top) * sy);
    const int cx = (d.left + d.right) / 2, cy = (d.top + d.bottom) / 2;
    // The dialog keeps its centre. With sx 0.75, one reaching from x 300 to 700 has centre 500 and
    // new width 300, so its left edge goes to 350.
    SetWindowPos(dialog, nullptr, cx - w / 2, cy - h / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);

    for (std::size_t i = 0; i < count; ++i) {
        HWND c = GetDlgItem(dialog, controls[i]);
        RECT r;
        // A control that the dialog does not have is skipped, and the others are still laid out.
        if (!c || !GetWindowRect(c, &r)) continue;
        SetWindowPos(c, nullptr, 0, 0, static_cast<int>(static_cast<float>(r.right - r.left) * sx + 0.5f),
                     static_cast<int>(static_cast<float>(r.bottom - r.top) * sy + 0.5f),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Read again because the dialog has moved. Its controls moved along with it, so their offsets
    // from this new rectangle are still the unscaled ones.
    GetWindowRect(dialog, &d);
    const int fx = GetSystemMetrics(SM_CXFIXEDFRAME), fy = GetSystemMetrics(SM_CYFIXEDFRAME);
    auto move = [&](int id) {
        HWND c = GetDlgItem(dialog, id);
        RECT r;
        if (!c || !GetWindowRect(c, &r)) return;
        // The offset is measured from the dialog's outer edge, so the frame comes off after
        // scaling. An offset of 40 with sx 0.75 and a 3 pixel frame gives 30 + 0.5 - 3, cut to 27.
        SetWindowPos(c, nullptr, static_cast<int>(static_cast<float>(r.left - d.left) * sx + 0.5f - fx),
                     static_cast<int>(static_cast<float>(r.top - d.top) * sy + 0.5f - fy), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    move(bitmap);
    for (std::size_t i = 0; i < count; ++i) move(controls[i]);
}

void ShowDialogPage(int page) {
    HWND show = page == 0 ? Launcher.mainDialog : Launcher.accountDialog;
    HWND hide = page == 0 ? Launcher.accountDialog : Launcher.mainDialog;
    ShowWindow(show, SW_SHOW);
    ShowWindow(hide, SW_HIDE);
    // PumpLauncherMessage uses the page to pick the dialog that gets keyboard handling, so it must
    // match the visible one.
    Launcher.page = page;
}

// Only whether the file opens counts; its contents are not read.
bool CheckAccountDone() {
    HANDLE f = CreateFileA(kAccountFlagFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        ShowDialogPage(1);
        return false;
    }
    CloseHandle(f);
    ShowDialogPage(0);
    return true;
}

void SetMainButtonState(DWORD state) {
    HWND main = GetDlgItem(Launcher.mainDialog, IDC_MAIN_BUTTON), quit = GetDlgItem(Launcher.mainDialog, IDC_QUIT);
    static const LauncherText labels[] = {TEXT_MAIN_BUTTON_CONNECT, TEXT_MAIN_BUTTON_CANCEL, TEXT_MAIN_BUTTON_PLAY};
    // Must come before labels is indexed, which has one entry for each of the three roles. An
    // unknown state changes nothing.
    if (state > BUTTON_PLAY) return;
    Launcher.buttonState = state;
    EnableWindow(main, TRUE);
    // Quit is disabled only in the Cancel role, that is, while a session runs.
    EnableWindow(quit, state != BUTTON_CANCEL);
    SetWindowTextA(main, text(labels[state]));
}

// Paints straight onto the two controls, outside their own painting, so a redraw of a control
// wipes the bar. The repaint timer calls this again with the stored progress to restore it.
void DrawProgressBars(float total, float file) {
    const std::pair<int, float> bars[] = {{IDC_TOTAL_BAR, total}, {IDC_FILE_BAR, file}};
    for (auto [id, fraction] : bars) {
        HWND bar = GetDlgItem(Launcher.mainDialog, id);
        RECT r;
        if (!bar || !GetWindowRect(bar, &r)) continue;
        // A value beyond the whole (or no number at all) draws a full or an empty bar.
        fraction = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
        const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
        // Below 7 pixels nothing is left inside the border of the bar.
        if (w < 7 || h < 7) continue;
        // A control 105 pixels wide gives w 106 and 100 usable pixels. At 0.25 filled is 25, so
        // black covers x 2 to 27 and white 27 to 102.
        const int filled = static_cast<int>(static_cast<float>(w - 6) * fraction);
        HDC dc = GetDC(bar);
        if (!dc) continue;
        const RECT black{2, 2, 2 + filled, h - 4}, white{filled + 2, 2, w - 4, h - 4};
        FillRect(dc, &black, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, &white, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(bar, dc);
    }
}

// Events that end a session set their flags first and then ask for the disconnect, because
// onSessionEnd reads those flags when LOGINMSG_DISCONNECTED arrives.
DWORD UpdateEventProc(HWND, UINT message, WPARAM data1, DWORD_PTR data2, DWORD) {
    const LPARAM lParam = static_cast<LPARAM>(data2);
    switch (message) {
    case NETMSG_CONSOLEOUTPUT:
        return 1;
    case UPDATEMSG_FINISHED:
        // Both flags are needed: stopped keeps the connection-lost text away, and updateFinished
        // makes onSessionEnd offer Play.
        Launcher.stopped = Launcher.updateFinished = true;
        disconnect();
        return 1;
    case UPDATEMSG_STOPPED:
    case LOGINMSG_CONNECTIONFAILED:
        Launcher.stopped = true;
        disconnect();
        return 1;
    case UPDATEMSG_STATUS:
        // A stopped session keeps the text that says why it stopped: a late
        // "Fichero recibido." of a refused download must not replace it. Only
        // the special update announces itself after its notice.
        if (const char* status = LoginEventText(message, data1, lParam);
            status && (!Launcher.stopped || Launcher.specialUpdatePending))
            setText(IDC_STATUS, status);
        // Released only after the status text has been used, since that text may lie in the
        // event's data.
        FreeLoginEventData(message, data1, lParam);
        return 1;
    case UPDATEMSG_PROGRESS:
        // Per mille values beyond the whole are taken as the whole.
        Launcher.totalProgress = static_cast<float>(std::min<DWORD_PTR>(data1, 1000));
        // Both values are stored as well as drawn, so that the timer can repaint the same picture.
        // A value of 250 is drawn as 0.25.
        Launcher.fileProgress = static_cast<float>(std::min<DWORD_PTR>(data2, 1000));
        DrawProgressBars(Launcher.totalProgress / 1000, Launcher.fileProgress / 1000);
        return 1;
    case LOGINMSG_ROOMCHAT: {
        const char* name = GetLoginPlayerName(static_cast<DWORD>(data1));
        const char* line = LoginEventText(message, data1, lParam);
        // The line is data: it never becomes a format.
        ConsolePrint("<%s> %s", name ? name : "", line ? line : "");
        FreeLoginEventData(message, data1, lParam);
        return 0;
    }
    case LOGINMSG_CONNECTED:
        // A connection alone brings no update; the check has to be requested once the session
        // stands.
        LauncherLoginCommand(LOGINCMD_CHECKUPDATES, 0, 0, 0);
        return 1;
    case LOGINMSG_DISCONNECTED:
        onSessionEnd();
        return 1;
    case LOGINMSG_LOGINREJECTED:
        Launcher.stopped = true;
        // Written directly, because with stopped set onSessionEnd leaves the status line as it is.
        setText(IDC_STATUS, failureText(data1));
        disconnect();
        return 1;
    case UPDATEMSG_SPECIALUPDATE:
        // With specialUpdatePending set, status texts still get through although the session is
        // stopped, and onSessionEnd starts the new launcher program.
        Launcher.stopped = Launcher.specialUpdatePending = true;
        disconnect();
        return 1;
    case UPDATEMSG_BYTECOUNTS:
        setText(IDC_TOTAL_BYTES, FormatByteCount(data1).c_str());
        setText(IDC_FILE_BYTES, FormatByteCount(data2).c_str());
        return 1;
    }
    return 0;
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The network library sees each message before the dialog does; this is how its notifications
    // get from the window to UpdateEventProc.
    DispatchNetMessage(dialog, message, wParam, lParam);
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_TIMER:
        if (wParam == kRepaintTimer)
            DrawProgressBars(Launcher.totalProgress / 1000, Launcher.fileProgress / 1000);
        return 0;
    case WM_COMMAND:
        // Other notifications of the controls are swallowed, so only real clicks reach onCommand.
        if (HIWORD(wParam) == BN_CLICKED) onCommand(LOWORD(wParam));
        return 1;
    case WM_CLOSE:
        // Closing the window always ends the launcher, whatever the session does.
        PostQuitMessage(0);
        return 1;
    }
    return 0;
}

bool CreateLauncherDialogs(HINSTANCE instance) {
    Launcher = LauncherState{};
    // Gives text() something to return before the language file is read, and also if creating the
    // dialogs fails.
    for (unsigned i = 0; i < kLauncherTextCount; ++i) Launcher.texts[i] = kTexts[i].builtIn;
    ReadUpdatesServerConfig();
    // Both dialogs are created by id, so their templates must be registered first.
    RegisterLauncherResources();
    Launcher.mainDialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
    Launcher.accountDialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_ACCOUNT), nullptr, MainDialogProc, 0);
    if (!Launcher.mainDialog || !Launcher.accountDialog) {
        std::fprintf(stderr, "Vornhal: cannot create the dialogs\n");
        DestroyLauncherDialogs();
        return false;
    }
    // Both stay hidden until CheckAccountDone picks one, so a failing network start shows its
    // message without a dialog behind it.
    ShowWindow(Launcher.mainDialog, SW_HIDE);
    ShowWindow(Launcher.accountDialog, SW_HIDE);
    LoadLauncherTexts();
    applyTexts();
    // Needs the loaded texts for the button's label.
    SetMainButtonState(BUTTON_CONNECT);
    fixLayouts();
    Launcher.timer = SetTimer(Launcher.mainDialog, kRepaintTimer, kRepaintMs, nullptr);
    return true;
}

// Also cleans up after a half-finished creation, hence the test of each handle. The timer goes
// before the window it belongs to, and the reset state makes a second call do nothing.
void DestroyLauncherDialogs() {
    if (Launcher.timer) KillTimer(Launcher.mainDialog, Launcher.timer);
    if (Launcher.mainDialog) DestroyWindow(Launcher.mainDialog);
    if (Launcher.accountDialog) DestroyWindow(Launcher.accountDialog);
    Launcher = LauncherState{};
}

bool StartUpdateLibrary() {
    SetNetDebugFile(false);
    if (!NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(Launcher.mainDialog))) {
        MessageBoxA(nullptr, text(TEXT_ERROR_WINSOCK), text(TEXT_ERROR_WINSOCK_TITLE), MB_OK | MB_ICONSTOP);
        return false;
    }
    // The flags are clean and the login system is running before UpdateEventProc is registered, so
    // its first notification finds everything in place.
    clearSessionFlags();
    InitLoginSystem();
    GetLoginClient().SetServerNumbers(666, Launcher.serverNumber);
    Launcher.procId = RegisterProc(UpdateEventProc);
    return true;
}

void StopUpdateLibrary() {
    // Unregistered first, so that the shutdown steps below no longer reach UpdateEventProc.
    UnregisterProc(Launcher.procId);
    Launcher.procId = 0;
    ShutdownLoginSystem();
    NetworkCommand(NETCMD_SHUTDOWN);
}

bool PumpLauncherMessage(MSG& msg) {
    if (msg.message == WM_QUIT) return false;
    // Gives the visible dialog its Tab and Enter handling. Messages it does not take, such as the
    // main dialog's timer while the account dialog is shown, are dispatched as usual.
    if (!IsDialogMessageA(Launcher.page == 0 ? Launcher.mainDialog : Launcher.accountDialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

int LauncherMain(HINSTANCE instance, const char* commandLine) {
    // Checked before anything else: in this mode the running program is the new launcher file
    // itself, which the lines below delete on a normal start.
    if (IsSelfInstallCommand(commandLine)) return SelfInstall(CopyFileA, Sleep);
    // A read-only file cannot be deleted, so the attribute is cleared first. If no new launcher
    // was left behind, both calls simply fail.
    SetFileAttributesA(kNewLauncherProgram, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(kNewLauncherProgram);
    if (!CreateLauncherDialogs(instance)) return 1;
    if (!StartUpdateLibrary()) {
        DestroyLauncherDialogs();
        return 0;
    }
    // Comes after the library has started and shows the first window the player sees.
    CheckAccountDone();
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) PumpLauncherMessage(msg);
    // The library stops while the main dialog still exists, because it was started with that
    // window.
    StopUpdateLibrary();
    DestroyLauncherDialogs();
    return static_cast<int>(msg.wParam);
}
