#include "client/minigames/BoardGame.h"

// Seam: the board game is not built yet.
void SendADChat(const char*) {}
