// The clan creation window (modal window type 7): the clan's name typed into
// field 4, its logo, its entry fee and its rules, sent as CLAN_CREATE. The
// server's CLAN_CREATED closes it.

#include <cstdio>
#include <cstring>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/ClanWindows.h"
#include "client/gameplay/ClanWindows/internal.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/windows/GameSound.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/GameWinId.h"

namespace {

// InitClanCreateWindow gives this input field the focus and the create button reads the name from
// it, so both must use the same number.
constexpr int kNameField = 4;
// Slots 0 to 11, filled by CreateButtons; raise it together with a new slot.
constexpr int kButtonCount = 12;
constexpr char kBackgroundFile[] = "data\\ventanas\\clanes\\crear\\VENTANA_CLANES_CREAR.pcx";
constexpr char kRightFile[] = "data\\ventanas\\clanes\\crear\\Derecha_1.pcx";
constexpr char kLeftFile[] = "data\\ventanas\\clanes\\crear\\izquierda_1.pcx";

void ShowFee(int slot) {
    char text[32];
    std::snprintf(text, sizeof text, "$ %u", static_cast<unsigned>(ClanWindowFee));
    MenuButtons[slot].SetText(text, 24, -1);
}

// Slots 1 to 6 must keep the numbers of clanbutton::kCreate..., because the frame passes the
// hovered slot straight to ClanCreateButtonClick. Slot 0 is the fee label that ShowFee(0)
// rewrites, and 7 to 11 are fixed captions.
void CreateButtons() {
    ResetMenuButtons();
    char fee[32];
    std::snprintf(fee, sizeof fee, "$ %u", static_cast<unsigned>(ClanWindowFee));
    MenuButtons[0].CreateLabel(262, 174, fee, 24, 1, -1);
    MenuButtons[1].CreateImage(315, 185, nullptr, kRightFile, nullptr, nullptr);
    MenuButtons[2].CreateImage(158, 185, nullptr, kLeftFile, nullptr, nullptr);
    MenuButtons[3].CreateImage(512, 300, nullptr, kRightFile, nullptr, nullptr);
    MenuButtons[4].CreateImage(457, 300, nullptr, kLeftFile, nullptr, nullptr);
    CreateOkButton(5, 525, 432, GetText(97));
    CreateOkButton(6, 399, 432, GetText(101));
    MenuButtons[7].CreateLabel(16, -1, GetText(1091), 15, 0, -1);
    MenuButtons[8].CreateLabel(261, 46, GetText(1092), 20, 1, -1);
    MenuButtons[9].CreateLabel(261, 152, GetText(1093), 20, 1, -1);
    MenuButtons[10].CreateLabel(261, 220, GetText(1094), 20, 1, -1);
    MenuButtons[11].CreateLabel(504, 96, GetText(1095), 20, 1, -1);
    MenuButtonCount = kButtonCount;
}

}  // namespace

// The busy-state launcher's clan creation: the argument is the registrar's player id.
void OpenClanCreateWindow(DWORD argument) {
    // The old window goes first: the exit steps of the clan windows free the icons, clear the
    // rules and zero ClanWindowActor, so anything prepared earlier would be lost. The rules list
    // must exist before InitClanCreateWindow unhides it.
    CloseCurrentAuxWindow();
    LoadClanAlignmentIcons();
    CreateClanRulesWindow(AUXWIN_CLAN_CREATE);
    ClanWindowActor = argument;
    OpenAuxWindow(AUXWIN_CLAN_CREATE);
}

bool IsClanCreateWindowOpen() { return game_status == AUX_LOOP && AuxWindowType == AUXWIN_CLAN_CREATE; }

// Layout: the name in 24 bytes, the logo in 1, then fee, rules and mask in 4 each, 37 bytes in
// all. The name is cut to 20 characters and the rest of its field stays zero, so "Lobos" is 5
// letters and 19 zeros. A null name is sent as an empty one.
std::vector<BYTE> BuildClanCreatePayload(const char* name) {
    char field[24] = {};
    std::snprintf(field, sizeof field, "%.20s", name ? name : "");
    DWORD rules = 0, mask = 0;
    BuildClanRulesMask(rules, mask);
    std::vector<BYTE> out(field, field + sizeof field);
    PacketWriter w;
    // ClanCurrentLogo is -1 when there is no logo to choose; that goes out as logo 0.
    w.u8(static_cast<BYTE>(ClanCurrentLogo < 0 ? 0 : ClanCurrentLogo));
    w.u32(static_cast<DWORD>(ClanWindowFee));
    w.u32(rules);
    w.u32(mask);
    const std::vector<BYTE>& tail = w.bytesOut();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

void InitClanCreateWindow() {
    LoadModalBackground(kBackgroundFile);
    // Set before CreateButtons, which prints it into the fee label as "$ 100".
    ClanWindowFee = 100;
    CreateButtons();
    GameInput.SetFocus(kNameField, 1);
    UnhideWin(kClanFirstListWin);
    // With false the current logo's image is loaded too, as the frame draws it.
    LoadClanLogos(false);
}

void ClanCreateButtonClick(int button) {
    using namespace clanbutton;
    switch (button) {
    case kCreateFeeUp:
        // The sum is tested before the fee changes: 9980 becomes 9990, while at 9990 the sum of
        // 10000 is over the limit and the fee stays.
        if (ClanWindowFee + kClanFeeStep <= kClanFeeMax) ClanWindowFee += kClanFeeStep;
        ShowFee(0);
        break;
    case kCreateFeeDown:
        // A fee of 10 becomes 0, and at 0 nothing is taken off, so the fee never turns negative.
        if (ClanWindowFee >= kClanFeeStep) ClanWindowFee -= kClanFeeStep;
        ShowFee(0);
        break;
    case kCreateNextLogo: NextClanLogo(); break;
    case kCreatePreviousLogo: PreviousClanLogo(); break;
    case kCreate: {
        // Without a name nothing is sent and the window stays open.
        if (GameInput.IsEmpty(kNameField)) break;
        const char* name = GameInput.GetText(kNameField);
        const std::vector<BYTE> payload = BuildClanCreatePayload(name);
        SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::CLAN_CREATE, payload);
        // Worked out again only for the log line; the payload already holds its own copy. The log
        // can print the payload's start as text because the name field ends in zeros, and byte 24
        // right after it is the logo.
        DWORD rules = 0, mask = 0;
        BuildClanRulesMask(rules, mask);
        ClientDebugLog("Sent CLAN_CREATE. Name[%s], LogoID[%d], Fee[%d], Rules[%d], RulesMask[%d]",
                       reinterpret_cast<const char*>(payload.data()), payload[24], ClanWindowFee,
                       static_cast<int>(rules), static_cast<int>(mask));
        break;
    }
    case kCreateClose: CloseAuxWindow(); break;
    default: break;
    }
}

void FrameClanCreateWindow() {
    UpdateButtonsHover(1);
    if (TakeButtonClick()) ClanCreateButtonClick(HoveredButton);
    // The click just handled may have closed the window, and its exit resets the buttons and frees
    // the logos, so nothing may be drawn after that.
    if (!IsClanCreateWindowOpen()) return;
    DrawButtons();
    // The range test covers both -1 and an empty image list.
    if (ClanCurrentLogo >= 0 && ClanCurrentLogo < static_cast<int>(ClanLogoImages.size()))
        BlitKeyed(ClanLogoImages[ClanCurrentLogo], 441, 146);
    DrawObject3DInRect(ClanWindowActorModel(), 18, 320, 120, 140, 255, 255, 255);
    ProcessWinMouse();
    DrawTextInput(0);
}

// Gives back what OpenClanCreateWindow and InitClanCreateWindow set up, including the rules list
// window and the input focus. The argument of SetClientNotBusy is false when the game is in
// COMBATE at this point.
void EndClanCreateWindow() {
    FreeModalBackground();
    ResetMenuButtons();
    ClanRuleList.clear();
    CloseWin(FindWin(kClanFirstListWin));
    FreeClanLogos();
    FreeClanAlignmentIcons();
    ClanWindowActor = 0;
    GameInput.KillFocus();
    SetClientNotBusy(game_status != COMBATE);
}
