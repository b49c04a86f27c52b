/*
 * Turns the milliseconds between two timer readings into a frame rate and animation steps.
 */
#include "client/services/FrameTiming.h"

#include "Orvane/AppFrame.h"

DWORD FrameTime = 0;
DWORD LastFrameTime = 0;
float FrameRate = 0.0f;
float TableAnimStep = 0.0f;
float FrameStep = 0.0f;
float PanelAnimStep = 0.0f;
DWORD FrameCounter = 0;
float MeasuredFrameRate = 0.0f;

void UpdateFrameTiming() {
    FrameTime = GetTimer();
    // For 50 ms the rate is 20 and the steps are 10, 10 and 25.
    const DWORD elapsed = FrameTime - LastFrameTime;
    FrameRate = elapsed == 0 ? 10.0f : 1000.0f / static_cast<float>(elapsed);
    const float seconds = static_cast<float>(elapsed) / 1000.0f;
    TableAnimStep = 200.0f * seconds;
    FrameStep = 200.0f * seconds;
    PanelAnimStep = 500.0f * seconds;
    LastFrameTime = FrameTime;
}
