#pragma once
// The MENU screen with its sub-screens (main menu, credits, login screen,
// options), the shared screen buttons of every full-screen screen and the
// readers of the "Menu2.INI" layout sections.

#include <string>
#include <vector>

#include "client/toolkit/CheckButton.h"
#include "client/toolkit/InputManage.h"
#include "platform/types.h"

struct BLOCK;
struct ServerEntry;

// ---- Screen buttons and Menu2.INI ----------------------------------------------------------------

constexpr int kMenuButtonMax = 40;
// -- One screen: the running screen's buttons, reset by ResetMenuButtons when it closes --
// The shared buttons: entries 0 .. MenuButtonCount - 1 are drawn and tested.
extern CheckButton MenuButtons[kMenuButtonMax];
extern DWORD MenuButtonCount;
// The entry under the pointer, -1 none.
extern int HoveredButton;

// Draws the active entries onto the back buffer (scrolling labels move).
void DrawButtons();
// The hover test; setCursor lets it change the mouse cursor.
void UpdateButtonsHover(BYTE setCursor);
// Resets every entry, count 0, nothing hovered.
void ResetMenuButtons();

// A section of Menu2.INI read whole, cut to its buffer size: NUL-ended lines
// followed by an empty line; always ends with two NULs past the read size.
struct MenuSection {
    std::vector<char> bytes;
};
// Reads a section of an ini file into a buffer of size bytes.
MenuSection ReadIniSection(const char* path, const char* section, DWORD size);
// Reads a section of "DATA\CONFIG\Menu2.INI" into a buffer of size bytes
// (a longer section loses its last lines).
MenuSection ReadMenuSection(const char* section, DWORD size);
// The line at offset (offset moves past it); "" at or past the section's end.
const char* GetSectionString(const MenuSection& section, DWORD& offset);
// The line at offset as an optionally signed decimal (0 when none).
int GetSectionInt(const MenuSection& section, DWORD& offset);
// A layout of four lines (name, x, y, align); returns the name.
const char* ReadButtonLayout(const MenuSection& section, DWORD& offset, int& x, int& y, int& align);

// ---- MENU and the login screen --------------------------------------------------------------------

// -- The program: the sub-screen, the switches between the front-end screens,
// the login fields (made once, their text kept) and the status line (never
// freed; SetLoginStatus replaces its text, the screens empty it) --
// The menu's sub-screen: 0 main menu, 1 credits, 2 none, 3 login, 4 options.
extern DWORD MenuState;
// The login screen's fields: 0 login name, 1 password.
extern InputManage LoginFields;
// Set while the login screen is up: the loading screen draws nothing meanwhile.
extern BYTE NoLoadingScreen;
// The connecting screen's layout: 1 after a forced login, 0 from the login screen.
extern BYTE ForcedLoginLayout;
// 1 while the login is an automatic reconnection.
extern BYTE LoginReconnect;
// The timed status line of the front-end screens: two lines, the time (ms of
// GetTickCount) line 1 was set and how long it stays (0: untimed).
constexpr int kLoginStatusSize = 256;
extern char LoginStatusText[2][kLoginStatusSize];
extern float LoginStatusStart, LoginStatusDuration;

// -- One screen (MENU): MenuDone cleared by the kernel before the loop, the
// background freed by FreeMenuBackground when its sub-screen closes --
// Ends the MENU loop.
extern BYTE MenuDone;
// The current sub-screen's background.
extern BLOCK* MenuBackground;

// -- One login: taken when the login starts, freed by InitInfoModelos (after
// a failed login the next one draws over it) --
// The login screen's picture (the connecting screen's background), or null.
extern BLOCK* LoginBackground;

// Line 1 = text for durationMs (0: until replaced).
void SetLoginStatus(const char* text, DWORD durationMs);
// Times the text line 1 holds for durationMs from now.
void SetLoginStatusTime(DWORD durationMs);

// The login screen's fields 0 and 1 (the password stays in memory only: never
// logged, shown in the clear or written).
const char* GetLoginName();
void SetLoginName(const char* name);
const char* GetLoginPassword();
void SetLoginPassword(const char* password);
// The account field from and to [GameFlags] LastLogin of the client ini (15 characters).
void LoadLastLogin();
void SaveLastLogin();
// The credentials block of the login: the login name, a NUL, the password, a NUL.
std::vector<BYTE> GetLoginPacketData();
// Overwrites a credentials block before it is freed.
void WipeLoginPacketData(std::vector<BYTE>& data);

// The MENU state's callbacks.
int InitMenu();
int FrameMenu();
int EndMenu();
// Switches the sub-screen, closing the current one first when closeOld.
void MenuSetState(DWORD state, BYTE closeOld);
void CloseMenuScreen();
void OpenMainMenu();
void CloseMainMenu();
void LoadMainMenuLayout();
void UpdateMainMenu();
void OnMainMenuClick();
void OpenLoginScreen();
void CloseLoginScreen();
void LoadLoginLayout();
void CreateLoginFields();
void OnLoginScreenKeys();
void OnLoginScreenClick();
void DrawLoginStatus();
// Adds "DATA\MENU\<folder>\" to the search path and replaces MenuBackground by
// file (colour key magenta); a missing file ends the game. The caller removes the folder.
void LoadMenuBackground(const char* folder, const char* file);
void FreeMenuBackground();
// The left button's press of this frame (held and latched); the right press consumed.
bool MenuLeftPressed();
void MenuConsumeRightPress();
// Plays a sample when it is loaded.
struct SAMPLE;
void PlayMenuSample(SAMPLE* sample);
// Starts a login with the client ini's forced login.
void ApplyForcedLogin();
// Releases the menus' surfaces (after lost surfaces).
void RestoreMenuSurfaces();

// ---- Credits ---------------------------------------------------------------------------------------

// -- One screen (credits): set by OpenCredits, emptied by CloseCredits --
// The credit lines as labels, the column's height, its scroll (the y of its
// top on the screen), the flick left over, and the drag state.
extern std::vector<CheckButton> CreditLabels;
extern int CreditsHeight;
extern float CreditsScroll, CreditsFling;
extern int CreditsDragAnchor;
extern BYTE CreditsButtonWasDown;
extern int CreditsLastMouseY;
extern DWORD CreditsLastTime;
// Largest credits section read.
constexpr DWORD kCreditsSectionMax = 10000;
void OpenCredits();
void CloseCredits();
void LoadCredits();
void DrawCredits();
void UpdateCreditsKeys();
void DragCredits();

// ---- Options ---------------------------------------------------------------------------------------

constexpr int kOptionEntryMax = 15;
constexpr DWORD kOptionsSectionMax = 2048;
// Most value texts a list entry keeps (a larger count from the file is cut, logged).
constexpr int kOptionValueMax = 32;
// One option: a yes/no mark or a list, bound to an integer key of the client ini.
struct OptionEntry {
    BYTE locked = 0;      // shown, but not hovered, changed or reset
    DWORD kind = 0;       // 1 yes/no, 2 list, 0 empty
    std::string section, key;
    BYTE initial = 0;     // low byte of the value read at opening
    int value = 0;
    int buttonCount = 0;  // 2 yes/no, 3 list
    // 0 the label (caption, or the list's value); 1 the mark or the left arrow; 2 the right arrow.
    std::vector<CheckButton> buttons;
    std::vector<std::string> values;  // a list's value texts
    void Release();
};
// -- One screen (options): loaded by OpenOptions, freed by CloseOptions --
extern OptionEntry OptionEntries[kOptionEntryMax];
extern int HoveredOption, HoveredOptionButton;
extern BLOCK* OptionMarkImage;
extern BLOCK* OptionMarkDisabledImage;
void OpenOptions();
void CloseOptions();
void LoadOptions();
void UpdateOptions();
void OnOptionsClick();
void DrawOptionButtons();
void UpdateOptionButtonsHover();
// Forgets the entry under the pointer once the pointer is on a screen button,
// so that a press there is the button's and not the entry's it came from.
void DropOptionHover();
void RestoreOptionSurfaces();
void InitOptionEntry(OptionEntry& entry, DWORD kind, const char* section, const char* key);
// texts: one caption for a yes/no entry, the value texts of a list; nothing for none or an empty first.
void SetOptionEntryCaption(OptionEntry& entry, const std::vector<std::string>& texts, int x, int y, int font,
                           int align);
// What the options screen asks of the config module above it. InstallFloorHooks
// installs it; a null member does nothing (an accepted value is only written).
struct OptionsConfigHooks {
    // Applies a number to the module its section steers (ApplySetting).
    void (*applySetting)(const char* section, const char* key, int value);
};
// -- The program: a hook, nothing to free --
extern OptionsConfigHooks OptionsConfig;

// Leaves the login server for the chosen game server (the character choice's, InfoModelos).
void LeaveLoginServer(ServerEntry* server);
