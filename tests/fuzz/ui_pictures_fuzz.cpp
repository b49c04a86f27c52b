// The interface picture readers on arbitrary PCX bytes: the font cell scan
// (then measuring, recolouring and drawing text in the font when it has its
// 256 cells) and the cursor sheet's box cutting, on the headless video.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Orvane/Video.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "fuzz_video.h"
#include "platform/files.h"

namespace {

// The picture's declared size, so that the harness leaves out what the PCX
// reader would refuse anyway and keeps every run small.
bool SmallPicture(const std::uint8_t* data, std::size_t size) {
    if (size < 128) return false;
    auto s16 = [&](int at) { return static_cast<std::int16_t>(data[at] | data[at + 1] << 8); };
    const long w = s16(8) - s16(4) + 1, h = s16(10) - s16(6) + 1;
    return w > 0 && h > 0 && w * h <= 600L * 400L;
}

void ScanFont(BLOCK* image) {
    BitmapFont* font = static_cast<BitmapFont*>(std::calloc(1, sizeof(BitmapFont)));
    font->image = image;
    font->surface = image->surface;
    const int cells = ScanGlyphCells(*font);
    if (cells == kGlyphCount) {
        KeyGlyphCells(*font);
        Fonts = font;
        FontCount = 1;
        const char* text = "#dHola, \x0b" "fmundo ñá¿ #1 final#";
        GetTextWidth(0, text);
        SetFontColour(0, text, 0xF800);
        PrintFontText(0, BackBlock, -3, 470, text, 0, 0);
        PrintFontText(0, BackBlock, 600, -2, text, 1, 1);
        WrapTextLines(0, 40, text);
        Fonts = nullptr;
        FontCount = 0;
    }
    std::free(font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = StartFuzzVideo("ui-pictures-fuzz");
    if (!started || !SmallPicture(data, size)) return 0;
    if (std::FILE* f = GameFileOpen("FUZZ.PCX", "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    BLOCK* image = LoadBlock("FUZZ.PCX", BF_SYSTEMMEMORY);
    if (!image) return 0;
    if (data[size - 1] & 1) {
        ScanFont(image);
    } else {
        CutCursorShapes(image);
        FreeCursorShapes();
    }
    FreeBlock(image);
    return 0;
}
