// The clan invitation window (modal window type 9): the clan a leader invites
// a player into, shown to both while the invitation chat runs, with OK
// (PRESSCLANINVITEOK) and cancel (the chat closed).

#include <cstdio>

#include "Orvane/Video.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/ClanWindows.h"
#include "client/gameplay/ClanWindows/internal.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"

namespace {

// Runs the clan invitation window from its opening to the freeing of its images.
// OpenClanInviteWindow creates the list windows, InitClanInviteWindow loads the pictures and
// buttons and shows the lists, FrameClanInviteWindow handles clicks and drawing, and
// EndClanInviteWindow takes it all down. An OK click only sends a packet: the button turns
// selected on a later frame, once the server's answer has marked the own record in
// ActivityPlayers. The clan shown comes from shared clan variables, which must be filled before
// the window opens.
constexpr int kButtonCount = 12;
constexpr char kBackgroundFile[] = "data\\ventanas\\clanes\\fichar\\peticion_fondo.pcx";
constexpr char kInfo[] = "data\\ventanas\\clanes\\info\\";
constexpr BYTE kNormal = 0, kSelected = 3;

bool InviteOpen() { return game_status == AUX_LOOP && AuxWindowType == AUXWIN_CLAN_INVITE; }

void CreateTab(int slot, int x, const char* first, const char* selected, int text) {
    const std::string a = std::string(kInfo) + first + ".pcx", b = std::string(kInfo) + selected + ".pcx";
    CheckButton& tab = MenuButtons[slot];
    tab.CreateImage(x, 45, a.c_str(), a.c_str(), nullptr, b.c_str());
    // The text goes on the three images that were given a file above; index 2 has none.
    for (int i : {0, 1, 3}) PrintOnButton(tab, i, GetText(text), 20, 22, 3);
}

void CreateButtons() {
    ResetMenuButtons();
    MenuButtons[0].CreateImage(529, 312, nullptr, "data\\ventanas\\clanes\\fichar\\ok.pcx", nullptr,
                               "data\\ventanas\\clanes\\fichar\\ok_pres.pcx");
    MenuButtons[1].CreateImage(529, 336, nullptr, "data\\ventanas\\clanes\\fichar\\cancelar.pcx", nullptr, nullptr);
    MenuButtons[2].CreateLabel(228, 210, ClanName[0] ? ClanName : " ", 16, 1, -1);
    char text[32];
    std::snprintf(text, sizeof text, "$ %u", static_cast<unsigned>(ClanFee));
    MenuButtons[3].CreateLabel(228, 255, text, 16, 1, -1);
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(ClanMemberCount));
    MenuButtons[4].CreateLabel(228, 296, text, 16, 1, -1);
    CreateTab(6, 338, "Miembros_1", "Miembros_2", 1090);
    // The members tab starts selected because InitClanInviteWindow shows the members list and
    // leaves the rules hidden; the two must agree.
    MenuButtons[6].state = kSelected;
    CreateTab(7, 429, "Directrices_1", "Directrices_2", 1094);
    MenuButtons[8].CreateLabel(16, -1, GetText(1106), 15, 0, -1);
    MenuButtons[9].CreateLabel(227, 194, GetText(1092), 20, 1, -1);
    MenuButtons[10].CreateLabel(227, 240, GetText(1093), 20, 1, -1);
    MenuButtons[11].CreateLabel(227, 282, GetText(1097), 20, 1, -1);
    // The count covers slots 0 to 11, although slot 5 gets nothing here and stays as the reset
    // left it.
    MenuButtonCount = kButtonCount;
}

// The own record of the invitation chat (its slot byte is the OK mark).
const NickRecord* OwnInvitationRecord() {
    for (const NickRecord* r = ActivityPlayers; r; r = r->next)
        if (r->id == OwnPlayerId) return r;
    return nullptr;
}

}  // namespace

void SendOpenClanInviteChat(const char* name) {
    if (!ClientLeadsClan()) ChatPrintf(6, "%s", GetText(254));
    if (!name) return;
    const DWORD id = FindPlayerIdByName(name);
    // Both 0 and 0xFFFFFFFF count as "no such player", and nothing is sent for them.
    if (id == 0 || id == 0xFFFFFFFFu) return ClientDebugLog("Can't find %s", name);
    SendPlayerIdPacket(ClientGamePacket::OPENCLANINVITECHAT, id);
    ClientDebugLog("Sent OPENCLANINVITECHAT %s (%d)", name, static_cast<int>(id));
}

void OpenClanInviteWindow() {
    CloseCurrentAuxWindow();
    CreateAuxWindow(AUXWIN_CLAN_INVITE);
    CreateClanInviteMembersWindow();
    // The icons come before the rules window, since a rule row copies its icon when it is drawn
    // and would stay without one.
    LoadClanAlignmentIcons();
    CreateClanRulesWindow(AUXWIN_CLAN_INVITE);
    CreateClanMembersWindow();
    OpenAuxWindow(AUXWIN_CLAN_INVITE);
}

void InitClanInviteWindow() {
    LoadModalBackground(kBackgroundFile);
    LoadOwnClanLogo();
    CreateButtons();
    ClanInviteAgreed = 0;
    PlaceWindowChatLine(9, static_cast<int>(AUXWIN_CLAN_INVITE));
    for (DWORD id : {DWORD{kAuxChatWin}, DWORD{kClanSideWin}, DWORD{kClanMembersWin}}) UnhideWin(id);
}

void ClanInviteButtonClick(int button) {
    using namespace clanbutton;
    switch (button) {
    case kInviteOk: {
        // A selected OK means the server has already confirmed this player's agreement, so a
        // further click sends nothing.
        if (MenuButtons[kInviteOk].state == kSelected) break;
        // Only a player without a clan pays to enter, so the leader skips this test. With a fee of
        // 100, 99 is refused and 100 passes.
        if (ClientClanId() == 0 && ClientMoney() < ClanFee) {
            ChatPrintf(0, "%s", GetText(253));
            break;
        }
        // The host is the first record of the chat, the same order OnClanInviteOk relies on; the
        // packet carries the host's id, not the presser's.
        const NickRecord* host = ActivityPlayers;
        if (!host) break;
        SendPlayerIdPacket(ClientGamePacket::PRESSCLANINVITEOK, host->id);
        ClientDebugLog("Sent PRESSCLANINVITEOK");
        break;
    }
    case kInviteCancel: CloseMultiChat(); break;
    case kInviteMembersTab:
        // Both lists lie on the same place, so a tab click shows one, hides the other and swaps
        // the two button states.
        MenuButtons[kInviteRulesTab].state = kNormal;
        HideClanWin(kClanFirstListWin);
        UnhideWin(kClanMembersWin);
        MenuButtons[kInviteMembersTab].state = kSelected;
        break;
    case kInviteRulesTab:
        MenuButtons[kInviteMembersTab].state = kNormal;
        UnhideWin(kClanFirstListWin);
        HideClanWin(kClanMembersWin);
        MenuButtons[kInviteRulesTab].state = kSelected;
        break;
    default: break;
    }
}

void FrameClanInviteWindow() {
    // The server's CLANINVITEPRESSEDOK marked the own record: OK shows it.
    const NickRecord* own = OwnInvitationRecord();
    if (own && own->slot) MenuButtons[clanbutton::kInviteOk].state = kSelected;
    UpdateButtonsHover(1);
    if (TakeButtonClick()) ClanInviteButtonClick(HoveredButton);
    // The click just handled may have ended this window, as cancel closes the chat; drawing on
    // would use images already freed.
    if (!InviteOpen()) return;
    BlitKeyed(ClanLogoImage, 160, 55);
    DrawButtons();
    SyncClanMemberLists();
    // The players' OK marks drawn again when one changed.
    static int shownMarks = -1;
    // Resync compares only record addresses and can't see a changed mark, so the marks are counted
    // here. The starting -1 equals no count, which forces a first drawing.
    int marks = 0;
    for (const NickRecord* r = ActivityPlayers; r; r = r->next) marks += r->slot ? 1 : 0;
    if (ClanInviteListBox && marks != shownMarks) {
        shownMarks = marks;
        ListBoxInvalidateAll(ClanInviteListBox);
        RenderListBox(ClanInviteListBox, 1);
    }
    ProcessWinMouse();
    DrawTextInput(0);
}

void EndClanInviteWindow() {
    FreeModalBackground();
    ResetMenuButtons();
    // Destroying these windows also clears the list box pointers, through ForgetList in the shared
    // rows.
    for (DWORD id : {DWORD{kAuxChatWin}, DWORD{kClanSideWin}, DWORD{kClanFirstListWin}, DWORD{kClanMembersWin}})
        CloseWin(FindWin(id));
    ClanRuleList.clear();
    FreeClanAlignmentIcons();
    if (ClanLogoImage) FreeBlock(ClanLogoImage);
    // Cleared so that the next LoadOwnClanLogo, which frees the old image first, doesn't free this
    // one twice.
    ClanLogoImage = nullptr;
    // A player outside the clan forgets the clan it was shown.
    if (ClientClanId() == 0) FreeClanMemberList(ClanMembers, ClanMemberCount);
}
