#pragma once
// The characters standing in the current room. For now only what the game
// sounds, the configuration, the chat line, the zone and the main world use.

#include <cstdint>

#include "Orvane/Vector.h"
#include "platform/types.h"

struct Fx;
struct OBJECT;
struct MeshFace;
class COMPLEX;
struct DUMMY;

struct ENTITY {
    char* name = nullptr;              // heap copy, or null
    ENTITY* next = nullptr;            // links of EntityList
    ENTITY* prev = nullptr;
    COMPLEX* model = nullptr;          // the character's model in the world, or null
    VECTOR position{0, 0, 0};          // world position; y is up
    std::int32_t Plane = 0;            // zone plane the entity stands on
    std::int32_t Status = 0;           // current EntityStatus (0 standing, 7 speaking)
    std::int32_t OldStatus = 0;        // Status at the end of the previous frame
    std::uint32_t flags = 0;           // EntityFlags: bit 0 TOPLANE, 1-3 NOCOLLISION, 4 TOANGLE
    Fx* fadeEffect = nullptr;          // alpha fade running on the model, or null
    std::int32_t stepSoundPhase = 0;   // step sound of the walking animation played last
};

// Statuses of the main world's set-up.
constexpr std::int32_t kEntityStop = 0, kEntityWakeUp = 8;

// Every entity, in order of creation.
struct EntityListRecord {
    ENTITY* head = nullptr;
    ENTITY* tail = nullptr;
    std::int32_t count = 0;
};
extern EntityListRecord EntityList;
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

// ---- Seams of the main world (until the characters are built) -------------------------
// A kind-1 character named name at position (3 floats; all 0: where its model
// stands) from an 11-byte appearance; null for any other kind. For now: an
// entity without a model, linked at the end of EntityList.
ENTITY* CreatePlayerEntity(const char* name, const float* position, const BYTE* aspect, int kind);
// Unlinks and frees an entity (null is ignored).
void DeleteEntity(ENTITY* entity);
// Plays the idle animation (slot 0 of the entity's set). For now: nothing (no model).
void PlayEntityIdle(ENTITY* entity);
// The per-frame steps of the entities, planes first. For now: nothing.
void UpdateEntityPlanes();
void UpdateEntities();
// The characters' skeleton shadows, drawn after the room's render. For now: nothing.
void RenderEntities();
// The hostile mobs' view cones, drawn after the room's render. For now: nothing.
void DrawMobViewCones();
// The actors' name labels over their heads. For now: nothing.
void DrawActorLabels();
// Places an entity on a scene dummy, turned towards a second dummy; its heading
// in radians. For now: the entity stands at the dummy's position, heading 0.
float SetEntityOnDummy(ENTITY* entity, DUMMY* dummy, DUMMY* orientation);
// Places an entity on a scene dummy. For now: the entity stands at its position.
void SetEntityOnDummyPos(ENTITY* entity, DUMMY* dummy);
// The octagon model around standing characters (GFX\HSC\OCTOGONO.QLN). For now: nothing.
void LoadOctagonModel();
void FreeOctagonModel();
