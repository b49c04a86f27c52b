// What the clan windows share: Clanes.INI read bounded, the logos, the rules
// with their masks, the alignment icons, the list windows 35 to 38 and their
// rows in the shared handler.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/Video.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/ClanWindows.h"
#include "client/gameplay/ClanWindows/internal.h"
#include "client/windows/GameSound.h"
#include "client/net/GameComs.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/MenuScreen.h"
#include "client/windows/GameActions.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/services/Program.h"
#include "client/net/GameNetwork.h"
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
#include "client/windows/ListWindows.h"
#include "platform/rand.h"

// Holds the state and drawing that the clan windows have in common. Logos and the number of rules
// come from Clanes.INI, rule states from two bit masks, and rows from linked lists that the
// network may change while a window is open. Each list window is created hidden and filled with
// rows whose data is a rule index or a record address; the table kClanRows sends their draw, click
// and destroy events to the functions here. A destroyed window clears its list box pointer, and
// SyncClanMemberLists rebuilds member rows that no longer match. Code that frees a list or an
// image must keep to this.
std::vector<std::string> ClanLogoNames;
// Runs parallel to ClanLogoNames; a null entry is a logo not loaded. It stays empty when only the
// names were read.
std::vector<BLOCK*> ClanLogoImages;
int ClanCurrentLogo = -1;
std::vector<ClanRule> ClanRuleList;
// Rules in state 2 and in state 0. AdvanceClanRule checks both against a limit, so any other
// change of states must be followed by CountClanRules.
int ClanRulesOnCount = 0, ClanRulesOffCount = 0;
// Indexed directly by a rule's state or a clan's flag, so the order of kIconFiles fixes what 0, 1
// and 2 look like.
BLOCK* ClanAlignmentIcons[3] = {};
int ClanWindowFee = 100;
BLOCK* ClanLogoImage = nullptr;
DWORD ClanWindowActor = 0;
// These pointers are borrowed from the windows: ForgetList sets them to null when the window goes,
// and users test for null.
ListBox* ClanRulesListBox = nullptr;
ListBox* ClanListListBox = nullptr;
ListBox* ClanMembersListBox = nullptr;
ListBox* ClanInviteListBox = nullptr;

namespace {

constexpr char kLogoFolder[] = "data\\Ventanas\\Clanes\\Logotipos\\";
constexpr const char* kIconFiles[3] = {"data\\Ventanas\\Clanes\\mal.pcx", "data\\Ventanas\\Clanes\\Neutro.pcx",
                                       "data\\Ventanas\\Clanes\\bien.pcx"};
// Rule i has the text 1054 + i, so rule 3 reads text 1057.
constexpr int kRuleTextBase = 1054;
constexpr int kListFont = 15;

// Magenta becomes the transparent colour. A file that can't be loaded gives null, which the
// drawing code skips.
BLOCK* LoadKeyed(const char* file) {
    BLOCK* b = LoadBlock(file, 16);
    if (b) b->SetColorKey(0xFF00FF);
    return b;
}

// The rules list's or clan list's line: magenta ground, the text, the state's icon.
void DrawMarkedRow(ListBox* listBox, ListBoxItem* item, const char* text, int mark) {
    if (!listBox || !item) return;
    // Done before the image pointer is replaced, as afterwards it would act on the new image.
    ListBoxInvalidateItem(item);
    const int width = listBox->desc.width;
    item->image = NewFilledBlock(width, listBox->desc.lineHeight, Rgb16(255, 0, 255), true);
    if (!item->image) return;
    UseFontOwnColours(listBox->desc.font, text ? text : "");
    PrintFontTextShadow(listBox->desc.font, item->image, 4, -1, text ? text : "", 1, 1);
    // A mark outside 0 to 2 leaves the row without an icon instead of reading past the array.
    BLOCK* icon = mark >= 0 && mark < 3 ? ClanAlignmentIcons[mark] : nullptr;
    // The icon sits 38 pixels from the right edge: at 223 in a row 261 wide.
    if (icon && icon->surface && item->image->surface)
        BlitClipped(icon->surface, item->image->surface, 0, 0, icon->width, icon->height, width - 38, 2, 1);
}

// A hidden list window of the clan screens: one list box filling it.
ListBox* ListWindow(DWORD id, int x, int y, int w, int h, int font) {
    return HiddenListWin(id, x, y, w, h, 2, static_cast<BYTE>(font), static_cast<WORD>(GetFontLineHeight(font) + 2),
                         static_cast<WORD>(h));
}

// The row holds an index, not an address. A null item becomes the largest possible index, so the
// one size test refuses it together with rows left from a longer list.
ClanRule* RuleOf(const ListBoxItem* item) {
    const DWORD_PTR i = item ? item->data : ~DWORD_PTR{0};
    return i < ClanRuleList.size() ? &ClanRuleList[i] : nullptr;
}

// The row's address is used unchecked, unlike in InList, so a clan record must outlive its row.
ClanRecord* ClanOf(const ListBoxItem* item) { return item ? reinterpret_cast<ClanRecord*>(item->data) : nullptr; }
// A line's record while it is still in its list (the network replaces the
// lists under the windows; a line left behind draws nothing until the frame
// makes the list again).
NickRecord* InList(NickRecord* head, const ListBoxItem* item) {
    if (!item) return nullptr;
    // The row's address is compared but not followed, so a record already freed is not read.
    for (NickRecord* r = head; r; r = r->next)
        if (reinterpret_cast<DWORD_PTR>(r) == item->data) return r;
    return nullptr;
}

// The list box shows exactly the records of the list, in order.
bool ShowsList(const ListBox* listBox, NickRecord* head) {
    const ListBoxItem* item = listBox->items;
    for (const NickRecord* r = head; r; r = r->next, item = item->next)
        if (!item || item->data != reinterpret_cast<DWORD_PTR>(r)) return false;
    // Rows left over mean that the list has become shorter, which also counts as a difference.
    return item == nullptr;
}

void Resync(ListBox* listBox, NickRecord* head) {
    // Called every frame, so it rebuilds only on a difference in records or their order. A changed
    // status or OK mark keeps the same addresses and is not noticed here.
    if (!listBox || ShowsList(listBox, head)) return;
    ListBoxClear(listBox, 0);
    for (NickRecord* r = head; r; r = r->next) ListBoxAddItem(listBox, reinterpret_cast<DWORD_PTR>(r), 0);
    RenderListBox(listBox, 1);
}

// Rows of the member and player lists: the nick, bright while playing, the
// selected member on a dark band; the invitation's players with an OK mark.
void DrawNickRow(ListBox* listBox, ListBoxItem* item, const NickRecord* r, bool selected, bool marked) {
    if (!listBox || !item || !r) return;
    ListBoxInvalidateItem(item);
    item->image = NewFilledBlock(listBox->desc.width, listBox->desc.lineHeight, Rgb16(255, 0, 255), true);
    if (!item->image) return;
    // The band is painted before the nick, which would otherwise be covered.
    if (selected) FillRect(item->image->surface, 0, 0, listBox->desc.width, listBox->desc.lineHeight, Rgb16(96, 48, 16));
    const int font = listBox->desc.font;
    SetFontColour(font, r->nick, r->status ? Rgb16(240, 230, 200) : Rgb16(150, 150, 150));
    PrintFontTextShadow(font, item->image, 4, 1, r->nick, 1, 1);
    if (marked && ClanAlignmentIcons[2] && ClanAlignmentIcons[2]->surface)
        BlitClipped(ClanAlignmentIcons[2]->surface, item->image->surface, 0, 0, ClanAlignmentIcons[2]->width,
                    ClanAlignmentIcons[2]->height, listBox->desc.width - 24, 1, 1);
}

BYTE RuleRowEvent(const GameWinEventArgs& e) {
    DrawClanRuleRow(e.listBox, e.item);
    return 1;
}
BYTE RuleClickEvent(const GameWinEventArgs& e) {
    OnClanRuleClick(e.listBox, e.item);
    return 1;
}
BYTE ClanRowEvent(const GameWinEventArgs& e) {
    DrawClanListRow(e.listBox, e.item);
    return 1;
}
BYTE ClanClickEvent(const GameWinEventArgs& e) {
    OnClanListClick(e.listBox, e.item);
    return 1;
}
BYTE MemberRowEvent(const GameWinEventArgs& e) {
    const NickRecord* r = InList(ClanMembers, e.item);
    // The first test matters when no member is selected: a stale row and the selection would both
    // be null and compare equal.
    DrawNickRow(e.listBox, e.item, r, r && r == SelectedClanMember(), false);
    return 1;
}
BYTE MemberClickEvent(const GameWinEventArgs& e);
BYTE PlayerRowEvent(const GameWinEventArgs& e) {
    const NickRecord* r = InList(ActivityPlayers, e.item);
    // In the invitation chat the slot byte serves as the OK mark; in the clan's member list it is
    // part of a member's key.
    DrawNickRow(e.listBox, e.item, r, false, r && r->slot);
    return 1;
}
// The lists' ground: opaque, so that nothing of the room shows through.
BYTE FillList(const GameWinEventArgs& e) {
    const WindowDesc& d = e.window->desc;
    if (BackBlock && BackBlock->surface) FillRect(BackBlock->surface, d.x, d.y, d.width, d.height, Rgb16(26, 18, 12));
    return 1;
}
// Without this, the frame code would go on using a list box that went with its window.
BYTE ForgetList(const GameWinEventArgs& e) {
    switch (e.WindowId()) {
    case kClanFirstListWin: ClanRulesListBox = nullptr; break;
    case kClanFirstListWin + 1: ClanListListBox = nullptr; break;
    case kClanMembersWin: ClanMembersListBox = nullptr; break;
    case kClanSideWin: ClanInviteListBox = nullptr; break;
    default: break;
    }
    return 0;
}

BYTE MemberClickEvent(const GameWinEventArgs& e) {
    NickRecord* r = InList(ClanMembers, e.item);
    // The invitation shows the same member list, but there a click does nothing: selecting is for
    // the leader in the clan information window.
    if (!r || !ClientLeadsClan() || AuxWindowType != AUXWIN_CLAN_INFO) return 1;
    SelectClanMember(r);
    // All rows are drawn again because two change, the one losing the band and the one gaining it.
    ListBoxInvalidateAll(e.listBox);
    RenderListBox(e.listBox, 1);
    RefreshClanInfoButtons();
    return 1;
}

// For list items, 5 leads to the drawing of a row and 7 to a click on it; 11 on the list box
// paints the ground. The invitation's player list has no click row, so its rows can't be chosen.
constexpr GameWinRow kClanRows[] = {
    {kWinListItem, 5, kClanFirstListWin, kAnyControl, RuleRowEvent},
    {kWinListItem, 7, kClanFirstListWin, kAnyControl, RuleClickEvent},
    {kWinListItem, 5, kClanFirstListWin + 1, kAnyControl, ClanRowEvent},
    {kWinListItem, 7, kClanFirstListWin + 1, kAnyControl, ClanClickEvent},
    {kWinListItem, 5, kClanMembersWin, kAnyControl, MemberRowEvent},
    {kWinListItem, 7, kClanMembersWin, kAnyControl, MemberClickEvent},
    {kWinListItem, 5, kClanSideWin, kAnyControl, PlayerRowEvent},
    {kWinListBox, 11, kClanFirstListWin, kAnyControl, FillList},
    {kWinListBox, 11, kClanFirstListWin + 1, kAnyControl, FillList},
    {kWinListBox, 11, kClanMembersWin, kAnyControl, FillList},
    {kWinListBox, 11, kClanSideWin, kAnyControl, FillList},
    {kWinDestroyed, kAnyType, kClanFirstListWin, kAnyControl, ForgetList},
    {kWinDestroyed, kAnyType, kClanFirstListWin + 1, kAnyControl, ForgetList},
    {kWinDestroyed, kAnyType, kClanMembersWin, kAnyControl, ForgetList},
    {kWinDestroyed, kAnyType, kClanSideWin, kAnyControl, ForgetList},
};

}  // namespace

std::span<const GameWinRow> ClanWinRows() { return kClanRows; }


void SyncClanMemberLists() {
    Resync(ClanMembersListBox, ClanMembers);
    Resync(ClanInviteListBox, ActivityPlayers);
}

// ---- Clanes.INI ----

std::string ClanIniPath() { return std::string(BaseDir) + "DATA\\CONFIG\\" + "Clanes.INI"; }

// Accepts a bare file name only, so that joining it to the logo folder names a file in that
// folder. "a.pcx" passes; an empty name, one starting with a dot or one holding a slash, backslash
// or colon does not.
bool IsSafeClanLogoName(const char* name) {
    if (!name || !name[0] || name[0] == '.') return false;
    return !std::strpbrk(name, "\\/:");
}

std::vector<std::string> ReadClanLogoNames(const char* path) {
    const MenuSection s = ReadIniSection(path, "LOGOTIPOS", kClanIniSectionSize);
    DWORD at = 0;
    const char* first = GetSectionString(s, at);
    // The section's first string is the count and the names follow, with the position moved on by
    // each read. Text that is no number gives 0 and so no logos.
    const long n = first[0] ? std::strtol(first, nullptr, 10) : 0;
    std::vector<std::string> names;
    for (long i = 0; i < n; ++i) {
        const char* line = GetSectionString(s, at);
        if (!line[0]) {  // the section ends before its count
            ClientDebugLog("#dERROR #aClanes.INI names %ld logos and holds %ld", n, i);
            break;
        }
        if (!IsSafeClanLogoName(line)) {
            ClientDebugLog("#dERROR #aClanes.INI logo %ld <%s> left out", i, line);
            // A refused name keeps an empty place, because logos are known by their index: if the
            // second of three is refused, the third is still number 2.
            names.emplace_back();
            continue;
        }
        names.emplace_back(line);
    }
    return names;
}

int ReadClanRuleCount(const char* path) {
    const MenuSection s = ReadIniSection(path, "DIRECTRICES", kClanIniSectionSize);
    DWORD at = 0;
    const char* first = GetSectionString(s, at);
    const long n = first[0] ? std::strtol(first, nullptr, 10) : 0;
    if (n > kClanMaxRules) ClientDebugLog("#dERROR #aClanes.INI names %ld rules, %d kept", n, kClanMaxRules);
    // Clamped at both ends, so -5 gives 0. Each rule owns one bit of a DWORD, so the maximum must
    // not go above 32.
    return n < 0 ? 0 : n > kClanMaxRules ? kClanMaxRules : static_cast<int>(n);
}

// ---- Logos ----

BLOCK* LoadClanLogoImage(const std::string& name) {
    // The empty places left by ReadClanLogoNames end here as null images.
    if (!IsSafeClanLogoName(name.c_str())) return nullptr;
    return LoadKeyed((kLogoFolder + name).c_str());
}

void LoadClanLogos(bool namesOnly) {
    FreeClanLogos();
    ClanLogoNames = ReadClanLogoNames(ClanIniPath().c_str());
    // With five names the choice is 0 to 3. One name is a case of its own, since the remainder by
    // n - 1 would divide by zero.
    const int n = static_cast<int>(ClanLogoNames.size());
    // Never the last logo, as the game always chose.
    ClanCurrentLogo = n == 0 ? -1 : n == 1 ? 0 : plat::rand() % (n - 1);
    // Without images StepLogo does nothing, so the names alone serve for a lookup but not for
    // browsing.
    if (namesOnly) return;
    ClanLogoImages.assign(ClanLogoNames.size(), nullptr);
    if (ClanCurrentLogo >= 0) ClanLogoImages[ClanCurrentLogo] = LoadClanLogoImage(ClanLogoNames[ClanCurrentLogo]);
}

namespace {
void StepLogo(int step) {
    const int n = static_cast<int>(ClanLogoImages.size());
    if (n == 0 || ClanCurrentLogo < 0 || ClanCurrentLogo >= n) return;
    // Only the current logo's picture is kept loaded; the one being left is freed before the step.
    FreeWindowImage(ClanLogoImages[ClanCurrentLogo]);
    // Adding n keeps the remainder from going negative: with five logos, back from 0 gives (0 - 1
    // + 5) % 5 = 4, and forward from 4 gives 0.
    ClanCurrentLogo = (ClanCurrentLogo + step + n) % n;
    if (!ClanLogoImages[ClanCurrentLogo])
        ClanLogoImages[ClanCurrentLogo] = LoadClanLogoImage(ClanLogoNames[ClanCurrentLogo]);
}
}  // namespace

void NextClanLogo() { StepLogo(1); }
void PreviousClanLogo() { StepLogo(-1); }

void FreeClanLogos() {
    for (BLOCK*& b : ClanLogoImages) FreeWindowImage(b);
    ClanLogoImages.clear();
    ClanLogoNames.clear();
    // With -1 and no images, a later step is ignored until logos are loaded again.
    ClanCurrentLogo = -1;
}

// ---- Rules ----

void LoadClanRules() {
    const int n = ReadClanRuleCount(ClanIniPath().c_str());
    // The whole list is replaced, so states chosen before are lost; the caller sets them again
    // from the masks where needed.
    ClanRuleList.assign(static_cast<std::size_t>(n), {});
    for (int i = 0; i < n; ++i) ClanRuleList[i].text = GetText(kRuleTextBase + i);
    CountClanRules();
}

// A clear mask bit makes a rule neutral (1) whatever its rules bit says; otherwise the rules bit
// chooses 2 or 0. Rules 001 and mask 011 in binary give rule 0 state 2, rule 1 state 0 and rule 2
// state 1.
void SetClanRulesFromMask(DWORD rules, DWORD mask) {
    for (std::size_t i = 0; i < ClanRuleList.size() && i < kClanMaxRules; ++i) {
        ClanRuleList[i].state = rules >> i & 1 ? 2 : 0;
        if (!(mask >> i & 1)) ClanRuleList[i].state = 1;
    }
    CountClanRules();
}

// The reverse of SetClanRulesFromMask: states 2, 0, 1 give rules 001 and mask 011. A neutral rule
// leaves both of its bits clear.
void BuildClanRulesMask(DWORD& rules, DWORD& mask) {
    rules = mask = 0;
    for (std::size_t i = 0; i < ClanRuleList.size() && i < kClanMaxRules; ++i) {
        const DWORD bit = DWORD{1} << i;
        if (ClanRuleList[i].state == 0) rules &= ~bit, mask |= bit;
        if (ClanRuleList[i].state == 1) mask &= ~bit;
        if (ClanRuleList[i].state == 2) rules |= bit, mask |= bit;
    }
}

void CountClanRules() {
    ClanRulesOnCount = ClanRulesOffCount = 0;
    for (const ClanRule& r : ClanRuleList) {
        if (r.state == 2) ++ClanRulesOnCount;
        if (r.state == 0) ++ClanRulesOffCount;
    }
}

// A click leads from 1 to 2, from 2 to 0 and from 0 to 1, passing over a state that has reached
// its limit.
void AdvanceClanRule(int index) {
    if (index < 0 || index >= static_cast<int>(ClanRuleList.size())) return;
    int& state = ClanRuleList[index].state;
    // The old state leaves its count first, so the limits are tested against the other rules only.
    if (state == 0) --ClanRulesOffCount;
    if (state == 2) --ClanRulesOnCount;
    int next = (state + 1) % 3;
    // The order of the two tests lets a rule pass both: from 1, with 2 full it tries 0, and with 0
    // full too it stays at 1.
    if (next == 2 && ClanRulesOnCount >= kClanRuleLimit) next = 0;
    if (next == 0 && ClanRulesOffCount >= kClanRuleLimit) next = 1;
    state = next;
    if (state == 0) ++ClanRulesOffCount;
    if (state == 2) ++ClanRulesOnCount;
}

// ---- Icons ----

void LoadClanAlignmentIcons() {
    // Frees the old icons first, so that opening one clan window after another doesn't leak them.
    FreeClanAlignmentIcons();
    for (int i = 0; i < 3; ++i) ClanAlignmentIcons[i] = LoadKeyed(kIconFiles[i]);
}

void FreeClanAlignmentIcons() {
    for (BLOCK*& b : ClanAlignmentIcons) FreeWindowImage(b);
}

// ---- List windows ----

void CreateClanRulesWindow(DWORD windowType) {
    // Creation has its own place and size and starts from the rules as loaded; the other windows
    // take the states from the clan's masks.
    const bool creation = windowType == 7;
    const int x = creation ? 157 : 343, y = creation ? 243 : 79, w = creation ? 233 : 261, h = creation ? 210 : 211;
    ClanRulesListBox = ListWindow(kClanFirstListWin, x, y, w, h, kListFont);
    LoadClanRules();
    if (!creation) SetClanRulesFromMask(ClanRules, ClanRulesMask);
    if (!ClanRulesListBox) return;
    // The row data is the index that RuleOf looks up. The states are set by now, as drawing a row
    // reads them.
    for (std::size_t i = 0; i < ClanRuleList.size(); ++i) ListBoxAddItem(ClanRulesListBox, i, 0);
    RenderListBox(ClanRulesListBox, 1);
}

void DrawClanRuleRow(ListBox* listBox, ListBoxItem* item) {
    const ClanRule* r = RuleOf(item);
    if (r) DrawMarkedRow(listBox, item, r->text.c_str(), r->state);
}

void OnClanRuleClick(ListBox* listBox, ListBoxItem* item) {
    const bool editable =
        (AuxWindowType == AUXWIN_CLAN_CREATE) || (AuxWindowType == AUXWIN_CLAN_INFO && ClientLeadsClan());
    // RuleOf also proves the index in range, which the cast below relies on.
    if (!editable || !RuleOf(item)) return;
    AdvanceClanRule(static_cast<int>(item->data));
    ListBoxInvalidateItem(item);
    RenderListBox(listBox, 1);
}

void CreateClanMembersWindow() {
    ClanMembersListBox = ListWindow(kClanMembersWin, 343, 79, 261, 211, kListFont);
    // Chosen before the rows are drawn, since the selected one gets the band. Other members get no
    // selection.
    SelectClanMember(ClientLeadsClan() ? ClanMembers : nullptr);
    if (!ClanMembersListBox) return;
    for (NickRecord* r = ClanMembers; r; r = r->next) ListBoxAddItem(ClanMembersListBox, reinterpret_cast<DWORD_PTR>(r), 0);
    RenderListBox(ClanMembersListBox, 1);
}

void CreateClanListWindow() {
    ClanListListBox = ListWindow(kClanFirstListWin + 1, 343, 79, 261, 211, kListFont);
    if (!ClanListListBox) return;
    const DWORD own = ClientClanId();
    // The client's own clan is left out, so the row number is not the position in the list.
    for (ClanRecord* c = ClanListRecords; c; c = c->next)
        if (c->id != own) ListBoxAddItem(ClanListListBox, reinterpret_cast<DWORD_PTR>(c), 0);
    RenderListBox(ClanListListBox, 1);
}

void CreateClanInviteMembersWindow() {
    ClanInviteListBox = ListWindow(kClanSideWin, 10, 65, 88, 227, 25);
    if (!ClanInviteListBox) return;
    for (NickRecord* r = ActivityPlayers; r; r = r->next)
        ListBoxAddItem(ClanInviteListBox, reinterpret_cast<DWORD_PTR>(r), 0);
    RenderListBox(ClanInviteListBox, 1);
}

void DrawClanListRow(ListBox* listBox, ListBoxItem* item) {
    const ClanRecord* c = ClanOf(item);
    if (c) DrawMarkedRow(listBox, item, c->name, c->flag);
}

void OnClanListClick(ListBox* listBox, ListBoxItem* item) {
    ClanRecord* c = ClanOf(item);
    if (!c || !ClientLeadsClan()) return;
    // Goes 0, 1, 2 and back to 0, without the limits that rules have. The record itself is
    // changed, so the choice outlasts the row.
    c->flag = static_cast<BYTE>((c->flag + 1) % 3);
    ListBoxInvalidateItem(item);
    RenderListBox(listBox, 1);
}

// ---- Helpers of the windows ----

void LoadModalBackground(const char* file) {
    FreeWindowImage(MenuBackground);
    MenuBackground = LoadBlock(file, 16);
    // A missing background ends the game; the next line counts on AbortGame not coming back.
    if (!MenuBackground) AbortGame(GetText(6), GetFormat(14, "%s"), file);
    MenuBackground->SetColorKey(0xFF00FF);
}

void FreeModalBackground() { FreeWindowImage(MenuBackground); }

void PrintOnButton(CheckButton& button, int image, const char* text, int font, int x, int y) {
    BLOCK* b = image >= 0 && image < 4 ? button.images[image] : nullptr;
    if (!b || !text) return;
    // A negative x centres the text: 40 pixels on an image of 100 start at 30. The text becomes
    // part of the image, so printing twice puts one over the other.
    const int left = x >= 0 ? x : (b->width - GetTextWidth(font, text)) / 2;
    UseFontOwnColours(font, text);
    PrintFontText(font, b, left, y, text, 1, 0);
}

void CreateOkButton(int slot, int x, int y, const char* text) {
    CheckButton& b = MenuButtons[slot];
    b.CreateImage(x, y, "data\\ventanas\\clanes\\info\\ok_1.pcx", "data\\ventanas\\clanes\\info\\ok_2.pcx", nullptr,
                  nullptr);
    PrintOnButton(b, 0, text, 15, -1, 2);
    PrintOnButton(b, 1, text, 15, -1, 2);
}

// Only sets the flag: the window, its rows and its list box pointer remain for UnhideWin. An id
// without a window is ignored.
void HideClanWin(DWORD id) {
    if (WindowRec* w = FindWin(id)) w->desc.hidden = 1;
}

void BlitKeyed(BLOCK* image, int x, int y) {
    if (!image || !image->surface || !BackBlock || !BackBlock->surface) return;
    BlitClipped(image->surface, BackBlock->surface, 0, 0, image->width, image->height, x, y, 1);
}

bool TakeButtonClick() {
    if (!MouseState.LeftClick || !MouseState.LeftDown) return false;
    if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
    // Cleared even when no button is under the mouse, so that one press is handled once.
    // HoveredButton must be up to date, so UpdateButtonsHover comes first.
    MouseState.LeftDown = 0;
    return HoveredButton >= 0;
}

COMPLEX* ClanWindowActorModel() {
    // Each step may fail (no actor, no record, no entity, no model), and each failure ends in
    // null.
    const NetPlayerRecord* r = ClanWindowActor ? GetNetPlayerRecord(ClanWindowActor) : nullptr;
    const PlayerCom* actor = r && r->entity ? GetPlayerCom(r->entity) : nullptr;
    return actor ? actor->model : nullptr;
}

void LoadOwnClanLogo() {
    FreeWindowImage(ClanLogoImage);
    // Names are enough to turn the clan's logo number into a file, so no other picture is loaded.
    LoadClanLogos(true);
    if (ClanLogo >= 0 && ClanLogo < static_cast<int>(ClanLogoNames.size()))
        ClanLogoImage = LoadClanLogoImage(ClanLogoNames[ClanLogo]);
    else
        ClientDebugLog("Clan logo %d is not in the list of %u", ClanLogo, static_cast<unsigned>(ClanLogoNames.size()));
    // The image loaded above is held by ClanLogoImage alone, outside ClanLogoImages, and so
    // survives this.
    FreeClanLogos();
}
