// The MENU screen: its sub-screens, the main menu and the login screen. The
// screen buttons and the Menu2.INI readers are in Menu/buttons.cpp.

#include "client/frontend/Menu.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "KVDLibrary/KVD.h"
#include "Orvane/AppFrame.h"
#include "Orvane/Ident.h"
#include "Orvane/Login.h"
#include "Orvane/Video.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "client/services/random.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/GameSound.h"
#include "client/world/StateLoop.h"
#include "client/services/settings.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/MessageWin.h"
#include "client/windows/GameWinId.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/profile.h"

// Runs the front-end menu as a small state machine. MenuSetState closes the old sub-screen when
// asked, records the new one in MenuState and opens it; FrameMenu then repaints the background and
// buttons and hands keys and clicks to that sub-screen. A handler leaves the menu by setting
// MenuDone, which makes FrameMenu return 0, with game_status naming the next screen when it
// changes. The login fields and the status line outlive the sub-screens, so the connection code
// can read the credentials after the menu has closed.
BYTE NoLoadingScreen = 0;
BYTE MenuDone = 0;
DWORD MenuState = 0;
InputManage LoginFields;
char LoginStatusText[2][kLoginStatusSize] = {};
float LoginStatusStart = 0, LoginStatusDuration = 0;
BLOCK* LoginBackground = nullptr;
BYTE ForcedLoginLayout = 0;
BYTE LoginReconnect = 0;

namespace {

constexpr int kLoginFieldMax = 10;
constexpr int kNameField = 0, kPasswordField = 1;

void Wipe(void* p, std::size_t n) {
    // volatile: the compiler must not drop the stores to memory about to be freed.
    auto* v = static_cast<volatile BYTE*>(p);
    for (std::size_t i = 0; i < n; ++i) v[i] = 0;
}



}  // namespace

void LoadMenuBackground(const char* folder, const char* file) {
    char path[128];
    std::snprintf(path, sizeof path, "DATA\\MENU\\%s\\", folder);
    SearchPath.Add(path);
    // Frees the picture of a sub-screen that was not closed first, since MenuSetState can be
    // called with closeOld 0.
    if (MenuBackground) FreeBlock(MenuBackground);
    MenuBackground = LoadBlock(file, 16);
    if (!MenuBackground) {
        // The folder is taken off here because the caller's own Remove is not reached when the
        // game aborts. Callers must remove exactly the text built above, final backslash included.
        SearchPath.Remove(path);
        AbortGame(GetText(6), GetFormat(14, "%s"), file);
    }
    SetColorKey(MenuBackground->surface, Rgb16(255, 0, 255));
}

namespace {

// Empties both lines; the zero duration also switches off the expiry test in DrawLoginStatus.
void ClearStatus() {
    LoginStatusText[0][0] = LoginStatusText[1][0] = 0;
    LoginStatusDuration = 0;
}

// The buttons of a section's layouts: each a text button or a label.
struct LayoutEntry {
    // Index into MenuButtons, which the click handlers compare with HoveredButton. It need not
    // equal the entry's place in the table.
    int slot;
    BYTE label;  // 1 a label in font, else a text button
    int text;
    // Read for labels; text buttons take the fixed fonts 9, 10 and 11 instead.
    int font;
};

// Fills buttons from one section. The offset runs on from layout to layout, so entry i takes the
// i-th group of four lines and the table must keep the section's order, whatever slots it names.
void LoadLayouts(const char* section, DWORD size, const LayoutEntry* entries, int n, DWORD count) {
    const MenuSection s = ReadMenuSection(section, size);
    DWORD offset = 0;
    for (int i = 0; i < n; ++i) {
        int x, y, align;
        ReadButtonLayout(s, offset, x, y, align);
        CheckButton& b = MenuButtons[entries[i].slot];
        if (entries[i].label)
            b.CreateLabel(x, y, GetText(entries[i].text), entries[i].font, align, -1);
        else
            b.CreateText(x, y, GetText(entries[i].text), 9, 10, 11, align, -2, -1, -3);
    }
    // Highest used slot plus one rather than the number of entries: the main menu fills slots 0,
    // 1, 3 and 4, so n is 4 but count must be 5 for slot 4 to be drawn and tested.
    MenuButtonCount = count;
}

// Validates the typed credentials and asks for the connection; it does not connect itself. It runs
// inside FrameMenu, which sees MenuDone in the same frame, takes the login picture and ends the
// loop.
void LoginCheck() {
    LoginFields.StoreFocusedText();
    const char* text = nullptr;
    // The name is tested first, so when both fields are short the player sees text 200. Six
    // characters pass, five do not.
    if (LoginFields.GetLength(0) < 6)
        text = GetText(200);
    else if (LoginFields.GetLength(1) < 6)
        text = GetText(201);
    if (text) {
        SetLoginStatus(text, 20000);
        return;
    }
    MenuDone = 1;
    game_status = LOGIN_CONEXION;
    LoginConnectMode = 0;
    SaveLastLogin();
}

// The login screen as it stands, into LoginBackground (made when missing).
void TakeLoginBackground() {
    // A picture left by an earlier failed login is drawn over instead of being allocated again.
    if (!LoginBackground) {
        LoginBackground = NewFilledBlock(640, 480, 0, false);
        if (!LoginBackground) AbortGame("ERROR", "%s", "Unable to create login background");
    }
    if (MenuBackground) BlitClipped(MenuBackground->surface, BackBlock->surface, 0, 0, 640, 480, 0, 0, 0);
    // Slots 3 and 4 are the login layout's two text buttons. They are forced to state 2 so the
    // picture does not keep whatever state the pointer gave them.
    for (int i : {3, 4})
        if (MenuButtons[i].kind) MenuButtons[i].state = 2;
    DrawButtons();
    LoginFields.Draw();
    BlitClipped(BackBlock->surface, LoginBackground->surface, 0, 0, 640, 480, 0, 0, 0);
}

}  // namespace

// ---- The login fields ----------------------------------------------------------------------------

void CreateLoginFields() {
    // Guards the creation so that later calls keep the typed text. The accessors below call this
    // function first, so they work even before the login screen has been opened.
    static bool created = false;
    if (!created) {
        created = true;
        LoginFields.Create(2);
        LoginFields.SetField(0, 266, 148, 195, kLoginFieldMax, 2, 5, 3, 0);
        LoginFields.SetField(1, 266, 226, 195, kLoginFieldMax, 3, 5, 3, 0);
    }
}

const char* GetLoginName() {
    CreateLoginFields();
    const char* t = LoginFields.GetText(kNameField);
    return t ? t : "";
}

void SetLoginName(const char* name) {
    CreateLoginFields();
    LoginFields.SetText(0, name);
}

const char* GetLoginPassword() {
    CreateLoginFields();
    const char* t = LoginFields.GetText(kPasswordField);
    return t ? t : "";
}

void SetLoginPassword(const char* password) {
    CreateLoginFields();
    LoginFields.SetText(1, password);
}

void LoadLastLogin() {
    char name[16];
    GetPrivateProfileStringA("GameFlags", "LastLogin", "", name, sizeof name, ClientIni());
    SetLoginName(name);
}

void SaveLastLogin() {
    const char* name = GetLoginName();
    // An empty name is not written, so the name saved earlier stays in the ini.
    if (name && *name) WriteIniString("GameFlags", "LastLogin", name);
}

std::vector<BYTE> GetLoginPacketData() {
    const char* name = GetLoginName();
    const char* password = GetLoginPassword();
    const std::size_t n = std::strlen(name), p = std::strlen(password);
    // Both NULs come from the zero fill. A 6-character name and an 8-character password give 16
    // bytes: the name at 0 to 5, a NUL at 6, the password at 7 to 14 and a NUL at 15.
    std::vector<BYTE> data(n + p + 2, 0);
    std::memcpy(data.data(), name, n);
    std::memcpy(data.data() + n + 1, password, p);
    return data;
}

void WipeLoginPacketData(std::vector<BYTE>& data) {
    // Must come before clear(), which sets the size to 0 and would leave nothing to overwrite.
    Wipe(data.data(), data.size());
    data.clear();
}

void SetLoginStatus(const char* text, DWORD durationMs) {
    // A text already in line 1 is kept as it is (never copied onto itself).
    if (text != LoginStatusText[0]) std::snprintf(LoginStatusText[0], kLoginStatusSize, "%s", text ? text : "");
    SetLoginStatusTime(durationMs);
}

void SetLoginStatusTime(DWORD durationMs) {
    LoginStatusStart = static_cast<float>(GetTickCount());
    LoginStatusDuration = static_cast<float>(durationMs);
}

// ---- MENU ----------------------------------------------------------------------------------------

int InitMenu() {
    LogPrintf("\n<InitMenu>");
    ShowMouseCursor(1);
    SetMouseCursor(0, 0, 0);
    // Opens whichever sub-screen MenuState already holds. It stays 3 after a login attempt, so
    // coming back to MENU shows the login screen again. Nothing is open at this point, hence
    // closeOld 0.
    MenuSetState(MenuState, 0);
    return 1;
}

void MenuSetState(DWORD state, BYTE closeOld) {
    // Must precede the assignment below, because CloseMenuScreen chooses what to close from
    // MenuState.
    if (closeOld) CloseMenuScreen();
    MenuState = state;
    switch (state) {
    case 0: OpenMainMenu(); break;
    case 1: OpenCredits(); break;
    case 3:
        CloseWin(FindWin(kCharChoiceFirstWin));
        CloseWin(FindWin(kCharChoiceThirdWin));
        OpenLoginScreen();
        break;
    case 4: OpenOptions(); break;
    default: break;
    }
    DrawButtons();
    if (state == 3) DrawLoginStatus();
}

// Leaves MenuState unchanged, which lets EndMenu close the sub-screen while InitMenu can still
// reopen the same one later.
void CloseMenuScreen() {
    switch (MenuState) {
    case 0: CloseMainMenu(); break;
    case 1: CloseCredits(); break;
    case 3: CloseLoginScreen(); break;
    case 4: CloseOptions(); break;
    default: break;
    }
}

// One frame, painted from back to front: background, screen buttons, sub-screen, windows, mouse
// cursor. Returns 1 to go on and 0 to end the loop.
int FrameMenu() {
    if (SurfacesLost && StateLoop.restoreLostSurfaces) StateLoop.restoreLostSurfaces();
    // Without a back buffer the frame draws nothing and reads no input, but a finished menu can
    // still end.
    if (!BackBlock || !BackBlock->surface) return MenuDone ? 0 : 1;
    if (MenuBackground)
        BlitClipped(MenuBackground->surface, BackBlock->surface, 0, 0, 640, 480, 0, 0, 0);
    else
        FillRect(BackBlock->surface, 0, 0, 640, 480, 0);
    End2DFrame();
    // The hover test comes before the handlers below, which act on HoveredButton.
    UpdateButtonsHover(1);
    DrawButtons();
    switch (MenuState) {
    case 0: {
        const int h = GetFontLineHeight(1) + 1;
        char joined[512];
        std::snprintf(joined, sizeof joined, "%s  %s", GetText(4), GetText(5));
        const char* lines[] = {GetText(2), GetText(3), joined};
        for (int i = 0; i < 3; ++i) {
            SetFontColour(1, lines[i], Rgb16(255, 255, 255));
            PrintFontText(1, BackBlock, 320 - GetTextWidth(1, lines[i]) / 2, 479 - 4 * h + i * h, lines[i], 1, 0);
        }
        UpdateMainMenu();
        OnMainMenuClick();
        break;
    }
    case 3:
        DrawLoginStatus();
        // An open modal window keeps keys and clicks from the login screen, which is still drawn
        // behind it.
        if (!ModalWin) {
            OnLoginScreenKeys();
            OnLoginScreenClick();
        }
        break;
    case 1:
        DrawCredits();
        UpdateCreditsKeys();
        // The keys may just have left the credits, so the state is tested again before dragging.
        if (MenuState == 1) DragCredits();
        break;
    case 4:
        if (NetState == NETSTATE_NORMAL) {
            // Raised just for this call, so the world frame can tell that it is running inside the
            // menu.
            WorldFrameEmbedded = 1;
            if (StateLoop.mainWorldFrame) StateLoop.mainWorldFrame();
            WorldFrameEmbedded = 0;
        }
        DrawOptionButtons();
        // A screen button under the pointer takes precedence over the option entries.
        if (HoveredButton < 0)
            UpdateOptionButtonsHover();
        else
            DropOptionHover();
        UpdateOptions();
        OnOptionsClick();
        break;
    default: break;
    }
    // Has to happen in this last frame, since EndMenu frees the background and resets the buttons.
    // Coming before the windows and the cursor keeps this frame's drawing of them out of the
    // picture.
    if (MenuDone && MenuState == 3 && game_status == LOGIN_CONEXION) TakeLoginBackground();
    ProcessWinMouse();
    if (ConsoleOpen && IsTextInputActive()) DrawTextInput(0);
    DrawMouseCursor();
    if (MenuState == 4) UpdateNetState();
    return MenuDone ? 0 : 1;
}

int EndMenu() {
    LogPrintf("\n<EndMenu>");
    CloseMenuScreen();
    // Drops messages of this menu visit; a text set later, while connecting, survives to be shown
    // by OpenLoginScreen.
    ClearStatus();
    HoveredButton = -1;
    SetMouseCursor(0, 0, 0);
    return 1;
}

// ---- Main menu ------------------------------------------------------------------------------------

void OpenMainMenu() {
    LoadMenuBackground("Principal", "Menu Principal.pcx");
    LoadMainMenuLayout();
    SetMouseCursor(0, 0, 0);
    ShowMouseCursor(1);
    // Undoes the search path entry that LoadMenuBackground leaves behind.
    SearchPath.Remove("DATA\\MENU\\Principal\\");
    LogPrintf("\nMenu princiapl inicializado");
    ClientDebugLog("#fForcedLogin #a<%s>", ForceLogin);
}

void LoadMainMenuLayout() {
    static const LayoutEntry entries[] = {{0, 0, 687, 0}, {1, 0, 688, 0}, {3, 0, 689, 0}, {4, 0, 684, 0}};
    LoadLayouts("MAINMENU", 1024, entries, 4, 5);
}

void UpdateMainMenu() {
    if (!ConsoleOpen && KeyHit[VK_ESCAPE]) {
        // Clearing the hit keeps the same key press from being handled again.
        KeyHit[VK_ESCAPE] = 0;
        MenuDone = 1;
        game_status = SALIR_DE_JUEGO;
    }
}

void OnMainMenuClick() {
    if (MenuLeftPressed()) {
        if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
        // Consumed before the switch, so the sub-screen opened below does not react to the same
        // press.
        MouseState.LeftClick = 0;
        switch (HoveredButton) {
        case 0: MenuSetState(3, 1); break;
        case 1: MenuSetState(4, 1); break;
        case 3:
            // Opens the credits without closing the main menu and ends the loop with game_status
            // unchanged.
            MenuSetState(1, 0);
            MenuDone = 1;
            break;
        case 4:
            MenuDone = 1;
            game_status = SALIR_DE_JUEGO;
            break;
        default: break;
        }
    }
    MenuConsumeRightPress();
}

void CloseMainMenu() {
    FreeMenuBackground();
    ResetMenuButtons();
    // Clearing the first character is enough for DrawLoginStatus to treat the line as empty, so an
    // old message does not follow the player from the main menu to the login screen.
    LoginStatusText[0][0] = 0;
}

// ---- Login screen --------------------------------------------------------------------------------

void OpenLoginScreen() {
    LoginReconnect = 0;
    NoLoadingScreen = 1;
    LoadMenuBackground("ConexOk", "Estableciendo Conexion si.pcx");
    LoadLoginLayout();
    SetMouseCursor(0, 0, 0);
    ShowMouseCursor(1);
    CreateLoginFields();
    LoginFields.SetFocus(0, 1);
    LoadLastLogin();
    // Must follow LoadLastLogin: with a remembered name and no password the cursor starts in the
    // password field, otherwise it stays in the name field.
    if (!LoginFields.IsEmpty(0) && LoginFields.IsEmpty(1)) LoginFields.SetFocus(1, 1);
    SearchPath.Remove("DATA\\MENU\\ConexOk\\");
    // A message from before the screen opened, such as one left by a failed connection, gets a
    // fresh 30 seconds from now; text 143 is dropped instead.
    if (LoginStatusText[0][0]) {
        if (strcasecmp(LoginStatusText[0], GetText(143)) == 0)
            LoginStatusText[0][0] = 0;
        else
            SetLoginStatusTime(30000);
    }
    ForcedLoginLayout = 0;
    ClearConnectingTexts();
    if (ForceLogin[0]) OpenConfirmNoticeWin(GetText(950));
}

void LoadLoginLayout() {
    // Slots 3 and 4 must stay the two buttons, because OnLoginScreenClick and TakeLoginBackground
    // refer to them by number.
    static const LayoutEntry entries[] = {
        {0, 1, 690, 12}, {1, 1, 690, 6}, {2, 1, 691, 6}, {3, 0, 687, 0}, {4, 0, 638, 0}};
    LoadLayouts("CONEX_OK", 1024, entries, 5, 5);
}

void OnLoginScreenKeys() {
    if (ConsoleOpen) return;
    if (KeyHit[VK_TAB]) {
        KeyHit[VK_TAB] = 0;
        PlayMenuSample(TypingSamples[RandomRange(5, 7)]);
        if (KeyDown[VK_SHIFT] || KeyDown[VK_LSHIFT] || KeyDown[VK_RSHIFT])
            LoginFields.FocusPrev();
        else
            LoginFields.FocusNext();
    }
    if (KeyHit[VK_ESCAPE]) {
        KeyHit[VK_ESCAPE] = 0;
        MenuSetState(0, 1);
        // Stops here so that Enter in the same frame cannot start a login from the screen just
        // closed.
        return;
    }
    if (KeyHit[VK_RETURN]) {
        KeyHit[VK_RETURN] = 0;
        LoginCheck();
    }
}

void OnLoginScreenClick() {
    if (MenuLeftPressed()) {
        if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
        MouseState.LeftClick = 0;
        if (HoveredButton == 3) {
            LoginCheck();
        } else if (HoveredButton == 4) {
            MenuSetState(0, 1);
            // Skips the focus step, as the login screen is already closed and its fields have lost
            // the focus.
            return;
        }
        LoginFields.FocusAtMouse();
    }
    MenuConsumeRightPress();
}

void DrawLoginStatus() {
    LoginFields.Draw();
    // A duration of 0 never expires. A text set at tick 100000 for 20000 ms is removed once the
    // tick count passes 120000.
    if (LoginStatusDuration != 0 &&
        static_cast<float>(GetTickCount()) > LoginStatusStart + LoginStatusDuration)
        ClearStatus();
    const bool empty = LoginStatusText[0][0] == 0;
    DrawCaption(nullptr, empty ? GetText(467) : LoginStatusText[1], empty ? GetText(466) : LoginStatusText[0], 6, 320,
                315, 1, 0);
}

void CloseLoginScreen() {
    FreeMenuBackground();
    ResetMenuButtons();
    // Takes the focus away but keeps the text, which GetLoginPacketData reads after the screen has
    // closed.
    LoginFields.KillFocus();
}

// Fills the fields and leaves the menu as LoginCheck does, but without its length tests. The
// forced name also becomes the saved LastLogin.
void ApplyForcedLogin() {
    SetLoginName(ForceLogin);
    SetLoginPassword(ForcePassword);
    MenuDone = 1;
    game_status = LOGIN_CONEXION;
    LoginConnectMode = 0;
    SaveLastLogin();
    ForcedLoginLayout = 1;
}

void RestoreMenuSurfaces() {
    // The generator's composed surfaces are drawn again from the images it keeps.
    if (game_status == GENERADOR) RestoreGeneradorSurfaces();
}


