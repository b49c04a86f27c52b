// The credits sub-screen: the language's credit lines as a column of centred
// labels that climbs by itself and follows the mouse, with a flick that
// carries on and slows down.

#include <cstdio>
#include <string>

#include "Orvane/AppFrame.h"
#include "Orvane/Ident.h"
#include "Orvane/Video.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/GameSound.h"
#include "client/services/FrameTiming.h"
#include "client/services/Program.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "platform/input.h"

// Turns the credit lines into labels that hold only their offset within a column, while one shared
// value, CreditsScroll, places the whole column on screen. OpenCredits loads the labels and starts
// the column below the view. DrawCredits then advances the scroll by elapsed time plus fling and
// wraps it at both ends. DragCredits overwrites the same scroll while the button is held and sets
// the fling on release, which DrawCredits wears down call by call.
std::vector<CheckButton> CreditLabels;
int CreditsHeight = 0;
// CreditsScroll is the screen y of the column's top, so it falls as the text climbs. A positive
// CreditsFling speeds the climb, a negative one works against it.
float CreditsScroll = 0, CreditsFling = 0;
int CreditsDragAnchor = 0;
BYTE CreditsButtonWasDown = 0;
int CreditsLastMouseY = 0;
DWORD CreditsLastTime = 0;

namespace {

constexpr int kCreditsTop = 134;

// Changes a to z only; other bytes, such as accented letters, pass through as they are.
std::string Upper(const char* text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

void OpenCredits() {
    LoadMenuBackground("Creditos", "data\\nuevo\\losmaswapos.pcx");
    LoadCredits();
    SetMouseCursor(0, 0, 0);
    ShowMouseCursor(1);
    CreditsScroll = 480;
    CreditsFling = 0;
    CreditsButtonWasDown = 0;
    // Taken after the loading, so the first DrawCredits does not count the load time as elapsed
    // and jump.
    CreditsLastTime = GetTimer();
    SearchPath.Remove("DATA\\MENU\\Creditos\\");
}

void LoadCredits() {
    char path[512];
    std::snprintf(path, sizeof path, "%s%sLANGUAGES\\%s_Lan_Credits.Ini", BaseDir, "DATA\\CONFIG\\", LanguageCode);
    const MenuSection s = ReadIniSection(path, "CREDITS", kCreditsSectionMax);
    DWORD offset = 0;
    int x, y, align;
    ReadButtonLayout(s, offset, x, y, align);
    MenuButtons[0].CreateText(x, y, GetText(638), 9, 10, 11, align, -2, -1, -3);
    ReadButtonLayout(s, offset, x, y, align);
    MenuButtons[1].CreateLabel(x, y, GetText(689), 12, align, -1);
    MenuButtonCount = 2;

    // The lines: the section ends at its empty line, so the loop is bounded by its size.
    std::vector<const char*> lines;
    for (const char* line = GetSectionString(s, offset); *line; line = GetSectionString(s, offset))
        lines.push_back(line);
    // Counts the lines that become labels, leaving out the '|' gaps, so the vector gets its final
    // size before any label is created.
    std::size_t labels = 0;
    for (const char* line : lines) labels += line[0] != '|';
    CreditLabels.clear();
    CreditLabels = std::vector<CheckButton>(labels);
    int column = 0;
    std::size_t n = 0;
    for (const char* line : lines) {
        if (line[0] == '|') {
            column += 15;
            continue;
        }
        CheckButton& label = CreditLabels[n++];
        if (line[0] == '#')
            label.CreateLabel(320, column, line + 1, 13, 1, -1);
        else if (line[0] == '&')
            label.CreateLabel(320, column, Upper(line + 1).c_str(), 15, 1, -1);
        else
            label.CreateLabel(320, column, line, 15, 1, -1);
        column += 20;
    }
    // Example: the lines "#A", "B", "|", "C" put labels at 0, 20 and 55, and the height comes to
    // 75 + 15 = 90.
    CreditsHeight = column + 15;
}

void DrawCredits() {
    const DWORD now = GetTimer();
    const float dt = static_cast<float>(now - CreditsLastTime);
    CreditsLastTime = now;
    // The fling loses 0.02 per call, whatever the elapsed time, and stops at zero instead of
    // changing sign: a fling of 5 lasts about 250 calls.
    if (CreditsFling < 0) {
        CreditsFling += 0.02f;
        if (CreditsFling >= 0) CreditsFling = 0;
    } else if (CreditsFling > 0) {
        CreditsFling -= 0.02f;
        if (CreditsFling <= 0) CreditsFling = 0;
    }
    const float step = dt / 1000.0f * 30.0f + CreditsFling;
    FrameStep = step;
    const int scroll = static_cast<int>(CreditsScroll);
    // With a height of 90, a scroll under 29 restarts at 490, below the view, and one over 495
    // goes to 34, with the column just above the top edge. Both landing points lie inside the
    // limits, so one wrap does not set off the other.
    if (scroll < kCreditsTop - CreditsHeight - 15)
        CreditsScroll = 490;
    else if (scroll > 495)
        CreditsScroll = static_cast<float>(kCreditsTop - CreditsHeight - 10);
    CreditsScroll -= step;
    if (!BackBlock || !BackBlock->surface) return;
    SetClipRect(640, 480, 0, kCreditsTop);
    const int top = static_cast<int>(CreditsScroll);
    for (CheckButton& label : CreditLabels) {
        BLOCK* image = label.images[label.state < 4 ? label.state : 0];
        if (!image || !image->surface) continue;
        BlitClipped(image->surface, BackBlock->surface, 0, 0, image->width, image->height,
                    label.x - image->width / 2, label.y + top, 1);
    }
    ResetClipRect();
}

void UpdateCreditsKeys() {
    if (!ConsoleOpen && KeyHit[VK_ESCAPE]) {
        KeyHit[VK_ESCAPE] = 0;
        MenuSetState(0, 1);
    }
}

void DragCredits() {
    // On release, a quarter of the last movement becomes the fling. Moving up 20 pixels gives
    // -(-20) / 4 = 5, which carries on upwards. It must run before the last position is updated
    // below.
    if (!MouseState.LeftDown && CreditsButtonWasDown)
        CreditsFling = -static_cast<float>(MouseState.Y - CreditsLastMouseY) / 4.0f;
    if (MenuLeftPressed()) {
        MouseState.LeftClick = 0;
        if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
        if (HoveredButton == 0) {
            MenuSetState(0, 1);
            MenuConsumeRightPress();
            return;
        }
        // Keeps the grabbed point under the pointer: pressed at 300 with the scroll at 200, the
        // anchor is 100, and moving to 280 gives 180.
        CreditsDragAnchor = MouseState.Y - static_cast<int>(CreditsScroll);
    } else if (MouseState.LeftDown) {
        CreditsScroll = static_cast<float>(MouseState.Y - CreditsDragAnchor);
    }
    CreditsButtonWasDown = MouseState.LeftDown;
    CreditsLastMouseY = MouseState.Y;
    MenuConsumeRightPress();
}

void CloseCredits() {
    FreeMenuBackground();
    CreditLabels.clear();
    ResetMenuButtons();
}
