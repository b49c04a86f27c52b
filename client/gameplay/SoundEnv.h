#pragma once
// Ambient sound environments of the rooms. For now only the calls the sound
// settings make.

// Starts the ambient system.
// Seam (owner: SoundEnv): does nothing.
void InitSoundEnv();
// Stops the ambient system and its channels.
// Seam (owner: SoundEnv): does nothing.
void StopSoundEnv();
// Loads and starts a room's ambient environment.
// Seam (owner: SoundEnv): does nothing.
void PlayAmbientEnv(const char* roomName);
