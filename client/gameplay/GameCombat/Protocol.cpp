// The fight protocol: the packets the client sends in a fight, the handlers of
// the server's fight packets and events, the fighter table and the local
// player's turn resources, the turn plan and the attack's resolution.

#include "client/gameplay/GameCombat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/GameObjects.h"
#include "client/gameplay/GameplayHooks.h"
#include "client/windows/WindowsHooks.h"
#include "client/windows/GameSound.h"
#include "client/gameplay/Relations.h"
#include "client/services/GameStatus.h"
#include "client/world/StateLoop.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ObjectRows.h"
#include "client/world/zone.h"
#include "KVDLibrary/KVD.h"
#include "platform/byteorder.h"

// Keeps the client's picture of a fight in step with the server. JOINEDTOFIGHT fills the table and
// has to come before the other fight events, which name fighters by slot and are turned into
// record indexes here. An attack is checked, counted and sent, WaitingForResult then holds back
// the next ordinary one, and ATTACKDONE later takes action points and ammunition, applies hit
// points and starts the animations. A turn plan sends its steps through the same attack functions,
// with each result releasing the next step. The local player has the record kLocalFighter, but his
// lasting values live in ClientCharacter, so several handlers write both.
CombatPlayer CombatPlayers[kFighterRecords];


namespace {

// Character record fields read and written by the fight.
constexpr std::size_t kMaxHitPointsAt = 52, kHitPointsAt = 56, kClassAt = 64, kExperienceAt = 77;
// Byte offsets into ClientCharacter. Worn equipment lies 10 bytes apart from 120 on, so slot 3
// starts at 150 with its object id in the first two bytes.
constexpr std::size_t kStatPointsAt = 115, kSkillPointsAt = 117, kWornAt = 120, kWornStride = 10;
constexpr std::size_t kRecord334At = 334, kRecord336At = 336;
constexpr int OUTOFAMMO = 9;

// The experience lies at an odd offset, so it is copied by bytes; reading it through a float
// pointer would be a misaligned access.
float RecordExperience() {
    float v;
    std::memcpy(&v, ClientCharacter + kExperienceAt, 4);
    return v;
}
void SetRecordExperience(float v) { std::memcpy(ClientCharacter + kExperienceAt, &v, 4); }
DWORD RecordU32(std::size_t at) { return plat::LoadU32(ClientCharacter + at); }
void SetRecordU32(std::size_t at, DWORD v) { plat::StoreU32(ClientCharacter + at, v); }

const ObjectInfoEntry* Info(WORD object) {
    return object && object < ObjectInfoCount && ObjectInfo ? &ObjectInfo[object] : nullptr;
}
const char* NameOf(WORD object) {
    const ObjectInfoEntry* o = Info(object);
    return o && o->name ? o->name : "";
}
// An unknown object has class 0, which matches none of the classes tested in the fight code.
BYTE ClassOf(WORD object) {
    const ObjectInfoEntry* o = Info(object);
    return o ? o->objectClass : 0;
}
int CostOf(WORD object) {
    const ObjectInfoEntry* o = Info(object);
    return o ? o->actionCost : 0;
}
// No selected item becomes object 0, which the attack code and the packets use for bare hands.
WORD IdOf(const FightItem* item) { return item ? static_cast<WORD>(item->id) : 0; }

const char* FighterName(int index) {
    if (index < 0 || index >= kFighterRecords) return "";
    const char* name = CombatPlayers[index].nameLabel.text.Text();
    return name ? name : "";
}

// A float from the server as a whole number of points: NaN and huge values give 0 or the limit.
int TruncatedGain(float v) {
    // A NaN is the one value that differs from itself, so this test catches it before the cast,
    // which would be undefined.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2 to the 31st power, and the next one up would
    // overflow an int. The returned constant is that same number in hexadecimal.
    if (v >= 2147483520.0f) return 0x7FFFFF80;
    if (v <= -2147483520.0f) return -0x7FFFFF80;
    return static_cast<int>(v);
}

// new - old of two hit-point values from the server, kept within an int.
int Gain(std::int32_t now, std::int32_t old) {
    // The difference is taken in 64 bits because it can exceed an int: 2000000000 minus
    // -2000000000 is 4000000000, which is then cut to the int limit.
    const std::int64_t d = static_cast<std::int64_t>(now) - old;
    return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : static_cast<int>(d);
}

void SendEmpty(WORD type) { SendGamePayload(NETCMD_SENDSERVER, type, {}); }

// Reads a packet into its record and logs the reason when that fails. A false result means the
// handler must return without using the record.
template <class T>
bool ReadFight(const BYTE* data, DWORD size, T& record, const char* name) {
    const PacketResult r = ReadPacket(data, size, record);
    if (r == PacketResult::Ok) return true;
    ClientDebugLog("#dERROR #a%s dropped: %s (%u bytes)", name, PacketResultName(r), static_cast<unsigned>(size));
    return false;
}

// An entry the client can place: a slot that names a fighter, a team of the four, a known state.
bool ValidEntry(const FighterEntry& e) { return e.slot != kFreeFightSlot && e.team < kFightTeams && e.state <= 4; }

void SetMarkUsed(int page, int id) { CombatInterfaceOptions.MarkUsed(page, id); }

// Does its work at the first attack of a turn and then clears the flag, so later attacks pass
// straight through. The attack functions call it after their checks, so a refused attack leaves
// the marks and the plan alone.
void FirstActionStep() {
    if (!Combat.FirstActionPending) return;
    // An attack that does not come from the plan discards the old plan. While a plan step is
    // running the list must stay, because RunTurnAction still reads that step after the attack
    // function returns.
    if (!Combat.CurrentTurnAction) FreeTurnActions();
    SetMarkUsed(1, 6);
    SetMarkUsed(4, 1000);
    SetMarkUsed(4, 13);
    Combat.FirstActionPending = 0;
}

void RedrawMoney() { RefreshCharacterSheet(); }

// Hit points of a damaged fighter as steps 7 and 8 of the attack result give them.
void ApplyHitPoints(int index, int newHp, int& damage, bool animateBar, BYTE equipmentSlot, WORD newEquipment,
                    bool equipment, const AttackDonePacket* attack) {
    if (index == kLocalFighter) {
        CombatPlayer& me = CombatPlayers[kLocalFighter];
        // Damage ends state 3. This uses the damage as the server sent it, before healing can
        // replace the value below.
        if (Combat.LocalState == 3 && damage > 0) Combat.LocalState = 0;
        if (newHp < 1) {
            Combat.LocalKnockedOut = 1;
            // The character record and the fighter table both hold the local hit points, so both
            // are set, and anything below 1 is stored as 0.
            SetRecordU32(kHitPointsAt, 0);
            me.entry.hitPoints = 0;
            // An animated bar keeps its earlier value as the starting point. Without animation
            // both values are made equal so that the bar has no distance to run.
            if (!animateBar) me.previousHitPoints = 0;
            Combat.LocalState = 1;
            SetBusyCursor(1);
            ChatPrintf(0, "%s", GetText(347));
            Combat.FightOver = 1;
        } else {
            const int old = me.entry.hitPoints;
            me.previousHitPoints = animateBar ? old : newHp;
            // Damage is a reference: when the hit points did not fall it becomes the amount
            // gained, for example 15 when they go from 40 to 55. ATTACKDONE hands that changed
            // number on to the animations.
            if (newHp >= old) damage = Gain(newHp, old);
            me.entry.hitPoints = newHp;
            SetRecordU32(kHitPointsAt, static_cast<DWORD>(newHp));
        }
        // A slot above 6 is ignored, which keeps the write inside the seven worn entries.
        if (equipment && equipmentSlot <= 6) {
            BYTE* slot = ClientCharacter + kWornAt + kWornStride * equipmentSlot;
            // The object id is stored low byte first. It is kept before the overwrite because the
            // chat line needs the name of the old object.
            const WORD old = static_cast<WORD>(slot[0] | slot[1] << 8);
            if (old != newEquipment) {
                slot[0] = static_cast<BYTE>(newEquipment);
                slot[1] = static_cast<BYTE>(newEquipment >> 8);
                // Object 0 means the slot is now empty and names just the old object; any other id
                // names the old and the new one.
                if (newEquipment == 0) ChatPrintf(0, GetFormat(994, "%s"), NameOf(old));
                else ChatPrintf(0, GetFormat(993, "%s%s"), NameOf(old), NameOf(newEquipment));
            }
        }
        return;
    }
    CombatPlayer& f = CombatPlayers[index];
    if (newHp < 1) {
        f.knockedOut = 1;
        f.entry.hitPoints = 0;
        if (!animateBar) f.previousHitPoints = 0;
        f.entry.state = 1;
        const char* name = CapitalizeFirstLetter(FighterName(index));  // a shared buffer
        ChatPrintf(0, GetFormat(349, "%s"), name ? name : "");
        // For a beaten NPC the packet also names the fighter who gets the credit. A slot that
        // resolves to nobody prints nothing more.
        if (f.entry.kind != 0 && attack) {
            const int credited = FighterIndexOfSlot(attack->credited);
            if (credited == kLocalFighter) ChatPrintf(0, "%s", GetText(812));
            else if (credited >= 0) ChatPrintf(0, GetFormat(813, "%s"), FighterName(credited));
        }
    } else {
        // The old hit points are read twice here, for the start of the bar and for the gain, so
        // they must not be overwritten until both are done.
        f.previousHitPoints = animateBar ? f.entry.hitPoints : newHp;
        if (newHp >= f.entry.hitPoints) damage = Gain(newHp, f.entry.hitPoints);
        f.entry.hitPoints = newHp;
    }
}

}  // namespace

// ---- Senders ----

void SendFightChat(const char* text) {
    if (!text) return;
    // The length includes the terminating zero, so an empty text still sends one byte.
    std::vector<BYTE> payload(text, text + std::strlen(text) + 1);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::FIGHTCHAT, payload);
    const char* line = FormatChatLine(reinterpret_cast<const char*>(ClientCharacter + 2), text);
    ConsolePrint("%s", line);
    ChatPrintf(6, "%s", line);
}

void SendJoinFight(WORD actionId, BYTE team) {
    PacketWriter w;
    w.u16(actionId);
    w.u8(team);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::JOINFIGHT, w.bytesOut());
    ClientDebugLog("Sent JOINFIGHT for actionID[%d], team[%d]", static_cast<int>(actionId), static_cast<int>(team));
}

// Just asks the server. The turn on this side changes when FIGHTTURNPASSED comes back, so nothing
// is altered here.
void SendFightPassTurn() {
    SendEmpty(ClientGamePacket::FIGHTPASSTURN);
    ClientDebugLog("Enviado FIGHTPASSTURN");
}

void SendEscapeFromFight() {
    SendEmpty(ClientGamePacket::ESCAPEFROMFIGHT);
    ClientDebugLog("Enviado ESCAPEFROMFIGHT");
}

// Object 0 means bare hands. Mode carries the kind of attack: DoCombatAttack sends 0 or 3,
// DoSpecialAttack sends its kind.
void SendFightAttack(BYTE targetSlot, WORD object, BYTE mode) {
    std::vector<BYTE> out;
    WritePacket(FightAttackPacket{targetSlot, object, {}, mode}, out);
    ClientDebugLog("Enviado FIGHTDOATTACK");
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::FIGHTDOATTACK, out);
}

// ---- The fighter table ----

bool IsInCombat() { return game_status == COMBATE; }

// Leaves the world for the fight: camping ends and a standing position is sent while the old
// status still holds, then the flags that end the world and auxiliary loops are raised. Called
// once the join packet has passed its checks, so a bad packet leaves the player in the world.
void EnterCombatState() {
    CancelCamping();
    SendStaticPosition();
    SetBusyCursor(1);
    EndWorldLoop = 1;
    EndAuxLoopFlag = 1;
    if (WindowsGame.endMenu) WindowsGame.endMenu();
    game_status = COMBATE;
}

void ResetFightState() {
    // A fight that follows another without its screen's end frees what the last one made.
    for (int i = 0; i < kFighterRecords; ++i) FreeFighterRecord(i);
    // The pointers are cleared after the records have been freed; the other way round would lose
    // what there is to free. Slot 255 marks each record as unused.
    for (CombatPlayer& f : CombatPlayers) {
        f.entry.slot = kFreeFightSlot;
        f.entity = nullptr;
        f.hen = f.henShadow = nullptr;
        f.nameTexture = nullptr;
        f.knockedOut = 0;
        f.created = 0;
        f.joinFlag = 0;
        f.arenaSlot = -1;
    }
    // For these three -1 means none. The turn plan is not touched here.
    Combat.ChosenTarget = -1;
    Combat.DamagedIndex = -1;
    Combat.LastEnemyWeapon = -1;
    Combat.FightOver = 0;
    Combat.FirstActionPending = 1;
    Combat.LocalKnockedOut = 0;
}

int FindFighterBySlot(BYTE slot) {
    if (slot == kFreeFightSlot) return -1;  // free records carry 255
    for (int i = 0; i < kFighterRecords; ++i)
        if (CombatPlayers[i].entry.slot == slot) return i;
    return -1;
}

// The local slot is tested first and leads to the local record; other slots are searched in the
// table. An unknown slot gives -1, which callers must test before they index CombatPlayers.
int FighterIndexOfSlot(BYTE slot) {
    if (slot == Combat.LocalSlot && slot != kFreeFightSlot) return kLocalFighter;
    return FindFighterBySlot(slot);
}

bool CanUseObject(WORD object) {
    const ObjectInfoEntry* o = Info(object);
    // Bare hands and unknown objects pass, so a true answer does not prove that the object exists.
    if (!object || !o) return true;
    if (o->requiredLevel > LevelFromExperience(RecordExperience())) return false;
    const unsigned cls = ClientCharacter[kClassAt];
    // Each class owns one bit of the mask: class 3 needs the bit of value 8, so a mask of 5
    // refuses it. The limit of 16 keeps the shift amount in range.
    return cls < 16 && (o->allowedClasses >> cls & 1u);
}

bool CanUseInventoryItem(const FightItem* item) { return !item || CanUseObject(IdOf(item)); }

// No item counts as a combat item, because it stands for bare hands; otherwise classes 1, 2 and 4
// qualify.
bool IsCombatItem(const InvItem* item) {
    if (!item) return true;
    const BYTE cls = ClassOf(item->id);
    return cls == 1 || cls == 2 || cls == 4;
}

// An unused record gives -1, so its leftover team number is not taken for a real one.
int FighterTeam(int record) {
    if (record < 0 || record >= kFighterRecords || !CombatPlayers[record].used()) return -1;
    return CombatPlayers[record].entry.team;
}
// The local value comes from the character record, because some handlers, such as the one for hit
// points, update the record and not the table entry.
int FighterHitPoints(int record) {
    if (record == kLocalFighter) return static_cast<std::int32_t>(RecordU32(kHitPointsAt));
    return record >= 0 && record < kFighterRecords ? CombatPlayers[record].entry.hitPoints : 0;
}
int FighterMaxHitPoints(int record) {
    if (record == kLocalFighter) return static_cast<std::int32_t>(RecordU32(kMaxHitPointsAt));
    return record >= 0 && record < kFighterRecords ? CombatPlayers[record].entry.maxHitPoints : 0;
}
bool HasTurnPlan() { return Combat.TurnActions != nullptr; }

// ---- The turn plan ----

void AddTurnAction(int target, WORD object, int page, int entryId) {
    auto* a = new TurnAction{};
    a->target = target;
    a->object = object;
    a->page = page;
    a->entryId = entryId;
    if (!Combat.TurnActions) {
        Combat.TurnActions = a;
    } else {
        // The tail is kept in the first step alone, which makes appending quick. After A and then
        // B, A is the head, its next is B and its tail is B; the tail of B stays unset.
        TurnAction* tail = Combat.TurnActions->tail ? Combat.TurnActions->tail : Combat.TurnActions;
        tail->next = a;
    }
    Combat.TurnActions->tail = a;
}

void FreeTurnActions() {
    for (TurnAction* a = Combat.TurnActions; a;) {
        // The link has to be read before the delete, as the step is gone afterwards.
        TurnAction* next = a->next;
        delete a;
        a = next;
    }
    Combat.TurnActions = nullptr;
    // The current step points into the same list, so it must be cleared along with it.
    Combat.CurrentTurnAction = nullptr;
}

// Rewinds the plan to its start. Just the first step is made ready; the attack result makes each
// following one ready in turn.
void ResetTurnSelection() {
    SetMarkUsed(1, 6);
    for (TurnAction* a = Combat.TurnActions; a; a = a->next) a->ready = 0;
    Combat.CurrentTurnAction = Combat.TurnActions;
    if (Combat.CurrentTurnAction) Combat.CurrentTurnAction->ready = 1;
}

// A repeat needs the player's own turn, no attack waiting for its result, a stored plan that is
// not already running and a cleared FirstActionPending.
bool CanRepeatTurn() {
    return Combat.TurnFighter == kLocalFighter && !Combat.WaitingForResult && !Combat.CurrentTurnAction &&
           Combat.TurnActions && !Combat.FirstActionPending;
}

// Carries out the plan's current step, if it is ready, and moves on. A later step stays blocked
// until ATTACKDONE sets its flag, so two planned attacks do not overlap.
void RunTurnAction() {
    TurnAction* a = Combat.CurrentTurnAction;
    if (!a || !a->ready) return;
    const int target = a->target;
    if (target >= 0 && target < kFighterRecords) {
        DrawEntityNameLabel(CombatPlayers[target].entity);
    }
    // Sets the same choice fields that describe the player's selection, so the state matches the
    // planned step.
    Combat.ChoiceKind = CombatChoiceKind(a->page);
    Combat.ChoiceSpecial = a->page == CHOICE_SPECIAL ? CombatSpecialKind(a->entryId) : SPECIAL_NONE;
    Combat.ChosenTarget = target;
    bool ok = false;
    if (a->page >= 1 && a->page <= 3) {
        // The planned object may have been used up since the plan was made. Bare hands need no
        // such test; for a missing object ok stays false and the plan ends.
        if (a->object == 0 || FindInvItem(InventoryItems, a->object)) {
            SelectFightItem(a->object ? FindFightItem(Combat.FightItemList, a->object) : nullptr);
            ok = DoCombatAttack(target, 0);
        }
    } else if (a->page == 4) {
        // On page 4, entry 11 is the disarm and 16 the taunt, both sent without an object. Entry
        // 13 is an ordinary attack with the planned object in mode 3.
        if (a->entryId == 11) ok = DoSpecialAttack(target, 1);
        else if (a->entryId == 13) {
            SelectFightItem(a->object ? FindFightItem(Combat.FightItemList, a->object) : nullptr);
            ok = DoCombatAttack(target, 3);
        } else if (a->entryId == 16) ok = DoSpecialAttack(target, 2);
    }
    const bool last = a->next == nullptr;
    // Moves on before the result arrives. The new current step is the one that the result handler
    // marks as ready.
    Combat.CurrentTurnAction = a->next;
    // One refused step drops the whole rest of the plan, so the turn stays open for the player to
    // continue by hand.
    if (!ok) {
        ChatPrintf(0, "%s", GetText(995));
        FreeTurnActions();
        return;
    }
    // The turn is passed right after the last attack is sent, without waiting for its result.
    if (last) {
        SendFightPassTurn();
        CombatInterfaceOptions.Open(0, 0, 0);
    }
}

// ---- Attacks ----

bool DoCombatAttack(int target, BYTE mode) {
    const WORD object = IdOf(Combat.SelectedObject);
    // Bare hands and class 1 objects need an attack left in this turn. Objects of other classes
    // skip this test and are limited by action points.
    if (!(Combat.SelectedObject && ClassOf(object) != 1) && Combat.AttacksLeft <= 0) return false;
    if (Combat.WaitingForResult) {
        ClientDebugLog("You are WaitingToAttack");
        return false;
    }
    if (target == -1) {
        ClientDebugLog("Invalid_Combat_Player");
        return false;
    }
    if (Combat.TurnFighter != kLocalFighter || target < 0 || target >= kFighterRecords || !CombatPlayers[target].used())
        return false;
    const CombatPlayer& t = CombatPlayers[target];
    // Another fighter must still have an entity and be standing. The local player has his own
    // knocked-out flag, tested on the next line.
    if (target != kLocalFighter && (!t.entity || t.knockedOut)) return false;
    if (target == kLocalFighter && Combat.LocalKnockedOut) return false;
    if (!CanUseInventoryItem(Combat.SelectedObject)) {
        ChatPrintf(0, GetFormat(320, "%s"), NameOf(object));
        return false;
    }
    // Bare hands cost one point, so any points will do. An object needs its full cost: with 2
    // points left, one that costs 3 is refused.
    if (Combat.SelectedObject ? CostOf(object) > Combat.ActionPoints : Combat.ActionPoints == 0) {
        ChatPrintf(0, "%s", GetText(321));
        return false;
    }
    // The count alone cannot decide, as it is also 0 for objects that need no ammunition; hence
    // the test before it. The message then depends on the object's class.
    if (Combat.SelectedObject && EntryUsesAmmunition(Combat.SelectedObject) &&
        GetAmmunitionCount(Combat.SelectedObject) == 0) {
        const BYTE cls = ClassOf(object);
        if (cls == 4) ChatPrintf(0, "%s", GetText(499));
        else if (cls == 2) ChatPrintf(0, GetFormat(500, "%s"), NameOf(object));
        else {
            ChatPrintf(0, GetFormat(322, "%s"), NameOf(object));
            PlayCombatSound(OUTOFAMMO);
        }
        return false;
    }
    // The player may use an object on himself, but not his bare hands.
    if (target == kLocalFighter) {
        if (!Combat.SelectedObject) {
            ClientDebugLog("#fError tu mismo te atacas");
            return false;
        }
        ClientDebugLog("Te tomas un medicamento : %s", NameOf(object));
    }
    // Set once the attack is certain to be sent, because the server's result is what clears it.
    // Setting it before a check that can fail would block further attacks.
    Combat.WaitingForResult = 1;
    FirstActionStep();
    const BYTE slot = target == kLocalFighter ? Combat.LocalSlot : t.entry.slot;
    if (target != kLocalFighter) {
        if (Combat.SelectedObject) ClientDebugLog("Atacas con %s", NameOf(object));
        else ClientDebugLog("Atacas con puño");
        // The attack count is paid here at sending, while action points and ammunition are paid
        // when the result arrives. Objects of other classes, and anything used on oneself, leave
        // the count alone.
        if (!Combat.SelectedObject || ClassOf(object) == 1) {
            if (--Combat.AttacksLeft <= 0) {
                // With no attacks left, disarm and taunt go too, since each of them would spend
                // one.
                Combat.DisarmCharges = Combat.TauntCharges = 0;
                SetMarkUsed(1, 2);
                SetMarkUsed(4, 11);
                SetMarkUsed(4, 16);
            }
        }
    }
    // Kept for the result handler, which needs to know what was used even if the selection has
    // changed by then.
    Combat.PendingAttackObject = Combat.SelectedObject;
    SendFightAttack(slot, object, mode);
    return true;
}

// Kind 1 is the disarm, 2 the taunt, and 3 depends on TreacheryAllowed. The first two spend a
// charge and an attack; kind 3 spends neither.
bool DoSpecialAttack(int target, BYTE kind) {
    if (kind == 1 && Combat.DisarmCharges <= 0) return false;
    if (kind == 2 && Combat.TauntCharges <= 0) return false;
    if (kind == 3 && !Combat.TreacheryAllowed) return false;
    if (target < 0 || target >= kFighterRecords || !CombatPlayers[target].used()) return false;
    Combat.WaitingForResult = 1;
    FirstActionStep();
    // The kind is tested before the decrement, so a charge is taken from the chosen kind alone,
    // and the menu entry is marked when the last one goes.
    if (kind == 1 && --Combat.DisarmCharges < 1) SetMarkUsed(4, 11);
    if (kind == 2 && --Combat.TauntCharges < 1) SetMarkUsed(4, 16);
    if ((kind == 1 || kind == 2) && --Combat.AttacksLeft < 1) SetMarkUsed(1, 2);
    const BYTE slot = target == kLocalFighter ? Combat.LocalSlot : CombatPlayers[target].entry.slot;
    // No object is involved. Clearing this keeps the result handler from charging for the object
    // of an earlier attack.
    Combat.PendingAttackObject = nullptr;
    SendFightAttack(slot, 0, kind);
    return true;
}

// ---- Handlers of the packets handled at once ----

void NetMsg_JoinedToFight(const BYTE* data, DWORD size) {
    JoinedToFightPacket p;
    if (!ReadFight(data, size, p, "JOINEDTOFIGHT")) return;
    // Everything is checked before the table changes: slots, teams, the own entry.
    int own = -1;
    // Counts the other fighters per team; the player's own entry is left out, as it has a record
    // of its own.
    int perTeam[kFightTeams] = {};
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        const FighterEntry& e = p.entries[i];
        // Must come before the counting below, because the team number is used as an index into
        // perTeam.
        if (!ValidEntry(e))
            return ClientDebugLog("#dERROR #aJOINEDTOFIGHT dropped: fighter %u has slot %u team %u state %u",
                                  unsigned(i), unsigned(e.slot), unsigned(e.team), unsigned(e.state));
        // Fighters are found by slot later on, so a second one with the same slot could not be
        // reached.
        for (std::size_t j = 0; j < i; ++j)
            if (p.entries[j].slot == e.slot)
                return ClientDebugLog("#dERROR #aJOINEDTOFIGHT dropped: slot %u twice", unsigned(e.slot));
        // The first player entry with the client's own id is taken as the local player. A repeat
        // of it would be counted as an ordinary fighter.
        if (e.kind == 0 && e.netId == OwnPlayerId && own < 0) own = static_cast<int>(i);
        else if (++perTeam[e.team] > kTeamRecords)
            return ClientDebugLog("#dERROR #aJOINEDTOFIGHT dropped: team %u holds more than %d", unsigned(e.team),
                                  kTeamRecords);
    }
    if (own < 0) return ClientDebugLog("#dERROR #aJOINEDTOFIGHT dropped: the client is not among its fighters");
    EnterCombatState();
    ResetFightState();
    ClientDebugLog("Received JOINEDTOFIGHT");
    // 255 marks a side that has no team yet, a value that no checked team number can have.
    std::memset(Combat.TeamOrder, 255, sizeof Combat.TeamOrder);
    Combat.FightId = p.fightId;
    int k = 0;
    // Gives the side of a team, taking the first free one when the team is new. Fighters of teams
    // 2, 0 and 2 leave the order as 2, 0, 255, 255.
    const auto sideOf = [](BYTE team) {
        for (int s = 0; s < kFightTeams; ++s)
            if (Combat.TeamOrder[s] == team) return s;
        for (int s = 0; s < kFightTeams; ++s)
            if (Combat.TeamOrder[s] == 255) {
                Combat.TeamOrder[s] = team;
                return s;
            }
        return 0;  // four teams at most, so never reached
    };
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        const FighterEntry& e = p.entries[i];
        if (static_cast<int>(i) == own) {
            // The own entry is spread over the character record, Combat and the local table
            // record, because different parts of the fight read each of them.
            Combat.LocalTeam = e.team;
            SetRecordU32(kHitPointsAt, static_cast<DWORD>(e.hitPoints));
            SetRecordU32(kMaxHitPointsAt, static_cast<DWORD>(e.maxHitPoints));
            SetRecordExperience(e.experience);
            Combat.LocalSlot = e.slot;
            Combat.LocalState = e.state;
            CombatPlayers[kLocalFighter].entry = e;
            CombatPlayers[kLocalFighter].previousHitPoints = e.hitPoints;
            k = sideOf(e.team);
        } else {
            AddEnemy(&e, p.entries.size() == 2 ? 1 : 0);
            sideOf(e.team);
        }
    }
    // Each row starts with its own number, so the local team moves to side 0. With the order 0, 1,
    // 3, 255 and the player in team 3, k is 2 and the new order is 3, 255, 1, 0.
    static constexpr int kOrder[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 1, 0}, {3, 2, 0, 1}};
    BYTE old[kFightTeams];
    // The reordering reads from a copy, since in place it would read sides that were already
    // replaced.
    std::memcpy(old, Combat.TeamOrder, sizeof old);
    for (int s = 0; s < kFightTeams; ++s) Combat.TeamOrder[s] = old[kOrder[k][s]];
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        // The names follow the order of the packet, not of the table, so the record is looked up
        // by slot. A fighter that got no record gives -1 and is skipped.
        const int index = static_cast<int>(i) == own ? kLocalFighter : FindFighterBySlot(p.entries[i].slot);
        if (index >= 0) SetFighterLabels(p.names[i].text, nullptr, index);
    }
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        const int index = static_cast<int>(i) == own ? kLocalFighter : FindFighterBySlot(p.entries[i].slot);
        if (index >= 0 && p.seconds[i].text && p.seconds[i].text[0]) {
            CombatPlayer& f = CombatPlayers[index];
            f.secondLabel.CreateLabel(f.cardX + 93, f.cardY + 35, p.seconds[i].text, 21, 0, -2);
            f.secondLabel.SetScroll(85, 0);
        }
    }
    ChatPrintf(0, "%s", GetText(316));
    // Resolved last, because the slot can be found only after the table has been filled.
    Combat.TurnFighter = FighterIndexOfSlot(p.turnSlot);
}

void NetMsg_FighterJoined(const BYTE* data, DWORD size) {
    FighterJoinedPacket p;
    if (!ReadFight(data, size, p, "FIGHTERJOINED")) return;
    ClientDebugLog("Received FIGHTERJOINED");
    if (!IsInCombat()) return ClientDebugLog("#dERROR #aFIGHTERJOINED outside a fight dropped");
    // A slot that is already taken, the player's own included, is refused so that a slot keeps
    // naming one fighter.
    if (!ValidEntry(p.entry) || FighterIndexOfSlot(p.entry.slot) >= 0)
        return ClientDebugLog("#dERROR #aFIGHTERJOINED dropped: slot %u team %u state %u", unsigned(p.entry.slot),
                              unsigned(p.entry.team), unsigned(p.entry.state));
    // A negative index means that the fighter got no record, so there is nothing to label or
    // announce.
    const int index = AddEnemy(&p.entry, 1);
    if (index < 0) return;
    SetFighterLabels(p.name, p.second, index);
    // The name is read back from the label, so SetFighterLabels has to run first.
    ChatPrintf(0, GetFormat(317, "%s"), FighterName(index));
}

void NetMsg_FightNotice(const BYTE*, DWORD) { ChatPrintf(0, "%s", GetText(357)); }

void NetMsg_FightString(const BYTE* data, DWORD size) {
    FightStringPacket p;
    if (!ReadFight(data, size, p, "FIGHTSTRING")) return;
    ClientDebugLog("Received FIGHTSTRING");
    const int index = FindFighterBySlot(p.slot);
    // The player's own words are skipped because SendFightChat has already printed them.
    if (index < 0 || index == kLocalFighter || p.slot == Combat.LocalSlot) return;
    ChatPrintf(6, "%s", FormatChatLine(FighterName(index), p.text));
}

// ---- Fight events ----

void NetMsg_AttackDone(const BYTE* data, DWORD size) {
    AttackDonePacket a;
    if (!ReadFight(data, size, a, "ATTACKDONE")) return;
    ClientDebugLog("Received ATTACKDONE");
    switch (a.result) {
    case ATTACK_DISARMSUCCESSFUL: case ATTACK_DISARMFAILED: case ATTACK_TAUNTSUCCESSFUL: case ATTACK_TAUNTFAILED:
    case ATTACK_DAMAGEOVERTIME: case ATTACK_WOUNDCLOSED: return ApplyAttackEffect(a);
    default: break;
    }
    const int attacker = FighterIndexOfSlot(a.attacker);
    Combat.TargetIndex = FighterIndexOfSlot(a.target);
    // Flag 8 turns the damage on the attacker, while TargetIndex still names the one he aimed at.
    Combat.DamagedIndex = (a.flags & 8) ? attacker : Combat.TargetIndex;
    // Done before the return for unknown fighters below; otherwise a result with an unknown target
    // would leave the player waiting.
    if (attacker == kLocalFighter && Combat.TurnFighter == kLocalFighter) {
        Combat.WaitingForResult = 0;
        if (Combat.CurrentTurnAction) Combat.CurrentTurnAction->ready = 1;
    }
    if (attacker < 0 || Combat.DamagedIndex < 0) return;
    int damage = a.damage;
    if (attacker != kLocalFighter) Combat.LastEnemyWeapon = a.object;
    if (a.result == 0) ClientDebugLog("EL GOLPE HA FALLADO POR CALCULOS DE AC!!");
    else if (a.result == 8) ClientDebugLog("EL GOLPE HA FALLADO POR DODGE!!");
    else ClientDebugLog("Resultado del golpe [%u]", unsigned(a.result));
    // Comes before the hit points change, so the blow is told before any knockout line and with
    // the damage the server sent.
    PrintAttackNarration(attacker, a.object, damage, a.result, a.flags, a.equipmentSlot);
    BYTE weaponBroke = 0;
    // Flag 4 frees the attack from all costs. Flag 2 spares the action points alone, so ammunition
    // is still used and the weapon can still change.
    if (attacker == kLocalFighter && !(a.flags & 4)) {
        // The steps below may remove the object from the inventory and the menu, so they work with
        // this copied id.
        const WORD used = IdOf(Combat.PendingAttackObject);
        if (!(a.flags & 2)) {
            // With 5 points, an object that costs 3 leaves 2, and bare hands would leave 4.
            // Reaching exactly 0 passes the turn without the player asking.
            Combat.ActionPoints -= Combat.PendingAttackObject ? CostOf(used) : 1;
            if (Combat.ActionPoints == 0) SendFightPassTurn();
        }
        if (Combat.PendingAttackObject && UsesAmmunition(used)) {
            ConsumeAmmunition(used);
            // Asked after the use, so this catches the last piece. Class 4 objects are their own
            // ammunition, so their own menu entry is marked as well.
            if (GetCombatItemCount(used) == 0) {
                ChatPrintf(0, GetFormat(345, "%s"), NameOf(used));
                if (ClassOf(used) == 4) SetMarkUsed(3, used);
            }
        }
        // The server reports what the hand holds after the blow. A different id means that the
        // weapon broke: one piece leaves the inventory, and either nothing or the reported object
        // takes its place.
        if (Combat.PendingAttackObject && a.heldAfter != used) {
            weaponBroke = 1;
            RemoveOneInventoryItem(used);
            // The menu entry goes when the last piece is gone, so a second weapon of the same kind
            // keeps it.
            if (!FindInvItem(InventoryItems, used)) CombatInterfaceOptions.RemoveObject(used);
            if (a.heldAfter == 0) {
                ChatPrintf(0, GetFormat(815, "%s"), NameOf(used));
            } else if (IsValidObjectId(a.heldAfter)) {
                AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, a.heldAfter, 0, 1);
                AddWeaponOption(a.heldAfter);
                ChatPrintf(0, GetFormat(814, "%s"), NameOf(used));
            }
            // Points the selection at the new object, or at bare hands, so that it does not keep
            // naming the broken weapon.
            Combat.SelectedObject = a.heldAfter ? FindFightItem(Combat.FightItemList, a.heldAfter) : nullptr;
            ClientDebugLog("Once attacked with <%s> the weapon breaks!!!", NameOf(used));
        }
        RefreshWeaponOptionMarks();
    } else if (attacker != kLocalFighter && !(a.flags & 2) && !(a.flags & 4)) {
        // Other fighters pay by the same rule, but the cost comes from the object named in the
        // packet, as no pending object is kept for them.
        CombatPlayer& f = CombatPlayers[attacker];
        f.actionPoints = static_cast<BYTE>(f.actionPoints - (a.object ? CostOf(a.object) : 1));
    }
    // May replace damage with the points gained, which is why the animation call must come after
    // it.
    ApplyHitPoints(Combat.DamagedIndex, a.newHitPoints, damage, true, a.equipmentSlot, a.newEquipment, true, &a);
    PlayAttackAnimations(attacker, Combat.DamagedIndex, a.object, damage, a.result, a.flags, weaponBroke,
                         Combat.TargetIndex);
}

// Handles results that cost nothing and strike no blow. The damaged fighter is the target in each
// case, and both indexes must be set before the narration reads them.
void ApplyAttackEffect(const AttackDonePacket& a) {
    const int attacker = FighterIndexOfSlot(a.attacker);
    Combat.TargetIndex = FighterIndexOfSlot(a.target);
    Combat.DamagedIndex = Combat.TargetIndex;
    if (attacker == kLocalFighter && Combat.TurnFighter == kLocalFighter) {
        Combat.WaitingForResult = 0;
        if (Combat.CurrentTurnAction) Combat.CurrentTurnAction->ready = 1;
    }
    if (attacker < 0 || Combat.TargetIndex < 0) return;
    FormatEffectNarration(attacker, a.result, a.damage);
    ClientDebugLog("Efecto del golpe [%u]", unsigned(a.result));
    if (a.result >= ATTACK_DISARMSUCCESSFUL && a.result <= ATTACK_TAUNTFAILED)
        return PlayEffectAnimations(attacker, Combat.TargetIndex, a.result, 0, 0);
    if (a.result == ATTACK_DAMAGEOVERTIME) {
        // ApplyHitPoints writes to its damage argument, so it gets a copy. The animation below
        // still receives the amount the server sent.
        int damage = a.damage;
        // The bar is not animated here, and the equipment fields are switched off, so the slot and
        // object zeros have no effect.
        ApplyHitPoints(Combat.TargetIndex, a.newHitPoints, damage, false, 0, 0, false, &a);
        PlayEffectAnimations(attacker, Combat.TargetIndex, ATTACK_DAMAGEOVERTIME, a.damage, 64);
    }
}

// The menu returns to its first page before PasaTurno takes over the new turn with its points and
// attacks.
void NetMsg_FightTurnPassed(const BYTE* data, DWORD size) {
    TurnPassedPacket p;
    if (!ReadFight(data, size, p, "FIGHTTURNPASSED")) return;
    ClientDebugLog("Received FIGHTTURNPASSED");
    CombatInterfaceOptions.Open(0, 0, 0);
    PasaTurno(p.slot, p.actionPoints, p.attacks, p.flags);
}

void NetMsg_FighterEscaped(const BYTE* data, DWORD size) {
    if (size < 1) return;
    ClientDebugLog("Received FIGHTERESCAPED");
    const int index = FighterIndexOfSlot(data[0]);
    // When the player himself escapes the fight is over for him. For anyone else the record stays
    // in the table with state 2 and only the entity goes.
    if (index == kLocalFighter) {
        ChatPrintf(0, "%s", GetText(318));
        Combat.FightOver = 1;
    } else if (index >= 0) {
        ChatPrintf(0, GetFormat(319, "%s"), FighterName(index));
        CombatPlayers[index].entry.state = 2;
        // Runs while the fighter's entity still exists; the removal follows on the next line.
        CreateFighterHen(index);
        RemoveFighterEntity(index);
    }
}

void NetMsg_FighterDropped(const BYTE* data, DWORD size) {
    if (size < 1) return;
    ClientDebugLog("Received FIGHTERDROPPED");
    const int index = FighterIndexOfSlot(data[0]);
    // A drop of the local player is ignored. Others lose their entity and get state 4, without a
    // chat line.
    if (index < 0 || index == kLocalFighter) return;
    RemoveFighterEntity(index);
    CombatPlayers[index].entry.state = 4;
}

void NetMsg_FightEnd(const BYTE* data, DWORD size) {
    if (size < 1) return;
    ClientDebugLog("Received FIGHTEND");
    // The byte is a team number. The player's own team gets one text; another team gets a closing
    // text, with an extra line before it for teams 0 and 1.
    if (data[0] == Combat.LocalTeam) {
        ChatPrintf(0, "%s", GetText(355));
    } else {
        if (data[0] == 0) ChatPrintf(0, "%s", GetText(350));
        else if (data[0] == 1) ChatPrintf(0, "%s", GetText(351));
        ChatPrintf(0, "%s", GetText(356));
    }
    Combat.FightOver = 1;
}

void NetMsg_FightHitpoints(const BYTE* data, DWORD size) {
    FightHitpointsPacket p;
    if (!ReadFight(data, size, p, "Hitpoints")) return;
    ClientDebugLog("Received Hitpoints");
    // Updates the character record alone. FighterHitPoints and FighterMaxHitPoints read the local
    // player from there and so see the new values.
    SetRecordU32(kMaxHitPointsAt, static_cast<DWORD>(p.maxHitPoints));
    SetRecordU32(kHitPointsAt, static_cast<DWORD>(p.hitPoints));
}

void NetMsg_GotBounty(const BYTE* data, DWORD size) {
    if (size < 4) return;
    // The packet carries the new total, not the bounty. Going from 100 to 150 prints 50, and an
    // unchanged total is passed over in silence.
    const DWORD money = plat::LoadU32(data), old = ClientMoney();
    if (money == old) return;
    ClientDebugLog("Received GOTBOUNTY");
    ChatPrintf(0, GetFormat(358, "%d"), static_cast<int>(money - old));
    SetClientMoney(money);
    RedrawMoney();
}

void NetMsg_FightMoney(const BYTE* data, DWORD size) {
    if (size < 4) return;
    const DWORD money = plat::LoadU32(data), old = ClientMoney();
    if (money == old) return;
    // The opposite direction of the bounty: the difference is taken as old minus new, so a fall
    // from 100 to 80 prints 20.
    ChatPrintf(0, GetFormat(359, "%d"), static_cast<int>(old - money));
    SetClientMoney(money);
    RedrawMoney();
}

void NetMsg_GotLoot(const BYTE* data, DWORD size) {
    GotLootPacket p;
    if (!ReadFight(data, size, p, "GOTLOOT")) return;
    ClientDebugLog("Received GOTLOOT");
    // The count is checked while it is still signed, as a negative one would become a huge number
    // in the cast below.
    if (!IsValidObjectId(p.object) || p.count <= 0)
        return ClientDebugLog("#dERROR #aGOTLOOT dropped: object %u count %d", unsigned(p.object), int(p.count));
    ChatPrintf(0, GetFormat(469, "%s"), NameOf(p.object));
    AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, p.object, static_cast<DWORD>(p.value),
                    static_cast<DWORD>(p.count));
}

// Just announces what another fighter received. The inventory is left alone, since the player's
// own loot comes with GOTLOOT.
void NetMsg_FighterGotLoot(const BYTE* data, DWORD size) {
    FighterGotLootPacket p;
    if (!ReadFight(data, size, p, "FIGHTERGOTLOOT")) return;
    ClientDebugLog("Received FIGHTERGOTLOOT");
    const int index = FighterIndexOfSlot(p.slot);
    if (index < 0) return;
    const char* name = FighterName(index);
    ChatPrintf(0, GetFormat(470, "%c%s%s"), GetPlayerChatColourCode(name), name, NameOf(p.object));
}

void NetMsg_FightExperience(const BYTE* data, DWORD size) {
    FightExperiencePacket p;
    if (!ReadFight(data, size, p, "EXP")) return;
    plat::StoreU16(ClientCharacter + kRecord334At, p.record334);
    ClientCharacter[kRecord336At] = p.record336;
    plat::StoreU16(ClientCharacter + kSkillPointsAt, p.skillPoints);
    plat::StoreU16(ClientCharacter + kStatPointsAt, p.statPoints);
    SetRecordU32(kMaxHitPointsAt, static_cast<DWORD>(p.maxHitPoints));
    // Lowers the current hit points to a reduced maximum, so 80 with a new maximum of 60 becomes
    // 60. Lower values are kept.
    if (static_cast<std::int32_t>(RecordU32(kHitPointsAt)) > p.maxHitPoints)
        SetRecordU32(kHitPointsAt, static_cast<DWORD>(p.maxHitPoints));
    const DWORD old = ClientMoney(), money = static_cast<DWORD>(p.money);
    // The larger amount is found before subtracting, so the unsigned difference does not wrap.
    if (money != old) {
        if (money < old) ChatPrintf(0, GetFormat(458, "%d"), static_cast<int>(old - money));
        else ChatPrintf(0, GetFormat(459, "%d"), static_cast<int>(money - old));
        SetClientMoney(money);
        RedrawMoney();
    }
    const float before = RecordExperience();
    const char* caption = nullptr;
    // A NaN from the server fails this comparison and goes to the other branch, where
    // TruncatedGain turns it into a loss of 0 that is not printed.
    if (p.experience > before) {
        const int gain = TruncatedGain(p.experience - before);
        // A change below one whole point is cut to 0: a gain of 0.4 is stored but not announced.
        if (gain != 0) {
            ChatPrintf(0, GetFormat(460, "%d"), gain);
            ClientDebugLog("#n>>> You gain %d EXP points", gain);
        }
        if (p.levelChanged) {
            caption = GetText(461);
            if (BellSample) PlaySample(BellSample, FALSE);
        }
    } else {
        const int loss = TruncatedGain(before - p.experience);
        if (loss != 0) ChatPrintf(0, GetFormat(462, "%d"), loss);
        if (p.levelChanged) caption = GetText(463);
    }
    // A NaN would spoil every later level calculation, so the earlier value is kept instead.
    SetRecordExperience(p.experience == p.experience ? p.experience : before);
    // The level is worked out from the experience just stored, so this line has to come after the
    // store to show the new level.
    if (caption) ChatPrintf(0, "%s %d.", caption, static_cast<int>(LevelFromExperience(RecordExperience())));
    RefreshCharacterSheet();
}

// Sends a queued fight event to its handler. True means that the number is known, even if the
// handler then drops the packet; false, as for 34, leaves it to the caller.
bool RunCombatEventHandler(int type, const BYTE* data, DWORD size) {
    switch (type) {
    case 30: NetMsg_FighterEscaped(data, size); return true;
    case 31: NetMsg_FightTurnPassed(data, size); return true;
    case 32: NetMsg_AttackDone(data, size); return true;
    case 33: NetMsg_FighterDropped(data, size); return true;
    case 35: NetMsg_FightEnd(data, size); return true;
    case 36: NetMsg_FightExperience(data, size); return true;
    case 37: NetMsg_FightHitpoints(data, size); return true;
    case 38: NetMsg_GotBounty(data, size); return true;
    case 39: NetMsg_FightMoney(data, size); return true;
    case 40: NetMsg_GotLoot(data, size); return true;
    case 41: NetMsg_FighterGotLoot(data, size); return true;
    default: return false;
    }
}

// Names the victim by player id, not by fight slot as the attack packets do.
void SendStealPlayer(DWORD playerId) {
    ClientDebugLog("Enviado STEALPLAYER");
    PacketWriter w;
    w.u32(playerId);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::STEALPLAYER, w.bytesOut());
}

void RemoveEntityFromCombat(ENTITY* entity) {
    if (!entity) return;
    ReleaseFighterSlotOfEntity(entity);
    // The hover pointer must not outlive the entity, so it is dropped when it refers to the same
    // one.
    if (Combat.HoverFighterEntity == entity) Combat.HoverFighterEntity = nullptr;
}

// The search stops before the local record, so the player's own entity gives false, as does one
// that is not in the fight.
bool IsFighterBelowHalfHealth(const ENTITY* entity) {
    if (!entity) return false;
    for (int i = 0; i < kLocalFighter; ++i) {
        const CombatPlayer& f = CombatPlayers[i];
        // The half is a whole number, and being equal to it is not below: with a maximum of 25 the
        // limit is 12, so 11 gives true and 12 false.
        if (f.used() && f.entity == entity) return f.entry.hitPoints < f.entry.maxHitPoints / 2;
    }
    return false;
}
