#pragma once
// Blood drops and splats. For now only the free that the zone calls.

// Clears and frees every stored splat. For now there are none.
void FreeBloodSplats();
