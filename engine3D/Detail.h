#pragma once
// The level-of-detail object: a complex standing for several versions (levels)
// of one model, showing one of them by the model's distance from the camera.

#include <cstdint>

#include "Orvane/Complex.h"
#include "Orvane/World.h"

// One distance band per level.
struct DetailBand {
    COMPLEX* model;
    std::int32_t index;
    float near;  // included
    float far;   // excluded
};

// detailFlags: the owner picks the level itself.
constexpr std::uint32_t DETAIL_FIXEDLEVEL = 0x1;

class DETAIL : public COMPLEX {
public:
    COMPLEX* levelHead = nullptr;  // nearest level
    COMPLEX* levelTail = nullptr;
    DetailBand* bands = nullptr;
    std::int32_t levelCount = 0;
    DetailBand* currentBand = nullptr;
    std::uint32_t detailFlags = 0;
    float distance = 0.0f;  // measured by the last PickLevel

    DETAIL();
    ~DETAIL() override;

    // Appends a model (which the DETAIL then owns) as the next level; null is ignored.
    void AddLevel(COMPLEX* model);
    // Builds one band per level over the view distances and selects the first.
    void BuildBands();
    // Selects the band holding the distance from the far plane of the active
    // world's camera; its index, or -1 when no band holds it (the band stays).
    int PickLevel();
    void SetCurrentBand(DetailBand* band) { currentBand = band; }
    // Hands the placement to the current level and takes its bounds back,
    // without updating it.
    void SyncLevel();

    void UpdateFrame() override;
    void UpdateAndRender() override;
    void ResetVertexStamps() override;
    void VisitObjects() override;
    void Delete() override;

private:
    // Copies the placement to L and L's lists back; with update, updates L too.
    void PassToLevel(COMPLEX* level, bool update);
    int bandCount_ = 0;  // bands in the table (levels added later have none)
};

// Appends a complex to the frame's draw list (nothing outside a frame).
inline void AppendToDrawList(COMPLEX* complex) {
    if (!FrameState.drawListTail) return;
    *FrameState.drawListTail = complex;
    FrameState.drawListLast = complex;
    FrameState.drawListTail = &complex->nextDraw;
    ++FrameState.drawListCount;
}
