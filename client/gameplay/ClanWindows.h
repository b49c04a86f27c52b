#pragma once
// The clan windows of the modal state: the creation window (type 7), the
// information window (type 8) and the invitation window (type 9), with what
// they share: "Clanes.INI" (the logos and the rule count), the logo images,
// the three alignment icons and the list windows 35 (rules), 36 (other
// clans), 37 (members) and 38 (the invitation chat's players). The window
// types' init, frame and exit steps and the handlers the game network client
// calls are declared in GameAuxLoop.h; the busy-state openers in GameNetwork.h.

#include <span>
#include <string>
#include <vector>

#include "platform/types.h"

struct BLOCK;
struct ListBox;
struct ListBoxItem;
struct ClanRecord;
struct NickRecord;
struct GameWinRow;

// ---- Clanes.INI --------------------------------------------------------------------------------
// Each section is read as at most this many bytes.
constexpr DWORD kClanIniSectionSize = 512;
// The rules and their masks are 32-bit: more rules than this are not kept.
constexpr int kClanMaxRules = 32;
// A clan's entry fee moves by 10 within 0 .. 9990.
constexpr int kClanFeeStep = 10, kClanFeeMax = 9990;
// The most rules that may be required, and refused, at once.
constexpr int kClanRuleLimit = 4;

// The LOGOTIPOS section as read: the names in order (a name that would leave
// the logo folder is kept empty, so the other logos keep their numbers).
// Bounded: the count is cut to the lines the section holds.
std::vector<std::string> ReadClanLogoNames(const char* path);
// The DIRECTRICES section's rule count, within 0 .. kClanMaxRules.
int ReadClanRuleCount(const char* path);
// "%s%sClanes.INI" with the game folder and "DATA\CONFIG\".
std::string ClanIniPath();
// True for a logo file name that stays inside the logo folder: not empty, no
// folder separators, no drive, not starting with a dot.
bool IsSafeClanLogoName(const char* name);

// ---- Logos, rules, icons (shared by the three windows) ----------------------------------------
// -- One screen (a clan window): made by the window's init, freed by its exit --
extern std::vector<std::string> ClanLogoNames;
extern std::vector<BLOCK*> ClanLogoImages;  // only the current one is loaded
extern int ClanCurrentLogo;                 // -1 with no logo to choose
// The image of a logo file name (colour key magenta), null when missing.
BLOCK* LoadClanLogoImage(const std::string& name);
// Reads the names; the current logo is a random index 0 .. N - 2 (0 for one
// logo, -1 for none); unless namesOnly, the current image is loaded.
void LoadClanLogos(bool namesOnly);
void NextClanLogo();
void PreviousClanLogo();
void FreeClanLogos();

struct ClanRule {
    std::string text;
    int state = 1;  // 0 refused, 1 not decided, 2 required
};
extern std::vector<ClanRule> ClanRuleList;
extern int ClanRulesOnCount, ClanRulesOffCount;
void LoadClanRules();
void SetClanRulesFromMask(DWORD rules, DWORD mask);
void BuildClanRulesMask(DWORD& rules, DWORD& mask);
// A click on a rule: the state advances 0 -> 1 -> 2 -> 0 within the limits of four.
void AdvanceClanRule(int index);
void CountClanRules();

// mal (0), Neutro (1), bien (2); a missing file leaves its icon out.
extern BLOCK* ClanAlignmentIcons[3];
void LoadClanAlignmentIcons();
void FreeClanAlignmentIcons();

// The window's fee (shared by the creation and information windows).
extern int ClanWindowFee;
// The clan's own logo image in the information and invitation windows.
extern BLOCK* ClanLogoImage;
// The player id whose figure's model is drawn beside the window (the
// registrar's; 0 none), looked up each frame as the figure may leave.
extern DWORD ClanWindowActor;

// ---- The list windows --------------------------------------------------------------------------
extern ListBox* ClanRulesListBox;    // 35
extern ListBox* ClanListListBox;     // 36
extern ListBox* ClanMembersListBox;  // 37
extern ListBox* ClanInviteListBox;   // 38
// Window 35 for a window type (7 creation; 8, 9 at the information place).
void CreateClanRulesWindow(DWORD windowType);
void CreateClanMembersWindow();
void CreateClanListWindow();
void CreateClanInviteMembersWindow();
void DrawClanRuleRow(ListBox* listBox, ListBoxItem* item);
void OnClanRuleClick(ListBox* listBox, ListBoxItem* item);
void DrawClanListRow(ListBox* listBox, ListBoxItem* item);
void OnClanListClick(ListBox* listBox, ListBoxItem* item);
// The shared handler's rows of windows 35 to 38.
std::span<const GameWinRow> ClanWinRows();

// Windows 37 and 38 made to show their lists again after the network changed
// them (each frame of the windows).
void SyncClanMemberLists();

// ---- The information window --------------------------------------------------------------------
// The clan information window (8; a leader first asks for the clans' list)
// and the clan creation window (7); the argument is the figure's player id.
void SendClanListClans(DWORD argument);
void OpenClanCreateWindow(DWORD argument);
// -- One screen (the information window): filled by packet 110, freed by the exit --
// The other clans with this clan's attitude to each (flag 0 hostile, 1 neutral, 2 friendly).
extern ClanRecord* ClanListRecords;
extern DWORD ClanListCount;
int CountClansWithMark(BYTE mark);
// Tab 0 members, 1 rules, 2 clans: the action buttons' states.
void RefreshClanInfoTab(int tab);
// True when the player leads its clan.
bool ClientLeadsClan();
// Packet 105 as the OK button sends it (also for tests).
std::vector<BYTE> BuildClanParamsPayload();
// Packet 91 as the create button sends it.
std::vector<BYTE> BuildClanCreatePayload(const char* name);

// Button slots of the windows (MenuButtons).
namespace clanbutton {
constexpr int kCreateFeeUp = 1, kCreateFeeDown = 2, kCreateNextLogo = 3, kCreatePreviousLogo = 4, kCreate = 5,
              kCreateClose = 6;
constexpr int kInfoFeeUp = 2, kInfoFeeDown = 3, kInfoMembersTab = 6, kInfoRulesTab = 7, kInfoClansTab = 8,
              kInfoHandOver = 9, kInfoLeave = 10, kInfoDissolve = 11, kInfoDismiss = 12, kInfoOk = 13;
constexpr int kInviteOk = 0, kInviteCancel = 1, kInviteMembersTab = 6, kInviteRulesTab = 7;
}  // namespace clanbutton
// A click on a button of the window open, as the frame takes it.
void ClanCreateButtonClick(int button);
void ClanInfoButtonClick(int button);
void ClanInviteButtonClick(int button);
// The clan packets into the game packets' table (InstallFloorHooks).
void RegisterClanPackets();
