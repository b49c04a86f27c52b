#pragma once
// The frame timing every screen shares: the state loop starts it anew for each
// screen, and each screen's frame takes it (UpdateFrameTiming); the windows,
// panels, menus and mini-games animate by its steps.

#include "platform/types.h"

// -- One screen: the frame timing, started anew by LoopSwitch for each screen --
// Kept by the main world's frame and by the other screens' frames alike
// (UpdateFrameTiming).
extern DWORD FrameTime;       // GetTimer of this frame
extern DWORD LastFrameTime;   // GetTimer of the previous frame
extern float FrameRate;       // 1000 / this frame's milliseconds; 10 when no time passed
extern float TableAnimStep;   // 200 x the frame's seconds: the mini-game tables' animations
extern float FrameStep;      // 200 x the frame's seconds: buttons, credits, slides
extern float PanelAnimStep;   // 500 x the frame's seconds: the slide-out panels
// Frames counted by UpdateFrameRate (LoopSwitch sets it to 0 for each screen)
// and the rate measured over the last second or more.
extern DWORD FrameCounter;
extern float MeasuredFrameRate;

// Takes the timer and derives the frame timing from the time since the last frame.
void UpdateFrameTiming();
