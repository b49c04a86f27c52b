#pragma once
// The game-server connection. For now the state the kernel reads and the
// senders and server settings the chat line and the toolkit use.

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// State of the game-server link; 3 is the normal state, 0 none.
extern int NetState;

// Set while a room loads in the background: the loading screen draws nothing.
extern BYTE RoomLoadingInBackground;

// Camping seconds the server gave (SERVERPARAMS); the camp window counts them down.
extern WORD CampingSeconds;
// The player whose figure the chat window shows.
extern DWORD ChatPartnerId;

// Room packet 3: a text to the players of the room.
void SendRoomText(const char* text);
// Packet 16: a text to every player of the server.
void SendServerChatText(const char* text, const char* secondWord);
// Packet 14: a private message; remembers the target among the recent names.
void SendPrivateMessage(const char* nick, const char* text);
// Packet 168: a text to the clan.
void SendGuildString(const char* text, const char* secondWord);
// Packet 74: a text to the open multichat; without one prints text 897.
void SendMultiChatString(const char* text);
// True in the world while a multichat is open.
BYTE IsInMultiChat();
// Leaves camping: the packet, the camp window (45) closed.
void CancelCamping();
// A chat line as the chat windows show it: an emote "#j* %s %s" for a text
// starting with "/", else "<%s> %s"; a static buffer.
const char* FormatChatLine(const char* nick, const char* text);
// A random integer from lo to hi with the 15-bit generator.
int RandomRange(int lo, int hi);
// The current room's parameters, set from the server's room parameters before
// the room loads. A cell room's floor, module (0 north, 1 south, 2 east, 3 west)
// and cell (0..15); a module room's module and floor.
extern BYTE RoomIsCell, RoomIsModule;
extern BYTE RoomFloor, RoomModule, RoomCell;
// A cell room's block (counted from 0).
extern BYTE RoomBlock;
// The room's open exits: bit 0 north, 1 south, 2 east, 3 west; 0xFF opens all.
extern BYTE RoomAccessMask;
// The room's label: the overlay patches of kind 'O' of that name are drawn (null: none).
extern char* RoomLabel;

// The game protocol's message procedure (a seam: passes every message on).
DWORD ClientGameProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// Packet of a console command: the second word of the server-text command.
void SendServerText(const char* text);
// A raw command line for the server.
void SendRawCommand(const char* text);
// Marks the client busy with a reason (5 the agenda, 1 the clan information, 4 the level-up screen).
void SetClientBusy(int reason);
// Joins the nearest actor of the room.
void JoinNearestActor();
// Room packet 221: a gesture (animation number) aimed at a player, and the
// animation queued on the own entity.
void SendRoomGesture(WORD animation, DWORD targetPlayer);
// The character record's hiding field: -1 in a group, 0 cannot hide, other values can.
int GetHidingField();
// The name of the character's group (for the hide command's refusal).
const char* GetGroupName();
// Asks the server to hide the player (packet 226).
void SendHideRequest();

// Camping: set while the player camps, with the tick count of its start.
extern BYTE Camping;
extern DWORD CampingStart;
// Stops the player where it stands and sends its standing position.
void SendStaticPosition();
// Game packet 170 CampHere: the player entity's position and heading.
void SendCampHere();
// True when the player stands idle (no game command running, standing).
bool IsPlayerIdle();
// The low 7 bits of the player's state byte (25: hidden).
int PlayerStateByte();

// ---- The main game's start and end (seams until the game protocol is built) ----
// Sets up the client's own player record and actor. For now: nothing.
void InitializeClientPlayer();
// The game protocol's tables freed at the end of a game: action (hot) zones,
// actors (with the player's own entity: ClientEntity becomes null), NPC
// information, the class table, the rooms map, the clans. For now only the
// player's own entity and the rooms map exist.
void RemoveAllActionZones();
void RemoveAllPlayerComs();
void FreeNPCInfo();
void FreeMapInfo();
void FreeClanMemberList();
void FreeClanList();

// ---- The game clock and small services ----
// The server's time in game seconds and the tick count (ms) at which it
// arrived; SERVERPARAMS sets them.
extern DWORD ServerTimeBase;
extern DWORD ServerTimeTick;
// The game time in seconds: game time runs 16 times as fast as real time.
DWORD GameTimeNow();
// Draws the game clock "hh:mm AM" (the hour modulo 12) at x, y on the back block.
void DrawGameClock(int x, int y);
// The clock's text for a game time: "%02d:%02d %s".
void FormatGameClock(DWORD gameTime, char* text, std::size_t size);

// The window message that ends a server event's sample.
constexpr UINT EVENT_ENDSAMPLEEVENT = 5003;
// Plays the sample of a server event (one at a time; needs the ambient sound on).
void PlaySampleEvent(int event);
// On EVENT_ENDSAMPLEEVENT: the next queued event, or the list freed.
void EndSampleEvent();
// Records queued and the file name of an event ("Eventos\fx_INT\1-HOR_06.wav";
// false for an event of no known group).
extern DWORD SampleEventCount;
bool SampleEventFile(int event, char* name, std::size_t size);

// The unpacked bytes of an info blob (malloc; the caller frees them) and their
// size, or null: a size of 0, a blob that is not whole, too large or corrupt.
BYTE* UnpackNetBlob(const BYTE* blob, DWORD size, DWORD* unpackedSize);
// The class value of a class index (0..9) at a level (1..100); out of range
// they are clamped.
DWORD GetLevelScaledValue(int classIndex, int level);
// True when the pointer stands inside the rectangle (edges included).
bool IsMouseInRect(int x0, int y0, int x1, int y1);
