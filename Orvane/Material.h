#pragma once
// Materials (a named, shared texture with its animation state and colour key)
// and the 256-slot material library they live in.

#include <cstdint>

#include "Orvane/Containers.h"
#include "Orvane/Video.h"

struct WORLD;
struct MATLIB;

// The last release of a texture handle deletes the block (and its frames) and frees it.
template <>
struct SmartPtrRelease<BLOCK> {
    static void Destroy(BLOCK* block);
};

constexpr DWORD MF_ANIMATED = 64, MF_SPRITE_ANIMATION = 128;

struct MATERIAL {
    MATLIB* library;
    char* name = nullptr;
    SmartPtr<BLOCK> texture;
    TEXANIM* animation = nullptr;
    int textureWidth = 0, textureHeight = 0;
    int imageWidth = 0, imageHeight = 0;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    IDirectDrawSurface7* surface = nullptr;  // bound by the render passes; null while textures are off
    DWORD colourKey = 0;                     // 0x00RRGGBB
    DWORD flags = 0;

    MATERIAL();
    ~MATERIAL();
    MATERIAL(const MATERIAL&) = delete;
    MATERIAL& operator=(const MATERIAL&) = delete;

    // Finds the texture on the search path (PCX, TGA, BMP, DIB, DDS) and loads it; 1 or 0.
    int Load(const char* fileName, DWORD flags);
    int LoadD3DX(const char* path, DWORD flags);
    void SetTexture(const SmartPtr<BLOCK>& handle);
    void SetColorKey(DWORD rgb);
    int Restore();
    void Delete();
};

struct MATLIB {
    static constexpr int kSlots = 256;

    WORLD* owner = nullptr;
    int count = 0;
    int ring = 0;
    SmartPtr<MATERIAL> slots[kSlots];
    SmartPtr<MATERIAL> extra[2];

    MATLIB();
    ~MATLIB();
    MATLIB(const MATLIB&) = delete;
    MATLIB& operator=(const MATLIB&) = delete;

    int Insert(const SmartPtr<MATERIAL>& handle);  // the slot, or -1
    void Remove(int slot);
    void Clear();
    int IndexOf(const MATERIAL* material) const;
    int Find(const char* name) const;  // null gives 0, the default material
    SmartPtr<MATERIAL>* FindHandle(const char* name);
    void Delete();
    void Restore();
    void TexturesOff();
    void TexturesOn();
};

extern MATLIB* DefaultMatLibPtr;  // made by EngineStartup, null outside start-up and shutdown
extern SmartPtr<MATERIAL> EmptyMaterialHandle;
extern const char* const TextureExtensions[];  // "PCX", "TGA", "BMP", "DIB", "DDS", then null
