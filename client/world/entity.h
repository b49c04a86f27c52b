#pragma once
// The characters standing in the current room. For now only what the game
// sounds, the configuration and the chat line use.

#include <cstdint>

struct ENTITY {
    std::int32_t Status = 0;           // current EntityStatus (0 standing, 7 speaking)
    std::int32_t OldStatus = 0;        // Status at the end of the previous frame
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
