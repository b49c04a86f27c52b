#pragma once
// The login-server conversation (game_status LOGIN_CONEXION and the login
// events), the account's characters, the lists the login server sends
// (servers, channels, the class table, the block lists) and the name and clan
// record lists the rest of the client reuses; the game-server connection
// screens until they are built.

#include <string>
#include <vector>

#include "WQBLibrary/LoginTypes.h"
#include "platform/types.h"

struct BLOCK;

// ---- Lists -----------------------------------------------------------------------------------
// Every list is a head and a count; the head's prev is the tail, the tail's
// next is null. Records are heap records owned by the list functions.

// One game server of the login server's list.
struct ServerEntry {
    DWORD id;
    BYTE kind;  // 2..8
    DWORD value;
    char name[64];
    char address[256];
    ServerEntry *prev, *next;
};
// -- One login: freed by FreeServerList (FreeLogin) --
extern ServerEntry* ServerList;
extern DWORD ServerCount;

// Copies name (63) and address (255); a kind outside 2..8 becomes rand() % 6 + 2.
ServerEntry* AddServer(const char* name, const char* address, BYTE kind, DWORD id, DWORD value);
void RemoveServer(DWORD id);
void FreeServerList();
ServerEntry* FindServerById(DWORD id);
// Names compared without case.
ServerEntry* FindServerByName(const char* name);

// One chat channel of the login server.
struct ChannelRecord {
    char name[32];
    DWORD id;
    ChannelRecord *prev, *next;
};
// -- One login: freed by FreeChannelList (FreeLogin) --
extern ChannelRecord* ChannelList;
extern DWORD ChannelCount;
// The channel the player is in on the character choice's chat page, or null.
extern ChannelRecord* CurrentChannel;

// Refuses (logged) a null name and an id already listed.
ChannelRecord* AddChannelToList(const char* name, DWORD id);
void RemoveChannel(DWORD id);
void FreeChannelList();
ChannelRecord* FindChannelById(DWORD id);
ChannelRecord* FindChannelByName(const char* name);

// A name of a name list (channel players, friends, clan and multichat members).
struct NickRecord {
    char nick[16];
    DWORD id;    // account or player id
    BYTE slot;   // character slot, where the list uses it
    BYTE status;
    BYTE category;      // agenda: the relation category (0..3 as the server sends it)
    BYTE sentCategory;  // agenda: the category last told to the server
    NickRecord *prev, *next;
};
// -- One login: freed by FreeNickList (FreeLogin) --
// The players of the login channel the player is in.
extern NickRecord* ChannelPlayers;
extern DWORD ChannelPlayerCount;

NickRecord* AddNameToList(NickRecord*& head, DWORD& count, const char* name, DWORD id);
NickRecord* AddNickToList(NickRecord*& head, DWORD& count, DWORD id, BYTE slot, const char* nick, BYTE status);
NickRecord* AppendNickRecord(NickRecord*& head, DWORD& count, NickRecord* record);
NickRecord* FindNameById(NickRecord* head, DWORD id);
NickRecord* FindNickInListById(NickRecord* head, DWORD id, BYTE slot);
// The record whose nick equals nick without case; null for a null nick.
NickRecord* FindNickInList(NickRecord* head, const char* nick);
NickRecord* FindNameInList(NickRecord* head, const char* nick);
void RemoveNickRecord(NickRecord*& head, DWORD& count, NickRecord* record);
void RemoveNameById(NickRecord*& head, DWORD& count, DWORD id);
void RemoveNickById(NickRecord*& head, DWORD& count, DWORD id, BYTE slot);
void FreeNickList(NickRecord*& head, DWORD& count);
void FreeClanMemberList(NickRecord*& head, DWORD& count);

// A clan of the clans list.
struct ClanRecord {
    char* name;  // owned (malloc)
    DWORD id;
    BYTE flag;
    ClanRecord *prev, *next;
};
ClanRecord* AddClanToList(ClanRecord*& head, DWORD& count, DWORD id, const char* name, BYTE flag);
ClanRecord* FindClanInList(ClanRecord* head, DWORD id);
void RemoveClanFromList(ClanRecord*& head, DWORD& count, ClanRecord* record);
void RemoveClanById(ClanRecord*& head, DWORD& count, DWORD id);
void FreeClanList(ClanRecord*& head, DWORD& count);

// ---- Class table and block lists ----------------------------------------------------------

struct ClassStatPair {
    WORD first, second;
};
struct ClassSkillEntry {
    WORD first, second;
    BYTE third, fourth;
};
struct ClassInfo {
    std::string female, male, description;
    std::vector<ClassStatPair> stats;    // StatNameCount pairs
    std::vector<ClassSkillEntry> skills; // SkillNameCount entries
};
// -- One game: read at the login, kept for the game, freed by FreeClassInfo
// (FreeMainGame) --
extern DWORD ClassCount, StatNameCount, SkillNameCount;
extern std::vector<std::string> StatNames, SkillNames;
extern std::vector<ClassInfo> ClassTable;

// Reads the class table block; a null block ends the game. A block that ends
// before its counts say is dropped (logged) and leaves the table empty.
void LeechClassInfoPacket(const LoginDataBlock* block);
void FreeClassInfo();
// The class name for a sex byte (1 man), or "" for an index out of the table.
const char* ClassName(unsigned classIndex, BYTE sex);

// The blocks of one server where a new character may be placed.
struct BlockList {
    DWORD serverId;
    BYTE count;
    std::vector<WORD> blocks;
    std::string serverName;  // "(null)" when the server is not listed
};
// -- One login: freed by FreeBlockLists (FreeLogin; ShutdownKernel too) --
extern std::vector<BlockList> BlockLists;
extern DWORD BlockListCount;

// Reads count entries; a null block ends the game; a short block keeps the
// entries read in full (logged).
void LeechBlockListsInfoPacket(const LoginDataBlock* block, DWORD count);
void FreeBlockLists();

// ---- Login connection --------------------------------------------------------------------------

// -- The program: read from the settings at the login's start, nothing to free --
extern BYTE LoginServerMissing;
extern char LoginServerAddress[512];

// -- One login: overwritten by the next login, nothing to free --
// 0 idle, 1 connecting, 2 logged in, 3 leaving.
extern DWORD LoginState;
// 0 log in with the typed name; 2 leaving the login server for a game server.
extern DWORD LoginConnectMode;
// Ends the LOGIN_CONEXION loop (the kernel clears it before the loop).
extern BYTE LoginScreenDone;
extern float LoginWaitStart, LoginWaitTime;
extern DWORD AccountId;
extern int SelectedSlot;
extern BYTE GameMasterAccount;

// -- One login: the account's three characters; FreeLogin empties their object
// lists, the records stay valid after the login server is left --
extern CharacterRecord CharacterSlots[CharacterRecord::kSlots];

// -- One login: the message of the day with its "#n" prefix, or null, freed by
// InitConexion; MotdChanged when it replaced one --
extern char* MotdText;
extern BYTE MotdChanged;

// -- One screen (the connecting screens): ConnectingImage freed by
// EndLoginConexion, the texts emptied by ClearConnectingTexts, the sweep
// overwritten --
constexpr int kConnectingTextCount = 5;
constexpr int kConnectingTextSize = 128;
// The connecting screen's title and status lines 1 to 4.
extern char ConnectingTexts[kConnectingTextCount][kConnectingTextSize];
extern BLOCK* ConnectingImage;
extern WORD SweepPos;
extern DWORD SweepTick;

// Starts the login library, registers ClientLoginProc and connects; false when
// the login server is not configured ("#" address).
bool InitializeLoginNetworkSys();
void ShutdownLoginNetworkSys();
// The end of one login: frees the login lists and the characters' object
// lists, then shuts the login library down.
void FreeLogin();
// The login events; 0 when consumed.
DWORD ClientLoginProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// The connecting screen into the back buffer (layout 0 login, 1 and 2 game server and room).
void DrawConnectingScreen(BYTE layout);
void ClearConnectingTexts();
// The disconnected screen's way back: reconnect, or the login screen with a forced login.
void ReturnToLogin();

// game_status LOGIN_CONEXION.
int InitLoginConexion();
int FrameLoginConexion();
int EndLoginConexion();

// ---- Game-server connection (GameNetworkConnect/conexion.cpp) ---------------------------------

// -- One game: the connection, left by CloseGameConnection; the character and
// the chosen server overwritten by the next login --
// The game-server session handle of the network library (0 none).
extern DWORD GameConnection;
// The character in play, 337 bytes as the login reply carries it (its name at offset 2).
extern BYTE ClientCharacter[337];
// The chosen game server: its name (upper-cased when the connection starts),
// its address text and its id (the game master's choice).
extern char ServerName[64];
extern char ServerAddress[256];
extern DWORD ChosenServerId;

// The server id of the connect request: the character's own server (record
// offset 101), or the server a game master chose.
DWORD GameServerIdToConnect();
// Registers the game's message procedures and sends the connect request; true.
bool InitializeNetworkSys();
// Stops the ping and leaves the session (or aborts a connect still running).
void CloseGameConnection();
// The id of the player with that name (ignoring case) on the game connection; 0 when none.
DWORD FindPlayerIdByName(const char* name);
// The per-frame network update by the net state: the actors' commands while
// normal, the link-problems screen, and on a lost link the way out of the
// running screen to the disconnected screen.
void UpdateNetState();

// The link-problems screen's countdown: text 154 with the whole seconds left
// before the link counts as lost, text 140 once none are left (a static buffer).
const char* LinkCountdownText();

// game_status CONEXION: connects and waits until the first room is
// ready. ConnectionDone ends it (the room loading sets it when the first
// room is ready, UpdateNetState when the link is lost during the connect).
// One screen: both end flags are cleared by the kernel before the loop.
extern BYTE ConnectionDone;
int InitConexion();
int FrameConexion();
int EndConexion();
// game_status DESCONECTADO: the disconnected screen with DisconnectText; Space or Enter
// goes back to the login server, Escape quits. DisconnectDone ends it.
extern BYTE DisconnectDone;
int FrameDisconnected();
int EndDisconnected();
