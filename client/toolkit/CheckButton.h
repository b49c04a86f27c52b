#pragma once
// The button and label widget of the full-screen screens: up to four
// pre-rendered state images made from a text in three fonts and colours, from
// image files, or from existing images; labels may scroll inside a narrower
// width. Screens keep them by value and draw and hit-test them themselves.

#include <cstdint>

#include "Orvane/string_bex.h"
#include "platform/types.h"

struct BLOCK;

struct CheckButton {
    BYTE kind = 0;         // 1 text button, 2 image button, 3 label
    std::int32_t x = 0, y = 0;
    BYTE align = 0;        // 0 x is the left edge, 1 the centre, 2 the right edge
    BYTE state = 0;        // the image drawn: 0 normal, 1 pointer over, 2 disabled, 3 selected
    STRING text;
    std::int32_t width = 0, height = 0;
    float scrollOffset = 0;
    BYTE scrollDirection = 0;   // bounce: 0 moving left, 1 moving right
    std::int32_t scrollWidth = 0;  // 0: the label does not scroll
    BYTE scrollMode = 0;        // 0 bounce, 1 wrap
    BYTE ownsImages = 0;
    BLOCK* images[4] = {};

    CheckButton() = default;
    ~CheckButton();
    CheckButton(const CheckButton&) = delete;
    CheckButton& operator=(const CheckButton&) = delete;

    // Deletes owned images, frees the text, zeroes the widget.
    void Reset();
    // A text button: images 0 to 2 in their own font and colour (-3 grey, -2 light, -1 orange).
    void CreateText(int x, int y, const char* text, int fontNormal, int fontOver, int fontThird, int align,
                    int colourNormal, int colourOver, int colourThird);
    // An image button from up to four files; a file that cannot be loaded ends the game.
    void CreateImage(int x, int y, const char* file0, const char* file1, const char* file2, const char* file3);
    // The same from existing images, which the widget does not own.
    void CreateFromSurfaces(int x, int y, BLOCK* image0, BLOCK* image1, BLOCK* image2, BLOCK* image3);
    // A label: one image rendered like a text button's.
    void CreateLabel(int x, int y, const char* text, int font, int align, int colour);
    // Scrolling inside a width narrower than the first image (mode 0 bounce, 1 wrap).
    void SetScroll(int width, int mode);
    // A label re-created with a new text, keeping its scroll and an enlarged size.
    void SetText(const char* text, int font, int colour);
    void SetNumber(int n, int font, int colour);
    // The same for a text button.
    void SetButtonText(const char* text, int fontNormal, int fontOver, int fontThird, int colourNormal,
                       int colourOver, int colourThird);
    // One button of a slide-out panel on the back buffer, offset by the panel's
    // position; a scrolling label moves on by its step. Built with the panels
    // (client/gameplay/Panels.cpp), which are its only users.
    void Draw(int dx, int dy);

private:
    // Resets the widget as a text widget of a kind; true when the text has a size to render.
    bool StartText(BYTE kind, int x, int y, const char* text, int font, int align);
    // Scroll and size kept across a re-creation.
    struct Kept {
        std::int32_t scrollWidth, width, height;
        float offset;
        BYTE direction;
        std::int32_t imageWidth, imageHeight;
    };
    Kept Keep() const;
    void Restore(const Kept& kept);
};

// A heap copy of the text cut to a width with "..." appended (the whole text
// when it fits); colour markup is not measured. Null for null; the caller frees it.
char* TruncateWithDots(int font, const char* text, int maxWidth);

// The 16-bit colour of a button colour code: -3 grey, -2 light, -1 orange, else the value itself.
WORD ButtonColour(int code);
