// Level-of-detail objects.

#include "engine3D/Detail.h"

#include <cstring>

#include "Orvane/Camera.h"
#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/Video.h"

DETAIL::DETAIL() {
    classId = kClassDetail;
    notInDrawList = 1;
}

DETAIL::~DETAIL() { DETAIL::Delete(); }

// Takes ownership: Delete destroys the model with MemDelete. The order of the calls is the order
// of the bands, nearest first, and a level added after BuildBands has no band until that is called
// again.
void DETAIL::AddLevel(COMPLEX* model) {
    if (!model) return;
    model->ShareAnimState(animState, 1);
    model->world = world;
    if (!levelHead) {
        levelHead = model;
    } else {
        levelTail->nextLevel = model;
        model->prevLevel = levelTail;
    }
    levelTail = model;
    ++levelCount;
}

void DETAIL::BuildBands() {
    MemFree(bands);
    bands = nullptr;
    bandCount_ = 0;
    currentBand = nullptr;
    if (levelCount <= 0) return;
    bands = static_cast<DetailBand*>(MemAlloc(sizeof(DetailBand) * static_cast<std::size_t>(levelCount), __FILE__, __LINE__));
    if (!bands) return;
    bandCount_ = levelCount;
    // The depth range is split evenly. With ViewNear 10, ViewFar 1010 and 4 levels the step is 250
    // and the bands are 0-250, 250-500, 500-750 and 750-1000, counted from the near distance.
    const float step = (ViewFar - ViewNear) / static_cast<float>(levelCount);
    float start = 0.0f;
    COMPLEX* level = levelHead;
    for (int i = 0; i < levelCount; ++i) {
        bands[i].model = level;
        bands[i].index = i;
        bands[i].near = start;
        start += step;
        bands[i].far = start;
        if (level) level = level->nextLevel;
    }
    currentBand = &bands[0];
    // Fills the object's own bounds and lists from the first level, without waiting for an
    // UpdateFrame.
    SyncLevel();
}

int DETAIL::PickLevel() {
    const CAMERA* camera = ActiveWorld ? ActiveWorld->currentCamera : nullptr;
    if (!camera) return -1;
    const float* far = camera->pyramid.plane[4];
    // The plane expression is 0 on the far plane, so distance there is the full range. With a
    // range of 1000 and a value of -600, distance is 400, which falls in the second of four bands.
    distance = far[0] * position.x + far[1] * position.y + far[2] * position.z + far[3] + (ViewFar - ViewNear);
    for (int i = 0; i < bandCount_; ++i) {
        if (bands[i].near <= distance && distance < bands[i].far) {
            SetCurrentBand(&bands[i]);
            return i;
        }
    }
    // Outside every band currentBand is left as it was, so the last level chosen stays in use.
    return -1;
}

// Placement goes down to the level; its lists, matrix and bounds come back up, so the DETAIL
// mirrors the level it stands for. The lists are borrowed pointers that go when the level is
// destroyed.
void DETAIL::PassToLevel(COMPLEX* L, bool update) {
    L->position = position;
    L->angles = angles;
    L->scale = scale;
    L->scaled = scaled;
    L->orientation = orientation;
    L->depthWriteAlphaLimit = depthWriteAlphaLimit;
    L->world = world;
    if (update) L->flags = flags;

    objectCount = L->objectCount;
    lightCount = L->lightCount;
    dummyCount = L->dummyCount;
    objects = L->objects, lastObject = L->lastObject;
    dummies = L->dummies, lastDummy = L->lastDummy;
    lights = L->lights, lastLight = L->lastLight;

    if (update) {
        // Must run before the copies below, which would otherwise take the matrix and bounds of an
        // earlier update.
        L->UpdateFrame();
        visible = L->visible;
        if (visible) AppendToDrawList(L);
    } else {
        visible = L->visible;
    }

    matrix = L->matrix;
    frameStamp = L->frameStamp;
    min = L->min, max = L->max, size = L->size;
    worldCentre = L->worldCentre, centre = L->centre, offset = L->offset;
    radius = L->radius, radiusSquared = L->radiusSquared;
    std::memcpy(worldBox, L->worldBox, sizeof worldBox);
    std::memcpy(localBox, L->localBox, sizeof localBox);
    rootVector = L->rootVector;
    rootLength = L->rootLength;
    rootLengthInverse = L->rootLengthInverse;
}

void DETAIL::SyncLevel() {
    if (currentBand && currentBand->model) PassToLevel(currentBand->model, false);
}

void DETAIL::UpdateFrame() {
    if (!(detailFlags & DETAIL_FIXEDLEVEL)) PickLevel();
    if (currentBand && currentBand->model) PassToLevel(currentBand->model, true);
}

void DETAIL::UpdateAndRender() {
    // Cleared before the active test, so an inactive object loses the flag too.
    flags &= ~COMPLEX_WORLDBOX;
    if (!(flags & COMPLEX_ACTIVE)) return;
    if (preUpdate) preUpdate();
    UpdateFrame();
    if (visible && currentBand && currentBand->model) currentBand->model->Render();
}

void DETAIL::ResetVertexStamps() {
    for (COMPLEX* l = levelHead; l; l = l->nextLevel) l->ResetVertexStamps();
}

void DETAIL::VisitObjects() {
    for (COMPLEX* l = levelHead; l; l = l->nextLevel) l->VisitObjects();
}

void DETAIL::Delete() {
    // Every level on the list is destroyed once, whether or not a band names it
    // (levels added after the bands were built have none).
    for (int i = 0; i < bandCount_; ++i)
        if (!bands[i].model) LogPrintf("\nReferencia a LOD NULL");
    for (COMPLEX* l = levelHead; l;) {
        COMPLEX* following = l->nextLevel;
        MemDelete(l);
        l = following;
    }
    levelHead = levelTail = nullptr;
    MemFree(bands);
    bands = nullptr;
    bandCount_ = 0;
    currentBand = nullptr;
    levelCount = 0;
    // The lists are the current level's, destroyed with it.
    objectCount = lightCount = dummyCount = 0;
    objects = lastObject = nullptr;
    dummies = lastDummy = nullptr;
    lights = lastLight = nullptr;
    // Runs last, when the borrowed list pointers are already null, so the base class cannot reach
    // lists destroyed with their level.
    COMPLEX::Delete();
}
