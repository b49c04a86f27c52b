// Dialogs 123 (main) and 104 (account) and bitmaps 103 and 105: the launcher's resources.
#include "Tidewell/Launcher.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// DS_SETFONT makes the dialog unit depend on the font named in the template, so changing that font
// rescales the dialog and its items.
constexpr DWORD kDialogStyle = DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | DS_CENTER | WS_POPUP;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
constexpr DWORD kCount = WS_VISIBLE | SS_RIGHT;
// SS_OWNERDRAW leaves the painting of the bar to the dialog's own procedure, which is why the bar
// rows carry no text.
constexpr DWORD kBar = WS_VISIBLE | SS_OWNERDRAW | SS_SUNKEN;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// A row holds class, text, control id, style, then x, y, width and height in dialog units. In the
// bitmap row the text is a resource number packed into a pointer, not a string to read.
const DialogItemTemplate kMainItems[] = {
    {"STATIC", MAKEINTRESOURCEA(IDB_MAIN), IDC_MAIN_BITMAP, WS_VISIBLE | SS_BITMAP, 7, 7, 70, 177},
    {"BUTTON", "Conexión", IDC_CONNECTION_GROUP, WS_VISIBLE | BS_GROUPBOX, 84, 4, 141, 120},
    {"STATIC", "Estado", IDC_STATUS_CAPTION, kLabel, 91, 14, 127, 8},
    // Two lines high: the longer status texts wrap.
    {"STATIC", "Seleccione opción...", IDC_STATUS, WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN, 91, 23, 127,
     20},
    {"STATIC", "Proceso de actualización...", IDC_PROGRESS_CAPTION, kLabel, 91, 46, 127, 8},
    {"STATIC", "", IDC_TOTAL_BAR, kBar, 91, 55, 127, 10},
    {"STATIC", "", IDC_TOTAL_BYTES, kCount, 91, 66, 127, 8},
    {"STATIC", "Fichero actual...", IDC_FILE_CAPTION, kLabel, 91, 77, 127, 8},
    {"STATIC", "", IDC_FILE_BAR, kBar, 91, 87, 127, 10},
    {"STATIC", "", IDC_FILE_BYTES, kCount, 91, 98, 127, 8},
    {"STATIC", "Actualizador v 0.0.0", IDC_VERSION, kLabel, 91, 111, 127, 8},
    {"STATIC", "", IDC_BUTTON_FRAME, WS_VISIBLE | SS_ETCHEDFRAME, 84, 129, 141, 55},
    {"BUTTON", "Conectar", IDC_MAIN_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 91, 134, 127, 14},
    {"BUTTON", "Ver Web", IDC_WEB, kButton, 91, 152, 127, 12},
    {"BUTTON", "Salir", IDC_QUIT, kButton, 91, 167, 127, 12},
};

// The size leaves a margin of 7 units: the button frame ends at 84 + 141 = 225 across and 129 + 55
// = 184 down. The item count follows from the array, so a new row needs no edit here.
const DialogTemplate kMainDialog = {
    kDialogStyle, "Vornhal", 0, 0, 232, 191, "MS Sans Serif", 8,
    kMainItems, static_cast<int>(sizeof kMainItems / sizeof kMainItems[0]),
};

const DialogItemTemplate kAccountItems[] = {
    {"STATIC", MAKEINTRESOURCEA(IDB_ACCOUNT), IDC_ACCOUNT_BITMAP, WS_VISIBLE | SS_BITMAP, 7, 7, 90, 148},
    {"BUTTON", "BIENVENIDO A VORNHAL", IDC_WELCOME_GROUP, WS_VISIBLE | BS_GROUPBOX, 104, 4, 201, 132},
    {"STATIC", "", IDC_WELCOME_TEXT, WS_VISIBLE | WS_BORDER | SS_LEFT, 111, 16, 187, 114},
    {"BUTTON", "Crear cuenta", IDC_CREATE_ACCOUNT, kButton, 104, 141, 98, 14},
    {"BUTTON", "Ya Tengo Cuenta", IDC_HAVE_ACCOUNT, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 207, 141, 98, 14},
};

const DialogTemplate kAccountDialog = {
    kDialogStyle, "Vornhal", 0, 0, 312, 162, "MS Sans Serif", 8,
    kAccountItems, static_cast<int>(sizeof kAccountItems / sizeof kAccountItems[0]),
};

// A tall picture: dusk over hills with a road leading to a gate; the account
// picture has a lit window over the gate.
std::vector<std::uint32_t> picture(int w, int h, bool lit) {
    std::vector<std::uint32_t> p(static_cast<size_t>(w) * h);
    // Fills a rectangle whose right and bottom edges are excluded, clipped to the picture so that
    // shapes may overhang. Later calls paint over earlier ones, so the order runs from sky to
    // border.
    auto put = [&](int x0, int y0, int x1, int y1, std::uint32_t c) {
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) p[static_cast<size_t>(y) * w + x] = c;
    };
    const int horizon = h * 3 / 5;
    for (int y = 0; y < horizon; ++y) {
        // At y = 0 the colour is 30, 20, 70. The factors keep the channels below 211, 111 and 111,
        // so none spills into its neighbour when shifted together.
        const std::uint32_t r = 30 + 180 * y / horizon, g = 20 + 90 * y / horizon, b = 70 + 40 * y / horizon;
        put(0, y, w, y + 1, r << 16 | g << 8 | b);
    }
    for (int x = 0; x < w; ++x) {  // hills
        // A smaller top is a higher hill. With w = 105 and h = 288 the horizon is 172; column 0
        // starts at 166 and column 52 at 172 - 6 - 6 - 8 = 152.
        const int top = horizon - 6 - (x * 7 % 23) / 3 - (x < w / 2 ? x / 6 : (w - x) / 6);
        put(x, top, x + 1, h, 0x1E3A1E + ((x / 9) % 2) * 0x040804);
    }
    for (int y = horizon; y < h; ++y) {  // the road narrows towards the gate
        // For the same picture the half width grows from 2 at row 172 to 2 + 115 * 105 / 348 = 36
        // at row 287.
        const int half = 2 + (y - horizon) * w / (3 * (h - horizon));
        put(w / 2 - half, y, w / 2 + half, y + 1, 0x8A7A5A);
    }
    const int gw = w / 4, gh = h / 6, gx = w / 2 - gw / 2, gy = horizon - gh;
    put(gx, gy, gx + gw, horizon, 0x5A5A62);                           // wall
    put(gx + gw / 3, gy + gh / 3, gx + gw * 2 / 3, horizon, 0x20181A);  // gate
    if (lit) put(gx + gw / 2 - 2, gy + 3, gx + gw / 2 + 2, gy + 7, 0xF0D060);
    put(0, 0, w, 1, 0x808080);
    put(0, 0, 1, h, 0x808080);
    put(0, h - 1, w, h, 0xFFFFFF);
    put(w - 1, 0, w, h, 0xFFFFFF);
    return p;
}

}  // namespace

void RegisterLauncherResources() {
    plat::RegisterDialogResource(IDD_MAIN, &kMainDialog);
    plat::RegisterDialogResource(IDD_ACCOUNT, &kAccountDialog);
    // Static, so the pixel pointers registered below stay valid for the rest of the run. The sizes
    // must match the registered ones, and they match the dialog items at 6 by 13 pixel base units:
    // 70 * 6 / 4 = 105 and 177 * 13 / 8 is about 288.
    static const std::vector<std::uint32_t> mainPicture = picture(105, 288, false);
    static const std::vector<std::uint32_t> accountPicture = picture(135, 240, true);
    plat::RegisterBitmapResource(IDB_MAIN, 105, 288, mainPicture.data());
    plat::RegisterBitmapResource(IDB_ACCOUNT, 135, 240, accountPicture.data());
}
