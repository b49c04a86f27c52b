// Image blocks drawn as textured quads through the 3D device (3D mode: the
// VIDEO's hardware-3D flag is set and the block is a texture). No render state
// is changed: blending and colour keying are whatever the device has.

#include "Orvane/Video.h"
#include "Orvane/Video3D.h"

namespace {

// Draws a BLOCK's texture as one screen-space quad. The public functions differ in how they choose
// texture coordinates, tint and depth. Each first checks for 3D mode, and the tinted ones also
// drop quads outside the view. DrawQuad then submits four vertices inside its own BeginScene and
// EndScene pair, so callers must not already be inside a scene.
bool In3DMode(const BLOCK* block) {
    return block && (block->state & BS_TEXTURE) && CurrentVideo && CurrentVideo->hardware3D && D3DDevice;
}

// Touching an edge counts as visible: with ViewLeft at 0, a quad at x = -10 with w = 10 still
// passes.
bool Visible(float x, float y, float w, float h) {
    return x <= ViewRight && x + w >= ViewLeft && y <= ViewBottom && y + h >= ViewTop;
}

void DrawQuad(BLOCK* block, float x, float y, float w, float h, float u0, float v0, float u1, float v1, float z,
              float rhw, std::uint32_t colour) {
    // Corners run top left, top right, bottom left, bottom right, so the strip's two triangles
    // share a diagonal.
    D3DTLVERTEX quad[4] = {{x, y, z, rhw, colour, 0xFF000000, u0, v0},
                           {x + w, y, z, rhw, colour, 0xFF000000, u1, v0},
                           {x, y + h, z, rhw, colour, 0xFF000000, u0, v1},
                           {x + w, y + h, z, rhw, colour, 0xFF000000, u1, v1}};
    BindTexture(block->surface);
    D3DDevice->BeginScene();
    D3DDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
    D3DDevice->EndScene();
}

}  // namespace

// False means nothing was drawn, so the caller can draw another way; a quad off screen still
// returns true.
bool BlockDraw3D(BLOCK* block, int x, int y, int w, int h) {
    if (!In3DMode(block)) return false;
    DrawQuad(block, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), 0.01f,
             0.01f, 0.99f, 0.99f, Depth2D, 1.0f - Depth2D, 0xFFFFFFFF);
    return true;
}

void BlockDrawTinted(BLOCK* block, float x, float y, float w, float h, std::uint32_t colour) {
    if (!In3DMode(block) || !Visible(x, y, w, h)) return;
    DrawQuad(block, x, y, w, h, 0.01f, 0.01f, 0.99f, 0.99f, Depth2D, 1.0f - Depth2D, colour);
}

void BlockDrawPartTinted(BLOCK* block, float sl, float st, float sr, float sb, float x, float y, float w, float h,
                         std::uint32_t colour) {
    if (!In3DMode(block) || !Visible(x, y, w, h) || block->width <= 0 || block->height <= 0) return;
    const float bw = static_cast<float>(block->width), bh = static_cast<float>(block->height);
    // Source edges in pixels become fractions, pulled in by 0.01 of the texture: on a 100-wide
    // block, 25 to 75 gives u 0.26 to 0.74.
    DrawQuad(block, x, y, w, h, sl / bw + 0.01f, st / bh + 0.01f, sr / bw - 0.01f, sb / bh - 0.01f, Depth2D,
             1.0f - Depth2D, colour);
}

void BlockDrawPartTintedAt(BLOCK* block, float sl, float st, float sr, float sb, float x, float y, float distance,
                           float w, float h, std::uint32_t colour) {
    if (!In3DMode(block) || !Visible(x, y, w, h) || block->width <= 0 || block->height <= 0 || distance == 0.0f) return;
    const float bw = static_cast<float>(block->width), bh = static_cast<float>(block->height);
    // A larger distance gives a smaller rhw and a z nearer 1: distance 4 gives rhw 0.25 and z
    // 0.75.
    const float rhw = 1.0f / distance;
    DrawQuad(block, x, y, w, h, sl / bw + 0.01f, st / bh + 0.01f, sr / bw - 0.01f, sb / bh - 0.01f, 1.0f - rhw, rhw,
             colour);
}
