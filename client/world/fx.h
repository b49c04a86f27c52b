#pragma once
// Keyed model effects (markers, fades, splats, combat effects) in one global
// list. For now only the free that the end of the main game calls.

// Deletes every effect. For now there are none.
void FreeAllFx();
