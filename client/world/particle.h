#pragma once
// Particle systems. For now only the free and the drawing that the zone and
// the main world call.

// Deletes every particle system. For now there are none.
void FreeParticleSystems();
// Draws every particle system after the room's render. For now there are none.
void RenderParticleSystems();
