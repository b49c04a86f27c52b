// What a click in the room does: by what was clicked (floor, door, actor,
// room box) and by the action chosen with the HUD.

#include <cctype>
#include <cstdio>

#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameInterface/internal.h"
#include "client/windows/GameSound.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkPackets.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameActions.h"
#include "client/windows/HotZoneWin.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "platform/byteorder.h"
#include "platform/clock.h"

namespace {

// Byte offset into ClientCharacter at which ExamineNpc reads the player's experience as a 32-bit
// float. It must follow the record's layout.
constexpr std::size_t kExperienceAt = 77;
constexpr WORD kClanServiceKind = 37;
constexpr std::uint32_t kFloorGoFlags = 98;

void Execute(WORD kind, PlayerCom* actor, const char* name, BYTE mode) {
    ClientGoExecuteAction(kind, actor->entity, name, mode, nullptr);
}

// Kinds 0 and 3 share one text, and a kind above 5 falls to the default, so any byte gives a valid
// text number.
int KindText(BYTE kind) {
    switch (kind) {
    case 0:
    case 3: return 369;
    case 1: return 503;
    case 2: return 370;
    case 4: return 504;
    case 5: return 505;
    default: return 506;
    }
}

// "#<letter><221> Name (class) kind. level text" on chat channel 0.
void ExamineNpc(PlayerCom* actor) {
    const char* name = GetPlayerComName(actor);
    char capital[64];
    // The name is copied so that the capital letter does not change the actor's own string. A name
    // longer than 63 characters is cut, and a null name becomes an empty one.
    std::snprintf(capital, sizeof capital, "%s", name ? name : "");
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // accented letters give where char is signed. With an empty name this only rewrites the
    // terminator.
    capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
    const BYTE own = LevelFromExperience(plat::LoadF32(ClientCharacter + kExperienceAt));
    // This call stays ahead of the print, which uses both the letter returned here and
    // LevelDifferenceText.
    const char letter = GetLevelDifferenceText(own, NpcLevel(actor));
    // The NPC types carry no class of their own: the examine line names none
    // (ClassName gives "" outside the class table).
    const char* className = ClassName(0xFFFFFFFFu, 1);
    ChatPrintf(0, "#%c%c %s (%s) %s. %s", letter, 221, capital, className, GetText(KindText(NpcKind(actor))),
               LevelDifferenceText);
}

// Acts only when an action is chosen with the HUD. With none chosen it does nothing, and
// UpdateMousePicking then passes the same click on to the floor.
void ClickPlayer(PlayerCom* actor, BYTE mode) {
    const char* nick = GetPlayerComName(actor);
    const NetPlayerRecord* record = FindNetPlayerRecordByEntity(actor->entity);
    const InterfaceActionKind a = InterfaceAction;
    const int o = ActionOption;
    if (a == IA_NONE) return;
    // Without a network record only chat and deal tell the player so. The other actions end
    // silently, and the return keeps the examine case below from reading a null record.
    if (!record) {
        if (a == IA_CHAT || a == IA_DEAL) {
            ClientDebugLog("%s", GetText(132));
            PlayInterfaceSound(4);
        }
        return;
    }
    switch (a) {
    case IA_CHAT:
    case IA_DEAL:
        // The option picks the variant: chat gives action 10 or 12, deal gives 14 or 20, for
        // options 1 and 2. Any other option executes nothing, yet the sound still plays.
        if (o == 1) Execute(a == IA_CHAT ? 10 : 14, actor, nick, mode);
        else if (o == 2) Execute(a == IA_CHAT ? 12 : 20, actor, nick, mode);
        PlayInterfaceSound(5);
        break;
    case IA_FIGHT: Execute(16, actor, nick, mode); break;
    case IA_ACT: Execute(5000, actor, nick, mode); break;
    case IA_EXAMINE: SendWhoisRequest(record->id); break;
    case IA_CLAN:
        if (o == 1) Execute(18, actor, nick, mode);
        else if (o == 2) StartFollowPlayer(nick);
        break;
    default: break;
    }
}

// Tests run from the strongest claim down: an NPC that hosts an activity takes the click whatever
// action is chosen, then comes its service, then the fight, act and examine actions. Other actions
// have no effect on an NPC.
void ClickNpc(PlayerCom* actor, BYTE mode) {
    const InterfaceActionKind a = InterfaceAction;
    const int o = ActionOption;
    if (NpcHostsAction(actor)) return Execute(5008, actor, nullptr, mode);
    if (a == IA_NONE || (a == IA_DEAL && o == 0)) {
        // Service 0 means the NPC offers nothing and the click ends here. Service 37 executes
        // 5003, and any other service executes 5002.
        if (const WORD service = NpcServiceKind(actor))
            Execute(service == kClanServiceKind ? 5003 : 5002, actor, nullptr, mode);
        return;
    }
    if (a == IA_FIGHT) return Execute(16, actor, GetPlayerComName(actor), mode);
    if (a == IA_ACT) return Execute(5001, actor, nullptr, mode);
    if (a == IA_EXAMINE) return ExamineNpc(actor);
}

void ClickVendor(PlayerCom* actor, BYTE mode) {
    const InterfaceActionKind a = InterfaceAction;
    const int o = ActionOption;
    if (a == IA_NONE || (a == IA_DEAL && o == 0)) return Execute(5002, actor, nullptr, mode);
    if (a == IA_FIGHT) return ChatPrintf(0, "%s", GetText(502));
    if (a == IA_ACT) return ChatPrintf(0, "%s", GetText(844));
}

// Reacts to the right button only. A left click on the marker does nothing here, but with no
// action chosen UpdateMousePicking also sends it to the floor, so the player can walk through the
// marker.
void ClickHotZone(BYTE code, PlayerCom* actor) {
    if (code != CLICK_RIGHT || !actor->bot || !actor->bot->zone) return;
    ActionZone* zone = actor->bot->zone;
    PlayerCom* host = GetHotZoneHost(zone);
    if (!host) return;
    const char* name = GetPlayerComName(host);
    ClientDebugLog("ActionZone Clicked for host <%s> (%s)", name ? name : "", GetJoinIconText(zone->kind));
    OpenHotZoneWin(zone);
}

void ClickFloor(BYTE code, BYTE mode) {
    // The right button never walks: it sends the standing position when no action is chosen, and
    // otherwise drops the chosen action.
    if (code == CLICK_RIGHT) {
        ClientDebugLog("Botón derecho INTERFACE_MOVE");
        if (InterfaceAction == IA_NONE) SendStaticPosition();
        else InterfaceAction = IA_NONE;
        return;
    }
    StopFollowPlayer();
    // A nonzero HiddenCancelTick marks that leaving was already requested, so further clicks while
    // still hidden do not send the request again.
    if (PlayerStateByte() == EP_HIDDEN && HiddenCancelTick == 0) {
        ClientDebugLog("---Canceling HIDDEN");
        SendLeaveHidden();
        ChatPrintf(0, "%s", GetText(952));
        HiddenCancelTick = GetTickCount();
    }
    ENTITY* own = ClientEntity;
    if (!own) return;
    // The target is the point DetectInterfaceClick stored at the button's release, not the present
    // pointer, because a single click is reported only after the double-click wait.
    GoToScreenPoint(own, static_cast<int>(ClickDetector.x), static_cast<int>(ClickDetector.y), mode, kFloorGoFlags);
    // NetPos is read only after GoToScreenPoint has run, so these two calls must keep their order.
    SendClientMovement(own->NetPos.x, own->NetPos.y, own->NetPos.z);
}

}  // namespace

void ProcessInterfaceClick(BYTE code, int pickKind, const InterfaceTarget& target) {
    ++InterfaceClicks;
    // A new click drops whatever the own character had queued or running, even if the click itself
    // then turns out to do nothing.
    if (PlayerCom* own = ClientPlayerCom) {
        own->running = own->finished = 0;
        CleanGameComsStack(own);
    }
    if (ClientEntity) {
        if (ClientEntity->model) ClientEntity->model->visible = 1;
        SetEntityAlpha(ClientEntity, 1.0f);
    }
    // Ends the wait for a pending single click, so a press already overtaken by this click is not
    // reported later. The stored x and y stay, since ClickFloor still needs them.
    ClickDetector.pressTime = 0;
    BYTE mode = 1;
    // The first argument is 1 for a single click and 3 for a double one. A right click keeps mode
    // 1.
    if (code == CLICK_SINGLE) mode = static_cast<BYTE>(GetPlayerMoveMode(1, pickKind, LastPickKind));
    else if (code == CLICK_DOUBLE) mode = static_cast<BYTE>(GetPlayerMoveMode(3, pickKind, LastPickKind));
    // Must come after the mode is chosen, which compares this pick with the previous one.
    LastPickKind = pickKind;
    switch (pickKind) {
    case PICK_FLOOR: return ClickFloor(code, mode);
    case PICK_DOOR: {
        const int index = GetZoneDoorIndex(target.doorId);
        if (index < 0) {
            ClientDebugLog("#dERROR #aCan't get index for that door");
            return OpenConsole();
        }
        // Doors open only with no action chosen. The index is checked first, so an unknown door is
        // reported in the console either way.
        if (InterfaceAction != IA_NONE) return;
        StopFollowPlayer();
        ClientGotoDoor(static_cast<BYTE>(index), mode);
        return PlayInterfaceSound(5);
    }
    case PICK_ACTOR: {
        PlayerCom* actor = target.actor;
        if (!actor) return;
        // While RoomInterfaceFlag is set, a fight click on any kind of actor ends in a message
        // before the per-kind handlers are reached.
        if (InterfaceAction == IA_FIGHT && RoomInterfaceFlag) return ChatPrintf(0, "%s", GetText(543));
        switch (actor->kind) {
        case PLAYERCOM_PLAYER: return ClickPlayer(actor, mode);
        case PLAYERCOM_MOB: return ClickNpc(actor, mode);
        case PLAYERCOM_VENDOR: return ClickVendor(actor, mode);
        case PLAYERCOM_ACTIONBOT: return ClickHotZone(code, actor);
        default: return;
        }
    }
    case PICK_BOX:
        if (InterfaceAction == IA_NONE && target.box) UseBoxObject(target.box, 0, mode);
        return;
    default: return;
    }
}
