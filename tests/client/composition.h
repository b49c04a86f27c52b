#pragma once
// A screen-sized composition of the interface on the sample folder's own
// pictures: two framed windows (a list box of marked-up lines, text buttons,
// texts in several fonts), a text field with the input line, a password field
// and the cursor. The game folder must hold the sample pictures; video runs.

#include "client/toolkit/InputManage.h"

class Composition {
public:
    // Loads the fonts, the window set and the cursor sheet and opens the windows and fields.
    Composition();
    // Closes what it opened.
    ~Composition();
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // Draws one frame on the back buffer: background, windows, fields, cursor.
    void Draw();
    // The text field that takes typing (field 0) and its text.
    const char* TypedText() { return fields_.GetText(0); }

private:
    InputManage fields_;
};
