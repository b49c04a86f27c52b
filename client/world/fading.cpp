// Screen fades: the global switch.

#include "client/world/fading.h"

std::uint32_t FadeEnabled = 1;

void EnableFading() { FadeEnabled |= 1u; }

void DisableFading() { FadeEnabled &= ~1u; }
