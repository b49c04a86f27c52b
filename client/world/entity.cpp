// Entities: the record, the list, creation from an appearance or a model set,
// deletion, level of detail and the per-frame path and animation step.

#include "client/world/entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <strings.h>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/Render.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/Sprite3D.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "client/services/settings.h"
#include "client/toolkit/HoverText.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/WorldHooks.h"
#include "client/world/effects.h"
#include "client/world/zone.h"
#include "engine3D/Detail.h"
#include "platform/rand.h"

// Creates, links, animates, shadows, labels and destroys the characters, which hang on one doubly
// linked list in order of creation. A creation gives an ENTITY a DETAIL model of three levels,
// then FinishEntity puts it in the active world, links the entity and loads both shadows; once the
// entity exists, a failure goes through AbandonEntity. Both creators make BrenmoorWorld active
// first, because FinishEntity and the skeleton shadow go into whatever world is active. Each frame
// UpdateEntityAnimationState moves and animates a character, and RenderEntities poses and draws
// its skeleton shadow from the model. Game-specific steps go through the WorldGame hooks, which
// are tested for null before the call.
EntityListRecord EntityList;
ENTITY* ClientEntity = nullptr;

// Indexed by EntityStatus, so the order must follow the enum's values 0 to 31. Raising
// kEntityStatusCount without adding a name here leaves a null entry at the end.
const char* const EntityStatusNames[kEntityStatusCount] = {
    "STOP", "WALK", "BACKWALK", "RUN", "CUTSCENE", "LEFTROTATE", "RIGHTROTATE", "SPEAK", "WAKEUP", "Status_SIT",
    "COMERCIO", "ACTION_MULTICHAT", "ACTION_MULTIMARKET", "ACTION_COMBAT", "ACTION_GAMES", "HANDLING", "RUNFAST",
    "COMBAT_HTH_KO", "COMBAT_BLUNT_KO", "COMBAT_SLASH_KO", "COMBAT_WEAPON_KO", "COMBAT_LOOT", "STATUS_BOW",
    "STATUS_FIGHT", "ACTION_GAMES2", "STATUS_SLEEP", "STATUS_WOUNDED", "STATUS_FIGHT2", "STATUS_SIT2",
    "STATUS_HELLO", "STATUS_BIGBOW", "STATUS_WALKFUCKED",
};

namespace {

// Far edge of the last band; LodLimits gives only the two inner edges.
constexpr float kLodFar = 60000.0f;
constexpr char kModule[] = "entity";

// A model counts as in a world only when the world's list holds it.
bool IsInWorldList(const COMPLEX* model) { return model->world && model->world->ComplexIndex(model) >= 0; }

// The model leaves its world's list before its memory is freed, or the list would keep a pointer
// to it. One that no world lists is only freed.
void RemoveAndDelete(COMPLEX* model) {
    if (!model) return;
    if (IsInWorldList(model)) model->world->RemoveComplex(model);
    MemDelete(model);
}

// The LOD bands of a model from pair level (0..2) of the configuration.
void ApplyLodPair(DETAIL* model, int level) {
    // Pair n is LodLimits[2n] and LodLimits[2n + 1], so level 1 reads entries 2 and 3. A model
    // without bands or with fewer than three levels is left as it is.
    if (!model || !model->bands || model->levelCount < 3 || level < 0 || level > 2) return;
    const float a = static_cast<float>(LodLimits[level * 2]), b = static_cast<float>(LodLimits[level * 2 + 1]);
    // Neighbouring bands share an edge, so no distance falls between them: limits of 500 and 1200
    // give 0 to 500, 500 to 1200 and 1200 to 60000.
    model->bands[0].near = 0.0f;
    model->bands[0].far = model->bands[1].near = a;
    model->bands[1].far = model->bands[2].near = b;
    model->bands[2].far = kLodFar;
}

// Creation steps 4 to 11 once the levels exist: model in the world, bands,
// position, clock, list, shadows, hidden skeleton roots. False when a shadow
// is missing (the caller deletes the entity).
bool FinishEntity(ENTITY* e, DETAIL* model, const float* position) {
    model->SetRotation(0.0f, 0.0f, 0.0f);
    ActiveWorld->AddComplex(model);
    // BuildBands has to come first: ApplyLodPair does nothing while the model has no bands.
    model->BuildBands();
    ApplyLodPair(model, GameLOD);
    e->model = model;
    model->flags |= COMPLEX_RELATIVEKEYS;
    // Only a position with all three coordinates zero counts as not given; (0, 5, 0) is used as it
    // stands.
    if (!position || (position[0] == 0.0f && position[1] == 0.0f && position[2] == 0.0f)) {
        e->position = model->position;
    } else {
        e->position = {position[0], position[1], position[2]};
        model->position = e->position;
    }
    // The starting height serves as floor height until a floor is looked up; the skeleton shadow
    // is placed from it.
    e->FloorY = e->position.y;
    e->rotation = model->angles;
    // Characters animate at 30 frames a second (0.03 s a frame).
    model->animState->rate = 0.03f;
    // The entity is on the list before its shadows exist, so a failure after this point must
    // unlink it again, as AbandonEntity does.
    LinkEntity(e);
    model->position = e->position;
    // The shadows take their position from the entity and their animation state from its model, so
    // both must be set by now.
    if (!CreateEntityShadows(e)) return false;
    for (COMPLEX* level = model->levelHead; level; level = level->nextLevel) {
        if (OBJECT* root = level->FindObject("bip01")) {
            level->Update();
            root->flags &= ~OBJECT_DRAWN;
        }
    }
    return true;
}

// Frees what a failed creation built: the entity leaves the list and the world.
ENTITY* AbandonEntity(ENTITY* e, const char* why) {
    // Usable at any stage of creation: UnlinkEntity ignores an entity not yet linked, and images
    // are given back only when at least one level was added. The name is logged before the entity
    // is freed, and the null result lets callers return this call directly.
    LogPrintf("\nERROR: no se pudo crear la entidad %s (%s)", e->name ? e->name : "", why);
    UnlinkEntity(e);
    // The images its dressed levels took are given back as a deletion would.
    if (e->kind == kEntityPlayer && e->model && e->model->levelCount > 0 && WorldGame.releaseAspectImages)
        WorldGame.releaseAspectImages(e->aspect);
    MemDelete(e);
    return nullptr;
}

}  // namespace

// ---- The record ------------------------------------------------------------------------------

BaseEntity::~BaseEntity() { BaseEntity::Destroy(); }

void BaseEntity::Destroy() {
    // The zone hook runs first, while the entity still has its model, icon and name.
    if (ZONE* zone = GetCurZone()) zone->ZoneEntityGoHook();
    // (The second run from the base's destructor finds everything released.)
    if (fadeEffect) RemoveEntityFx(static_cast<ENTITY*>(this));
    // The fade effect is gone by now; it runs on this model, so it must not outlive it.
    if (model) {
        if (!IsInWorldList(model))
            LogPrintf("%s", "\nWARNING: Modelo de la entidad no esta contenido en ningun mundo, no sera removido pero si destruido");
        else
            model->world->RemoveComplex(model);
        MemDelete(model);
        model = nullptr;
    }
    if (iconSprite) {
        // The icon lives in the room world whatever world is active (a fight's
        // arena). One that the room world no longer lists went with its
        // sprites when the world was emptied.
        if (BrenmoorWorld.Sprite3DIndex(iconSprite) >= 0) {
            BrenmoorWorld.RemoveSprite3D(iconSprite);
            // A sprite lets go of its material in the active world's library.
            WORLD* const active = ActiveWorld;
            ActiveWorld = &BrenmoorWorld;
            MemDelete(iconSprite);
            ActiveWorld = active;
        }
        iconSprite = nullptr;
    }
    StatusIcon = 0;
    StrFree(&name);
}

ENTITY::ENTITY() {
    kind = kEntityPlayer;
    // Derived from viewHalfAngle, about 0.30 for the default 72.5 degrees. Code that changes the
    // half angle must compute this again.
    viewCosine = std::cos(viewHalfAngle);
    // Gives 2000 to 2499, so the wait differs from one character to another.
    waitDuration = 2000 + plat::rand() % 500;
    path.Alloc(32);
    path.flags |= PATH_ACTIVE | PATH_NOMOVE | PATH_PLANAR | PATH_SNAP | PATH_REAIM;
    // The follower writes straight into this record's position, and userData leads its callback
    // back to the entity. Both are addresses inside or of this object, so an entity must not move
    // in memory while its path is in use.
    path.Pos = &position;
    path.userData = this;
    path.arrivalCallback = OnEntityPathPoint;
}

// Destroy is called here because a virtual call from the base's destructor no longer reaches the
// derived version. The point buffer is freed only here, so Destroy by itself leaves the path empty
// but still usable.
ENTITY::~ENTITY() {
    ENTITY::Destroy();
    path.Free();
}

void ENTITY::Destroy() {
    BaseEntity::Destroy();
    RemoveAndDelete(skeletonShadow);
    skeletonShadow = nullptr;
    RemoveAndDelete(shadow);
    shadow = nullptr;
    // Other characters may still be avoiding, waiting for or linked to this one; their pointers
    // are cleared or they would lead to freed memory. The entity skips itself because it can still
    // be on the list here.
    for (ENTITY* other = EntityList.head; other; other = other->next) {
        if (other == this || !IsCharacterKind(other->kind)) continue;
        if (other->link == this) other->link = nullptr;
        if (other->EsquivandoTo == this) other->EsquivandoTo = nullptr;
        if (other->WaitingTo == this) other->WaitingTo = nullptr;
    }
    actor = nullptr;
    path.count = 0;
    // The next point to be appended goes into the first slot again.
    path.append = path.points;
    path.target = nullptr;
}

// ---- The list --------------------------------------------------------------------------------

void LinkEntity(ENTITY* e) {
    if (!e) return;
    e->next = nullptr;
    // The conditional below picks the pointer to write: the old tail's next or, in an empty list,
    // the head. The entity must not be linked already, or its old links would be lost and it would
    // be counted twice.
    e->prev = EntityList.tail;
    (EntityList.tail ? EntityList.tail->next : EntityList.head) = e;
    EntityList.tail = e;
    ++EntityList.count;
}

// An entity without neighbours that is not the head is not on the list, so unlinking twice does
// nothing and the count stays right. The only entity of a list has no neighbours either, but it is
// the head and goes on.
void UnlinkEntity(ENTITY* e) {
    if (!e || (!e->next && !e->prev && EntityList.head != e)) return;
    (e->prev ? e->prev->next : EntityList.head) = e->next;
    (e->next ? e->next->prev : EntityList.tail) = e->prev;
    e->next = e->prev = nullptr;
    --EntityList.count;
}

// Case is ignored, unnamed entities are passed over, and of several with the same name the one
// created first is returned.
ENTITY* FindEntityByName(const char* name) {
    if (!name) return nullptr;
    for (ENTITY* e = EntityList.head; e; e = e->next)
        if (e->name && strcasecmp(e->name, name) == 0) return e;
    return nullptr;
}

ENTITY* FindEntityByKind(int kind) {
    for (ENTITY* e = EntityList.head; e; e = e->next)
        if (e->kind == kind) return e;
    return nullptr;
}

// ---- Creation --------------------------------------------------------------------------------

ENTITY* CreatePlayerEntity(const char* name, const float* position, const BYTE* aspect, int kind) {
    ActiveWorldScope scope(&BrenmoorWorld);
    if (kind != kEntityPlayer) return nullptr;
    ENTITY* e = MemNew<ENTITY>(kModule, __LINE__);
    if (!e) return nullptr;
    // The entity keeps its own copy, which is also what is later used to give the images back.
    if (aspect) std::memcpy(e->aspect, aspect, sizeof e->aspect);
    e->Status = e->OldStatus = STOP;
    e->kind = kind;
    StrFree(&e->name);
    e->name = name ? StrDup(name) : nullptr;
    // Tested only now so that the log line can carry the name; no model exists yet, so no images
    // are given back.
    if (!aspect) return AbandonEntity(e, "sin aspecto");

    DETAIL* model = MemNew<DETAIL>(kModule, __LINE__);
    if (!model) return AbandonEntity(e, "sin memoria");
    e->model = model;  // destroyed with the entity from here on
    // Levels are added in order 0, 1, 2. When one fails, those already added go with the model.
    for (int level = 0; level < 3; ++level) {
        COMPLEX* head = WorldGame.createHead ? WorldGame.createHead(e->aspect, level) : nullptr;
        if (!head) return AbandonEntity(e, "falta un nivel del modelo");
        model->AddLevel(head);
    }
    // The model needs a copy of its own, since the first level keeps and owns its name.
    StrFree(&model->name);
    model->name = model->levelHead->name ? StrDup(model->levelHead->name) : nullptr;
    // Byte 10 and whether byte 0 is nonzero choose the set. Without the hook the set stays null,
    // and IsEntityInDeathAnimation is then false for this character.
    e->animSet = WorldGame.aspectAnimSet ? WorldGame.aspectAnimSet(e->aspect[10], e->aspect[0] != 0) : nullptr;
    if (!FinishEntity(e, model, position)) return AbandonEntity(e, "falta una sombra");
    return e;
}

namespace {

// CloneEntity and CreateBotEntity: a kind-3 character whose three levels come
// from level(i); its animation set from the model set.
template <typename MakeLevel>
ENTITY* CreateKind3Entity(const char* name, const float* position, ModelAnimSet* set, MakeLevel level) {
    ENTITY* e = MemNew<ENTITY>(kModule, __LINE__);
    if (!e) return nullptr;
    e->Status = e->OldStatus = STOP;
    // This kind keeps DeleteEntity and AbandonEntity from giving back appearance images, which a
    // clone never took.
    e->kind = kEntityCloned;
    e->name = name ? StrDup(name) : nullptr;
    DETAIL* model = MemNew<DETAIL>(kModule, __LINE__);
    if (!model) return AbandonEntity(e, "sin memoria");
    e->model = model;
    model->name = name ? StrDup(name) : nullptr;
    for (int i = 0; i < 3; ++i) {
        COMPLEX* copy = level(i);
        if (!copy) return AbandonEntity(e, "falta un nivel del modelo");
        model->AddLevel(copy);
    }
    e->animSet = WorldGame.modelAnimSet ? WorldGame.modelAnimSet(set) : nullptr;
    if (!FinishEntity(e, model, position)) return AbandonEntity(e, "falta una sombra");
    return e;
}

}  // namespace

ENTITY* CloneEntity(ModelAnimSet* set, const float* position) {
    ActiveWorldScope scope(&BrenmoorWorld);
    if (!set) return nullptr;
    // Loading comes before the name, the levels and the animation set are asked for, as the set
    // may not be loaded yet.
    if (WorldGame.loadModelSet) WorldGame.loadModelSet(set);
    // A level the load left missing is not cloned (the clone of nothing fails the creation).
    return CreateKind3Entity(WorldGame.modelSetName ? WorldGame.modelSetName(set) : nullptr, position, set,
                             [set](int i) -> COMPLEX* {
                                 // Each character gets copies, so deleting it leaves the set's own
                                 // levels for the next clone.
                                 COMPLEX* level = WorldGame.modelSetLevel ? WorldGame.modelSetLevel(set, i) : nullptr;
                                 return level ? level->Clone() : nullptr;
                             });
}

// The order matters: combat lets go of the entity while it is whole, the list drops it before its
// memory goes, and the images are given back while its appearance can still be read.
void DeleteEntity(ENTITY* e) {
    if (!e) return;
    if (WorldGame.removeFromCombat) WorldGame.removeFromCombat(e);
    UnlinkEntity(e);
    if (e->kind == kEntityPlayer && WorldGame.releaseAspectImages) WorldGame.releaseAspectImages(e->aspect);
    MemDelete(e);
}

// ---- Per frame -------------------------------------------------------------------------------

void SetEntitiesLod(int level) {
    // GameLOD is not changed here, so characters created later still take their bands from
    // GameLOD.
    if (level < 0 || level >= 3) return;
    for (ENTITY* e = EntityList.head; e; e = e->next)
        if (IsCharacterKind(e->kind)) ApplyLodPair(e->model, level);
}

void UpdateEntityAnimationState(ENTITY* e) {
    if (!e) return;
    if (IsCharacterKind(e->kind)) {
        // The follower runs only while there are route points. A finished route is emptied at
        // once, so the next frame does not end it a second time.
        if (e->path.count > 0) {
            e->path.UpdateFollower();
            if (e->path.finished) {
                e->path.count = 0;
                e->path.append = e->path.points;
                e->path.finished = 0;
                // With TOPLANE set a plane change is still in progress, and StopEntity would
                // cancel it.
                if (!(e->flags & TOPLANE)) StopEntity(e);
            }
        }
        // Runs after the path step, so the animation is chosen from the status this frame ended
        // with.
        SequenceEntityAnimation(e);
    }
    // Must stay last: until here OldStatus holds the previous frame's status, which shows whether
    // Status has changed.
    e->OldStatus = e->Status;
}

// Compares pointers, so the model must be playing the very animation held in the entity's set. An
// empty slot cannot match, as a null animation has already returned.
bool IsEntityInDeathAnimation(const ENTITY* e) {
    if (!e || !e->model || !e->animSet) return false;
    const ANIMATION* playing = e->model->animState->animation;
    if (!playing) return false;
    for (int slot : {ANIM_WEAPON_DEATH, ANIM_SLASH_DEATH, ANIM_BLUNT_DEATH, ANIM_HTH_DEATH})
        if (playing == e->animSet[slot]) return true;
    return false;
}

// The fraction is dropped: 12.7 gives 12.
int GetEntityAnimFrame(const ENTITY* e) {
    if (!e || !e->model) return 0;
    return static_cast<int>(e->model->animState->current);
}

// ---- Placement ------------------------------------------------------------------------------

VECTOR GetEntityHeadPosition(const ENTITY* e) {
    if (!e || !e->model) return {0, 0, 0};
    const COMPLEX* level = e->model;
    // The bone is read from the level of the current band; without one the search falls back on
    // the DETAIL model itself.
    if (e->model->classId == kClassDetail && e->model->currentBand && e->model->currentBand->model)
        level = e->model->currentBand->model;
    VECTOR head;
    if (level->classId == kClassSkinned) {
        // A skinned level keeps its bones as vertex groups, any other level as objects, so the
        // same name is looked up in two ways.
        const VertexGroup* g = static_cast<const SKINNEDCOMPLEX*>(level)->FindVertexGroup("bip01 head");
        if (!g) return {0, 0, 0};
        head = g->currentMatrix.Translation();
    } else {
        const OBJECT* o = level->FindObject("bip01 head");
        if (!o) return {0, 0, 0};
        head = o->worldCentre;
    }
    head.y += 35.0f;
    return head;
}

// ---- Elsewhere -------------------------------------------------------------------------------

void ResyncWorldAnimationClocks() {
    if (!ActiveWorld) return;
    // One reading for all models, so their clocks start level.
    const std::uint32_t now = GetTimer();
    for (COMPLEX* c = ActiveWorld->complexHead; c; c = c->next)
        if (c->animState) c->animState->timeStamp = now;
}

float EntityFloorLift = 4.0f, EntityModelLift = 3.7f;

// ---- Shadows ---------------------------------------------------------------------------------

LightDirectionRecord LightDirection;

namespace {

// Reach to each side, so a whole cone spans 60 degrees.
constexpr float kShadowCone = 0.5235988f;  // 30 degrees

// The light (18, -29, 20) has length 39.56 and heads about 42 degrees across the floor. A quarter
// turn more gives heading 132 and opposite 312, with cones of 102 to 162 and 282 to 342 degrees.
// The shears are 18 / -29 = -0.62 and 20 / -29 = -0.69. The y of the light must not be zero, as
// both shears divide by it.
void ComputeLightDirection() {
    LightDirectionRecord& l = LightDirection;
    VECTOR v{18.0f, -29.0f, 20.0f};
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    l.light = {v.x / length, v.y / length, v.z / length};
    float h = WrapHeading(WrapHeading(std::atan2(l.light.x, l.light.z)) + kHalfTurn / 2.0f);
    if (h >= kHalfTurn) h -= kHalfTurn;
    l.heading = h;
    l.opposite = h + kHalfTurn;
    l.coneLow = WrapHeading(h - kShadowCone);
    l.coneHigh = WrapHeading(h + kShadowCone);
    l.oppositeLow = WrapHeading(l.opposite - kShadowCone);
    l.oppositeHigh = WrapHeading(l.opposite + kShadowCone);
    l.shearX = l.light.x / l.light.y;
    l.shearZ = l.light.z / l.light.y;
}

// Multiply blending, emissive white and a black colour: the vertex-group
// colours then say how much the shadow darkens the scene.
void PrepareShadowModel(COMPLEX* shadow, const VECTOR& position) {
    shadow->SetBlending(4);
    const COLOR white(1.0f, 1.0f, 1.0f, 0.0f), black(0.0f, 0.0f, 0.0f, 0.0f);
    shadow->SetEmissive(&white);
    shadow->SetColor(&black);
    shadow->ClearObjectFlags();
    shadow->position = position;
}

// Every character's shadow models bring untextured materials of their own,
// all alike: each takes the library's first material of its name instead, so
// that a room of many characters does not fill the material library.
void ShareShadowMaterials(COMPLEX* shadow) {
    MATLIB* library = shadow->world ? shadow->world->materialLibrary : nullptr;
    if (!library) return;
    for (OBJECT* o = shadow->objects; o; o = o->next)
        for (int s = 0; s < o->subObjectCount; ++s) {
            const int own = o->slots[s].materialNumber;
            if (own < 0 || own >= MATLIB::kSlots) continue;
            const MATERIAL* m = library->slots[own].Get();
            // Only unnamed or textured materials are left alone; for the rest an equal name is
            // taken to mean an equal material.
            if (!m || !m->name || m->texture.Get()) continue;
            // Only lower slots are searched, so the lowest one stays: of three alike in slots 4, 9
            // and 12, the last two give way to 4.
            for (int first = 0; first < own; ++first) {
                const MATERIAL* f = library->slots[first].Get();
                if (!f || !f->name || f->texture.Get() || !StrEqualNoCase(f->name, m->name)) continue;
                shadow->ReplaceMaterial(own, first);
                break;
            }
        }
}

}  // namespace

int CreateEntityShadows(ENTITY* e) {
    if (!e) return 0;
    auto* skeleton = MemNew<SKINNEDCOMPLEX>(kModule, __LINE__);
    if (!skeleton || !skeleton->Load("GFX\\FX\\BIPSHADOW.QLN", 0)) {
        LogPrintf("%s", "\nERROR: no se pudo cargar GFX\\FX\\BIPSHADOW.QLN");
        MemDelete(skeleton);
        return 0;
    }
    ActiveWorld->AddComplex(skeleton);
    ShareShadowMaterials(skeleton);
    PrepareShadowModel(skeleton, e->position);
    // Left inactive outside its own pass; PoseSkeletonShadow switches it on for the frame and
    // RenderEntities switches it off after drawing.
    skeleton->flags &= ~(0x20u | 0x40u | COMPLEX_ACTIVE);
    skeleton->flags |= COMPLEX_PLACEMENT;
    ComputeLightDirection();
    MatrixIdentity(skeleton->placement);
    // Clearing the y row's own height term flattens the model, and the two shears push each point
    // sideways in proportion to its height. PoseSkeletonShadow fills in the last row every frame.
    skeleton->placement.m[1][0] = -LightDirection.shearX;
    skeleton->placement.m[1][1] = 0.0f;
    skeleton->placement.m[1][2] = -LightDirection.shearZ;
    // The shadow follows the model's animation through the shared state, so it needs no animation
    // of its own.
    if (e->model) skeleton->ShareAnimState(e->model->animState, 1);
    // From here on the entity owns the skeleton, so a failure below does not free it; it goes when
    // the entity is destroyed.
    e->skeletonShadow = skeleton;

    // Always in BrenmoorWorld, while the skeleton above joins the active world.
    COMPLEX* blob = BrenmoorWorld.LoadComplex("GFX\\FX\\SHADOW.QLN", 0x5F);
    if (!blob) {
        LogPrintf("%s", "\nERROR: no se pudo cargar GFX\\FX\\SHADOW.QLN");
        return 0;
    }
    ShareShadowMaterials(blob);
    PrepareShadowModel(blob, e->position);
    // Hidden until ShowEntityShadows turns it on.
    blob->flags &= ~COMPLEX_ACTIVE;
    e->shadow = blob;
    return 1;
}

// Touches the blob shadows only; the skeleton shadows depend on EntityShadowsOn in RenderEntities.
void ShowEntityShadows(int on) {
    for (ENTITY* e = EntityList.head; e; e = e->next) {
        if (!IsCharacterKind(e->kind) || !e->shadow) continue;
        if (on) e->shadow->flags |= COMPLEX_ACTIVE;
        else e->shadow->flags &= ~COMPLEX_ACTIVE;
    }
}

namespace {

// Holds a finished death pose on its last shown frame (frame 80, or the
// animation's last frame when it is shorter).
void HoldDeathPose(AnimState& s) {
    float frame = 80.0f;
    // An animation of 50 frames holds on frame 49, one of 81 or more on frame 80, and one without
    // frames on 0.
    if (s.animation && s.animation->frameCount - 1 < 80) frame = static_cast<float>(std::max(0, s.animation->frameCount - 1));
    s.SetFrame(frame);
    s.timeStamp = 0;
}

// Poses an entity's shadow skeleton for the frame; the skeleton when it is to
// be drawn (still active until drawn), else null.
SKINNEDCOMPLEX* PoseSkeletonShadow(ENTITY* e) {
    SKINNEDCOMPLEX* sk = e->skeletonShadow;
    DETAIL* model = e->model;
    const LightDirectionRecord& l = LightDirection;
    sk->flags |= COMPLEX_ACTIVE;
    sk->position = {model->position.x, e->FloorY + EntityFloorLift, model->position.z};
    sk->orientation = model->orientation;
    // Wrapped on the model itself, since the cone tests below compare plain numbers and expect a
    // heading within one turn.
    model->angles.y = WrapHeading(model->angles.y);
    sk->angles = model->angles;
    sk->ClearObjectFlags();
    const float h = model->angles.y;
    // A heading inside a cone is replaced by the cone's low edge, for the shadow only: 130 degrees
    // is drawn as 102 while the model keeps 130. The tests work only while low is below high, so a
    // changed light must not put a cone across heading zero.
    if (h > l.coneLow && h < l.coneHigh) sk->SetRotation(0.0f, l.coneLow, 0.0f);
    else if (h > l.oppositeLow && h < l.oppositeHigh) sk->SetRotation(0.0f, l.oppositeLow, 0.0f);
    const float k = e->FloorY + EntityModelLift;
    // With this row a point at height y lands at height k, moved by (k - y) times the shear. One
    // 100 above the plane goes about 62 along x and 69 along z, and one already at height k stays
    // where it is.
    sk->placement.m[3][0] = k * l.shearX;
    sk->placement.m[3][1] = k;
    sk->placement.m[3][2] = k * l.shearZ;
    sk->animState->frameStamp = static_cast<std::int32_t>(FrameState.frameStamp);
    // The bones first, so that the colours below follow this frame's pose.
    sk->UpdateFrame();
    if (sk->visible) {
        // Nine tenths of the scaled radius, so the shadow has faded out a little before the
        // model's edge.
        const float radius = 0.9f * sk->radius * sk->scale.y;
        VECTOR centre = sk->position;
        if (const VertexGroup* root = sk->FindVertexGroup("bip01")) centre = root->currentMatrix.Translation();
        centre.y = e->FloorY + EntityFloorLift;
        for (int i = 0; i < sk->vertexGroupCount; ++i) {
            VertexGroup& g = sk->vertexGroups[i];
            const VECTOR p = g.currentMatrix.Translation();
            float d[3] = {std::fabs(p.x - centre.x), std::fabs(p.y - centre.y), std::fabs(p.z - centre.z)};
            std::sort(d, d + 3);
            // A distance without a square root: the longest side plus a quarter of the other two.
            // Sides of 30, 40 and 0 give 47.5, where the exact value is 50.
            const float length = d[2] + (d[1] + d[0]) / 4.0f;
            // A model without a radius gets 1 instead of a division by zero.
            float v = radius > 0.0f ? length / radius : 1.0f;
            v = std::clamp(v, 0.0f, 1.0f);
            // Under multiply blending 0 darkens fully and 1 leaves the scene as it is, so the
            // shadow is darkest near the root bone and fades outwards.
            g.colourA = 0.0f, g.colourR = g.colourG = g.colourB = v;
        }
        return sk;
    }
    sk->flags &= ~COMPLEX_ACTIVE;
    return nullptr;
}

}  // namespace

void SetCullModeCached(DWORD mode) {
    static const DWORD kCull[3] = {D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CW};
    // Marking the cache with a value outside 0 to 2 makes the next valid call reach the device.
    // Code that sets the cull state directly must do this, or the next request could be dropped as
    // already set.
    if (mode > 2) {
        CullModeCache = 0xFFFF;
        return;
    }
    if (CullModeCache == mode) return;
    if (D3DDevice) D3DDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, kCull[mode]);
    CullModeCache = mode;
}

void RenderEntities() {
    if (!EntityShadowsOn || !ActiveWorld) return;
    // Flattening can turn faces either way round, so both sides are drawn.
    SetCullModeCached(0);
    ActiveWorld->BeginRender();
    // The shadows are posed in turn, skinned on the drawing threads while they are drawn in turn.
    static std::vector<SKINNEDCOMPLEX*> shadows;  // kept, so a frame does not allocate
    // Must come before the list is cleared, because the previous StartSkinning was handed this
    // vector's storage.
    FinishSkinning();
    shadows.clear();
    for (ENTITY* e = EntityList.head; e; e = e->next) {
        DETAIL* model = e->model;
        if (!model || model->world != ActiveWorld) continue;
        AnimState& s = *model->animState;
        // A character playing its death animation casts no skeleton shadow; once the animation has
        // ended its pose is held.
        if (IsEntityInDeathAnimation(e)) {
            if (s.playState == 3) HoldDeathPose(s);
            continue;
        }
        // A dead mob that is not playing a death animation is reset and held in the same way, but
        // can still cast its shadow below.
        if (e->actor && WorldGame.isDeadMob && WorldGame.isDeadMob(e->actor) && s.playState == 3) {
            if (WorldGame.resetMobPose) WorldGame.resetMobPose(e->actor);
            HoldDeathPose(s);
        }
        if (!IsCharacterKind(e->kind) || !e->skeletonShadow || (e->actor && WorldGame.hidesShadow && WorldGame.hidesShadow(e->actor)) ||
            !model->visible || !(model->flags & COMPLEX_ACTIVE) || e->fadeEffect)
            continue;
        if (SKINNEDCOMPLEX* sk = PoseSkeletonShadow(e)) shadows.push_back(sk);
    }
    // Started only when the list is complete, since a later push_back could move the storage the
    // threads read.
    StartSkinning(shadows.data(), static_cast<int>(shadows.size()));
    for (SKINNEDCOMPLEX* sk : shadows) {
        sk->Render();
        sk->flags &= ~COMPLEX_ACTIVE;
    }
    ActiveWorld->EndRender();
    // Puts back the renderer's own cull mode, or marks the cache unknown when there is no
    // renderer.
    SetCullModeCached(CurrentRender ? static_cast<DWORD>(CurrentRender->cullMode) : 0xFFFF);
}

// ---- Depth test and labels -------------------------------------------------------------------

namespace {

// A world point's screen x, y and depth through the camera, unclamped; false
// when it lies behind the camera.
bool ProjectOnScreen(const CAMERA* camera, const float* point, float& x, float& y, float& depth) {
    const VECTOR v = VECTOR{point[0], point[1], point[2]} * camera->view;
    // Written as a negation so that a NaN is rejected too; it also keeps zero out of the divisions
    // below.
    if (!(v.z > 0.0f)) return false;
    x = camera->focal * v.x / v.z + camera->centreX;
    // Subtracted because screen rows grow downwards while y points up. With focal 500 and centre
    // row 240, a point 10 up at distance 100 lands on row 190.
    y = camera->centreY - camera->focal * v.y / v.z;
    // The depth after projection and division, so that it can be compared with the values of the
    // depth image.
    depth = (v.z * camera->projection.m[2][2] + camera->projection.m[3][2]) / v.z;
    return true;
}

}  // namespace

bool IsPointInFrontOfScenery(const float* point, float* out) {
    ZONE* zone = GetCurZone();
    const CAMERA* camera = ActiveWorld ? ActiveWorld->currentCamera : nullptr;
    if (!point || !camera || !zone) return false;
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    if (!ProjectOnScreen(camera, point, x, y, depth)) {
        // Behind the camera: nowhere on the screen.
        if (out) out[0] = ViewLeft, out[1] = ViewTop, out[2] = 0.0f;
        return false;
    }
    // A point off the screen is moved to the nearest pixel of the view, and out receives that
    // moved place. Callers that need to know whether the point was in view must project it
    // themselves.
    x = std::clamp(x, ViewLeft, ViewRight - 1.0f);
    y = std::clamp(y, ViewTop, ViewBottom - 1.0f);
    BLOCK* image = nullptr;
    if (zone->depthBlock && zone->currentCamera >= 0 && zone->currentCamera < zone->cameraSlots)
        image = zone->depthBlock[zone->currentCamera];
    const float scenery = camera->GetZAt(x, y, image);
    if (out) out[0] = x, out[1] = y, out[2] = depth;
    return depth <= scenery;
}

bool GetEntityLabelPlace(const ENTITY* e, const BLOCK* label, int* x, int* y) {
    if (!e || !label || !label->surface || !e->model || !e->model->visible || !(e->model->flags & COMPLEX_ACTIVE))
        return false;
    const VECTOR head = GetEntityHeadPosition(e);
    // A status icon takes 18 rows between head and label. A label 12 high then needs 30, so the
    // head must be on row 58 or lower to stay clear of the HUD bar.
    const float lift = static_cast<float>((e->StatusIcon ? 18 : 0) + label->height);
    float screen[3];
    const float p[3] = {head.x, head.y, head.z};
    // A label that would reach over the HUD bar is not drawn.
    if (!IsPointInFrontOfScenery(p, screen) || screen[1] - lift < kLabelTopRow) return false;
    // Nor the label of a head outside the view: the depth test reads the
    // image at the view's edge, and the label would stand there, by nothing.
    float headX = 0.0f, headY = 0.0f, depth = 0.0f;
    // The camera cannot be null here, as IsPointInFrontOfScenery has just returned true.
    if (!ProjectOnScreen(ActiveWorld->currentCamera, p, headX, headY, depth) || !(headX >= ViewLeft && headX < ViewRight) ||
        !(headY >= ViewTop && headY < ViewBottom))
        return false;
    // Half the width is rounded down: a label 61 wide starts 30 pixels left of the head.
    if (x) *x = static_cast<int>(screen[0] - static_cast<float>(label->width / 2));
    if (y) *y = static_cast<int>(screen[1] - lift);
    return true;
}

namespace {

// A null entity or label is turned away by GetEntityLabelPlace, so callers may pass a hook's
// result unchecked.
void DrawLabel(ENTITY* e, BLOCK* label) {
    int x = 0, y = 0;
    if (!GetEntityLabelPlace(e, label, &x, &y)) return;
    BlitClipped(label->surface, CurrentVideo->backBlock.surface, 0, 0, label->width, label->height, x, y, 1);
}

}  // namespace

void DrawActorLabels() {
    if (!WorldGame.firstActor || !WorldGame.nextActor || !WorldGame.actorEntity || !WorldGame.actorLabel) return;
    for (PlayerCom* actor = WorldGame.firstActor(); actor; actor = WorldGame.nextActor(actor)) {
        ENTITY* e = WorldGame.actorEntity(actor);
        // The entity in HoverTextEntity is left out of this pass; DrawEntityLabel can draw a
        // single label on its own.
        if (e && e != HoverTextEntity) DrawLabel(e, WorldGame.actorLabel(actor));
    }
}

void DrawEntityLabel(ENTITY* e) {
    if (e && e->actor && WorldGame.actorLabel) DrawLabel(e, WorldGame.actorLabel(e->actor));
}
