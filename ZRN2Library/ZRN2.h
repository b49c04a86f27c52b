#pragma once
// The ZRN2 network library: the one entry the game and the launcher use
// (NetworkCommand), the notifications it posts to the main window, the chain of
// message procedures with the session registry, and the library's logging.

#include <atomic>
#include <cstdint>

#include "common/MessageProcs.h"
#include "platform/types.h"

// Notifications posted to the main window (lParam points to a NetMsgRecord).
enum : UINT {
    NETMSG_FIRST = 1035,
    NETMSG_CONNECTEDTOSERVER = 1035,
    NETMSG_CONNECTFAILED = 1036,
    NETMSG_SERVERASKSLEAVE = 1037,
    NETMSG_SESSIONCLOSED = 1038,
    NETMSG_UNKNOWNLEAVE = 1039,
    NETMSG_SERVERPACKET = 1040,
    NETMSG_ROOMPACKET = 1041,
    NETMSG_PLAYERPACKET = 1042,
    NETMSG_SERVERPACKET_NG = 1043,
    NETMSG_ROOMPACKET_NG = 1044,
    NETMSG_PLAYERPACKET_NG = 1045,
    NETMSG_CONSOLEOUTPUT = 1046,
    NETMSG_PLAYERENTERED = 1047,
    NETMSG_PLAYERLEFT = 1048,
    NETMSG_SESSIONLOST = 1050,
    NETMSG_ROOMCONFIRMED = 1051,
    NETMSG_ROOMENTERED = 1052,  // data: the bytes after the room id, then kSpareBytes zeros (or null)
    NETMSG_ROOMDATA = 1053,     // data: the room's bytes, then kSpareBytes zeros (or null)
    NETMSG_PLAYERRENAMED = 1054,
    NETMSG_PLAYERLISTCHANGED = 1055,
    NETMSG_ALLACKED = 1056,
    NETMSG_QUEUENOTEMPTY = 1057,
    NETMSG_PINGSENT = 1058,
    NETMSG_PINGANSWER = 1059,
    NETMSG_SERVERSTARTED = 1060,
    NETMSG_SERVERSTARTFAILED = 1061,
    NETMSG_SERVERLOST = 1062,
    NETMSG_SERVERBROKEN = 1063,
    NETMSG_UNKNOWNCLOSE = 1064,
    NETMSG_SRV_PLAYERJOINED = 1065,
    NETMSG_SRV_PLAYERLEFT = 1066,
    NETMSG_SRV_PLAYERDROPPED = 1067,
    NETMSG_SRV_PLAYERREMOVED = 1068,
    NETMSG_SRV_SERVERPACKET = 1069,
    NETMSG_SRV_ROOMPACKET = 1070,
    NETMSG_SRV_SERVERPACKET_NG = 1071,
    NETMSG_SRV_ROOMPACKET_NG = 1072,
    NETMSG_SRV_ENTEREDROOM = 1073,
    NETMSG_SRV_LEFTROOM = 1074,
    NETMSG_SRV_ROOMADDED = 1075,
    NETMSG_SRV_ROOMREMOVED = 1076,
    NETMSG_SRV_PLAYERRENAMED = 1077,
    NETMSG_SRV_ALLACKED = 1078,
    NETMSG_SRV_QUEUENOTEMPTY = 1079,
    NETMSG_SRV_CLIENTPING = 1080,
    NETMSG_LAST = 1080,
    NETMSG_RANGE_LAST = 1120,  // the requests share the packing up to here
};

// Requests of NetworkCommand.
enum : UINT {
    NETCMD_START = 1081,
    NETCMD_CONNECT = 1082,
    NETCMD_RESERVED = 1083,
    NETCMD_LEAVE = 1084,
    NETCMD_LEAVE2 = 1085,
    NETCMD_SHUTDOWN = 1086,
    NETCMD_SENDSERVER = 1087,
    NETCMD_SENDROOM = 1088,
    NETCMD_SENDPLAYER = 1089,
    NETCMD_SENDSERVER_NG = 1090,
    NETCMD_SENDROOM_NG = 1091,
    NETCMD_SENDPLAYER_NG = 1092,
    NETCMD_PLAYERDATA = 1093,
    NETCMD_PINGINTERVAL = 1094,
    NETCMD_STARTSERVER = 1095,  // name, local IPv4 address (host order; 0: every address), two data sizes, number
    NETCMD_CLOSESERVER = 1100,
    NETCMD_KICK = 1101,
    NETCMD_REMOVEPLAYER = 1102,
    NETCMD_SAS_SENDPLAYER = 1103,
    NETCMD_SAS_SENDPLAYER_NG = 1104,
    NETCMD_SAS_SENDROOM = 1105,
    NETCMD_SAS_SENDROOM_NG = 1106,
    NETCMD_SAS_SENDALL = 1107,
    NETCMD_SAS_SENDALL_NG = 1108,
    NETCMD_SAS_SENDALLROOMS = 1109,
    NETCMD_SAS_SENDALLROOMS_NG = 1110,
    NETCMD_SAS_PLAYERDATA = 1111,
    NETCMD_ADDROOM = 1112,
    NETCMD_REMOVEROOM = 1113,
    NETCMD_ENTERROOM = 1114,
    NETCMD_LEAVEROOM = 1115,
    NETCMD_ROOMDATA = 1116,
    NETCMD_SENDROOMENTERED = 1117,
    NETCMD_RENAME = 1118,
    NETCMD_ROOMDATA2 = 1120,
};

// The player id under which a game server sends its own packets; every other
// sender of a game packet is a player whose packet the server relayed.
constexpr DWORD kNetServerPlayerId = 1;

// Packed with every message of 1035..1120: the receiver frees it (delete).
// Heap blocks that notifications carry are malloc blocks, freed with std::free.
struct NetMsgRecord {
    DWORD_PTR data;  // the notification's data word, often a heap block
    DWORD session;
};

// Zero bytes after the payload of a packet block and after the bytes of 1052
// and 1053, so that a text in them always ends in a NUL.
constexpr DWORD kSpareBytes = 8;

// A game packet as notifications 1040..1045 and 1069..1072 carry it: the type
// (code minus its family base), the payload size, then the payload, zero-filled
// with kSpareBytes spare bytes.
struct NetPacketBlock {
    DWORD type;
    DWORD size;
    BYTE data[1];
};
// The size in bytes of a 1052 or 1053 block while it is being delivered (the
// spare zeros not counted); 0 for null or any other block.
DWORD NetDataSize(const void* block);

// Allocates a zero-filled packet block for a payload of the given size.
NetPacketBlock* NewNetPacketBlock(DWORD type, const void* payload, DWORD size);

// Heap block of 1047 and 1065. The registry takes over both data blocks; the
// name is freed with the block after the procedures ran.
struct NetPlayerBlock {
    char* name;
    BYTE* secondBlock;
    BYTE* firstBlock;
    DWORD address;  // host order; 1065 only
};

// A registered message procedure; 0 stops the chain for this message (the chain is common's).
using NetMsgProc = MessageProc;

enum SessionState : DWORD {
    SESSION_UNKNOWN = 0,
    SESSION_CONNECTED = 2,
    SESSION_CONNECTFAILED = 3,
    SESSION_LEAVING = 4,
    SESSION_CLOSED = 5,
    SESSION_LOST = 6,
    SESSION_OWNSERVER = 7,
};

// --- Layer 3: procedures and registry (main thread only) ---
// Adds a procedure at the end of the chain (AddMessageProc); a known one keeps its first id.
DWORD RegisterProc(NetMsgProc proc);
// Removes a procedure by id (RemoveMessageProc); the others keep their order.
void UnregisterProc(DWORD id);
// The window hook: 0 when the library consumed the message, 1 to go on.
DWORD CALLBACK DispatchNetMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Frees a library notification without dispatching it (one left in a queue).
void DiscardNetMessage(UINT message, WPARAM wParam, LPARAM lParam);
// Registry queries.
DWORD GetSessionState(DWORD session);
DWORD* GetPlayerIds(DWORD session);  // malloc array the caller frees, null when none
DWORD GetPlayerCount(DWORD session);
const char* GetPlayerName(DWORD player, DWORD session);
// The data blocks the player brought (second 0: the first block, else the
// second; their sizes are the connect's), kept by the registry from the
// player's 1047 (whose own block pointers are null by the time the procedures
// run); null for an unknown player.
const BYTE* GetPlayerBlock(DWORD player, DWORD session, int second);
void SetPlayerData(DWORD procId, DWORD player, DWORD_PTR data, DWORD session);
DWORD_PTR GetPlayerData(DWORD procId, DWORD player, DWORD session);
DWORD TakeRoomNumber(DWORD session);
void SetSessionState(DWORD state, DWORD session);
// Drops every procedure and session (program end, tests).
void ResetNetRegistry();

// --- Layer 2: the command entry ---
// The single entry of the library; arguments as the request table gives them.
DWORD NetworkCommand(UINT request, DWORD_PTR a1 = 0, DWORD_PTR a2 = 0, DWORD_PTR a3 = 0,
                     DWORD_PTR a4 = 0, DWORD_PTR a5 = 0, DWORD_PTR a6 = 0);
// Posts a message to the main window once, packing 1035..1120 in a NetMsgRecord;
// false when there is no window or the post failed (the caller keeps the data).
bool NotifyGame(UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);

// --- Logging ---
// The library's debug level (0 at start); a line of tier n needs a level >= n.
extern std::atomic<BYTE> NetDebugLevel;
// A line to the debug file and, as 1046, to the main window.
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line to the debug file alone.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The launcher runs without the debug file: the console print then only posts.
void SetNetDebugFile(bool enabled);
