// Dialog 129 and bitmap 130: the program's resources.
#include "Setup/Setup.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Holds the setup dialog as constant tables and paints its picture in memory at run time. The
// style constants feed the control table, and the dialog template points to that table with a
// count taken from the array's size. RegisterSetupResources hands the template and the finished
// pixels to the platform under ids 129 and 130, which has to happen before a dialog is created
// from them.
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE;

const DialogItemTemplate kItems[] = {
    {"STATIC", MAKEINTRESOURCEA(IDB_SETUP), IDC_BITMAP, WS_VISIBLE | SS_BITMAP, 7, 7, 64, 119},
    {"BUTTON", "Controls", IDC_GROUPBOX, WS_VISIBLE | BS_GROUPBOX, 80, 4, 173, 105},
    {"STATIC", "Tarjeta gráfica", IDC_STATIC_GFXCARD, kLabel, 88, 16, 157, 8},
    {"COMBOBOX", "", IDC_DRIVER_LIST, kList, 88, 26, 157, 60},
    {"STATIC", "Tipo de aceleración 3D", IDC_STATIC_3DRENDERER, kLabel, 88, 44, 157, 8},
    {"COMBOBOX", "", IDC_DEVICE_LIST, kList, 88, 54, 157, 60},
    {"BUTTON", "Usar técnica alternativa de ZBuffer\n(usuarios de VooDoo 1 y similares)", IDC_CHECK_ZBUFFER, kCheck,
     88, 70, 160, 17},
    {"BUTTON", "Texturas de baja calidad\n(tarjetas gráficas menos de 8 megas)", IDC_CHECK_LOWMEMORY, kCheck, 88, 88,
     160, 17},
    {"STATIC", "Versión 1.0.1", IDC_STATIC_VERSION, kLabel, 80, 116, 64, 8},
    {"BUTTON", "OK", IDC_OK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 148, 113, 50, 14},
    {"BUTTON", "Cancel", IDC_CANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 203, 113, 50, 14},
};

const DialogTemplate kDialog = {
    DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    "Configuración de Vornhal",
    0, 0, 260, 133,
    "MS Sans Serif", 8,
    kItems, static_cast<int>(sizeof kItems / sizeof kItems[0]),
};

// The picture at the left: a monitor over a night-blue gradient.
std::vector<std::uint32_t> picture(int w, int h) {
    std::vector<std::uint32_t> p(static_cast<size_t>(w) * h);
    // Fills from x0, y0 up to but not including x1, y1, clipped to the picture, so a shape may
    // reach past an edge without writing outside the buffer. Later calls paint over earlier ones.
    auto put = [&](int x0, int y0, int x1, int y1, std::uint32_t c) {
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) p[static_cast<size_t>(y) * w + x] = c;
    };
    // With h 180, blue runs from 40 in the top row to 159 in the bottom one and green from 10 to
    // 59; red is half of green.
    for (int y = 0; y < h; ++y) {
        const std::uint32_t b = 40 + 120 * y / h, g = 10 + 50 * y / h;
        put(0, y, w, y + 1, (g / 2) << 16 | g << 8 | b);
    }
    const int mx = w / 8, my = h / 3, mw = w - 2 * mx, mh = mw * 3 / 4;
    put(mx, my, mx + mw, my + mh, 0xC0C0C0);                      // case
    put(mx + 4, my + 4, mx + mw - 4, my + mh - 4, 0x101030);      // screen
    // At 96 by 180 mh is 54, so i ends at 39 with green 149 and blue 220. From i = 48 on, blue
    // would overflow into the green byte.
    for (int i = 0; i < mh - 12; i += 3)                          // a glowing horizon
        put(mx + 6, my + 6 + i, mx + mw - 6, my + 7 + i, (0x20 + i * 3) << 8 | (0x40 + i * 4));
    put(mx + mw / 2 - 6, my + mh, mx + mw / 2 + 6, my + mh + 8, 0x909090);  // neck
    put(mx + mw / 4, my + mh + 8, mx + mw * 3 / 4, my + mh + 12, 0xA0A0A0); // foot
    put(0, 0, w, 1, 0x808080);
    put(0, 0, 1, h, 0x808080);
    put(0, h - 1, w, h, 0xFFFFFF);
    put(w - 1, 0, w, h, 0xFFFFFF);
    return p;
}

}  // namespace

void RegisterSetupResources() {
    plat::RegisterDialogResource(IDD_SETUP, &kDialog);
    // Static, so the pixels live until the program ends and the pointer handed over below stays
    // valid.
    static const std::vector<std::uint32_t> bitmap = picture(96, 180);
    plat::RegisterBitmapResource(IDB_SETUP, 96, 180, bitmap.data());
}
