// 3D sprites.

#include "Orvane/Sprite3D.h"

#include <new>

#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "platform/d3d.h"

namespace {

constexpr const char* kModule = "Orvane/Sprite3D";

// Falls back to the default library when no world is active or the active world has none of its
// own. The answer can change between calls as the active world changes.
MATLIB* ActiveLibrary() {
    return ActiveWorld && ActiveWorld->materialLibrary ? ActiveWorld->materialLibrary : DefaultMatLibPtr;
}

}  // namespace

SPRITE3D::SPRITE3D() {
    texAnim = MemNew<TEXANIM>(kModule, __LINE__);
}

SPRITE3D::~SPRITE3D() { Delete(); }

std::uint32_t SPRITE3D::LoadMaterial(const char* fileName, std::uint32_t loadFlags) {
    if (!ActiveWorld) return 0;
    MATERIAL* m = ActiveWorld->LoadMaterial(fileName, loadFlags);
    if (!m) return 0;
    MATLIB* library = ActiveLibrary();
    // The world hands back a plain pointer, so the material is looked up again to reach the
    // library's counted handle. Taking that handle makes the sprite share the count that Delete
    // later reads.
    const int slot = library->IndexOf(m);
    if (slot < 0) return 0;
    SetMaterial(library->slots[slot]);
    return 1;
}

void SPRITE3D::SetMaterial(const SmartPtr<MATERIAL>& handle) {
    material = handle;
    if (!material.Get() || !texAnim) return;
    // The block has to be set before frameCount is read, since the frame count decides whether
    // this sprite animates. A single-frame texture clears SPR_ANIMATED, so Animate skips the
    // texture step.
    texAnim->SetBlock(material->texture.Get());
    if (texAnim->frameCount < 2) {
        flags &= ~SPR_ANIMATED;
    } else {
        // The material is shared, so this flag change reaches every holder of it, not just this
        // sprite.
        material->flags = (material->flags & ~MF_ANIMATED) | MF_SPRITE_ANIMATION;
        flags |= SPR_ANIMATED;
    }
}

void SPRITE3D::SetScreenLimits(float minW, float minH, float maxW, float maxH) {
    minWidth = minW, minHeight = minH, maxWidth = maxW, maxHeight = maxH;
    flags |= SPR_CLAMPSIZE;
}

void SPRITE3D::SetScaleAnimation(float speedX, float speedY, float limitX, float limitY, float resetX, float resetY) {
    scaleSpeedX = speedX, scaleSpeedY = speedY;
    scaleLimitX = limitX, scaleLimitY = limitY;
    // The sign of speedX alone picks the direction for both axes; speedY is not consulted. Animate
    // tests SPR_GROW first, so that flag wins when both are set.
    flags |= speedX >= 0.0f ? SPR_GROW : SPR_SHRINK;
    scaleResetX = resetX, scaleResetY = resetY;
}

void SPRITE3D::SetBlink(int on, int off) {
    flags |= SPR_BLINK;
    blinkCounter = 1;
    blinkOn = on;
    // Stored negated because the counter runs below zero while hidden. With on = 2 and off = 1 it
    // goes 1, 2, 3 (shown), then -1, -2 (hidden), then back to 1.
    blinkOff = -off;
}

void SPRITE3D::FlipU() { std::swap(uLeft, uRight); }
void SPRITE3D::FlipV() { std::swap(vTop, vBottom); }

// Runs once per Render call and advances the counters, so a second Render in one frame would speed
// the animations up. An early false also skips the steps after it for that frame.
bool SPRITE3D::Animate() {
    if ((flags & SPR_ANIMATED) && texAnim) {
        texAnim->Update();
        if (texAnim->wrapped && (flags & SPR_HIDEATEND)) {
            flags &= ~SPR_VISIBLE;
            return false;
        }
    }
    if (flags & (SPR_GROW | SPR_SHRINK)) {
        scaleX += scaleSpeedX;
        scaleY += scaleSpeedY;
        if (flags & SPR_GROW) {
            if (scaleX > scaleLimitX) scaleX = scaleResetX;
            if (scaleY > scaleLimitY) scaleY = scaleResetY;
        } else {
            if (scaleX < scaleLimitX) scaleX = scaleResetX;
            if (scaleY < scaleLimitY) scaleY = scaleResetY;
        }
        // The comparison is exact: it holds when a step lands on the limit or when the reset value
        // equals it. From 1.0 by 0.25 towards 2.0 it fires on the fourth step, because the reset
        // above needs a value strictly past the limit.
        if ((flags & SPR_HIDEATLIMIT) && (scaleX == scaleLimitX || scaleY == scaleLimitY)) {
            flags &= ~SPR_VISIBLE;
            return false;
        }
    }
    // Does not return, so the current frame is still drawn unless blinking hides it. Render itself
    // does not test SPR_VISIBLE.
    if (flags & SPR_ONEFRAME) flags &= ~SPR_VISIBLE;
    if (flags & SPR_BLINK) {
        if (blinkCounter > 0) {
            if (blinkCounter++ > blinkOn) blinkCounter = -1;
        } else {
            if (blinkCounter-- < blinkOff) blinkCounter = 1;
            return false;
        }
    }
    return true;
}

void SPRITE3D::Render() {
    constexpr std::uint32_t kAnimations =
        SPR_ANIMATED | SPR_HIDEATEND | SPR_GROW | SPR_SHRINK | SPR_HIDEATLIMIT | SPR_ONEFRAME | SPR_BLINK;
    if ((flags & kAnimations) && !Animate()) return;
    if (scaleX == 0.0f || scaleY == 0.0f) return;

    FRAMESTATE& f = FrameState;
    const MATRIX& m = f.viewProj;
    const VECTOR& p = position;
    // Position as a row vector times the combined matrix, giving clip-space x, y and z before the
    // divide; w is kept apart because it serves as the depth for clipping, scaling and fog.
    viewPos = {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
               p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
               p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
    const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    // The near test must come before the reciprocal below, since it rejects points at or behind
    // the near distance. The far test applies only with SPR_FARCLIP.
    if (((flags & SPR_FARCLIP) && w > ViewFar) || w <= ViewNear) return;

    const float r = 1.0f / w;
    screenX = r * viewPos.x * f.halfWidth + f.centreX;
    // Subtracted rather than added because screen y grows downwards while clip-space y grows
    // upwards.
    screenY = f.centreY - r * viewPos.y * f.halfHeight;
    screenZ = r * viewPos.z;
    screenWidth = scaleX * width;
    screenHeight = scaleY * height;
    if (!(flags & SPR_PIXELS)) {
        // World size shrinks with depth: width 256, scale 1, projection factor 1, w 512 and half
        // width 320 give 256 / 512 * 320 = 160 pixels. With SPR_PIXELS the scaled size is already
        // in pixels and skips both this and the clamping.
        screenWidth = f.projection.m[0][0] * screenWidth * r * f.halfWidth;
        screenHeight = f.projection.m[1][1] * screenHeight * r * f.halfHeight;
        if (flags & SPR_CLAMPSIZE) {
            if (screenWidth <= minWidth) screenWidth = minWidth;
            else if (screenWidth >= maxWidth) screenWidth = maxWidth;
            if (screenHeight <= minHeight) screenHeight = minHeight;
            else if (screenHeight >= maxHeight) screenHeight = maxHeight;
        }
    }
    const float left = screenX - screenWidth / 2, top = screenY - screenHeight / 2;
    if (left > ViewRight || top > ViewBottom || left + screenWidth < ViewLeft || top + screenHeight < ViewTop) return;

    onScreen = 1;
    // The tail holds the address of the link to fill, so appending needs no walk through the list.
    // A null tail means no list is being gathered.
    if (f.visibleSpriteTail) {
        auto** tail = static_cast<SPRITE3D**>(f.visibleSpriteTail);
        *tail = this;
        visibleLink = nullptr;
        f.visibleSpriteTail = &visibleLink;
    }

    if (!drawNow) {
        // Records are written back to back; a full buffer drops the sprite for this frame.
        if (f.sortCursor && f.sortCursor + sizeof(DeferredRecord) <= f.sortEnd) {
            auto* record = reinterpret_cast<DeferredRecord*>(f.sortCursor);
            record->item = this;
            // Each record already points at the slot after it, which may not have been written
            // yet; the cursor marks where the valid records end.
            record->next = record + 1;
            record->owner = nullptr;
            f.sortCursor += sizeof(DeferredRecord);
            RenderStats.trianglesDrawn += 2;
        }
        return;
    }

    std::uint32_t fog = 255;
    // Fog travels in the top byte of specular, 255 meaning none. With fogStart 100, fogScale 0.5
    // and w 200 the value is 255 - 50 = 205.
    if (!(flags & SPR_NOFOG) && w > f.fogStart) fog = 255 - static_cast<std::uint32_t>(static_cast<int>((w - f.fogStart) * f.fogScale));
    // The subtraction wraps in the top byte: the default 0x00FFFFFF becomes 0xFFFFFFFF, fully
    // opaque, and 0x80FFFFFF becomes 0x7FFFFFFF. SPR_FIXEDDEPTH replaces only rhw; z still comes
    // from the projection.
    DrawQuad(screenZ, (flags & SPR_FIXEDDEPTH) ? fixedDepth : r, colour - 0x01000000u, fog << 24);
}

// Relies on the screen rectangle left by Render, so it needs a Render that got as far as computing
// it.
void SPRITE3D::DrawQuad(float z, float rhw, std::uint32_t diffuse, std::uint32_t specular) const {
    const float left = screenX - screenWidth / 2, top = screenY - screenHeight / 2;
    const float right = left + screenWidth, bottom = top + screenHeight;
    // Strip order: top left, top right, bottom left, bottom right. The two triangles share the
    // middle pair, so reordering the corners would fold the quad.
    D3DTLVERTEX quad[4] = {{left, top, z, rhw, diffuse, specular, uLeft, vTop},
                           {right, top, z, rhw, diffuse, specular, uRight, vTop},
                           {left, bottom, z, rhw, diffuse, specular, uLeft, vBottom},
                           {right, bottom, z, rhw, diffuse, specular, uRight, vBottom}};
    BindTexture(texAnim ? texAnim->surface : nullptr);
    if (D3DDevice) D3DDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
}

// Can run more than once, as the destructor calls it again: each member is cleared after release.
// Afterwards texAnim is null, so SetMaterial would only store the handle.
void SPRITE3D::Delete() {
    MATLIB* library = ActiveLibrary();
    if (name) LogPrintf("\nSPRITE3D::Delete () --> Destruyendo sprite3D %s", name);
    else LogPrintf("\nSPRITE3D::Delete () --> Destruyendo sprite3D without name");
    StrFree(&name);
    if (material.Get()) {
        // Only the library and this sprite hold it: the library lets it go too.
        const int slot = library ? library->IndexOf(material.Get()) : -1;
        // The count must be read before Reset gives up the sprite's share. The library searched is
        // the one active now; if it does not hold the material, only the sprite's own reference
        // goes.
        if (material.Count() == 2 && slot >= 0) library->Remove(slot);
        material.Reset();
    }
    if (texAnim) {
        texAnim->Clear();
        MemDelete(texAnim);
        texAnim = nullptr;
    }
}
