// The hot-zone window (40): its list of the actors taking part in a shared
// activity, the team choice of a fight, the counter and capacity line, and
// the join button.

#include "client/windows/HotZoneWin.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Orvane/Ident.h"
#include "Orvane/Video.h"
#include "client/windows/WindowsHooks.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/world/entity.h"
#include "client/world/zone.h"

// Opening builds the frame, three controls and an owner-drawn list box, then fills the list from
// the room's actors whose activity id equals the zone's. All state sits in this one global: the
// window record's userData points at it, and the list items hold raw addresses into its lines
// array, so the list box must be cleared before that array is replaced. Clicks store a team here,
// and the drawing of each frame reads it back to decide whether the join button shows. Lines name
// their actor by an entity pointer that is looked up again in PlayerComList before each use,
// because the actor may have left meanwhile.
HotZoneWinData HotZoneWindow;

namespace {

constexpr const char* kFolder = "data\\ventanas\\menu\\";
constexpr const char* kBackground = "VENTANA_hotzone.pcx";
// The height holds exactly four lines: 4 * 51 = 204.
constexpr int kListX = 10, kListY = 57, kListWidth = 255, kListHeight = 204, kLineHeight = 51;
constexpr int kJoinButton = 15, kCloseButton = 0, kJoinButtonY = 280;
// Text starts at 65, clear of the figure, which takes a square of one line height from x + 1 (1 +
// 51 = 52).
constexpr int kTextX = 65, kMobWrapWidth = 166;

struct TeamColour {
    BYTE r, g, b;
};
// Only teams 0 and 1 have a colour, though a fight can list four teams; check the range before
// indexing.
constexpr TeamColour kTeamColours[2] = {{152, 0, 0}, {0, 0, 152}};

HotZoneWinData* DataOf(WindowRec* window) {
    return window ? static_cast<HotZoneWinData*>(window->desc.userData) : nullptr;
}

const HotZoneEntry* EntryOf(const ListBoxItem* item) {
    // The item's data word is the address of an element of HotZoneWindow.lines, good only until
    // ComposeHotZoneList builds the next array.
    return item ? reinterpret_cast<const HotZoneEntry*>(item->data) : nullptr;
}

// The actor of a line while it is still in the room (the entity is only compared).
PlayerCom* ActorOf(const HotZoneEntry* entry) {
    if (!entry || !entry->entity) return nullptr;
    // Searching by address means an entity that has gone since the list was composed is not read;
    // the caller gets null and skips the line.
    for (PlayerCom* a = PlayerComList; a; a = a->next)
        if (a->entity == entry->entity) return a;
    return nullptr;
}

// The hot-zone id and team of an actor taking part in activities (false for other actors).
bool ZoneFieldsOf(const PlayerCom* a, WORD& id, BYTE& team) {
    // Players and mobs keep the same two values in separate records. On false, id and team are
    // left as they were, so callers set them beforehand and test the result first.
    if (a->player) {
        id = a->player->actionId;
        team = a->player->statusByte;
        return true;
    }
    if (a->mob) {
        id = a->mob->actionId;
        team = a->mob->statusByte;
        return true;
    }
    return false;
}

void PrintIn(int font, BLOCK* surface, int x, int y, WORD colour, const char* text) {
    SetFontColour(font, text, colour);
    PrintFontText(font, surface, x, y, text, 1, 1);
}

void PrintCentred(int font, int x, int width, int y, const char* text) {
    UseFontOwnColours(font, text);
    // Half the space left over goes before the text: width 280 and a text of 100 give x + 90.
    PrintFontText(font, BackBlock, x + (width - GetTextWidth(font, text)) / 2, y, text, 1, 1);
}

// Places and the text that says a zone is full, by its kind; 0 places: no limit.
int CapacityOf(int kind, int* text) {
    switch (kind) {
    case 2: case 4: *text = 105; return 2;
    case 6: case 8: *text = 105; return 4;
    case 12: case 14: case 18: *text = 106; return 2;
    case 16: *text = 107; return 17;
    default: *text = 0; return 0;
    }
}

WinControl* ControlOf(WindowRec* window, int id) {
    // The match is on the control's type, not its index, and the pointer leads into the window's
    // own table, so a change of hidden through it takes effect there.
    for (int i = 0; window && i < window->controlCount; ++i)
        if (window->controls[i].type == id) return &window->controls[i];
    return nullptr;
}

BYTE DrawLineText(const GameWinEventArgs& e) {
    DrawHotZoneEntryText(e.listBox, e.item);
    return 1;
}

BYTE DrawLineFigure(const GameWinEventArgs& e) {
    DrawHotZoneEntryFigure(e.listBox, e.item, e.x, e.y);
    return 1;
}

BYTE ClickLine(const GameWinEventArgs& e) {
    SelectHotZoneTeam(e.listBox, e.item);
    return 0;
}

// Event 5 builds the line's text image, 13 draws its figure straight to the screen and so needs x
// and y, and 7 is the click that picks a team.
constexpr GameWinRow kRows[] = {
    {kWinListItem, 5, kHotZoneWin, kAnyControl, DrawLineText},
    {kWinListItem, 13, kHotZoneWin, kAnyControl, DrawLineFigure},
    {kWinListItem, 7, kHotZoneWin, kAnyControl, ClickLine},
};

}  // namespace

std::span<const GameWinRow> HotZoneWinRows() { return kRows; }

ActionZone* HotZoneWindowZone() {
    WindowRec* window = FindWin(kHotZoneWin);
    const HotZoneWinData* data = DataOf(window);
    return data ? data->zone : nullptr;
}

void OpenHotZoneWin(ActionZone* zone) {
    // There is one HotZoneWindow for all, so a second opening would overwrite the data the open
    // window is using.
    if (FindWin(kHotZoneWin)) return;
    // The folder stays on the search path only while the images load; both ways out below remove
    // it again.
    SearchPath.Add(kFolder);
    BLOCK* background = LoadBlock(kBackground, BF_SYSTEMMEMORY);
    if (!background) {
        SearchPath.Remove(kFolder);
        AbortGame(GetText(6), GetFormat(14, "%s"), kBackground);
        return;
    }
    background->SetColorKey(0xff00ff);
    const char* title = GetText(104);
    // The title is printed once into the background itself, so the drawing of each frame need not
    // repeat it.
    UseFontOwnColours(20, title);
    PrintFontText(20, background, 13, 4, title, 1, 1);
    const int w = background->width, h = background->height;
    // Lines left from an earlier opening are freed before the struct is reset, since the reset
    // overwrites the only pointer to them. The reset also puts the team back to -1.
    FreeHotZoneLines(nullptr);
    HotZoneWindow = HotZoneWinData{};
    HotZoneWindow.zone = zone;
    WindowDesc* desc = NewWindowDesc(kHotZoneWin, (640 - w) / 2, (480 - h) / 2, w, h, MakeWinCallback(GameWinEvent));
    desc->background = background;
    desc->ownsBackground = 1;
    desc->layer = 3;
    desc->userData = &HotZoneWindow;
    WinControlTable* controls = NewWinControlTable(3);
    WinControl* c = controls->controls;
    c[0].type = 3;
    c[0].width = static_cast<WORD>(w);
    c[0].height = 23;
    c[1].type = kCloseButton;
    c[1].x = 263;
    c[1].y = 4;
    SetControlImage(&c[1], ControlImageTable[0][0]);
    c[2].type = kJoinButton;
    // The image comes before the position because centring uses the control's width.
    SetControlImage(&c[2], ControlImageTable[kJoinButton][0]);
    c[2].x = (w - c[2].width) / 2;
    c[2].y = kJoinButtonY;
    // Hidden until DrawHotZoneWin finds that joining is possible.
    c[2].hidden = 1;
    WindowRec* win = CreateWin(desc, controls);
    if (win) {
        auto* list = new ListBoxDesc{};
        list->kind = 1;
        list->type = 2;
        list->font = 1;
        list->x = kListX;
        list->y = kListY;
        list->width = kListWidth;
        list->height = kListHeight;
        list->lineHeight = kLineHeight;
        if (ListBox* lb = CreateListBox(win, list)) ComposeHotZoneList(lb, zone);
    }
    SearchPath.Remove(kFolder);
    if (WindowsGame.freeHotZoneLabel) WindowsGame.freeHotZoneLabel();
}

void ComposeHotZoneList(ListBox* listBox, ActionZone* zone) {
    if (!listBox) return;
    // The items go first: they point into the array deleted on the next line.
    ListBoxClear(listBox, 0);
    delete[] HotZoneWindow.lines;
    HotZoneWindow.lines = nullptr;
    HotZoneWindow.count = 0;
    if (!zone) return RenderListBox(listBox, 1);
    // The server's count sizes the array: bounded by the actors a room holds
    // and by the one-byte entry count.
    const int involved = std::min<int>(zone->involved, std::min<int>(kMaxPlayerComs, 255 - 2));
    int count = involved;
    std::vector<HotZoneEntry> found;
    if (zone->kind != HOST_FIGHT) {
        ClientDebugLog("   Composing HotZoneList, %d involved", static_cast<int>(zone->involved));
        // Outside fights the actors keep the order of PlayerComList, and the search ends once the
        // involved count is reached. Actors without an entity are passed over, as a null entity
        // marks a join or blank line.
        for (PlayerCom* a = PlayerComList; a && static_cast<int>(found.size()) < count; a = a->next) {
            WORD id = 0;
            BYTE team = 0;
            if (ZoneFieldsOf(a, id, team) && a->entity && id == zone->actionId) found.push_back({a->entity, 0});
        }
    } else {
        // Sorting into teams first lets the list show each team's members together, whatever their
        // order in the room. Teams of 4 and above are dropped.
        std::vector<ENTITY*> teams[kHotZoneTeams];
        for (PlayerCom* a = PlayerComList; a; a = a->next) {
            WORD id = 0;
            BYTE team = 0;
            if (!ZoneFieldsOf(a, id, team) || !a->entity || id != zone->actionId || team >= kHotZoneTeams) continue;
            if (teams[team].size() < kHotZoneTeamMembers) teams[team].push_back(a->entity);
        }
        const int empty = (teams[0].empty() ? 1 : 0) + (teams[1].empty() ? 1 : 0);
        // With 3 involved, all in team 0, team 1 is empty: count is 3 + 1 = 4, three actors and
        // one join line of code 101.
        count = involved + empty;
        ClientDebugLog("   Composing FIGHT_HotZoneList, %d involved (total teams=%d)", static_cast<int>(zone->involved),
                       count);
        for (int t = 0; t < kHotZoneTeams; ++t)
            for (ENTITY* e : teams[t])
                if (static_cast<int>(found.size()) < involved) found.push_back({e, static_cast<BYTE>(t)});
        for (int t = 0; t < 2; ++t)
            if (teams[t].empty()) found.push_back({nullptr, static_cast<BYTE>(kJoinLineCode + t)});
    }
    // The array must hold all that was found, or the copy below would run past it. When fewer
    // actors are found than the zone counts, say 3 of 5, the last two entries stay null with code
    // 0 and are drawn blank.
    count = std::max<int>(count, static_cast<int>(found.size()));
    if (count > 0) {
        HotZoneWindow.lines = new HotZoneEntry[count]{};
        std::copy(found.begin(), found.end(), HotZoneWindow.lines);
    }
    HotZoneWindow.count = static_cast<BYTE>(count);
    // Addresses are handed out only now that the array has its final size and place.
    for (int i = 0; i < count; ++i) ListBoxAddItem(listBox, reinterpret_cast<DWORD_PTR>(&HotZoneWindow.lines[i]), 0);
    RenderListBox(listBox, 1);
}

void RefreshHotZoneWin(ActionZone* zone) {
    WindowRec* window = FindWin(kHotZoneWin);
    HotZoneWinData* data = DataOf(window);
    // Updates for a zone other than the one shown leave the list and its selection alone.
    if (!data || data->zone != zone) return;
    ComposeHotZoneList(window->listBoxes, zone);
}

void SelectHotZoneTeam(ListBox* listBox, ListBoxItem* item) {
    HotZoneWinData* data = listBox ? DataOf(listBox->window) : nullptr;
    const HotZoneEntry* entry = EntryOf(item);
    if (!data || !data->zone || data->zone->kind != HOST_FIGHT || !entry) return;
    // A click on a fighter picks that fighter's team, provided the actor is still in the room; a
    // click on a join line picks 0 or 1 from code 100 or 101. Blank entries change nothing.
    if (entry->entity) {
        const PlayerCom* a = ActorOf(entry);
        if (!a || (a->kind == PLAYERCOM_PLAYER && !a->player)) return;
        data->team = entry->code;
    } else if (entry->code >= kJoinLineCode) {
        const int team = entry->code - kJoinLineCode;
        if (team > 1) return;
        data->team = team;
    } else {
        return;
    }
    // Teams 2 and 3 can be selected through one of their members, but the bar then keeps its
    // former colour.
    if (data->team == 0 || data->team == 1) {
        data->red = kTeamColours[data->team].r;
        data->green = kTeamColours[data->team].g;
        data->blue = kTeamColours[data->team].b;
    }
}

void DrawHotZoneWin(WindowRec* window) {
    HotZoneWinData* data = DataOf(window);
    if (!window) return;
    const WindowDesc& d = window->desc;
    DrawFrame(d.x, d.y, d.width, d.height, 0, 0, 0, 0x50, 3);
    WinControl* join = ControlOf(window, kJoinButton);
    // Hidden at the start of each frame, so that every early return below leaves it hidden; only
    // the last line shows it.
    if (join) join->hidden = 1;
    const ActionZone* zone = data ? data->zone : nullptr;
    if (!zone) return;
    const char* activity = GetJoinIconText(zone->kind);
    UseFontOwnColours(15, activity ? activity : "");
    PrintFontText(15, BackBlock, d.x + 75, d.y + 24, activity ? activity : "", 1, 1);
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(zone->involved));
    UseFontOwnColours(23, number);
    PrintFontText(23, BackBlock, d.x + 32, d.y + 24, number, 1, 1);
    int text = 0;
    const int capacity = CapacityOf(zone->kind, &text);
    const bool fight = zone->kind == HOST_FIGHT;
    // A full zone shows its text in place of the button: kind 6 has 4 places, so the fourth
    // participant brings up text 105.
    if (capacity && zone->involved >= capacity) return PrintCentred(15, d.x, d.width, d.y + 279, GetText(text));
    if (fight && data->team < 0) return PrintCentred(15, d.x, d.width, d.y + 279, GetText(108));
    if (fight) {
        DrawFrame(d.x + 4, d.y + 277, 276, 28, data->red, data->green, data->blue, 0x80, 2);
        // The main colour of the bar pulses by 3 a frame: from 152 it falls to 65, the next frame
        // jumps to 170, and it falls to 65 again. The bytes in HotZoneWindow are thus animation
        // state, and a new click restarts them from kTeamColours.
        BYTE& pulse = data->team == 0 ? data->red : data->blue;
        if (data->team == 0 || data->team == 1) pulse = pulse < 65 + 3 ? 170 : static_cast<BYTE>(pulse - 3);
    }
    if (join) join->hidden = 0;
}

void DrawHotZoneEntryText(ListBox* listBox, ListBoxItem* item) {
    if (!listBox || !item) return;
    ListBoxInvalidateItem(item);
    // Each call makes a fresh surface filled with magenta, the colour the window background is
    // also keyed on. Blank lines and actors who have left keep it without text.
    item->image = NewFilledBlock(listBox->desc.width, listBox->desc.lineHeight, Rgb16(255, 0, 255), true);
    BLOCK* surface = item->image;
    const HotZoneEntry* entry = EntryOf(item);
    if (!surface || !entry) return;
    if (!entry->entity) {
        if (entry->code == kJoinLineCode || entry->code == kJoinLineCode + 1) {
            const char* join = GetText(entry->code == kJoinLineCode ? 508 : 509);
            UseFontOwnColours(15, join);
            PrintFontText(15, surface, kTextX, 16, join, 1, 1);
        }
        return;
    }
    const PlayerCom* a = ActorOf(entry);
    if (!a) return;
    if (a->player) {
        const char* nick = a->player->nick ? a->player->nick : "";
        int nickY = 20;
        // A member of the player's clan gets two rows, the nick moved up from 20 to 13 to make
        // room for the clan name at 25.
        if (ClanName[0] && FindNickInList(ClanMembers, nick)) {
            char clan[sizeof ClanName];
            std::snprintf(clan, sizeof clan, "%s", ClanName);
            PrintIn(25, surface, kTextX, 25, Rgb16(0, 148, 252), clan);
            nickY = 13;
        }
        PrintIn(25, surface, kTextX, nickY, NetGame.nameColour ? NetGame.nameColour(nick) : 0, nick);
    } else if (a->mob) {
        const char* capital = CapitalizeFirstLetter(GetPlayerComName(a));
        // The wrapped rows land in the shared WrappedLines, so they are printed before anything
        // else wraps text. Rows are 13 apart: 20, 33, 46.
        const int lines = WrapTextLines(25, kMobWrapWidth, capital ? capital : "");
        for (int i = 0; i < lines && i < kWrappedLineCount; ++i)
            PrintIn(25, surface, kTextX, 20 + 13 * i, Rgb16(180, 180, 196), WrappedLines[i]);
    }
}

void DrawHotZoneEntry(ListBox* listBox, ListBoxItem* item, int x, int y) {
    DrawHotZoneEntryText(listBox, item);
    DrawHotZoneEntryFigure(listBox, item, x, y);
}

void DrawHotZoneEntryFigure(ListBox* listBox, ListBoxItem* item, int x, int y) {
    HotZoneWinData* data = listBox ? DataOf(listBox->window) : nullptr;
    const HotZoneEntry* entry = EntryOf(item);
    if (!data || !data->zone || !entry) return;
    const bool fight = data->zone->kind == HOST_FIGHT;
    const int lineHeight = listBox->desc.lineHeight;
    const int scrollWidth = listBox->up.width;
    auto teamBar = [&](int team) {
        // Fighters of teams 2 and 3 are drawn without a bar.
        if (team < 0 || team > 1) return;
        const TeamColour& c = kTeamColours[team];
        DrawFrame(x, y + 4, listBox->desc.width - scrollWidth - 5, lineHeight - 4, c.r, c.g, c.b, 128, 2);
    };
    if (entry->entity) {
        PlayerCom* a = ActorOf(entry);
        // This test has to precede the read of a->entity->model.
        if (!a) return;
        if (fight) teamBar(entry->code);
        DrawObject3DInRect(a->entity->model, x + 1, y, lineHeight, lineHeight, 255, 255, 255);
    } else if (entry->code >= kJoinLineCode) {
        teamBar(entry->code - kJoinLineCode);
        if (HeadShadowImage && BackBlock) HeadShadowImage->Draw(x, y + 4, BackBlock, 1);
    }
}

// The parameter is unused, which lets OpenHotZoneWin pass null. Clearing the pointers makes a
// repeated call harmless.
void FreeHotZoneLines(WindowRec*) {
    delete[] HotZoneWindow.lines;
    HotZoneWindow.lines = nullptr;
    HotZoneWindow.count = 0;
    HotZoneWindow.zone = nullptr;
}

void JoinChosenHotZone(WindowRec* window) {
    const HotZoneWinData* data = DataOf(window);
    const ActionZone* zone = data ? data->zone : nullptr;
    // The player walks to the zone's first actor, so a zone without one, or whose first actor has
    // no entity, only leaves a log line.
    if (!zone || !zone->first || !zone->first->entity) return ClientDebugLog("   #dERROR #aTried to join an invalid HotZone");
    ClientGoExecuteAction(ACTION_JOIN_HOST, zone->first->entity, GetPlayerComName(zone->first), 3, nullptr);
}
