#pragma once
// The world: the engine's scene container, and the per-frame values its render
// passes publish to the mesh, sprite and flare code.

#include <cstdint>

#include "Orvane/Containers.h"
#include "Orvane/Lights.h"
#include "Orvane/Vector.h"

class COMPLEX;
struct MATERIAL;

// Values set by WORLD::BeginRender at the start of each frame.
struct FRAMESTATE {
    float viewRows[12] = {};  // rows 0-3 of the view matrix, first three elements each
    MATRIX viewProj;
    MATRIX projection;
    VECTOR cameraPos{0, 0, 0};
    float centreX = 0.0f, centreY = 0.0f;
    float halfWidth = 0.0f, halfHeight = 0.0f;
    float focal = 0.0f;
    float twiceCentreY = 0.0f;
    SmartPtr<MATERIAL>* materialSlots = nullptr;  // the world library's slot table
    std::uint8_t* sortCursor = nullptr;           // next free deferred record
    std::uint8_t* sortEnd = nullptr;              // end of the deferred records' buffer
    std::uint8_t* vertexCursor[2] = {};
    std::uint8_t* polygonCursor[2] = {};
    COMPLEX** drawListTail = nullptr;
    COMPLEX* drawListLast = nullptr;
    std::int32_t drawListCount = 0;
    void* visibleSpriteTail = nullptr;
    std::uint32_t stampsReset = 0;
    std::uint32_t frameRestarted = 0;
    std::uint32_t frameStamp = 0;  // the engine frame counter of this frame
    std::uint8_t prevStamp = 0, curStamp = 0;
    std::uint32_t fogOn = 0;
    float fogStart = 2147450880.0f, fogScale = 1.0f;
    float ambientR = 0.0f, ambientG = 0.0f, ambientB = 0.0f;
    VECTOR sunDir{0, -1, 0};
    float sunR = 10.0f, sunG = 10.0f, sunB = 10.0f;
};

extern FRAMESTATE FrameState;
// Per-frame counters of the passes (trianglesDrawn and the six it resets with it).
struct RENDERSTATS {
    std::uint32_t trianglesDrawn = 0;
    std::uint32_t other[6] = {};
};
extern RENDERSTATS RenderStats;
// Depth of a vertex record = DepthScale x its screen depth.
extern float DepthScale;
// 1: the deferred triangles are sorted by mesh before they are drawn.
extern int SortAlphaObjects;

// Colour keying and depth writes through the engine's device caches: each is
// sent only when it changes.
void SetColorKeyEnable(std::uint32_t on);
void SetZWriteEnable(std::uint32_t on);
// The texture surface of a material (null for none; the material module).
struct IDirectDrawSurface7* MaterialSurface(const MATERIAL* material);

struct ANIMATION;
class CAMERA;
struct SPRITE3D;
struct MATLIB;

// A debug line of the world (27 bytes in the engine's record).
struct Line3D {
    VECTOR a, b;
    std::uint8_t red, green, blue;
};

// Record counts of the shared scene pools.
constexpr int kDeferredRecords = 7000, kClipVertexRecords = 1000, kPolygonRecords = 2000;
// Point lights the light pass keeps in view of one camera.
constexpr int kMaxVisiblePointLights = 512;

// A record of the frame's deferred (transparent) items.
struct DeferredRecord {
    void* item;
    DeferredRecord* next;
    void* owner;  // the mesh whose polygon it is
};

// The shared scene pools, one set for all worlds (null while not allocated).
extern DeferredRecord* DeferredPool;
extern struct MeshVertex* ClipVertexPool;
extern struct MeshFace* PolygonPool;

struct WORLD {
    char* name = nullptr;
    std::uint32_t complexCount = 0, transparentCount = 0, opaqueCount = 0, flareCount = 0, cameraCount = 0;
    std::uint32_t lightCount = 0, directionalLightCount = 0, pointLightCount = 0, sprite3DCount = 0;
    std::int32_t lines3DUsed = 0, lines3DCapacity = 0;
    std::uint32_t animationCount = 0;
    std::uint8_t ambient[4] = {0, 10, 10, 10};  // bytes 1-3 are red, green, blue
    FOG fog;  // off until the game sets it
    std::uint32_t vertexStamp = 255;
    std::uint32_t frameCounter = 0xFFFFFFFE;
    COMPLEX* complexHead = nullptr;
    COMPLEX* complexTail = nullptr;
    COMPLEX* drawListHead = nullptr;
    COMPLEX* transparentHead = nullptr;
    COMPLEX* transparentTail = nullptr;
    COMPLEX* opaqueHead = nullptr;
    COMPLEX* opaqueTail = nullptr;
    SPRITE3D* sprite3DHead = nullptr;
    SPRITE3D* sprite3DTail = nullptr;
    SPRITE3D* visibleSpriteHead = nullptr;
    FLARE* flareHead = nullptr;
    FLARE* flareTail = nullptr;
    CAMERA* cameraHead = nullptr;
    CAMERA* cameraTail = nullptr;
    ANIMATION* animationHead = nullptr;
    ANIMATION* animationTail = nullptr;
    LIGHT* visiblePointLights[kMaxVisiblePointLights] = {};
    std::uint32_t visiblePointLightCount = 0;
    LIGHT* lightHead = nullptr;
    LIGHT* lightTail = nullptr;
    MATLIB* materialLibrary = nullptr;
    Line3D* lines3D = nullptr;
    CAMERA* currentCamera = nullptr;
    std::uint32_t changed = 1;
    DeferredRecord* sortBuffer = nullptr;  // null: the shared pool in its current allocation
    DeferredRecord* complexAlphaFirst = nullptr;
    DeferredRecord* complexAlphaLast = nullptr;
    DeferredRecord* spriteAlphaFirst = nullptr;
    DeferredRecord* spriteAlphaLast = nullptr;
    WORLD* nextWorld = nullptr;  // every constructed world, for the engine's shutdown

    WORLD();
    ~WORLD();
    WORLD(const WORLD&) = delete;
    WORLD& operator=(const WORLD&) = delete;

    // Makes the world current and ready to render: 1, or 0 without a started video
    // system.
    std::uint32_t Init();
    // Empties the world; it may be initialised again.
    void Delete();
    void DeleteComplexes();
    void DeleteAnis();
    void Delete3DLines();
    void DeleteLights();
    void DeleteFlares();

    // The shared pools: allocated on demand, kept until the engine's shutdown.
    static std::uint32_t AllocLists();
    static void FreeLists();
    // Every world that uses this library lets go of it (the library is being
    // destroyed); Init gives such a world the default library again.
    static void ForgetMaterialLibrary(const MATLIB* library);
    void SetSortBuffer(DeferredRecord* buffer);

    void AddComplex(COMPLEX* complex);
    void RemoveComplex(COMPLEX* complex);
    void AddTransparent(COMPLEX* complex);
    void AddOpaque(COMPLEX* complex);
    void RemoveTransparent(COMPLEX* complex);
    void RemoveOpaque(COMPLEX* complex);
    COMPLEX* LoadComplex(const char* fileName, std::uint32_t flags);
    std::int32_t ComplexIndex(const COMPLEX* complex) const;
    COMPLEX* FindComplex(const char* name) const;
    struct DUMMY* FindDummy(const char* name) const;
    struct OBJECT* FindObject(const char* name) const;
    void UpdateBounds();
    void SetScale(float x, float y, float z);
    void ResetVertexStamps();
    void NotifyComplexes();
    void ResetVertexLight();

    // Cameras: a camera added becomes current.
    void AddCamera(CAMERA* camera);
    void RemoveCamera(CAMERA* camera);
    void SetCamera(CAMERA* camera);
    void CreateDefaultCamera();
    void CreateDefaultCameraFor(COMPLEX* complex);
    CAMERA* NewCamera();
    CAMERA* NewCamera(const VECTOR& position, const VECTOR& target);
    CAMERA* FindCamera(const char* name) const;
    void DeleteCameras();

    // Lights: type 2 directional, type 3 point.
    void LinkLight(LIGHT* light);
    void RemoveLight(LIGHT* light);
    LIGHT* AddLight(float x, float y, float z);
    LIGHT* AddPointLight(float x, float y, float z, float range);
    LIGHT* GetLight(int n) const;
    LIGHT* GetPointLight(int n) const;
    LIGHT* FindLight(const char* name) const;
    std::int32_t LightIndex(const LIGHT* light) const;
    // Clears every vertex colour and applies the lights to be precalculated.
    void PrecalcLights();

    // 3D sprites: the world owns the sprites of its list.
    void LinkSprite3D(SPRITE3D* sprite);
    // Unlinks a sprite without destroying it.
    void RemoveSprite3D(SPRITE3D* sprite);
    // A sprite with the material of a file (a failed material leaves it untextured),
    // linked to the world; null only when memory is short.
    SPRITE3D* AddSprite3D(const char* fileName, std::uint32_t flags);
    // The same with a material handle.
    SPRITE3D* AddSprite3DByMaterial(const SmartPtr<MATERIAL>& handle);
    SPRITE3D* FindSprite3D(const char* name) const;
    std::int32_t Sprite3DIndex(const SPRITE3D* sprite) const;
    void DeleteSprites3D();

    void LinkFlare(FLARE* flare);
    void RemoveFlare(FLARE* flare);
    FLARE* AddFlare(float x, float y, float z);

    // Materials of the world's library.
    std::int32_t InsertMaterial(const SmartPtr<MATERIAL>& handle);
    MATERIAL* LoadMaterial(const char* fileName, std::uint32_t flags);
    // The slot of a file's material, loaded into the library when absent; -1
    // when the texture cannot be loaded (nothing is inserted) or the library is full.
    std::int32_t GetMaterialIndex(const char* fileName, std::uint32_t flags);
    // The game's name for the same lookup.
    std::int32_t GetMaterialSlot(const char* fileName, std::uint32_t flags) { return GetMaterialIndex(fileName, flags); }
    SmartPtr<MATERIAL>* FindMaterial(const char* name);
    std::int32_t FindMaterialIndex(const char* name) const;
    SmartPtr<MATERIAL>* GetMaterialHandle(int slot);
    std::int32_t IndexOfMaterial(const MATERIAL* material) const;

    void AddAnimation(ANIMATION* animation);
    void RemoveAnimation(ANIMATION* animation);
    ANIMATION* FindAnimation(const char* name) const;

    // Render passes of one frame, in the order the render steps call them.
    void BeginRender();
    void RenderComplexes();
    void RenderLines3D();
    // Selects the point lights in view of the camera (at most kMaxVisiblePointLights).
    void RenderLights();
    void RenderFlares();
    void ProcessAnimatedMaterials() {}
    // Draws the visible sprites: opaque ones at once, additive ones after them.
    void RenderSprites3D();
    void RenderAlphaObjects();
    void EndRender();

    std::uint32_t Allocate3DLines(int count);
    void Reset3DLines() { lines3DUsed = 0; }
    void AddLine3D(float x1, float y1, float z1, float x2, float y2, float z2);
    void SetLine3D(int i, float x1, float y1, float z1, float x2, float y2, float z2);
};

// Screen-space drawing (pixels, z 0): a white point, a line, a quadratic Bezier curve
// of three control points (x, y, z each) in green, split depth times.
void DrawPoint2D(float x, float y);
void DrawLine2D(float x1, float y1, float x2, float y2, std::uint32_t colour);
void DrawBezier2D(const float* points, int depth);
// Draws count polygon records at once, in a scene of their own.
void DrawPolygonList(const MeshFace* polygons, int count);

// Sorts a chain of deferred records by their owner, larger keys first, stable.
DeferredRecord* SortAlphaList(DeferredRecord* first);

// The world the engine works on; a new complex or mesh takes its owner from it.
extern WORLD* ActiveWorld;

// Makes a world the active one for its lifetime and puts the one before back.
class ActiveWorldScope {
public:
    explicit ActiveWorldScope(WORLD* world) : saved_(ActiveWorld) { ActiveWorld = world; }
    ~ActiveWorldScope() { ActiveWorld = saved_; }
    ActiveWorldScope(const ActiveWorldScope&) = delete;
    ActiveWorldScope& operator=(const ActiveWorldScope&) = delete;

private:
    WORLD* saved_;
};
