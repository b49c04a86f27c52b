#pragma once
// The characters standing in the current room. For now only what the game
// sounds, the configuration, the chat line and the zone use.

#include <cstdint>

#include "Orvane/Vector.h"

struct Fx;
struct OBJECT;
struct MeshFace;

struct ENTITY {
    VECTOR position{0, 0, 0};          // world position; y is up
    std::int32_t Plane = 0;            // zone plane the entity stands on
    std::int32_t Status = 0;           // current EntityStatus (0 standing, 7 speaking)
    std::int32_t OldStatus = 0;        // Status at the end of the previous frame
    Fx* fadeEffect = nullptr;          // alpha fade running on the model, or null
    std::int32_t stepSoundPhase = 0;   // step sound of the walking animation played last
};

// The player's own entity, null outside a room.
extern ENTITY* ClientEntity;
// The current animation frame of an entity's model (0 without a model).
int GetEntityAnimFrame(const ENTITY* entity);
// Applies level-of-detail pair 0..2 to every character (other levels: nothing).
void SetEntitiesLod(int level);
// Shows or hides every character's blob shadow.
void ShowEntityShadows(int on);
// Puts the entity in status 7 for 125 ms a character (at least 500 ms); non-zero when done.
int SpeakEntity(ENTITY* entity, const char* text);

// ---- Movement -------------------------------------------------------------------------
// Stops a walk at once (nothing for a null entity). For now: Status becomes STOP (0).
void StopEntity(ENTITY* entity);
// Height of the floor object under a point whose face lies between low and high
// (world y), the face nearest the point's own height; kFloorNotFound when none.
constexpr float kFloorNotFound = -2147450880.0f;
float GetFloorHeightInRange(OBJECT* floor, const VECTOR& point, float low, float high);

// ---- Animations -----------------------------------------------------------------------
// Every model of the current world with an animation state restarts its clock
// now, so that no animation jumps over a long load.
void ResyncWorldAnimationClocks();

// Heights the entity code adds to an entity's floor height: the entity's lift
// above the floor, and with the model lift the click marker's height (set at start).
extern float EntityFloorLift, EntityModelLift;

// The pick-up template's reach (a seam until the octagon model is built: the
// template is not read and the reach stays 0). 1 on success.
int LoadPickupTemplates();
void FreePickupTemplates();
