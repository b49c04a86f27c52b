#pragma once
// The world: the engine's scene container, and the per-frame values its render
// passes publish to the mesh, sprite and flare code.

#include <cstdint>

#include "Orvane/Containers.h"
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
