/*
 * Lets several text fields share the single input line. The focused field's current text lives in
 * InputLine, and its own buffer is brought up to date by StoreFocusedText when the focus moves or
 * the text is read. SetFocus stores the old field, resets the line and then sets it up for the new
 * field. Draw prints the buffers of the unfocused fields and leaves the focused one to the input
 * line.
 */
#include "client/toolkit/InputManage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KVDLibrary/KVD.h"
#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "client/services/random.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"

InputManage GameInput;

void ResetInputLineToChat() {
    const BitmapFont* f = FontOf(1);
    const int lineHeight = f ? f->lineHeight : 0;
    EnableTextInput(0, 1, ScreenWidth - 10, 0, ScreenHeight - lineHeight, 1, 500, 0, 0);
}

void InputManage::Create(int n) {
    // A count of 0 or less leaves the present fields as they are.
    if (n <= 0) return;
    Clear();
    fields_ = new InputField[n]{};
    count_ = n;
}

void InputManage::Clear() {
    focus_ = -1;
    for (int i = 0; i < count_; ++i) std::free(fields_[i].text);
    delete[] fields_;
    fields_ = nullptr;
    count_ = 0;
}

void InputManage::SetField(int i, int x, int y, int width, int maxLength, int type, int font, WORD style, BYTE markup) {
    // A maxLength other than 0 marks a field already set up; refusing it keeps its buffer from
    // being replaced without being freed.
    if (!IsValidField(i) || maxLength <= 0 || fields_[i].maxLength != 0) return;
    InputField& f = fields_[i];
    f = {x, y, width, static_cast<char*>(std::calloc(static_cast<std::size_t>(maxLength) + 1, 1)), maxLength, type,
         font, style, markup};
    // Without a buffer the field counts as not set up, so SetField may try again.
    if (!f.text) f.maxLength = 0;
}

void InputManage::SetFocus(int i, BYTE loadText) {
    if (i != -1 && !IsValidField(i)) return;
    // Must come first: it needs the old focus_, and the line's text before the line is set up
    // anew.
    StoreFocusedText();
    focus_ = i;
    ResetInputLineToChat();
    if (i == -1) return;
    const InputField& f = fields_[i];
    EnableTextInput(1, f.font, f.width, f.x, f.y, f.markup, f.maxLength, f.style, static_cast<BYTE>(f.type));
    if (loadText && f.markup == 0 && f.text) SetInputText(f.text);
}

void InputManage::MoveFocusedField(int i, int x, int y, int width, BYTE loadText) {
    if (i == -1) {
        SetFocus(-1, loadText);
        return;
    }
    if (!IsValidField(i)) return;
    fields_[i].x = x;
    fields_[i].y = y;
    fields_[i].width = width;
    SetFocus(i, loadText);
}

void InputManage::FocusNext() {
    if (!fields_) return;
    SetFocus(focus_ < 0 || focus_ + 1 >= count_ ? 0 : focus_ + 1, 1);
}

void InputManage::FocusPrev() {
    if (!fields_) return;
    SetFocus(focus_ < 0 ? 0 : focus_ == 0 ? count_ - 1 : focus_ - 1, 1);
}

void InputManage::SetFieldPos(int i, int x, int y) {
    if (!IsValidField(i)) return;
    fields_[i].x = x;
    fields_[i].y = y;
}

void InputManage::KillFocus() {
    if (!fields_) return;
    StoreFocusedText();
    ResetInputLineToChat();
    focus_ = -1;
}

void InputManage::StoreFocusedText() {
    if (!IsValidField(focus_)) return;
    InputField& f = fields_[focus_];
    if (!f.text) return;
    std::snprintf(f.text, static_cast<std::size_t>(f.maxLength) + 1, "%s", InputLine.text);
}

void InputManage::SetText(int i, const char* text) {
    if (!IsValidField(i) || !fields_[i].text) return;
    InputField& f = fields_[i];
    std::snprintf(f.text, static_cast<std::size_t>(f.maxLength) + 1, "%s", text ? text : "");
    // The input line needs the new text too, or the next StoreFocusedText would overwrite it with
    // the old.
    if (i == focus_) SetInputText(f.text);
}

const char* InputManage::GetText(int i) {
    if (!IsValidField(i)) return nullptr;
    if (i == focus_) StoreFocusedText();
    return fields_[i].text;
}

int InputManage::GetLength(int i) {
    const char* text = GetText(i);
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

bool InputManage::IsEmpty(int i) {
    const char* text = GetText(i);
    return !text || !*text;
}

void InputManage::Draw() {
    for (int i = 0; i < count_; ++i) {
        const InputField& f = fields_[i];
        if (i == focus_ || f.maxLength == 0 || !f.text || !*f.text) continue;
        // Cuts long text 5 pixels before the field's right edge, matching the inset on the left: x
        // = 100 and width 200 give 295.
        SetClipRect(f.x + f.width - 5, 480, 0, 0);
        if (f.type == 3) {
            const std::string stars(std::strlen(f.text), '*');
            PrintFontText(5, BackBlock, f.x + 5, f.y + 2, stars.c_str(), 0, 1);
        } else {
            PrintFontText(5, BackBlock, f.x + 5, f.y + 2, f.text, 0, 1);
        }
        ResetClipRect();
    }
    DrawFocused();
}

void InputManage::DrawFocused() {
    const bool masked = IsValidField(focus_) && fields_[focus_].type == 3;
    DrawTextInput(masked ? 1 : 0);
}

void InputManage::FocusAtMouse() {
    const int px = MouseState.X, py = MouseState.Y;
    for (int i = 0; i < count_; ++i) {
        const InputField& f = fields_[i];
        // The edges themselves do not count. The focused field is skipped, so a click in it
        // neither reloads its text nor plays the sound.
        if (i == focus_ || !(f.x < px && px < f.x + f.width && f.y < py && py < f.y + kInputFieldClickHeight)) continue;
        SetFocus(i, 1);
        const int sound = RandomRange(5, 7);
        if (WinToolkit.typingSound) WinToolkit.typingSound(sound, false);
        return;
    }
}

void InputManage::SetNumber(int i, int n) {
    // Room enough for the longest 32-bit number, -2147483648, with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    SetText(i, text);
}

int InputManage::GetNumber(int i) {
    const char* text = GetText(i);
    // An empty text, or one that does not begin with a number, gives 0.
    return text ? std::atoi(text) : 0;
}
