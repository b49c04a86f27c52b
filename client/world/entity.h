#pragma once
// The characters standing in the current room: the entity record, the entity
// list, creating characters from an appearance or from a loaded model set,
// deleting them, their level of detail and the per-frame path and animation
// step; their two shadows, the skeleton-shadow pass, the name labels and the
// test of a world point against the room camera's depth image.

#include <cstdint>

#include "Orvane/Path3d.h"
#include "Orvane/Vector.h"
#include "client/world/iapath.h"
#include "engine3D/Detail.h"
#include "platform/types.h"

struct Fx;
struct OBJECT;
struct MeshFace;
struct ANIMATION;
struct SPRITE3D;
struct BLOCK;
class COMPLEX;
class SKINNEDCOMPLEX;
struct DUMMY;
struct PlayerCom;
struct ZoneEdge;
struct ModelAnimSet;

// ---- Statuses, kinds, flags ---------------------------------------------------------------

// EntityStatus.
enum EntityStatus : std::int32_t {
    STOP = 0, WALK = 1, BACKWALK = 2, RUN = 3, CUTSCENE = 4, LEFTROTATE = 5, RIGHTROTATE = 6, SPEAK = 7,
    WAKEUP = 8, Status_SIT = 9, COMERCIO = 10, ACTION_MULTICHAT = 11, ACTION_MULTIMARKET = 12,
    ACTION_COMBAT = 13, ACTION_GAMES = 14, HANDLING = 15, RUNFAST = 16, COMBAT_HTH_KO = 17,
    COMBAT_BLUNT_KO = 18, COMBAT_SLASH_KO = 19, COMBAT_WEAPON_KO = 20, COMBAT_LOOT = 21, STATUS_BOW = 22,
    STATUS_FIGHT = 23, ACTION_GAMES2 = 24, STATUS_SLEEP = 25, STATUS_WOUNDED = 26, STATUS_FIGHT2 = 27,
    STATUS_SIT2 = 28, STATUS_HELLO = 29, STATUS_BIGBOW = 30, STATUS_WALKFUCKED = 31,
};
constexpr int kEntityStatusCount = 32;
extern const char* const EntityStatusNames[kEntityStatusCount];
// Statuses of the main world's set-up.
constexpr std::int32_t kEntityStop = STOP, kEntityWakeUp = WAKEUP;

// EntityKind: built from an appearance, or cloned from a loaded model set.
constexpr std::int32_t kEntityPlayer = 1, kEntityCloned = 3;
inline bool IsCharacterKind(std::int32_t kind) { return kind == kEntityPlayer || kind == kEntityCloned; }

// EntityFlags.
constexpr std::uint32_t TOPLANE = 0x01, NOCOLLISION = 0x0E, TOANGLE = 0x10;

// EntityAnimNames: the 55 slots of an animation set.
constexpr int kEntityAnimSlots = 55;
extern const char* const EntityAnimNames[kEntityAnimSlots];
enum EntityAnimSlot : int {
    ANIM_ESTATICO1 = 0, ANIM_ANDAR = 6, ANIM_CORRER = 7, ANIM_ANDARATRAS = 8, ANIM_GIRAI = 9, ANIM_GIRAD = 10,
    ANIM_CHARLA = 11, ANIM_LEVANTARSE = 12, ANIM_DORMIR = 13, ANIM_SENTADO1 = 14, ANIM_JUGAR1_A = 18,
    ANIM_JUGAR1_B = 19, ANIM_COMBATESTATICO1 = 23, ANIM_COMBATESTATICODEBIL = 28, ANIM_HTH_DEATH = 32,
    ANIM_SLASH_DEATH = 36, ANIM_BLUNT_DEATH = 40, ANIM_WEAPON_DEATH = 44,
};

// ---- The entity record ---------------------------------------------------------------------

struct ENTITY;

struct BaseEntity {
    BaseEntity() = default;
    virtual ~BaseEntity();
    BaseEntity(const BaseEntity&) = delete;
    BaseEntity& operator=(const BaseEntity&) = delete;
    // Releases the model, the icon sprite, the fade effect and the name.
    virtual void Destroy();

    char* name = nullptr;              // heap copy, or null
    ENTITY* next = nullptr;            // links of EntityList
    ENTITY* prev = nullptr;
    DETAIL* model = nullptr;           // the character's level-of-detail model, owned; or null
    VECTOR rotation{0, 0, 0};          // Euler angles, taken from the model at creation
    VECTOR position{0, 0, 0};          // world position; y is up
    float targetHeading = 0.0f;        // heading a turn in progress aims at
    float heading = 0.0f;              // the model's heading as last taken by the walk step
    std::int32_t kind = 0;             // EntityKind
    std::int32_t Plane = 0;            // zone plane the entity stands on
    std::int32_t Status = STOP;
    std::int32_t OldStatus = STOP;     // Status at the end of the previous frame
    std::int32_t ToStatus = STOP;      // Status to take when a turn ends; a walk's status
    ANIMATION* idleAnimation = nullptr;
    ANIMATION* lastWakeUpAnimation = nullptr;
    ANIMATION* cutsceneAnimation = nullptr;
    ANIMATION** animSet = nullptr;     // kEntityAnimSlots slots (any may be null), or null
    std::uint32_t flags = 0;           // EntityFlags
    MeshFace* floorElement = nullptr;  // floor face last found under the entity
    float FloorY = -2147450880.0f;     // floor height under the entity
    std::int32_t idleVariant = 0;      // 0..5
    std::uint32_t speakStart = 0;      // engine time the speech began
    std::int32_t speakDuration = 0;    // ms
    PathObstacle obstacle;             // the entity's record in the path finder's list
    std::int32_t StatusIcon = 0;       // 0 none, 1..7
    SPRITE3D* iconSprite = nullptr;    // owned, or null
    Fx* fadeEffect = nullptr;          // alpha fade running on the model, or null
};

struct ENTITY : BaseEntity {
    ENTITY();
    ~ENTITY() override;
    // Walks to a world point in a walk status with GO_* flags: the number of
    // route points (also when already there), 0 on failure or when a plane
    // change was started (its steps run in the next frames).
    std::int32_t GO(const VECTOR& target, std::int32_t walkStatus, std::uint32_t goFlags);
    // The base's releases, then the shadows, the references other characters
    // hold to this one, the actor link and the path's points.
    void Destroy() override;

    PATH3D path;                          // the route; 32 points; drives position
    COMPLEX* shadow = nullptr;            // blob shadow, owned
    SKINNEDCOMPLEX* skeletonShadow = nullptr;  // owned
    std::int32_t zoneWalk = 0;
    std::int32_t SrcPlane = 0, DstPlane = 0;
    VECTOR planeTarget{0, 0, 0};
    VECTOR crossingPoint{0, 0, 0};
    std::int32_t Step = 0;
    std::int32_t stepSoundPhase = 0;      // step sound of the walking animation played last
    VECTOR routeStart{0, 0, 0};
    VECTOR NetPos{0, 0, 0};               // network target of the current walk
    VECTOR destination{0, 0, 0};
    float destinationRadius = 0.0f;
    std::uint32_t goFlags = 0;
    std::int32_t StatusDest = WALK;
    float RADIODEST = 45.0f;
    float RADIOPATH = 45.0f;
    ENTITY* link = nullptr;
    ENTITY* EsquivandoTo = nullptr;
    ENTITY* WaitingTo = nullptr;
    std::uint32_t waitStart = 0;
    std::int32_t waitDuration = 0;        // 2000 + rand() % 500
    std::int32_t running = 0;
    std::uint32_t runStart = 0;
    float speedFactor = 1.0f;
    VECTOR eye{0, 0, 0}, gazeEnd{0, 0, 0}, forward{0, 0, 0};
    float viewCone = 2.5307274f;          // 145 degrees
    float viewHalfAngle = 1.2653637f;
    float viewCosine = 0.0f;
    float viewDistance = 400.0f;
    float viewDistanceSquared = 160000.0f;
    BYTE aspect[11] = {};                 // PLAYERASPECT of a kind-1 character
    PlayerCom* actor = nullptr;           // the actor record owning the entity, or null
};

// Every entity, in order of creation.
struct EntityListRecord {
    ENTITY* head = nullptr;
    ENTITY* tail = nullptr;
    std::int32_t count = 0;
};
// ---- One room (the others' entities, deleted with their actors at the room's
// end) and one game (the player's own, deleted with its actor at the game's end) ----
extern EntityListRecord EntityList;
// The player's own entity, null outside a room.
extern ENTITY* ClientEntity;

// ---- Creation and deletion -----------------------------------------------------------------

// A kind-1 character named name at position (3 floats; all 0: where its model
// stands) built from an 11-byte appearance, its models and shadows in
// BrenmoorWorld; null for any other kind, a missing level or a missing shadow
// (nothing of a failed character is kept).
ENTITY* CreatePlayerEntity(const char* name, const float* position, const BYTE* aspect, int kind);
// A kind-3 character cloned from a model set (loaded from the bots first when
// it is not); null for a null set or a missing level.
ENTITY* CloneEntity(ModelAnimSet* modelSet, const float* position);
// Unlinks and frees an entity (null is ignored).
void DeleteEntity(ENTITY* entity);
void LinkEntity(ENTITY* entity);
void UnlinkEntity(ENTITY* entity);
ENTITY* FindEntityByName(const char* name);
ENTITY* FindEntityByKind(int kind);

// ---- Per frame -------------------------------------------------------------------------------

// Applies level-of-detail pair 0..2 to every character (other levels: nothing).
void SetEntitiesLod(int level);
// The per-frame path and animation step of one entity.
void UpdateEntityAnimationState(ENTITY* entity);
// True while the model plays one of the four death animations of its set.
bool IsEntityInDeathAnimation(const ENTITY* entity);
// The current animation frame of an entity's model (0 without a model).
int GetEntityAnimFrame(const ENTITY* entity);

// ---- Shadows and labels ----------------------------------------------------------------------

// The light the skeleton shadows are cast along, and what follows from it.
struct LightDirectionRecord {
    VECTOR light{0, 0, 0};            // (18, -29, 20) normalised
    float heading = 0, opposite = 0;  // H in [0, pi) and H + pi
    float coneLow = 0, coneHigh = 0, oppositeLow = 0, oppositeHigh = 0;
    float shearX = 0, shearZ = 0;     // x / y and z / y of the light
};
extern LightDirectionRecord LightDirection;

// Loads the skeleton shadow and the blob shadow of a character; 1, or 0 when
// either cannot be loaded.
int CreateEntityShadows(ENTITY* entity);
// Shows or hides every character's blob shadow.
void ShowEntityShadows(int on);
// Sets the device's cull mode 0 none, 1 counter-clockwise, 2 clockwise through
// the render-state cache (other values mark the cache unknown).
void SetCullModeCached(DWORD mode);
// The characters' skeleton shadows, drawn after the room's render (with shadows on).
void RenderEntities();
// True when a world point lies in front of the current zone camera's depth
// image (at equal depth too); out (may be null) gets screen x, y and the depth.
bool IsPointInFrontOfScenery(const float* point, float* out);
// The first screen row under the HUD bar: no name label reaches above it.
constexpr float kLabelTopRow = 28.0f;
// Where an entity's name label goes in this frame: its top-left corner in
// (x, y), either may be null; false when it is not drawn (no label, the model
// hidden, the head behind the scenery or outside the view, the label reaching
// over the HUD bar).
bool GetEntityLabelPlace(const ENTITY* entity, const BLOCK* label, int* x, int* y);
// The actors' name labels over their heads; one entity's label.
void DrawActorLabels();
void DrawEntityLabel(ENTITY* entity);

// Heights the entity code adds to an entity's floor height: the entity's lift
// above the floor, and with the model lift the click marker's height (set at start).
extern float EntityFloorLift, EntityModelLift;

// ---- Movement -------------------------------------------------------------------------------

// Flags of ENTITY::GO.
constexpr std::uint32_t GO_EXACT_FINDER_END = 0x01,  // end at the path finder's (corrected) end point
    GO_RETRY = 0x02,                                  // the path finder may shrink the agent when blocked
    GO_STOP_DISTANCE = 0x04,                          // stop EntityStopDistance short of the target
    GO_KEEP_PLANE = 0x08,                             // a plane change in progress goes on
    GO_KEEP_WAITING = 0x10,                           // WaitingTo is kept
    GO_NO_BACKWALK = 0x20,                            // never walk backwards
    GO_ALT_RADIUS = 0x40,                             // footprint EntityAltRadius instead of 45
    GO_EXACT_TARGET = 0x80,                           // end exactly at the target
    GO_NO_NETPOS = 0x100;                             // no network target
// Footprint of GO_ALT_RADIUS (callers set it, usually to 0) and destination
// radius of GO_STOP_DISTANCE (callers set it, usually to the pick-up reach).
extern float EntityAltRadius, EntityStopDistance;
// A walker standing with its back to a near target of one route point walks
// backwards: cone, distance and route point counts.
extern float BackWalkCone, BackWalkDistance;
extern int BackWalkMinPoints, BackWalkMaxPoints;
void SetBackWalkParams(float cone, float distance, int minPoints, int maxPoints);
// How long a runner asked to walk keeps running: the markers' run-keep period
// (RunKeepPeriodFor) for the current double-click time.
std::uint32_t EntityRunKeepPeriod();
// Of two points the one nearer to from (a tie gives b).
VECTOR NearestOfTwoPoints(const VECTOR& from, const VECTOR& a, const VECTOR& b);
// Computes the entity's network target (NetPos) and copies it to out (may be
// null); with GO_NO_NETPOS only writes (0, 0, 0) to out.
void CalcPosNetClick(ENTITY* entity, VECTOR* out, std::uint32_t goFlags);
// Makes the path the single point and arms the follower; with start nonzero
// the walker turns and moves at once in walkStatus.
void StartEntityPath(ENTITY* entity, const VECTOR& point, int walkStatus, int start);
// Walks to the room's point under a screen point (the current camera's depth
// image); outside the screen or without a walk mask: stops, 0.
std::int32_t GoToScreenPoint(ENTITY* entity, int sx, int sy, int walkStatus, std::uint32_t goFlags);
// Stops a walk at once (nothing for a null entity or one playing a death
// animation): STOP, empty path, waits and the plane change cleared, a pending turn ended.
void StopEntity(ENTITY* entity);
// The end of a route: STOP, empty path, a pending turn ended.
void StopEntityAtPathEnd(ENTITY* entity);
// The follower's point-reached callback (the entity is the follower's userData).
void OnEntityPathPoint();
// The per-frame turn and plane steps of one entity.
void StepEntityOnPath(ENTITY* entity);
// True when the entity is at most 60 from a point.
bool IsEntityNear(const ENTITY* entity, const VECTOR& point);
// The end of a walk for the game commands: no path points left, no second
// walk target (WaitingTo), no turn and no plane change in progress.
bool HasArrived(const ENTITY* entity);
// Height of the floor object under a point, of the face nearest the point's own
// height (only faces between low and high, world y, for the ranged form);
// kFloorNotFound when none. face (may be null) gets the face.
constexpr float kFloorNotFound = -2147450880.0f;
float GetFloorHeight(OBJECT* floor, const VECTOR& point, MeshFace** face = nullptr);
float GetFloorHeightInRange(OBJECT* floor, const VECTOR& point, float low, float high, MeshFace** face = nullptr);
// The per-frame steps of the entities, planes first: planes by height (or the
// plane change's); then each entity of the active world: turn and plane steps,
// root motion, run-keep, floor height, level of detail and lighting.
void UpdateEntityPlanes();
void UpdateEntities();

// ---- Placement -------------------------------------------------------------------------------
// Places an entity on a dummy of the current zone's scene, its model turned
// towards a second dummy (names case-insensitive); the heading in radians (0
// and nothing turned when the second dummy is missing; nothing placed without the first).
float SetEntityOnDummy(ENTITY* entity, const char* dummyName, const char* facingName);
// The same with dummies already found (a null dummy is logged as missing).
float SetEntityOnDummy(ENTITY* entity, DUMMY* dummy, DUMMY* facing);
// Places an entity on a scene dummy; the player's entity also picks the
// sector it stands in (which can switch the room's camera).
void SetEntityOnDummyPos(ENTITY* entity, const char* dummyName);
void SetEntityOnDummyPos(ENTITY* entity, DUMMY* dummy);
// Heading (model convention) of a character standing at from and facing to.
float HeadingFacing(const VECTOR& from, const VECTOR& to);
// World position of the entity's head: 35 above its "bip01 head" bone, (0, 0, 0) without one.
VECTOR GetEntityHeadPosition(const ENTITY* entity);
// Screen point (out[0], out[1]) of a label labelWidth pixels wide centred over
// the entity's head, through the camera of its model's world; 2147450880 in
// both for a null entity (off every screen).
void GetEntityHeadScreenPos(float out[2], const ENTITY* entity, int labelWidth);

// ---- Door stand points ------------------------------------------------------------------------
struct ZoneDoor;
// Where a character stands to enter (mode 0) or leave (mode 1) through a door,
// from its style's template for the door's side; heading (may be null) is the
// direction it faces. (0, 0, 0) and no heading without model, template or dummies.
VECTOR CalcDoorPos(const ZoneDoor* door, float* heading, int mode);

// ---- Mob view cones ---------------------------------------------------------------------------
// World matrix of a named bone of the entity's model (identity when not found).
MATRIX GetHeadBoneMatrix(const ENTITY* entity, const char* boneName);
// Eye, forward and gaze end from the "bip01 head" bone.
void ComputeEntityGaze(ENTITY* entity);
// 1 when a point lies in the entity's view cone as its fields stand.
std::uint32_t IsPointInViewCone(const ENTITY* entity, const VECTOR& point);
// The cone test of a point moved by tolerance towards the gaze line.
std::uint32_t IsPointSeenByEntity(const ENTITY* entity, const VECTOR& point, float tolerance);
// 1 while a point is within the reach of the entity's sight as its fields
// stand: no farther from its eye, across the floor, than the view distance
// and the tolerance, nor farther above or below than the cone's height and
// the tolerance. A point beyond it is not seen whichever way the head turns.
std::uint32_t IsPointWithinSightReach(const ENTITY* entity, const VECTOR& point, float tolerance);
// The cone's triangle: apex (eye raised by 17) and the two far corners.
void ViewConeTriangle(const ENTITY* entity, VECTOR out[3]);

// ---- Pick-up reach ----------------------------------------------------------------------------
// The pick-up template: the object point, the stand points' offsets from it,
// and the reach (horizontal distance to the first stand point).
extern VECTOR PickupObjectPoint, PickupFirstStandPoint;
extern VECTOR* PickupStandPoints;
extern std::int32_t PickupStandPointCount;
extern float PickupReach;

// ---- Lighting ---------------------------------------------------------------------------------
// The light map of a plane under (x, z): 1 with red, green, blue in 0..1
// (bilinear inside the map, the texel itself on its last row and column), 0 outside.
std::uint32_t SampleZoneLightMap(float x, float z, float* red, float* green, float* blue, int plane);
// Tints an entity's model from the light map under it, its blob shadow by the floor's brightness.
void LightEntityFromLightMap(ENTITY* entity);
// Turns the characters' light and the world's first directional light with the camera.
void AimLightsWithCamera();

// ---- Elsewhere in the world ------------------------------------------------------------------
// Every model of the current world with an animation state restarts its clock
// now, so that no animation jumps over a long load.
void ResyncWorldAnimationClocks();
// Reads the pick-up template (GFX\HSC\PlantillaCoger.QLN); 1, or 0 with the
// reach unchanged when the file or its object dummy is missing.
int LoadPickupTemplates();
void FreePickupTemplates();
// The hostile mobs' view cones, drawn after the room's render (not during a fight).
void DrawMobViewCones();
// The octagon model (GFX\HSC\OCTOGONO.QLN), its outer edges and box.
void LoadOctagonModel();
void FreeOctagonModel();
extern COMPLEX* OctagonModel;
extern ZoneEdge* OctagonEdges;
extern std::int32_t OctagonEdgeCount;
extern VECTOR OctagonMin, OctagonMax;

// Turning, speaking and the animation by status are in sys_entity.
#include "client/world/sys_entity.h"
