// The name labels drawn over the characters.

#include "client/toolkit/TextLabel.h"

#include <cstring>
#include <string>

#include "Orvane/Video.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"

namespace {

// The wrapped form is measured in font 25 whatever font the label is printed in, and 108 is the
// first width tried.
constexpr int kLabelMeasureFont = 25, kLabelWrapWidth = 108;

}  // namespace

BLOCK* CreateTextTexture(const char* text, int font, WORD colour, BYTE recolour) {
    if (!text || !*text || !FontOf(font)) return nullptr;
    const int lineHeight = GetFontLineHeight(font);
    int lines = 1;
    int width = 0;
    const char* shown[kWrappedLineCount] = {text};
    std::string trimmed[kWrappedLineCount];
    if (std::strchr(text, ' ') && !std::strstr(text, "Cuerpo")) {
        // A name of several words always takes two lines or more.
        int wrap = kLabelWrapWidth;
        // The limit drops by 5 each time (108, 103, 98 and so on) until the text breaks; the test
        // on wrap ends the search for a text that stays on one line.
        do {
            lines = WrapTextLines(kLabelMeasureFont, wrap, text);
            wrap -= 5;
        } while (lines == 1 && wrap > 0);
        // WrappedLines and the local arrays hold kWrappedLineCount entries, so further lines are
        // dropped.
        if (lines > kWrappedLineCount) lines = kWrappedLineCount;
        for (int i = 0; i < lines; ++i) {
            trimmed[i] = WrappedLines[i];
            if (!trimmed[i].empty() && trimmed[i].back() == ' ') trimmed[i].pop_back();
            shown[i] = trimmed[i].c_str();
            const int w = GetTextWidth(kLabelMeasureFont, shown[i]) + 4;
            if (w > width) width = w;
        }
        width += 4;
    } else {
        width = GetTextWidth(font, text) + 1;
    }
    const int height = lineHeight * lines + 4;
    if (width <= 0 || height <= 0) return nullptr;
    BLOCK* label = NewFilledBlock(width, height, Rgb16(255, 0, 255), true);
    if (!label) return nullptr;
    for (int i = 0; i < lines; ++i) {
        if (recolour)
            SetFontColour(font, shown[i], colour);
        else
            UseFontOwnColours(font, shown[i]);
        int x = 1;
        // shown[0] differs from text when the wrapping branch ran, even if it left one line. Such
        // lines are centred: with a widest w of 60 the block is 64 wide, so that line starts at 2
        // and one with w of 40 starts at 12.
        if (lines > 1 || shown[0] != text) {
            const int w = GetTextWidth(kLabelMeasureFont, shown[i]) + 4;
            x = static_cast<int>((width - w) * 0.5f);
        }
        PrintFontTextShadow(font, label, x, i * lineHeight, shown[i], 1, 1);
    }
    return label;
}
