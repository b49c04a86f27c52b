#pragma once
// The entity system's animation side: turning on the spot with the turn
// animations and their yaw table, speaking, playing one animation on an
// entity, the animation a character plays for its status, and two per-frame
// animation services of the room (door models, clock resync is in entity).

#include <cstdint>

#include "Orvane/Vector.h"

struct ENTITY;
struct ANIMATION;

// ---- Turning ---------------------------------------------------------------------------------

// Headings are radians in [0, 2pi).
constexpr float kFullTurn = 6.2831855f, kHalfTurn = 3.1415927f;
// Angle into [0, 2pi).
float WrapHeading(float angle);
// The shortest signed difference a - b of two headings.
float HeadingDifference(float a, float b);

// -- The program: 30 degrees, raised for one call by TurnEntityToPath and put
// back, nothing to free --
// The turn threshold.
extern float TurnThreshold;

// Turns an entity to a heading: 0 when applied at once (within the threshold or
// immediate), 1 when a turn animation was started.
std::uint32_t TurnEntityTo(ENTITY* entity, float heading, int immediate);
// TurnEntityTo towards the heading of the current path segment; a runner past
// its first path point turns at once.
std::uint32_t TurnEntityToPath(ENTITY* entity);
// Turns an entity to face a direction (x, z).
std::uint32_t TurnEntityToDirection(ENTITY* entity, const VECTOR& direction);
// Status LEFTROTATE or RIGHTROTATE by the side of the target heading.
void StartEntityTurnAnimation(ENTITY* entity);
// Ends a pending turn (back to ToStatus) and sets the animation speed to 30 fps.
void EndEntityTurn(ENTITY* entity);
// The per-frame turn of an entity with TOANGLE set (the first step of its path step).
void StepEntityTurn(ENTITY* entity);

// -- The program: replaced by each GenerateAngleTable, freed by FreeAngleTable
// (nothing frees it at the end) --
// The turn table: per frame of the turn animation (x, yaw, z); null until built.
extern VECTOR* AngleTable;
extern std::int32_t AngleTableFrames;
// Builds the table from the left turn animation (bip01's yaw by frame) and
// strips the animation's root rotation.
void GenerateAngleTable(ANIMATION* turn);
void FreeAngleTable();
// Makes every key of the animation's "bip01" track the first one and its
// movement flat (the turn's yaw comes from the table instead).
void DeleteRotAni(ANIMATION* animation);
// The model loader's turn preparation: the table from the left turn unless it
// exists, then DeleteRotAni on both turns.
void PrepareEntityTurnAnimations(ANIMATION* turnLeft, ANIMATION* turnRight);

// ---- Speaking and single animations ----------------------------------------------------------

// Speaks for 125 ms a character (at least 500 ms): Status SPEAK; the duration,
// 0 for a null entity or text or an empty text.
std::uint32_t SpeakEntity(ENTITY* entity, const char* text);
// Plays one animation as a cut-scene (with play flags other than -1 the idle follows).
void PlayEntityAnimation(ENTITY* entity, ANIMATION* animation, int playFlags);
// Plays the idle animation (slot 0 of the entity's set).
void PlayEntityIdle(ENTITY* entity);

// ---- Animation by status ---------------------------------------------------------------------

// The per-frame status animation sequencer of a character.
void SequenceEntityAnimation(ENTITY* entity);
bool IsIdleAnimationFrom(const ENTITY* entity, const ANIMATION* animation, int base);
bool IsIdleAnimation(const ENTITY* entity, const ANIMATION* animation);
void ResetEntityIdle(ENTITY* entity);
// Debug: lists the player's animation slots; plays slot n (0..54) on the player.
void ListEntityAnimations();
void PlayEntityAnimationById(int n);
// The animation slot a status plays (-1: none, or its own logic).
int StatusAnimationSlot(int status);

// ---- Room animation services -----------------------------------------------------------------

// Advances the animations of the current zone's door models.
void AnimateZoneDoors();
