#pragma once
// The main menu, credits, login screen and options. For now only what the
// kernel reads of the login screen, and what the input focus and the
// toolkit's server list use.

#include "client/toolkit/InputManage.h"
#include <vector>

#include "platform/types.h"

struct BLOCK;
struct ServerEntry;

// Set while the login screen is up: the loading screen draws nothing meanwhile.
extern BYTE NoLoadingScreen;
// The account name in the login screen's field 0.
const char* GetLoginName();
// Sets the login screen's field 0.
void SetLoginName(const char* name);
// The login screen's field 1 (kept in memory only: never logged, shown or written).
void SetLoginPassword(const char* password);
// The credentials block of the login: the login name, a NUL, the password, a NUL.
std::vector<BYTE> GetLoginPacketData();
// Overwrites a credentials block before it is freed.
void WipeLoginPacketData(std::vector<BYTE>& data);

// The timed status line of the front-end screens: two lines, the time (ms of
// GetTickCount) line 1 was set and how long it stays (0: untimed).
constexpr int kLoginStatusSize = 256;
extern char LoginStatusText[2][kLoginStatusSize];
extern float LoginStatusStart, LoginStatusDuration;
// Line 1 = text for durationMs (0: until replaced).
void SetLoginStatus(const char* text, DWORD durationMs);
// The login screen's picture taken when a login starts (the connecting screen's background), or null.
extern BLOCK* LoginBackground;
// The connecting screen's layout: 1 after a forced login, 0 from the login screen.
extern BYTE ForcedLoginLayout;
// 1 while the login is an automatic reconnection.
extern BYTE LoginReconnect;

// The menu's sub-screen: 0 main menu, 1 credits, 3 login, 4 options.
extern DWORD MenuState;
// The login screen's fields: 0 login name, 1 password.
extern InputManage LoginFields;

// Leaves the login server for the chosen game server.
void LeaveLoginServer(ServerEntry* server);

// The main menu's end flag.
extern BYTE MenuDone;
// The menu screen (game_status MENU). Until the menu is built it shows the
// loading screen's picture with the console and the windows over it, and waits
// for the player to quit (Escape, the window's close, the console).
int InitMenu();
int FrameMenu();
int EndMenu();

// Logs in with the client ini's forced login (a seam until the login screen is built).
void ApplyForcedLogin();
// Releases the menus' surfaces (after lost surfaces). For now there are none.
void ReleaseMenuSurfaces();
