// The skills list (window 64) of the level-up window and the character
// generator: a skill's cap by level, spending a free point, the line's
// drawing and the shared handler's rows of the window.

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Orvane/Video.h"
#include "client/windows/ObjectWinState.h"
#include "client/windows/ObjectRows.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/WindowsHooks.h"
#include "platform/byteorder.h"

namespace {

// Shows the skills list and lets the player put free points into it. ClientCharacter holds the
// skill values, LevelUpPendingSkills the points added on top, and their sum is what the code
// compares and draws. A click goes through Raisable, which applies the level's cap from
// GetSkillCap, to SpendSkillPoint, which moves one point from SkillPointsLeft and redraws the
// line. In the generator the same list shows the class's figures, and clicks do nothing.
constexpr WORD kNoLimit = 65535;
// Byte offsets into ClientCharacter: the class is one byte, the experience a float, the skills
// 16-bit values in a row.
constexpr int kClassAt = 64, kExperienceAt = 77, kSkillsAt = 210;

// Null for a class or skill outside the table. As used below, first is the starting cap (65535 for
// no limit), second the maximum, fourth the level at which the skill opens, and a third other than
// 0 bars raising it.
const ClassSkillEntry* EntryOf(unsigned characterClass, unsigned skill) {
    if (characterClass >= ClassTable.size()) return nullptr;
    const auto& skills = ClassTable[characterClass].skills;
    return skill < skills.size() ? &skills[skill] : nullptr;
}

BYTE PlayerClass() { return ClientCharacter[kClassAt]; }

BYTE PlayerLevel() {
    float experience;
    // Copied bytewise because offset 77 is not aligned for a float.
    std::memcpy(&experience, ClientCharacter + kExperienceAt, 4);
    return LevelFromExperience(experience);
}

// Two bytes per skill: skill 3 is read at 210 + 6 = 216. A number beyond kLevelUpSkills counts as
// 0.
DWORD SkillValue(unsigned skill) {
    return skill < kLevelUpSkills ? plat::LoadU16(ClientCharacter + kSkillsAt + 2 * skill) : 0;
}

DWORD Pending(unsigned skill) { return skill < kLevelUpSkills ? LevelUpPendingSkills[skill] : 0; }

// Includes points spent in this window, so caps and bars respond to a click at once.
DWORD Current(unsigned skill) { return SkillValue(skill) + Pending(skill); }

// Needs a value above 0, room below the cap for the present level and a point left. A skill at 0
// can't be started with a free point.
bool Raisable(const ClassSkillEntry& entry, unsigned skill) {
    const DWORD cur = Current(skill);
    return !entry.third && cur && cur < GetSkillCap(PlayerClass(), static_cast<BYTE>(skill), PlayerLevel()) &&
           SkillPointsLeft;
}

// The line is invalidated before the list is rendered, so that it is drawn with the new value.
// Either argument may be null.
void Redraw(ListBox* listBox, ListBoxItem* item) {
    if (item) ListBoxInvalidateItem(item);
    if (listBox) RenderListBox(listBox, 1);
}

// The skill's name, lower case with its first letter capitalised.
void SkillName(unsigned skill, char* out, std::size_t size) {
    const char* name = skill < SkillNames.size() ? SkillNames[skill].c_str() : "";
    std::snprintf(out, size, "%s", name);
    // The casts to unsigned char are needed: tolower and toupper are undefined for negative
    // values, which accented letters have where char is signed.
    for (char* p = out; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (*out) *out = static_cast<char>(std::toupper(static_cast<unsigned char>(*out)));
}

void PrintOutlined(BLOCK* surface, int font, int x, int y, WORD colour, const char* text) {
    SetFontColour(font, text, colour);
    PrintFontTextShadow(font, surface, x, y, text, 1, 1);
}

// Still returns the null pointer after AbortGame, so callers test the result before drawing.
BLOCK* NeededImage(BLOCK* image, const char* name) {
    if (!image) AbortGame(GetText(724), GetFormat(725, "%s"), name);
    return image;
}

BYTE DrawSkillLine(const GameWinEventArgs& e) {
    if (!e.item || !e.listBox) return 1;
    ListBoxInvalidateItem(e.item);
    e.item->image = NewFilledBlock(e.listBox->desc.width, e.listBox->desc.lineHeight, Rgb16(255, 0, 255), true);
    if (e.item->image) DrawStatBars(e.listBox, e.item);
    return 1;
}

// In AUX_LOOP a raisable skill gets a highlighted arrow; elsewhere the line is framed and the
// skill's description, text 591 plus its number, appears in a box at a fixed place.
BYTE HoverSkill(const GameWinEventArgs& e) {
    const unsigned skill = static_cast<unsigned>(e.item->data);
    const ListBoxDesc& d = e.listBox->desc;
    if (game_status == AUX_LOOP) {
        const ClassSkillEntry* entry = EntryOf(PlayerClass(), skill);
        if (!entry || !Raisable(*entry, skill)) return 1;
        // Loaded for each drawing, as the list's own images are the level-up window's.
        if (BLOCK* arrow = LoadBlock("data\\ventanas\\combate\\level\\derecha_2.pcx", BF_SYSTEMMEMORY)) {
            arrow->SetColorKey(0xFF00FF);
            // Set on the line's lower edge: with y 100, a line height of 30 and an arrow of 12 it
            // is drawn at 118.
            if (BackBlock) arrow->Draw(231, e.y + d.lineHeight - arrow->height, BackBlock, 1);
            FreeBlock(arrow);
        }
        return 1;
    }
    DrawFrame(e.x, e.y - 1, d.width - e.listBox->up.width + 2, d.lineHeight + 2, 128, 0, 0, 128, 2);
    DrawFrame(425, 347, 193, 90, 0, 0, 0, 64, 3);
    PrintWrappedText(25, BackBlock, 430, 352, GetText(591 + static_cast<int>(skill)), 183, 0, Rgb16(200, 200, 0));
    return 1;
}

BYTE ClickSkill(const GameWinEventArgs& e) {
    if (game_status == GENERADOR || !e.item) return 0;
    const unsigned skill = static_cast<unsigned>(e.item->data);
    const ClassSkillEntry* entry = EntryOf(PlayerClass(), skill);
    if (entry && Raisable(*entry, skill)) SpendSkillPoint(e.item, e.listBox);
    return 0;
}

// Paints the window's background; the lines themselves are not added here.
BYTE FillSkillList(const GameWinEventArgs& e) {
    const WindowDesc& d = e.window->desc;
    if (BackBlock) FillRect(BackBlock->surface, d.x, d.y, d.width, d.height, Rgb16(8, 8, 8));
    return 1;
}

constexpr GameWinRow kSkillRows[] = {
    {kWinListItem, 5, kSkillListWin, kAnyControl, DrawSkillLine},
    {kWinListItem, 4, kSkillListWin, kAnyControl, HoverSkill},
    {kWinListItem, 7, kSkillListWin, kAnyControl, ClickSkill},
    {kWinListBox, 11, kSkillListWin, kAnyControl, FillSkillList},
};

}  // namespace

std::span<const GameWinRow> SkillWinRows() { return kSkillRows; }

// The cap grows evenly up to level 100. A skill open from level 1 with first 10 and second 100 has
// 10 + 90 * 49 / 99 = 54 at level 50. One that opens at 20 with second 80 starts from 1 and has 79
// * 40 / 80 + 1 = 40 at level 60. Integer division rounds down.
WORD GetSkillCap(BYTE characterClass, BYTE skill, BYTE level) {
    const ClassSkillEntry* entry = EntryOf(characterClass, skill);
    if (!entry) return 0;
    const int b = entry->first, m = entry->second, l = entry->fourth;
    // Tested before the level, so a skill without limit is open at any level.
    if (b == kNoLimit) return kNoLimit;
    if (level < l) return 0;
    // A skill that opens at level 100 or later has no levels left to grow
    // over: it is open up to its maximum from its start level on.
    if (l >= 100) return static_cast<WORD>(m);
    // At least 1 here, as 100 and above have already returned; the division can't be by zero.
    const int span = 100 - l, gained = level - l;
    const int cap = l > 1 ? (m - 1) * gained / span + 1 : b + (m - b) * gained / span;
    return static_cast<WORD>(std::clamp(cap, 0, 65535));
}

// Checks against the skill's maximum but not the level's cap, which ClickSkill has tested through
// Raisable beforehand. The value in ClientCharacter must be above 0 without pending points.
void SpendSkillPoint(ListBoxItem* item, ListBox* listBox) {
    if (item) {
        const unsigned skill = static_cast<unsigned>(item->data);
        const ClassSkillEntry* entry = EntryOf(PlayerClass(), skill);
        if (entry && skill < kLevelUpSkills && SkillPointsLeft && SkillValue(skill) &&
            Current(skill) < entry->second) {
            ++LevelUpPendingSkills[skill];
            --SkillPointsLeft;
        }
    }
    Redraw(listBox, item);
}

// Needs the surface DrawSkillLine has put in item->image. It is filled with the key colour again,
// so the drawing starts from an empty line.
void DrawStatBars(ListBox* listBox, ListBoxItem* item) {
    if (!listBox || !item || !item->image) return;
    BLOCK* surface = item->image;
    FillSurface(surface->surface, Rgb16(255, 0, 255));
    const unsigned skill = static_cast<unsigned>(item->data);
    const bool generator = game_status == GENERADOR;
    // The generator takes the class from its hook; a missing hook or a negative profile counts as
    // 0.
    const ClassSkillEntry* entry =
        EntryOf(generator ? static_cast<unsigned>(std::max(WindowsGame.generatorProfile ? WindowsGame.generatorProfile() : 0, 0)) : PlayerClass(), skill);
    if (!entry) return;
    char text[64];
    char name[64];
    SkillName(skill, name, sizeof name);
    const int font = listBox->desc.font;
    if (generator) {
        std::snprintf(text, sizeof text, "%d / %d", entry->first, entry->second);
        UseFontOwnColours(18, name);
        PrintFontText(18, surface, 3, -3, name, 1, 0);
        PrintOutlined(surface, font, 195, -2, Rgb16(250, 250, 250), text);
        if (entry->fourth > 1) {
            std::snprintf(text, sizeof text, "%s %d", GetText(1024), entry->fourth);
            PrintOutlined(surface, 25, 138, -2, Rgb16(255, 207, 45), text);
        }
        return;
    }
    const DWORD cur = Current(skill);
    const BYTE level = PlayerLevel();
    bool locked = false;
    // A skill that opens later shows its opening level as long as the level is too low or the
    // value is still 0, and its value against the maximum otherwise.
    if (entry->fourth >= 2 && (level < entry->fourth || cur == 0)) {
        locked = true;
        std::snprintf(text, sizeof text, "%s %d", GetText(682), entry->fourth);
    } else {
        std::snprintf(text, sizeof text, "%u / %d", static_cast<unsigned>(cur), entry->second);
    }
    // Leaves the line blank, without bar or name.
    if (cur == kNoLimit) return;
    BLOCK* empty = NeededImage(SkillBarEmptyImage, "barritavacia.pcx");
    if (!empty) return;
    empty->Draw(93, 15, surface, 1);
    if (SkillBarFullImage && entry->second > 0) {
        // The share of the maximum in pixels: 40 of 80 on a bar of 120 fills 60. The product is
        // taken in 64 bits, and min stops the fill at the bar's end when the value exceeds the
        // maximum.
        const int width = static_cast<int>(std::min<long long>(
            static_cast<long long>(cur) * empty->width / entry->second, empty->width));
        if (width > 0) SkillBarFullImage->DrawScaled(95, 16, width, SkillBarFullImage->height, surface, 1);
    }
    if (!entry->third) {
        BLOCK* arrow = Raisable(*entry, skill) ? NeededImage(SkillArrowImages[0], "derecha_1.pcx")
                                               : NeededImage(SkillArrowImages[1], "derecha_3.pcx");
        if (arrow) arrow->Draw(93 + 4 + empty->width, listBox->desc.lineHeight - arrow->height, surface, 1);
    }
    UseFontOwnColours(22, name);
    PrintFontText(22, surface, 2, 0, name, 1, 0);
    // Centres the text on the bar: for a bar of 120 and a text of 40 it starts at 93 + 40 = 133.
    const int x = 93 + (empty->width - GetTextWidth(font, text)) / 2;
    PrintOutlined(surface, font, x, 15, locked ? Rgb16(255, 192, 0) : Rgb16(225, 225, 225), text);
}
