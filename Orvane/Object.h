#pragma once
// Meshes and named points of a model instance, keyframe animations and the
// controller that plays them.

#include <cstdint>
#include <deque>

#include "Orvane/Containers.h"
#include "platform/d3d.h"
#include "Orvane/Vector.h"

class COMPLEX;

// One key of a track: translation, then rotation.
struct AnimKey {
    VECTOR translation{0.0f, 0.0f, 0.0f};
    QUATERNION rotation;
};

// The keys of one mesh, one per frame.
struct AnimTrack {
    char* name = nullptr;           // the mesh the track animates
    AnimKey* keys = nullptr;        // frame count keys, owned
    AnimTrack* parent = nullptr;    // track of the mesh's parent
    MATRIX worldMatrix;             // the mesh's load-time world matrix
    MATRIX localMatrix;             // the mesh's local matrix
    VECTOR min{0, 0, 0}, max{0, 0, 0};  // the mesh's limits
    float length = 0.0f;            // length of the first key's translation
};

struct ANIMATION {
    char* name = nullptr;
    ANIMATION* next = nullptr;  // links of the world's animation list
    ANIMATION* prev = nullptr;
    float frameCountF = 0.0f;
    std::int32_t frameCount = 0;
    std::int32_t trackCount = 0;
    std::int32_t spare = 0;
    AnimTrack* tracks = nullptr;
    // Table from a model's mesh track index to the animation's track (built by
    // COMPLEX::MapAnimationTracks), freed with the animation.
    AnimTrack** trackTable = nullptr;
    std::int32_t trackTableLength = 0;
    std::int32_t interruptible = 0;  // gives way at once to a new request
    std::int32_t blendSwitch = 0;    // the two blend lengths apply
    std::int32_t blendInFrames = 0;
    std::int32_t blendOutFrames = 0;
    VECTOR* movement = nullptr;  // root motion per frame (SetupMov)
    VECTOR restVector{0, 0, 0};
    float restLength = 0.0f;
    float restLengthInverse = 0.0f;
    // Limits over the tracks (ComputeAnimationLimits).
    VECTOR min{0, 0, 0}, max{0, 0, 0}, size{0, 0, 0}, centre{0, 0, 0};
    float radius = 0.0f, radiusSquared = 0.0f;
    VECTOR recentre{0, 0, 0};

    // Names the animation (a copy; null allowed) and allocates track count tracks of
    // frame count keys each. 0 when a count is out of range or memory runs out (what
    // was allocated stays for Free).
    int Create(const char* name, int frameCount, int trackCount);
    // Frees the name, the tracks with their keys, the track table and the movement table.
    void Free();
};

// The track of a mesh name, or null.
AnimTrack* FindAnimationRecord(ANIMATION* animation, const char* meshName);
// Prepares an animation's root motion on a model (options as the movement bits
// 0x1 ... 0x40000); returns the movement table, or null (also when none was asked).
VECTOR* SetupMov(ANIMATION* animation, std::uint32_t options, COMPLEX* model, const char* massObject);
// Frees the movement table of SetupMov.
void FreeMov(ANIMATION* animation);

// A request waiting to play.
struct AnimRequest {
    ANIMATION* animation;
    std::int32_t first, last, repeat;
};

// Plays animations: turns the engine clock into a fractional frame, decides what
// follows the end of a range and publishes, once per engine frame, the two keyframes
// to interpolate between.
struct AnimState {
    std::deque<AnimRequest> queue;
    ANIMATION* animation = nullptr;  // playing; frame A belongs to it
    ANIMATION* target = nullptr;     // frame B belongs to it
    std::int32_t first = 0, last = 0;
    std::int32_t repeat = 0;  // 0/1 once, n times, -1 loop until another request waits
    float current = 0.0f;
    std::int32_t frameA = 0, frameB = 0;
    float rate = 0.03f;  // frames per millisecond
    float savedRate = 0.03f;
    std::uint32_t timeStamp = 0;  // 0: timing restarts at the next update
    std::int32_t playState = 1;   // 1 running, 3 paused, anything else frozen
    std::int32_t ended = 0;
    std::int32_t reachedEnd = 0;
    float fraction = 0.0f;
    ANIMATION* startAnimation = nullptr;
    std::int32_t blendFrames = 0;
    std::int32_t blending = 0;
    std::int32_t blendFirst = 0, blendEnd = 0;
    ANIMATION* blendTarget = nullptr;
    std::int32_t frameStamp = 0x7FFF7FFF;

    void SetFrame(float frame);
    void Play(ANIMATION* animation, int first, int last, int repeat);
    // The animation becomes the current one over all its frames from time 0,
    // queue dropped; with none the controller plays nothing.
    void Start(ANIMATION* animation, int flags);
    void StartBlend(ANIMATION* animation, int first, int frames);
    void AdvanceToNext();
    int IsQueued(const ANIMATION* animation) const;
    // An earlier per-frame step, kept and not called by the engine: no queue
    // look-ahead, no blending, and time runs in every play state.
    void UpdateSimple();
};

// Plays the whole animation (null: an empty request).
void SetAnimation(AnimState& state, ANIMATION* animation, int repeat);
// Starts, queues or blends into a range of frames.
void SetAnimationRange(AnimState& state, ANIMATION* animation, int first, int last, int repeat);
// The per-frame step; once per engine frame.
void UpdateAnimation(AnimState& state);

// ---- Meshes and named points ---------------------------------------------------

struct WORLD;
struct MATERIAL;
struct MATLIB;
struct OBJECT;
class COMPLEX;

// The "none" value of limit searches and height queries.
constexpr float kNoHeight = -2147450880.0f;
constexpr float kLimitStart = 2147450880.0f;

// A vertex of a mesh.
struct MeshVertex {
    VECTOR position;      // local frame
    VECTOR view;          // after the per-frame transform
    VECTOR normal;        // local frame
    float screenDepth;    // z / w after projection
    float screenX, screenY;
    std::uint8_t fog;     // fog or highlight amount of the last transform
    std::uint8_t lit[3];  // red, green, blue after lighting
    std::uint8_t spare;
    std::uint8_t base[3];  // red, green, blue from the file or the light precalculation
    std::uint8_t stamp;    // world vertex stamp of the last transform; 0 never
    float u, v;
};

// A triangle of a mesh.
struct MeshFace {
    MeshVertex* corner[3];  // into the mesh's vertex array
    std::uint8_t spare[4];
    float plane[4];         // a, b, c, d with a x + b y + c z + d = 0
    float uv[3][2];         // u, v at each corner
    std::uint8_t flag;
    std::uint8_t material;  // number in the world's material library
};

// One material group of a mesh.
struct TextureSlot {
    std::int32_t materialNumber = 0;
    SmartPtr<MATERIAL> material;
    std::int32_t firstFace = 0, endFace = 0;
    std::int32_t firstVertex = 0, vertexCount = 0;
    std::uint16_t indexCount = 0;
    std::uint16_t* indices = nullptr;  // three per face into the whole vertex array
};

// What a height query found.
struct HeightHit {
    MeshFace* face;
    VECTOR normal;
    float height;
};

// Mesh flag bits.
constexpr std::uint32_t OBJECT_DRAWN = 0x01, OBJECT_WORLDBOX = 0x10, OBJECT_HIGHLIGHT = 0x20, OBJECT_LIGHTING = 0x40;
constexpr int kMaxSubObjects = 16;
// Longest run of faces one sub-object takes (3 indexes each stay below 65536).
constexpr int kMaxRunFaces = 21745;

struct OBJECT {
    WORLD* world;
    COMPLEX* owner = nullptr;
    char* name = nullptr;
    OBJECT* next = nullptr;
    OBJECT* prev = nullptr;
    OBJECT* parent = nullptr;
    std::int32_t depth = 0;
    std::int32_t unused = 0;
    std::int32_t vertexCount = 0, faceCount = 0, vertexCapacity = 0, faceCapacity = 0;
    MeshVertex* vertices = nullptr;
    MeshFace* faces = nullptr;
    MeshVertex* nextVertex = nullptr;
    MeshFace* nextFace = nullptr;
    VECTOR localBox[8] = {};
    VECTOR worldBox[8] = {};
    VECTOR offset{0, 0, 0};
    VECTOR scale{1, 1, 1};
    VECTOR angles{0, 0, 0};
    QUATERNION rotation;
    QUATERNION baseRotation;
    MATRIX localMatrix, loadWorldMatrix, worldMatrix;
    std::int32_t frameStamp = -1;
    VECTOR extra{0, 0, 0};
    VECTOR pivot{0, 0, 0};
    VECTOR loadWorldTranslation{0, 0, 0};
    VECTOR pivotParent{0, 0, 0};  // translation relative to the parent
    VECTOR min{0, 0, 0}, max{0, 0, 0}, size{0, 0, 0}, localCentre{0, 0, 0};
    VECTOR worldCentre{0, 0, 0};  // refreshed by the owner's update
    float radius = 0.0f, radiusSquared = 0.0f;
    std::int32_t trackIndex = -1;
    std::uint32_t flags = 0x61;
    std::int32_t colorKey = 0;
    std::int32_t blending = 0;
    std::int32_t alpha = 255;
    COLOR color{1, 1, 1, 1};
    COLOR emissive;  // r, g, b stored times 255
    D3DMATERIAL7 material{};  // from the colour and emissive colour at construction
    AnimState* animState;
    AnimState ownState;
    std::uint8_t prepared = 0;
    std::int32_t subObjectCount = 0;
    TextureSlot slots[kMaxSubObjects];
    SmartPtr<D3DTLVERTEX> transformed;  // one per vertex, shared with copies

    OBJECT();
    ~OBJECT();
    OBJECT(const OBJECT&) = delete;
    OBJECT& operator=(const OBJECT&) = delete;

    int Alloc(int vertexCapacity, int faceCapacity);
    // Appends are refused past the capacity given to Alloc, and faces whose corner
    // indexes do not name an appended vertex are refused.
    MeshVertex* AddVertex(float x, float y, float z);
    MeshVertex* AddVertexCopy(const MeshVertex& vertex);
    MeshFace* AddFace(int i0, int i1, int i2);
    MeshFace* AddFaceCopy(const MeshFace& face);
    void SetLimits(const VECTOR& min, const VECTOR& max);
    void ComputeLimits();

    void Scale(float sx, float sy, float sz);
    void Translate(float dx, float dy, float dz);
    void Transform(const MATRIX& matrix);
    void SetRotation(float ax, float ay, float az);
    void Rotate(float dax, float day, float daz);
    void RotateByQuat(const QUATERNION& q);
    void UpdateWorldMatrix();
    void UpdateWorldBox();
    void WorldToLocal(const VECTOR& point, VECTOR& out) const;
    void WorldToLocal2D(const VECTOR& point, VECTOR& out) const;
    float GetHeightAt(float x, float z, HeightHit* hit) const;
    float GetMaxHeightAt(float x, float z, HeightHit* hit) const;
    int GetDepth() const;
    void Centroid(VECTOR& out) const;

    OBJECT* FindInList(const char* name, int limit);
    OBJECT* MatchInList(const char* pattern, int limit);
    OBJECT* FindNext(const char* name);
    OBJECT* FindPrev(const char* name);
    OBJECT* FindNear(const char* name);

    // The material library of the mesh: its world's, else the current world's, else
    // the default library.
    MATLIB* Library() const;
    void SetMaterial(int number);
    void SetMaterialByName(const char* name);
    // Every group using material from takes to; from leaves the library when nothing
    // else holds it. 0 for a negative number or an empty slot to.
    int ReplaceMaterial(int from, int to);
    int CountMaterials() const;
    void SetBlending(int mode);
    void SetColor(const COLOR& colour);
    void SetEmissive(const COLOR& colour);
    // The game's name for the emissive term: the ambient added to the world's light.
    void SetAmbient(const COLOR& colour) { SetEmissive(colour); }
    void ClearVertexColours();
    void ResetVertexStamps();
    static void SetFaceCorners(MeshFace& face, OBJECT& mesh, int i0, int i1, int i2);
    void Noop() {}
    int UnshareVertices();
    void ComputeNormals(unsigned options);

    OBJECT* Clone() const;
    void Delete();
};

// Static-mesh preparation: material groups, optional vertex duplication, index lists
// and the transformed-vertex array. Options: bit 0 sort faces by material, bit 1 one
// vertex per (position, normal, u, v), bit 2 fill the index lists.
struct CStaticObj {
    static void Done(OBJECT& mesh, unsigned options);
};

struct DUMMY {
    WORLD* world = nullptr;
    char* name = nullptr;
    DUMMY* next = nullptr;
    DUMMY* prev = nullptr;
    VECTOR position{0, 0, 0};
    QUATERNION rotation{0, 0, 0, 0};
    VECTOR extra{0, 0, 0};

    DUMMY();
    ~DUMMY() { Delete(); }
    DUMMY(const DUMMY&) = delete;
    DUMMY& operator=(const DUMMY&) = delete;

    DUMMY* MatchNext(const char* pattern);
    DUMMY* MatchPrev(const char* pattern);
    DUMMY* Clone() const;
    void Delete();
};
