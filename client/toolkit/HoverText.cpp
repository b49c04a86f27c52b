#include "client/toolkit/HoverText.h"

#include "Orvane/Video.h"
#include "Orvane/Video3D.h"

// An untextured quad of the 3D device at the engine's 2D depth; the blend mode
// and depth writes are whatever the caller selected. Nothing without a device.
void DrawTranslucentQuad(int x, int y, int w, int h, int r, int g, int b, int a) {
    if (!D3DDevice || w <= 0 || h <= 0) return;
    const std::uint32_t colour = static_cast<std::uint32_t>(a & 0xFF) << 24 | static_cast<std::uint32_t>(r & 0xFF) << 16 |
                                 static_cast<std::uint32_t>(g & 0xFF) << 8 | static_cast<std::uint32_t>(b & 0xFF);
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = x0 + static_cast<float>(w), y1 = y0 + static_cast<float>(h);
    const float z = Depth2D, rhw = 1.0f - Depth2D;
    D3DTLVERTEX quad[4] = {{x0, y0, z, rhw, colour, 0xFF000000, 0, 0},
                           {x1, y0, z, rhw, colour, 0xFF000000, 1, 0},
                           {x0, y1, z, rhw, colour, 0xFF000000, 0, 1},
                           {x1, y1, z, rhw, colour, 0xFF000000, 1, 1}};
    BindTexture(nullptr);
    D3DDevice->BeginScene();
    D3DDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
    D3DDevice->EndScene();
}

void SetHoverText(const char*) {}
void DrawHoverText() {}

ENTITY* HoverTextEntity = nullptr;
