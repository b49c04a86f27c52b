#pragma once
// The world floor's ties to the game above it: the main world it draws in,
// and the calls it makes up, as a table the game floor fills
// (InstallFloorHooks, kernel/FloorHooks.cpp). Every member starts null and
// each caller checks it, so the world runs, and is tested, without the game:
// a missing hook does nothing or answers the neutral value.

#include "platform/types.h"

struct ANIMATION;
struct BLOCK;
class COMPLEX;
struct ENTITY;
struct ModelAnimSet;
struct PlayerCom;
struct WORLD;

// -- One game: filled by InitMainGame, emptied by FreeMainGame (and at the
// program's end by GameDestroyAll) --
// The main game world: the room's scene, its characters and effects.
extern WORLD BrenmoorWorld;

// The room's wall pictures' state (the network's room record); all 0 without a hook.
struct WorldRoomCell {
    BYTE isCell = 0, isModule = 0;
    BYTE floor = 0, module = 0, cell = 0;
};

struct WorldHooks {
    // ---- The state loop ----
    // game_status is the main world (BRENMOOR); false without a hook.
    bool (*inMainWorld)() = nullptr;
    // Another screen's frame runs the main world's frame embedded (WorldFrameEmbedded).
    bool (*frameEmbedded)() = nullptr;
    // The loading screen's step and total (LoadingStep, LoadingTotal); 0 and 1 without a hook.
    void (*loadingSteps)(int* step, int* total) = nullptr;
    // Draws the loading screen with a line of text and a progress 0..1000 (DrawLoadingScreen).
    void (*drawLoadingScreen)(const char* line, int progress, int present) = nullptr;
    // Moves the loading screen's bar one step on (LoadingProgressStep).
    void (*loadingProgressStep)() = nullptr;
    // Opens the console window (OpenConsole).
    void (*openConsole)() = nullptr;

    // ---- Sound ----
    // Plays the room's ambient sounds (PlayAmbientEnv).
    void (*ambientSound)(const char* roomName) = nullptr;
    // Seconds the music track has played (MusicSeconds); 0 without a hook.
    int (*musicSeconds)() = nullptr;
    // Starts another music track (PlayRandomCDTrack).
    void (*playRandomTrack)() = nullptr;
    // The footsteps of an entity's walk or run (PlayStepSounds).
    void (*stepSounds)(ENTITY* entity) = nullptr;

    // ---- The network's room ----
    // The wall pictures' state of the room (RoomIsCell, RoomIsModule, RoomFloor, RoomModule, RoomCell).
    WorldRoomCell (*roomCell)() = nullptr;
    // The room's open exits, one bit each (RoomAccessMask); 0 without a hook.
    BYTE (*roomAccessMask)() = nullptr;

    // ---- Combat ----
    // A fight is on (InFight).
    bool (*inFight)() = nullptr;
    // The arena's world (CombatWorld), or null.
    WORLD* (*combatWorld)() = nullptr;
    // The characters' hardware light slot (CharacterLightSlot); -1 without a hook.
    int (*characterLightSlot)() = nullptr;
    // The entity is the player's and below half health (IsPlayerBelowHalfHealth).
    bool (*playerBelowHalfHealth)(const ENTITY* entity) = nullptr;
    // The entity is a fighter below half health (IsFighterBelowHalfHealth).
    bool (*fighterBelowHalfHealth)(const ENTITY* entity) = nullptr;
    // A deleted entity leaves the fight (RemoveEntityFromCombat).
    void (*removeFromCombat)(ENTITY* entity) = nullptr;
    // The arena is in use (CombatRunning); false without a hook.
    bool (*combatRunning)() = nullptr;
    // The room's zone or the arena's becomes the current zone during a fight
    // (UseRoomWorld, UseCombatWorld).
    void (*useRoomWorld)() = nullptr;
    void (*useCombatWorld)() = nullptr;

    // ---- The character generator's models ----
    // The three levels of a player's head and body from its appearance (CreateHeadFromAspect).
    COMPLEX* (*createHead)(BYTE* aspect, int lod) = nullptr;
    // Gives back the images an appearance's levels took (ReleaseAspectImages).
    void (*releaseAspectImages)(const BYTE* aspect) = nullptr;
    // The animation set of an appearance's model (GetAspectAnimSet).
    ANIMATION** (*aspectAnimSet)(int index, bool male) = nullptr;
    // The animation set of a model set (GetModelAnimSet).
    ANIMATION** (*modelAnimSet)(ModelAnimSet* set) = nullptr;
    // Loads a model set not loaded yet (IsModelAnimSetLoaded, LoadBotModel).
    void (*loadModelSet)(ModelAnimSet* set) = nullptr;
    // A model set's name, or null.
    const char* (*modelSetName)(const ModelAnimSet* set) = nullptr;
    // A model set's body of a level 0..2, or null.
    COMPLEX* (*modelSetLevel)(ModelAnimSet* set, int lod) = nullptr;

    // ---- The actors (the network's PlayerCom records) ----
    // The first actor and the one after an actor, or null (the PlayerCom walk).
    PlayerCom* (*firstActor)() = nullptr;
    PlayerCom* (*nextActor)(const PlayerCom* actor) = nullptr;
    // An actor's entity, or null (PlayerComEntity).
    ENTITY* (*actorEntity)(const PlayerCom* actor) = nullptr;
    // An actor's name label, or null (PlayerComLabel).
    BLOCK* (*actorLabel)(const PlayerCom* actor) = nullptr;
    // The actor is a dead mob (IsPlayerComDeadMob).
    bool (*isDeadMob)(const PlayerCom* actor) = nullptr;
    // Puts a dead mob's pose back (ResetMobPose).
    void (*resetMobPose)(PlayerCom* actor) = nullptr;
    // The actor's shadow is hidden (PlayerComHidesShadow).
    bool (*hidesShadow)(const PlayerCom* actor) = nullptr;
    // The actor is a mob watching the player, whose view cone shows (IsPlayerComWatchingMob).
    bool (*isWatchingMob)(const PlayerCom* actor) = nullptr;
};
// -- The program: the world's calls up, filled by the game floor at start-up,
// nothing to free --
extern WorldHooks WorldGame;
