#pragma once
// 3D sprites: textured quads at a point of a world that always face the
// screen, sized in world units (smaller with distance) or in pixels, with
// texture animation, scale animation, blinking and one-frame display.

#include <cstdint>

#include "Orvane/Containers.h"
#include "Orvane/Vector.h"

struct MATERIAL;
struct TEXANIM;

// Sprite flags.
constexpr std::uint32_t SPR_VISIBLE = 0x1, SPR_ANIMATED = 0x2, SPR_HIDEATEND = 0x4, SPR_FARCLIP = 0x8,
                        SPR_GROW = 0x10, SPR_SHRINK = 0x20, SPR_HIDEATLIMIT = 0x40, SPR_ONEFRAME = 0x80,
                        SPR_BLINK = 0x100, SPR_NOFOG = 0x200, SPR_FIXEDDEPTH = 0x400, SPR_PIXELS = 0x800,
                        SPR_CLAMPSIZE = 0x1000;

struct SPRITE3D {
    char* name = nullptr;
    SPRITE3D* next = nullptr;
    SPRITE3D* prev = nullptr;
    SPRITE3D* visibleLink = nullptr;  // next sprite on screen this frame
    VECTOR position{0, 0, 0};
    VECTOR viewPos{0, 0, 0};
    float width = 256.0f, height = 256.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float scaleSpeedX = 0, scaleSpeedY = 0;
    float scaleLimitX = 0, scaleLimitY = 0;
    float scaleResetX = 0, scaleResetY = 0;
    float fixedDepth = 0;
    float screenX = 0, screenY = 0, screenZ = 0;
    float uLeft = 0.01f, vTop = 0.01f, uRight = 0.99f, vBottom = 0.99f;
    float screenWidth = 0, screenHeight = 0;
    std::int32_t blinkOn = 0, blinkOff = 0, blinkCounter = 0;
    float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    std::uint32_t colour = 0x00FFFFFF;  // top byte minus 1 is the alpha of an immediate sprite
    std::uint32_t flags = SPR_VISIBLE | SPR_FARCLIP;
    SmartPtr<MATERIAL> material;
    TEXANIM* texAnim = nullptr;  // owned
    std::uint8_t alpha = 255;    // of a deferred sprite
    std::uint8_t drawNow = 1;    // 0: drawn additively after the others
    std::uint8_t onScreen = 0;

    // A sprite with its texture animation (none when memory is short).
    SPRITE3D();
    ~SPRITE3D();
    SPRITE3D(const SPRITE3D&) = delete;
    SPRITE3D& operator=(const SPRITE3D&) = delete;

    // Loads a material into the active world's library and takes it; 0 on failure.
    std::uint32_t LoadMaterial(const char* fileName, std::uint32_t flags);
    void SetMaterial(const SmartPtr<MATERIAL>& handle);
    void SetSize(float w, float h) { width = w, height = h; }
    void SetScreenLimits(float minW, float minH, float maxW, float maxH);
    void SetScaleAnimation(float speedX, float speedY, float limitX, float limitY, float resetX, float resetY);
    // Shown for on + 1 frames, hidden for off + 1, repeating.
    void SetBlink(int on, int off);
    void FlipU();
    void FlipV();
    // The per-frame step of the sprite pass.
    void Render();
    // Draws the quad of the last frame's screen rectangle (a triangle strip of four).
    void DrawQuad(float z, float rhw, std::uint32_t diffuse, std::uint32_t specular) const;
    // Frees the name, lets go of the material and the texture animation.
    void Delete();

private:
    // The animations of one frame; false when the sprite is not drawn this frame.
    bool Animate();
};
