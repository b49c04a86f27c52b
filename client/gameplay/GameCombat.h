#pragma once
// Combat mode. Until it is built this module holds what the chat line and the
// toolkit call in a fight, and the arena's world the main game prepares.

#include "Orvane/World.h"
#include "platform/types.h"

class ZONE;

// Packet 129: a chat line to the other fighters, echoed to the chat.
void SendFightChat(const char* text);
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

// A player leaving the room frees its place at a fight. For now: nothing.
struct PlayerCom;
void ReleaseEntityPlace(PlayerCom* actor);
