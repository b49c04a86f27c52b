// The clan information window (modal window type 8): the clan's name, logo,
// fee and member count, the tabs of members (37), rules (35) and other clans
// (36); the leader changes the fee, the rules and the attitudes and sends
// them (105); the action buttons ask through the clan question window.

#include <cstdio>
#include <cstring>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/ClanWindows.h"
#include "client/gameplay/ClanWindows/internal.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/Relations.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/InputManage.h"
#include "client/windows/GameActions.h"
#include "client/windows/GameWinId.h"

// The list and its count are rebuilt from nothing by each accepted CLAN_CLANSLIST. The clans tab
// opens for the leader only while the count is not zero, and BuildClanParamsPayload reads each
// record's flag to send the attitudes.
ClanRecord* ClanListRecords = nullptr;
DWORD ClanListCount = 0;

namespace {

constexpr int kButtonCount = 22;
constexpr char kBackgroundFile[] = "data\\ventanas\\clanes\\info\\VENTANA_CLANES_INFO.pcx";
constexpr char kInfo[] = "data\\ventanas\\clanes\\info\\";
constexpr char kCreate[] = "data\\ventanas\\clanes\\crear\\";
// These states are also the image positions in CreateImage and PrintOnButton: 0 normal, 1 hover, 2
// disabled, 3 selected.
constexpr BYTE kNormal = 0, kDisabled = 2, kSelected = 3;

// Adds the extension, so callers pass the bare file name.
std::string File(const char* folder, const char* name) { return std::string(folder) + name + ".pcx"; }

// The fee label is slot 1 in this window, not slot 0 as in the creation window.
void ShowFee() {
    char text[32];
    std::snprintf(text, sizeof text, "$ %u", static_cast<unsigned>(ClanWindowFee));
    MenuButtons[1].SetText(text, 24, -1);
}

// A tab: normal and hover share the first image, the second is the selected one.
void CreateTab(int slot, int x, const char* first, const char* selected, int text) {
    const std::string a = File(kInfo, first), b = File(kInfo, selected);
    CheckButton& tab = MenuButtons[slot];
    tab.CreateImage(x, 45, a.c_str(), a.c_str(), nullptr, b.c_str());
    // Image 2, the disabled one, is skipped because the tabs made here have none.
    for (int i : {0, 1, 3}) PrintOnButton(tab, i, GetText(text), 20, 22, 3);
}

// An action button of three images with one or two lines of text, fonts 20, 20, 19.
void CreateAction(int slot, int x, const char* name, int text1, int y1, int text2, int y2) {
    // The files ending in _1, _2 and _3 become the normal, hover and disabled images; an action
    // button has no selected state.
    const std::string a = File(kInfo, (std::string(name) + "_1").c_str());
    const std::string b = File(kInfo, (std::string(name) + "_2").c_str());
    const std::string c = File(kInfo, (std::string(name) + "_3").c_str());
    CheckButton& button = MenuButtons[slot];
    button.CreateImage(x, 402, a.c_str(), b.c_str(), c.c_str(), nullptr);
    constexpr int kFonts[3] = {20, 20, 19};
    for (int i = 0; i < 3; ++i) {
        PrintOnButton(button, i, GetText(text1), kFonts[i], -1, y1);
        // A text2 of 0 means a caption of one line, as the dismiss button uses; its y1 of 6 lies
        // between the 1 and 12 of the captions with two lines.
        if (text2) PrintOnButton(button, i, GetText(text2), kFonts[i], -1, y2);
    }
}

// The slot numbers must agree with clanbutton::kInfo..., which the click handler and the refresh
// functions use. Each button starts in a state that fits a window just opened, but the four action
// buttons get theirs only from RefreshClanInfoTab, which has to run afterwards.
void CreateButtons() {
    ResetMenuButtons();
    const bool leader = ClientLeadsClan();
    MenuButtons[0].CreateLabel(228, 200, ClanName[0] ? ClanName : " ", 16, 1, -1);
    char fee[32];
    std::snprintf(fee, sizeof fee, "$ %u", static_cast<unsigned>(ClanWindowFee));
    MenuButtons[1].CreateLabel(228, 246, fee, 24, 1, -1);
    MenuButtons[2].CreateImage(282, 254, nullptr, File(kCreate, "Derecha_1").c_str(), File(kInfo, "Derecha_2").c_str(),
                               nullptr);
    MenuButtons[3].CreateImage(123, 254, nullptr, File(kCreate, "Izquierda_1").c_str(),
                               File(kInfo, "Izquierda_2").c_str(), nullptr);
    // The arrows are greyed for a plain member; RefreshClanInfoButtons sets them again when the
    // leadership changes.
    if (!leader) MenuButtons[2].state = MenuButtons[3].state = kDisabled;
    char count[16];
    std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(ClanMemberCount));
    MenuButtons[4].CreateLabel(228, 297, count, 16, 1, -1);
    CreateTab(6, 338, "Miembros_1", "Miembros_2", 1090);
    // The members tab is the one open at the start, matching the window that InitClanInfoWindow
    // unhides and its RefreshClanInfoTab(0).
    MenuButtons[6].state = kSelected;
    CreateTab(7, 429, "Directrices_1", "Directrices_2", 1094);
    {
        // Built by hand and not by CreateTab because this tab also needs a disabled image, with
        // its own text in font 21. It starts disabled and waits for the clan list.
        const std::string a = File(kInfo, "Bandas_1"), d = File(kInfo, "Bandas_3"), s = File(kInfo, "Bandas_2");
        CheckButton& tab = MenuButtons[8];
        tab.CreateImage(520, 45, a.c_str(), a.c_str(), d.c_str(), s.c_str());
        for (int i : {0, 1, 3}) PrintOnButton(tab, i, GetText(1098), 20, 22, 3);
        PrintOnButton(tab, 2, GetText(1098), 21, 22, 3);
        tab.state = kDisabled;
    }
    CreateAction(9, 168, "CederLiderato", 1099, 1, 1100, 12);
    CreateAction(10, 254, "AbandonarBanda", 1101, 1, 1102, 12);
    CreateAction(11, 340, "DeshacerBanda", 1103, 1, 1104, 12);
    CreateAction(12, 424, "Despedir", 1105, 6, 0, 0);
    CreateOkButton(13, 525, 432, GetText(97));
    MenuButtons[14].CreateLabel(16, -1, GetText(1096), 15, 0, -1);
    MenuButtons[15].CreateLabel(229, 183, GetText(1092), 20, 1, -1);
    MenuButtons[16].CreateLabel(229, 228, GetText(1093), 20, 1, -1);
    MenuButtons[17].CreateLabel(229, 282, GetText(1097), 20, 1, -1);
    MenuButtonCount = kButtonCount;
}

void SetOn(int slot, bool on) { MenuButtons[slot].state = on ? kNormal : kDisabled; }

// The three tabs lie in consecutive slots 6, 7 and 8, so the offset from the first is the tab
// number that RefreshClanInfoTab takes. With no tab selected the answer is 0, the members.
int SelectedTab() {
    for (int tab = 0; tab < 3; ++tab)
        if (MenuButtons[clanbutton::kInfoMembersTab + tab].state == kSelected) return tab;
    return 0;
}

// The clans tab may be used by the leader once the clan list has come.
void ClansTabToNormal() {
    // When the condition fails the state is left as it was, not set to disabled.
    if (ClientLeadsClan() && ClanListCount) MenuButtons[clanbutton::kInfoClansTab].state = kNormal;
}

// A formatted question's argument: a text with one name.
std::string Formatted(int text, const char* name) {
    // The result is cut to 255 characters, and a null name is filled in as empty text.
    char out[256];
    std::snprintf(out, sizeof out, GetFormat(text, "%s"), name ? name : "");
    return out;
}

// Gives empty text when no member is chosen, so the result can always be put into a question.
const char* SelectedNick() {
    const NickRecord* r = SelectedClanMember();
    return r ? r->nick : "";
}

}  // namespace

// The leader is marked by a leadership of exactly -1; any other value is a plain member.
bool ClientLeadsClan() { return ClientLeadership() == -1.0f; }

// The busy-state launcher's clan information.
void SendClanListClans(DWORD argument) {
    // Only the leader can open the clans tab, so only the leader asks for its contents. The reply
    // is dropped unless this window is open when it arrives.
    if (ClientLeadsClan()) {
        ClientDebugLog("Enviado CLAN_LISTCLANS");
        SendEmptyPacket(ClientGamePacket::CLAN_LISTCLANS);
    }
    // Closing comes before the loading, since the exit steps of the clan windows free the same
    // icons, rules and lists. Both list windows must be made before InitClanInfoWindow unhides the
    // members.
    CloseCurrentAuxWindow();
    LoadClanAlignmentIcons();
    CreateClanRulesWindow(AUXWIN_CLAN_INFO);
    CreateClanMembersWindow();
    ClanWindowActor = argument;
    OpenAuxWindow(AUXWIN_CLAN_INFO);
}

bool IsClanInfoWindowOpen() { return game_status == AUX_LOOP && AuxWindowType == AUXWIN_CLAN_INFO; }

// The player's own clan is left out. BuildClanParamsPayload filters its ids with the same test,
// and the two must stay alike or the counts sent would not match the ids that follow them.
int CountClansWithMark(BYTE mark) {
    int n = 0;
    for (const ClanRecord* c = ClanListRecords; c; c = c->next)
        if (c->flag == mark && c->id != ClientClanId()) ++n;
    return n;
}

void RefreshClanInfoTab(int tab) {
    using namespace clanbutton;
    if (ClientLeadsClan()) {
        const NickRecord* chosen = SelectedClanMember();
        // Handing over and dismissing need a target: the members tab open and a member chosen that
        // is not the record ClanMembers points to.
        const bool other = tab == 0 && chosen && chosen != ClanMembers;
        SetOn(kInfoHandOver, other);
        // A leader cannot leave; the choices are to hand over the clan or dissolve it.
        SetOn(kInfoLeave, false);
        SetOn(kInfoDissolve, true);
        SetOn(kInfoDismiss, other);
    } else if (tab != 2) {
        // A plain member can only leave. On tab 2 this branch is not taken and the buttons keep
        // their states.
        SetOn(kInfoHandOver, false);
        SetOn(kInfoLeave, true);
        SetOn(kInfoDissolve, false);
        SetOn(kInfoDismiss, false);
    }
}

// Brings the open window in line with a changed leadership or member list without changing the
// tab: the fee arrows, the clans tab, the member rows and then the action buttons for the tab now
// selected.
void RefreshClanInfoButtons() {
    if (!IsClanInfoWindowOpen()) return;
    const bool leader = ClientLeadsClan();
    MenuButtons[clanbutton::kInfoFeeUp].state = leader ? kNormal : kDisabled;
    MenuButtons[clanbutton::kInfoFeeDown].state = leader ? kNormal : kDisabled;
    // A member who lost the leadership may no longer look at the clans.
    if (!leader && MenuButtons[clanbutton::kInfoClansTab].state != kSelected)
        MenuButtons[clanbutton::kInfoClansTab].state = kDisabled;
    if (ClanMembersListBox) {
        ListBoxInvalidateAll(ClanMembersListBox);
        RenderListBox(ClanMembersListBox, 1);
    }
    RefreshClanInfoTab(SelectedTab());
}

// Rebuilds the list of other clans and prunes the stored attitudes to match. If the packet holds
// clans 5 and 9 while RelatedClans has 9 with flag 0 and 12, the list becomes 5 with flag 1 and 9
// with flag 0, and 12 is removed from RelatedClans.
void NetMsg_ClanClansList(const BYTE* data, DWORD size) {
    ClientDebugLog("Received CLAN_CLANSLIST");
    if (!IsClanInfoWindowOpen()) return ClientDebugLog("CLAN_CLANSLIST without the clan window: dropped");
    ClanListPacket p;
    // The packet is read in full into p before anything is freed, so a malformed one leaves the
    // old list in place.
    if (const PacketResult r = ReadPacket(data, size, p); r != PacketResult::Ok)
        return ClientDebugLog("#dERROR #aCLAN_CLANSLIST %s dropped", PacketResultName(r));
    FreeClanList(ClanListRecords, ClanListCount);
    for (const ClanListEntry& e : p.clans) {
        if (FindClanInList(ClanListRecords, e.clanId)) continue;  // listed once
        const ClanRecord* attitude = FindClanInList(RelatedClans, e.clanId);
        // A clan without a stored attitude starts as neutral, flag 1.
        AddClanToList(ClanListRecords, ClanListCount, e.clanId, e.name, attitude ? attitude->flag : 1);
    }
    for (ClanRecord* c = RelatedClans; c;) {
        // Taken before the record may be removed, as c cannot be followed afterwards.
        ClanRecord* next = c->next;
        if (!FindClanInList(ClanListRecords, c->id)) RemoveClanFromList(RelatedClans, RelatedClanCount, c);
        c = next;
    }
    CreateClanListWindow();
    // A selected tab must not be set to normal, or SelectedTab would no longer find it. In that
    // case the list window just made is unhidden instead.
    if (MenuButtons[clanbutton::kInfoClansTab].state != kSelected) ClansTabToNormal();
    if (MenuButtons[clanbutton::kInfoClansTab].state == kSelected) UnhideWin(kClanFirstListWin + 1);
}

// Shows the clan's current fee and rules in the open window. Changes the leader has made here but
// not yet sent with OK are overwritten.
void NetMsg_ClanParamsChanged() {
    if (!IsClanInfoWindowOpen()) return;
    // Compared as unsigned before the cast, so a very large fee becomes 9990 and not a negative
    // number.
    ClanWindowFee = static_cast<int>(ClanFee > static_cast<DWORD>(kClanFeeMax) ? kClanFeeMax : ClanFee);
    ShowFee();
    SetClanRulesFromMask(ClanRules, ClanRulesMask);
    if (ClanRulesListBox) {
        ListBoxInvalidateAll(ClanRulesListBox);
        RenderListBox(ClanRulesListBox, 1);
    }
}

// Layout: fee, rules and mask in 4 bytes each, the numbers of friendly and hostile clans in 2
// each, then 4 bytes for each clan id. Two friendly clans and one hostile give 16 + 12 = 28 bytes.
// Neutral clans are not sent.
std::vector<BYTE> BuildClanParamsPayload() {
    DWORD rules = 0, mask = 0;
    BuildClanRulesMask(rules, mask);
    PacketWriter w;
    w.u32(static_cast<DWORD>(ClanWindowFee));
    w.u32(rules);
    w.u32(mask);
    w.u16(static_cast<WORD>(CountClansWithMark(2)));
    w.u16(static_cast<WORD>(CountClansWithMark(0)));
    // Friendly ids come first, then hostile ones, in the same order as the two counts; the ids
    // carry no mark of their own.
    for (BYTE mark : {BYTE{2}, BYTE{0}})
        for (const ClanRecord* c = ClanListRecords; c; c = c->next)
            if (c->flag == mark && c->id != ClientClanId()) w.u32(c->id);
    return w.bytesOut();
}

void InitClanInfoWindow() {
    LoadModalBackground(kBackgroundFile);
    UnhideWin(kClanMembersWin);
    LoadOwnClanLogo();
    // Capped to the window's range and set before CreateButtons, which prints it into the label.
    ClanWindowFee = static_cast<int>(ClanFee > static_cast<DWORD>(kClanFeeMax) ? kClanFeeMax : ClanFee);
    CreateButtons();
    // Must follow CreateButtons, which resets the slots whose states this sets.
    RefreshClanInfoTab(0);
    GameInput.KillFocus();
}

void ClanInfoButtonClick(int button) {
    using namespace clanbutton;
    const bool leader = ClientLeadsClan();
    switch (button) {
    case kInfoFeeUp:
        // The fee changes only in this window until OK sends it; for a plain member it stays as it
        // is.
        if (leader && ClanWindowFee + kClanFeeStep <= kClanFeeMax) ClanWindowFee += kClanFeeStep;
        ShowFee();
        break;
    case kInfoFeeDown:
        if (leader && ClanWindowFee >= kClanFeeStep) ClanWindowFee -= kClanFeeStep;
        ShowFee();
        break;
    // Each tab case follows the same pattern: set the action buttons for the new tab, free the
    // other tabs, show one list window and hide the other two, then mark its own tab selected.
    // Exactly one list should stay visible, so a new tab has to be added to every case.
    case kInfoMembersTab:
        RefreshClanInfoTab(0);
        MenuButtons[kInfoRulesTab].state = kNormal;
        ClansTabToNormal();
        HideClanWin(kClanFirstListWin);
        HideClanWin(kClanFirstListWin + 1);
        UnhideWin(kClanMembersWin);
        MenuButtons[kInfoMembersTab].state = kSelected;
        break;
    case kInfoRulesTab:
        RefreshClanInfoTab(1);
        MenuButtons[kInfoMembersTab].state = kNormal;
        ClansTabToNormal();
        UnhideWin(kClanFirstListWin);
        HideClanWin(kClanFirstListWin + 1);
        HideClanWin(kClanMembersWin);
        MenuButtons[kInfoRulesTab].state = kSelected;
        break;
    case kInfoClansTab:
        // For a leader, tab 2 turns off handing over and dismissing even when a member is still
        // chosen.
        RefreshClanInfoTab(2);
        MenuButtons[kInfoRulesTab].state = MenuButtons[kInfoMembersTab].state = kNormal;
        UnhideWin(kClanFirstListWin + 1);
        HideClanWin(kClanFirstListWin);
        HideClanWin(kClanMembersWin);
        MenuButtons[kInfoClansTab].state = kSelected;
        break;
    case kInfoHandOver:
        // This and the next three cases send no packet; they only open questions 11 to 14 with the
        // name already filled into the text.
        OpenClanQuestionWin(11, GetText(246), Formatted(245, SelectedNick()).c_str());
        break;
    case kInfoLeave:
        // A member has no member chosen: the question names the player itself.
        OpenClanQuestionWin(12, GetText(248), Formatted(247, SelectedClanMember() ? SelectedNick() : ClientNick()).c_str());
        break;
    case kInfoDissolve: OpenClanQuestionWin(13, GetText(250), Formatted(249, ClanName).c_str()); break;
    case kInfoDismiss: OpenClanQuestionWin(14, GetText(252), Formatted(251, SelectedNick()).c_str()); break;
    case kInfoOk:
        if (leader) {
            // The payload is built before the window closes, because the exit clears the rules and
            // frees the clan list it is made from. OK closes the window for a plain member too,
            // with nothing sent.
            SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::CLAN_CHANGEPARAMS, BuildClanParamsPayload());
            ClientDebugLog("Sent CLAN_CHANGEPARAMS");
        }
        CloseAuxWindow();
        break;
    default: break;
    }
}

void FrameClanInfoWindow() {
    UpdateButtonsHover(1);
    if (TakeButtonClick()) ClanInfoButtonClick(HoveredButton);
    // A click on OK may have closed the window, and its exit frees the images and lists used
    // below.
    if (!IsClanInfoWindowOpen()) return;
    // Kept between openings, so the label is rewritten only when the count changes. The starting
    // value, the largest DWORD, makes the first frame write it, and on a later opening
    // CreateButtons has already printed the current count.
    static DWORD shownCount = ~DWORD{0};
    if (shownCount != ClanMemberCount) {
        shownCount = ClanMemberCount;
        char count[16];
        std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(ClanMemberCount));
        MenuButtons[4].SetText(count, 16, -1);
    }
    DrawButtons();
    BlitKeyed(ClanLogoImage, 160, 55);
    // The figure may have no model to draw, and then its place stays empty.
    if (COMPLEX* model = ClanWindowActorModel()) DrawObject3DInRect(model, 18, 320, 120, 140, 255, 255, 255);
    // Done before the mouse is handled, so that clicks work on lists already brought up to date.
    SyncClanMemberLists();
    ProcessWinMouse();
    // This window has no text field of its own, so the input line is drawn only for the console.
    if (ConsoleOpen) DrawTextInput(0);
}

// Undoes SendClanListClans and InitClanInfoWindow: the background, buttons, rules, the three list
// windows, the clan records, the icons and the logo.
void EndClanInfoWindow() {
    FreeModalBackground();
    ResetMenuButtons();
    ClanRuleList.clear();
    for (DWORD id : {DWORD{kClanFirstListWin}, DWORD{kClanFirstListWin + 1}, DWORD{kClanMembersWin}})
        CloseWin(FindWin(id));
    FreeClanList(ClanListRecords, ClanListCount);
    FreeClanAlignmentIcons();
    if (ClanLogoImage) FreeBlock(ClanLogoImage);
    // Cleared so that a later exit does not free the same image again.
    ClanLogoImage = nullptr;
    // The choice of a member ends with the window; otherwise the next opening could start with an
    // old target for handing over or dismissing.
    SelectClanMember(nullptr);
    ClanWindowActor = 0;
    RefreshActorLabels();
    SetClientNotBusy(game_status != COMBATE);
}
