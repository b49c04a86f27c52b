// The chat window, chat lines and the drop-down console.

#include "client/windows/ChatWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/Relations.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/ListWindows.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/GameWinId.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/services/textfile.h"
#include "platform/input.h"
#include "platform/profile.h"

// Builds the chat and console windows, feeds formatted lines into their lists and keeps the F-key
// chat macros. ChatPrintf drops lines of ignored channels and sends the rest to two windows, while
// ConsolePrintf chooses between console and chat by ConsoleOpen, which OpenConsole and
// CloseConsole switch. Macros are read from the INI through AccelKeySlot into FKeyMacros, from
// where GetFKeyMacro hands them to the input line and SaveAcceleratorKeys writes them back.
WindowRec* ChatWin = nullptr;

namespace {

// A display-only list of lines (no highlight, no clicks) in font 1.
ListBoxDesc* NewLineListDesc(int x, int y, int width, int lines, int maxItems) {
    // The lines argument ends up as the list's height in pixels, not as a number of lines: the
    // callers pass four line heights and 213.
    auto* desc = new ListBoxDesc{};
    const BitmapFont* font = FontOf(1);
    desc->kind = 2;
    desc->type = 1;
    desc->font = 1;
    desc->x = x;
    desc->y = y;
    desc->lineHeight = static_cast<WORD>((font ? font->lineHeight : 0) + 2);
    desc->width = static_cast<WORD>(width);
    desc->height = static_cast<WORD>(lines);
    desc->maxItems = static_cast<WORD>(maxItems);
    return desc;
}

}  // namespace

ListBox* OpenChatWin() {
    const BitmapFont* font = FontOf(1);
    const int lineHeight = (font ? font->lineHeight : 0) + 2;
    const int listHeight = 4 * lineHeight;
    const int barHeight = ChatBarImage ? ChatBarImage->height : 0;
    // With a font 14 pixels high and a bar of 10, a line takes 16, the list 64 and the window 64 +
    // 10 + 5 = 79. Its top is then 465 - 79 = 386, so the bottom edge stays at 465.
    const int height = listHeight + barHeight + 5;
    WindowDesc* desc = NewWindowDesc(kChatWin, 0, 465 - height, 640, height, GameWinEvent);
    desc->layer = 2;
    // The world's clicks pass it off its grip, which resizes it; its lines are redrawn as it scrolls.
    desc->behaviour = kWinClickThrough | kWinGripResizes | kWinRedrawsOnScroll;
    WinControlTable* controls = NewWinControlTable(1);
    controls->controls[0].type = 4;
    controls->controls[0].image = ChatBarImage;
    ChatWin = CreateWin(desc, controls);
    if (!ChatWin) return nullptr;
    return CreateListBox(ChatWin, NewLineListDesc(0, barHeight + 5, 640, listHeight, kChatWinLines));
}

void SetChatWinTop(int y) {
    WindowRec* win = FindWin(kChatWin);
    if (!win || !win->controls) return;
    ListBox* lb = win->listBoxes;
    WinControl* bar = &win->controls[0];
    // Raised only when the list already shows its end, so that resizing keeps the newest line in
    // view. It is cleared again below because it is meant for this one resize.
    if (bar->type == 4 && lb && ListBoxAtEnd(lb)) KeepListAtEnd = 1;
    WinSendEvent(win, bar, lb, nullptr, 3, 3, 0, y - bar->y);
    if (lb) RenderListBox(lb, 1);
    KeepListAtEnd = 0;
}

void CreateConsoleWin() {
    const int width = ConsoleImage ? ConsoleImage->width : 640;
    const int height = ConsoleImage ? ConsoleImage->height : 250;
    // Starting at -height puts the window just above the screen, ready to slide down.
    WindowDesc* desc = NewWindowDesc(kConsoleWin, 0, -height, width, height, GameWinEvent);
    desc->background = ConsoleImage;
    desc->layer = 1;
    desc->behaviour = kWinSlidesDown;
    WindowRec* win = CreateWin(desc, nullptr);
    ConsoleListBox = win ? CreateListBox(win, NewLineListDesc(1, 34, 636, 213, kConsoleLines)) : nullptr;
}

void OpenConsole() {
    ClearInputFocusForState();
    ConsoleSlideState = 1;
    ConsoleOpen = 1;
}

// ConsoleOpen changes at once, not at the end of the slide, so ConsolePrintf already writes to the
// chat while the console is still moving up.
void CloseConsole() {
    ConsoleSlideState = 2;
    ConsoleOpen = 0;
}

// The bits do not follow the channel order. An EventIgnore of 5, which is 4 + 1, drops channels 1
// and 2.
BYTE ChatChannelFilterBit(unsigned char channel) {
    switch (channel) {
    case 1: return 4;
    case 2: return 1;
    case 3: return 2;
    case 4: return 8;
    default: return 0;
    }
}

void ChatPrintf(unsigned char channel, const char* format, ...) {
    if (!format) return;
    const BYTE bit = ChatChannelFilterBit(channel);
    if (bit && (EventIgnore & bit)) return;
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    for (DWORD window : {2u, 12u}) {
        // The finished line is passed as an argument and not as the format, so a percent sign in a
        // player's text is printed as it is.
        if (channel == 0)
            WinListPrintf(window, "#a%c %s", 221, line);
        else
            WinListPrintf(window, "%s", line);
    }
}

bool OpenMultiChatWindow(bool isPrivate) {
    OpenMultiChatWin(isPrivate ? 0 : 1);
    const WindowRec* win = FindWin(kMultiChatWin);
    if (!win) return false;
    // What was being typed on the chat line goes on in the window's own line.
    char typed[kInputLineSize];
    // Copied before the focus moves to field 2, since InputLine follows the field being typed in.
    std::snprintf(typed, sizeof typed, "%s", InputLine.text);
    GameInput.SetFieldPos(2, win->desc.x + 18, win->desc.y + 192);
    GameInput.SetFocus(2, 1);
    if (typed[0]) GameInput.SetText(2, typed);
    return true;
}

void CloseMultiChatWindow() {
    if (WindowRec* win = FindWin(kMultiChatWin)) CloseWin(win);
    // Both pointers are dropped even if the window was already gone, so neither can refer to a
    // destroyed list.
    MultiChatListBox = MultiChatUserListBox = nullptr;
    GameInput.SetFocus(1, 1);
}

void ConsolePrintf(const char* format, ...) {
    if (!format) return;
    char line[kConsoleLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (ConsoleOpen)
        ConsolePrint("%s", line);
    else
        ChatPrintf(0, "%s", line);
}

// ---- F-key chat macros ----------------------------------------------------------------------

std::string FKeyMacros[kFKeyMacroCount];

namespace {

// Slot of an F-key name ("F1".."F12" → 0..11, "SF1".."SF12" → 12..23), -1 otherwise.
int FKeySlot(const char* key) {
    // "SF3" sets the base to 12 and gives 12 + 3 - 1 = 14, and "F12" gives 11. "F0", "F13", a bare
    // "F" and a third digit all give -1.
    if (!key) return -1;
    int base = 0;
    if (LowerCaseCp1252(static_cast<unsigned char>(key[0])) == 's') {
        base = 12;
        ++key;
    }
    if (LowerCaseCp1252(static_cast<unsigned char>(key[0])) != 'f') return -1;
    ++key;
    int n = 0;
    for (int digits = 0; *key; ++key, ++digits) {
        if (!std::isdigit(static_cast<unsigned char>(*key)) || digits == 2) return -1;
        n = n * 10 + (*key - '0');
    }
    return n >= 1 && n <= 12 ? base + n - 1 : -1;
}

// "F%d" or "SF%d" of a slot.
std::string FKeyName(int slot) {
    // Reverse of FKeySlot: slot 14 becomes "SF" and 14 % 12 + 1 = 3.
    return (slot >= 12 ? "SF" : "F") + std::to_string(slot % 12 + 1);
}

}  // namespace

void LoadAcceleratorKeys() {
    for (int slot = 0; slot < kFKeyMacroCount; ++slot) {
        char text[kFKeyMacroMax + 1];
        const std::string key = FKeyName(slot);
        GetPrivateProfileStringA("StringAcc", key.c_str(), "", text, sizeof text, kAcceleratorIni);
        // A key without text leaves its slot as it was.
        if (*text) AccelKeySlot(key.c_str(), text);
    }
}

int AccelKeySlot(const char* key, const char* text) {
    const int slot = FKeySlot(key);
    if (slot < 0 || !text) return 0;
    FKeyMacros[slot].assign(text, std::min(std::strlen(text), kFKeyMacroMax));
    return 1;
}

void WriteAcceleratorKey(const char* key, const char* text) {
    if (!key || !text) return;
    WritePrivateProfileStringA("StringAcc", key, text, kAcceleratorIni);
}

void ListAcceleratorKeys() {
    for (int slot = 0; slot < kFKeyMacroCount; ++slot) {
        if (FKeyMacros[slot].empty()) continue;
        ChatPrintf(0, slot < 12 ? "F%d - %s" : "Shift F%d - %s", slot % 12 + 1, FKeyMacros[slot].c_str());
    }
}

void SaveAcceleratorKeys() {
    // Empty slots are skipped, so their entries in the INI are not touched.
    for (int slot = 0; slot < kFKeyMacroCount; ++slot)
        if (!FKeyMacros[slot].empty()) WriteAcceleratorKey(FKeyName(slot).c_str(), FKeyMacros[slot].c_str());
}

const char* GetFKeyMacro() {
    for (int n = 0; n < 12; ++n) {
        if (!KeyHit[VK_F1 + n]) continue;
        // The press is consumed before the amount windows are checked, so a key pressed over one
        // is lost rather than applied after it closes. If F1 and F3 are both hit, F1 is taken and
        // F3 waits for the next call.
        KeyHit[VK_F1 + n] = 0;
        const bool shift = KeyDown[VK_SHIFT] || KeyDown[VK_LSHIFT] || KeyDown[VK_RSHIFT];
        if (FindWin(kMoneyAmountWin) || FindWin(kAmountWin)) return nullptr;
        const std::string& macro = FKeyMacros[n + (shift ? 12 : 0)];
        // Points into FKeyMacros, so it holds only until that slot is stored again.
        return macro.empty() ? nullptr : macro.c_str();
    }
    return nullptr;
}

int ApplyFKeyMacro() {
    // Tested first, so that without an active input line the key press is not consumed.
    if (!IsTextInputActive()) return 0;
    const char* macro = GetFKeyMacro();
    if (!macro) return 0;
    SetInputText(macro);
    return 1;
}
