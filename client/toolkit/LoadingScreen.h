#pragma once
// kernelvornhal's loading screen: a background, one or two lines and a
// progress bar drawn straight to the back buffer and presented at once.

#include <cstdint>

#include "platform/types.h"

struct BLOCK;

// ---- Loading screen ----------------------------------------------------------------

// -- The program: the images, freed by FreeLoadingImages (ShutdownKernel) --
extern BLOCK* LoadingImage;       // background of the loading screens
extern BLOCK* ProgressBarImage;   // bar frame; may be null
extern BLOCK* ProgressFillImage;  // bar fill; may be null
// -- The program: the progress, overwritten by each loading, nothing to free --
extern int LoadingStep, LoadingTotal;  // LoadingTotal is never 0
extern std::uint32_t ZoneCheckIndex;   // map room visited by the integrity check

// Draws the loading screen (align 0 left, 1 centred, 2 right on x; progress in
// thousandths) and presents it when asked.
void DrawLoadingScreen(BLOCK* background, const char* line2, const char* line1, int font, int x, int y,
                       int align, int progress, int present);
// The same screen without the bar and without the guards.
void DrawCaption(BLOCK* background, const char* line2, const char* line1, int font, int x, int y, int align,
                 int present);
// LoadingTotal = n (1 for 0), LoadingStep = 0; full screen, the visible picture is
// copied to the back buffer so that drawing goes on from it.
void SetLoadingProgressTotal(int n);
// LoadingStep + 1, not above LoadingTotal.
void LoadingProgressStep();

// What the loading screen asks of the game above it. InstallFloorHooks installs
// the game's functions; a null member answers false (the screen is drawn, no
// start-up layout, no integrity check).
struct LoadingScreenHooks {
    // True while no loading screen is drawn (the option is off, a room loads in the background).
    bool (*hidden)();
    // True while the kernel starts (the start-up layout).
    bool (*starting)();
    // The version line of the start-up layout.
    const char* (*version)();
    // The integrity check's map room by index (name and load name); false past the map.
    bool (*integrityRoom)(std::uint32_t index, const char** name, const char** loadName);
};
// -- The program: a hook, nothing to free --
extern LoadingScreenHooks LoadingScreenGame;
