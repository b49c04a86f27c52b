#pragma once
// Lights precalculated into the vertex colours of a world's meshes, the fog of
// a world, and lens flares drawn as tinted 2D images along the flare line.

#include <cstdint>

#include "Orvane/Vector.h"

class COMPLEX;
struct OBJECT;
struct SPRITE3D;
struct WORLD;
struct BLOCK;
struct MATERIAL;

constexpr std::uint8_t LF_ON = 1, LF_SPRITE = 2, LF_PRECALC = 4, LF_APPLIED = 128;
constexpr std::uint8_t LT_DIRECTIONAL = 2, LT_POINT = 3;

struct LIGHT {
    LIGHT();
    virtual void SetPosition(float x, float y, float z);
    virtual void Move(float dx, float dy, float dz);
    virtual void RotateAround(float ax, float ay, float az, float px, float py, float pz);
    virtual void Rotate(float ax, float ay, float az);
    virtual void LightComplex(COMPLEX* model);
    virtual void LightObject(OBJECT* mesh);
    virtual void LightWorld();
    virtual void Delete();
    virtual ~LIGHT();
    LIGHT(const LIGHT&) = delete;
    LIGHT& operator=(const LIGHT&) = delete;

    void SetColor(float r, float g, float b, float intensity);
    void SetRange(float range, float intensity);
    void SetRadius(float range);
    void SetIntensity(float intensity);
    // Attaches a sprite that then follows the light (placed at its position now).
    void AttachSprite(SPRITE3D* sprite);
    // A new sprite of the light's world with the material of a file, attached; null on failure.
    SPRITE3D* CreateSprite(const char* material);

    int index = 0;
    char* name = nullptr;
    WORLD* world;
    LIGHT* next = nullptr;
    LIGHT* prev = nullptr;
    VECTOR position{0, 0, 0};
    VECTOR direction{0, 0, 0};  // the position normalised
    std::uint8_t intensityByte = 0, red = 180, green = 180, blue = 180;
    float r = 180.0f, g = 180.0f, b = 180.0f;
    std::uint8_t type = LT_DIRECTIONAL;
    std::uint8_t flags = LF_ON;
    SPRITE3D* sprite = nullptr;
    // Point lights only.
    VECTOR cameraPosition{0, 0, 0};
    float range = 200.0f, rangeSquared = 40000.0f, intensity = 1.0f, slope = 1.0f / 200.0f;

protected:
    void MoveSprite(const VECTOR& by);
};

// A point light has no direction: moving and rotating it only place it (the
// light's Move and Rotate go through this SetPosition).
struct POINTLIGHT : LIGHT {
    POINTLIGHT();
    void SetPosition(float x, float y, float z) override;
    void LightObject(OBJECT* mesh) override;
};

struct FOG {
    std::uint32_t on = 0;
    std::uint32_t colour = 0;  // D3DCOLOR
    float fraction = 0, range = 0, start = 0, scale = 0;
    std::uint32_t changed = 0;

    void SetColor(std::uint32_t colour);
    void SetRange(float fraction);
    void Set(float fraction, std::uint32_t colour);
    void SetDistances(float start, float end, std::uint32_t colour);
};

// The fog of the world being rendered (set by the world's render begin; null: none).
extern FOG* RenderFog;

struct FLAREELEMENT {
    FLAREELEMENT* next = nullptr;
    FLAREELEMENT* prev = nullptr;
    float width = 0, height = 0;
    float position = 1.0f;  // 0 at the flare, 1 at the screen centre
    BLOCK* image = nullptr;
    std::uint32_t colour = 0xFFFFFFFF;
};

constexpr std::uint32_t FLARE_FIXED_SIZE = 2, FLARE_NO_FADE = 4;

struct FLARE {
    VECTOR position{0, 0, 0};
    int count = 0;
    std::uint32_t unused[2] = {};
    FLAREELEMENT* head = nullptr;
    FLAREELEMENT* tail = nullptr;
    std::uint32_t flags = 0;
    FLARE* next = nullptr;
    FLARE* prev = nullptr;

    ~FLARE() { DeleteAll(); }
    // Draws the elements through the current camera (view matrix, focal length, centre).
    void Draw();
    FLAREELEMENT* AddElement(float position);
    FLAREELEMENT* AddImageElement(BLOCK* image, float position);
    FLAREELEMENT* LoadElement(const char* fileName, float position);
    void RemoveElement(FLAREELEMENT* element);
    void SetColor(std::uint32_t colour);
    void DeleteAll();
};
