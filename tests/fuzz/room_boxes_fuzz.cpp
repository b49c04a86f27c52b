// The boxes record of BOXESINFO on arbitrary bytes: an accepted record has
// its pointers sorted by layer, its late index at the first layer 255, every
// box at least one action, every animation frame number below its frame count
// and the frame rectangles that pass the strip check inside the strip.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkPackets/PacketIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<BYTE> record(data, data + size);  // exactly the bytes on the heap
    CameraBoxes* cameras = nullptr;
    BYTE count = 0;
    if (ReadBoxesRecord(record.data(), record.size(), &cameras, &count) != PacketResult::Ok) {
        if (cameras) std::abort();
        return 0;
    }
    for (BYTE c = 0; c < count; ++c) {
        const CameraBoxes& cam = cameras[c];
        if (cam.lateIndex > cam.count) std::abort();
        for (WORD i = 0; i < cam.count; ++i) {
            const RoomBox* box = cam.sorted[i];
            if (i && cam.sorted[i - 1]->layer > box->layer) std::abort();
            if ((i >= cam.lateIndex) != (box->layer == kLateBoxLayer)) std::abort();
            if (!box->actionCount || !box->actions) std::abort();
            if (box->anim) {
                for (DWORD s = 0; s < box->anim->sequenceLength; ++s)
                    if (box->anim->sequence[s] >= box->anim->frameCount) std::abort();
                // Rectangles accepted for a strip of the sample lever's size lie inside it.
                if (BoxAnimFramesInside(box->anim, 128, 48))
                    for (BYTE f = 0; f < box->anim->frameCount; ++f) {
                        const BoxRect& r = box->anim->rects[f];
                        if (r.x < 0 || r.y < 0 || std::int64_t{r.x} + r.width > 128 || std::int64_t{r.y} + r.height > 48)
                            std::abort();
                    }
            }
        }
    }
    FreeCameraBoxes(cameras, count);
    return 0;
}
