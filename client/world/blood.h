#pragma once
// Blood drops and splats: a burst of drops thrown from a character's body, and
// where a drop lands on the room's floor (one time in five) a flat splat that
// spreads, lies forty seconds and shrinks away. At most kBloodSplatSlots splats
// exist; the newest replaces an old one when every slot is taken.

#include <cstdint>

#include "Orvane/Vector.h"

struct ENTITY;
struct Fx;
struct Particle;
struct ParticleSystem;

// BloodSplatState.
constexpr std::int32_t BLOOD_EMPTY = 0, BLOOD_GROWING = 1, BLOOD_LYING = 2, BLOOD_SHRINKING = 3;

struct BloodSplat {
    std::int32_t state = BLOOD_EMPTY;
    Fx* fx = nullptr;             // owned, with its model
    std::uint32_t startTime = 0;  // engine time the splat was made
    std::int32_t lifetime = 40000;  // ms it lies before it shrinks
};

constexpr int kBloodSplatSlots = 160;
struct BloodSplatSlotsRecord {
    BloodSplat* slot[kBloodSplatSlots] = {};
    std::int32_t cursor = 0;  // the slot the next splat is tried in
};
// -- One game: freed by FreeBloodSplats (FreeMainGame) --
extern BloodSplatSlotsRecord BloodSplatSlots;

// A burst of drops from the character's body down to its floor; null for a null entity.
ParticleSystem* AddBloodDrops(ENTITY* entity);
// The same from a point over the local player; null without one.
ParticleSystem* AddBloodDropsAtClient(const VECTOR& point);
// The drop system from point falling to floorY; null when it or its vertex buffer cannot be made.
ParticleSystem* CreateBloodDrops(const VECTOR& point, float floorY);
// Death callback of a drop: one time in five a splat on the floor under it.
void BloodDropLanded(Particle* particle);
// Makes the splat's model and effect at point and stores it in a slot; 1 or 0.
int CreateBloodSplat(BloodSplat* splat, const VECTOR& point);
// Grows, holds, shrinks and frees the splats of the active world.
void UpdateBloodSplats();
void StartBloodSplatFade(BloodSplat* splat);
// Deletes the splat's effect with its model; the record stays.
void ClearBloodSplat(BloodSplat* splat);
// Clears and frees every stored splat.
void FreeBloodSplats();
