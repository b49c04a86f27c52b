// The options sub-screen: up to 15 entries bound to integer keys of the
// client ini, yes/no marks and lists stepped with two arrows, laid out from
// the MENU_OPCIONES and OPCIONES sections of Menu2.INI.

#include <strings.h>

#include <cstdio>
#include <string>

#include "Orvane/Ident.h"
#include "Orvane/Video.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/GameSound.h"
#include "client/services/settings.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/DrawWatch.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/MessageWin.h"
#include "platform/input.h"

// Reads the option table into entries that carry their ini section and key, the value being edited
// and the buttons that show it. UpdateOptionButtonsHover records which entry and button the
// pointer is on, and OnOptionsClick relies on that record to change the value in memory. The ini
// is written only by AcceptOptions, so leaving any other way drops the edits. OpenOptions must
// load the mark images before LoadOptions hands them to the entries, and CloseOptions releases
// both.
OptionEntry OptionEntries[kOptionEntryMax];
int HoveredOption = -1;
// Button index inside the hovered entry: 1 is the mark or the first arrow, 2 the second arrow, 0
// none.
int HoveredOptionButton = 0;
BLOCK* OptionMarkImage = nullptr;
BLOCK* OptionMarkDisabledImage = nullptr;
OptionsConfigHooks OptionsConfig = {};

namespace {

constexpr char kFolder[] = "DATA\\MENU\\Opciones\\";

// Tells whether the screen was reached from the running game or from the menu, which decides where
// leaving leads and which entries are locked.
bool FromWorld() { return NetState == NETSTATE_NORMAL; }

// A picture of the screen; a missing one ends the game.
BLOCK* LoadOptionImage(const char* file) {
    BLOCK* b = LoadBlock(file, 16);
    if (!b) AbortGame(GetText(6), GetFormat(14, "%s"), file);
    SetColorKey(b->surface, Rgb16(255, 0, 255));
    return b;
}

// The first language text of a list entry's values, by its index; 0 for an
// index that has none.
int ListTextBase(int index) {
    // The values of a list use consecutive text ids from this base: entry 7 with three values
    // shows 709, 710 and 711. LoadOptions ends the game when a list stands at an index that gives
    // 0.
    switch (index) {
    case 7: return 709;
    case 8: return 712;
    case 13: return 715;
    default: return 0;
    }
}

// The caption of a yes/no entry by its index; 0 where the ini's caption name is used.
int YesNoCaption(int index) {
    // The ids run on without a gap across the list entries 7, 8 and 13: entry 6 gives 703, entry 9
    // gives 704, entry 12 gives 707 and entry 14 gives 708.
    if (index >= 0 && index <= 6) return 697 + index;
    if (index >= 9 && index <= 12) return 695 + index;
    if (index == 14) return 708;
    return 0;
}

// The value shown by a list: a value outside its texts shows the first.
const char* ShownValue(const OptionEntry& e) {
    // Only the display falls back to the first text; the stored value stays as read, so
    // AcceptOptions does not see a change the player never made.
    if (e.values.empty()) return "";
    const int v = e.value >= 0 && e.value < static_cast<int>(e.values.size()) ? e.value : 0;
    return e.values[static_cast<std::size_t>(v)].c_str();
}

void ShowValue(OptionEntry& e, int font) {
    // A yes/no entry shows its value through the mark's state, 3 for set and 0 for clear. A list
    // has no separate caption: its label is the current value's text.
    if (e.kind == 1)
        e.buttons[1].state = e.value ? 3 : 0;
    else if (e.kind == 2)
        e.buttons[0].SetText(ShownValue(e), font, -1);
}

// Locks an entry and redraws its label in font 8. It must run after the entry's caption is set,
// because SetOptionEntryCaption clears the lock again.
void Lock(OptionEntry& e) {
    if (!e.kind) return;
    e.locked = 1;
    // Copied first, because SetText is about to replace the text this pointer comes from.
    const std::string text = e.buttons[0].text.Text() ? e.buttons[0].text.Text() : "";
    if (!text.empty()) e.buttons[0].SetText(text.c_str(), 8, -1);
    // State 2 picks the disabled mark image, so a locked entry still shows that it is set; a clear
    // one stays at 0 and shows nothing.
    if (e.kind == 1 && e.buttons[1].state == 3) e.buttons[1].state = 2;
}

void LeaveOptions() {
    if (FromWorld()) {
        MenuDone = 1;
        game_status = BRENMOOR;
    } else {
        MenuSetState(0, 1);
    }
}

void AcceptOptions() {
    for (OptionEntry& e : OptionEntries) {
        // The starting value is kept as a byte, so the current one is cut down the same way before
        // comparing: a stored -1 is 255 on both sides and counts as unchanged.
        if (!e.kind || static_cast<BYTE>(e.value) == e.initial) continue;
        WriteIniInt(e.section.c_str(), e.key.c_str(), e.value);
        if (OptionsConfig.applySetting) OptionsConfig.applySetting(e.section.c_str(), e.key.c_str(), e.value);
    }
    LeaveOptions();
}

bool Inside(const CheckButton& b) {
    // For alignment 1, x is the centre, for 2 the right edge, otherwise the left edge. The borders
    // do not count: centred on 100 with width 40, the hits run from 81 to 119.
    const int left = b.align == 1 ? b.x - b.width / 2 : b.align == 2 ? b.x - b.width : b.x;
    return MouseState.X > left && MouseState.Y > b.y && MouseState.X < left + b.width && MouseState.Y < b.y + b.height;
}

}  // namespace

void OptionEntry::Release() {
    buttons.clear();
    values.clear();
    section.clear();
    key.clear();
    locked = 0;
    // Kind 0 marks an unused entry, which the locking, hover, accept and reset code skips.
    kind = 0;
    initial = 0;
    value = 0;
    buttonCount = 0;
}

// Prepares an entry and reads its value from the ini. It must come before the caption and image
// calls, since it creates the buttons they fill.
void InitOptionEntry(OptionEntry& e, DWORD kind, const char* section, const char* key) {
    e.Release();
    e.kind = kind;
    e.section = section ? section : "";
    e.key = key ? key : "";
    e.value = ReadIniInt(e.section.c_str(), e.key.c_str(), false);
    e.initial = static_cast<BYTE>(e.value);
    // Button 0 is the text; a yes/no entry adds one mark, a list two arrows.
    e.buttonCount = kind == 1 ? 2 : 3;
    e.buttons = std::vector<CheckButton>(static_cast<std::size_t>(e.buttonCount));
}

void SetOptionEntryCaption(OptionEntry& e, const std::vector<std::string>& texts, int x, int y, int font, int align) {
    // Without a first text the entry gets no label, and a list keeps no values, so clicks on its
    // arrows change nothing.
    if (texts.empty() || texts[0].empty()) return;
    if (e.kind == 1) {
        e.buttons[0].CreateLabel(x, y, texts[0].c_str(), font, align, -1);
    } else {
        e.values = texts;
        e.buttons[0].CreateLabel(x, y, ShownValue(e), font, align, -1);
    }
    e.locked = 0;
}

void OpenOptions() {
    if (FromWorld()) {
        SendStaticPosition();
        CloseGameInvitations();
    }
    SearchPath.Add(kFolder);
    if (MenuBackground) FreeBlock(MenuBackground);
    MenuBackground = LoadOptionImage("Opciones.pcx");
    // The two patches are painted into the background once, at x 334, and then freed, so drawing
    // has only one picture to handle.
    for (const auto& patch : {std::pair<const char*, int>{"parche1.pcx", 330}, {"parche2.pcx", 360}}) {
        BLOCK* b = LoadOptionImage(patch.first);
        BlitClipped(b->surface, MenuBackground->surface, 0, 0, b->width, b->height, 334, patch.second, 0);
        FreeBlock(b);
    }
    OptionMarkImage = LoadOptionImage("data\\menu\\opciones\\boton.pcx");
    OptionMarkDisabledImage = LoadOptionImage("data\\menu\\opciones\\boton_noactivo.pcx");
    LoadOptions();
    SetMouseCursor(0, 0, 0);
    ShowMouseCursor(1);
    // The folder stays on the search path until here because LoadOptions still creates the arrow
    // images from file names.
    SearchPath.Remove(kFolder);
}

void LoadOptions() {
    const MenuSection screen = ReadMenuSection("MENU_OPCIONES", kOptionsSectionMax);
    // Each read moves this offset on, so the reads must follow the order of the fields in the
    // section, including those whose value is dropped.
    DWORD offset = 0;
    // The row number is the button index that OnOptionsClick tests: 1 accepts, 2 leaves, 3 reloads
    // the values.
    static const struct {
        BYTE label;
        int text, font;
    } kButtons[] = {{1, 688, 12}, {0, 637, 0}, {0, 638, 0}, {0, 692, 0}, {1, 693, 7}, {1, 694, 7}, {1, 695, 7}};
    for (int i = 0; i < 7; ++i) {
        int x, y, align;
        ReadButtonLayout(screen, offset, x, y, align);
        if (kButtons[i].label)
            MenuButtons[i].CreateLabel(x, y, GetText(kButtons[i].text), kButtons[i].font, align, -1);
        else
            MenuButtons[i].CreateText(x, y, GetText(kButtons[i].text), 9, 10, 11, align, -2, -1, -3);
    }
    MenuButtonCount = 7;

    const MenuSection s = ReadMenuSection("OPCIONES", kOptionsSectionMax);
    offset = 0;
    for (int i = 0; i < kOptionEntryMax; ++i) {
        OptionEntry& e = OptionEntries[i];
        const std::string tag = GetSectionString(s, offset);
        if (strcasecmp(tag.c_str(), "S/N") == 0) {
            const std::string section = GetSectionString(s, offset);
            const std::string key = GetSectionString(s, offset);
            GetSectionString(s, offset);  // a name, not used
            // The two declarations run from left to right, so x is read before y; as arguments of
            // one call their order would not be fixed.
            const int markX = GetSectionInt(s, offset), markY = GetSectionInt(s, offset);
            int x, y, align;
            const std::string name = ReadButtonLayout(s, offset, x, y, align);
            InitOptionEntry(e, 1, section.c_str(), key.c_str());
            // Only the disabled and the set state have a picture, so a clear mark is invisible,
            // hovered or not.
            e.buttons[1].CreateFromSurfaces(markX, markY, nullptr, nullptr, OptionMarkDisabledImage, OptionMarkImage);
            e.buttons[1].state = e.value ? 3 : 0;
            const int caption = YesNoCaption(i);
            SetOptionEntryCaption(e, {caption ? GetText(caption) : name}, x, y, 6, align);
        } else if (strcasecmp(tag.c_str(), "ELEC") == 0) {
            const std::string section = GetSectionString(s, offset);
            const std::string key = GetSectionString(s, offset);
            InitOptionEntry(e, 2, section.c_str(), key.c_str());
            for (int arrow = 1; arrow <= 2; ++arrow) {
                const std::string file = GetSectionString(s, offset);
                const int x = GetSectionInt(s, offset), y = GetSectionInt(s, offset);
                // Only the hover image: the arrows show while the pointer is on them.
                e.buttons[arrow].CreateImage(x, y, nullptr, file.c_str(), nullptr, nullptr);
            }
            const int n = GetSectionInt(s, offset);
            // The value names (not used), up to the section's end whatever the count says.
            for (int k = 0; k < n; ++k) {
                const DWORD before = offset;
                GetSectionString(s, offset);
                // An offset that did not move means the section is used up, so a count larger than
                // the data cannot keep the loop going.
                if (offset == before) break;
            }
            // The count is held between 0 and kOptionValueMax. The names were still skipped by the
            // full count, which keeps the offset right for the fields that follow.
            const int kept = n < 0 ? 0 : n > kOptionValueMax ? kOptionValueMax : n;
            if (kept != n) ClientDebugLog("Options: entry %d lists %d values; %d kept", i, n, kept);
            int x, y, align;
            x = GetSectionInt(s, offset);
            y = GetSectionInt(s, offset);
            align = GetSectionInt(s, offset);
            const int base = ListTextBase(i);
            if (!base) AbortGame("ERROR", "%s", "Failed captioning options");
            std::vector<std::string> texts;
            for (int k = 0; k < kept; ++k) texts.emplace_back(GetText(base + k));
            SetOptionEntryCaption(e, texts, x, y, 6, align);
        } else {
            // The first tag that is neither kind ends the table; the remaining entries are not
            // filled.
            break;
        }
    }
    // Done after the whole table is loaded, as filling an entry unlocks it.
    if (FromWorld())
        for (int i : {8, 6, 14}) Lock(OptionEntries[i]);
    if (!AlternativeDepth) Lock(OptionEntries[13]);
}

void DrawOptionButtons() {
    if (!BackBlock || !BackBlock->surface) return;
    for (OptionEntry& e : OptionEntries)
        for (CheckButton& b : e.buttons) {
            // A state without a picture draws nothing. That is how arrows stay hidden until state
            // 1 and clear marks stay hidden altogether.
            BLOCK* image = b.state < 4 ? b.images[b.state] : nullptr;
            if (!image || !image->surface) continue;
            const int left = b.align == 1 ? b.x - image->width / 2 : b.align == 2 ? b.x - image->width : b.x;
            if (DrawWatch) DrawWatch->Button(b.kind, left, b.y, image->width, image->height);
            BlitClipped(image->surface, BackBlock->surface, 0, 0, image->width, image->height, left, b.y, 1);
        }
}

void UpdateOptionButtonsHover() {
    if (CursorShapeNumber == 1) return;
    const int old = HoveredOption;
    HoveredOption = -1;
    HoveredOptionButton = 0;
    for (int i = 0; i < kOptionEntryMax; ++i) {
        OptionEntry& e = OptionEntries[i];
        if (!e.kind || e.locked) continue;
        int hit = 0;
        // The caption of a yes/no entry counts as its mark, so pointing at the words is enough to
        // toggle it.
        if (e.kind == 1 && e.buttons[0].kind && Inside(e.buttons[0])) hit = 1;
        for (int k = 1; k < e.buttonCount; ++k) {
            CheckButton& b = e.buttons[static_cast<std::size_t>(k)];
            if (!b.kind || b.kind == 3 || b.state == 2) continue;
            const bool inside = Inside(b) || (hit == k);
            // State 3 is the set mark and must survive hovering; changing it to 0 or 1 would make
            // the entry look clear.
            if (b.state != 3) b.state = inside ? 1 : 0;
            if (inside && !hit) hit = k;
        }
        if (!hit) continue;
        HoveredOption = i;
        HoveredOptionButton = hit;
        // The cursor changes only when the pointer comes from no option at all, while the sound
        // plays on each change of entry.
        if (old < 0) SetMouseCursor(0, 0, 1);
        if (i != old) PlayMenuSample(MenuHoverSample);
        break;
    }
    if (HoveredOption < 0 && old >= 0) SetMouseCursor(0, 0, 0);
}

void DropOptionHover() {
    if (HoveredOption < 0) return;
    for (OptionEntry& e : OptionEntries)
        for (std::size_t k = 1; k < e.buttons.size(); ++k)
            if (e.buttons[k].state == 1) e.buttons[k].state = 0;
    HoveredOption = -1;
    HoveredOptionButton = 0;
}

void UpdateOptions() {
    if (ConsoleOpen) return;
    if (KeyHit[VK_ESCAPE]) {
        // Clearing the hit uses up the key press, so the screen that comes next does not react to
        // it as well.
        KeyHit[VK_ESCAPE] = 0;
        LeaveOptions();
    } else if (KeyHit[VK_RETURN]) {
        KeyHit[VK_RETURN] = 0;
        AcceptOptions();
    }
}

void OnOptionsClick() {
    if (MenuLeftPressed()) {
        MouseState.LeftClick = 0;
        if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
        if (HoveredOption >= 0 && HoveredOption < kOptionEntryMax) {
            OptionEntry& e = OptionEntries[HoveredOption];
            if (e.kind == 1) {
                e.value = !e.value;
                ShowValue(e, 6);
            } else if (e.kind == 2 && !e.values.empty()) {
                const int n = static_cast<int>(e.values.size());
                // Steps and wraps around: with three values, the first arrow takes 0 to -1 and
                // then 2, and the second takes 2 to 3 and then 0. A stored value beyond the list
                // also comes back into range here.
                e.value += HoveredOptionButton == 1 ? -1 : 1;
                if (e.value < 0) e.value = n - 1;
                if (e.value >= n) e.value = 0;
                ShowValue(e, 6);
            }
        } else if (HoveredButton == 1) {
            AcceptOptions();
        } else if (HoveredButton == 2) {
            LeaveOptions();
        } else if (HoveredButton == 3) {
            for (OptionEntry& e : OptionEntries) {
                if (!e.kind || e.locked) continue;
                // Reads with the flag set to true, where InitOptionEntry uses false. The result is
                // only shown; it reaches the ini when the player accepts.
                e.value = ReadIniInt(e.section.c_str(), e.key.c_str(), true);
                ShowValue(e, 6);
            }
        }
    }
    MenuConsumeRightPress();
}

void CloseOptions() {
    FreeMenuBackground();
    FreeWindowImage(OptionMarkImage);
    FreeWindowImage(OptionMarkDisabledImage);
    ResetMenuButtons();
    for (OptionEntry& e : OptionEntries) e.Release();
    HoveredOption = -1;
    if (FromWorld()) {
        if (game_status != COMBATE) SetClientBusy(0);
        RefreshAllListBoxes();
    }
}

void RestoreOptionSurfaces() {}
