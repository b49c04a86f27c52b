// Caption, question, message and notice windows.

#include "client/windows/MessageWin.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Orvane/Video.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/services/kernelvornhal.h"
#include "client/windows/WindowsHooks.h"

// Builds small framed windows with a title, a text and buttons, and starts or ends the states tied
// to some of them, camping and mini-game requests. Texts with arguments are formatted into a local
// buffer first. Question, message and camp windows then go through OpenModalCaption, which lays
// out the caption and adds a drag bar; the notices are laid out by NoticeDesc, which paints the
// text into the window's background. Either way a descriptor and a control table end in CreateWin,
// with GameWinEvent as the handler. CloseGameInvitations works through optional hooks in
// WindowsGame, so it tests them before calling.
BYTE MiniGameJoinPending = 0;
char MiniGameTitle[64] = "";
BYTE MiniGameKind = 0;
#include "client/net/GameNetwork.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/GameWinEvent.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/GameWinId.h"
#include "platform/clock.h"

namespace {

constexpr int kTextSize = 1024;
constexpr char kNoText[] = "[NOTEXT]";

// A frame piece that isn't loaded counts as 0 wide, so layouts can still be computed without it.
int FrameWidth(int index) { return WinFrameSet[index] ? WinFrameSet[index]->width : 0; }
int FrameHeight(int index) { return WinFrameSet[index] ? WinFrameSet[index]->height : 0; }

// A text button in the centred bottom row.
void SetButton(WinControl& control, BYTE id, const char* text) {
    // The control's type doubles as the button's id, which is how buttons such as 7 and 8 are told
    // apart.
    control.type = id;
    control.layout = 2;
    control.text = CopyString(text);
}

// The drag bar across the top of a window of that width.
void SetDragBar(WinControl& control, int width) {
    control.type = 3;
    control.width = static_cast<WORD>(width);
    control.height = static_cast<WORD>(FrameHeight(1));
}

// A modal caption window: drag bar first, then one button per (id, text) pair.
WindowRec* OpenModalCaption(DWORD id, const char* title, const char* text,
                            std::initializer_list<std::pair<BYTE, const char*>> buttons, DWORD_PTR data = 0) {
    // The window starts with size 0 by 0 and gets its measures from LayoutCaptionWin. The drag bar
    // copies desc->width, so it has to be set after that call.
    WindowDesc* desc = NewWindowDesc(id, 0, 0, 0, 0, GameWinEvent);
    desc->layer = 3;
    desc->data = data;
    desc->frame = kWinFrameShaded;
    LayoutCaptionWin(desc, title, text);
    // One slot more than there are buttons: two buttons make three controls, the drag bar at 0 and
    // the buttons at 1 and 2.
    WinControlTable* controls = NewWinControlTable(static_cast<BYTE>(1 + buttons.size()));
    SetDragBar(controls->controls[0], desc->width);
    int i = 1;
    for (const auto& [control, label] : buttons) SetButton(controls->controls[i++], control, label);
    return CreateWin(desc, controls);
}

// The notices' own layout: lines wrapped in font 2, centred, title in font 20.
WindowDesc* NoticeDesc(DWORD id, int width, int extraHeight, const char* title, const char* text) {
    const int left = FrameWidth(3);
    // The line count is capped at the size of WrappedLines, which the loop below reads by index;
    // text beyond the cap isn't shown.
    const int lines = std::min(WrapTextLines(2, width - 3 * left, text), kWrappedLineCount);
    const int charHeight = GetFontLineHeight(2);
    // With a font height of 10, three lines and an extraHeight of 80 the window is 3 * 11 + 80 =
    // 113 high. The drawing below steps 12 per line, so each line also uses one pixel of
    // extraHeight.
    WindowDesc* desc = NewWindowDesc(id, 0, 0, width, lines * (charHeight + 1) + extraHeight, GameWinEvent);
    desc->layer = 3;
    BuildWinFrameSurface(desc);
    // The text is painted once into the background surface, which is why BuildWinFrameSurface
    // comes first. Without a surface the descriptor is still returned, with no text on it.
    if (BLOCK* surface = desc->background) {
        const int inner = width - FrameWidth(3) - FrameWidth(5);
        int y = FrameHeight(0) + 6;
        for (int i = 0; i < lines; ++i, y += charHeight + 2)
            PrintFontTextShadow(2, surface, left + (inner - GetTextWidth(2, WrappedLines[i])) / 2, y, WrappedLines[i],
                                1, 1);
        PrintFontText(20, surface, FrameWidth(0), 4, title, 1, 0);
    }
    // Centres on the 640 x 480 screen: a width of 320 gives x 160.
    desc->x = (640 - desc->width) / 2;
    desc->y = (480 - desc->height) / 2;
    return desc;
}

// The camp window's title and the seconds left of its countdown (its data is the opening tick).
void DrawCampCountdown(WindowRec* win) {
    const WindowDesc& d = win->desc;
    const char* title = GetText(1037);
    UseFontOwnColours(15, title);
    PrintFontText(15, BackBlock, d.x + 6 + (d.width - GetTextWidth(15, title)) / 2, d.y + 35, title, 0, 0);
    // The unsigned tick difference stays right when the tick counter wraps round. Whole seconds
    // are taken off: with CampingSeconds 30 and 12900 ms gone, 18 is shown.
    const int left = CampingSeconds - static_cast<int>((GetTickCount() - static_cast<DWORD>(d.data)) / 1000);
    // Zero is still drawn; below it the number disappears and the title stays.
    if (left >= 0) {
        char text[256];
        std::snprintf(text, sizeof text, GetFormat(1038, "%d"), left);
        UseFontOwnColours(20, text);
        PrintFontText(20, BackBlock, d.x + 6 + (d.width - GetTextWidth(20, text)) / 2, d.y + 58, text, 0, 0);
    }
}

// Escape stops camping.
BYTE CampEscape(WindowRec*) {
    CancelCamping();
    return 1;
}

}  // namespace

void OpenCaptionWin(DWORD id, const char* title, WinControlTable* controls, const char* format, ...) {
    if (!title || !controls || !format) {
        // The control table belongs to this function once passed in, so it is freed here when no
        // window will be made. A caller must not free or reuse it after the call.
        if (controls) delete[] controls->controls;
        delete controls;
        return;
    }
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WindowDesc* desc = NewWindowDesc(id, 0, 0, 0, 0, GameWinEvent);
    desc->frame = kWinFrameShaded;
    LayoutCaptionWin(desc, title, text);
    WindowRec* win = CreateWin(desc, controls);
    // The width is known only after the layout, so the first control is stretched here. A caller's
    // button therefore shouldn't be put in slot 0.
    if (win && win->controlCount > 0) win->controls[0].width = win->desc.width;
}

WindowRec* OpenQuestionWin(DWORD id, const char* title, DWORD style, const char* format, ...) {
    if (!title || !format) return nullptr;
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The style picks both the captions and the control ids, so the handler can tell a 7/8
    // question from a 9/10 one.
    switch (style) {
    case 0: return OpenModalCaption(id, title, text, {{7, GetText(95)}, {8, GetText(96)}});
    case 1: return OpenModalCaption(id, title, text, {{9, GetText(97)}, {10, GetText(98)}});
    default: return OpenModalCaption(id, title, text, {{9, kNoText}, {10, kNoText}});
    }
}

WindowRec* OpenMessageWin(const char* title, const char* buttonText, const char* format, ...) {
    if (!title || !buttonText || !format) return nullptr;
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return OpenModalCaption(0, title, text, {{7, buttonText}});
}

// OpenMessageWin doesn't look for an earlier message, so several may be open. The search is
// repeated until none is found, which relies on CloseWin taking the window out of FindWin's reach
// at once.
void CloseMessageWins() {
    while (WindowRec* win = FindWin(kMessageWin)) CloseWin(win);
}

void OpenCampWin(const char* title, const char* buttonText, const char* format, ...) {
    if (FindWin(kCampWin) || !title || !buttonText || !format) return;
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // One tick value serves both the window's data and CampingStart, so the countdown shown and
    // the camping state begin at the same moment.
    const DWORD now = GetTickCount();
    if (WindowRec* win = OpenModalCaption(kCampWin, title, text, {{10, buttonText}}, now)) {
        // These are set on the created window because OpenModalCaption gives its windows the
        // shaded frame and no countdown or Escape handler.
        win->desc.frame = kWinFrameDark;
        win->desc.drawExtra = DrawCampCountdown;
        win->desc.escapeKey = CampEscape;
    }
    // From here on the steps don't depend on the window: position and camp message are sent and
    // camping starts even if CreateWin returned null.
    SendStaticPosition();
    SendCampHere();
    ClientDebugLog("Sent CampHere message");
    Camping = 1;
    CampingStart = now;
}

void OpenGameRequestWin() {
    // The title is changed in place, so other readers of MiniGameTitle see capitals too. The cast
    // to unsigned char is needed because toupper is undefined for negative char values.
    for (char* c = MiniGameTitle; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    WinControlTable* controls = NewWinControlTable(2);
    // The button goes into slot 1, since OpenCaptionWin stretches slot 0 to the window's width.
    SetButton(controls->controls[1], 10, GetText(101));
    // The text is passed through "%s", so a percent sign in it isn't taken as a format.
    OpenCaptionWin(21, MiniGameTitle, controls, "%s", GetText(102));
}

void CloseGameInvitations() {
    // Both checks are asked anew at each use instead of being stored, so a later call sees what an
    // earlier hook changed. A missing hook counts as no opponent.
    const auto board = [] { return WindowsGame.boardOpponentSet && WindowsGame.boardOpponentSet(); };
    const auto cards = [] { return WindowsGame.cardHostSet && WindowsGame.cardHostSet(); };
    if (board() || cards()) {
        CloseWin(FindWin(kGameRequestWin));
        // A join still waiting for its answer is denied; otherwise a game is already agreed on and
        // is quit. The flag is cleared before the hooks run.
        if (MiniGameJoinPending) {
            MiniGameJoinPending = 0;
            if (board() && WindowsGame.boardDenyJoin) WindowsGame.boardDenyJoin();
            if (cards() && WindowsGame.cardDenyJoin) WindowsGame.cardDenyJoin();
        } else {
            if (board() && WindowsGame.boardQuit) WindowsGame.boardQuit();
            if (cards() && WindowsGame.cardRequestQuit) WindowsGame.cardRequestQuit();
        }
        // Comes last, because the deny and quit calls above are chosen by whether an opponent or
        // host is set.
        if (WindowsGame.forgetGameOpponents) WindowsGame.forgetGameOpponents();
    }
    // These windows are closed whether or not a game was found above.
    for (DWORD id = 22; id <= 28; ++id) CloseWin(FindWin(id));
}

void OpenNoticeWin(const char* text) {
    if (!text) return;
    // The earlier notice goes first, so a new text replaces it instead of stacking up.
    CloseWin(FindWin(kNoticeWin));
    WindowDesc* desc = NoticeDesc(58, 320, 80, GetText(690), text);
    desc->enterKey = desc->escapeKey = CloseWinByKey;
    // The notice has no drag bar, so its one button takes slot 0.
    WinControlTable* controls = NewWinControlTable(1);
    SetButton(controls->controls[0], 7, GetText(111));
    CreateWin(desc, controls);
}

void OpenConfirmNoticeWin(const char* text) {
    if (!text) return;
    // Unlike the plain notice, no Enter or Escape handler is set here; the two buttons carry the
    // answer.
    WindowDesc* desc = NoticeDesc(59, 340, 116, GetText(1047), text);
    WinControlTable* controls = NewWinControlTable(2);
    SetButton(controls->controls[0], 7, GetText(1044));
    SetButton(controls->controls[1], 8, GetText(1045));
    CreateWin(desc, controls);
}
