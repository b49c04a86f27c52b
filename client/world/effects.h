#pragma once
// Status icons, markers and entity effects: the icon over a character's head,
// the local player's markers (the spinning mark, the arrow, the floor-click and
// combat target markers), timed alpha fades of a character's model, and the
// per-frame step of every keyed effect, particle system and blood splat.

#include <cstdint>

#include "Orvane/Vector.h"

struct ENTITY;
struct Fx;
struct SPRITE3D;
class COMPLEX;

// Status-icon kinds with a picture: 1..7 (slot 0 is always null).
constexpr int kStatusIconSlots = 8;

// ---- One game: loaded by InitMainGame; the icons freed by FreeStatusIcons,
// the markers' effects by FreeAllFx (the pointers are then null), both in
// FreeMainGame ----
extern SPRITE3D* StatusIconSprites[kStatusIconSlots];
// The markers.
extern Fx* MarksFx;
extern Fx* ClickFx;
extern Fx* FightFx;
extern COMPLEX* ArrowModel;
extern Fx* StarFx;
// Ms a running character asked to walk keeps running (overwritten by
// LoadClickMarkers).
extern std::uint32_t RunKeepPeriod;

// ---- Functions ----

// The hold period for a double-click time (0: the system gives none).
std::uint32_t RunKeepPeriodFor(std::uint32_t doubleClickTime);

// Ends the alpha fade running on an entity's model (nothing for null).
void EndEntityFade(ENTITY* entity);
// Deletes a character's effect without touching its model.
void RemoveEntityFx(ENTITY* entity);
// Places a character's status icon over its head (only while game_status is BRENMOOR).
void UpdateEntityStatusIcon(ENTITY* entity);
// Fades the character's model alpha to target over seconds.
void FadeEntityAlpha(ENTITY* entity, float target, float seconds);
void StartModelAlphaFade(COMPLEX* model, Fx* fx, float target, float seconds);
void SetEntityAlpha(ENTITY* entity, float alpha);
void SetModelBlending(COMPLEX* model, int mode);
// A spinning star at position; null when it cannot be made.
Fx* CreateStarEffect(const VECTOR& position);

// The per-frame step of the markers, keyed effects, particle systems and blood
// splats; nothing at all without a local player.
void UpdateEffects();
// The click markers and the status icons of the main game; false is fatal to
// the game's start.
bool LoadClickMarkers();
bool LoadStatusIcons();
void FreeStatusIcons();
