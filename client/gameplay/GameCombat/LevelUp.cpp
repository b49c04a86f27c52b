// The level-up window (modal window type 11) and the skill list (window 64)
// it shares with the character generator.

#include "client/gameplay/GameCombat/LevelUp.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameplayHooks.h"
#include "client/windows/WindowsHooks.h"
#include "client/windows/GameSound.h"
#include "client/net/GameComs.h"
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
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/MenuScreen.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/world/zone.h"
#include "platform/byteorder.h"

// Lets the player plan how to spend stat and skill points and commits the plan in one go. Opening
// the window loads its pictures, copies the unspent points out of the character record into
// working pools, builds the buttons and opens the skill list. Clicks move points between the pools
// and the spent counters while the record stays untouched, so a reset needs nothing more than
// copying the pools again. Accept adds the counters to the record and then sends the result built
// from it. A frame handles input before it draws, because a click may close the window. The
// character generator opens the same skill list with its own size and class.
int StatPointsLeft = 0;
int LevelUpSpent[kLevelUpSpentCount] = {};

namespace {

// The character record's fields.
constexpr std::size_t kMaxHitPointsAt = 52, kHitPointsAt = 56, kSexAt = 41, kClassAt = 64, kAttributesAt = 65,
                      kExperienceAt = 77, kClanIdAt = 81, kPlaceAt = 105, kStatPointsAt = 115, kSkillPointsAt = 117,
                      kSkillsAt = 210, kScaledAt = 336;
// One more than the highest slot filled, the last attribute name at 28 + 6 = 34.
constexpr int kButtonCount = 35;

// The seven pictures, in load order; the first is the window's background.
constexpr const char* kImageFiles[7] = {
    "data\\nuevo\\VENTANA_CAMBIO DE NIVEL.pcx",  "data\\ventanas\\combate\\level\\barrita.pcx",
    "data\\nuevo\\barritavacia.pcx",            "data\\ventanas\\combate\\level\\derecha_1.pcx",
    "data\\ventanas\\combate\\level\\derecha_3.pcx", "data\\ventanas\\combate\\level\\puntos_1.pcx",
    "data\\ventanas\\combate\\level\\puntos_2.pcx"};
// -- One screen: the points pictures, loaded and freed with the window (not drawn) --
BLOCK* PointsImages[2] = {};

WORD U16At(std::size_t at) { return plat::LoadU16(ClientCharacter + at); }
DWORD U32At(std::size_t at) { return plat::LoadU32(ClientCharacter + at); }
void PutU16(std::size_t at, WORD v) { plat::StoreU16(ClientCharacter + at, v); }

// Two bytes per attribute from offset 65, so attribute 5 sits at 75 and 76, right before the
// experience at 77.
int Attribute(int record) { return U16At(kAttributesAt + 2 * static_cast<std::size_t>(record)); }

BYTE Level() {
    float experience = 0;
    // The float starts at offset 77, which is not a multiple of four; copying its bytes avoids a
    // misaligned read through a float pointer.
    std::memcpy(&experience, ClientCharacter + kExperienceAt, sizeof experience);
    return LevelFromExperience(experience);
}

std::string Upper(const char* text) {
    std::string s = text ? text : "";
    // toupper is undefined for negative values, which accented letters would give where char is
    // signed, hence the cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The class name lowered with its first letter capitalised; "" for a class the table lacks.
std::string ClassLabel() {
    std::string s = ClassName(ClientCharacter[kClassAt], ClientCharacter[kSexAt]);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char* capital = CapitalizeFirstLetter(s.c_str());
    return capital ? capital : s;
}

void CreateLevelUpButtons() {
    ResetMenuButtons();
    // Rows follow kLevelUpPlusButtons, so the third is A4 and the fourth A3. The name labels, bars
    // and numbers below use the same order and must be moved together with these.
    constexpr int kPlusY[6] = {155, 194, 237, 277, 315, 353};
    for (int k = 0; k < 6; ++k)
        MenuButtons[kLevelUpPlusButtons[k]].CreateImage(561, kPlusY[k], nullptr,
                                                         "data\\ventanas\\combate\\level\\derecha_2.pcx", nullptr,
                                                         nullptr);
    const auto okButton = [](int slot, int x, int text) {
        CheckButton& b = MenuButtons[slot];
        b.CreateImage(x, 426, "data\\ventanas\\clanes\\info\\ok_1.pcx", "data\\ventanas\\clanes\\info\\ok_2.pcx",
                      nullptr, nullptr);
        // The caption is painted into both button pictures themselves, centred by halving the
        // spare width: a picture 80 wide with a text 30 wide starts it at x = 25. A picture that
        // did not load is skipped.
        for (int i = 0; i < 2; ++i)
            if (BLOCK* image = b.images[i]) {
                UseFontOwnColours(15, GetText(text));
                PrintFontText(15, image, (image->width - GetTextWidth(15, GetText(text))) / 2, 2, GetText(text), 1, 0);
            }
    };
    okButton(kLevelUpAccept, 509, 97);
    okButton(kLevelUpReset, 337, 1082);
    MenuButtons[13].CreateLabel(174, 35, GetText(682), 15, 0, -1);
    char text[128];
    std::snprintf(text, sizeof text, "%d", Level());
    MenuButtons[18].CreateLabel(249, 35, text, 15, 0, -1);
    const std::string cls = ClassLabel();
    MenuButtons[19].CreateLabel(174, 52, cls.empty() ? " " : cls.c_str(), 15, 0, -1);
    // The clan name needs both a non-zero clan id in the record and a non-empty name; otherwise
    // text 821 is shown.
    MenuButtons[20].CreateLabel(174, 72, U32At(kClanIdAt) && ClanName[0] ? ClanName : GetText(821), 18, 0, -1);
    char nick[32];
    // The precision stops the read after 24 bytes even if the record's name has no terminator, and
    // keeps the result inside the buffer.
    std::snprintf(nick, sizeof nick, "%.24s", reinterpret_cast<const char*>(ClientCharacter + 2));
    MenuButtons[17].CreateLabel(88, 35, nick[0] ? nick : " ", 15, 1, -1);
    MenuButtons[23].CreateLabel(174, 98, Upper(ServerName).empty() ? " " : Upper(ServerName).c_str(), 15, 0, -1);
    const BYTE* place = ClientCharacter + kPlaceAt;
    static constexpr char kDirections[] = {'N', 'S', 'E', 'W'};
    // A direction byte above 3 would index past the table, so it shows as a blank. Place bytes 0,
    // 2, 4, 1 print as 1/E/5/B after the leading text.
    const char direction = place[1] < 4 ? kDirections[place[1]] : ' ';
    std::snprintf(text, sizeof text, "%s %d/%c/%d/%c", GetText(642), place[0] + 1, direction, place[2] + 1,
                  static_cast<char>('A' + place[3]));
    MenuButtons[21].CreateLabel(174, 115, text, 15, 0, -1);
    MenuButtons[24].CreateLabel(174, 141, GetText(832), 22, 0, -1);
    MenuButtons[25].CreateLabel(15, -2, GetText(1081), 15, 0, -1);
    MenuButtons[26].CreateLabel(338, 65, GetText(1109), 22, 0, -1);
    MenuButtons[27].CreateLabel(37, 204, GetText(1109), 22, 0, -1);
    // Seven names for six attributes: the first row belongs to the hit points bar, the rest follow
    // the spent counters 1 to 6.
    constexpr int kNameY[7] = {117, 156, 195, 236, 276, 316, 354};
    constexpr int kNameText[7] = {674, 669, 672, 670, 671, 675, 673};
    for (int k = 0; k < 7; ++k)
        MenuButtons[28 + k].CreateLabel(378, kNameY[k], Upper(GetText(kNameText[k])).c_str(), 22, 1, -1);
    MenuButtonCount = kButtonCount;
}

// Serves both as the window's starting state and as its undo, which works because the record keeps
// the old values until Accept.
void ResetPools() {
    StatPointsLeft = U16At(kStatPointsAt);
    SkillPointsLeft = U16At(kSkillPointsAt);
    std::fill(std::begin(LevelUpSpent), std::end(LevelUpSpent), 0);
    std::fill(std::begin(LevelUpPendingSkills), std::end(LevelUpPendingSkills), 0);
}

// Closes the window first and then commits, so the pools and spent counters have to survive the
// closing; EndLevelUpWindow must not clear them before they are read here.
void Accept() {
    CloseAuxWindow();
    const int statPoints = U16At(kStatPointsAt), skillPoints = U16At(kSkillPointsAt);
    if (!statPoints && !skillPoints) return;
    // Pools equal to the record mean nothing was spent, so no packet goes out.
    if (StatPointsLeft == statPoints && static_cast<int>(SkillPointsLeft) == skillPoints) return;
    // Starts at 1 because counter 0 is hit points and maps to attribute -1. That would wrap round
    // to offset 63, and the two-byte write would overwrite the class at 64.
    for (int k = 1; k < kLevelUpSpentCount; ++k) {
        const int record = LevelUpAttributeOf(k);
        const int value = std::min(Attribute(record) + LevelUpSpent[k], 0xFFFF);
        PutU16(kAttributesAt + 2 * static_cast<std::size_t>(record), static_cast<WORD>(value));
    }
    for (int s = 0; s < kLevelUpSkills; ++s) {
        const std::size_t at = kSkillsAt + 2 * static_cast<std::size_t>(s);
        // The sum is formed wider than 16 bits and limited to 0xFFFF, so a large value saturates
        // instead of wrapping to a small one.
        PutU16(at, static_cast<WORD>(std::min<DWORD>(U16At(at) + LevelUpPendingSkills[s], 0xFFFF)));
    }
    // What is left in the pools becomes the record's new balance: 12 stat points with 5 spent are
    // stored as 7. These writes must precede the send, since the payload is read back from the
    // record.
    PutU16(kStatPointsAt, static_cast<WORD>(std::max(StatPointsLeft, 0)));
    PutU16(kSkillPointsAt, static_cast<WORD>(SkillPointsLeft));
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::SETPLAYERVARS, BuildPlayerVarsPayload());
    ClientDebugLog("Enviado stats and skills");
}

// Needed after a reset, which clears the pending skill counters without touching the list box.
// Does nothing when the list window or its list box does not exist.
void RedrawSkillList() {
    WindowRec* win = FindWin(kSkillListWin);
    if (!win || !win->listBoxes) return;
    ListBoxInvalidateAll(win->listBoxes);
    RenderListBox(win->listBoxes, 1);
}

// A number centred on x0 + 50, grey, or green when this window changed it.
void DrawNumber(int x0, int y, int value, bool changed) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetFontColour(25, text, changed ? Rgb16(100, 255, 0) : Rgb16(225, 225, 225));
    // The bars are at most 100 wide, so x0 + 50 is the middle of a full one. With x0 at 449, a
    // text 30 wide starts at 484.
    PrintFontTextShadow(25, BackBlock, x0 + 50 - GetTextWidth(25, text) / 2, y, text, 1, 1);
}

// Stretches the full-bar picture to the given width at its own height, so callers can pass a
// percentage as pixels. Zero or less draws nothing.
void Bar(int x, int y, int width) {
    if (SkillBarFullImage && width > 0 && BackBlock)
        SkillBarFullImage->DrawScaled(x, y, width, SkillBarFullImage->height, BackBlock, 1);
}

}  // namespace

// Turns a counter index into the record's attribute number; counters 3 and 4 swap to attributes 3
// and 2. Index 0 and anything out of range give -1, which callers must not use as an offset.
int LevelUpAttributeOf(int spentIndex) {
    // The counters keep A4 before A3, as the buttons are laid out.
    static constexpr int kRecord[kLevelUpSpentCount] = {-1, 0, 1, 3, 2, 4, 5};
    return spentIndex > 0 && spentIndex < kLevelUpSpentCount ? kRecord[spentIndex] : -1;
}

bool HitPointBarWidths(DWORD maximum, int added, DWORD hitPoints, DWORD statPoints, int& total, int& current) {
    // The full bar stands for the maximum plus ten for every stat point. With maximum 200, 10 stat
    // points, nothing added and 150 hit points, t is 300, total 66 and current 50. The 64-bit
    // arithmetic keeps the multiplication by 100 from overflowing.
    const long long t = static_cast<long long>(maximum) + 10LL * statPoints;
    total = current = 0;
    if (t <= 0) return false;
    total = static_cast<int>(std::clamp((static_cast<long long>(maximum) + added) * 100 / t, 0LL, 100LL));
    current = static_cast<int>(std::clamp(static_cast<long long>(hitPoints) * 100 / t, 0LL, 100LL));
    return true;
}

// Field order is the wire format: stat points, the attributes in record order (A3 before A4,
// unlike the buttons), skill points, then the skills. It reads the record and not the spent
// counters, so it must run after they have been added.
std::vector<BYTE> BuildPlayerVarsPayload() {
    PacketWriter w;
    w.u16(U16At(kStatPointsAt));
    for (int a = 0; a < 6; ++a) w.u16(static_cast<WORD>(Attribute(a)));
    w.u16(U16At(kSkillPointsAt));
    for (int s = 0; s < kLevelUpSkills; ++s) w.u16(U16At(kSkillsAt + 2 * static_cast<std::size_t>(s)));
    return w.bytesOut();
}

void LevelUpButtonClick(int button, bool right) {
    for (int k = 0; k < 6; ++k) {
        if (button != kLevelUpPlusButtons[k]) continue;
        int& spent = LevelUpSpent[k + 1];
        const int value = Attribute(LevelUpAttributeOf(k + 1));
        // The record's value and the points added here count together towards the cap; at the cap,
        // or with an empty pool, the click changes nothing.
        if (StatPointsLeft <= 0 || value + spent >= kAttributeCap) return;
        const int step = right ? std::min(10, StatPointsLeft) : 1;
        spent += step;
        StatPointsLeft -= step;
        // A step of ten may overshoot the cap, and the excess goes back to the pool. With value
        // 240, 5 already spent and 20 left, a right click makes spent 15, which is 5 over; it ends
        // at spent 10 with 15 left.
        const int over = value + spent - kAttributeCap;
        if (over > 0) {
            spent -= over;
            StatPointsLeft += over;
        }
        return;
    }
    if (right) return;
    if (button == kLevelUpAccept) Accept();
    if (button == kLevelUpReset) {
        ResetPools();
        RedrawSkillList();
    }
}

void InitLevelUpWindow() {
    CloseHudPanels();
    BLOCK* images[7];
    // The positions in kImageFiles decide which global receives which picture below, so the list
    // and these indexes must change together.
    for (int i = 0; i < 7; ++i) images[i] = LoadWindowImage(kImageFiles[i]);
    SetWindowImage(MenuBackground, images[0]);
    SetWindowImage(SkillBarFullImage, images[1]);
    SetWindowImage(SkillBarEmptyImage, images[2]);
    for (int i = 0; i < 2; ++i) {
        SetWindowImage(SkillArrowImages[i], images[3 + i]);
        SetWindowImage(PointsImages[i], images[5 + i]);
    }
    // Comes before the skill list is opened, because opening renders it at once and the pending
    // counters must already be cleared.
    ResetPools();
    CreateLevelUpButtons();
    GameInput.SetFocus(-1, 1);
    OpenSkillListWindow(32, 233);
}

void DrawLevelUpWindow() {
    if (!BackBlock) return;
    // One pixel per point up to 100; beyond that the bar stays full while the number still shows
    // the real count.
    Bar(449, 69, std::min(100, std::max(StatPointsLeft, 0)));
    DrawNumber(449, 67, StatPointsLeft, false);
    Bar(150, 207, std::min<int>(100, static_cast<int>(SkillPointsLeft)));
    DrawNumber(150, 204, static_cast<int>(SkillPointsLeft), false);
    const int scaled = ClientCharacter[kScaledAt];
    if (SkillBarEmptyImage) SkillBarEmptyImage->Draw(175, 159, BackBlock, 1);
    // Full at 50, so a value of 25 draws half the bar.
    Bar(177, 160, std::min(100, scaled * 100 / 50));
    DrawNumber(175, 158, scaled, false);
    int level = Level();
    if (level < 100) {
        const int cls = ClientCharacter[kClassAt];
        while (level < 100 && static_cast<int>(GetLevelScaledValue(cls, level)) == scaled) ++level;
        char text[128];
        std::snprintf(text, sizeof text, GetFormat(1083, "%d%d"), static_cast<int>(GetLevelScaledValue(cls, level)),
                      level);
        SetFontColour(25, text, Rgb16(255, 192, 0));
        PrintFontText(25, BackBlock, 176, 170, text, 1, 0);
    }
    const DWORD maximum = U32At(kMaxHitPointsAt);
    int total = 0, current = 0;
    // Uses the record's stat points, not StatPointsLeft, so the bar's scale stays still while
    // points are being spent.
    if (HitPointBarWidths(maximum, LevelUpSpent[0], U32At(kHitPointsAt), U16At(kStatPointsAt), total, current)) {
        Bar(449, 119, total);
        Bar(449, 119, current);
    }
    // The maximum is unsigned; limiting it first keeps a huge value from turning negative in the
    // cast.
    DrawNumber(449, 118, static_cast<int>(std::min<DWORD>(maximum, 0x7FFFFFFF)) + LevelUpSpent[0], LevelUpSpent[0] != 0);
    constexpr int kBarY[6] = {158, 197, 240, 280, 319, 357};
    constexpr int kNumberY[6] = {156, 195, 238, 278, 318, 356};
    for (int k = 0; k < 6; ++k) {
        const int value = Attribute(LevelUpAttributeOf(k + 1)) + LevelUpSpent[k + 1];
        // Scaled against the cap, so 125 of 250 fills half the bar.
        Bar(449, kBarY[k], std::min(100, value * 100 / kAttributeCap));
        DrawNumber(449, kNumberY[k], value, LevelUpSpent[k + 1] != 0);
    }
    UseFontOwnColours(13, GetText(777));
    PrintFontText(13, BackBlock, 329, 22, GetText(777), 1, 0);
}

void LevelUpWindowInput() {
    const bool left = MouseState.LeftClick && MouseState.LeftDown;
    const bool right = MouseState.RightClick && MouseState.RightDown;
    if (left || right) {
        if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
        // The press is cleared before its action runs, and also when no button is hovered, so one
        // press is not handled again on the next frame.
        if (left) MouseState.LeftDown = 0, MouseState.LeftClick = 0;
        if (right) MouseState.RightDown = 0, MouseState.RightClick = 0;
        // When both mouse buttons are pressed the left one wins, and a single point is spent.
        if (HoveredButton >= 0) LevelUpButtonClick(HoveredButton, !left);
    }
}

void FrameLevelUpWindow() {
    // Must precede the input step, which acts on HoveredButton.
    UpdateButtonsHover(0);
    LevelUpWindowInput();
    // Accept may just have closed the window. Drawing on would use pictures and buttons that
    // EndLevelUpWindow releases.
    if (EndAuxLoopFlag || AuxWindowType != AUXWIN_LEVELUP) return;
    DrawButtons();
    DrawObject3DInRect(ClientPlayerCom ? ClientPlayerCom->model : nullptr, 26, 37, 125, 150, 255, 255, 255);
    DrawLevelUpWindow();
    ProcessWinMouse();
    if (ConsoleOpen) DrawTextInput(0);
}

void EndLevelUpWindow() {
    // The list window goes first, before the bar and arrow pictures are freed.
    CloseWin(FindWin(kSkillListWin));
    FreeWindowImage(MenuBackground);
    FreeWindowImage(SkillBarFullImage);
    FreeWindowImage(SkillBarEmptyImage);
    for (int i = 0; i < 2; ++i) {
        FreeWindowImage(SkillArrowImages[i]);
        FreeWindowImage(PointsImages[i]);
    }
    ResetMenuButtons();
    SetClientNotBusy(game_status != COMBATE);
}

// Replaces any skill list already open, then fills a new one with the class's skills. The sizes
// fit whole rows: 110 / 11 gives 10 lines in the generator, 210 / 30 gives 7 in the level-up
// window.
void OpenSkillListWindow(int x, int y) {
    CloseWin(FindWin(kSkillListWin));
    const bool generator = game_status == GENERADOR;
    const int height = generator ? 110 : 210;
    WindowDesc* desc = NewWindowDesc(kSkillListWin, x, generator ? y + 1 : y, 262, height, GameWinEvent);
    WindowRec* win = CreateWin(desc, nullptr);
    if (!win) return;
    auto* list = new ListBoxDesc{};
    list->kind = 1;
    list->type = 2;
    list->font = 25;
    list->lineHeight = static_cast<WORD>(generator ? 11 : 30);
    list->width = 262;
    list->height = static_cast<WORD>(height);
    ListBox* listBox = CreateListBox(win, list);
    if (!listBox) return;
    // The generator has no finished character to ask, so its class comes from a callback, or is 0
    // when none is set.
    const int cls = generator ? (WindowsGame.generatorProfile ? WindowsGame.generatorProfile() : 0)
                              : ClientCharacter[kClassAt];
    // Checked before ClassTable is indexed. An unknown class is logged and leaves an empty list,
    // still rendered.
    if (cls < 0 || static_cast<std::size_t>(cls) >= ClassTable.size()) {
        ClientDebugLog("#dERROR #aSkill list of class %d, which the class table lacks", cls);
        return RenderListBox(listBox, 1);
    }
    const auto& skills = ClassTable[static_cast<std::size_t>(cls)].skills;
    // Bounded by both tables, as their lengths may differ. Entries marked 0xFFFF are left out, so
    // a row's position can differ from the skill index s it is added with: if skill 1 is skipped,
    // the second row carries skill 2.
    for (std::size_t s = 0; s < SkillNames.size() && s < skills.size(); ++s)
        if (skills[s].first != 0xFFFF) ListBoxAddItem(listBox, s, 0);
    RenderListBox(listBox, 1);
}
