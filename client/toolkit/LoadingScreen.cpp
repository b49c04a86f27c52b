// The loading screen.

#include "client/toolkit/LoadingScreen.h"

#include <algorithm>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "client/services/GameStatus.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"

// Draws the loading screen into the back buffer and presents it when asked. Each call paints a
// frame from its arguments: the integrity check if one is running, otherwise the background with
// either the start-up layout or text lines and a bar. Images and hooks are shared globals that the
// drawing only reads, and a null one is skipped. The step counter is separate: drawing takes its
// progress as an argument in thousandths and never looks at the counter.
BLOCK* LoadingImage = nullptr;
BLOCK* ProgressBarImage = nullptr;
BLOCK* ProgressFillImage = nullptr;
// LoadingTotal is kept at 1 or more and LoadingStep between 0 and LoadingTotal, so dividing one by
// the other is well defined.
int LoadingStep = 0, LoadingTotal = 1;
std::uint32_t ZoneCheckIndex = 0;
LoadingScreenHooks LoadingScreenGame = {};

// ---- Loading screen --------------------------------------------------------------------

namespace {

// x of a text or image of the given width anchored at x by align.
int Aligned(int x, int width, int align) { return align == 1 ? x - width / 2 : align == 2 ? x - width : x; }

IDirectDrawSurface7* BackSurface() { return BackBlock ? BackBlock->surface : nullptr; }

// Copies a whole image to (x, y) of the back buffer by a 2D blit (never as a 3D quad).
void DrawImage(BLOCK* image, int x, int y, int keyed) {
    if (image && BackBlock)
        image->DrawPart(0, 0, image->width, image->height, x, y, image->width, image->height, BackBlock, keyed);
}

void DrawBackground(BLOCK* background) { DrawImage(background, 0, 0, 0); }

void DrawLines(const char* line2, const char* line1, int font, int x, int y, int align) {
    if (!BackBlock) return;
    for (const char* line : {line1, line2}) UseFontOwnColours(font, line);
    // Each line is aligned by its own width: 100 pixels wide at x = 320 starts at 270 centred (1)
    // and at 220 right-aligned (2).
    if (line1) PrintFontTextShadow(font, BackBlock, Aligned(x, GetTextWidth(font, line1), align), y, line1, 1, 1);
    // Stays 20 pixels below y even when line1 is null.
    if (line2)
        PrintFontTextShadow(font, BackBlock, Aligned(x, GetTextWidth(font, line2), align), y + 20, line2, 1, 1);
}

void Present(int present) {
    if (present) PresentFrame();
}

// The integrity check's screen: the map room being visited. Only while the
// index is below the count (an index past the map shows nothing).
bool DrawIntegrityCheck() {
    const char* name = nullptr;
    const char* loadName = nullptr;
    // Returning false before anything is drawn lets DrawLoadingScreen carry on with its normal
    // layout.
    if (game_status != BRENMOOR || !LoadingScreenGame.integrityRoom ||
        !LoadingScreenGame.integrityRoom(ZoneCheckIndex, &name, &loadName))
        return false;
    const WORD white = Rgb16(252, 252, 252);
    FillRect(BackSurface(), 10, 0, 640, 480, Rgb16(8, 8, 8));
    DrawWinText(BackBlock, 25, 0, 100, white, "%s", "Performing an integrity check...");
    DrawWinText(BackBlock, 25, 50, 150, white, "Loading zone [%u] <%s> (%s)", ZoneCheckIndex,
                name ? name : "", loadName ? loadName : "");
    return true;
}

void DrawStartupLayout(int progress) {
    const char* version = LoadingScreenGame.version ? LoadingScreenGame.version() : "";
    const int y0 = 480 - GetFontLineHeight(1) - 15;
    UseFontOwnColours(20, version);
    PrintFontTextShadow(20, BackBlock, (640 - GetTextWidth(20, version)) / 2, y0 - 20, version, 1, 1);
    const WORD white = Rgb16(250, 250, 250);
    DrawRect(BackSurface(), 227, y0 - 3, 412, y0 + 10, white);
    // The full bar is 180 pixels, so a progress of 500 fills 90.
    FillRect(BackSurface(), 230, y0, progress * 180 / 1000, 8, white);
}

void DrawBar(int font, int x, int y, int align, int progress) {
    if (!ProgressBarImage || !BackBlock) return;
    const int xb = Aligned(x, ProgressBarImage->width, align);
    const int height = GetFontLineHeight(font);
    DrawImage(ProgressBarImage, xb, y + height + 4, 1);
    if (!ProgressFillImage) return;
    // Integer division rounds down: a 200 pixel image at progress 333 shows 66 pixels. Source and
    // target widths are equal, so the fill is uncovered rather than stretched.
    const int fill = ProgressFillImage->width * progress / 1000;
    if (fill > 0)
        ProgressFillImage->DrawPart(0, 0, fill, ProgressFillImage->height, xb + 3, y + height + 6, fill,
                                    ProgressFillImage->height, BackBlock, 1);
}

}  // namespace

void DrawLoadingScreen(BLOCK* background, const char* line2, const char* line1, int font, int x, int y, int align,
                       int progress, int present) {
    // When hidden or in COMBATE nothing is drawn and nothing is presented, whatever present says.
    if ((LoadingScreenGame.hidden && LoadingScreenGame.hidden()) || game_status == COMBATE) return;
    // Keeps the fill from reading beyond its image or drawing backwards.
    progress = std::clamp(progress, 0, 1000);
    if (DrawIntegrityCheck()) {
        // Presented even if the caller passed 0, unlike the other layouts.
        Present(1);
        return;
    }
    DrawBackground(background);
    if (LoadingScreenGame.starting && LoadingScreenGame.starting()) {
        DrawStartupLayout(progress);
        Present(present);
        return;
    }
    DrawLines(line2, line1, font, x, y, align);
    DrawBar(font, x, y, align, progress);
    Present(present);
}

// Has no hidden, integrity or start-up test, so it draws in states where DrawLoadingScreen would
// not.
void DrawCaption(BLOCK* background, const char* line2, const char* line1, int font, int x, int y, int align,
                 int present) {
    DrawBackground(background);
    DrawLines(line2, line1, font, x, y, align);
    Present(present);
}

void SetLoadingProgressTotal(int n) {
    LoadingTotal = n > 0 ? n : 1;
    LoadingStep = 0;
    // The counters are already reset here, so skipping the blit in a window or without both
    // surfaces doesn't affect them.
    if (CurrentVideo && CurrentVideo->fullScreen && CurrentVideo->frontSurface && CurrentVideo->backSurface)
        SFCBltFast(CurrentVideo->frontSurface, CurrentVideo->backSurface, 0, 0);
}

void LoadingProgressStep() {
    // Extra steps beyond the total are ignored.
    if (LoadingStep < LoadingTotal) ++LoadingStep;
}
