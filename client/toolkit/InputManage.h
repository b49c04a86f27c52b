#pragma once
// A screen's text input fields: the manager owns their text buffers, moves the
// keyboard focus between them, hands the focused field to the game's one
// input line (which does the typing and draws it) and draws the others,
// password fields as stars.

#include <cstdint>

#include "platform/types.h"

struct InputField {
    std::int32_t x, y;      // the field's text area on the screen
    std::int32_t width;
    char* text;             // maxLength + 1 bytes (malloc), owned by the manager
    std::int32_t maxLength; // 0: not set up yet
    std::int32_t type;      // 0, 1, 2 plain (the input line's filter), 3 password
    std::int32_t font;      // the input line's font while the field has the focus
    WORD style;             // handed to the input line
    BYTE markup;            // handed to the input line; set: the focus loads no stored text
};

class InputManage {
public:
    InputManage() = default;
    ~InputManage() { Clear(); }
    InputManage(const InputManage&) = delete;
    InputManage& operator=(const InputManage&) = delete;

    // n zeroed fields (after Clear).
    void Create(int n);
    // Focus -1; frees every field's buffer and the fields.
    void Clear();
    // Sets up a valid field once, with an empty buffer of maxLength + 1 bytes.
    void SetField(int i, int x, int y, int width, int maxLength, int type, int font, WORD style, BYTE markup);
    int GetFocus() const { return focus_; }
    // Gives field i (or -1 none) the keyboard, storing the old field's text.
    void SetFocus(int i, BYTE loadText);
    // Moves field i and gives it the focus; -1 only drops the focus.
    void MoveFocusedField(int i, int x, int y, int width, BYTE loadText);
    // Tab and Shift+Tab: the next or previous field, wrapping; from none to field 0.
    void FocusNext();
    void FocusPrev();
    void SetFieldPos(int i, int x, int y);
    // Stores the focused text, resets the input line, focus -1.
    void KillFocus();
    // The input line's text into the focused field, at most its maximum length.
    void StoreFocusedText();
    // Copies a text into a set-up field (cut to its maximum), or empties it for null.
    void SetText(int i, const char* text);
    // The field's buffer (null for an invalid index), stored first when focused.
    const char* GetText(int i);
    int GetLength(int i);
    bool IsEmpty(int i);
    // Draws every set-up field but the focused one, then the input line.
    void Draw();
    // Draws the game's input line, masked for a password field.
    void DrawFocused();
    // The first other field whose box holds the pointer gets the focus (with a sound).
    void FocusAtMouse();
    bool IsValidField(int i) const { return fields_ && i >= 0 && i < count_; }
    int GetFieldX(int i) const { return IsValidField(i) ? fields_[i].x : 0; }
    int GetFieldY(int i) const { return IsValidField(i) ? fields_[i].y : 0; }
    void SetNumber(int i, int n);
    int GetNumber(int i);

    // Read access for the game's own code (its tests among them).
    const InputField* Field(int i) const { return IsValidField(i) ? &fields_[i] : nullptr; }
    int Count() const { return count_; }

private:
    int focus_ = -1;
    InputField* fields_ = nullptr;
    int count_ = 0;
};

// The input line's chat-line defaults: stopped, font 1, the screen's width - 10,
// at the bottom of the screen, 500 characters, markup, style 0, plain.
void ResetInputLineToChat();

// -- The program: the fields, nothing to free (FreeMainGame takes the focus) --
// The game's eight input fields: 0 and 1 chat lines, 2 multichat, 3 the modal
// windows' chat line, 4 clan name, 5 and 6 amounts, 7 private-message target.
extern InputManage GameInput;
