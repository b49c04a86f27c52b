// Primary surfaces shown through the window backend.

#include "present.h"

namespace plat {

void ShowPrimary(HWND, HWND, const void*, int, int, int, ShownFormat) {
    // Presented through the window backend once it offers pixel presentation.
}

void DesktopSize(DWORD* width, DWORD* height) {
    *width = 1024;
    *height = 768;
}

}  // namespace plat
