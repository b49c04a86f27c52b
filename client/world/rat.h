#pragma once
// Ambient rats: decorative models playing a running animation, moved each update
// by the animation's own displacement and turned away from the walls of a floor
// plane's walk mask.

#include <cstdint>

#include "Orvane/Vector.h"

struct ANIMATION;
class COMPLEX;

struct RatRecord {
    COMPLEX* model = nullptr;  // in the active world of its creation
    ANIMATION* animation = nullptr;
    RatRecord* next = nullptr;
    RatRecord* prev = nullptr;
    VECTOR position{0, 0, 0};
    std::int32_t plane = 0;  // zone plane whose walk mask the rat respects
    float speed = 1.0f;      // scale of the animation's displacement
};

struct RatListRecord {
    RatRecord* head = nullptr;
    RatRecord* tail = nullptr;
    std::int32_t count = 0;
};
// -- Freed by FreeRats; nothing in the game makes rats yet, only the tests --
extern RatListRecord RatList;


// A rat of modelFile at position, running; 1, or 0 when the record or the model cannot be had.
int CreateRat(const char* modelFile, const VECTOR& position);
void UpdateRat(RatRecord* rat);
void UpdateAllRats();
// Removes and deletes the rat's model; the record stays allocated and linked.
void DestroyRatModel(RatRecord* rat);
void LinkRat(RatRecord* rat);
void UnlinkRat(RatRecord* rat);
// Starts the running animation on the model, repeating without end.
void StartRatAnimation(RatRecord* rat);
// Destroys every rat's model and frees every record.
void FreeRats();
