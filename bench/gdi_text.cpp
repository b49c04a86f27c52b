// Text on a 16-bit surface as the engine's screen texts draw it every frame,
// and the fill a dialog repaint does most.
#include "platform/gdi.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times one TextOutA line, smoothed or not, and one full-screen FillRect, each repeated on its own
// 640 x 480 RGB565 Screen. The DC is made over the vector's memory, so pixels is declared first,
// and the destructor's body deletes the DC before the vector is freed.
struct Screen {
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(640 * 480);
    HDC dc = plat::CreatePixelDC(pixels.data(), 640, 480, 640 * 2, plat::DcFormat::Rgb565);
    ~Screen() { DeleteDC(dc); }
};

void TextOutLine(benchmark::State& state) {
    Screen screen;
    HFONT font = CreateFontA(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             state.range(0) ? NONANTIALIASED_QUALITY : ANTIALIASED_QUALITY, VARIABLE_PITCH,
                             "Comic Sans MS");
    SelectObject(screen.dc, font);
    SetBkMode(screen.dc, TRANSPARENT);
    SetTextColor(screen.dc, RGB(255, 255, 0));
    const char line[] = "FPS: 60.0  Poligonos: 12345  Objetos: 321";
    // The 1 taken from sizeof leaves out the terminating zero, which TextOutA would count as a
    // character.
    for (auto _ : state) benchmark::DoNotOptimize(TextOutA(screen.dc, 10, 10, line, sizeof line - 1));
    // A font must not be deleted while selected into a DC, so a stock font takes its place first.
    SelectObject(screen.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}
BENCHMARK(TextOutLine)->Arg(0)->Arg(1);

void FillScreen(benchmark::State& state) {
    Screen screen;
    HBRUSH brush = CreateSolidBrush(RGB(192, 192, 192));
    const RECT all{0, 0, 640, 480};
    for (auto _ : state) benchmark::DoNotOptimize(FillRect(screen.dc, &all, brush));
    DeleteObject(brush);
}
BENCHMARK(FillScreen);

}  // namespace

BENCHMARK_MAIN();
