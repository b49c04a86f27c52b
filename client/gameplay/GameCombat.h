#pragma once
// Combat mode. Until it is built this module holds what the chat line and the
// toolkit call in a fight, and the arena's world the main game prepares.

#include "Orvane/World.h"
#include "platform/types.h"

class ZONE;

// Packet 129: a chat line to the other fighters, echoed to the chat.
// Seam (owner: GameCombat): does nothing.
void SendFightChat(const char* text);
// Packet 121: a fight against a player (not sent for the own id, 0 or -1);
// packet 144: a fight against a mob, its id as given.
void SendOpenFight(DWORD playerId);
void SendOpenFightBot(DWORD botId);
// Packet 122: the client joins the fight of an activity on a side.
// Seam (owner: GameCombat): sends the packet.
void SendJoinFight(WORD actionId, BYTE team);
// Moves the combat camera one step: 1 towards its near end, 2 towards its far end.
// Seam (owner: GameCombat): does nothing.
void MoveCombatCamera(int direction);
// Deletes the combat zone, loads the arena of that name into a new zone with
// LoadZone("Combate", 8, arena, 1), makes it the combat and the current zone
// and selects its camera 0; 0 when the arena could not be loaded.
// Seam (owner: GameCombat): loads nothing and returns 1.
int ReloadCombatZone(const char* arena);

// -- One screen (COMBATE): cleared by the kernel before the loop --
// The combat screen (game_status COMBATE) ends when set.
extern BYTE EndCombateFlag;

// Seam (owner: GameCombat): returns 1.
int InitCombate();
// Seam (owner: GameCombat): logs once and goes back to the main menu.
int FrameCombate();
// Seam (owner: GameCombat): returns 1.
int EndCombate();

// True during a fight.
bool InFight();
// True when the fight's turn can be chosen again; clears the turn selection.
// Seam (owner: GameCombat): returns false.
bool CanRepeatTurn();
// Seam (owner: GameCombat): does nothing.
void ResetTurnSelection();

struct ENTITY;
// Detaches an entity that is being deleted from its fighter slot.
// Seam (owner: GameCombat): does nothing.
void RemoveEntityFromCombat(ENTITY* entity);
// True for a fighter's entity below half its hit points.
// Seam (owner: GameCombat): returns false.
bool IsFighterBelowHalfHealth(const ENTITY* entity);

// -- One game: made ready by InitMainGame, emptied, deleted and set to -1 by
// FreeMainGame (ReloadCombatZone replaces the zone) --
// The combat arena's world, made ready when the main game starts.
extern WORLD CombatWorld;
// The combat arena's zone while one is loaded, else null.
extern ZONE* CombatZone;
// The hardware light slot of the characters' light (-1 none).
extern int CharacterLightSlot;

// The arenas of the rooms, and the fighters' models.
// Seam (owner: GameCombat): does nothing.
void InitCombatArenaTable();
// Seam (owner: GameCombat): does nothing.
void FreeCombatArenaTable();
// Seam (owner: GameCombat): does nothing.
void LoadCombatModels();

// ---- Experience ----------------------------------------------------------------------------------
// The experience a level needs: 100 n (n - 1) (0 for levels 0 and 1).
float ExperienceForLevel(BYTE level);
// The level of an experience value: the largest level whose need it reaches,
// 255 from the need of level 254 on (254 is never returned); 0 for a negative
// value or NaN.
BYTE LevelFromExperience(float experience);

// ---- The fight protocol and combat events ----
struct PlayerCom;
struct GameCom;
// Payloads of the fight packets, checked for size.
// Seam (owner: GameCombat): does nothing.
void NetMsg_JoinedToFight(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_FighterJoined(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_FightNotice(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_FightString(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_ObjectStolen(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_FailedToSteal(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_StealNotice(const BYTE* data, DWORD size);
// A mob's place in the arena given up.
// Seam (owner: GameCombat): does nothing.
void ReleaseEntityPlace(PlayerCom* actor);
// The callback of the combat event commands (types 30 to 41); phase 3 frees
// the command's copy of the packet.
// Seam (owner: GameCombat): ends each command at once; frees its packet copy when it is destroyed.
BYTE CombatEvent_CALLBACK(PlayerCom* actor, GameCom* command, int phase);

// The character's skill list window (window 64) at x, y.
void OpenSkillListWindow(int x, int y);

// Packet 161: the theft from a player, when the client's timed action ends.
// Seam (owner: GameCombat): logs a line.
void SendStealPlayer(DWORD playerId);
