/*
 * Runs the one-line text editor and draws text in the bitmap fonts. TypeChatChar takes typed
 * characters and ProcessChatKey the held editing keys; both change InputLine, whose characters
 * from first up to end are the visible part, and DrawTextInput shows it. The last history slot
 * mirrors the line being edited and the lower ones hold sent lines, so edits must be mirrored
 * before Enter shifts the slots. Shadowed text passes through PrintFontText, and through the
 * markup walk if it has colours, down to DrawGlyph. Wrapping leaves its result in the shared
 * WrappedLines.
 */
#include "client/toolkit/GameInput.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KVDLibrary/KVD.h"
#include "Orvane/AppFrame.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/services/log.h"
#include "client/services/random.h"
#include "client/services/settings.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/DrawWatch.h"
#include "client/toolkit/Tolvark2D.h"
#include "platform/input.h"
#include "platform/window.h"

BYTE KeyDown[256] = {};
BYTE KeyHit[256] = {};
int KeysHeld = 0;
TextInputLine InputLine = {{}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500, 1, 0, 0, 0, 0, 0, 0};
char (*InputHistory)[kInputLineSize] = nullptr;
// Slot 9 is the line being edited; lower numbers are older lines.
int HistoryCursor = 9;
// Keeps the unsent line while history is browsed, because ShowSlot overwrites both the text and
// slot 9.
char SavedEditLine[kInputLineSize] = {};
RecentName* RecentNames = nullptr;
WORD RecentNameCount = 0;
RecentName* CurrentRecentName = nullptr;
RecentName* CyclingName = nullptr;
BYTE CyclingNames = 0;
// The last text colour set. StoreWrappedLine reads it to carry a colour from one wrapped line to
// the next.
WORD CurrentTextColour = 0;
// The result buffer of StripColourMarkup; the next call overwrites it.
char RunBuffer[512] = {};
char WrappedLines[kWrappedLineCount][kWrappedLineSize] = {};

namespace {

// The caret timer's id on the game window.
constexpr UINT_PTR kCaretTimerId = 2;
// In milliseconds. The timer toggles the caret, so a full blink takes 350.
constexpr UINT kCaretPeriod = 175;
// The wrapper's work text holds at most this many characters.
constexpr std::size_t kWrapWorkSize = 2048;

// The glyph tables are indexed by character, so texts are read as unsigned: where char is signed,
// character 221 would be index -35.
const unsigned char* Bytes(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

// Copies a text into a fixed buffer, cut to fit.
template <std::size_t N>
void CopyInto(char (&out)[N], const char* text) {
    // The result is terminated even when cut, and a null text gives an empty one.
    std::snprintf(out, N, "%s", text ? text : "");
}

int Length() { return static_cast<int>(std::strlen(InputLine.text)); }

// Glyph width + 1 of a character in a font; 0 for a bad font.
int Advance(int font, unsigned char c) {
    const BitmapFont* f = FontOf(font);
    return f ? f->glyphWidth[c] + 1 : 0;
}

// The advances of the line's characters from..to-1 that lie inside the text.
int Advances(int font, int from, int to) {
    const int n = Length();
    int sum = 0;
    for (int i = std::max(from, 0); i < to && i < n; ++i) sum += Advance(font, Bytes(InputLine.text)[i]);
    return sum;
}

// Enter shifts the slots and sends what slot 9 held, so each change of the text has to end here.
void MirrorToHistory() {
    if (InputHistory) CopyInto(InputHistory[9], InputLine.text);
}

void PlayTypingSample(int index) {
    if (WinToolkit.typingSound) WinToolkit.typingSound(index, true);
}

// A marker at i for the markup tests and the stripping: '#' or 11 followed by
// a letter that is not the text's last character.
bool MarkerAt(const unsigned char* s, int i, int n) { return i + 2 < n && IsMarkupStart(s[i]) && IsMarkupLetter(s[i + 1]); }

void ScrollListUp(ListBox* box) { ListBoxScrollUp(box, 1); }
void ScrollListDown(ListBox* box) { ListBoxScrollDown(box, 1); }

// The list that Page Up and Page Down scroll: the console's, the modal
// window's, or the first open chat window's.
ListBox* PageKeyList() {
    if (ConsoleOpen) return ConsoleListBox;
    if (ModalWin && ModalWin->listBoxes) return ModalWin->listBoxes;
    // The order is the priority. A window that is open but has no list is passed over.
    for (DWORD id : {12u, 10u, 2u}) {
        WindowRec* w = FindWin(id);
        if (w && w->listBoxes) return w->listBoxes;
    }
    return nullptr;
}

void ShowSlot(int slot) {
    // Slot 9 itself can't be read back: the mirroring below has filled it with the last line
    // browsed.
    CopyInto(InputLine.text, slot == 9 ? SavedEditLine : InputHistory[slot]);
    MirrorToHistory();
    InputLine.caret = InputLine.end = Length();
    InputLine.first = FitBackward(static_cast<int>(InputLine.font), InputLine.end);
}

void SetTellLine(const RecentName* name) {
    char line[64];
    std::snprintf(line, sizeof line, "/tell %s ", name->name);
    SetInputText(line);
}

// The line's colour on the line's font, unless its style keeps the font's own.
void ColourLine(const char* text) {
    if (InputLine.style != 3) SetFontColour(static_cast<int>(InputLine.font), text, InputLine.colour);
}

// Draws 26 cells of 20 pixels above the field, from x = 5 to 524. Each shows its letter twice,
// dark on the colour and in the colour on dark. Font 0 is left in the last colour, so the caller
// must set its own again.
void DrawPalette(int fieldY) {
    IDirectDrawSurface7* back = BackBlock ? BackBlock->surface : nullptr;
    const int y0 = fieldY - 10;
    const WORD dark = Rgb16(8, 8, 8);
    for (int j = 0; j < 26; ++j) {
        const char letter[2] = {static_cast<char>('A' + j), 0};
        const int x = 5 + 20 * j;
        FillRect(back, x, y0, 20, 10, ChatColourCode[j]);
        SetFontColour(0, letter, dark);
        PrintFontText(0, BackBlock, x + 1, y0 + 1, letter, 0, 1);
        FillRect(back, x + 10, y0, 10, 10, dark);
        SetFontColour(0, letter, ChatColourCode[j]);
        PrintFontText(0, BackBlock, x + 11, y0 + 1, letter, 0, 1);
    }
    DrawRect(back, 4, y0 - 1, 524, y0 + 10, Rgb16(64, 64, 64));
}

}  // namespace

// The copy is from malloc and the caller frees it. Null comes back for a null text or when memory
// runs out.
char* CopyString(const char* text) {
    if (!text) return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// The slots start zeroed, and an empty slot is what stops the Up key at the end of the history. A
// second call keeps the existing lines.
void AllocateInputHistory() {
    if (!InputHistory) InputHistory = static_cast<char(*)[kInputLineSize]>(std::calloc(kHistorySlots, kInputLineSize));
}

void FreeInputHistory() {
    std::free(InputHistory);
    InputHistory = nullptr;
}

// ---- Recent names --------------------------------------------------------------

RecentName* NewRecentName(const char* name) {
    auto* node = static_cast<RecentName*>(std::calloc(1, sizeof(RecentName)));
    if (!node) return nullptr;
    CopyInto(node->name, name);
    AppendToList(RecentNames, node);
    ++RecentNameCount;
    return node;
}

void RemoveRecentName(RecentName* node) {
    if (!node || !RecentNames) return;
    UnlinkFromList(RecentNames, node);
    // Nothing may go on naming a freed node.
    if (CurrentRecentName == node) CurrentRecentName = nullptr;
    if (CyclingName == node) {
        CyclingName = nullptr;
        // With cycling off, the Up and Down keys go back to the history.
        CyclingNames = 0;
    }
    std::free(node);
    if (RecentNameCount) --RecentNameCount;
}

RecentName* AddRecentName(const char* name) {
    if (!name) return nullptr;
    for (RecentName* n = RecentNames; n; n = n->next) {
        if (StrEqualNoCase(n->name, name)) {
            // The known name is added again before the old node goes, because its text is the
            // source of the copy. If that fails the old node stays where it was.
            RecentName* moved = NewRecentName(n->name);
            if (!moved) return nullptr;
            // Moved over before the removal, which would otherwise find the old node in use and
            // end the cycling.
            if (CyclingName == n) CyclingName = moved;
            RemoveRecentName(n);
            CurrentRecentName = moved;
            return moved;
        }
    }
    CurrentRecentName = NewRecentName(name);
    return CurrentRecentName;
}

// ---- The input line ------------------------------------------------------------

void CALLBACK CaretTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    // A timer message already queued can still arrive after KillTimer, so the caret toggles only
    // while a timer is recorded.
    if (InputLine.caretTimer) InputLine.caretVisible ^= 1;
}

void EnableTextInput(BYTE enable, int font, int width, int x, int y, BYTE chatLine, int maxLength, WORD style,
                     BYTE filter) {
    // The line's buffer holds 511 characters, whatever a caller asks.
    InputLine.maxLength = std::clamp(maxLength, 0, kInputLineSize - 1);
    InputLine.chatLine = chatLine;
    InputLine.style = style;
    if (WinToolkit.inputLineColour) InputLine.colour = WinToolkit.inputLineColour();
    // Opening a line that is already open first closes it, which empties the text and stops the
    // timer; the part below then starts it anew.
    if (enable == 0 || InputLine.active) {
        InputLine.active = 0;
        if (InputHistory) InputHistory[9][0] = 0;
        InputLine.text[0] = 0;
        InputLine.caret = InputLine.first = InputLine.end = 0;
        if (InputLine.caretTimer) KillTimer(MainWindow, InputLine.caretTimer);
        InputLine.caretTimer = 0;
        InputLine.caretVisible = 0;
    }
    if (enable == 1) {
        InputLine.active = 1;
        InputLine.font = static_cast<DWORD>(font);
        CreateInputLine(font, width, x, y);
        if (!InputLine.caretTimer) InputLine.caretTimer = SetTimer(MainWindow, kCaretTimerId, kCaretPeriod, CaretTimerProc);
    }
    InputLine.filter = filter;
}

void CreateInputLine(int, int width, int x, int y) {
    if (InputLine.style == 0) {
        // Style 0 gets an even width, 101 becoming 100, and sits 2 pixels higher than asked.
        width &= ~1;
        y -= 2;
    }
    InputLine.fieldWidth = width;
    // A field without width can show nothing, so the line is switched off again after
    // EnableTextInput has set it active.
    if (width == 0) {
        ClientDebugLog("*** ERROR: no hay inputancho");
        InputLine.active = 0;
        return;
    }
    InputLine.fieldX = x;
    InputLine.textX = InputLine.caretX = x + 5;
    InputLine.fieldY = y;
    InputLine.caret = InputLine.first = InputLine.end = 0;
    InputLine.text[0] = 0;
}

void SetInputText(const char* text) {
    CopyInto(InputLine.text, text);
    MirrorToHistory();
    InputLine.first = 0;
    if (InputLine.text[0] == 0) {
        InputLine.caret = 0;
    } else {
        // A text wider than the field is shown from its start, and the caret stands after the last
        // visible character, not at the end of the text.
        InputLine.end = FitForward(static_cast<int>(InputLine.font), 0);
        InputLine.caret = InputLine.end;
    }
}

BYTE IsTextInputActive() { return InputLine.active; }

BYTE IsOverTextInput(int x, int y) {
    const TextInputLine& l = InputLine;
    // The comparisons are strict, so the border does not count: a field at 10 with width 100
    // answers for x from 11 to 109.
    return l.active && l.fieldX < x && x < l.fieldX + l.fieldWidth && l.fieldY < y && y < l.fieldY + kInputFieldClickHeight;
}

// Returns the index after the last character shown from start. The character that reaches the
// limit is still included: at width 100 the limit is 86, and with advances of 10 the ninth brings
// the sum to 90, giving 9 from start 0.
int FitForward(int font, int start) {
    const int n = Length();
    int i = std::max(start, 0), sum = 0;
    while (i < n) {
        sum += Advance(font, Bytes(InputLine.text)[i]);
        ++i;
        if (sum >= InputLine.fieldWidth - 14) break;
    }
    return i;
}

// Finds the first character to show so that end stays in view, walking left until about 20 pixels
// are left. At width 100 with advances of 10, end 12 starts with 97 and falls to 17 at index 5,
// giving 4. A text that runs out first gives 0.
int FitBackward(int font, int end) {
    const int n = Length();
    int rest = InputLine.fieldWidth - 3;
    int i = std::min(end, n);
    for (; i >= 0; --i) {
        rest -= Advance(font, Bytes(InputLine.text)[i]);
        if (rest <= 20) break;
    }
    return std::max(i - 1, 0);
}

// Only pulls the visible end back, until the characters shown leave 5 pixels free at the right. It
// does not bring more text into view, and stops at first.
void FitVisibleEnd(int font) {
    while (InputLine.end > InputLine.first &&
           InputLine.textX + Advances(font, InputLine.first, InputLine.end) > InputLine.fieldX + InputLine.fieldWidth - 5)
        --InputLine.end;
}

// Non-zero means refused. Filter 1 passes digits only; 2 and 3 also pass letters and four signs
// but no blank; numbers above 3 pass everything.
BYTE RejectInputChar(BYTE c) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    switch (InputLine.filter) {
    case 0: return c == 221;
    case 1: return !digit;
    case 2:
    case 3: return !(digit || letter || c == '_' || c == '{' || c == '}' || c == '^');
    default: return 0;
    }
}

void TypeChatChar(BYTE c) {
    if (!InputLine.active) return;
    const int font = static_cast<int>(InputLine.font);
    if (c == 3) {
        if (FindWin(30) || FindWin(31)) return;
        // With a recent name the line is prefilled and cycling begins, so Up and Down then step
        // through names instead of history.
        if (CurrentRecentName) {
            SetTellLine(CurrentRecentName);
            CyclingName = CurrentRecentName;
            CyclingNames = 1;
        } else {
            SetInputText("/tell ");
        }
        return;
    }
    if (c == 8) {
        PlayTypingSample(4);
        const int n = Length();
        if (n > 0) {
            // At the end the last character is cut off; inside the text the tail moves left with
            // its terminator. For "abcde" with the caret at 2, four bytes move and "acde" remains.
            // A caret at 0 deletes nothing.
            if (InputLine.caret >= n) {
                InputLine.text[n - 1] = 0;
                --InputLine.end;
                --InputLine.caret;
            } else if (InputLine.caret > 0) {
                std::memmove(InputLine.text + InputLine.caret - 1, InputLine.text + InputLine.caret,
                             static_cast<std::size_t>(n - InputLine.caret + 1));
                --InputLine.caret;
            }
            // When the caret reaches the left edge the view jumps back 17 characters, so that the
            // text before it can be seen: first 20 becomes 3, first 10 becomes 0.
            if (InputLine.caret == InputLine.first) InputLine.first = std::max(InputLine.first - 17, 0);
            FitVisibleEnd(font);
            if (!(InputLine.end && InputLine.caret)) InputLine.caretX = InputLine.textX;
        }
        MirrorToHistory();
        CyclingNames = 0;
        return;
    }
    if (c == 13) {
        if (!InputLine.chatLine) return;
        CyclingNames = 0;
        if (InputLine.text[0] == 0 || !InputHistory) return;
        // Slots 1 to 9 move down one. The oldest line drops out and the mirrored text lands in
        // slot 8, from where it is sent.
        std::memmove(InputHistory[0], InputHistory[1], static_cast<std::size_t>(kInputLineSize) * 9);
        HistoryCursor = 9;
        char* line = CopyString(InputHistory[8]);
        // A non-zero answer means the receiver has taken the heap copy; otherwise it is freed
        // here.
        if (line && !NotifyGame(1324, reinterpret_cast<WPARAM>(line), 0, 0)) std::free(line);
        InputHistory[9][0] = 0;
        InputLine.text[0] = 0;
        InputLine.caret = InputLine.first = InputLine.end = 0;
        return;
    }
    // Character 221 is the glyph DrawTextInput uses as the caret, so it cannot be typed. Of the
    // control codes only 11, the colour marker, passes.
    if (c == 221 || (c < 32 && c != 11)) return;
    if ((c == '-' && KeyDown[VK_SUBTRACT]) || (c == '+' && KeyDown[VK_ADD])) return;
    if (c == 11 && !InputLine.chatLine) return;
    if (RejectInputChar(c)) return;
    const int n = Length();
    if (n < InputLine.maxLength) {
        const int at = std::clamp(InputLine.caret, 0, n);
        // The tail moves right with its terminator, hence the + 1; with the caret at the end only
        // the terminator moves.
        std::memmove(InputLine.text + at + 1, InputLine.text + at, static_cast<std::size_t>(n - at + 1));
        InputLine.text[at] = static_cast<char>(c);
        const int adv = Advance(font, c);
        ++InputLine.end;
        if (at != n && at != InputLine.end - 1) FitVisibleEnd(font);
        const int right = InputLine.fieldX + InputLine.fieldWidth;
        // With the right edge at 100 and an advance of 10, a caret at 87 simply moves to 97. At 88
        // the view scrolls instead, dropping characters at the left until the caret is at 85 or
        // less.
        if (InputLine.caretX + adv <= right - 3) {
            InputLine.caretX += adv;
        } else {
            while (InputLine.caretX + adv > right - 5 && InputLine.first < InputLine.end) {
                ++InputLine.first;
                InputLine.caretX = InputLine.textX + Advances(font, InputLine.first, InputLine.end);
            }
        }
        InputLine.caret = at + 1;
        PlayTypingSample(RandomRange(1, 3) - 1);
    } else {
        PlayTypingSample(3);
    }
    MirrorToHistory();
}

// Each key is tested on its own, so keys held together act one after another in a single call,
// each on the result of the one before.
void ProcessChatKey() {
    const int font = static_cast<int>(InputLine.font);
    if (InputLine.active) {
        const bool ctrl = KeyDown[VK_CONTROL] != 0;
        const auto* t = Bytes(InputLine.text);
        int n = Length();
        if (KeyDown[VK_DELETE] && n > 0) {
            // The count includes the terminator: for "abcd" with the caret at 1, three bytes move
            // and "acd" remains. At the end of the text nothing is deleted.
            if (InputLine.caret < n)
                std::memmove(InputLine.text + InputLine.caret, InputLine.text + InputLine.caret + 1,
                             static_cast<std::size_t>(n - InputLine.caret));
            if (InputLine.caret < n - 1) FitVisibleEnd(font);
            MirrorToHistory();
            n = Length();
        }
        if (KeyDown[VK_LEFT]) {
            if (!ctrl) {
                InputLine.caret = std::max(InputLine.caret - 1, 0);
                if (InputLine.caret < InputLine.first) {
                    --InputLine.first;
                    InputLine.end = FitForward(font, InputLine.first);
                }
            } else if (InputLine.caret > 0) {
                // Goes back over blanks and then over the word before them: from the end of "say
                // hello " the caret lands at 4.
                int i = std::min(InputLine.caret, n);
                while (i > 0 && t[i - 1] == ' ') --i;
                while (i > 0 && t[i - 1] != ' ') --i;
                InputLine.caret = i;
                if (InputLine.caret < InputLine.first) {
                    InputLine.first = InputLine.caret;
                    InputLine.end = FitForward(font, InputLine.first);
                }
            }
        }
        if (KeyDown[VK_RIGHT]) {
            if (!ctrl) {
                InputLine.caret = std::min(InputLine.caret + 1, n);
                if (InputLine.caret > InputLine.end) {
                    ++InputLine.end;
                    InputLine.first = FitBackward(font, InputLine.end);
                }
            } else if (InputLine.caret < n) {
                // Passes the rest of the word and the blanks behind it: in "say hello" the caret
                // goes from 0 to 4.
                int i = InputLine.caret;
                while (i < n && t[i] != ' ') ++i;
                while (i < n && t[i] == ' ') ++i;
                InputLine.caret = i;
                if (InputLine.caret > InputLine.end) {
                    InputLine.end = InputLine.caret;
                    InputLine.first = FitBackward(font, InputLine.end);
                }
            }
        }
        if (KeyDown[VK_HOME]) {
            InputLine.first = 0;
            InputLine.end = FitForward(font, 0);
            InputLine.caret = 0;
        }
        if (KeyDown[VK_END] && InputLine.caret != n) {
            InputLine.caret = InputLine.end = n;
            // If the end is already in view the left edge stays; otherwise the view is refitted
            // backward from the end.
            if (InputLine.end != FitForward(font, InputLine.first)) InputLine.first = FitBackward(font, InputLine.end);
        }
        const bool up = KeyDown[VK_UP] != 0, down = KeyDown[VK_DOWN] != 0;
        if (up || down) {
            // Leaving here, as in the other returns of this block, also skips the page keys for
            // this call.
            if (!InputLine.chatLine || !InputHistory) return;
            if (CyclingNames && RecentNameCount && CyclingName) {
                // At the end next is null and wraps to the first name by hand. Going up takes prev
                // untested, so the first node's prev must lead to the last one.
                CyclingName = up ? CyclingName->prev : (CyclingName->next ? CyclingName->next : RecentNames);
                SetTellLine(CyclingName);
                return;
            }
            const int old = HistoryCursor;
            if (up) {
                const int slot = old - 1;
                if (slot < 0 || InputHistory[slot][0] == 0) return;
                // Saved only on leaving slot 9; on further steps the text is a history line and
                // would replace the unsent one.
                if (old == 9) CopyInto(SavedEditLine, InputLine.text);
                HistoryCursor = slot;
            } else {
                const int slot = old + 1;
                // Slot 9 may be entered even when empty, since its text comes from SavedEditLine.
                // Other empty slots end the walk.
                if (slot >= 10 || (slot != 9 && InputHistory[slot][0] == 0)) return;
                HistoryCursor = slot;
            }
            ShowSlot(HistoryCursor);
        }
    }
    // Outside the test for an active line, so the lists scroll by one line even when nothing is
    // being typed.
    if (KeyDown[VK_PRIOR]) {
        if (ListBox* box = PageKeyList()) ScrollListUp(box);
    }
    if (KeyDown[VK_NEXT]) {
        if (ListBox* box = PageKeyList()) ScrollListDown(box);
    }
}

void DrawTextInput(BYTE mask) {
    if (!InputLine.active || !BackBlock) return;
    const WatchedText watched(BackBlock->surface, InputLine.text);
    const int font = static_cast<int>(InputLine.font);
    BitmapFont* f = FontOf(font);
    if (!f) return;
    int x = InputLine.fieldX + 5;
    if (InputLine.style == 0 && GameInput.GetFocus() == 1) DrawFrame(0, 465, 640, 15, 0, 0, 0, 80, 3);
    // The caret's place is built up again on each draw, from the field's left edge plus the widths
    // before the caret, and TypeChatChar continues from this value.
    InputLine.caretX = x;
    const int lift = ConsoleOpen ? 0 : 2;
    if (ConsoleOpen) {
        ColourLine(">");
        DrawGlyph(font, BackBlock, '>', x, InputLine.fieldY);
        x += f->glyphWidth[static_cast<BYTE>('>')] + 3;
        InputLine.caretX += f->glyphWidth[static_cast<BYTE>('>')] + 3;
    }
    const int n = Length();
    if (n > 0) {
        ColourLine(mask ? "*" : InputLine.text);
        // The visible end can lie beyond the text after a deletion, so the length is tested too.
        for (int i = InputLine.first; i < InputLine.end && i < n; ++i) {
            const unsigned char ch = mask ? '*' : Bytes(InputLine.text)[i];
            DrawGlyph(font, BackBlock, ch, x, InputLine.fieldY + lift);
            x += f->glyphWidth[ch] + 1;
            const unsigned char typed = Bytes(InputLine.text)[i];
            // The palette appears while the character just before the caret is a colour marker
            // waiting for its letter. The typed character is tested, not the mask's asterisk.
            if (i + 1 == InputLine.caret && InputLine.chatLine && IsMarkupStart(typed)) {
                DrawPalette(InputLine.fieldY);
                ColourLine(mask ? "*" : InputLine.text);
            }
            if (i < InputLine.caret) InputLine.caretX += f->glyphWidth[ch] + 1;
        }
        // Takes back the one-pixel gap after the last glyph counted.
        InputLine.caretX -= 1;
    }
    if (InputLine.caretVisible && !(WinToolkit.caretHidden && WinToolkit.caretHidden())) {
        const char caret[2] = {static_cast<char>(221), 0};
        ColourLine(caret);
        DrawGlyph(font, BackBlock, 221, InputLine.caretX, InputLine.fieldY + lift);
    }
}

// ---- Bitmap-font text ------------------------------------------------------------

void DrawGlyph(int font, BLOCK* destination, unsigned char c, int x, int y) {
    // Blanks have nothing to draw; moving x on is left to the callers.
    if (c == ' ' || !destination) return;
    const BitmapFont* f = FontOf(font);
    if (!f) return;
    // A glyph another text left in another colour is drawn in the font's.
    MatchGlyphColour(font, c);
    // The top puts back the rows the scan skipped: a glyph with top 4 printed at y = 100 starts at
    // row 104.
    BlitClipped(f->surface, destination->surface, f->glyphX[c], f->glyphY[c], f->glyphWidth[c], f->glyphHeight[c], x,
                y + f->glyphTop[c], 1);
}

void PrintFontText(int font, BLOCK* destination, int x, int y, const char* text, BYTE clip, BYTE plain) {
    if (!text || !destination) return;
    const WatchedText watched(destination->surface, text);
    if (clip) SetClipRect(destination->width, destination->height, 0, 0);
    // With plain set, marker characters are drawn as ordinary glyphs. The coloured walk sets and
    // resets the clip rectangle itself, so afterwards it is reset even with clip 0.
    if (!plain && HasColourMarkup(text)) {
        PrintFontTextColoured(font, destination, x, y, text, 1);
    } else {
        for (const unsigned char* p = Bytes(text); *p; ++p) {
            DrawGlyph(font, destination, *p, x, y);
            x += Advance(font, *p);
        }
    }
    if (clip) ResetClipRect();
}

int PrintFontTextColoured(int font, BLOCK* destination, int x, int y, const char* text, BYTE draw) {
    if (!text) return 0;
    const WatchedText watched(destination ? destination->surface : nullptr, text);
    // The walk works on its own copy: the caller's text may be constant.
    std::string t(text);
    for (char& ch : t)
        if (ch == 11) ch = '#';
    const auto* s = Bytes(t.c_str());
    const int n = static_cast<int>(t.size());
    if (destination) SetClipRect(destination->width, destination->height, 0, 0);
    // Unlike MarkerAt, this accepts a pair at the very end of the text. Its run is empty and only
    // sets the colour.
    auto markerAt = [&](int i) { return s[i] == '#' && i + 1 < n && IsMarkupLetter(s[i + 1]); };
    int i = 0;
    while (i < n && !markerAt(i)) ++i;
    while (i < n) {
        const WORD colour = GetChatColour(static_cast<char>(std::toupper(s[i + 1])));
        int from = i + 2, to = from;
        while (to < n && !markerAt(to)) ++to;
        int runEnd = to;
        if (to == n && runEnd > from && s[n - 1] == '#') --runEnd;  // a final '#' is no marker
        const std::string run(t, static_cast<std::size_t>(from), static_cast<std::size_t>(runEnd - from));
        if (draw) {
            SetFontColour(font, run.c_str(), colour);
            for (unsigned char ch : run) {
                DrawGlyph(font, destination, ch, x, y);
                x += Advance(font, ch);
            }
        } else {
            // Without drawing, the walk serves to leave CurrentTextColour at the colour the text
            // ends in, as StoreWrappedLine needs.
            CurrentTextColour = colour;
        }
        i = to;
    }
    ResetClipRect();
    return i;
}

void PrintFontTextShadow(int font, BLOCK* destination, int x, int y, const char* text, WORD shadow, BYTE clip) {
    if (!text) return;
    if (!SombraTextos) shadow = 0;
    if (shadow == 0 || !TextShadowBand || !destination) {
        PrintFontText(font, destination, x, y, text, clip, 0);
        return;
    }
    const BitmapFont* f = FontOf(font);
    if (!f) return;
    // Copied out of RunBuffer at once, because a later strip would overwrite it.
    const std::string stripped = StripColourMarkup(text);
    // The band is 640 wide, so the shadow of a longer text is cut there while the text itself goes
    // on.
    const int width = std::min(GetTextWidth(font, stripped.c_str()), 640);
    SFCClear(TextShadowBand->surface, 0xFFFF00);
    // The shadow is the glyphs' shape in dark: the font's glyphs keep their
    // own colours, so that texts drawn later in the font are not left with
    // letters in the colour of this one or of its shadow.
    DrawTextSilhouette(font, TextShadowBand, stripped.c_str(), Rgb16(8, 8, 8));
    const int height = std::min(f->lineHeight + 2, TextShadowBand->height);
    if (clip) SetClipRect(destination->width, destination->height, 0, 0);
    IDirectDrawSurface7* band = TextShadowBand->surface;
    // Two blits put the shadow to the right and below; mode 1 adds left and above, which makes an
    // outline. The text is printed last so that it lies on top.
    BlitClipped(band, destination->surface, 0, 0, width, height, x + 1, y, 1);
    BlitClipped(band, destination->surface, 0, 0, width, height, x, y + 1, 1);
    if (shadow == 1) {
        BlitClipped(band, destination->surface, 0, 0, width, height, x - 1, y, 1);
        BlitClipped(band, destination->surface, 0, 0, width, height, x, y - 1, 1);
    }
    if (clip) ResetClipRect();
    // The colour fonts draw the whole text in the current colour.
    if (f->markup) SetFontColour(font, stripped.c_str(), CurrentTextColour);
    PrintFontText(font, destination, x, y, text, clip, 0);
}

char* StripColourMarkup(const char* text) {
    const auto* s = Bytes(text ? text : "");
    const int n = static_cast<int>(std::strlen(reinterpret_cast<const char*>(s)));
    std::size_t out = 0;
    for (int i = 0; i < n && out + 1 < sizeof RunBuffer; ++i) {
        // "#aHi" becomes "Hi", but "#a" alone stays, as MarkerAt wants a character after the pair.
        if (MarkerAt(s, i, n)) {
            ++i;
            continue;
        }
        RunBuffer[out++] = static_cast<char>(s[i]);
    }
    RunBuffer[out] = 0;
    return RunBuffer;
}

BYTE HasColourMarkup(const char* text) {
    if (!text) return 0;
    const auto* s = Bytes(text);
    const int n = static_cast<int>(std::strlen(text));
    const char* eleven = std::strchr(text, 11);
    // Only the first character 11 and the first '#' of the text are examined.
    if (eleven && MarkerAt(s, static_cast<int>(eleven - text), n)) return 1;
    const char* hash = std::strchr(text, '#');
    return hash && MarkerAt(s, static_cast<int>(hash - text), n);
}

BYTE StartsWithColourMarkup(const char* text) {
    return text && text[0] && text[1] && IsMarkupStart(Bytes(text)[0]) && IsMarkupLetter(Bytes(text)[1]);
}

// The caller provides at least one entry per character. For "#aHi" with glyphs 7 and 3 wide the
// edges are 0, 0, 8, 12 and the result is 12.
WORD GetCharRightEdges(int font, const char* text, int* edges) {
    const auto* s = Bytes(text);
    const int n = static_cast<int>(std::strlen(text));
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        if (MarkerAt(s, i, n)) {
            // A marker takes no width; its characters carry the sum so far.
            edges[i] = edges[i + 1] = sum;
            ++i;
            continue;
        }
        sum += Advance(font, s[i]);
        edges[i] = sum;
    }
    return static_cast<WORD>(sum);
}

WORD GetChatColour(char letter) {
    const int i = letter - 'A';
    // Lower-case letters fall outside the range and get the first colour, so callers convert to
    // upper case before asking.
    return ChatColourCode[i >= 0 && i < 26 ? i : 0];
}

char ColourToLetter(WORD colour) {
    for (int i = 0; i < 26; ++i)
        if (ChatColourCode[i] == colour) return static_cast<char>('a' + i);
    return 'a';
}

int WrapTextLines(int font, int width, const char* text) {
    if (!text) return 0;
    const BitmapFont* f = FontOf(font);
    if (!f) return 0;
    // In a markup font each text starts with a colour, so that the first line does not take over
    // the one left by an earlier text.
    std::string work = (StartsWithColourMarkup(text) || !f->markup) ? std::string(text) : std::string("#a") + text;
    if (work.size() >= kWrapWorkSize) work.resize(kWrapWorkSize - 1);
    if (work.empty()) return 0;
    std::vector<int> edges(work.size() + 1, 0);
    WORD total = GetCharRightEdges(font, work.c_str(), edges.data());
    if (total <= width) {
        CurrentTextColour = Rgb16(200, 200, 200);
        StoreWrappedLine(font, work.c_str(), 0);
        return 1;
    }
    int lines = 0;
    int lastBlank = -1;
    for (std::size_t k = 0; k < work.size(); ++k) {
        if (work[k] == ' ' && k > 0) lastBlank = static_cast<int>(k);
        if (edges[k] <= width) continue;
        std::size_t cut;
        if (lastBlank >= 0) {
            // The blank stays at the end of the line it closes: "one two" broken at index 3 is cut
            // at 4, into "one " and "two".
            cut = static_cast<std::size_t>(lastBlank) + 1;
        } else {
            // The last character that fitted moves on with the rest; a line
            // always takes at least one character so the walk ends.
            cut = k >= 2 ? k - 1 : 1;
        }
        StoreWrappedLine(font, work.substr(0, cut).c_str(), lines++);
        work.erase(0, cut);
        // The rest is measured again from zero. It is shorter than before, so the edge table stays
        // large enough.
        GetCharRightEdges(font, work.c_str(), edges.data());
        lastBlank = -1;
        // The loop's increment wraps this to 0, and the walk starts again on the shortened text.
        k = static_cast<std::size_t>(-1);
    }
    if (!work.empty()) StoreWrappedLine(font, work.c_str(), lines++);
    return lines;
}

void StoreWrappedLine(int font, const char* line, int index) {
    // Lines past the last slot are dropped with a beep, though WrapTextLines goes on counting
    // them.
    if (index >= kWrappedLineCount) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    const BitmapFont* f = FontOf(font);
    if (!f || !line) return;
    std::string stored;
    if (HasColourMarkup(line)) {
        if (!StartsWithColourMarkup(line) && f->markup)
            stored = std::string("#") + ColourToLetter(CurrentTextColour) + line;
        else
            stored = line;
        // Has to follow the prefixing above, which needs the colour in force at the line's start.
        // After a line with "#dtext" the colour is that of 'd', and a following "more" is stored
        // as "#dmore".
        PrintFontTextColoured(font, nullptr, 0, 0, line, 0);
    } else {
        stored = f->markup ? std::string("#") + ColourToLetter(CurrentTextColour) + line : std::string(line);
    }
    if (stored.size() >= kWrappedLineSize) {
        // Markers take no width, so a wrapped line can hold more characters
        // than its slot: it is cut rather than written past the slot.
        ClientDebugLog("#dLineWriten conversion Overflowed");
        stored.resize(kWrappedLineSize - 1);
    }
    std::memcpy(WrappedLines[index], stored.c_str(), stored.size() + 1);
}
