#pragma once
// The game commands queued for the player's entity. For now only the
// command-tag image that the start-up loads.

struct BLOCK;

// The command-tag image "gc.pcx", null before InitGameComs.
extern BLOCK* GameComsImage;
// Loads "gc.pcx" unless loaded; a missing image ends the game (texts 6 and 14).
void InitGameComs();
// Frees the image.
void ShutdownGameComs();
