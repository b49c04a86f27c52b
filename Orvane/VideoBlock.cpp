// Image blocks: creation with a system-memory copy, release of frame chains,
// restore after a loss, colour keys, locks, 2D drawing, frame-chain walks,
// pixel packing, and texture animation over a block's frames.

#include <cstdlib>
#include <cstring>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"

// Manages image blocks, each a DirectDraw surface paired with a copy that the CPU can lock, and
// plays chains of blocks as animations. BLOCK::New decides whether the copy is a second surface in
// system memory or another reference to the first; locking, restoring, colour keys and Delete all
// follow from that choice. Blocks link through next and prev into frame chains, which must end in
// null at both ends because the walks stop there. A TEXANIM points into such a chain without
// owning it, and Update turns elapsed engine time into steps and publishes the current frame's
// surface.
float Depth2D = 1.0f / 1.1f;

// ---- Pixel packing -----------------------------------------------------------------

WORD RGBTo565(int r, int g, int b) { return static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
WORD RGBTo555(int r, int g, int b) { return static_cast<WORD>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); }
WORD RGBTo444(int r, int g, int b) { return static_cast<WORD>(((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); }
BYTE RGBTo332(int r, int g, int b) { return static_cast<BYTE>(((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6)); }
WORD ColorTo565(DWORD c) { return RGBTo565((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
WORD ColorTo555(DWORD c) { return RGBTo555((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
WORD ColorTo444(DWORD c) { return RGBTo444((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
BYTE ColorTo332(DWORD c) { return RGBTo332((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The low bits lost in packing come back as zeros, so full white unpacks to (248, 252, 248) and
// not to 255.
void Unpack565(WORD p, int* r, int* g, int* b) {
    *r = ((p & 0xF800) >> 11) * 8;
    *g = ((p & 0x7E0) >> 5) * 4;
    *b = (p & 0x1F) * 8;
}

void Unpack555(WORD p, int* r, int* g, int* b) {
    *r = ((p & 0x7C00) >> 10) * 8;
    *g = ((p & 0x3E0) >> 5) * 8;
    *b = (p & 0x1F) * 8;
}

void SplitRGB565(int r, int g, int b, int* ro, int* go, int* bo) {
    *ro = r >> 3;
    *go = g >> 2;
    *bo = b >> 3;
}

void ExpandRGB555(int r, int g, int b, int* ro, int* go, int* bo) {
    *ro = r * 8;
    *go = g * 8;
    *bo = b * 8;
}

void SetDepth2D(float distance) {
    // The reciprocal is stored, and a distance of zero is ignored so that the previous depth
    // stays.
    if (distance != 0.0f) Depth2D = 1.0f / distance;
}

float GetDepth2D() { return 1.0f / Depth2D; }

// ---- Creation and release ---------------------------------------------------------

int BLOCK::New(int w, int h, int* depth, DWORD flags) {
    // The depth is read back through the pointer after creation, so bitDepth follows whatever
    // value CreateSurface7 leaves there.
    Prepare();
    if (!CreateSurface7(&surface, w, h, depth, flags)) {
        LogPrintf("\nError, creating SFC (BLOCK::New)");
        return 0;
    }
    width = w;
    height = h;
    bitDepth = *depth;
    state = 0;
    if (flags & BF_TEXTURE) {
        state |= BS_TEXTURE;
        // A texture is its own copy. The extra reference is needed because Delete releases both
        // fields separately.
        copy = surface;
        copy->AddRef();
        state |= BS_COPY;
    } else {
        if (flags & BF_ZBUFFER) state |= BS_ZBUFFER;
        // Must be read straight after the surface is created, because LastSurfaceMemory describes
        // the latest creation. BS_VIDEOMEMORY therefore marks blocks with a separate system copy;
        // with BF_NOCOPY a video surface goes without the flag and shares itself.
        if (!(LastSurfaceMemory & 1) && !(flags & BF_NOCOPY)) {
            state |= BS_VIDEOMEMORY;
            // A local depth keeps the second creation from changing the caller's value.
            int copyDepth = *depth;
            if (!CreateSurface7(&copy, w, h, &copyDepth, (flags & ~BF_VIDEOMEMORY) | BF_SYSTEMMEMORY)) {
                LogPrintf("\nError, creating SFC-System (BLOCK::New)");
                return 0;
            }
        } else {
            copy = surface;
            copy->AddRef();
        }
        state |= BS_COPY;
    }
    if (!(flags & BF_ZBUFFER)) {
        SetColorKey(0);
        LogPrintf("\nSetted default color key to block (0, 0, 0)");
    }
    return 1;
}

// Gives the block a plain memory buffer without touching its surfaces. On failure the old buffer
// is already gone and pixels is null.
bool BLOCK::AllocPixels(int w, int h, int depth) {
    if ((state & BS_OWNPIXELS) && pixels) std::free(pixels);
    pixels = nullptr;
    if (w <= 0 || h <= 0 || depth <= 0) return false;
    // Whole bytes per pixel: 64 x 64 at 16 bits takes 64 * 64 * 2 = 8192 bytes.
    pixels = std::malloc(static_cast<size_t>(w) * h * (depth / 8));
    if (!pixels) return false;
    width = w;
    height = h;
    bitDepth = depth;
    state |= BS_OWNPIXELS;
    return true;
}

namespace {

// Releases one surface field of a block unless the video system owns it or is gone.
void ReleaseBlockSurface(IDirectDrawSurface7*& s, const char* goneText) {
    // The field ends up null whether or not the surface was released, so a second call does
    // nothing. The back and front surfaces are spared because the video system releases them.
    if (!s) return;
    if (!CurrentVideo || s == CurrentVideo->backSurface || s == CurrentVideo->frontSurface)
        LogPrintf("%s", goneText);
    else if (!CurrentVideo->initialised)
        LogPrintf("\nError, SFC -> Release () --> No podemos liberar la Surface (VideoSystem has been deleted)");
    else
        s->Release();
    s = nullptr;
}

}  // namespace

void BLOCK::Delete() {
    // Counts down the references of this block alone; at zero it also clears the frames that
    // follow it, whatever their own counts. Frames before it are not visited, and the BLOCK
    // objects themselves are not freed.
    if (--refs != 0) return;
    for (BLOCK* b = this; b;) {
        // Saved now because the links are nulled before the loop moves on.
        BLOCK* following = b->next;
        LogPrintf("\nDeleting block %s (size: %dx%d)", (b->state & BS_TEXTURE) ? "TEXTURE" : "NO TEXTURE", b->width,
                  b->height);
        // Has to come before state is cleared, as the flag tells whether the buffer belongs to the
        // block.
        if ((b->state & BS_OWNPIXELS) && b->pixels) std::free(b->pixels);
        StrFree(&b->name);
        b->width = b->height = b->bitDepth = 0;
        b->state = 0;
        b->pixels = nullptr;
        ReleaseBlockSurface(b->surface,
                            "\nError: SFC -> Release () --> No podemos liberar la Surface (VideoSystem has been deleted)");
        ReleaseBlockSurface(b->copy,
                            "\nError,, SFC -> Release () --> No podemos liberar la Surface (VideoSystem has been deleted)");
        if (b->palette) {
            b->palette->Release();
            b->palette = nullptr;
        }
        b->next = b->prev = nullptr;
        b = following;
    }
}

int BLOCK::Restore() {
    if (!surface || !copy) return 0;
    // A shared surface has no second source to copy from, so this reports success without doing
    // anything.
    if (surface == copy || (state & BS_TEXTURE)) return 1;
    LogPrintf("\nRestoring block --> (Copying system memory in video memory)");
    if (FAILED(surface->Restore()) || !SFCBltFast(copy, surface, 0, 0)) {
        LogPrintf("\nBlock don't restored");
        return 0;
    }
    LogPrintf("\nBlock restored");
    return 1;
}

void BLOCK::SetColorKey(DWORD rgb) {
    if (!copy) {
        if (surface) SFCSetColorKey(surface, rgb);
        return;
    }
    // The colour is converted to the surface's pixel format once and used as both ends of the key
    // range, so exactly one colour is transparent. Both surfaces get it, since drawing uses one
    // and locking the other.
    const DWORD value = DDColorMatch(copy, rgb);
    DDCOLORKEY key{value, value};
    copy->SetColorKey(DDCKEY_SRCBLT, &key);
    if (surface && surface != copy) surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

// ---- Pixel access --------------------------------------------------------------

void* BLOCK::Lock(DDSURFACEDESC2* desc) {
    // For a block with a separate copy, the caller writes to system memory and the drawn surface
    // does not change by itself; Restore is the method here that transfers the copy.
    state |= BS_LOCKED;
    return SFCLock((state & BS_COPY) ? copy : surface, desc);
}

void* BLOCK::GetPointer() {
    // The description is dropped, so the caller does not learn the pitch. The block stays locked
    // until Unlock.
    DDSURFACEDESC2 desc;
    return Lock(&desc);
}

void BLOCK::Unlock() {
    // Makes the same choice as Lock, so BS_COPY must not change between the two calls.
    SFCUnlock((state & BS_COPY) ? copy : surface);
    state &= ~BS_LOCKED;
}

// ---- 2D drawing -------------------------------------------------------------------

namespace {

void BltTo(BLOCK* dest, RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, int keyed, const char* failText) {
    if (!dest || !dest->surface) return;
    // Colour keying needs exactly 1; other non-zero values draw opaque.
    const DWORD flags = DDBLT_WAIT | (keyed == 1 ? DDBLT_KEYSRC : 0);
    if (FAILED(dest->surface->Blt(destRect, source, sourceRect, flags, nullptr))) LogPrintf("%s", failText);
}

void BltFastTo(BLOCK* dest, int x, int y, IDirectDrawSurface7* source, int keyed) {
    const DWORD flags = DDBLTFAST_WAIT | (keyed == 1 ? DDBLTFAST_SRCCOLORKEY : 0);
    // Negative positions are refused here, because the cast to DWORD would turn them into huge
    // offsets.
    if (!dest || !dest->surface || x < 0 || y < 0 ||
        FAILED(dest->surface->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), source, nullptr, flags)))
        LogPrintf("\nError transfering surface to other surface with BltFast");
}

}  // namespace

void BLOCK::Draw(int x, int y, BLOCK* dest, int keyed) {
    if (BlockDraw3D(this, x, y, width, height)) return;  // 3D mode: a textured quad, dest and key unused
    // BltFast copies at natural size and does no clipping, so it serves video-memory targets;
    // others go through Blt with an explicit rectangle.
    if (dest && (dest->state & BS_VIDEOMEMORY)) {
        BltFastTo(dest, x, y, surface, keyed);
        return;
    }
    RECT r{x, y, x + width, y + height};
    BltTo(dest, &r, surface, nullptr, keyed, "\nError transfering surface to Back-Buffer with Blt");
}

void BLOCK::DrawScaled(int x, int y, int w, int h, BLOCK* dest, int keyed) {
    if (BlockDraw3D(this, x, y, w, h)) return;
    RECT r{x, y, x + w, y + h};
    BltTo(dest, &r, surface, nullptr, keyed, "\nError transfering surface to Back-Buffer with Blt");
}

void BLOCK::DrawPart(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, BLOCK* dest, int keyed) {
    // Source and target sizes are independent, so Blt stretches when they differ. This path does
    // not try the 3D mode.
    RECT s{sx, sy, sx + sw, sy + sh};
    RECT d{dx, dy, dx + dw, dy + dh};
    BltTo(dest, &d, surface, &s, keyed, "\nError transfering surface to other surface with Blt");
}

void BLOCK::DrawRect(RECT* src, RECT* destRect, BLOCK* dest, int keyed) {
    BltTo(dest, destRect, surface, src, keyed, "\nError transfering surface to other surface with Blt");
}

void BLOCK::Copy(BLOCK* dest, int keyed) {
    // The two paths differ in size handling: BltFast puts the block unscaled at (0, 0), while Blt
    // with null rectangles stretches it over the whole target.
    if (dest && (dest->state & BS_VIDEOMEMORY)) {
        BltFastTo(dest, 0, 0, surface, keyed);
        return;
    }
    BltTo(dest, nullptr, surface, nullptr, keyed, "\nError transfering surface to other surface with Blt");
}

// ---- Frame chain -------------------------------------------------------------------

int BLOCK::CountNext() {
    int n = 0;
    // Ends at a null link, so a chain closed into a ring would loop forever here and in the other
    // walks.
    for (BLOCK* b = next; b; b = b->next) ++n;
    return n;
}

int BLOCK::CountPrev() {
    int n = 0;
    for (BLOCK* b = prev; b; b = b->prev) ++n;
    return n;
}

int BLOCK::CountFrames() { return 1 + CountNext() + CountPrev(); }

BLOCK* BLOCK::FirstFrame() {
    BLOCK* b = this;
    while (b->prev) b = b->prev;
    return b;
}

BLOCK* BLOCK::LastFrame() {
    BLOCK* b = this;
    while (b->next) b = b->next;
    return b;
}

BLOCK* BLOCK::GetFrame(int i) {
    BLOCK* b = this;
    // Positive steps follow next and negative ones follow prev; running off either end gives null,
    // which callers must check.
    for (; b && i > 0; --i) b = b->next;
    for (; b && i < 0; ++i) b = b->prev;
    return b;
}

int BLOCK::FrameIndex(BLOCK* block) {
    // The index is relative to this block: in a chain A-B-C, B finds C at 1 and A at -1. A block
    // outside the chain gives 65535.
    int i = 0;
    for (BLOCK* b = this; b; b = b->next, ++i)
        if (b == block) return i;
    i = -1;
    for (BLOCK* b = prev; b; b = b->prev, --i)
        if (b == block) return i;
    return 65535;
}

void BLOCK::AppendFrame(BLOCK* block) {
    if (!block) return;
    // The new block keeps its own next, so a whole chain can be appended through its first frame.
    BLOCK* last = LastFrame();
    last->next = block;
    block->prev = last;
}

void BLOCK::InsertFrames(BLOCK* chain) {
    if (!chain) return;
    BLOCK* oldNext = next;
    // The tail is found before the links change, because afterwards the walk would run on into
    // this chain. Inserting X-Y after A in A-B gives A-X-Y-B.
    BLOCK* tail = chain->LastFrame();
    next = chain;
    chain->prev = this;
    tail->next = oldNext;
    if (oldNext) oldNext->prev = tail;
}

void BLOCK::LinkFrame(BLOCK* block) {
    // Null cuts the chain after this block. The former follower is not updated.
    next = block;
    if (block) block->prev = this;
}

// ---- Texture animation ---------------------------------------------------------------

TEXANIM* TEXANIM::New(BLOCK* block) {
    // The caller owns the returned object. A null block leaves it without frames, and stepping
    // then does nothing.
    auto* anim = new TEXANIM();
    anim->SetBlock(block);
    return anim;
}

void TEXANIM::SetBlock(BLOCK* block) {
    if (!block) return;
    // Playback starts at the given block, but indices count from the head of the chain. Passing
    // the second of four frames gives startIndex 1, endIndex 3 and frameIndex 1.
    first = block->FirstFrame();
    start = block;
    end = first->LastFrame();
    frameCount = first->CountFrames();
    current = start;
    startIndex = first->FrameIndex(start);
    endIndex = frameCount - 1;
    frameIndex = startIndex;
    surface = current->surface;
    // Zero tells Update to start timing from its next call, so time spent before the change is not
    // played.
    lastTime = 0;
}

void TEXANIM::SetRange(BLOCK* block, int from, int to) {
    if (!block) return;
    first = block->FirstFrame();
    // An index beyond the chain gives a null end, and the step methods then refuse to move.
    start = first->GetFrame(from);
    end = first->GetFrame(to);
    frameCount = first->CountFrames();
    current = start;
    surface = current ? current->surface : nullptr;
    startIndex = from;
    endIndex = to;
    frameIndex = from;
    lastTime = 0;
}

void TEXANIM::SetStart(int index) {
    if (!first) return;
    // The index counts from the head of the chain. The animation jumps to the new start at once,
    // while the end stays where it was.
    startIndex = index;
    start = first->GetFrame(index);
    current = start;
    surface = current ? current->surface : nullptr;
    frameIndex = index;
    lastTime = 0;
}

void TEXANIM::SetEnd(int index) {
    if (!first) return;
    endIndex = index;
    end = first->GetFrame(index);
}

void TEXANIM::SetFrame(int i) {
    // Here the index counts from the start frame, so with startIndex 2, SetFrame(1) shows frame 3.
    // A frame that does not exist leaves the current one showing.
    BLOCK* b = start ? start->GetFrame(i) : nullptr;
    if (!b) return;
    current = b;
    frameIndex = startIndex + i;
    surface = b->surface;
}

void TEXANIM::Update() {
    // Direction 3 holds the animation without touching its clock. Direction 4 also adds no steps
    // for elapsed time but keeps moving the clock along, so the pause is not caught up later.
    if (direction == 3) return;
    const DWORD now = EngineTime;
    if (lastTime == 0 || direction == 4) lastTime = now;
    // Cleared on each update that gets this far, so the flag tells whether the latest one ran past
    // an end of the range.
    wrapped = 0;
    // The carried fraction keeps the rate exact. At speed 0.01, 250 time units and a fraction of
    // 0.3 give 2.8: two steps now and 0.8 carried over.
    const float f = static_cast<float>(now - lastTime) * speed + fraction;
    // A wild speed or a long pause must not overflow the step count or stall here.
    constexpr float kMostSteps = 1e6f;
    // The negated comparison also turns a NaN into 0 steps, which a plain f < 1.0f test would let
    // through to the cast.
    const int n = !(f >= 1.0f) ? 0 : f >= kMostSteps ? static_cast<int>(kMostSteps) : static_cast<int>(f);
    // Leaves lastTime alone, so short intervals add up until they make a whole step.
    if (n < 1) return;
    if (direction == 1) StepForward(n);
    else StepBackward(n);
    lastTime = now;
    fraction = f - static_cast<float>(n);
}

void TEXANIM::StepForward(int n) {
    // A range whose ends are missing (a chain shorter than asked) is not stepped.
    if (!current || !start || !end) return;
    // The pointer walks frame by frame and the index is corrected separately below; both must
    // arrive at the same frame.
    for (int i = 0; i < n; ++i) {
        if (current == end) {
            current = start;
            wrapped = 1;
        } else {
            current = current->next ? current->next : start;
        }
    }
    frameIndex += n;
    if (frameIndex > endIndex) {
        // Mode 0 stops on the last frame, mode 1 wraps round, and mode 2 turns back at the end,
        // dropping any surplus steps.
        if (loopMode == 0) {
            frameIndex = endIndex;
            current = end;
        } else if (loopMode == 1) {
            const int span = endIndex - startIndex + 1;  // not positive for a reversed range
            // With the range 2..5, three steps from frame 4 give index 7, and 2 + (7 - 2) % 4 is
            // 3, which matches the walk 5, 2, 3.
            frameIndex = span > 0 ? startIndex + (frameIndex - startIndex) % span : startIndex;
        } else if (loopMode == 2 && direction == 1) {
            direction = 2;
            frameIndex = endIndex;
            current = end;
        }
    }
    surface = current->surface;
}

void TEXANIM::StepBackward(int n) {
    if (!current || !start || !end) return;
    // Mirrors StepForward, with start and end exchanging roles.
    for (int i = 0; i < n; ++i) {
        if (current == start) {
            current = end;
            wrapped = 1;
        } else {
            current = current->prev ? current->prev : end;
        }
    }
    frameIndex -= n;
    if (frameIndex < startIndex) {
        if (loopMode == 0) {
            frameIndex = startIndex;
            current = start;
        } else if (loopMode == 1) {
            const int span = endIndex - startIndex + 1;
            // With the range 2..5, three steps back from frame 3 give index 0, and 5 - (5 - 0) % 4
            // is 4, which matches the walk 2, 5, 4.
            frameIndex = span > 0 ? endIndex - (endIndex - frameIndex) % span : startIndex;
        } else if (loopMode == 2 && direction == 2) {
            direction = 1;
            frameIndex = startIndex;
            current = start;
        }
    }
    surface = current->surface;
}

void TEXANIM::SetColorKey(DWORD rgb) {
    // Covers the whole chain from its head, including frames outside the playing range.
    for (BLOCK* b = first; b; b = b->next) b->SetColorKey(rgb);
}

void TEXANIM::Clear() {
    // Drops the pointers without releasing the blocks, which the animation does not own. With
    // first null, SetStart and SetEnd do nothing until a new block is set.
    first = current = start = end = nullptr;
    frameCount = 0;
    surface = nullptr;
}
