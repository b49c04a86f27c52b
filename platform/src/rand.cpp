#include "platform/rand.h"

namespace plat {

// One generator for the program, as with the C runtime; the game calls it only
// from the main thread.
static unsigned long g_seed = 1;

int rand() {
    g_seed = g_seed * 214013UL + 2531011UL;
    return static_cast<int>((g_seed >> 16) & 0x7FFF);
}

void srand(unsigned seed) { g_seed = seed; }

}  // namespace plat
