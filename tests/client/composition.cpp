/*
 * Builds a fixed scene of windows and fields and paints it on the back buffer one frame at a time.
 * The constructor loads fonts and bitmaps first, because the layout below reads line heights from
 * Fonts, then fills window backgrounds, list rows and fields once. Draw only repaints that state,
 * so it can be repeated. The windows, InputLine and MouseState are toolkit globals shared with the
 * rest of the program, and the destructor closes every open window.
 */
#include "composition.h"

#include "Orvane/Video.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "window_events.h"

namespace {

// The frame style goes into the description before BuildWinFrameSurface, which has no other source
// for it, and CreateWin comes last so that it receives the finished surface.
WindowRec* FramedWindow(DWORD id, int x, int y, int w, int h, WinControlTable* controls) {
    WindowDesc* desc = NewWindowDesc(id, x, y, w, h, WinDefaultEvent);
    desc->frame = kWinFrameShaded;
    BuildWinFrameSurface(desc);
    return CreateWin(desc, controls);
}

}  // namespace

Composition::Composition() {
    InitializeFonts();
    LoadWinBitmaps();
    InitializeMouse();
    Trans2D = 0;

    // A caption-style window (a message window's dark backdrop) with a list and two buttons.
    WindowRec* list = FramedWindow(0, 16, 16, 300, 300, Controls({Button(3, 0, 0, 300, 24), TextButton(7, "Aceptar", 2),
                                                                  TextButton(8, "Cancelar", 2)}));
    DrawWinText(list->desc.background, 20, 12, 3, Rgb16(255, 255, 255), "%s", "Mensajes");
    AddListBox(list, 1, 0, 12, 30, static_cast<WORD>(Fonts[1].lineHeight + 2), 276, 200);
    const char* lines[] = {
        "#aBienvenido a Brenmoor, viajero.", "#rUn #dmensaje #fde #jcolores #nvariados.",
        "#g¿Qué tal, ñandú?", "#v<Ana> Nos vemos en la plaza mañana al alba, junto a la fuente vieja.",
        "#jSistema: la partida se guarda cada diez minutos.", "Línea sin marca de color.",
        "#d¡Cuidado con las ratas del sótano!", "#s12345 67890 €",
    };
    // Three rounds of the eight lines give 24 rows. Each goes through "%s", so a percent sign in a
    // line would stay plain text.
    for (int round = 0; round < 3; ++round)
        for (const char* line : lines) WinListPrintf(0, "%s", line);

    // A second framed window with texts in several fonts.
    WindowRec* texts = FramedWindow(66, 332, 16, 292, 230, Controls({Bitmap(13, 240, 190), Bitmap(14, 264, 190)}));
    BLOCK* back = texts->desc.background;
    int y = 30;
    // Each row moves down by its own font's line height, so fonts of different sizes do not
    // overlap.
    for (int font : {0, 1, 2, 3}) {
        PrintFontText(font, back, 12, y, "#rFuente #fmarcada #d¿ñá?", 1, 0);
        y += Fonts[font].lineHeight + 2;
    }
    for (int font : {4, 6, 9, 12, 20, 23}) {
        DrawWinText(back, font, 12, y, Rgb16(255, 220, 120), "Texto %d: ¡Hola!", font);
        y += Fonts[font].lineHeight + 1;
    }

    // Two fields: a name that takes typing and a password.
    fields_.Create(2);
    fields_.SetField(0, 340, 290, 280, 30, 0, 5, 3, 0);
    fields_.SetField(1, 340, 330, 280, 30, 3, 5, 3, 0);
    fields_.SetText(1, "secreto");
    fields_.SetFocus(0, 1);
    SetInputText("Nombre: ");
    // Caret and pointer get fixed values, so the picture does not hang on where the mouse happened
    // to be.
    InputLine.caretVisible = 1;
    MouseState.X = 560;
    MouseState.Y = 420;
}

Composition::~Composition() {
    fields_.Clear();
    CloseAllWins();
}

void Composition::Draw() {
    FillSurface(BackBlock->surface, Rgb16(24, 40, 64));
    FillRect(BackBlock->surface, 0, 380, 640, 100, Rgb16(48, 32, 24));
    // Later steps paint over earlier ones: windows cover the background, fields cover the windows,
    // and the cursor ends on top.
    ProcessWinMouse();
    fields_.Draw();
    DrawMouseCursor();
}
