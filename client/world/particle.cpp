// Particle systems. For now none are made.

#include "client/world/particle.h"

void FreeParticleSystems() {}
void RenderParticleSystems() {}
