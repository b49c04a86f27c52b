// The COMBATE screen: its init, frame and exit, the turn and its countdown,
// the fighters' records as they join, the fight's item list, the combat HUD
// and the local player's input (targets, the options wheel, camera keys).

#include "client/gameplay/GameCombat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameDoors.h"
#include "client/gameplay/GameObjects.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/Panels.h"
#include "client/gameplay/Relations.h"
#include "client/services/GameStatus.h"
#include "client/world/StateLoop.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/net/GameNetworkPing.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/TextLabel.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameActions.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemDescription.h"
#include "client/windows/ItemLists.h"
#include "client/windows/MessageWin.h"
#include "client/windows/ObjectRows.h"
#include "Orvane/Complex.h"
#include "Orvane/Memory.h"
#include "client/world/Detect2D.h"
#include "client/world/blood.h"
#include "client/world/particle.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "platform/byteorder.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"
#include "client/windows/GameWinId.h"

// Drives a fight from start to end around one shared record, Combat, which the functions here read
// and write. InitCombate prepares it, FrameCombate runs until it returns 0, and EndCombate
// releases what the fight held and hands the world back to the room. Within a frame the order
// matters: the scene and HUD are drawn first, then, once no fighter has a queued command, either
// the stored turn action runs or the mouse picks a new one. A target passes through two steps,
// since CombatTargetInput filters the hovered figure and UpdateTargetCursor turns it into
// ChosenTarget on the next idle frame. The turn moves on through PasaTurno, which sets the options
// and restarts the countdown.
CombatState Combat;

int CombatTurnTime = 123;
int StartPage = 1;
// Object id of the last selection, 0 for none. It outlives the fight's item list, so InitCombate
// can select the same object again in the next fight.
WORD RememberedWeapon = 0;

namespace {

// Byte offsets into ClientCharacter. The fields are packed, and the experience at 77 is not on a
// 4-byte boundary, so they are read through the plat::Load helpers and not through a typed
// pointer.
constexpr std::size_t kMaxHitPointsAt = 52, kHitPointsAt = 56, kExperienceAt = 77, kLoadAt = 278;
constexpr const char* kFistImage = "data\\nuevo\\InterfaceCombate\\pu\xf1o.pcx";

float RecordExperience() { return plat::LoadF32(ClientCharacter + kExperienceAt); }
DWORD RecordU32(std::size_t at) { return plat::LoadU32(ClientCharacter + at); }

// Null for object 0 and for ids at or past ObjectInfoCount, so callers can pass an unchecked id
// and test only the result.
const ObjectInfoEntry* Info(WORD object) {
    return object && object < ObjectInfoCount && ObjectInfo ? &ObjectInfo[object] : nullptr;
}

// The turn length the server gave, 123 s before it spoke.
int TurnSeconds() { return CombatTurnSeconds ? static_cast<int>(CombatTurnSeconds) : CombatTurnTime; }

// The interval doubles as the running flag: 1000 means one second is being counted, 0 means the
// countdown stands still.
void RestartTurnTimer() {
    Combat.TurnTimer.start = GetTickCount();
    Combat.TurnTimer.interval = 1000;
}

// With onlyType 0 a single queued command of whatever type is enough; otherwise each queue is
// searched for that type. Records without a figure have no queue to wait for and are passed over.
bool AnyFighterQueue(WORD onlyType) {
    for (const CombatPlayer& f : CombatPlayers) {
        if (!f.entity) continue;
        const PlayerCom* actor = GetPlayerCom(f.entity);
        if (!actor || !actor->head) continue;
        if (!onlyType) return true;
        for (const GameCom* c = actor->head; c; c = c->next)
            if (c->type == onlyType) return true;
    }
    return false;
}

// A fight-event command (types 30 to 41) still queued on the own figure.
bool FightEventsQueued() {
    // Without an own figure, or without a command record for it, the loop starts at null and the
    // answer is false, so nothing holds back the end of the fight.
    const PlayerCom* actor = ClientEntity ? GetPlayerCom(ClientEntity) : nullptr;
    for (const GameCom* c = actor ? actor->head : nullptr; c; c = c->next)
        if (c->type >= 30 && c->type <= 41) return true;
    return false;
}

// The fill is in pixels of a bar 50 wide, not in hit points: callers scale first. Values above 50
// are cut to the bar, and 0 or less leaves just the background colour.
void DrawHealthBar(int x, int y, int fill, WORD back, WORD front) {
    if (!BackBlock || !BackBlock->surface) return;
    DrawRect(BackBlock->surface, x - 1, y - 1, x + 50, y + 4, Rgb16(0, 0, 0));
    FillRect(BackBlock->surface, x, y, 50, 4, back);
    if (fill > 50) fill = 50;
    if (fill > 0) FillRect(BackBlock->surface, x, y, fill, 4, front);
}

void DrawText(int font, int x, int y, const char* text) {
    if (!BackBlock) return;
    UseFontOwnColours(font, text);
    PrintFontTextShadow(font, BackBlock, x, y, text, 0, 1);
}

// An object's image on the wheel's highlighted background.
void DrawObjectImage(BLOCK* image, int x, int y) {
    ObjectOption entry;
    entry.image = image;
    CombatInterfaceOptions.DrawObjectEntry(&entry, x, y);
}

// The wheel's left and top, and the size of its interface image n.
void WheelPlace(int* left, int* top, int image, int* width, int* height) {
    *left = CombatInterfaceOptions.left;
    *top = CombatInterfaceOptions.top;
    // An image number out of range or an image not loaded gives a size of 0 by 0, so callers can
    // do their layout sums without a check of their own.
    const BLOCK* b = image >= 0 && image < kCombatImages ? Combat.CombatImages[image] : nullptr;
    *width = b ? b->width : 0;
    *height = b ? b->height : 0;
}

}  // namespace

// ---- The state triple ----

int InitCombate() {
    Combat.HoverFighterEntity = nullptr;
    if (WindowRec* chat = FindWin(kChatWin)) chat->desc.hidden = 0;
    ResetInterfaceForModal();
    StopClientAction();
    CloseHudPanels();
    CloseAmountWindows();
    for (DWORD id : {DWORD(kClanQuestionWin), DWORD(kHotZoneWin)})
        if (WindowRec* win = FindWin(id)) CloseWin(win);
    CloseGameInvitations();
    CloseMessageWins();
    Combat.FistImage = LoadBlock(kFistImage, 16);
    if (!Combat.FistImage) AbortGame(GetText(6), GetFormat(14, "%s"), kFistImage);
    Combat.FistImage->SetColorKey(0xff00ff);
    Combat.WaitingForResult = 0;
    Combat.SelectedObject = nullptr;
    char level[16];
    std::snprintf(level, sizeof level, "%d", static_cast<int>(LevelFromExperience(RecordExperience())));
    Combat.CombatLevelLabel.CreateLabel(0, 0, level, 20, 0, -2);
    // A turn may already have been assigned when the screen starts. Its points, attacks and flags
    // are then taken from the fighter's record, so the option marks match that turn from the first
    // frame.
    if (Combat.TurnFighter >= 0 && Combat.TurnFighter < kFighterRecords) {
        const FighterEntry& t = CombatPlayers[Combat.TurnFighter].entry;
        InitCombatOptionMarks(Combat.TurnFighter, t.actionPoints, t.attacks, t.turnFlags);
    }
    // Each usable inventory item gets its own list node, duplicates included. With two items of
    // the remembered id, the first one is selected and the flag keeps the second from replacing
    // it.
    bool selected = false;
    for (const InvItem* item = InventoryItems; item; item = item->next) {
        if (!IsCombatItem(item)) continue;
        FightItem* entry = AddFightItem(Combat.FightItemList, Combat.FightItemCount, item->id);
        if (item->id == RememberedWeapon && !selected) {
            SelectFightItem(entry);
            selected = true;
        }
    }
    // Nothing matched, so the fight starts with no object in hand. Going through SelectFightItem
    // also sets RememberedWeapon to 0.
    if (!selected) SelectFightItem(nullptr);
    Combat.TurnCountdown = TurnSeconds();
    RestartTurnTimer();
    InitCombat3D();
    return 1;
}

// Returns 1 to keep the screen running and 0 once EndCombateFlag is set. The flag is tested last,
// so the closing frame is still drawn completely.
int FrameCombate() {
    static DWORD previous = 0;
    static bool first = true;
    const DWORD now = GetTimer();
    if (first) previous = now;
    first = false;
    Combat.CombatFrameSeconds = static_cast<float>(now - previous) / 1000.0f;
    previous = now;
    UpdateHeadMarkers(Combat.CombatFrameSeconds);
    // The room runs underneath in its own zone and world; the arena's again after.
    UseRoomWorld();
    if (StateLoop.nestedWorldFrame) StateLoop.nestedWorldFrame();
    UseCombatWorld();
    CombatSceneFrame();
    SetHoverText(nullptr);
    // Sampled once, after the scene has advanced. Neither a stored action nor new input is handled
    // while a fighter still has commands queued, which keeps one action's events from mixing with
    // the next.
    const bool idle = !AnyFighterQueue(0);
    TickTurnCountdown();
    DrawCombatHud();
    if (Combat.ShowAllNameLabels) DrawFighterNameLabels();
    UpdatePingDisplay(1);
    DrawFighterLabel();
    if (idle) {
        // A stored action goes before new input, so no further target can be clicked until
        // CurrentTurnAction is empty again.
        if (Combat.CurrentTurnAction) {
            RunTurnAction();
        } else {
            // The order of these two calls matters. The cursor step turns the figure that
            // CombatTargetInput left in HoverFighterEntity on an earlier frame into ChosenTarget,
            // and the input step then acts on a click with that target before storing a new hover.
            UpdateTargetCursor();
            CombatTargetInput();
        }
    }
    CombatCameraKeys();
    UpdateCombatEdgeScroll();
    DrawHeadMarkers();
    ProcessWinMouse();
    DrawTextInput(0);
    DrawMouseCursor();
    UpdateNetState();
    // The screen's end empties the fighters' queues: the fight's closing
    // events (experience, money, loot) queued on the own figure run first.
    if (Combat.FightOver && !AnyFighterQueue(GC_KEEPDEAD) && !FightEventsQueued()) Combat.EndCombateFlag = 1;
    return Combat.EndCombateFlag ? 0 : 1;
}

// Takes the arena down and gives zone, camera, light slot and ambient colour back to the room. The
// fighter records themselves stay in use until EndCombate frees them.
void FreeCombat3D() {
    FreeParticleSystems();
    FreeBloodSplats();
    for (CombatPlayer& f : CombatPlayers) {
        for (COMPLEX** model : {&f.hen, &f.henShadow}) {
            if (!*model) continue;
            // The model leaves its world before it is deleted; otherwise the world would keep a
            // pointer to freed memory.
            if ((*model)->world) (*model)->world->RemoveComplex(*model);
            MemDelete(*model);
            *model = nullptr;
        }
        if (f.nameTexture) FreeBlock(f.nameTexture);
        // Cleared because FreeFighterRecord later tests the same pointer and would free the
        // texture a second time.
        f.nameTexture = nullptr;
    }
    RemoveAllFighterEntities();
    FreeCombatFX();
    FreeHeadMarkers();
    FreeTurnActions();
    CharacterLightSlot = Combat.CombatRoomLightSlot;
    // The room's zone has to be current again before its camera is set below, since SetZoneCamera
    // is called on CurZone. The saved pointer is then cleared, so a repeated call leaves CurZone
    // as it is. A negative saved camera means there is none to restore.
    if (Combat.CombatRoomZone) CurZone = Combat.CombatRoomZone;
    Combat.CombatRoomZone = nullptr;
    SetActiveWorldMain();
    if (CurZone && Combat.CombatRoomCamera >= 0) CurZone->SetZoneCamera(Combat.CombatRoomCamera);
    // The room's colour bytes back, chosen as the zone frame chooses them.
    if (CurZone && ActiveWorld) {
        // Bit 0 of the zone's flags picks bgColour, otherwise bgColourAlt is used. The value is
        // split from high byte to low: 0x204060 puts 0x20, 0x40 and 0x60 into ambient[1] to
        // ambient[3], and ambient[0] is left alone.
        const std::uint32_t c = (CurZone->flags & 1) ? CurZone->bgColour : CurZone->bgColourAlt;
        ActiveWorld->ambient[1] = static_cast<std::uint8_t>(c >> 16);
        ActiveWorld->ambient[2] = static_cast<std::uint8_t>(c >> 8);
        ActiveWorld->ambient[3] = static_cast<std::uint8_t>(c);
    }
}

// The 3D teardown comes first because it works through the fighter records that the loop below
// releases. Figures, models and turn actions are gone by the time the cards and the item list are
// freed.
int EndCombate() {
    FreeCombat3D();
    FreeTurnActions();
    CloseAmountWindows();
    if (WindowRec* win = FindWin(kClanQuestionWin)) CloseWin(win);
    // Back to the room, unless the game is quitting or the link was lost meanwhile.
    if (game_status == COMBATE) game_status = BRENMOOR;
    Combat.HoverFighterEntity = nullptr;
    for (int i = 0; i < kFighterRecords; ++i) FreeFighterRecord(i);
    // Cleared directly and not through SelectFightItem, which would also set RememberedWeapon to 0
    // and lose the choice for the next fight.
    Combat.SelectedObject = nullptr;
    if (Combat.FistImage) FreeBlock(Combat.FistImage);
    Combat.FistImage = nullptr;
    // Stops the countdown: TickTurnCountdown returns at once while the interval is 0.
    Combat.TurnTimer.interval = 0;
    FreeFightItems(Combat.FightItemList, Combat.FightItemCount);
    InterfaceAction = IA_NONE;
    // Presses left over from the fight are dropped, so the room does not take them for clicks of
    // its own.
    MouseState.LeftDown = MouseState.LeftClick = 0;
    MouseState.RightDown = MouseState.RightClick = 0;
    InterfaceMode = 1;
    if (IsInMultiChat()) GameInput.SetFocus(2, 1);
    RefreshCharacterSheet();
    SetClientNotBusy(false);
    FreeCombatInterface();
    Combat.CombatRunning = 0;
    if (ClientEntity && FindGameCom(ClientEntity, GC_LOADROOM)) RoomRunning = 0;
    Combat.CombatLevelLabel.Reset();
    ClientDebugLog("Left the fight");
    return 1;
}

// ---- Fighters ----

int AddEnemy(const FighterEntry* entry, BYTE joinFlag) {
    // Returns the index of the record filled, or -1 when the entry is null, its team is out of
    // range or that team has no free record. A caller must check for -1 before using the index.
    if (!entry || entry->team >= kFightTeams) return -1;
    int index = -1;
    // Teams own consecutive blocks of kTeamRecords records, team 0 from index 0, team 1 from index
    // kTeamRecords and so on. The first free record of the block is taken, so an index also tells
    // the team.
    for (int i = kTeamRecords * entry->team; i < kTeamRecords * (entry->team + 1); ++i)
        if (!CombatPlayers[i].used()) {
            index = i;
            break;
        }
    if (index < 0) return -1;
    CombatPlayer& f = CombatPlayers[index];
    // Cards lie on a grid of six columns, 106 pixels apart, with rows 119 apart, and the first two
    // cells are skipped. Index 0 becomes cell 2 at x 214, y 22; index 4 becomes cell 6, which
    // starts the second row at x 2, y 141.
    const int n = index + 2;
    f.cardX = (n % 6) * 106 + 2;
    f.cardY = (n / 6) * 119 + 22;
    f.entry = *entry;
    // The points stay 0 until InitCombatOptionMarks gives this fighter a turn; the copied entry
    // keeps the value it joined with.
    f.actionPoints = 0;
    f.joinFlag = joinFlag;
    f.created = 0;
    // The health bars are drawn from this value and not from the entry, so it must start at the
    // hit points the fighter joined with.
    f.previousHitPoints = entry->hitPoints;
    f.knockedOut = 0;
    f.entity = nullptr;
    char level[16];
    std::snprintf(level, sizeof level, "%d", static_cast<int>(LevelFromExperience(entry->experience)));
    f.levelLabel.CreateLabel(f.cardX + 43, f.cardY - 5, level, 15, 0, -2);
    const bool standing = entry->state == 0 || entry->state == 3;
    // Kind 0 is looked up among the player records, other kinds among the mobs. A standing fighter
    // borrows the figure it already has in the room. If none is found the record stays in use with
    // a null entity, so loops over the records must test the entity as well.
    if (entry->kind == 0) {
        if (standing) {
            const NetPlayerRecord* player = GetNetPlayerRecord(entry->netId);
            if (player && player->entity) {
                f.entity = player->entity;
                InsertEntityInCombat3D(index, 0);
            }
        } else if (entry->state == 1) {
            // A player who joins in state 1 gets a figure built here. The created flag tells it
            // apart from a borrowed one, and DrawCombatHud draws no health bar for it.
            const float origin[3] = {0, 0, 0};
            f.entity = CreatePlayerEntity("PCGenerated", origin, entry->aspect, 0);
            if (!f.entity) AbortGame("ERROR", "%s", "Can't create fighter in AddEnemy()");
            f.created = 1;
            f.knockedOut = 1;
            AddPlayerCom(f.entity, PLAYERCOM_PLAYER, nullptr);
            InsertEntityInCombat3D(index, 1);
        } else {
            CreateFighterHen(index);
        }
    } else if (standing) {
        if (PlayerCom* mob = GetMobPlayerCom(entry->netId)) {
            f.entity = PlayerComEntity(mob);
            if (f.entity) InsertEntityInCombat3D(index, 0);
        }
    } else if (entry->state == 1) {
        // A mob that joins knocked out keeps no figure of its own here: the
        // arena shows none for it.
        f.knockedOut = 1;
    }
    return index;
}

void SetFighterLabelsBySlot(BYTE slot, const char* name, const char* second) {
    SetFighterLabels(name, second, FindFighterBySlot(slot));
}

void SetFighterLabels(const char* name, const char* second, int index) {
    // The index may come straight from a slot lookup, so one outside the records is dropped here.
    // A null name leaves the name label and its texture untouched, while a null second text blanks
    // the second label.
    if (index < 0 || index >= kFighterRecords) return;
    CombatPlayer& f = CombatPlayers[index];
    if (name) {
        f.nameLabel.CreateLabel(f.cardX + 93, f.cardY + 20, name, 18, 0, -2);
        f.nameLabel.SetScroll(85, 0);
        if (f.entry.kind == 0) {
            // The labels can be set more than once for the same fighter, so the earlier texture is
            // released before its pointer is replaced.
            if (f.nameTexture) FreeBlock(f.nameTexture);
            f.nameTexture = CreateTextTexture(name, 25, Rgb16(180, 180, 196), 0);
        }
    }
    f.secondLabel.CreateLabel(f.cardX + 93, f.cardY + 35, second ? second : "", 21, 0, -2);
    if (second && second[0]) f.secondLabel.SetScroll(85, 0);
}

// Releases what the card holds and marks the record free through its slot. The arena models hen
// and henShadow are not touched, so FreeCombat3D has to run before this when the fight ends.
void FreeFighterRecord(int index) {
    if (index < 0 || index >= kFighterRecords) return;
    CombatPlayer& f = CombatPlayers[index];
    if (f.portrait) FreeBlock(f.portrait);
    f.portrait = nullptr;
    if (f.nameTexture) FreeBlock(f.nameTexture);
    f.nameTexture = nullptr;
    // The card's labels (AddEnemy, SetFighterLabels) go with the fighter.
    f.nameLabel.Reset();
    f.secondLabel.Reset();
    f.levelLabel.Reset();
    f.entry.slot = kFreeFightSlot;
}

// ---- Turns ----

void InitCombatOptionMarks(int index, BYTE points, BYTE attacks, WORD flags) {
    // Starts a turn for the given record. The own fighter gets the whole set of options, points
    // and charges; for another fighter it is enough to note whose turn it is and the points.
    if (index < 0 || index >= kFighterRecords) return;
    if (index == kLocalFighter) {
        Combat.TurnFighter = kLocalFighter;
        if (!IsChatFilterSet(8)) ChatPrintf(0, "%s", GetText(361));
        Combat.ActionPoints = points;
        Combat.AttacksLeft = attacks;
        Combat.TauntCharges = Combat.DisarmCharges = 1;
        CombatPlayers[kLocalFighter].actionPoints = points;
        ResetCombatOptionMarks();
        Combat.TreacheryAllowed = Combat.ReserveAllowed = 1;
        // The flags mix two senses: bits 0 and 4 allow something when set, bits 1 and 3 block
        // something when set. So 17 allows treachery and reserve and blocks nothing, while 10
        // marks both of those as used and blocks escape and weapons. The marks are set after
        // ResetCombatOptionMarks so that they apply to the new turn.
        if (!(flags & 1)) {
            Combat.TreacheryAllowed = 0;
            CombatInterfaceOptions.MarkUsed(4, 13);
        }
        if (!(flags & 16)) {
            Combat.ReserveAllowed = 0;
            CombatInterfaceOptions.MarkUsed(4, 1001);
        }
        Combat.EscapeBlocked = (flags >> 1) & 1;
        Combat.TurnFlag2 = (flags >> 2) & 1;
        Combat.WeaponsBlocked = (flags >> 3) & 1;
        return;
    }
    Combat.TurnFighter = index;
    CombatPlayers[index].actionPoints = points;
    Combat.WaitingForResult = 0;
}

void PasaTurno(BYTE slot, BYTE points, BYTE attacks, WORD flags) {
    // A slot that belongs to no fighter leaves the turn holder as it was, but the countdown below
    // still starts again at its full length.
    const int index = FighterIndexOfSlot(slot);
    if (index < 0) {
        ClientDebugLog("#dERROR #aINVALID_COMBAT_PLAYER at PasaTurno()");
        MessageBeep(0xFFFFFFFF);
    } else {
        InitCombatOptionMarks(index, points, attacks, flags);
    }
    Combat.TurnCountdown = TurnSeconds();
    RestartTurnTimer();
}

void TickTurnCountdown() {
    // Takes at most one second off per call, however late the frame is. From 2 the display goes to
    // 1 and 0, and the tick after that gives -1: the value is put back to 0, the timer stays
    // stopped and the pass is sent if the turn is the own one. The stopped timer is what keeps the
    // pass from being sent again on later frames.
    if (Combat.TurnTimer.interval == 0) return;
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFF00 and a
    // present time of 0x300 give 0x400, which is 1024 ms.
    if (now - Combat.TurnTimer.start <= Combat.TurnTimer.interval) return;
    Combat.TurnTimer.interval = 0;
    if (--Combat.TurnCountdown == -1) {
        Combat.TurnCountdown = 0;
        if (Combat.TurnFighter == kLocalFighter) SendFightPassTurn();
        return;
    }
    RestartTurnTimer();
}

// ---- The fight's items ----

FightItem* AddFightItem(FightItem*& head, DWORD& count, WORD object) {
    // Appends without walking the list: the head's prev points to the last node, while the last
    // node's next stays null. Code that goes forward stops at null; code that goes backward must
    // not expect one. The list owns the node until FreeFightItems deletes it.
    auto* e = new FightItem{object, nullptr, nullptr};
    if (!head) {
        head = e;
        e->prev = e;
    } else {
        FightItem* last = head->prev;
        last->next = e;
        e->prev = last;
        head->prev = e;
    }
    ++count;
    return e;
}

// Gives the first node with this id, so of several equal items the earliest added is used. An
// empty list or an unknown id gives null, which SelectFightItem takes as no object.
FightItem* FindFightItem(FightItem* first, DWORD object) {
    for (FightItem* e = first; e; e = e->next)
        if (e->id == object) return e;
    return nullptr;
}

void SelectFightItem(FightItem* item) {
    Combat.SelectedObject = item;
    RememberSelectedObject();
}

void RememberSelectedObject() {
    RememberedWeapon = Combat.SelectedObject ? static_cast<WORD>(Combat.SelectedObject->id) : 0;
}

void FreeFightItems(FightItem*& head, DWORD& count) {
    for (FightItem* e = head; e;) {
        // The link is read before the node is deleted, as the node may not be touched afterwards.
        FightItem* next = e->next;
        delete e;
        e = next;
    }
    head = nullptr;
    count = 0;
    // Both pointers refer to nodes of the list just deleted and would dangle. RememberedWeapon
    // holds an id and not a pointer, so it can stay.
    if (Combat.SelectedObject) Combat.SelectedObject = nullptr;
    Combat.PendingAttackObject = nullptr;
}

// ---- The HUD ----

void DrawCombatHud() {
    // The value -1 means there is nothing to show, 0 stands for bare fists, and other values are
    // object ids.
    if (Combat.LastEnemyWeapon != -1) {
        if (Combat.LastEnemyWeapon == 0) {
            DrawObjectImage(Combat.FistImage, 580, 10);
        } else if (const ObjectInfoEntry* o = Info(static_cast<WORD>(Combat.LastEnemyWeapon))) {
            // The cast is needed because the image is loaded on first use through the shared
            // object record.
            auto* record = const_cast<ObjectInfoEntry*>(o);
            if (!record->image) LoadObjectImage(record);
            DrawObjectImage(record->image, 580, 10);
        }
    }
    float at[2];
    for (int i = 0; i < kLocalFighter; ++i) {
        const CombatPlayer& f = CombatPlayers[i];
        if (!f.used() || !f.entity || f.knockedOut || f.created) continue;
        GetEntityHeadScreenPos(at, f.entity, 50);
        // Scales hit points to the 50-pixel bar, rounding down: 30 of 120 gives 12. A maximum of 0
        // gives an empty bar and avoids a division by zero.
        const DWORD max = static_cast<DWORD>(f.entry.maxHitPoints);
        const int fill = max ? static_cast<int>(50u * static_cast<DWORD>(f.previousHitPoints) / max) : 0;
        DrawHealthBar(static_cast<int>(at[0]), static_cast<int>(at[1]), fill, Rgb16(100, 0, 0), Rgb16(250, 0, 0));
    }
    if (ClientEntity && !Combat.LocalKnockedOut) {
        GetEntityHeadScreenPos(at, ClientEntity, 50);
        const DWORD max = RecordU32(kMaxHitPointsAt);
        const int x = static_cast<int>(at[0]), y = static_cast<int>(at[1]);
        const int fill = max ? static_cast<int>(50u * static_cast<DWORD>(CombatPlayers[kLocalFighter].previousHitPoints) / max) : 0;
        DrawHealthBar(x, y, fill, Rgb16(100, 0, 0), Rgb16(250, 0, 0));
        // The load bar is full at ten times the maximum hit points: with a maximum of 100, a load
        // of 250 fills 12 of the 50 pixels. The sums are done in 64 bits so that large values
        // cannot overflow.
        const unsigned long long tenMax = 10ull * max;
        const int load = tenMax ? static_cast<int>(50ull * RecordU32(kLoadAt) / tenMax) : 0;
        DrawHealthBar(x, y + 6, load, Rgb16(125, 75, 0), Rgb16(250, 150, 0));
        DrawEntityNameLabel(ClientEntity);
    }
    if (Combat.TurnFighter >= 0 && Combat.TurnFighter < kLocalFighter && CombatPlayers[Combat.TurnFighter].entity &&
        CombatPlayers[Combat.TurnFighter].entity != ClientEntity)
        DrawEntityNameLabel(CombatPlayers[Combat.TurnFighter].entity);
    DrawCombatStatusIcons();
    // What follows, from the countdown and points to the chosen weapon, is shown during the own
    // turn alone.
    if (Combat.TurnFighter != kLocalFighter) return;
    const int h18 = GetFontLineHeight(18), h20 = GetFontLineHeight(20), h23 = GetFontLineHeight(23);
    char number[16];
    // The position comes from the width of "88" and not from the current number, so the countdown
    // does not shift sideways as its digits change.
    int x = 630 - GetTextWidth(23, "88"), y = h18 + 2;
    std::snprintf(number, sizeof number, "%02d", Combat.TurnCountdown);
    DrawText(23, x, y, number);
    // The countdown's two words start 6 pixels left of it; a word too wide to
    // end on the screen there ends 4 pixels short of its right edge instead.
    const int right = (BackBlock ? BackBlock->width : 640) - 4;
    for (const auto& [text, top] : {std::pair{767, y - h18}, std::pair{768, y + h23}}) {
        const char* word = GetText(text);
        DrawText(18, std::min(x - 6, right - GetTextWidth(18, word)), top, word);
    }
    std::snprintf(number, sizeof number, "%02d", Combat.ActionPoints);
    DrawText(23, 10, y, number);
    DrawText(18, 4, y - h18, GetText(722));
    DrawText(18, 4, y + h23, GetText(723));
    y = h20 + 2;
    std::snprintf(number, sizeof number, "%d", Combat.AttacksLeft);
    DrawText(24, 75, y, number);
    DrawText(20, 59, y - h20, GetText(769));
    // A chosen special takes the place of the weapon image, and the return also skips the item
    // description.
    if (Combat.ChoiceSpecial == SPECIAL_DISARM || Combat.ChoiceSpecial == SPECIAL_TREACHERY ||
        Combat.ChoiceSpecial == SPECIAL_TAUNT) {
        CombatInterfaceOptions.DrawEntryById(4, Combat.ChoiceSpecial, 120, 10);
        return;
    }
    WORD id = Combat.SelectedObject ? static_cast<WORD>(Combat.SelectedObject->id) : 0;
    const ObjectInfoEntry* o = Info(id);
    int type = o ? o->objectClass : 1;
    WORD hovered = 0;
    // While the wheel is open, the object under the mouse is previewed in place of the selected
    // one. Page 2 maps to type 1 and page 3 to type 2, which the call below maps back to the same
    // page. Without a preview, an object of a class other than 1 is drawn from page 3, and bare
    // hands are drawn as id 0 of page 2.
    if (CombatInterfaceOptions.page != 0) {
        const OptionHit hit = CombatInterfaceOptions.HitTest(MouseState.X, MouseState.Y);
        if (hit.page == 2 || hit.page == 3) {
            hovered = static_cast<WORD>(hit.id);
            id = hovered;
            type = hit.page == 2 ? 1 : 2;
        }
    }
    CombatInterfaceOptions.DrawEntryById(type == 1 ? 2 : 3, id, 120, 10);
    int w = 0, h = 0, left = 0, top = 0;
    WheelPlace(&left, &top, 0, &w, &h);
    if (hovered) DescribeItem(hovered, 130 + w, 10, 0);
    else if (id && MouseState.X > 120 && MouseState.X < 120 + w && MouseState.Y > 10 && MouseState.Y < 10 + h)
        DescribeItem(id, 130 + w, 10, 0);
}

void DrawCombatStatusIcons() {
    int x = 10;
    const int y = GetFontLineHeight(18) + 20 + GetFontLineHeight(23);
    const DWORD max = RecordU32(kMaxHitPointsAt);
    // The first icon appears once the load passes five times the maximum hit points, above 500 for
    // a maximum of 100, which is half of the load bar. The second icon moves into its place when
    // the first is not shown.
    if (RecordU32(kLoadAt) > max * 10u / 2u) {
        DrawFrame(x, y, 32, 32, 0, 0, 0, 128, 3);
        x += 35;
    }
    if (Combat.TurnFlag2) DrawFrame(x, y, 32, 32, 0, 0, 0, 128, 3);
}

void DrawFighterLabel() {
    // Picks the figure under the mouse afresh instead of using HoverFighterEntity, which is
    // cleared for refused targets. Fighters who cannot be attacked are therefore still described.
    const float point[2] = {static_cast<float>(MouseState.X), static_cast<float>(MouseState.Y)};
    ENTITY* picked = PickEntityAtScreen(point, 0, nullptr);
    if (!picked) return;
    const int index = FindFighterByEntity(picked);
    char lines[3][256] = {{0}, {0}, {0}};
    if (index >= 0) {
        const CombatPlayer& f = CombatPlayers[index];
        const char* name = f.nameLabel.text.Text() ? f.nameLabel.text.Text() : "";
        // For kinds other than 0 the text up to the first blank is left out, so "12 Wolf" is shown
        // as "Wolf". A name without a blank is kept whole.
        if (f.entry.kind != 0) {
            if (const char* blank = std::strchr(name, ' ')) name = blank + 1;
        }
        std::snprintf(lines[0], sizeof lines[0], "%s", name);
        const char* level = f.levelLabel.text.Text() ? f.levelLabel.text.Text() : "";
        if (f.entry.kind == 0) {
            const char* cls = CapitalizeFirstLetter(ClassName(f.entry.classNumber, f.entry.aspect[0]));
            std::snprintf(lines[1], sizeof lines[1], "%s %s (%s)", GetText(682), level, cls ? cls : "");
            const char* second = f.secondLabel.text.Text();
            std::snprintf(lines[2], sizeof lines[2], "%s", second && second[0] ? second : GetText(821));
        }
    }
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, GetTextWidth(20, line));
    DrawFrame(300, 0, 59 + widest, 51, 0, 0, 0, 196, 3);
    for (int i = 0; i < 3; ++i) DrawText(20, 358, 12 + 12 * i, lines[i]);
}

void DrawOptionTooltip(int place, const char* text) {
    if (place < 1 || place > 6 || !text) return;
    const int w = GetTextWidth(20, text), h = GetFontLineHeight(20) + 2;
    int left = 0, top = 0, iw = 0, ih = 0;
    WheelPlace(&left, &top, 0, &iw, &ih);
    iw += 10;
    ih += 10;
    static const int kX[] = {0, 0, 41, 82, 82, 41};
    int x = 0, y = 0;
    // Places 1 and 2 put the text to the left of the wheel, 3 above it, 4 and 5 to its right and 6
    // below. The text's own width or height is subtracted on the left and above, so that it ends
    // where the wheel begins.
    switch (place) {
    case 1: x = left - w; y = top + 77; break;
    case 2: x = left - w; y = top + 28; break;
    case 3: x = left + kX[2]; y = top - h; break;
    case 4: x = left + kX[3] + iw; y = top + 29; break;
    case 5: x = left + kX[4] + iw; y = top + 78; break;
    default: x = left + kX[5]; y = top + 106 + ih; break;
    }
    // Keeps the text on a 640 by 480 screen: 200 pixels wide at x 500, it moves to 440. The right
    // and bottom limits come last and so win over the margin of 10 when a text is too wide for
    // both.
    if (x < 10) x = 10;
    if (y < 10) y = 10;
    if (x + w > 640) x = 640 - w;
    if (y + h > 480) y = 480 - h;
    DrawText(20, x, y, text);
}

// ---- Input ----

void UpdateTargetCursor() {
    // Worked out anew on each idle frame, with -1 for no target, so a click cannot reach a fighter
    // that is no longer hovered. The own turn, at least one action point and hit points above 0
    // are required.
    Combat.ChosenTarget = -1;
    const bool armed =
        !ConsoleOpen && Combat.TurnFighter == kLocalFighter && Combat.ActionPoints != 0 && RecordU32(kHitPointsAt) != 0;
    if (!armed || !Combat.HoverFighterEntity) {
        // While an edge cursor is showing, the normal one is not put back, since that would make
        // the two alternate during scrolling.
        if (!Combat.EdgeCursor) SetMouseCursor(0, 0, 0);
        return;
    }
    if (Combat.HoverFighterEntity == ClientEntity) {
        SetMouseCursor(13, 1, 0);
        Combat.EdgeCursor = 0;
        Combat.ChosenTarget = kLocalFighter;
        return;
    }
    const ObjectInfoEntry* o = Combat.SelectedObject ? Info(static_cast<WORD>(Combat.SelectedObject->id)) : nullptr;
    // Bare hands and objects of class 1 reach the other team alone. Other objects may also be used
    // on the own team, so the team test is skipped for them.
    const bool enemiesOnly = !Combat.SelectedObject || (o && o->objectClass == 1);
    for (int i = 0; i < kLocalFighter; ++i) {
        const CombatPlayer& f = CombatPlayers[i];
        if (!f.used() || (enemiesOnly && f.entry.team == Combat.LocalTeam)) continue;
        // States 1, 2 and 4 cannot be targeted; 0 and 3, which AddEnemy counts as standing, pass.
        if (f.entry.state == 1 || f.entry.state == 2 || f.entry.state == 4) continue;
        if (f.entity != Combat.HoverFighterEntity) continue;
        SetMouseCursor(13, 1, 0);
        Combat.ChosenTarget = i;
    }
}

void CombatTargetInput() {
    if (Combat.TurnFighter != kLocalFighter) return;
    // An open wheel takes all mouse input. The hover below is then not refreshed, and no target
    // can be clicked through the wheel.
    if (CombatInterfaceOptions.page != 0) return CombatPlayerInput();
    const float point[2] = {static_cast<float>(MouseState.X), static_cast<float>(MouseState.Y)};
    // The picked figure is set back to null below when the current choice may not be used on it.
    // UpdateTargetCursor then finds no target, so the rules here also decide which clicks count.
    Combat.HoverFighterEntity = PickEntityAtScreen(point, 0, nullptr);
    const int index = Combat.HoverFighterEntity ? FindFighterByEntity(Combat.HoverFighterEntity) : -1;
    if (index >= 0) {
        const CombatPlayer& f = CombatPlayers[index];
        if (f.knockedOut) Combat.HoverFighterEntity = nullptr;
        else DrawEntityNameLabel(Combat.HoverFighterEntity);
        bool refused = false;
        if (Combat.ChoiceKind == CHOICE_WEAPON || Combat.ChoiceKind == CHOICE_SPECIAL) {
            // Weapons and specials need a fighter of the other team and at least one attack left;
            // a taunt also needs one of kind 0.
            refused = f.entry.team == CombatPlayers[kLocalFighter].entry.team || Combat.AttacksLeft < 1 ||
                      (Combat.ChoiceSpecial == SPECIAL_TAUNT && f.entry.kind != 0);
        } else if (Combat.ChoiceKind == CHOICE_CHEMICAL || Combat.ChoiceKind == CHOICE_OBJECT) {
            const ObjectInfoEntry* o =
                Combat.SelectedObject ? Info(static_cast<WORD>(Combat.SelectedObject->id)) : nullptr;
            // The object's value is read as signed. From 1 upward it counts as healing and is
            // meant for the own team, while 0 or a negative value such as -20 is meant for the
            // other side. Without a known object the target is refused.
            const bool healing = o && static_cast<std::int32_t>(o->value) >= 1;
            refused = !o || (healing ? f.entry.team != Combat.LocalTeam : f.entry.team == Combat.LocalTeam);
        }
        if (refused) Combat.HoverFighterEntity = nullptr;
    } else if (Combat.HoverFighterEntity == ClientEntity &&
               (Combat.ChoiceKind == CHOICE_WEAPON || Combat.ChoiceKind == CHOICE_SPECIAL)) {
        Combat.HoverFighterEntity = nullptr;  // weapons and specials never reach the own figure
    }
    // A click acts on its press, as the mouse procedure reports it (the
    // release clears both flags); the press flag is consumed.
    if (MouseState.LeftDown && MouseState.LeftClick) {
        MouseState.LeftClick = 0;
        if (Combat.ChosenTarget != -1 && Combat.ChoiceKind > 0) {
            const WORD object = Combat.SelectedObject ? static_cast<WORD>(Combat.SelectedObject->id) : 0;
            // The kinds must keep their order: up to CHOICE_OBJECT they share the plain attack,
            // and a special has to lie above it. An action is added to the turn only if the attack
            // call accepted it. Disarm and taunt are stored with object 0, whereas treachery keeps
            // the selected object.
            if (Combat.ChoiceKind <= CHOICE_OBJECT) {
                if (DoCombatAttack(Combat.ChosenTarget, 0))
                    AddTurnAction(Combat.ChosenTarget, object, Combat.ChoiceKind, Combat.ChoiceSpecial);
            } else if (Combat.ChoiceSpecial == SPECIAL_DISARM) {
                if (DoSpecialAttack(Combat.ChosenTarget, 1))
                    AddTurnAction(Combat.ChosenTarget, 0, Combat.ChoiceKind, Combat.ChoiceSpecial);
            } else if (Combat.ChoiceSpecial == SPECIAL_TREACHERY) {
                if (DoCombatAttack(Combat.ChosenTarget, 3))
                    AddTurnAction(Combat.ChosenTarget, object, Combat.ChoiceKind, Combat.ChoiceSpecial);
            } else if (Combat.ChoiceSpecial == SPECIAL_TAUNT) {
                if (DoSpecialAttack(Combat.ChosenTarget, 2))
                    AddTurnAction(Combat.ChosenTarget, 0, Combat.ChoiceKind, Combat.ChoiceSpecial);
            }
        }
    }
    if (MouseState.RightDown && MouseState.RightClick) {
        MouseState.RightClick = 0;
        CombatInterfaceOptions.Open(1, MouseState.X, MouseState.Y);
    }
}

// Handles the mouse while the wheel is open. Both presses are consumed first, so the same click is
// not seen again by CombatTargetInput once the wheel has closed. A right click closes the wheel
// without choosing.
void CombatPlayerInput() {
    const BYTE left = MouseState.LeftDown && MouseState.LeftClick;
    const BYTE right = MouseState.RightDown && MouseState.RightClick;
    if (left) MouseState.LeftClick = 0;
    if (right) MouseState.RightClick = 0;
    if (right) CombatInterfaceOptions.Open(0, 0, 0);
    const OptionHit hit = CombatInterfaceOptions.Track(MouseState.X, MouseState.Y, left != 0, Combat.ActionPoints);
    // Each row is a wheel page, an option id on it and the number of the tooltip text. Options
    // without a row get no tooltip.
    static const struct { int page, id, tip; } kTips[] = {
        {1, 2, 770}, {1, 3, 771}, {1, 4, 772}, {1, 5, 360}, {1, 6, 773},  {4, 16, 776},
        {4, 11, 775}, {4, 13, 765}, {4, 1000, 774}, {4, 1001, 1053},
    };
    for (const auto& t : kTips)
        if (t.page == hit.page && t.id == hit.id) DrawOptionTooltip(hit.place, GetText(t.tip));
    if (left && hit.page && !hit.used) {
        switch (hit.page) {
        case 1:
            // On page 1 the ids 2 to 4 are also the numbers of the pages they open, so the id is
            // passed straight on.
            if (hit.id >= 2 && hit.id <= 4) CombatInterfaceOptions.Open(hit.id, MouseState.X, MouseState.Y);
            else if (hit.id == 5) {
                SendFightPassTurn();
                CombatInterfaceOptions.Open(0, 0, 0);
            } else if (hit.id == 6) {
                ResetTurnSelection();
                CombatInterfaceOptions.Open(0, 0, 0);
            }
            break;
        case 2:
            Combat.ChoiceKind = CHOICE_WEAPON;
            // An id that is not in the fight's list gives null and so selects bare hands.
            SelectFightItem(FindFightItem(Combat.FightItemList, static_cast<DWORD>(hit.id)));
            Combat.ChoiceSpecial = SPECIAL_NONE;
            CombatInterfaceOptions.Open(0, 0, 0);
            break;
        case 3: {
            const ObjectInfoEntry* o = Info(static_cast<WORD>(hit.id));
            // Objects of class 2 and class 4 share this page but act as different kinds. For
            // another class the earlier ChoiceKind stays in force.
            if (o && o->objectClass == 2) Combat.ChoiceKind = CHOICE_CHEMICAL;
            else if (o && o->objectClass == 4) Combat.ChoiceKind = CHOICE_OBJECT;
            SelectFightItem(FindFightItem(Combat.FightItemList, static_cast<DWORD>(hit.id)));
            Combat.ChoiceSpecial = SPECIAL_NONE;
            CombatInterfaceOptions.Open(0, 0, 0);
            break;
        }
        case 4:
            if (hit.id == SPECIAL_TAUNT || hit.id == SPECIAL_DISARM || hit.id == SPECIAL_TREACHERY) {
                Combat.ChoiceKind = CHOICE_SPECIAL;
                Combat.ChoiceSpecial = CombatSpecialKind(hit.id);
            } else if (hit.id == 1000) {
                SendEscapeFromFight();
                Combat.LocalState = 3;
            } else if (hit.id == 1001) {
                SendFightAttack(0, 0, 4);
            }
            CombatInterfaceOptions.Open(0, 0, 0);
            break;
        default: break;
        }
    }
    // With the wheel closed again, the normal cursor returns and EdgeCursor is cleared along with
    // it, so both agree on what is shown.
    if (CombatInterfaceOptions.page == 0) {
        SetMouseCursor(0, 0, 0);
        Combat.EdgeCursor = 0;
    }
}

void CombatCameraKeys() {
    if (ConsoleOpen) return;
    // The camera moves on every frame while a key is held. Tab is consumed on its press instead,
    // so one press switches the name labels once. An open console blocks all three, as the keys
    // are then being typed.
    if (KeyDown[VK_SUBTRACT]) MoveCombatCamera(2);
    if (KeyDown[VK_ADD]) MoveCombatCamera(1);
    if (KeyHit[VK_TAB]) {
        KeyHit[VK_TAB] = 0;
        Combat.ShowAllNameLabels = !Combat.ShowAllNameLabels;
    }
}

void UpdateCombatEdgeScroll() {
    if (!CombatWorld.currentCamera) return;
    float* pan = Combat.CombatCamera.pan;
    const float* lo = Combat.CombatCamera.panMin;
    const float* hi = Combat.CombatCamera.panMax;
    const int x = MouseState.X, y = MouseState.Y;
    // The active border is 10 pixels wide on a 640 by 480 screen: x from 0 to 9 counts as left and
    // from 631 as right.
    const bool leftEdge = x < 10, rightEdge = x > 630, top = y < 10, bottom = y > 470;
    int cursor = 0;
    const auto clamp = [](float v, float a, float b) { return v < a ? a : v > b ? b : v; };
    // In a corner both axes move, by 20 per frame each and held within the camera's limits. The
    // bottom edge lowers pan[1] and the top raises it. Cursors 5 to 12 run clockwise from the left
    // edge: 5 left, 6 top left, 7 top, up to 12 at bottom left.
    if (leftEdge || rightEdge) {
        if (bottom) {
            pan[1] = clamp(pan[1] - 20.0f, lo[1], hi[1]);
            cursor = leftEdge ? 12 : 10;
        } else if (top) {
            pan[1] = clamp(pan[1] + 20.0f, lo[1], hi[1]);
            cursor = leftEdge ? 6 : 8;
        } else {
            cursor = leftEdge ? 5 : 9;
        }
        pan[0] = clamp(pan[0] + (leftEdge ? -20.0f : 20.0f), lo[0], hi[0]);
    } else if (bottom) {
        pan[1] = clamp(pan[1] - 20.0f, lo[1], hi[1]);
        cursor = 11;
    } else if (top) {
        pan[1] = clamp(pan[1] + 20.0f, lo[1], hi[1]);
        cursor = 7;
    }
    if (cursor) {
        ApplyCombatCameraPan();
        // The cursor is set only when the direction changes. The stored number also tells
        // UpdateTargetCursor to leave the arrow alone, and the branch below puts the normal cursor
        // back once the mouse has left the border.
        if (cursor != Combat.EdgeCursor) SetMouseCursor(static_cast<BYTE>(cursor), 0, 0);
        Combat.EdgeCursor = cursor;
    } else if (Combat.EdgeCursor) {
        SetMouseCursor(0, 0, 0);
        Combat.EdgeCursor = 0;
    }
}
