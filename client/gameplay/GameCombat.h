#pragma once
// Combat mode. Until it is built this module holds what the chat line and the
// toolkit call in a fight, and the arena's world the main game prepares.

#include "Orvane/World.h"
#include "platform/types.h"

class ZONE;

// Packet 129: a chat line to the other fighters, echoed to the chat.
void SendFightChat(const char* text);
// Packet 121: a fight against a player (not sent for the own id, 0 or -1);
// packet 144: a fight against a mob, its id as given.
void SendOpenFight(DWORD playerId);
void SendOpenFightBot(DWORD botId);
// Moves the combat camera one step: 1 towards its near end, 2 towards its far end.
void MoveCombatCamera(int direction);
// Deletes the combat zone, loads the arena of that name into a new zone with
// LoadZone("Combate", 8, arena, 1), makes it the combat and the current zone
// and selects its camera 0; 0 when the arena could not be loaded.
int ReloadCombatZone(const char* arena);

// The combat screen (game_status COMBATE): a seam that goes back to the main menu.
extern BYTE EndCombateFlag;
int InitCombate();
int FrameCombate();
int EndCombate();

// True during a fight.
bool InFight();
// True when the fight's turn can be chosen again; clears the turn selection.
bool CanRepeatTurn();
void ResetTurnSelection();

struct ENTITY;
// Detaches an entity that is being deleted from its fighter slot. For now: nothing.
void RemoveEntityFromCombat(ENTITY* entity);
// True for a fighter's entity below half its hit points. For now: false.
bool IsFighterBelowHalfHealth(const ENTITY* entity);
// True only for the player's own entity below half its hit points. For now: false.
bool IsPlayerBelowHalfHealth(const ENTITY* entity);

// The combat arena's world, made ready when the main game starts.
extern WORLD CombatWorld;
// The combat arena's zone while one is loaded, else null.
extern ZONE* CombatZone;
// The hardware light slot of the characters' light (-1 none).
extern int CharacterLightSlot;
// The arenas of the rooms, and the fighters' models. For now: none are loaded.
void InitCombatArenaTable();
void FreeCombatArenaTable();
void LoadCombatModels();

// ---- Experience ----------------------------------------------------------------------------------
// The experience a level needs: 100 n (n - 1) (0 for levels 0 and 1).
float ExperienceForLevel(BYTE level);
// The level of an experience value: the largest level whose need it reaches,
// 255 from the need of level 254 on (254 is never returned); 0 for a negative
// value or NaN.
BYTE LevelFromExperience(float experience);

// ---- Seams of the fight protocol and combat events (not built yet) ----
struct PlayerCom;
struct GameCom;
// Payloads of the fight packets, checked for size. For now: nothing.
void NetMsg_JoinedToFight(const BYTE* data, DWORD size);
void NetMsg_FighterJoined(const BYTE* data, DWORD size);
void NetMsg_FightNotice(const BYTE* data, DWORD size);
void NetMsg_FightString(const BYTE* data, DWORD size);
void NetMsg_ObjectStolen(const BYTE* data, DWORD size);
void NetMsg_FailedToSteal(const BYTE* data, DWORD size);
void NetMsg_StealNotice(const BYTE* data, DWORD size);
// A mob's place in the arena given up. For now: nothing.
void ReleaseEntityPlace(PlayerCom* actor);
// The callback of the combat event commands (types 30 to 41). For now each
// ends at once; phase 3 frees the command's copy of the packet.
BYTE CombatEvent_CALLBACK(PlayerCom* actor, GameCom* command, int phase);

// The character's skill list window (window 64) at x, y: a seam until the
// level-up and skill windows are built; it opens nothing yet.
void OpenSkillListWindow(int x, int y);
