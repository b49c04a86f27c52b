#pragma once
// Particle systems. For now only the free that the zone calls.

// Deletes every particle system. For now there are none.
void FreeParticleSystems();
