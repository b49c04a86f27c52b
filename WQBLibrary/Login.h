#pragma once
// The login and update library as the game and the launcher use it: one
// registered message procedure (LoginProc), one command entry (LoginCommand)
// and a keep-alive timer, over the network library. Events and their data are
// described in LoginTypes.h.

#include "WQBLibrary/LoginTypes.h"
#include "platform/types.h"

class LoginClient;

// Loads the status texts and registers LoginProc with the network library.
void InitLoginSystem();
// Unregisters LoginProc.
void ShutdownLoginSystem();
// Posts a command (LOGINCMD_*) to the library, copying the texts and blocks it
// names: 1149/1163 nick, host, local port; 1152 data, size; 1153/1158 text;
// 1154 room (-1 = none); 1155 record, size; 1156 slot; 1157 byte. Returns 0.
DWORD LoginCommand(UINT command, DWORD_PTR a1 = 0, DWORD_PTR a2 = 0, DWORD_PTR a3 = 0);
// Connects to the login server (666) or the update server (667).
void LoginConnect(const char* nick, const char* host, WORD localPort, bool forUpdating);
// Leaves every session of the library, or posts LOGINMSG_DISCONNECTED at once when there is none.
void LeaveAllSessions();
// The name of a player of the login session, or null.
const char* GetLoginPlayerName(DWORD player);
// The registered procedure; always 1, so later procedures see every message.
DWORD LoginProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// Where the library's network debug lines go (the game client's log); null drops them.
void SetLoginDebugLog(void (*log)(const char* line));
// The library's state (tests point it at their own server numbers).
LoginClient& GetLoginClient();
