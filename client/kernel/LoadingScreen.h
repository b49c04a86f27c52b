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
