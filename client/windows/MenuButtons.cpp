// The shared screen buttons of the full-screen screens, and the readers of
// the layout sections of "Menu2.INI".

#include "client/windows/MenuButtons.h"

#include <cstdio>
#include <cstdlib>

#include "KVDLibrary/KVD.h"
#include "Orvane/Video.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/GameSound.h"
#include "client/services/FrameTiming.h"
#include "client/services/Program.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/DrawWatch.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "platform/profile.h"

// Keeps one table of screen buttons for the full-screen screens, draws it, tests it against the
// pointer, and reads the ini lines that place such buttons. A screen fills MenuButtons and
// MenuButtonCount; UpdateButtonsHover then sets an entry's state, and DrawButtons uses that state
// to pick the image. Hovering is remembered in HoveredButton between calls, so sound and cursor
// react to a change and not to a resting pointer. The section readers share a running offset: a
// call consumes one line and leaves the offset on the next, so values must be read in the order
// they stand in the section.
CheckButton MenuButtons[kMenuButtonMax];
DWORD MenuButtonCount = 0;
int HoveredButton = -1;

namespace {

// x of an entry's left edge by its alignment over a width.
int AlignedX(const CheckButton& b, int width) {
    // With x 320 and width 100, align 1 gives 270 (x is the centre), align 2 gives 220 (x is the
    // right edge), and other values keep 320.
    if (b.align == 1) return b.x - width / 2;
    if (b.align == 2) return b.x - width;
    return b.x;
}

void DrawScrollingLabel(CheckButton& b, BLOCK* image) {
    // The step is scaled by FrameStep, so the label's speed follows the frame time and not the
    // number of frames.
    const float step = 0.1f * FrameStep;
    int x = b.x;
    if (b.scrollMode == 1) {
        // The clip rectangle is passed as right, bottom, left, top. Mode 1 centres its strip on
        // b.x and ignores the alignment.
        SetClipRect(b.x + b.scrollWidth / 2, 480, b.x - b.scrollWidth / 2, 0);
    } else {
        x = AlignedX(b, b.scrollWidth);
        SetClipRect(x + b.scrollWidth, 480, x, 0);
    }
    BlitClipped(image->surface, BackBlock->surface, 0, 0, image->width, image->height,
                x + static_cast<int>(b.scrollOffset), b.y, 1);
    // The clip must be lifted here, or later drawing would stay cut to this label's strip.
    ResetClipRect();
    const float textWidth = static_cast<float>(image->width);
    if (b.scrollMode == 1) {
        b.scrollOffset -= step;
        // The text restarts one pixel right of the strip: a scrollWidth of 200 gives offset 101,
        // while the strip ends at b.x + 100.
        if (b.scrollOffset < -1.5f * textWidth) b.scrollOffset = 0.5f * b.scrollWidth + 1;
    } else if (b.scrollDirection) {
        b.scrollOffset += step;
        if (b.scrollOffset > 0.2f * b.scrollWidth) b.scrollDirection = 0;
    } else {
        b.scrollOffset -= step;
        // The label swings between two turning points. With scrollWidth 200 and a 300 wide text
        // the offset runs from 40 down to -140, where the text's right end stands at 160, and
        // back.
        if (b.scrollOffset < 0.8f * b.scrollWidth - textWidth) b.scrollDirection = 1;
    }
}

}  // namespace

void DrawButtons() {
    if (!BackBlock || !BackBlock->surface) return;
    // The count is limited to the table's size, so a count above kMenuButtonMax can't lead past
    // the array.
    const DWORD count = MenuButtonCount < kMenuButtonMax ? MenuButtonCount : kMenuButtonMax;
    for (DWORD i = 0; i < count; ++i) {
        CheckButton& b = MenuButtons[i];
        BLOCK* image = b.state < 4 ? b.images[b.state] : nullptr;
        if (!image || !image->surface) continue;
        if (DrawWatch) DrawWatch->Button(b.kind, AlignedX(b, image->width), b.y, image->width, image->height);
        if (b.scrollWidth)
            DrawScrollingLabel(b, image);
        else
            BlitClipped(image->surface, BackBlock->surface, 0, 0, image->width, image->height, AlignedX(b, image->width),
                        b.y, 1);
    }
}

void UpdateButtonsHover(BYTE setCursor) {
    if (CursorShapeNumber == 1) {
        // No entry is hovered in this case, but the cursor and the states of the buttons stay as
        // they were.
        HoveredButton = -1;
        return;
    }
    if (ConsoleOpen || ModalWin || MouseOverWin || MouseCapturedByWin) {
        HoveredButton = -1;
        if (setCursor) SetMouseCursor(0, 0, 0);
        return;
    }
    const int old = HoveredButton;
    HoveredButton = -1;
    const DWORD count = MenuButtonCount < kMenuButtonMax ? MenuButtonCount : kMenuButtonMax;
    for (DWORD i = 0; i < count; ++i) {
        CheckButton& b = MenuButtons[i];
        // Skipped entries keep their state, so a button in state 2 stays in it whatever the
        // pointer does.
        if (b.kind == 0 || b.kind == 3 || b.state == 2) continue;
        const int left = AlignedX(b, b.width);
        // The borders themselves don't count: with left 100 and width 50, X from 101 to 149 is
        // inside. The test uses the entry's own width and height, while drawing uses those of the
        // image.
        const bool inside = MouseState.X > left && MouseState.Y > b.y && MouseState.X < left + b.width &&
                            MouseState.Y < b.y + b.height;
        // State 3 survives the hover test, yet such an entry can still become HoveredButton.
        if (b.state != 3) b.state = inside ? 1 : 0;
        if (!inside) continue;
        HoveredButton = static_cast<int>(i);
        if (HoveredButton != old) {
            if (setCursor) SetMouseCursor(0, 0, 1);
            PlayMenuSample(MenuHoverSample);
        }
    }
    // The normal cursor is set back once, on leaving a button, and not on each call with nothing
    // hovered.
    if (HoveredButton < 0 && old >= 0 && setCursor) SetMouseCursor(0, 0, 0);
}

void ResetMenuButtons() {
    for (CheckButton& b : MenuButtons) b.Reset();
    MenuButtonCount = 0;
    HoveredButton = -1;
}

// ---- Menu2.INI ---------------------------------------------------------------------------------

MenuSection ReadIniSection(const char* path, const char* section, DWORD size) {
    MenuSection s;
    s.bytes.assign(size + 2, 0);  // the last two NULs always end the section, whatever was cut
    GetPrivateProfileSectionA(section, s.bytes.data(), size, path);
    return s;
}

MenuSection ReadMenuSection(const char* section, DWORD size) {
    char path[512];
    // No separator is put between the parts, so BaseDir has to end with one.
    std::snprintf(path, sizeof path, "%s%sMenu2.INI", BaseDir, "DATA\\CONFIG\\");
    return ReadIniSection(path, section, size);
}

const char* GetSectionString(const MenuSection& section, DWORD& offset) {
    const std::vector<char>& b = section.bytes;
    // At the section's end (its empty line) the offset stays and every further line is empty.
    if (offset >= b.size() || b[offset] == 0) return "";
    // The result points into the section's bytes and is valid while that MenuSection lives
    // unchanged. For the lines "OK" and "320" the offset goes 0, 3, 7; at 7 stands the empty line.
    const char* line = b.data() + offset;
    while (offset < b.size() && b[offset]) ++offset;
    if (offset < b.size()) ++offset;
    return line;
}

int GetSectionInt(const MenuSection& section, DWORD& offset) {
    const char* line = GetSectionString(section, offset);
    const long n = std::strtol(line, nullptr, 10);
    // Values are held within -100000 and 100000, so "250000" reads as 100000. A line without a
    // number gives 0 but is still consumed.
    return n < -100000 ? -100000 : n > 100000 ? 100000 : static_cast<int>(n);
}

const char* ReadButtonLayout(const MenuSection& section, DWORD& offset, int& x, int& y, int& align) {
    // These four reads must stay separate and in this order, because each one moves the offset. If
    // the section ends early, the remaining numbers are 0.
    const char* name = GetSectionString(section, offset);
    x = GetSectionInt(section, offset);
    y = GetSectionInt(section, offset);
    align = GetSectionInt(section, offset);
    return name;
}

void PlayMenuSample(SAMPLE* sample) {
    if (sample) PlaySample(sample, FALSE);
}
