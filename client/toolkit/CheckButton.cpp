/*
 * Builds, rebuilds and frees the state images of buttons and labels. The Create methods start from
 * Reset, directly or through StartText, then fill in place, size and images; ownsImages tells the
 * next Reset whether to free them. SetText and SetButtonText create the widget anew between Keep
 * and Restore, so that scrolling and an enlarged size outlive the Reset inside.
 */
#include "client/toolkit/CheckButton.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/Video.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/services/log.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/Tolvark2D.h"

namespace {

// One state's image: the text in a font on magenta, recoloured and outlined
// when the font takes colours.
BLOCK* RenderTextImage(const char* text, int font, int colourCode) {
    const BitmapFont* f = FontOf(font);
    if (!f) return nullptr;
    const int w = GetTextWidth(font, text), h = f->lineHeight + 2;
    if (w == 0 || h == 0) return nullptr;
    BLOCK* image = NewFilledBlock(w, h, Rgb16(255, 0, 255), true);
    if (!image) return nullptr;
    // A font without markup prints in its own colours, so colourCode has no effect on it.
    if (!f->markup) {
        UseFontOwnColours(font, text);
        PrintFontText(font, image, 0, 0, text, 1, 0);
    } else {
        SetFontColour(font, text, ButtonColour(colourCode));
        PrintFontTextShadow(font, image, 0, 0, text, 1, 1);
    }
    return image;
}

}  // namespace

WORD ButtonColour(int code) {
    switch (code) {
    case -3: return Rgb16(75, 75, 75);
    case -2: return Rgb16(225, 225, 225);
    case -1: return Rgb16(200, 150, 0);
    default: return static_cast<WORD>(code);
    }
}

CheckButton::~CheckButton() { Reset(); }

void CheckButton::Reset() {
    // Borrowed images are dropped without being freed. This has to run before ownsImages is
    // cleared below.
    if (ownsImages)
        for (BLOCK*& image : images) FreeBlock(image);
    text = static_cast<const char*>(nullptr);
    kind = 0;
    x = y = 0;
    align = state = 0;
    width = height = 0;
    scrollOffset = 0;
    scrollDirection = 0;
    scrollWidth = 0;
    scrollMode = 0;
    ownsImages = 0;
    for (BLOCK*& image : images) image = nullptr;
}

bool CheckButton::StartText(BYTE k, int px, int py, const char* t, int font, int al) {
    Reset();
    kind = k;
    x = px;
    y = py;
    align = static_cast<BYTE>(al);
    // Kind and place are set before this test, so a label created without text can still be filled
    // by SetText later. The text is read after Reset, so it must not point into this widget's own.
    if (!t) return false;
    text = t;
    const BitmapFont* f = FontOf(font);
    width = GetTextWidth(font, t);
    height = f ? f->lineHeight + 2 : 0;
    return width != 0 && height != 0;
}

void CheckButton::CreateText(int px, int py, const char* t, int fontNormal, int fontOver, int fontThird, int al,
                             int colourNormal, int colourOver, int colourThird) {
    if (!StartText(1, px, py, t, fontNormal, al)) return;
    const int fonts[3] = {fontNormal, fontOver, fontThird};
    const int colours[3] = {colourNormal, colourOver, colourThird};
    // The fourth image stays null for a text button. The widget's size comes from the normal font
    // alone, whatever the other two measure.
    for (int i = 0; i < 3; ++i) images[i] = RenderTextImage(t, fonts[i], colours[i]);
    ownsImages = 1;
}

void CheckButton::CreateImage(int px, int py, const char* file0, const char* file1, const char* file2,
                              const char* file3) {
    Reset();
    kind = 2;
    x = px;
    y = py;
    const char* files[4] = {file0, file1, file2, file3};
    ownsImages = 1;
    for (int i = 0; i < 4; ++i) {
        if (!files[i]) continue;
        images[i] = LoadBlock(files[i], BF_SYSTEMMEMORY);
        if (!images[i]) AbortGame(GetText(30), "%s", files[i]);
        images[i]->SetColorKey(0xFF00FF);
        // The first image with a size sets the widget's; later images do not change it.
        if (width == 0 && height == 0) {
            width = images[i]->width;
            height = images[i]->height;
        }
    }
}

void CheckButton::CreateFromSurfaces(int px, int py, BLOCK* image0, BLOCK* image1, BLOCK* image2, BLOCK* image3) {
    Reset();
    kind = 2;
    x = px;
    y = py;
    BLOCK* given[4] = {image0, image1, image2, image3};
    for (int i = 0; i < 4; ++i) {
        // Reset left ownsImages at 0, so these blocks stay the caller's and must outlive their use
        // here.
        images[i] = given[i];
        if (!images[i]) continue;
        images[i]->SetColorKey(0xFF00FF);
        if (width == 0 && height == 0) {
            width = images[i]->width;
            height = images[i]->height;
        }
    }
}

void CheckButton::CreateLabel(int px, int py, const char* t, int font, int al, int colour) {
    if (!StartText(3, px, py, t, font, al)) return;
    images[0] = RenderTextImage(t, font, colour);
    ownsImages = 1;
}

void CheckButton::SetScroll(int w, int mode) {
    const BLOCK* first = nullptr;
    for (const BLOCK* image : images)
        if (image && !first) first = image;
    if (!first) return;
    // An image 80 wide in a width of 100 fits, so scrolling is turned off; an equal width still
    // scrolls.
    if (first->width < w) {
        scrollWidth = 0;
        scrollDirection = 0;
        return;
    }
    scrollWidth = w;
    scrollMode = static_cast<BYTE>(mode);
    scrollDirection = mode == 1 ? 0 : 1;
}

CheckButton::Kept CheckButton::Keep() const {
    // The size of the old image is noted because the rebuild frees it, and Restore needs it to
    // tell an enlarged widget from one that just fitted its text.
    return {scrollWidth, width, height, scrollOffset, scrollDirection, images[0] ? images[0]->width : 0,
            images[0] ? images[0]->height : 0};
}

void CheckButton::Restore(const Kept& kept) {
    if (kept.scrollWidth) {
        SetScroll(kept.scrollWidth, 0);
        scrollDirection = kept.direction;
        scrollOffset = kept.offset;
    }
    // Old image 60, width 100: a new text of 80 gets the width 100 again, while one of 120 keeps
    // its own 120.
    if (kept.width > kept.imageWidth && kept.width > width) width = kept.width;
    if (kept.height > kept.imageHeight && kept.height > height) height = kept.height;
}

void CheckButton::SetText(const char* t, int font, int colour) {
    if (kind != 3 || !t) return;
    const Kept kept = Keep();
    // Place and align are passed by value, so they survive the Reset that clears the fields.
    CreateLabel(x, y, t, font, align, colour);
    Restore(kept);
}

void CheckButton::SetNumber(int n, int font, int colour) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", n);
    SetText(number, font, colour);
}

void CheckButton::SetButtonText(const char* t, int fontNormal, int fontOver, int fontThird, int colourNormal,
                                int colourOver, int colourThird) {
    if (kind != 1 || !t) return;
    const Kept kept = Keep();
    CreateText(x, y, t, fontNormal, fontOver, fontThird, align, colourNormal, colourOver, colourThird);
    Restore(kept);
}

char* TruncateWithDots(int font, const char* text, int maxWidth) {
    if (!text) return nullptr;
    const BitmapFont* f = FontOf(font);
    if (!f) return CopyString(text);
    // Each character takes its glyph width plus one pixel, and room for three dots is set aside
    // first. With maxWidth 100 and a dot 2 wide, the limit is 100 - 9 = 91.
    const int limit = maxWidth - 3 * (f->glyphWidth[static_cast<BYTE>('.')] + 1);
    int sum = 0;
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsMarkupStart(c)) continue;
        sum += f->glyphWidth[c] + 1;
        if (sum > limit) {
            // Room for the i characters before the one that passed the limit, three dots and the
            // NUL, which the second memcpy brings along.
            auto* cut = static_cast<char*>(std::malloc(i + 4));
            if (!cut) return nullptr;
            std::memcpy(cut, text, i);
            std::memcpy(cut + i, "...", 4);
            return cut;
        }
    }
    return CopyString(text);
}
