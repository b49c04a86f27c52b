#include "client/net/GameNetworkConnect.h"

#include "client/kernel/Brenmoor.h"

DWORD GameConnection = 0;
BYTE ClientCharacter[337] = {};

// Seam: no server list until the login connection is built.
ServerEntry* FindServerById(DWORD) { return nullptr; }

void CloseGameConnection() { GameConnection = 0; }
void UpdateNetState() {}

BYTE EndConexionFlag = 0, EndLoginConexionFlag = 0, EndDisconnectedFlag = 0;

// Seams: the connection screens are not built yet.
int InitConexion() { return 1; }
int FrameConexion() { return UnbuiltScreenFrame("CONEXION"); }
int EndConexion() { return 1; }
int InitLoginConexion() { return 1; }
int FrameLoginConexion() { return UnbuiltScreenFrame("LOGIN_CONEXION"); }
int EndLoginConexion() { return 1; }
int FrameDisconnected() { return UnbuiltScreenFrame("DISCONNECTED"); }
int EndDisconnected() { return 1; }
