// Room box animations: strips of GFX\ANIM2D cut into keyed frame surfaces for
// each visit of a room, played over the background; and the per-frame pass
// that draws the boxes and finds the one under the pointer.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Orvane/AppFrame.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "client/net/GameNetwork.h"
#include "client/world/WorldHooks.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkPackets.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/Detect2D.h"
#include "client/world/zone.h"

// Gives room boxes their moving pictures and runs them each frame. Loading and restoring share
// LoadStrips, which loads each strip, has CutBoxAnimFrames copy it into one surface per frame and
// frees the strip. Releasing a cached room drops the surfaces but keeps the strip name, rectangles
// and sequence, from which RestoreRoomBoxAnims builds them again. UpdateRoomBoxes then walks the
// active boxes in layer order, advances and draws their animations and sets HoveredBox; the flag
// here keeps its failure message from being logged every frame.
BYTE BoxesFailureReported = 0;

namespace {

constexpr DWORD kStripLoadFlags = BF_SYSTEMMEMORY;
constexpr DWORD kFrameColourKey = 0xFF00FF;

// The loading screen's step and its steps (at least 1), 0 of 1 without the game.
int LoadingStepsNow(int* total) {
    int step = 0;
    *total = 1;
    if (WorldGame.loadingSteps) WorldGame.loadingSteps(&step, total);
    // Callers divide by the total, so 0 or less from the hook must not get through.
    if (*total <= 0) *total = 1;
    return step;
}

// The loading screen of the room's boxes: the current step plus extra thousandths.
void DrawBoxesLoading(int extra, int present) {
    int total = 1;
    const int step = LoadingStepsNow(&total);
    // Progress is in thousandths of the whole load. At step 2 of 5 with the second of 4 strips
    // just loaded, it is 400 + 1000 / (5 * 4) = 450.
    if (WorldGame.drawLoadingScreen) WorldGame.drawLoadingScreen(GetText(13), step * 1000 / total + extra, present);
}

// Visits in camera order, then in box order. The visitor may free the animation and clear
// box.anim, as CutBoxAnimFrames does, because the loop doesn't touch it after the visit.
template <class Visit>
void ForEachAnimBox(NetRoom* room, Visit visit) {
    if (!room || !room->cameras) return;
    for (BYTE c = 0; c < room->cameraCount; ++c) {
        CameraBoxes& camera = room->cameras[c];
        for (WORD i = 0; camera.boxes && i < camera.count; ++i)
            if (camera.boxes[i].anim) visit(camera.boxes[i]);
    }
}

int CountAnims(NetRoom* room) {
    int n = 0;
    ForEachAnimBox(room, [&n](RoomBox&) { ++n; });
    return n;
}

// Loads the strip of the box's animation (fatal when it does not load) and cuts it.
void LoadStrip(RoomBox& box) {
    BoxAnim* anim = box.anim;
    const std::string path = std::string("GFX\\ANIM2D\\") + anim->strip;
    anim->stripBlock = LoadBlock(path.c_str(), kStripLoadFlags);
    if (!anim->stripBlock || !anim->stripBlock->surface) {
        FreeBlock(anim->stripBlock);
        // Leaves no dangling pointer behind; CutBoxAnimFrames returns at once on a null strip.
        anim->stripBlock = nullptr;
        AbortGame(GetText(6), GetFormat(14, "%s"), anim->strip);
    }
    CutBoxAnimFrames(&box);
}

// Every strip of the room loaded and cut, the loading screen redrawn after each.
void LoadStrips(NetRoom* room, bool restoring) {
    int total = 1;
    LoadingStepsNow(&total);
    // Counted before the loop, because a strip that fails the frame check loses its animation and
    // would shrink the count midway. It can't be 0 where it divides, since the visitor runs just
    // for counted boxes.
    const int count = CountAnims(room);
    int k = 0;
    ForEachAnimBox(room, [&](RoomBox& box) {
        // A restored animation may still hold a strip, which is freed before the new one takes its
        // place. The name must have survived the release, since the strip is loaded by it.
        if (restoring) {
            FreeBlock(box.anim->stripBlock);
            box.anim->stripBlock = nullptr;
            if (!box.anim->strip) AbortGame(GetText(6), GetFormat(115, "%s"), "ReAllocateClientRoom");
        }
        LoadStrip(box);
        DrawBoxesLoading(k * 1000 / (total * count), 1);
        ++k;
    });
}

// A box with a polygon is tested by the polygon alone; the rectangle counts only without one.
bool Hovered(const RoomBox& box, int x, int y) {
    if (box.pointCount && box.points) {
        // 255 is the most a BYTE count can hold, so the polygon fits whatever the packet said.
        Point2D polygon[255];
        for (BYTE i = 0; i < box.pointCount; ++i) polygon[i] = {box.points[i].x, box.points[i].y};
        return PointInPolygon2D(polygon, box.pointCount, static_cast<float>(x), static_cast<float>(y));
    }
    if (!box.rectFlag) return false;
    // Widened to 64 bits so that left + width can't overflow. The right edge is exclusive: left
    // 100 and width 50 take x from 100 to 149.
    const std::int64_t left = box.rect.x, top = box.rect.y;
    return x >= left && x <= left + box.rect.width - 1 && y >= top && y <= top + box.rect.height - 1;
}

// frameCount must still be the count the array was made with, as it bounds the loop.
void FreeFrames(BoxAnim* anim) {
    if (anim->frames)
        for (BYTE f = 0; f < anim->frameCount; ++f) FreeBlock(anim->frames[f]);
    delete[] anim->frames;
    anim->frames = nullptr;
}

// Copies a rectangle of the strip into both surfaces of a frame block.
bool CopyFrame(BLOCK* strip, const BoxRect& r, BLOCK* frame) {
    // A block may have the same surface as its copy; the second target is then null and the pixels
    // are not copied twice.
    IDirectDrawSurface7* targets[2] = {frame->surface, frame->copy != frame->surface ? frame->copy : nullptr};
    for (IDirectDrawSurface7* target : targets)
        if (target && FAILED(Blit(strip->surface, target, r.x, r.y, r.width, r.height, 0, 0, 0))) return false;
    return true;
}

}  // namespace

// Tells whether the rectangles can be cut from a strip of this size. The pixel limit applies to
// the sum of the frames, so many frames of allowed size can still be refused together. No frames
// at all passes.
bool BoxAnimFramesInside(const BoxAnim* anim, int width, int height) {
    if (!anim || (anim->frameCount && !anim->rects)) return false;
    std::int64_t pixels = 0;
    for (BYTE f = 0; f < anim->frameCount; ++f) {
        const BoxRect& r = anim->rects[f];
        if (r.width <= 0 || r.height <= 0 || r.width > kMaxBoxFrameWidth || r.height > kMaxBoxFrameHeight) return false;
        // Written as a subtraction because r.x + r.width could overflow with numbers from a
        // packet. In a strip 640 wide, a frame of 100 may start at 540 at the latest.
        if (r.x < 0 || r.y < 0 || r.x > width - r.width || r.y > height - r.height) return false;
        pixels += static_cast<std::int64_t>(r.width) * r.height;
    }
    return pixels <= kMaxBoxAnimPixels;
}

// Returns true once the strip has been worked through, even if single frames could not be made.
// When the frame check fails, the whole animation is deleted and box->anim cleared, so pointers to
// it taken before the call are no longer valid.
bool CutBoxAnimFrames(RoomBox* box) {
    BoxAnim* anim = box ? box->anim : nullptr;
    if (!anim || !anim->stripBlock) return false;
    BLOCK* strip = anim->stripBlock;
    if (!BoxAnimFramesInside(anim, strip->width, strip->height)) {
        // A frame outside the strip would be cut from memory that is not the strip's.
        ClientDebugLog("#dERROR #aBoxAnim <%s> dropped: a frame lies outside its %d x %d strip or is too large",
                       anim->strip ? anim->strip : "", strip->width, strip->height);
        FreeBoxAnim(anim);
        box->anim = nullptr;
        return false;
    }
    FreeFrames(anim);
    // Zeroed, so a frame that fails below stays null and DrawBoxAnim passes over it.
    anim->frames = new BLOCK*[anim->frameCount ? anim->frameCount : 1]{};
    for (BYTE f = 0; f < anim->frameCount; ++f) {
        const BoxRect& r = anim->rects[f];
        auto* frame = new BLOCK();
        // A local copy for each frame, as New takes the depth by pointer and the strip's own must
        // not change.
        int depth = strip->bitDepth;
        if (!frame->New(r.width, r.height, &depth, BF_SYSTEMMEMORY) || !CopyFrame(strip, r, frame)) {
            ClientDebugLog("#dERROR #aBoxAnim <%s>: frame %d not made", anim->strip ? anim->strip : "", f);
            FreeBlock(frame);
            continue;
        }
        frame->SetColorKey(kFrameColourKey);
        anim->frames[f] = frame;
    }
    // Only now, since the frames were copied from its surface; they hold their own pixels from
    // here on.
    FreeBlock(strip);
    anim->stripBlock = nullptr;
    return true;
}

// Keeps what came from the packet, so the surfaces can be made again without asking the server.
void FreeBoxAnimSurfaces(BoxAnim* anim) {
    if (!anim) return;
    FreeBlock(anim->stripBlock);
    anim->stripBlock = nullptr;
    FreeFrames(anim);
}

// Frees the BoxAnim itself too; the caller must clear its pointer, as FreeBoxContents does.
void FreeBoxAnim(BoxAnim* anim) {
    if (!anim) return;
    FreeBoxAnimSurfaces(anim);
    StrFree(&anim->strip);
    delete[] anim->rects;
    delete[] anim->sequence;
    delete anim;
}

// Time moves on even when draw is 0, so an animation on another camera doesn't stand still until
// that camera is shown.
void DrawBoxAnim(RoomBox* box, BYTE draw) {
    BoxAnim* anim = box ? box->anim : nullptr;
    if (!anim || !anim->frames) return;
    if (draw && anim->sequenceLength && anim->frameCount) {
        const DWORD frame = static_cast<DWORD>(anim->frame);
        // The whole part of the position picks a sequence entry, and that entry picks the frame,
        // so a frame can be repeated or played out of order.
        const BYTE shown = frame < anim->sequenceLength ? anim->sequence[frame] : 0;
        BLOCK* image = shown < anim->frameCount ? anim->frames[shown] : nullptr;
        if (image && image->surface && BackBlock && BackBlock->surface) {
            // Every frame is drawn at the first rectangle's size (within its own surface).
            const int w = std::min(anim->rects[0].width, image->width);
            const int h = std::min(anim->rects[0].height, image->height);
            BlitClipped(image->surface, BackBlock->surface, 0, 0, w, h, anim->x, anim->y, 1);
        }
    }
    const DWORD now = GetTimer();
    // 0 marks an animation not yet run; its first call advances by nothing rather than by the
    // whole timer value.
    if (anim->lastTime == 0) anim->lastTime = now;
    // The position keeps its fraction between calls: speed 10 over 250 timer units adds 2.5
    // sequence steps.
    anim->frame += static_cast<float>(anim->speed) / 1000.0f * static_cast<float>(now - anim->lastTime);
    anim->lastTime = now;
    // The same as taking the length off while the frame is past it, without
    // a loop as long as the pause was.
    if (anim->sequenceLength && anim->frame >= static_cast<float>(anim->sequenceLength))
        anim->frame = std::fmod(anim->frame, static_cast<float>(anim->sequenceLength));
}

// Run after a room's boxes have been read. Activation comes at the end, and UpdateRoomBoxes skips
// boxes that are not active.
int LoadRoomBoxAnims(NetRoom* room) {
    int total = 1;
    LoadingStepsNow(&total);
    if (!FirstRoomFlag) {
        if (WorldGame.loadingProgressStep) WorldGame.loadingProgressStep();
        DrawBoxesLoading(0, 1);
    }
    const int count = CountAnims(room);
    LoadStrips(room, false);
    DrawBoxesLoading(1000 / total, 1);
    DrawBoxesLoading(1000 / total, 0);
    ActivateRoomBoxes(room);
    ClientDebugLog("      [%d] BoxAnims loaded!", count);
    return count;
}

void ReleaseRoomBoxAnims(NetRoom* room) {
    ClientDebugLog("   Deleting BoxAnims for cached room at 0x%08lx", LogAddress(room));
    ForEachAnimBox(room, [](RoomBox& box) { FreeBoxAnimSurfaces(box.anim); });
}

void RestoreRoomBoxAnims(NetRoom* room) {
    ClientDebugLog("   Restoring BoxAnims from cached room at 0x%08lx", LogAddress(room));
    if (WorldGame.loadingProgressStep) WorldGame.loadingProgressStep();
    LoadStrips(room, true);
}

// Called twice per frame, around whatever is drawn between the two passes. With 5 boxes and
// lateIndex 3, the early pass takes sorted entries 0 to 2 and the late pass 3 and 4.
void UpdateRoomBoxes(BYTE late) {
    NetRoom* room = ActiveNetRoom;
    if (!room || !room->cameras) return;
    const ZONE* zone = GetCurZone();
    const int current = zone ? zone->currentCamera : -1;
    for (BYTE c = 0; c < room->cameraCount; ++c) {
        CameraBoxes& camera = room->cameras[c];
        if (!camera.count) continue;
        const WORD lateIndex = std::min(camera.lateIndex, camera.count);
        const WORD from = late ? lateIndex : 0, to = late ? camera.count : lateIndex;
        for (WORD i = from; i < to; ++i) {
            RoomBox* box = camera.sorted ? camera.sorted[i] : nullptr;
            if (!box) {
                if (!BoxesFailureReported) {
                    BoxesFailureReported = 1;
                    ClientDebugLog(" #dERROR #aBoxes leeching failed!");
                    NetOpenConsole();
                }
                return;
            }
            if (!box->active) continue;
            // Boxes of the other cameras are passed with draw 0: their time runs but nothing is
            // drawn.
            if (box->anim) DrawBoxAnim(box, c == current);
            // Later boxes overwrite earlier ones, so where boxes overlap the one highest in layer
            // order wins. A box without a name can't be hovered.
            if (c == current && box->name && Hovered(*box, MouseState.X, MouseState.Y)) HoveredBox = box;
        }
    }
}
