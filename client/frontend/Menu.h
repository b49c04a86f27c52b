#pragma once
// The main menu, credits, login screen and options. For now only what the
// kernel reads of the login screen, and what the input focus and the
// toolkit's server list use.

#include "client/toolkit/InputManage.h"
#include "platform/types.h"

struct ServerEntry;

// Set while the login screen is up: the loading screen draws nothing meanwhile.
extern BYTE NoLoadingScreen;
// The account name in the login screen's field 0.
const char* GetLoginName();
// Sets the login screen's field 0.
void SetLoginName(const char* name);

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
