// Ambient environments. For now there are none: each call does nothing.

#include "client/gameplay/SoundEnv.h"

void InitSoundEnv() {}

void StopSoundEnv() {}

void PlayAmbientEnv(const char*) {}
