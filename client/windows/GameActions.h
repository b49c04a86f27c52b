#pragma once
// Clan actions, whois, timed client actions and following: the clan question
// window's action, the whois request and its answer on the chat, the timed
// actions (thefts, the search of a supply box) with their time bar, following
// a clan member's walks, and the worn armour's sum.

#include <cstddef>

#include "platform/types.h"

struct BLOCK;
struct ENTITY;
struct NickRecord;
struct RoomBox;

// ---- Clan question window (32) ----
// The clan member chosen in the clan windows (null none).
NickRecord* SelectedClanMember();
// The member chosen in window 37 (the leader's choice; SelectedClanMember reads it).
void SelectClanMember(NickRecord* member);
// -- One game: set by the agenda list when it asks to remove a friend --
extern NickRecord* FriendToRemove;
// Opens the question window 32 for an action (11 to 15, see SendClanAction).
void OpenClanQuestionWin(DWORD action, const char* title, const char* question);
// A button of window 32: on "yes" (7) the pending action's packet goes out
// (11 change of leader, 12 leave the clan, 13 dissolve it, 14 remove the
// chosen member, 15 remove FriendToRemove from the agenda); anything else
// sends nothing.
void SendClanAction(int control);

// ---- Whois ----
// Packet 49 for a player id; 0 and 0xFFFFFFFF only log that nobody was found.
void SendWhoisRequest(DWORD playerId);
// SendWhoisRequest for the room's player of that name.
void WhoisByName(const char* name);
// The answer's layout (packet 50) and the size it must have at least: the
// text starts at kWhoisTextAt and must end with a NUL inside the packet.
constexpr std::size_t kWhoisClassAt = 12, kWhoisExperienceAt = 25, kWhoisSlotsAt = 45, kWhoisSlotCount = 7,
                      kWhoisSlotSize = 10, kWhoisTextAt = 115, kWhoisMinSize = kWhoisTextAt + 1;
// Packet 50: the player becomes the chat window's partner and, when its
// figure is loaded, the answer is printed on the chat. A short packet, a
// text without its NUL or a class outside the class table is dropped (logged).
void OnWhoisAnswer(const BYTE* data, DWORD size);
// The whois answer's packet into the game packets' table (InstallFloorHooks).
void RegisterWhoisPackets();

// ---- Following ----
// -- One game: the followed player's network id (0 none), cleared by StopFollowPlayer --
extern DWORD FollowedPlayer;
bool IsFollowingPlayer();
// Follows the clan member of that name when it is in the room (texts 569, 72, 570).
void StartFollowPlayer(const char* name);
// Stops following (text 571 while the player is still known).
void StopFollowPlayer();
// True when the client follows the player of that network id (never for 0).
bool IsFollowedPlayer(DWORD playerId);
// The followed player walked: the client's own figure walks to the same
// point with its mode and tells the room.
void ClientFollowGo(BYTE mode, float x, float y, float z);

// ---- Timed client actions ----
// Kinds: 1 theft from a player, 2 theft from a mob, 4 search of a supply box.
enum TimedActionKind : BYTE { kTimedNone = 0, kTimedStealPlayer = 1, kTimedStealMob = 2, kTimedBoxSearch = 4 };
// The bar's fill reaches this width; it is drawn at x 11, y 34, 16 high.
constexpr int kTimeBarFillWidth = 218;
// -- One game: set by StartClientAction/StartClientSearch, emptied by StopClientAction --
extern BYTE ClientActionKind;
extern ENTITY* ClientActionTarget;  // kinds 1 and 2
extern RoomBox* ClientActionBox;    // kind 4
extern float ClientActionSeconds;
extern bool ClientActionRunning;    // the bar started (its start tick taken)
extern DWORD ClientActionMillis;    // the duration while running
extern DWORD ClientActionStart;     // GetTickCount at the start
extern BYTE ClientActionFill;       // 0 .. kTimeBarFillWidth
extern BLOCK* ClientActionBar;      // data\ventanas\barra_tiempo.pcx while an action runs

// The seconds a timed action takes for a skill: 10 for a negative skill,
// else (1 - skill / 250) * 7 + 3, at most 10 (it may be 0 or below: done at once).
float ActionDuration(int skill);
void StartClientAction(BYTE kind, ENTITY* target);
// The search of a supply box (kind 4).
void StartClientSearch(RoomBox* box);
// The timed action's kind (0 none), for the mobs that watch it.
int ClientActionKindNow();
// Ends the timed action: state cleared, the cursor back, the bar freed.
void StopClientAction();
// The timed action's frame: the target check, the start, the bar and, when
// the time is up, the request.
void UpdateSupplyTimeBar();

// ---- The equipment panel ----
// The armour value of the objects worn in the seven armour slots (not the
// shirt and trousers).
int SumWornArmorValue();
