#pragma once
// Status icons, markers and entity effects. For now only what the room loader
// and the main world call.

struct ENTITY;

// Ends the alpha fade running on an entity's model (nothing for null). For now:
// forgets the effect.
void EndEntityFade(ENTITY* entity);
// Releases the fade effect of an entity that is being destroyed. For now:
// forgets the effect.
void RemoveEntityFx(ENTITY* entity);
// Places a kind-1 entity's status icon over its head. For now: nothing.
void UpdateEntityStatusIcon(ENTITY* entity);

// The per-frame step of every keyed effect, particle system and blood splat.
// For now: nothing runs.
void UpdateEffects();
// The click markers and the status icons of the main game; false is fatal to
// the game's start. For now: none are loaded, true.
bool LoadClickMarkers();
bool LoadStatusIcons();
void FreeStatusIcons();
