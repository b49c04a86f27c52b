#include "client/kernel/ScreenReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "client/frontend/InfoModelos.h"
#include "client/gameplay/GameCombat.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat/LevelUp.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameObjects.h"
#include "client/gameplay/Panels.h"
#include "client/toolkit/GameFonts.h"
#include "client/windows/HudPanels.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/windows/GameWinId.h"
#include "client/windows/ItemDescription.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ObjectRows.h"
#include "client/windows/ListWindows.h"
#include "client/world/Detect2D.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "platform/clock.h"

namespace {

// Time between two writes of the file.
constexpr DWORD kReportEveryMs = 100;

std::string ReportFile;
void (*FrameDoneBefore)() = nullptr;
unsigned FramesDone = 0;
DWORD LastWrite = 0;
// The hover text's and the object description's places in the frame that just ran.
HoverTextPlace HoverSeen = {};
ItemDescriptionPlace DescriptionSeen = {};

// The last click the room carried out, and the first frame after it in which
// the own figure stood elsewhere: frame numbers and tick counts at the frames'
// ends, and the frames between in which the figure neither moved nor turned.
struct ClickSeen {
    DWORD clicks = 0;
    unsigned frame = 0, movedFrame = 0, stillFrames = 0;
    DWORD time = 0, movedTime = 0;
    bool watching = false;
    float x = 0, z = 0, heading = 0;  // the own figure at the end of the frame before
};
ClickSeen LastClick;

// Follows the room's clicks and the own figure's first move after each.
void WatchClicks(DWORD now) {
    const ENTITY* self = ClientEntity;
    const float heading = self && self->model ? self->model->angles.y : 0.0f;
    if (InterfaceClicks != LastClick.clicks) {
        LastClick = {.clicks = InterfaceClicks, .frame = FramesDone, .time = now, .watching = self != nullptr,
                     .x = self ? self->position.x : 0.0f, .z = self ? self->position.z : 0.0f, .heading = heading};
        return;
    }
    if (!LastClick.watching || !self) return;
    if (std::hypot(self->position.x - LastClick.x, self->position.z - LastClick.z) > 1.0f) {
        LastClick.watching = false;
        LastClick.movedFrame = FramesDone;
        LastClick.movedTime = now;
        return;
    }
    // Headings are taken round the circle: a whole turn more is the same heading.
    const float turned = std::fabs(std::remainder(heading - LastClick.heading, 6.2831855f));
    if (turned < 1e-4f) ++LastClick.stillFrames;
    LastClick.heading = heading;
}

void Add(std::string& out, const char* format, auto... values) {
    char line[192];
    const int n = std::snprintf(line, sizeof line, format, values...);
    if (n > 0) out.append(line, static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1);
}

// A name or text as the last field of its record: one line, however it came.
void AddText(std::string& out, const char* text) {
    out += ' ';
    for (const char* c = text ? text : ""; *c; ++c) out += static_cast<unsigned char>(*c) < 32 ? ' ' : *c;
    out += '\n';
}

int Round(float v) { return std::isfinite(v) ? static_cast<int>(std::lround(v)) : 0; }

const char* KindWord(const PlayerCom* actor) {
    if (actor->entity == ClientEntity) return "self";
    switch (actor->kind) {
    case PLAYERCOM_PLAYER: return "player";
    case PLAYERCOM_MOB: return "npc";
    case PLAYERCOM_VENDOR: return "vendor";
    default: return "hotzone";
    }
}

DWORD NetId(const PlayerCom* actor) {
    if (actor->kind == PLAYERCOM_MOB && actor->mob) return actor->mob->serverId;
    if (actor->kind == PLAYERCOM_VENDOR && actor->vendor) return actor->vendor->vendorId;
    const NetPlayerRecord* record = FindNetPlayerRecordByEntity(actor->entity);
    return record ? record->id : 0;
}

void AddEntities(std::string& out) {
    for (PlayerCom* actor = PlayerComList; actor; actor = actor->next) {
        float box[4];
        if (!actor->entity || !EntityScreenBox(actor->entity, box)) continue;
        const ENTITY* e = actor->entity;
        Add(out, "entity %lu %s %d %d %d %d", static_cast<unsigned long>(NetId(actor)), KindWord(actor),
            Round(box[0]), Round(box[1]), Round(box[2]), Round(box[3]));
        AddText(out, GetPlayerComName(actor));
        Add(out, "motion %lu %d %.1f %.1f %.1f %.3f\n", static_cast<unsigned long>(NetId(actor)), static_cast<int>(e->Status),
            static_cast<double>(e->position.x), static_cast<double>(e->position.y), static_cast<double>(e->position.z),
            static_cast<double>(e->model ? e->model->angles.y : 0.0f));
        // Its name label, where DrawActorLabels puts it (the one under the hover text is not drawn).
        int x = 0, y = 0;
        if (e != HoverTextEntity && GetEntityLabelPlace(e, actor->label, &x, &y))
            Add(out, "label %lu %d %d %d %d\n", static_cast<unsigned long>(NetId(actor)), x, y, x + actor->label->width - 1,
                y + actor->label->height - 1);
    }
}

// The doors of the current zone on screen, with the name of the room each leads to.
void AddDoors(std::string& out) {
    const ZONE* zone = GetCurZone();
    for (int i = 0; zone && i < zone->doorCount && i < kZoneMaxDoors; ++i) {
        const ZoneDoor* door = zone->doors[i];
        float box[4];
        if (!door || !door->dummy || !DoorScreenBox(door, box)) continue;
        Add(out, "door %d %d %d %d %d", GetDoorCodeFromName(door->dummy->name), Round(box[0]), Round(box[1]),
            Round(box[2]), Round(box[3]));
        AddText(out, GetBoxNameWithDirection(door->dummy->name));
    }
}

// The boxes of the current camera that the pointer can find (active and named).
void AddBoxes(std::string& out) {
    const NetRoom* room = ActiveNetRoom;
    const ZONE* zone = GetCurZone();
    if (!room || !room->cameras || !zone || zone->currentCamera < 0 || zone->currentCamera >= room->cameraCount) return;
    const CameraBoxes& camera = room->cameras[zone->currentCamera];
    for (WORD i = 0; camera.boxes && i < camera.count; ++i) {
        const RoomBox& box = camera.boxes[i];
        if (!box.active || !box.name) continue;
        float x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        if (box.pointCount && box.points) {
            x0 = x1 = box.points[0].x, y0 = y1 = box.points[0].y;
            for (BYTE p = 1; p < box.pointCount; ++p) {
                x0 = std::min(x0, box.points[p].x), x1 = std::max(x1, box.points[p].x);
                y0 = std::min(y0, box.points[p].y), y1 = std::max(y1, box.points[p].y);
            }
        } else if (box.rectFlag) {
            x0 = static_cast<float>(box.rect.x), y0 = static_cast<float>(box.rect.y);
            x1 = x0 + static_cast<float>(box.rect.width) - 1, y1 = y0 + static_cast<float>(box.rect.height) - 1;
        } else {
            continue;
        }
        Add(out, "box %u %d %d %d %d", static_cast<unsigned>(i), Round(x0), Round(y0), Round(x1), Round(y1));
        AddText(out, box.name);
    }
}

// An owner-drawn line's text: the object and the amount of an entry of one of
// the item lists, found by the line's key among their entries (a key is never
// followed unless it is one of them); else "#" and the key.
std::string OwnerDrawnText(DWORD_PTR key) {
    const auto named = [](WORD id, DWORD count) {
        const ObjectInfoEntry* type = FindObjectTypeInList(id);
        char text[160];
        if (type && type->name)
            std::snprintf(text, sizeof text, "%s x%lu", type->name, static_cast<unsigned long>(count));
        else
            std::snprintf(text, sizeof text, "object %u x%lu", static_cast<unsigned>(id), static_cast<unsigned long>(count));
        return std::string(text);
    };
    for (InvItem* list : {InventoryItems, OtherItems, CatalogItems, LootItems})
        for (const InvItem* i = list; i; i = i->next)
            if (reinterpret_cast<DWORD_PTR>(i) == key) return named(i->id, i->count);
    for (const OfferEntry* o = OfferEntries; o; o = o->next)
        if (reinterpret_cast<DWORD_PTR>(o) == key) return named(o->id, o->count);
    // The money lines the windows own beside the lists.
    for (const InvItem* money : {InventoryPanelMoneyLine(), ListWindowsMoneyLine(), BankWindowMoneyLine(false),
                                 BankWindowMoneyLine(true)})
        if (money && reinterpret_cast<DWORD_PTR>(money) == key) return named(money->id, money->count);
    // The name lists' lines (the clan's members, the agenda, the players to invite).
    for (const NickRecord* list : {ClanMembers, AgendaList, ActivityPlayers})
        for (const NickRecord* r = list; r; r = r->next)
            if (reinterpret_cast<DWORD_PTR>(r) == key) return std::string(r->nick, strnlen(r->nick, sizeof r->nick));
    return "#" + std::to_string(key);
}

// A line of the room's player list: the nick of the player whose record it
// holds, found among the records of the session's players.
std::string PlayerLineText(DWORD_PTR key) {
    std::string text = "#" + std::to_string(key);
    DWORD* ids = GetPlayerIds(GameConnection);
    const DWORD count = ids ? GetPlayerCount(GameConnection) : 0;
    for (DWORD i = 0; i < count; ++i) {
        const NetPlayerRecord* r = GetNetPlayerRecord(ids[i]);
        if (r && reinterpret_cast<DWORD_PTR>(r) == key) text.assign(r->nick, strnlen(r->nick, sizeof r->nick));
    }
    std::free(ids);
    return text;
}

// The visible lines of a list box with their texts.
void AddRows(std::string& out, const WindowRec* win, const ListBox* lb) {
    const int lineHeight = lb->desc.lineHeight ? lb->desc.lineHeight : 1;
    int index = 0;
    const ListBoxItem* item = lb->items;
    for (; item && item != lb->firstVisible; item = item->next) ++index;
    for (int line = 0; item && line < lb->visibleLines; ++line, ++index) {
        const int y = lb->desc.y + line * lineHeight;
        if (y + lineHeight > lb->desc.y + lb->desc.height) break;
        Add(out, "row %lu %lu %d %d %d %d %d", static_cast<unsigned long>(win->desc.id),
            static_cast<unsigned long>(lb->desc.id), index, lb->desc.x, y, lb->desc.x + lb->desc.width - 1,
            y + lineHeight - 1);
        if (lb->desc.type == 2 && win->desc.id == kPlayerListWin) {
            AddText(out, PlayerLineText(item->data).c_str());
        } else if (lb->desc.type == 2) {
            AddText(out, OwnerDrawnText(item->data).c_str());
        } else {
            AddText(out, reinterpret_cast<const char*>(item->data));
        }
        item = item->next;
    }
}

void AddWindows(std::string& out) {
    for (int i = ZWinCount - 1; ZWinList && i >= 0; --i) {
        const WindowRec* win = ZWinList[i];
        if (!win || win->desc.hidden) continue;
        const WindowDesc& d = win->desc;
        if (d.y + d.height <= 0 || d.x + d.width <= 0 || d.x >= 640 || d.y >= 480) continue;  // slid out of sight
        Add(out, "window %lu %d %d %d %d\n", static_cast<unsigned long>(d.id), d.x, d.y, d.x + d.width - 1,
            d.y + d.height - 1);
        for (BYTE c = 0; win->controls && c < win->controlCount; ++c) {
            const WinControl& control = win->controls[c];
            if (control.hidden || !control.width || !control.height) continue;
            Add(out, "control %lu %u %d %d %d %d\n", static_cast<unsigned long>(d.id), static_cast<unsigned>(control.type),
                control.x, control.y, control.x + control.width - 1, control.y + control.height - 1);
        }
        for (const ListBox* lb = win->listBoxes; lb; lb = lb->next) AddRows(out, win, lb);
    }
}

// The worn objects in the slots (controls 20 to 28) of the open equipment panel.
void AddWornObjects(std::string& out) {
    const WindowRec* win = FindWin(kEquipmentPanel);
    if (!win || win->desc.hidden) return;
    for (BYTE c = 0; win->controls && c < win->controlCount; ++c) {
        const WinControl& control = win->controls[c];
        const WORD id = WornInSlotControl(control.type);
        const ObjectInfoEntry* type = id ? FindObjectTypeInList(id) : nullptr;
        if (!type) continue;
        Add(out, "worn %u %d %d %d %d", static_cast<unsigned>(control.type), control.x, control.y,
            control.x + control.width - 1, control.y + control.height - 1);
        AddText(out, type->name);
    }
}

// A button's left edge by its alignment over its width.
int ButtonLeft(const CheckButton& b) { return b.align == 1 ? b.x - b.width / 2 : b.align == 2 ? b.x - b.width : b.x; }

// One button after its record's words (its kind, name and numbers).
void AddButton(std::string& out, const std::string& record, const CheckButton& b, int dx, int dy) {
    if (!b.kind || b.width <= 0 || b.height <= 0) return;
    const int x = dx + ButtonLeft(b), y = dy + b.y;
    out += record;
    Add(out, " %u %u %d %d %d %d", static_cast<unsigned>(b.kind), static_cast<unsigned>(b.state), x, y,
        x + b.width - 1, y + b.height - 1);
    AddText(out, b.text.Text());
}

// The full-screen screens' shared buttons and labels, and the buttons of the
// slide-out panels on screen and settled.
void AddButtons(std::string& out) {
    const DWORD count = MenuButtonCount < kMenuButtonMax ? MenuButtonCount : kMenuButtonMax;
    for (DWORD i = 0; i < count; ++i) AddButton(out, "button " + std::to_string(i), MenuButtons[i], 0, 0);
    for (int n = 1; n < kHudPanelSlots; ++n) {
        const SlidePanel* p = SlidePanels[n];
        if (!p || !p->shown || !p->settled || !p->buttons) continue;
        for (int i = 0; i < p->buttonCount; ++i)
            AddButton(out, "panelbutton " + std::to_string(n) + " " + std::to_string(i), p->buttons[i], p->x, p->y);
    }
}

void AddCharacterSlots(std::string& out) {
    for (int s = 0; s < kChoiceSlots; ++s) {
        if (!CharacterSlots[s].bytes[0]) continue;
        Add(out, "slot %d %d %d %d %d", s, SlotPos[s][0] + 1, SlotPos[s][1] + 1, SlotPos[s][0] + 99, SlotPos[s][1] + 179);
        AddText(out, CharacterSlotName(s).c_str());
    }
}

// The fight as the local player sees it: the turn, the fighters standing in
// the arena with their screen boxes, and the options wheel's icons when it
// is open (each icon's box is that of its place on the wheel's hit mask).
void AddFight(std::string& out) {
    // Busy while a fighter's figure still plays queued commands: the fight reads no input then.
    bool busy = false;
    for (const CombatPlayer& f : CombatPlayers) {
        const PlayerCom* actor = f.entity ? GetPlayerCom(f.entity) : nullptr;
        busy = busy || (actor && actor->head);
    }
    Add(out, "fight %d %d %d %d %u %d %u\n", Combat.TurnFighter, Combat.ActionPoints, Combat.AttacksLeft,
        Combat.TurnCountdown, static_cast<unsigned>(Combat.FightOver), busy ? 1 : 0,
        static_cast<unsigned>(Combat.WaitingForResult));
    for (int i = 0; i < kFighterRecords; ++i) {
        const CombatPlayer& f = CombatPlayers[i];
        float box[4];
        if (!f.used() || !f.entity || !EntityScreenBox(f.entity, box)) continue;
        const FighterEntry& e = f.entry;
        Add(out, "fighter %d %u %u %u %d %d %d %d %d %d", i, static_cast<unsigned>(e.slot), static_cast<unsigned>(e.team),
            static_cast<unsigned>(e.state), static_cast<int>(e.hitPoints), static_cast<int>(e.maxHitPoints),
            Round(box[0]), Round(box[1]), Round(box[2]), Round(box[3]));
        AddText(out, f.nameLabel.text.Text());
    }
    const CombatInterfaceOptionsClass& w = CombatInterfaceOptions;
    if (!w.initialised || w.page < 1 || w.page > 4 || !w.mask || w.width <= 0 || w.height <= 0) return;
    Add(out, "wheel %d %d %d %d %d\n", w.page, w.left, w.top, w.left + w.width - 1, w.top + w.height - 1);
    int x0[7], y0[7], x1[7], y1[7];
    for (int k = 1; k <= 6; ++k) x0[k] = y0[k] = 1 << 20, x1[k] = y1[k] = -1;
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x) {
            const int k = w.mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w.width) + static_cast<std::size_t>(x)];
            if (k < 1 || k > 6) continue;
            x0[k] = std::min(x0[k], x), y0[k] = std::min(y0[k], y), x1[k] = std::max(x1[k], x), y1[k] = std::max(y1[k], y);
        }
    for (int k = 1; k <= 6; ++k) {
        if (x1[k] < 0) continue;
        const int mx = w.left + (x0[k] + x1[k]) / 2, my = w.top + (y0[k] + y1[k]) / 2;
        const OptionHit hit = w.HitTest(mx, my);
        if (!hit.page) continue;
        Add(out, "option %d %d %u %u %d %d %d %d\n", k, hit.page, static_cast<unsigned>(hit.id),
            static_cast<unsigned>(hit.used), w.left + x0[k], w.top + y0[k], w.left + x1[k], w.top + y1[k]);
    }
}

// ---- The mini-games ----

// The board: its state, where each square and the box area are under the
// pointer (the middle of the square map's pixels of that value) with the
// piece on the square and whether its model is shown, and the open box
// view's cells.
void AddBoard(std::string& out) {
    if (!ADRunning) return;
    Add(out, "board %u %u %d %d %d %d %d %lu %u %u\n", static_cast<unsigned>(MiniGameKind), static_cast<unsigned>(ADHost),
        static_cast<int>(OponenteAD), static_cast<int>(OponenteADJoin), CanActAD() ? 1 : 0, BoardPlay.HistorialPosAbs,
        BoardPlay.HistorialMax, static_cast<unsigned long>(TableroGirado), static_cast<unsigned>(BoardPlay.CajaAbierta),
        static_cast<unsigned>(BoardPlay.FichaMoviendose));
    const int w = CasillasMapWidth / 2, h = CasillasMapHeight / 2;
    long sx[256] = {}, sy[256] = {}, n[256] = {};
    for (int y = 0; CasillasMap && y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const BYTE v = CasillasMap[y * w + x];
            sx[v] += x, sy[v] += y, ++n[v];
        }
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const int v = i + 8 * j;
            const int piece = Casillas[i][j].piece;
            const COMPLEX* model = piece >= 0 && piece < kBoardPieces ? PieceModel[piece] : nullptr;
            if (n[v])
                Add(out, "square %d %d %ld %ld %d %d\n", i, j, 2 * sx[v] / n[v] + 1, 2 * sy[v] / n[v] + 1, piece,
                    model && (model->flags & COMPLEX_ACTIVE) ? 1 : 0);
        }
    if (n[kBoxAreaValue])
        Add(out, "boardbox %ld %ld\n", 2 * sx[kBoxAreaValue] / n[kBoxAreaValue] + 1, 2 * sy[kBoxAreaValue] / n[kBoxAreaValue] + 1);
    for (int p = 0; BoardPlay.CajaAbierta && p < kBoardPieces; ++p) {
        if (!PieceSlotUsedAD(p)) continue;
        const PieceBox& b = PieceBoxInfo[p];
        Add(out, "boxpiece %d %u %d %d %d %d\n", p, static_cast<unsigned>(b.inBox), b.left, b.top, b.right, b.bottom);
    }
}

// A model's screen outline as the card table's pointer test sees it, after
// the record's own fields: "<count> <x> <y> ...".
void AddOutline(std::string& out, COMPLEX* model) {
    float points[9][2];
    const int n = model && (model->flags & COMPLEX_ACTIVE) ? ModelScreenOutline(model, points) : 0;
    Add(out, " %d", n < 3 ? 0 : n);
    for (int i = 0; n >= 3 && i < n; ++i) Add(out, " %d %d", Round(points[i][0]), Round(points[i][1]));
    out += '\n';
}

// The card table: its state and seating, and the screen outline of every
// card in a hand, the deck and the pile, the stones and the coin stacks.
void AddCardTable(std::string& out) {
    if (!MusTable.MusTableRunning) return;
    Add(out, "table %d %u %d %d %d", MusTable.EstadoJuego, static_cast<unsigned>(MusGame.MusHost), MusGame.MusNumPlayer,
        MusGame.MusWaitingJoin, MusGame.MusPlayers);
    for (DWORD id : MusGame.MusPlayer) Add(out, " %d", static_cast<int>(id));
    out += '\n';
    for (int seat = 0; seat < 4; ++seat) {
        Jugador& j = MusSeats[seat];
        for (int slot = 0; slot < MusTable.MusHandSize && slot < 5; ++slot) {
            TableObject* card = j.hand[slot];
            if (!card) continue;
            Add(out, "card %d %d %d %lu %d", seat, slot, card->number, static_cast<unsigned long>(card->flags),
                card->IsMoving() ? 1 : 0);
            AddOutline(out, card->model);
        }
        for (CoinSet* set : {j.bet, j.money}) {
            if (!set) continue;
            for (int stack = 0; stack < (set->money ? 7 : 3); ++stack) {
                const int kind = set->money ? (stack < 2 ? 0 : stack < 4 ? 1 : 2) : stack;
                Add(out, "stack %d %s %d %d %d", seat, set->money ? "money" : "bet", stack, kind, set->counts[kind]);
                AddOutline(out, set->stacks[stack]);
                // Where the stack stands, shown or not: a coin dropped near it lands on it.
                float x = 0, y = 0;
                if (set->stacks[stack] && MusWorld.currentCamera) {
                    MusWorld.currentCamera->ProjectXY(set->stacks[stack]->position, &x, &y);
                    Add(out, "stackat %d %d\n", Round(x), Round(y));
                }
            }
        }
    }
    // The other players' names as the table draws them: "tablename <position> <box> <name>".
    for (int k = 1; k < 4; ++k) {
        char name[32];
        int x = 0, y = 0;
        if (!MusPlayerNamePlace(k, name, x, y)) continue;
        Add(out, "tablename %d %d %d %d %d %s\n", k, x, y, x + GetTextWidth(25, name) - 1,
            y + GetFontLineHeight(25) - 1, name);
    }
    Add(out, "deck %d", MusGame.MusHost ? MusDeck.count : MusTable.MusDeckCount);
    AddOutline(out, MusDeck.model);
    Add(out, "pile %d", MusGame.MusHost ? MusPile.count : MusTable.MusPileCount);
    AddOutline(out, MusPile.model);
    const CAMERA* camera = MusWorld.currentCamera;
    for (int p = 0; camera && game_status == MUS && p < 5; ++p) {
        float x = 0, y = 0;
        camera->ProjectXY(MusStonePlace[p], &x, &y);
        Add(out, "stoneplace %d %d %d\n", p, Round(x), Round(y));
    }
    for (int s = 0; game_status == MUS && s < kMusStones; ++s) {
        Add(out, "stone %d %d %d", s, MusStones[s].place, MusStones[s].IsMoving() ? 1 : 0);
        AddOutline(out, MusStones[s].model);
    }
}

void WriteReport() {
    const std::string text = ScreenReportText(FramesDone);
    const std::string temporary = ReportFile + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) == 0 && written) std::rename(temporary.c_str(), ReportFile.c_str());
}

void ReportFrameDone() {
    ++FramesDone;
    HoverSeen = HoverTextDrawn;
    HoverTextDrawn.drawn = 0;
    DescriptionSeen = ItemDescriptionDrawn;
    ItemDescriptionDrawn.drawn = 0;
    const DWORD now = GetTickCount();
    WatchClicks(now);
    if (now - LastWrite >= kReportEveryMs) {
        LastWrite = now;
        WriteReport();
    }
    if (FrameDoneBefore) FrameDoneBefore();
}

}  // namespace

std::string ScreenReportText(unsigned frame) {
    std::string out;
    Add(out, "frame %u\ntime %lu\nstate %d\npointer %d %d\n", frame, static_cast<unsigned long>(GetTickCount()),
        static_cast<int>(game_status), MouseState.X, MouseState.Y);
    if (BusyCursor) out += "busy\n";
    if (InputLine.active)
        Add(out, "input %d %d %d %d %u\n", InputLine.fieldX, InputLine.fieldY, InputLine.fieldX + InputLine.fieldWidth - 1,
            InputLine.fieldY + kInputFieldClickHeight - 1, static_cast<unsigned>(strnlen(InputLine.text, sizeof InputLine.text)));
    if (game_status == INFO_MODELOS) AddCharacterSlots(out);
    if (RoomRunning && (game_status == BRENMOOR || game_status == AUX_LOOP)) {
        if (const ZONE* zone = GetCurZone()) Add(out, "camera %d\n", zone->currentCamera);
        Add(out, "action %d %d\n", InterfaceAction, ActionOption);
        if (LastClick.clicks) {
            Add(out, "click %lu %u %lu\n", static_cast<unsigned long>(LastClick.clicks), LastClick.frame,
                static_cast<unsigned long>(LastClick.time));
            if (LastClick.movedFrame)
                Add(out, "moved %u %lu %u\n", LastClick.movedFrame, static_cast<unsigned long>(LastClick.movedTime),
                    LastClick.stillFrames);
        }
        // The HUD's panels hold the pointer: the panel and its button under it.
        if (InterfaceMode == 2 && CurrentPanel && CurrentPanel->settled)
            Add(out, "panel %d %d\n", CurrentPanelNumber, static_cast<int>(CurrentPanel->current));
        AddEntities(out);
        AddDoors(out);
        AddBoxes(out);
    }
    if (game_status == COMBATE) AddFight(out);
    // The label of a table's or a fight's figures under the pointer (its size).
    if (HotZoneLabel) Add(out, "hotzonelabel %d %d\n", HotZoneLabel->width, HotZoneLabel->height);
    if (HoverSeen.drawn) {
        Add(out, "hover %d %d %d %d", HoverSeen.x, HoverSeen.y, HoverSeen.x + HoverSeen.w - 1, HoverSeen.y + HoverSeen.h - 1);
        AddText(out, HoverTextStore);
    }
    if (DescriptionSeen.drawn)
        Add(out, "described %u %d %d %d %d\n", static_cast<unsigned>(DescriptionSeen.objectId), DescriptionSeen.x,
            DescriptionSeen.y, DescriptionSeen.x + DescriptionSeen.w - 1, DescriptionSeen.y + DescriptionSeen.h - 1);
    if (game_status == AUX_LOOP) Add(out, "aux %lu\n", static_cast<unsigned long>(AuxWindowType));
    if (game_status == AUX_LOOP && AuxWindowType == AUXWIN_LEVELUP)
        Add(out, "levelup %d %lu\n", StatPointsLeft, static_cast<unsigned long>(SkillPointsLeft));
    AddButtons(out);
    AddWindows(out);
    AddWornObjects(out);
    if (game_status == AJEDREZ || game_status == DAMAS) AddBoard(out);
    if (game_status == MUS || game_status == POKER) AddCardTable(out);
    return out;
}

void InstallScreenReport() {
    const char* file = std::getenv("BRENMOOR_SCREEN_REPORT");
    if (!file || !*file || FrameDoneFunc == ReportFrameDone) return;
    ReportFile = file;
    FrameDoneBefore = FrameDoneFunc;
    FrameDoneFunc = ReportFrameDone;
}
