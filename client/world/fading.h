#pragma once
// Screen fades. For now only the switch that turns every fade on or off.

#include <cstdint>

// Bit 0 set while fades are on (on at start).
extern std::uint32_t FadeEnabled;
void EnableFading();
void DisableFading();
