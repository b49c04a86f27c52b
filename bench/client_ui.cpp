// The game client's 2D interface on the headless video, with the sample
// folder's own fonts and window pictures: a full screen of framed windows with
// list boxes and marked-up chat text drawn once per frame (counter
// "share_of_60Hz": a frame's time over 1/60 s), and a line of text drawn glyph
// by glyph beside one keyed blit of the same pixels (counter "text_vs_blit").

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "tools/uiart/UiArt.h"
#include "video_session.h"

namespace {

const char* const kChat[] = {
    "#a<Ana> #rBuenas tardes a todos, ¿alguien va a la plaza?",
    "#j[Clan] #aReunión en la torre norte cuando caiga el sol.",
    "#d¡Cuidado! #aHay ratas en el sótano de la posada.",
    "#f[Todos] #aSe vende espada corta, buen precio, preguntad.",
    "#v[a Luis] #aMañana te devuelvo las monedas, lo prometo.",
    "#g<Bruno> #aJa, ja, ja... #nmuy bueno #aese chiste.",
};

// Video, the sample pictures, the fonts and the window set, once for the program.
struct Interface {
    Interface() : video(true) {
        LogSwitches.enabled = 0;
        std::vector<uiart::ArtFile> files;
        uiart::SampleArt(files, nullptr);
        for (const uiart::ArtFile& f : files) {
            std::string path = f.name;
            for (char& c : path)
                if (c == '\\') c = '/';
            video.folder().Write(path, f.bytes);
        }
        PackSet.Add("LOOSE");
        InitializeFonts();
        LoadWinBitmaps();
        Trans2D = 0;
    }
    VideoSession video;
};

Interface& Ui() {
    static Interface ui;
    return ui;
}

WindowRec* ListWindow(DWORD id, int x, int y, int w, int h) {
    WindowDesc* desc = NewWindowDesc(id, x, y, w, h, nullptr);
    BuildWinFrameSurface(desc);
    WinControlTable* controls = NewWinControlTable(2);
    controls->controls[0].type = 7;
    controls->controls[0].layout = 2;
    controls->controls[0].text = CopyString("Aceptar");
    controls->controls[1].type = 8;
    controls->controls[1].layout = 2;
    controls->controls[1].text = CopyString("Cancelar");
    WindowRec* win = CreateWin(desc, controls);
    auto* box = new ListBoxDesc{};
    box->kind = 1;
    box->font = 1;
    box->x = 12;
    box->y = 28;
    box->lineHeight = static_cast<WORD>(Fonts[1].lineHeight + 2);
    box->width = static_cast<WORD>(w - 24);
    box->height = static_cast<WORD>(h - 70);
    CreateListBox(win, box);
    for (int i = 0; i < 30; ++i) WinListPrintf(id, "%s", kChat[i % 6]);
    return win;
}

void FullScreenOfWindowsAndText(benchmark::State& state) {
    Ui();
    ListWindow(0, 8, 8, 308, 228);
    ListWindow(3, 324, 8, 308, 228);
    ListWindow(4, 8, 244, 308, 228);
    ListWindow(62, 324, 244, 308, 228);
    MouseState.X = 100;  // over a line of the first list: its highlight is drawn too
    MouseState.Y = 80;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        FillSurface(BackBlock->surface, Rgb16(24, 40, 64));
        ProcessWinMouse();
        for (int i = 0; i < 12; ++i) PrintFontTextShadow(1, BackBlock, 16, 250 + i * 16, kChat[i % 6], 1, 0);
        benchmark::ClobberMemory();
    }
    const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
    state.counters["share_of_60Hz"] = frame * 60.0;
    CloseAllWins();
}
BENCHMARK(FullScreenOfWindowsAndText)->Unit(benchmark::kMillisecond);

void TextBesideKeyedBlit(benchmark::State& state) {
    Ui();
    const char* text = "#aBienvenido a Brenmoor, viajero: #d¡cuidado #acon las ratas del sótano!";
    // The same glyph pixels in one picture, as a prepared label would hold them.
    const int w = GetTextWidth(1, text), h = Fonts[1].lineHeight + 2;
    BLOCK* label = NewFilledBlock(w, h, Rgb16(255, 0, 255), true);
    PrintFontText(1, label, 0, 0, text, 1, 0);
    double textNs = 0, blitNs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        PrintFontText(1, BackBlock, 20, 200, text, 0, 0);
        auto middle = std::chrono::steady_clock::now();
        BlitClipped(label->surface, BackBlock->surface, 0, 0, w, h, 20, 230, 1);
        auto end = std::chrono::steady_clock::now();
        textNs += std::chrono::duration<double, std::nano>(middle - start).count();
        blitNs += std::chrono::duration<double, std::nano>(end - middle).count();
        benchmark::ClobberMemory();
    }
    state.counters["text_us"] = textNs / 1000 / static_cast<double>(state.iterations());
    state.counters["blit_us"] = blitNs / 1000 / static_cast<double>(state.iterations());
    state.counters["text_vs_blit"] = blitNs > 0 ? textNs / blitNs : 0;
    FreeBlock(label);
}
BENCHMARK(TextBesideKeyedBlit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
