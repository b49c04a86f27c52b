#pragma once
// The current room (zone): one 3D scene in the current world seen through fixed
// cameras, each with a pre-rendered background and a depth image; up to eight
// floor planes with walk masks and light maps; sectors that choose the camera;
// up to one hundred doors with their shared door styles. Every asset of a room
// is found by its name (R the room, n a camera or plane number from 1):
//   GFX\HSC\R.QLN  GFX\FONDOS\Rn.JPG  GFX\RLA\Rn.RLZ  GFX\MAPS\Rn.MAP
//   GFX\MAPS\Rn_luz.pcx  GFX\PARCHES\Rn_*.pcx  GFX\HSCPUERTAS\Rpuertan.QLN
//   GFX\VCR\R{camera index}q{quality}.VCR (the depth-mesh cache, written here)
// A room name is a name inside the game folder: letters, digits and '_' only.

#include <cstdint>

#include "Orvane/Vector.h"
#include "client/toolkit/LoadJPG.h"
#include "platform/types.h"

struct BLOCK;
struct OBJECT;
struct DUMMY;
struct LIGHT;
struct ANIMATION;
struct MeshVertex;
struct IDirectDrawSurface7;
class COMPLEX;
class CAMERA;
class DepthMesh;

// ---- Limits ---------------------------------------------------------------------------

constexpr int kZoneMaxPlanes = 8;
constexpr int kZoneMaxDoors = 100;
constexpr int kZoneMaxExtras = 8;
constexpr int kDoorStyleSlots = 32;
// Longest room name; names become file names.
constexpr int kZoneNameMax = 32;
// Bounds of the "nothing found" searches.
constexpr float kZoneFar = 2147450880.0f;

// ---- Records ---------------------------------------------------------------------------

// One outer edge of a mesh: two vertices of its vertex array.
struct ZoneEdge {
    MeshVertex* first;
    MeshVertex* second;
};

// One floor plane (walk mask, one byte a cell: 0 walkable, 1 blocked) or one
// light map (32-bit 0x00RRGGBB pixels) of a zone.
struct ZonePlane {
    void* pixels = nullptr;  // heap (std::free); bytes of a walk mask, pixels of a light map
    std::int32_t width = 0, height = 0;
    float scaleX = 0, scaleZ = 0;        // world to map
    float invScaleX = 0, invScaleZ = 0;  // map to world
    VECTOR origin{0, 0, 0};  // smallest x, y, z of the floor box
    VECTOR start{0, 0, 0};   // start point; its y is the plane's lowest height
    VECTOR end{0, 0, 0};     // end point; its y is where the plane stops
    VECTOR start2{0, 0, 0};
    VECTOR end2{0, 0, 0};
    std::uint32_t planeFlags = 0;  // bit 0: a second start or end point
    std::uint8_t bitsPerPixel = 0;  // 8 walk mask, 32 light map

    std::uint8_t* Cells() const { return static_cast<std::uint8_t*>(pixels); }
    std::uint32_t* Texels() const { return static_cast<std::uint32_t*>(pixels); }
    // Frees the pixels; width and height 0.
    void Clear();
};

// One overlay patch of a camera (a closed exit, a room's sign).
struct ZonePatch {
    ZonePatch* next = nullptr;
    char* name = nullptr;  // heap, e.g. "pn"
    std::uint8_t kind = 0; // first letter of the kind field, upper case
    std::int32_t x = 0, y = 0;
    BLOCK* image = nullptr;  // null when it did not load
};

// One door of the current zone.
struct ZoneDoor {
    COMPLEX* model = nullptr;
    OBJECT* sector = nullptr;   // scene object named like the dummy
    DUMMY* dummy = nullptr;     // nearest scene dummy whose name starts with 'p'
    std::int32_t direction = 0; // 0 a link to another zone, 1 north, 2 south, 3 east, 4 west
    std::int32_t style = 0;     // 0..9
    std::int32_t pattern = 0;   // side of the door the dummy lies on: 0 n, 1 s, 2 e, 3 w; -1 undecided
    VECTOR base{0, 0, 0};       // foot of the door
    VECTOR far{0, 0, 0};        // fence doors: far end of the passage
    float length = 0;
    COMPLEX* templateModel = nullptr;  // the style's template for the pattern
    std::int32_t usable[5] = {};
    float minHeight = 0, maxHeight = 0;

    ZoneDoor() = default;
    // Removes the model from its world and deletes it.
    ~ZoneDoor();
    ZoneDoor(const ZoneDoor&) = delete;
    ZoneDoor& operator=(const ZoneDoor&) = delete;
};

// One door style: the door animations and the four side templates.
struct DoorStyle {
    ANIMATION* openLeft = nullptr;
    ANIMATION* openRight = nullptr;
    ANIMATION* closeLeft = nullptr;
    ANIMATION* closeRight = nullptr;
    COMPLEX* templates[4] = {};  // plantilla_pn, _ps, _pe, _po
    DUMMY* pivots[4] = {};
    ZoneEdge* barrierEdges[4] = {};
    std::int32_t barrierEdgeCount[4] = {};
    VECTOR limitsMin[4] = {};
    VECTOR limitsMax[4] = {};
};

// Skip bits of LoadZone: a set bit leaves that part out.
enum ZoneLoadMask : int {
    ZONE_SKIP_SCENE = 1,    // scene model, floor, colours, edges, cameras, lights
    ZONE_SKIP_IMAGES = 2,   // depth images, patches, backgrounds
    ZONE_SKIP_PLANES = 4,   // walk masks, light maps, plane dummies
    ZONE_SKIP_DOORS = 8,
    ZONE_SKIP_EXTRAS = 16,
    ZONE_SKIP_SOUND = 32,   // ambient sound, music, progress step
};

// A screen-sized image in video memory through which a background or a depth
// image reaches the screen; it is refilled only when the image it shows changes.
class CacheImage {
public:
    CacheImage() = default;
    ~CacheImage() { Free(); }
    CacheImage(const CacheImage&) = delete;
    CacheImage& operator=(const CacheImage&) = delete;

    // A block of width x height in video memory without a system-memory copy.
    bool Create(int width, int height, int bitDepth, DWORD flags);
    void Free();
    // Copies the block's system-memory surface into its video surface.
    bool Upload();

    BLOCK* block = nullptr;
};
// Makes the cache show image (its system-memory surface is shared, then uploaded).
bool ImageShareSurface(CacheImage* cache, BLOCK* image);

// ---- The zone ---------------------------------------------------------------------------

class ZONE {
public:
    ZONE();
    ~ZONE();
    ZONE(const ZONE&) = delete;
    ZONE& operator=(const ZONE&) = delete;

    // Loads the room name into this zone and makes it current; parts already
    // present are kept. 1 on success (also for a null name or every skip bit
    // set), 0 on the first failure (an error box; what loaded stays for ZoneDelete).
    int LoadZone(const char* roomName, int skipMask, const char* extraName, BYTE useGfx4);
    // Frees everything the zone holds; the record stays current.
    void ZoneDelete();
    void SetZoneLightsFlag(int on);
    void ZoneEntityHook() {}
    void ZoneEntityGoHook() {}
    void ZoneDeleteHook() {}
    void TintZoneSceneObjects();
    ZoneEdge* BuildZoneEdges();

    // Cameras and images.
    void SetZoneCamera(int n);
    void UpdateZoneFrame();
    void LoadZoneCameraImages();
    bool ZoneCameraDepthMesh(int n);
    void RestoreZoneBlocks();

    // Planes and sectors.
    void CalcWorldToMapMatrix(ZonePlane* plane);
    void CalcWorldToNetMatrix();
    int GetZonePlaneIndex(float y) const;
    int DetectSector(const VECTOR& point, float yMin, float yMax, OBJECT** object);
    int detectNearSector(const VECTOR& point, float yMin, float yMax, OBJECT** object);
    void DetectClientSector();
    void FindSectorAtPoint(const VECTOR& point, OBJECT** object);

    // Doors.
    ZoneDoor* FindZoneDoorByDummyName(const char* dummyName);
    ZoneDoor* FindZoneDoorByComplex(const COMPLEX* doorModel);

    char* name = nullptr;
    COMPLEX* scene = nullptr;
    COMPLEX* extra[kZoneMaxExtras] = {};
    OBJECT* floor = nullptr;
    std::int32_t extraCount = 0;
    CAMERA* firstCamera = nullptr;
    std::int32_t cameraCount = 0;
    LIGHT* firstLight = nullptr;
    std::int32_t lightCount = 0;
    std::uint32_t bgColourAlt = 0;
    std::uint32_t bgColour = 0;
    std::uint32_t flags = 0;
    // Per camera (cameraCount entries each).
    std::uint8_t** packedDepth = nullptr;
    std::uint32_t* packedDepthSize = nullptr;
    RLZHeader* depthHeader = nullptr;
    std::uint8_t** packedImage = nullptr;
    std::uint32_t* packedImageSize = nullptr;
    DepthMesh** depthMesh = nullptr;
    BLOCK** background = nullptr;
    BLOCK** depthBlock = nullptr;
    ZonePatch** patches = nullptr;
    // Planes.
    std::int32_t planeCount = 1;
    ZonePlane* planes = nullptr;  // kZoneMaxPlanes records
    std::int32_t lightMapCount = 0;
    ZonePlane* lightMaps = nullptr;  // kZoneMaxPlanes records
    std::int32_t planeCounters[3][kZoneMaxPlanes] = {};
    ZoneDoor* doors[kZoneMaxDoors] = {};
    std::int32_t doorCount = 0;
    std::int32_t currentCamera = -1;
    OBJECT* currentSector = nullptr;
    float netFrame[15] = {};
    ZoneEdge* edges = nullptr;
    std::int32_t edgeCount = 0;

    // Entries of the per-camera arrays (cameraCount when they were made).
    std::int32_t cameraSlots = 0;

private:
    bool LoadScene(const char* sceneFile);
    bool AllocateCameraArrays();
    void LoadPlanes();
    bool LoadDoors();
    void LoadExtras(const char* folder, const char* extraName);
    void LoadMapPictures(const char* roomName);
    // Camera i's depth image, patches and background; batchSize and k place the
    // loading progress (none when progress is false).
    bool LoadCameraImages(int i, int batchSize, int k, bool progress);
    void LoadPatches(int i);
    void FreeCameraImages();
};

// ---- One room: the zone, deleted at the room's end (FreeRoom) ----
// The current zone, or null; GetCurZone reads it.
extern ZONE* CurZone;
ZONE* GetCurZone();
// The current zone's room name, or null.
const char* GetCurZoneName();
// True for a room name that may become a file name: 1..kZoneNameMax letters,
// digits and '_'.
bool IsValidZoneName(const char* roomName);

// World matrices of a model brought up to date, its and its objects' world centres stored.
void UpdateComplexCenters(COMPLEX* model);
// The outer edges (those of one triangle only) of a mesh; *count their number.
ZoneEdge* GenerateEdgesMap(OBJECT* object, std::int32_t* count);
// The text with its first byte's bit 0x20 cleared, in one shared buffer (cut
// to fit); null for null.
char* CapitalizeFirstLetter(const char* text);
void FreeZoneGlobalObject();
// Lists the current world's materials on screen.
void DumpMaterialList();

// ---- Cameras, images and caches -------------------------------------------------------

// 1: every image of a room is unpacked while it loads; 2: a camera's when it is first shown.
extern int ImageLoadMode;
extern int DepthLoadMode;
// Depth-mesh parameters of the quality level in use (level 1 until set).
extern int VectorizeQuality;
extern int VectorizeGridX, VectorizeGridY;
extern float VectorizeAngle;     // radians
extern float VectorizeDistance;
extern int VectorizeBudget;
// Sets the depth-mesh parameters of level 1..7; other levels change nothing.
void SetVectorizeQuality(int level);

// The screen-sized caches of the background and of the depth image (null when absent).
extern CacheImage* BackgroundCacheImage;
extern CacheImage* ZBufferCacheImage;
void CreateCacheImage();
void DeleteCacheImage();
void DeleteCacheZBuffer();
void CreateCacheZBuffer();

// ---- Planes and sectors ----------------------------------------------------------------

// A walk mask from an image's pixels (any channel of 61 or more blocks); null
// when memory runs out.
std::uint8_t* BuildZoneMapMask(const std::uint32_t* rgba, ZonePlane* plane);
// 1 when a world point lies over one of the object's triangles (in its x/z plane).
int IsPointInSector(OBJECT* object, const VECTOR& point);
// Distance from a point to the nearest vertex of the object (kZoneFar without vertices).
float SectorDistance(OBJECT* object, const VECTOR& point);
// The sector index of a scene object (-1 when it is none).
int SectorIndexOf(const OBJECT* object);
// Sets the cursor for a screen point at the edge of the view.
void UpdateZoneEdgeCursor(const float* point);
std::uint8_t GetZoneMaskCell(int x, int y, int plane);
int FindNearestFreeCell(float* point, int plane);
void FillZoneMaskRect(int plane, int x, int y, int w, int h);

// ---- Doors -----------------------------------------------------------------------------

extern DoorStyle DoorStyles[kDoorStyleSlots];
extern int DoorStyleCount;
extern DoorStyle CharacterDoorAnims[kDoorStyleSlots];

void LoadDoorStyles();
void FreeDoorStyles();
ANIMATION* LoadDoorCharacterAnims(int character, int second, int left, int style);
int GetDoorStyleFromName(COMPLEX* doorModel);
int GetDoorPatron(ZoneDoor* door);
void LaunchAniDoor(COMPLEX* doorModel, int style, char side, BYTE open, BYTE useLast);
void LaunchDoorAniFromName(COMPLEX* doorModel);
void CloseDoorAniFromName(COMPLEX* doorModel);
void LaunchAllZoneDoorAnis(int close);
void InitFenceDoor(ZoneDoor* door);
VECTOR GetPosInDoor(ZoneDoor* door, int k);
int IsPointInFenceDoor(ZoneDoor* door, const VECTOR& point, float radius);
VECTOR FindFenceDoorSpot(ZoneDoor* door, const struct ENTITY* entity);
