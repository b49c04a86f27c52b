// The test client's combat commands (game_client_process.cpp hands them over).
// "arena": a scripted fight start until the stand-in server scripts fights:
// the own figure takes side A and up to three of the room's mobs sides B to D
// in the stand-in fighter table, the arena is built as the combat screen's
// start builds it, and each frame of the world after it also draws the options
// wheel open on its commands in the middle of the screen.

#include <string>

#include "Orvane/AppFrame.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameCombat/FightStandIns.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/toolkit/GameMouse.h"
#include "client/world/entity.h"

namespace {

StateFunc WorldFrame = nullptr;

// The world's frame with the wheel drawn over it, as the combat screen draws it.
int ArenaFrame() {
    UpdateCombatMarks();
    const int result = WorldFrame ? WorldFrame() : 1;
    DrawFighterNameLabels();
    DrawHeadMarkers();
    CombatInterfaceOptions.Track(MouseState.X, MouseState.Y, false, 7);
    return result;
}

}  // namespace

bool RunCombatCommand(const std::string& verb, void (*tell)(const std::string&)) {
    if (verb != "arena") return false;
    if (!ClientEntity || CombatRunning) {
        tell("refused arena");
        return true;
    }
    ClearStandInFighters();
    for (FighterPlace& f : FighterPlaces) f = FighterPlace{};
    SetStandInFighter(kLocalFighter, {0, 30, 40});
    int team = 1;
    for (PlayerCom* a = FirstPlayerCom(); a && team <= 3; a = NextPlayerCom(a)) {
        if (a->kind != PLAYERCOM_MOB || !a->entity) continue;
        SetStandInFighter(16 * team, {team, 20, 40});
        FighterPlaces[16 * team].entity = a->entity;
        ++team;
    }
    InitCombat3D();
    TurnFighter = kLocalFighter;
    CombatInterfaceOptions.Open(1, 320, 240);
    // The loop runs the frame it took when the world's loop began.
    WorldFrame = CurrentFrame;
    CurrentFrame = ArenaFrame;
    tell("arena " + std::to_string(team - 1));
    return true;
}
