// Players entering and leaving the client's room: their entities and actors,
// the walk in through a door, the fade out when they leave; a line of the
// room's player list.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Orvane/Complex.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/world/WorldHooks.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets.h"
#include "client/world/entity.h"
#include "client/world/sys_entity.h"
#include "client/world/zone.h"

namespace {

// Turns join and leave messages into characters in the client's room, and draws one line of its
// player list. A join is read into a definition block and checked; it then updates the client's
// own character or builds a new one, which appears in place or comes through a door unless the
// room is loading. When another player leaves, actions aimed at the character stop, its status
// picks the farewell, and its record is freed. The network record links these paths: joining
// stores the entity there, and leaving and drawing read it back.
constexpr BYTE kAppearsInPlace = 0xff, kLinkDown = 0x80;
// The bytes of a character's aspect (PLAYERASPECT).
constexpr int kAspectSize = 11;

// Positions and headings arrive as raw floats, and one NaN or infinity would spread into the
// entity's position, floor height and rotation.
bool IsFinite(float v) { return std::isfinite(v); }

// The status block of a player's definition; the surname is cut to 15
// characters, with or without its NUL on the wire.
PlayerStatusBlock StatusOfDefinition(const PlayerDefinitionBlock& d) {
    PlayerStatusBlock s;
    s.status = d.status;
    s.marker = d.marker;
    s.actionId = d.actionId;
    s.extra = static_cast<BYTE>(d.extra);
    std::memcpy(s.surname, d.surname, sizeof s.surname - 1);
    s.surname[sizeof s.surname - 1] = 0;
    return s;
}

// The room's title in lower case (a static buffer).
const char* LowerRoomTitle() {
    static char title[128];
    // A missing hook gives an empty title, and a long one is cut to 127 characters. The next call
    // overwrites the buffer, so the result must be used before then.
    std::snprintf(title, sizeof title, "%s", (NetGame.buildRoomTitle ? NetGame.buildRoomTitle(ActiveNetRoom) : ""));
    // The cast matters where char is signed: an accented letter would be negative, and tolower is
    // undefined for negative values other than EOF.
    for (char* c = title; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return title;
}

// A player standing in a door's sector walks in through that door.
void EnterThroughSectorDoor(ENTITY* e, const char* nick) {
    // InsertNewEntity set FloorY to the announced y. The floor height found under the position
    // replaces it here; kFloorNotFound keeps the announced value.
    if (ZONE* zone = GetCurZone(); zone && zone->floor) {
        const float floor = GetFloorHeight(zone->floor, e->position);
        if (floor != kFloorNotFound) e->FloorY = floor;
    }
    const char* sector = GetSectorDoor(e);
    if (!sector) return;
    const int index = GetDoorIndexFromCode(GetDoorCodeFromName(sector));
    // The hook takes the door as a byte, so index 256 would wrap to door 0. An index out of range
    // leaves the player standing, with no chat line.
    if (index < 0 || index > 0xff) return;
    if (NetGame.entityEnterDoor) NetGame.entityEnterDoor(e, static_cast<BYTE>(index));
    NetChatPrintf(3, GetFormat(181, "%s%s"), nick, LowerRoomTitle());
}

}  // namespace

// Needs the player's record to exist already. The entity is built first and hung on the record,
// then the player data, then the actor that joins them. Null means no record or no entity; a later
// failure still returns the entity, so callers can meet one without an actor. The client's own id
// returns ClientEntity and builds nothing.
ENTITY* InsertNewEntity(DWORD playerId, float x, float y, float z, float heading, const BYTE* aspect,
                        const PlayerStatusBlock& status) {
    ClientDebugLog(":::Generating entity...");
    if (playerId == OwnPlayerId) return ClientEntity;
    NetPlayerRecord* record = GetNetPlayerRecord(playerId);
    if (!record) {
        ClientDebugLog("ERROR, no player at InsertNewEntity()");
        return nullptr;
    }
    const float position[3] = {x, y, z};
    ENTITY* e = CreatePlayerEntity("PC", position, aspect, kEntityPlayer);
    if (!e) return nullptr;
    record->entity = e;
    e->position = {x, y, z};
    e->FloorY = y;
    if (COMPLEX* model = e->model) {
        model->position = {x, y, z};
        // The heading comes in degrees, so 90 becomes a quarter of kFullTurn. Only the y angle
        // changes; the model keeps its other two.
        model->SetRotation(model->angles.x, heading * kFullTurn / 360.0f, model->angles.z);
        if (e->animSet && e->animSet[ANIM_ESTATICO1] && model->animState)
            SetAnimation(*model->animState, e->animSet[ANIM_ESTATICO1], -1);
    }
    e->Status = STOP;
    StopEntity(e);
    auto* data = new (std::nothrow) PlayerData;
    if (!data) return e;
    const char* nick = GetPlayerName(playerId, GameConnection);
    if (nick) data->nick = CopyString(nick);
    if (status.surname[0]) std::snprintf(data->surname, sizeof data->surname, "%s", status.surname);
    PlayerCom* actor = AddPlayerCom(e, PLAYERCOM_PLAYER, data);
    if (!actor) {
        // With no actor to hold the data, it is released here. The nick goes first, because
        // deleting the data would lose the only pointer to that copy.
        std::free(data->nick);
        delete data;
        return e;
    }
    if (NetGame.addPlayerHead) NetGame.addPlayerHead(actor);
    // The status is applied through the actor, so this has to wait until AddPlayerCom has
    // succeeded.
    ApplyPlayerStatusBlock(actor, status);
    actor->available = 0;
    ClientDebugLog(" ...entidad generada ok");
    ClientDebugLog(" Creada entidad PLAYER_HUMAN de <%s>", record->nick);
    return e;
}

void NetMsg_PlayerEntered(DWORD playerId, const NetPlayerBlock* data) {
    // Created before anything else, because InsertNewEntity looks the record up and gives up
    // without it.
    CreateNetPlayerRecord(playerId);
    NetPlayerRecord* record = GetNetPlayerRecord(playerId);
    // The registry takes the player's blocks over before the procedures run.
    const BYTE* definition = data && data->secondBlock ? data->secondBlock : GetPlayerBlock(playerId, GameConnection, 1);
    // Each block is taken from the message if it carries one, otherwise from the connection: index
    // 1 for the definition, 0 for the aspect.
    const BYTE* aspectBlock = data && data->firstBlock ? data->firstBlock : GetPlayerBlock(playerId, GameConnection, 0);
    PlayerDefinitionBlock d{};
    // The order of the tests keeps ReadPacket away from a null definition. The fields of d count
    // only when this is true.
    const bool blocks = definition && aspectBlock &&
                        ReadPacket(definition, PlayerDefinitionBlock::kSize, d) == PacketResult::Ok;
    if (!record) {
        ClientDebugLog("no hay player al recibir NETMSG_PLAYERENTERED");
    } else if (!blocks || !IsFinite(d.x) || !IsFinite(d.y) || !IsFinite(d.z) || !IsFinite(d.heading)) {
        ClientDebugLog("#dERROR #aBad definition of player <%u> at NETMSG_PLAYERENTERED", static_cast<unsigned>(playerId));
    } else {
        ClientDebugLog("PLAYER_ENTERED: vdata->status=%d", d.enterMode);
        BYTE aspect[kAspectSize];
        std::memcpy(aspect, aspectBlock, kAspectSize);
        const PlayerStatusBlock status = StatusOfDefinition(d);
        // The client's own character already exists, so only its status and label change; the
        // announced position is not used.
        if (playerId == OwnPlayerId) {
            ClientDebugLog(" NETMSG_PLAYERENTERED for [CLIENT]");
            ApplyPlayerStatusBlock(ClientPlayerCom, status);
            UpdatePlayerComLabel(ClientPlayerCom);
        } else if (record->entity) {
            // Announced again without leaving: one character is enough.
            ClientDebugLog("#dWARNING #aPlayer <%u> entered again: its character is kept",
                           static_cast<unsigned>(playerId));
        } else {
            ClientDebugLog(" NETMSG_PLAYERENTERED for <%s> status [%d]", record->nick, d.enterMode);
            ENTITY* e = InsertNewEntity(playerId, d.x, d.y, d.z, d.heading, aspect, status);
            // While the room is loading, a character is just put in its place, with no entrance
            // and no chat line.
            if (e && !RoomLoadingFlag) {
                // Mode 0xff appears where it stands. For any other value the door is found from
                // the position, not from the mode.
                if (d.enterMode == kAppearsInPlace) {
                    NewGC_ENABLE(e, 0.8f);
                    NetChatPrintf(3, GetFormat(541, "%s"), record->nick);
                } else {
                    EnterThroughSectorDoor(e, record->nick);
                }
            }
            // Reached even when no character could be built; DrawPlayerListEntry then shows the
            // name alone. A repeated entry does not come here, so it adds no second line.
            if (NetGame.addPlayerListLine) NetGame.addPlayerListLine(record);
        }
    }
    RefreshNetPlayerIds();
    if (NetGame.updateRoomCompanyIcon) NetGame.updateRoomCompanyIcon(1);
}

namespace {

// A player leaving: the chat line and the commands that take its character away.
void SeeOff(DWORD playerId, ENTITY* e, const char* nick) {
    // NetMsg_PlayerLeft raises this flag when the client itself leaves; departures handled after
    // that get no chat line and no commands.
    if (ClientLeftFlag) {
        ClientDebugLog("     (stacked)");
        return;
    }
    if (GotoRequested) {
        ClientDebugLog("   Using Goto command");
        return;
    }
    // The character's removal is already under way, so only the chat line is added and no second
    // pair of commands.
    if (FindGameCom(e, GC_DESTROY)) {
        ClientDebugLog("  Found GC_DESTROY");
        NetChatPrintf(3, GetFormat(184, "%s"), nick);
        return;
    }
    PlayerCom* actor = GetPlayerCom(e);
    if (!actor) ClientDebugLog("   #dPC not found!");
    if (const PlayerData* p = actor ? actor->player : nullptr) {
        // Bit 7 marks a dropped link and the other seven bits hold the code: 0x8f means link down
        // with code 15.
        const bool linkDown = p->status & kLinkDown;
        const int status = p->status & 0x7f;
        if (linkDown) NetChatPrintf(3, GetFormat(182, "%s"), nick);
        // These two codes give up their place and are removed only if the model stands in
        // BrenmoorWorld. Without the link bit they print no chat line.
        if (status == 15 || status == 16) {
            if (NetGame.releaseEntityPlace) NetGame.releaseEntityPlace(actor);
            if (e->model && e->model->world == &BrenmoorWorld) {
                PlayCorpseAnimation(actor);
                NewGC_DISABLE(e, 0.8f);
                NewGC_DESTROY(e);
            }
        } else {
            // Text 182 has already gone out for a dropped link, so this test keeps the farewell to
            // one line.
            if (!linkDown) NetChatPrintf(3, GetFormat(184, "%s"), nick);
            NewGC_DISABLE(e, 0.8f);
            NewGC_DESTROY(e);
        }
        if (NetGame.isFollowedPlayer && NetGame.isFollowedPlayer(playerId) && NetGame.stopFollowPlayer)
            NetGame.stopFollowPlayer();
    }
    ClientDebugLog("   Destroying entity");
}

}  // namespace

void NetMsg_PlayerLeft(DWORD playerId) {
    if (playerId == OwnPlayerId) {
        ClientLeftFlag = 1;
        ClientDebugLog("#f[] #aCLIENTPlayer left!");
    } else {
        NetPlayerRecord* record = GetNetPlayerRecord(playerId);
        if (!record) {
            ClientDebugLog("#dERROR #aNULL player at NETMSG_PLAYERLEAVED");
        } else if (!record->entity) {
            ClientDebugLog("#dERROR #aNULL player->entity at NETMSG_PLAYERLEAVED");
        } else {
            ENTITY* e = record->entity;
            // Done before SeeOff, so the client's action is not left aimed at a character being
            // taken away.
            if (NetGame.clientActionTarget && e == NetGame.clientActionTarget() && NetGame.stopClientAction)
                NetGame.stopClientAction();
            ClientDebugLog("NETMSG_PLAYERLEFT for <%s>", record->nick);
            SeeOff(playerId, e, record->nick);
        }
        if (ChatSenderId == playerId) ChatSenderId = 0;
        ClientDebugLog(" Removing gameplayerdata...");
        // Freed only after SeeOff, which still uses the entity and the nick held by the record.
        FreeNetPlayerRecord(playerId);
        ClientDebugLog(" ...ok");
    }
    if (NetState == NETSTATE_NORMAL) RefreshNetPlayerIds();
    if (NetGame.updateRoomCompanyIcon) NetGame.updateRoomCompanyIcon(0);
    ClientDebugLog("Exit from PLAYERLEFT:");
}

// ---- The player list's line ----

namespace {

constexpr int kPlayerListFont = 25;

// The fill of the list icon's inside by the status code; false leaves the icon as it is.
bool StatusFill(int code, WORD& colour) {
    static const struct {
        int code;
        BYTE r, g, b;
    } kFills[] = {{27, 143, 192, 64}, {28, 192, 120, 64}, {29, 240, 64, 79},  {30, 239, 192, 111},
                  {31, 64, 184, 240}, {32, 128, 176, 144}};
    // Returns before colour is written, so the caller's value stays untouched for these codes.
    if (code >= 1 && code <= 25) return false;
    // The default is set first and the table may replace it. Code 29 ends as (240, 64, 79), while
    // codes the table lacks, such as 26 or 33, stay white.
    colour = code == 0 ? Rgb16(8, 8, 8) : Rgb16(255, 255, 255);
    for (const auto& f : kFills)
        if (f.code == code) colour = Rgb16(f.r, f.g, f.b);
    return true;
}

// A missing icon draws nothing, but the target must not be null; DrawPlayerListEntry checks that
// beforehand.
void BlitIcon(const BLOCK* icon, BLOCK* surface, int x, int y) {
    if (icon && icon->surface)
        BlitClipped(icon->surface, surface->surface, 0, 0, icon->width, icon->height, x, y, 1);
}

}  // namespace

void DrawPlayerListEntry(const NetPlayerRecord* player, BLOCK* surface, int x, int y) {
    if (!player || !surface || !surface->surface) return;
    // Both widths count even when an icon is not drawn, so names line up. With widths 12 and 10,
    // the second icon starts at x + 15 and the name at x + 25.
    const int firstWidth = StarIcon ? StarIcon->width : 0, secondWidth = ProblemIcon ? ProblemIcon->width : 0;
    const PlayerCom* actor = player->entity ? player->entity->actor : nullptr;
    if (actor && actor->player) {
        const BYTE status = actor->player->status;
        BlitIcon(StarIcon, surface, x + 2, y + 1);
        WORD fill = 0;
        // Painted after the icon and one pixel inside it, which keeps its border. The mask drops
        // the link bit; otherwise 0x9d would come out white instead of code 29's colour.
        if (StarIcon && StatusFill(status & 0x7f, fill))
            FillRect(surface->surface, x + 3, y + 2, StarIcon->width - 2, StarIcon->height - 2, fill);
        if (status & kLinkDown) BlitIcon(ProblemIcon, surface, x + 3 + firstWidth, y + 1);
    }
    const WORD colour = player == ClientNetPlayer ? Rgb16(252, 252, 0) : (NetGame.nameColour ? NetGame.nameColour(player->nick) : 0);
    SetFontColour(kPlayerListFont, player->nick, colour);
    PrintFontTextShadow(kPlayerListFont, surface, x + firstWidth + 3 + secondWidth, y, player->nick, 1, 1);
}
