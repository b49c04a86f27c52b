// The hot zones of the room: the framed label of a zone's members beside the
// pointer, joining a zone, and the doors' indexes.

#include <algorithm>
#include <vector>

#include "Orvane/Video.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameplayHooks.h"
#include "client/gameplay/Relations.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"

namespace {

constexpr int kJoinFont = 20, kNameFont = 25;
// Rows are 13 pixels apart and start below the join text: the first three names are laid out from
// y 19, 32 and 45.
constexpr int kLineHeight = 13, kFirstLineY = 19;
constexpr BYTE kFightActivity = 16;
// The fight-side marker: a small framed square filled with the side's colour.
constexpr int kSideMarkerSize = 9;

// Borrows the name pointer from the actor, so a Member must not outlive the CreateHotZoneLabel
// call that fills it.
struct Member {
    const char* name;
    bool player;
    BYTE side;
};

// Draws a white square of 9 pixels and a 7 pixel one inside it, which leaves a one-pixel frame.
// Side 0 is red, 1 is blue and any other value nearly black.
void DrawSideMarker(BLOCK* label, int x, int y, BYTE side) {
    const WORD fill = side == 0 ? Rgb16(252, 0, 0) : side == 1 ? Rgb16(0, 0, 252) : Rgb16(8, 8, 8);
    FillRect(label->surface, x, y, kSideMarkerSize, kSideMarkerSize, Rgb16(252, 252, 252));
    FillRect(label->surface, x + 1, y + 1, kSideMarkerSize - 2, kSideMarkerSize - 2, fill);
}

}  // namespace

int GetZoneDoorIndex(BYTE doorId) { return GetDoorIndexFromCode(doorId); }

void FreeHotZoneLabel() {
    FreeBlock(HotZoneLabel);
    // Cleared so that a second call, or the next rebuild, does not free the same block again.
    HotZoneLabel = nullptr;
}

// Rebuilds the label from scratch, and UpdateMousePicking calls it on each pass with the pointer
// over a marker. The old label is freed before the checks, so an actor without a usable zone
// leaves none on screen.
void CreateHotZoneLabel(PlayerCom* actor) {
    FreeHotZoneLabel();
    const ActionZone* zone = actor && actor->bot ? actor->bot->zone : nullptr;
    if (!zone || !zone->actionId || !zone->involved) return;
    // The server's count sizes the label: it is held to a screenful of lines.
    const int count = std::min<int>(zone->involved, kMaxHotZoneLabelLines);
    std::vector<Member> members;
    // Members are found by matching action id among the actors present. The walk stops at the
    // count, so the rows cannot outgrow the height computed from it; fewer matches leave blank
    // space.
    for (PlayerCom* a = FirstPlayerCom(); a && static_cast<int>(members.size()) < count; a = NextPlayerCom(a)) {
        if (a->player && a->player->nick && a->player->actionId == zone->actionId)
            members.push_back({a->player->nick, true, a->player->statusByte});
        else if (a->mob && a->mob->actionId == zone->actionId)
            members.push_back({GetPlayerComName(a), false, a->mob->statusByte});
    }
    const bool fight = zone->kind == kFightActivity;
    const char* join = GetJoinIconText(zone->kind);
    // The widest text rules. With a join text of 60 pixels and a longest name of 80, the width is
    // 85 + 10 = 95, or 104 in a fight, where the marker needs 9 more.
    int width = GetTextWidth(kJoinFont, join) + 5;
    for (const Member& m : members) width = std::max(width, GetTextWidth(kNameFont, m.name ? m.name : "") + 5);
    width += 10;
    if (fight) width += kSideMarkerSize;
    // Uses the count and not the members found: three give (3 + 1) * 14 + 10 = 66 pixels.
    const int height = (count + 1) * 14 + 10;
    HotZoneLabel = NewFilledBlock(width, height, Rgb16(255, 0, 255), true);
    if (!HotZoneLabel) AbortGame("ERROR", "%s", "Can't create hotzonelist");
    UseFontOwnColours(kJoinFont, join);
    PrintFontText(kJoinFont, HotZoneLabel, 3, 0, join, 1, 1);
    int y = kFirstLineY;
    for (const Member& m : members) {
        const char* name = m.name ? m.name : "";
        int x = 3;
        if (fight) {
            DrawSideMarker(HotZoneLabel, 3, y, m.side);
            // 9 + 6 = 15 puts the name three pixels right of the marker, which spans x 3 to 11.
            x = kSideMarkerSize + 6;
        }
        SetFontColour(kNameFont, name, m.player ? GetPlayerNameColour(name) : Rgb16(180, 180, 196));
        PrintFontTextShadow(kNameFont, HotZoneLabel, x, y - 1, name, 1, 1);
        y += kLineHeight;
    }
    DrawRect(HotZoneLabel->surface, 0, 0, width - 1, height - 1, Rgb16(252, 252, 252));
}

// Chooses by the zone's kind what to open or send. Most kinds are addressed by the host's name,
// which is empty when the host cannot be resolved; the fight goes by action id and is the only one
// to use the team.
void JoinHotZone(ActionZone* zone, BYTE team) {
    if (!zone) return ClientDebugLog("   #dERROR #aTried to join an invalid HotZone");
    PlayerCom* host = GetHotZoneHost(zone);
    if (!host) ClientDebugLog("  #dERROR #aCan't resolve HotZoneHost");
    const char* found = host ? GetPlayerComName(host) : nullptr;
    const char* name = found ? found : "";
    switch (zone->kind) {
    case 2:
        // The games are reached through hooks that may be unset, in which case joining does
        // nothing.
        if (GameplayUp.joinOrHostChess) GameplayUp.joinOrHostChess(name);
        return;
    case 4:
        if (GameplayUp.joinOrHostCheckers) GameplayUp.joinOrHostCheckers(name);
        return;
    case 6:
        if (GameplayUp.joinOrHostMus) GameplayUp.joinOrHostMus(name);
        return;
    case 8:
        if (GameplayUp.joinOrHostPoker) GameplayUp.joinOrHostPoker(name);
        return;
    case 10:
    case 12: return OpenMultiChat(name);
    case 14: return SendOpenPrivateMarket(name);
    case kFightActivity: return SendJoinFight(zone->actionId, team);
    case 18: return SendOpenClanInviteChat(name);
    case 20: return SendOpenMultiBet(name);
    default: return ClientDebugLog("#dERROR #aUnexpected HOST type resolving actionzone");
    }
}
