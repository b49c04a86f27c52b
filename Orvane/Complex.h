#pragma once
// The model instance: one loaded model placed in a world, with its meshes, named
// points, animation controller and placement.

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "Orvane/Object.h"
#include "Orvane/Vector.h"

struct WORLD;
struct LIGHT;
struct D3DTLVERTEX;

// Class tags: the first field of every model instance.
constexpr std::uint32_t kClassComplex = 11111, kClassSkinned = 33333, kClassDetail = 44444;

// ComplexFlags.
constexpr std::uint32_t COMPLEX_ACTIVE = 0x001, COMPLEX_TRANSPARENT = 0x002, COMPLEX_WORLDBOX = 0x010,
                        COMPLEX_SPHERETEST = 0x020, COMPLEX_BOXTEST = 0x040, COMPLEX_LIGHTING = 0x080,
                        COMPLEX_ROOTMOTION = 0x100, COMPLEX_RELATIVEKEYS = 0x200,
                        COMPLEX_RESTTRANSLATION = 0x400, COMPLEX_PLACEMENT = 0x800;

// Follows the root motion of a playing animation between calls; zero-filled is ready.
struct MoveTracker {
    ANIMATION* animation = nullptr;
    VECTOR last{0, 0, 0};
    std::int32_t lastFrame = 0;
    VECTOR* table = nullptr;  // instead of the animation's own
};

class COMPLEX {
public:
    std::uint32_t classId = kClassComplex;
    WORLD* world;
    char* name = nullptr;
    COMPLEX* next = nullptr;
    COMPLEX* prev = nullptr;
    COMPLEX* nextTransparent = nullptr;
    COMPLEX* prevTransparent = nullptr;
    COMPLEX* nextOpaque = nullptr;
    COMPLEX* prevOpaque = nullptr;
    COMPLEX* nextDraw = nullptr;
    COMPLEX* nextLevel = nullptr;
    COMPLEX* prevLevel = nullptr;
    std::int32_t vertexCount = 0, faceCount = 0, objectCount = 0, lightCount = 0, dummyCount = 0;
    OBJECT* objects = nullptr;
    OBJECT* lastObject = nullptr;
    DUMMY* dummies = nullptr;
    DUMMY* lastDummy = nullptr;
    LIGHT* lights = nullptr;
    LIGHT* lastLight = nullptr;
    VECTOR localBox[8] = {};
    VECTOR worldBox[8] = {};
    VECTOR position{0, 0, 0};
    VECTOR scale{1, 1, 1};
    VECTOR angles{0, 0, 0};
    QUATERNION orientation;
    std::int32_t scaled = 0;
    MATRIX matrix;
    std::uint32_t frameStamp = 0xFFFFFFFF;
    VECTOR min{0, 0, 0}, max{0, 0, 0}, size{0, 0, 0}, centre{0, 0, 0}, worldCentre{0, 0, 0};
    float radius = 0.0f, radiusSquared = 0.0f;
    VECTOR offset{0, 0, 0};
    void (*preUpdate)() = nullptr;
    AnimState anim;
    AnimState* animState = &anim;
    MoveTracker moveTracker;
    VECTOR rootVector{0, 0, 0};
    float rootLength = 0.0f, rootLengthInverse = 0.0f;
    float depthWriteAlphaLimit = 255.0f;
    std::int32_t blending = 0;
    std::uint32_t flags = 0xE1;
    std::uint8_t notInDrawList = 0;
    std::uint8_t visible = 0;

    COMPLEX();
    virtual ~COMPLEX();
    COMPLEX(const COMPLEX&) = delete;
    COMPLEX& operator=(const COMPLEX&) = delete;

    // Virtual operations, replaced by the skinned and level-of-detail models.
    virtual void SetColor(const COLOR* colour);
    virtual void SetEmissive(const COLOR* colour);
    // The game's name for the emissive term: the ambient added to the world's light.
    void SetAmbient(const COLOR* colour) { SetEmissive(colour); }
    virtual void UpdateFrame();
    virtual void Render();
    virtual void UpdateAndRender();
    virtual float GetHeightAt(float x, float z, HeightHit* hit);
    virtual float GetMaxHeightAt(float x, float z, HeightHit* hit);
    virtual COMPLEX* Clone();
    virtual void LinkClonedParents(COMPLEX* copy);
    virtual void ResetVertexStamps();
    virtual void VisitObjects();
    virtual int Load(const char* fileName, std::uint32_t flags);
    virtual void Delete();

    // Constructs a complex and loads a model file into it; null on failure.
    static COMPLEX* Create(const char* fileName, std::uint32_t flags);

    // Makes the complex (and with withMeshes its meshes) play state; null changes nothing.
    void ShareAnimState(AnimState* state, int withMeshes);

    void AddObject(OBJECT* object);
    void RemoveObject(OBJECT* object);
    // Counts the light and adds it to the complex's world.
    void AddLight(LIGHT* light);
    void AddDummy(DUMMY* dummy);
    void RemoveDummy(DUMMY* dummy);
    OBJECT* NewObject(const char* name);
    OBJECT* NewObject(const char* name, int vertices, int faces);
    void ReplaceObject(OBJECT* old, OBJECT* replacement);
    OBJECT* FindObject(const char* name) const;
    OBJECT* MatchObject(const char* pattern) const;
    DUMMY* FindDummy(const char* name) const;
    DUMMY* MatchDummy(const char* pattern) const;
    int IndexOfDummy(const DUMMY* dummy) const;
    // The position of the named dummy, or a shared zero vector callers must not change.
    const VECTOR* GetDummyPosition(const char* name) const;

    void SetRotation(float ax, float ay, float az);
    void SetRotation(const VECTOR* angles);
    void Rotate(float dx, float dy, float dz);
    void Rotate(const VECTOR* increments);
    void Rotate(const QUATERNION* rotation);
    void Move(const VECTOR* delta) { position += *delta; }
    void SetScaleFactors(float sx, float sy, float sz);
    void SetOffset(float x, float y, float z) { offset = {x, y, z}; }
    void UpdateMatrix();
    void Update();
    void WorldToLocal(const VECTOR* point, VECTOR* out) const;
    void UpdateWorldBox();

    void SetBlending(int mode);
    void ClearBlending();
    void SetAlpha(int alpha);
    void SetColorKey(int on);
    void SetObjectFlags();
    void ClearObjectFlags();
    void ClearVertexColours();
    int UnshareVertices();
    int ReplaceMaterial(int from, int to);
    // The game's name for it: a placeholder slot replaced by a texture slot.
    int TestObjects(int placeholder, int texture) { return ReplaceMaterial(placeholder, texture); }
    void SetMaterial(int index);
    void SetMaterialByName(const char* name);
    void DeleteDummies();

    // Limits and loading.
    int LoadByExtension(const char* fileName, std::uint32_t flags);
    void ComputeLimits(int recentre);
    void RecomputeLimits();
    void ReportTransparency();
    int MapAnimationTracks(ANIMATION* animation);
    void SetScale(float sx, float sy, float sz);
    void VertexSeamPass(float, float, float) {}

    // Root motion since the last call with the same tracker (options: 1 do not
    // move, 2 do not turn by the orientation, 4 do not scale).
    VECTOR* GetAnimMovement(VECTOR* out, float scale, std::uint32_t options, MoveTracker* tracker);
    void AddMarkerLines();

protected:
    // The world matrix of the placement: (p - centre - offset) R S + position.
    MATRIX PlacementMatrix() const;
    // The update up to the meshes: matrix, world centre, visibility tests and the
    // animation; 0 when the complex is not visible (the update ends there).
    int UpdatePlacement();
    // Copies meshes, dummies and placement into copy (Clone's work); 0 when a
    // copy fails, the partial copy left for the caller to destroy.
    int CopyInto(COMPLEX* copy);
    // Unlinks and destroys every object (the next link read first).
    void DeleteObjects();
};

// Limits of an animation from its tracks; with recentre its root tracks' keys are
// moved so the limits are centred on the origin.
void ComputeAnimationLimits(ANIMATION* animation, int recentre);
// Drawing aids between a world's BeginRender and EndRender (no clipping): a line
// between two world points, a world point, a screen-space triangle.
void DrawLine3D(const VECTOR* a, const VECTOR* b, std::uint32_t colourA, std::uint32_t colourB);
void DrawPoint3D(const VECTOR* p);
void DrawTriangleTL(D3DTLVERTEX* vertices);
// Logs the first three columns of each row of a matrix.
void PrintMatrix43(const MATRIX* m);
// A lit colour channel as a vertex byte: rounded to the nearest (ties to even,
// as nearbyint rounds) and held to 0..255 (NaN gives 0). Inline: skinning
// calls it three times a vertex.
inline std::uint8_t LitColourByte(float c) {
    if (!(c >= 0.0f)) return 0;  // negative or NaN
    if (c >= 255.0f) return 255;
#if defined(__SSE2__)
    return static_cast<std::uint8_t>(_mm_cvtss_si32(_mm_set_ss(c)));  // the current rounding, as nearbyint
#else
    return static_cast<std::uint8_t>(std::nearbyint(c));
#endif
}

// Reads a model file into a complex (the model reader); 1 on success.
extern int (*LoadQLNModel)(COMPLEX* complex, const char* fileName, std::uint32_t flags);
