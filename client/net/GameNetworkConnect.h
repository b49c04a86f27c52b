#pragma once
// The login-server and game-server connections. Until they are built this
// module holds the records the toolkit and the chat line read.

#include "platform/types.h"

// One game server of the login server's list.
struct ServerEntry {
    DWORD id;
    char* name;
    char* address;
    ServerEntry* next;
};

// The game-server session handle of the network library (0 none).
extern DWORD GameConnection;
// The character in play, 337 bytes as the login reply carries it (its name at offset 2).
extern BYTE ClientCharacter[337];

// The game server with that id from the server list, or null.
ServerEntry* FindServerById(DWORD id);

// Closes the game-server connection (a seam until the connection is built).
void CloseGameConnection();
// The per-frame network update by the net state; ends the main game when the
// connection ends. For now: nothing (no connection).
void UpdateNetState();

// The connection screens (a seam each that goes back to the main menu): the
// game-server connection (CONEXION), the login connection (LOGIN_CONEXION) and
// the disconnected screen (value 15).
extern BYTE EndConexionFlag, EndLoginConexionFlag, EndDisconnectedFlag;
int InitConexion();
int FrameConexion();
int EndConexion();
int InitLoginConexion();
int FrameLoginConexion();
int EndLoginConexion();
int FrameDisconnected();
int EndDisconnected();
