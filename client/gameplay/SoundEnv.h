#pragma once
// Ambient sound environments of the rooms. For now only the calls the sound
// settings make.

// Starts the ambient system.
void InitSoundEnv();
// Stops the ambient system and its channels.
void StopSoundEnv();
// Loads and starts a room's ambient environment.
void PlayAmbientEnv(const char* roomName);
