// The HUD's seven panels: built at the main game's start from Menu2.INI and
// the panel images, freed at its end, restored after lost surfaces, and the
// button-state setters the mini-games use.

#include "client/windows/HudPanels.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Orvane/Video.h"
#include "client/windows/MenuButtons.h"
#include "client/windows/WindowsHooks.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"

// BuildHud fills slots 1 to 7 of this table, one panel each: the main bar, three drop-down menus,
// two game bars and the save and load panel. Button positions come from sections of Menu2.INI,
// read line by line through a Layout, while most images and captions are chosen in the code. The
// main bar has to be built first, because the menus take their place from its buttons and height.
// FreeHud undoes it all and sets the slots to null, and the state setters and HudPanelHeight check
// the slot, so calls without a built panel do nothing or give 0.
SlidePanel* SlidePanels[kHudPanelSlots] = {};
InterfaceActionKind InterfaceAction = IA_NONE;
int ActionOption = 0;
int CurrentPanelNumber = 0;
SlidePanel* CurrentPanel = nullptr;
BYTE SelectedSaveSlot = 0;
// The row picks the tab, equip or info, and the column its normal, lit or pressed image.
BLOCK* SidePanelTabImages[2][3] = {};

namespace {

constexpr DWORD kSectionSize = 1024;
constexpr const char* kWindows = "data\\ventanas\\";
constexpr const char* kMenu = "menu\\";
constexpr const char* kBoardBar = "juegos\\menuad\\";
constexpr const char* kCardBar = "juegos\\menumus\\";
constexpr const char* kSaveLoad = "juegos\\Grabar_Cargar\\";

std::string PanelPath(const char* folder, const char* file) {
    char path[256];
    std::snprintf(path, sizeof path, "%s%s%s", kWindows, folder, file);
    return path;
}

// A panel image keyed on magenta (keyed false: none); a missing file ends the game.
BLOCK* LoadPanelImage(const std::string& path, bool keyed = true) {
    BLOCK* image = LoadBlock(path.c_str(), 16);
    if (!image) AbortGame(GetText(6), GetFormat(14, "%s"), path.c_str());
    if (keyed) image->SetColorKey(0xFF00FF);
    return image;
}

// A section of Menu2.INI and the layouts it gives, one per button.
struct Layout {
    MenuSection section;
    DWORD offset = 0;
    const char* name;
    int buttons;
    int read = 0;  // layouts the section held

    // The section is read once here; each Next then takes one line from the bytes.
    Layout(const char* sectionName, int count) : section(ReadMenuSection(sectionName, kSectionSize)), name(sectionName), buttons(count) {
        // The reader stops at the buffer: a longer section loses its last lines.
        std::size_t used = 0;
        while (used + 1 < section.bytes.size() && (section.bytes[used] || section.bytes[used + 1])) ++used;
        if (used + 2 >= kSectionSize)
            ClientDebugLog("Menu2.INI [%s] fills its %u bytes: the lines past them are lost", name,
                           static_cast<unsigned>(kSectionSize));
    }
    ~Layout() {
        // The count is checked as the Layout goes out of scope, after its builder has asked for
        // all the buttons.
        if (read < buttons)
            ClientDebugLog("Menu2.INI [%s]: %d of %d buttons laid out, the others at 0, 0", name, read, buttons);
    }
    // The next button's layout; past the section's end the name is "" and x, y, align 0.
    const char* Next(int& x, int& y, int& align) {
        // Tested before the read, because ReadButtonLayout is given offset by reference to move it
        // on to the next line.
        const bool present = GetSectionLineAt(offset);
        const char* line = ReadButtonLayout(section, offset, x, y, align);
        if (present) ++read;
        if (align < 0 || align > 2) align = 0;
        return line;
    }

private:
    // The bounds test comes first; a zero byte where a line should start is the section's end.
    bool GetSectionLineAt(DWORD at) const { return at < section.bytes.size() && section.bytes[at] != 0; }
};

SlidePanel* NewPanel(int n, int buttons) {
    // A panel without buttons has a null array, so users test buttons before indexing. The panel
    // is entered in its slot at once, and FreeHud releases it from there.
    auto* p = new SlidePanel{};
    p->buttons = buttons ? new CheckButton[buttons] : nullptr;
    p->buttonCount = buttons;
    p->current = -1;
    SlidePanels[n] = p;
    return p;
}

void SetBackground(SlidePanel* p, BLOCK* image) {
    // The panel takes its size from its image, so positions that depend on width or height can be
    // worked out only after this call.
    p->background = image;
    p->width = image->width;
    p->height = image->height;
}

void AddImage(SlidePanel* p, int index, BLOCK* image, BYTE shown, int x, int y) {
    // Fill the indexes from 0 without a gap: FreeHud stops at the first entry that has no image.
    // Both pairs of coordinates start out equal.
    PanelImage& i = p->images[index];
    i = {shown, x, y, x, y, image};
}

// Image buttons named by a fixed table: "<name>_1.PCX" normal when asked,
// "_2" hover, "_3" selected, no disabled image.
void ImageButtons(SlidePanel* p, const char* section, const char* folder, const char* const* names, bool normal) {
    Layout layout(section, p->buttonCount);
    for (int i = 0; i < p->buttonCount; ++i) {
        int x, y, align;
        // The call is needed although its name is ignored: it moves on to the next line, which
        // keeps button i on line i of the section.
        layout.Next(x, y, align);  // the names of the section never name files
        char file[3][64];
        for (int s = 0; s < 3; ++s) std::snprintf(file[s], sizeof file[s], "%s_%d.PCX", names[i], s + 1);
        const std::string n = PanelPath(folder, file[0]), h = PanelPath(folder, file[1]), sel = PanelPath(folder, file[2]);
        // For "salir" the files are salir_1.PCX, salir_2.PCX and salir_3.PCX. Without normal, the
        // first is not passed and the button has no image at rest.
        p->buttons[i].CreateImage(x, y, normal ? n.c_str() : nullptr, h.c_str(), nullptr, sel.c_str());
    }
}

void BuildMainBar() {
    SlidePanel* p = NewPanel(1, kHudBarButtons);
    SetBackground(p, LoadPanelImage(PanelPath(kMenu, "barra_marcador.pcx")));
    BLOCK* left = LoadPanelImage(PanelPath(kMenu, "barra_izquierda.pcx"));
    AddImage(p, kLeftBarImage, left, 1, 0, 18);
    // The height follows the left bar's image: a left bar 100 high gives 2 * 100 + 340 = 540.
    BLOCK* side = NewFilledBlock(135, 2 * left->height + 340, Rgb16(255, 0, 255), true);
    if (!side) AbortGame(GetText(6), "%s", "Can't create the side panel surface");
    // Placed directly under the bar and not shown at first, like the silhouette below.
    AddImage(p, kSidePanelSurface, side, 0, 0, p->height);
    BLOCK* silhouette = LoadBlock("data\\nuevo\\nuevasilueta.pcx", 16);
    if (!silhouette || !silhouette->surface) AbortGame(GetText(6), GetFormat(14, "%s"), "data\\nuevo\\nuevasilueta.pcx");
    silhouette->SetColorKey(0xFF00FF);
    AddImage(p, kSilhouetteImage, silhouette, 0, 0, p->height);
    AddImage(p, kInventoryGridImage, LoadPanelImage(PanelPath(kMenu, "rejilla_inventario.pcx")), 0, 0, 0);
    AddImage(p, kRightBarImage, LoadPanelImage(PanelPath(kMenu, "barra_derecha.pcx")), 1, 511, 18);

    static const char* const kNames[7] = {"hablar", "comerciar", "atacar", "robar", "examinar", "clanes", "opciones"};
    Layout layout("NEWICONBAR", kHudBarButtons);
    for (int i = 0; i < kHudBarButtons; ++i) {
        int x, y, align;
        layout.Next(x, y, align);
        CheckButton& b = p->buttons[i];
        // The first seven buttons are pictures whose resting look is already part of the bar, so
        // only hover and selected are loaded. The rest are texts; all but the inventory button
        // start empty.
        if (i < 7) {
            char hover[64], selected[64];
            std::snprintf(hover, sizeof hover, "%s_2.PCX", kNames[i]);
            std::snprintf(selected, sizeof selected, "%s_3.PCX", kNames[i]);
            b.CreateImage(x, y, nullptr, PanelPath(kMenu, hover).c_str(), nullptr, PanelPath(kMenu, selected).c_str());
        } else if (i == kInventoryButton) {
            b.CreateText(x, y, GetText(643), 18, 21, 18, align, -2, -1, -3);
            b.width = 124;
        } else {
            b.CreateText(x - 1, y, "", 18, 21, 18, align, -2, -1, -3);
        }
    }
}

// The captions of the side panel's tabs, centred in font 20 over the normal image.
void BuildTabImages() {
    // Images from an earlier build are freed first, so building again does not lose them.
    for (auto& row : SidePanelTabImages)
        for (BLOCK*& b : row) {
            if (b) FreeBlock(b);
            b = nullptr;
        }
    static const char* const kFiles[2][3] = {{"equip.pcx", "equip_ilu.pcx", "equip_pres.pcx"},
                                             {"info.pcx", "info_ilu.pcx", "info_pres.pcx"}};
    static const int kCaptions[2] = {1088, 1089};
    static const int kFonts[3] = {20, 21, 18};
    for (int row = 0; row < 2; ++row) {
        for (int s = 0; s < 3; ++s) SidePanelTabImages[row][s] = LoadPanelImage(PanelPath(kMenu, kFiles[row][s]), false);
        const char* caption = GetText(kCaptions[row]);
        // One x, measured with font 20 on the normal image, serves all three states, so the
        // caption keeps its place when the tab changes state. An image 100 wide with a caption of
        // 60 gives 20.
        const int x = (SidePanelTabImages[row][0]->width - GetTextWidth(20, caption)) / 2;
        for (int s = 0; s < 3; ++s) PrintFontText(kFonts[s], SidePanelTabImages[row][s], x, 0, caption, 1, 0);
    }
}

// The talk, trade and clan menus hang from a button of the main bar.
void BuildMenu(int n, const char* background, const char* section, int firstText, int fontSelected, int underButton) {
    SlidePanel* p = NewPanel(n, 3);
    SetBackground(p, LoadPanelImage(PanelPath(kMenu, background)));
    const SlidePanel* bar = SlidePanels[1];
    // The menu's left edge lines up with its button on the bar, and its top touches the bar's
    // lower edge.
    p->x = bar->buttons[underButton].x;
    p->y = bar->height;
    Layout layout(section, 3);
    for (int i = 0; i < 3; ++i) {
        int x, y, align;
        layout.Next(x, y, align);
        // The x in the section counts from the middle of the panel, hence the added half width.
        // Captions are consecutive texts: firstText 644 gives 644, 645 and 646.
        p->buttons[i].CreateText(x + p->width / 2, y, GetText(firstText + i), 13, 16, fontSelected, align, -2, -1, -3);
        p->buttons[i].width = 103;
    }
}

void BuildGameBar(int n, const char* folder, const char* background, const char* background2, const char* section,
                  const char* const* names, int buttons) {
    SlidePanel* p = NewPanel(n, buttons);
    SetBackground(p, LoadPanelImage(PanelPath(folder, background)));
    if (background2) p->background2 = LoadPanelImage(PanelPath(folder, background2));
    p->x = 0;
    // The bar starts just above the screen: with a height of 40 it lies at -40 and its lower edge
    // at 0.
    p->y = -p->height;
    ImageButtons(p, section, folder, names, true);
}

void BuildSaveLoadPanel() {
    SlidePanel* p = NewPanel(7, 22);
    SetBackground(p, LoadPanelImage(PanelPath(kSaveLoad, "panel.pcx")));
    p->x = (640 - p->width) / 2;
    p->y = (480 - p->height) / 2;
    const std::string hover = PanelPath(kSaveLoad, "boton_2.pcx"), selected = PanelPath(kSaveLoad, "boton_3.pcx");
    Layout layout("CARGA_JUEGOS", 22);
    for (int i = 0; i < 22; ++i) {
        int x, y, align;
        // Here the section's name is used, as the caption of most labels; past the section's end
        // it is "" and the label stays empty.
        const char* name = layout.Next(x, y, align);
        CheckButton& b = p->buttons[i];
        // Fixed roles by index: 0 leaves the panel, 1 is an empty label, 2 and 4 are buttons with
        // their captions in 3 and 5, 6 to 13 are eight selection frames seen only on hover, and 14
        // to 21 are eight labels.
        if (i == 0) {
            b.CreateImage(x, y, PanelPath(kSaveLoad, "salir_1.pcx").c_str(), PanelPath(kSaveLoad, "salir_2.pcx").c_str(),
                          nullptr, PanelPath(kSaveLoad, "salir_3.pcx").c_str());
        } else if (i == 1) {
            b.CreateLabel(x, y, "", 1, align, -2);
        } else if (i == 2 || i == 4) {
            b.CreateImage(x, y, nullptr, hover.c_str(), nullptr, selected.c_str());
        } else if (i == 3 || i == 5) {
            b.CreateLabel(x, y, name, 6, align, -1);
        } else if (i <= 13) {
            b.CreateImage(x, y, nullptr, PanelPath(kSaveLoad, "curseleccion.pcx").c_str(), nullptr, nullptr);
        } else {
            b.CreateLabel(x, y, name, 1, align, -1);
        }
    }
}

void SetState(int panel, int n, BYTE state) {
    // A number out of range or a panel that is not built is ignored, so the setters may be called
    // at any time.
    if (panel < 1 || panel >= kHudPanelSlots) return;
    SlidePanel* p = SlidePanels[panel];
    if (!p || !p->buttons || n < 0 || n >= p->buttonCount) return;
    p->buttons[n].state = state;
}

}  // namespace

void BuildHud() {
    // The pointers are dropped, not freed, so a HUD built earlier must have gone through FreeHud
    // before this.
    for (SlidePanel*& p : SlidePanels) p = nullptr;
    BuildMainBar();
    BuildTabImages();
    BuildMenu(2, "menu_hablar.pcx", "MENU_HABLAR", 644, 4, 0);
    BuildMenu(3, "menu_trueque.pcx", "MENU_TRUEQUE", 647, 15, 1);
    BuildMenu(4, "menu_clan.pcx", "MENU_CLAN", 650, 4, 5);
    // The order of the names is the button index and must match the order of the lines in the
    // section.
    static const char* const kBoard[7] = {"salir", "jugar", "color", "deshacer", "rehacer", "grabar", "cargar"};
    BuildGameBar(5, kBoardBar, "barra ajedrez.pcx", nullptr, "ICONBAR_AD", kBoard, 7);
    static const char* const kCards[9] = {"salir", "repartir", "jugar", "descartar", "cancelar",
                                          "mostrar", "recoger", "grabar", "cargar"};
    BuildGameBar(6, kCardBar, "barra mus.pcx", "barra poker.pcx", "ICONBAR_MUS", kCards, 9);
    BuildSaveLoadPanel();
    // The main bar is opened last, when all the panels exist.
    if (WindowsGame.openPanel) WindowsGame.openPanel(1, 0);
}

void FreeHud() {
    for (int n = 0; n < kHudPanelSlots; ++n) {
        SlidePanel* p = SlidePanels[n];
        if (!p) continue;
        // The hook gets only the slot number, so it runs while the panel is still whole and in the
        // table.
        if (WindowsGame.freePanelTree) WindowsGame.freePanelTree(n);
        delete[] p->buttons;
        if (p->background) FreeBlock(p->background);
        if (p->background2) FreeBlock(p->background2);
        for (PanelImage& i : p->images) {
            // The images were filled from index 0 up, so the first null ends them.
            if (!i.image) break;
            FreeBlock(i.image);
        }
        delete p;
        SlidePanels[n] = nullptr;
    }
    ReleaseSidePanels();
    for (auto& row : SidePanelTabImages)
        for (BLOCK*& b : row) {
            if (b) FreeBlock(b);
            // Set to null so that neither BuildTabImages nor a second FreeHud frees the image
            // again.
            b = nullptr;
        }
}

void RestoreHudSurfaces() {
    for (SlidePanel* p : SlidePanels) {
        if (!p) continue;
        // Panels without buttons and button states without an image are passed over, so this can
        // run on a HUD that is only partly built.
        for (int i = 0; p->buttons && i < p->buttonCount; ++i)
            for (BLOCK* b : p->buttons[i].images)
                if (b) b->Restore();
        if (p->background) p->background->Restore();
        if (p->background2) p->background2->Restore();
    }
}

int HudPanelHeight(int panel) {
    if (panel < 1 || panel >= kHudPanelSlots || !SlidePanels[panel]) return 0;
    return SlidePanels[panel]->height;
}

// The four setters differ only in the state they write: 0 for normal and reset, 2 for disabled, 3
// for lit.
void SetBarButtonNormal(int panel, int n) { SetState(panel, n, 0); }
void ResetBarButton(int panel, int n) { SetState(panel, n, 0); }
void SetBarButtonDisabled(int panel, int n) { SetState(panel, n, 2); }
void SetBarButtonLit(int panel, int n) { SetState(panel, n, 3); }

void GameWindowsFrame() {}
