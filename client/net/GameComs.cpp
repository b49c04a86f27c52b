// Game commands. For now the command-tag image; the procedure that remembers
// the own player id is the keyboard procedure's until the commands are built.

#include "client/net/GameComs.h"

#include "Orvane/Video.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/kernelvornhal.h"

BLOCK* GameComsImage = nullptr;

void InitGameComs() {
    if (GameComsImage) return;
    GameComsImage = LoadBlock("gc.pcx", 16);
    if (!GameComsImage) AbortGame(GetText(6), GetFormat(14, "%s"), "gc.pcx");
}

void ShutdownGameComs() {
    FreeBlock(GameComsImage);
    GameComsImage = nullptr;
}
