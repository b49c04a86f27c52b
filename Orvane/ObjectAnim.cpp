// Keyframe animations and their playback.

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "Orvane/World.h"

namespace {

// Frame numbers are whole frames toward zero, kept inside the int range.
std::int32_t Truncate(float frame) {
    // The negated test also catches NaN, for which every comparison is false. Both limits lie
    // inside the int range, because converting a float outside that range is undefined behaviour.
    if (!(frame > -2.0e9f)) return frame != frame ? 0 : -2000000000;
    if (frame > 2.0e9f) return 2000000000;
    return static_cast<std::int32_t>(frame);
}

// A request with a null animation counts as not interruptible, so the loops that skip requests
// stop at it.
bool Interruptible(const AnimRequest& r) { return r.animation && r.animation->interruptible; }

// Blend length between the playing animation and the next one; a negative length
// from the game's tables counts as none.
int BlendLength(const ANIMATION* out, const ANIMATION* in) {
    // The two parts add up: 4 blend-out frames and 6 blend-in frames give 10. A null animation, or
    // one with its switch off, adds 0.
    int frames = 0;
    if (out && out->blendSwitch) frames += out->blendOutFrames;
    if (in && in->blendSwitch) frames += in->blendInFrames;
    return frames > 0 ? frames : 0;
}

}  // namespace

int ANIMATION::Create(const char* animationName, int frames, int trackTotal) {
    // The name is copied before the counts are checked, so even a refused Create can leave memory
    // for Free to release.
    if (animationName) name = StrDup(animationName);
    // Each track holds frames keys; a count from a file that cannot be sized is refused.
    if (frames < 1 || trackTotal < 0 || frames > (1 << 20) || trackTotal > (1 << 16)) return 0;
    if (trackTotal > 0) {
        tracks = static_cast<AnimTrack*>(MemAlloc(sizeof(AnimTrack) * trackTotal, "Orvane/Object", __LINE__));
        if (!tracks) return 0;
        // MemAlloc returns raw memory. Constructing all the tracks before the first key array is
        // requested leaves their pointers null, so Free meets no uninitialised pointer if a later
        // allocation fails.
        for (int t = 0; t < trackTotal; ++t) new (&tracks[t]) AnimTrack();
        trackCount = trackTotal;  // tracks exist from here on, so Free can release them
        for (int t = 0; t < trackTotal; ++t) {
            tracks[t].keys = static_cast<AnimKey*>(MemAlloc(sizeof(AnimKey) * frames, "Orvane/Object", __LINE__));
            if (!tracks[t].keys) return 0;
            for (int k = 0; k < frames; ++k) new (&tracks[t].keys[k]) AnimKey();
        }
    }
    // The frame count is set once all key arrays exist. An animation whose creation failed part
    // way therefore keeps the count of 0 it began with, and SetAnimationRange refuses to play it.
    frameCount = frames;
    frameCountF = static_cast<float>(frames);
    trackCount = trackTotal;
    return 1;
}

void ANIMATION::Free() {
    StrFree(&name);
    for (int t = 0; tracks && t < trackCount; ++t) {
        MemFree(tracks[t].keys);
        StrFree(&tracks[t].name);
        // The tracks were built with placement new, so their destructors are called by hand before
        // the block is released.
        tracks[t].~AnimTrack();
    }
    FreePointerMember(tracks);
    FreePointerMember(trackTable);
    trackTableLength = 0;
    FreeMov(this);
    frameCount = 0;
    frameCountF = 0.0f;
    trackCount = 0;
}

// Searches in track order, so the first of several matching tracks wins.
AnimTrack* FindAnimationRecord(ANIMATION* animation, const char* meshName) {
    if (!animation) return nullptr;
    for (int t = 0; t < animation->trackCount; ++t)
        if (StrEqualNoCase(animation->tracks[t].name, meshName)) return &animation->tracks[t];
    return nullptr;
}

void FreeMov(ANIMATION* animation) {
    if (animation) FreePointerMember(animation->movement);
}

// The range, queue and repeat count stay as they are. Clearing the time stamp makes the next
// UpdateAnimation measure 0 ms, so playback goes on from exactly this frame.
void AnimState::SetFrame(float frame) {
    current = frame;
    frameA = Truncate(frame);
    timeStamp = 0;
}

// Replaces the range at once without touching the queue, the target or a blend in progress.
// AdvanceToNext relies on this when it plays a request it has just popped.
void AnimState::Play(ANIMATION* a, int firstFrame, int lastFrame, int repeatCount) {
    animation = a;
    first = firstFrame;
    last = lastFrame;
    current = static_cast<float>(firstFrame);
    frameA = firstFrame;
    timeStamp = 0;
    repeat = repeatCount;
}

void AnimState::Start(ANIMATION* a, int flags) {
    queue.clear();
    target = nullptr;
    if (!a) {
        animation = nullptr;
        current = 0;
        return;
    }
    // The flags value is used as the repeat count.
    Play(a, 0, a->frameCount - 1, flags);
}

void AnimState::StartBlend(ANIMATION* a, int firstFrame, int frames) {
    if (!a || frames == 0) return;
    blendFirst = firstFrame;
    blendEnd = frameA + 1;
    blendTarget = a;
    current = static_cast<float>(frameA);
    // This must not run while a blend is active, or the slowed rate would be saved as the normal
    // one. Both callers check the blending flag first.
    savedRate = rate;
    rate = rate / static_cast<float>(frames);
    blending = 1;
}

// Ends the current range or blend and picks what follows: the same range again, a waiting request,
// or nothing.
void AnimState::AdvanceToNext() {
    ended = 1;
    // The next range goes on from the clock of this update: a range started
    // here runs from the moment the old one ended (the carry below), so no
    // time is lost at a loop or a queued start, whatever the frame rate.
    const std::uint32_t stamp = timeStamp;
    float carry = 0.0f;
    if (blending) {
        blending = 0;
        rate = savedRate;
    } else {
        // The last frame lasts a full frame period, so the range ends at last + 1. With last 9 and
        // current 10.25, the carry is 0.25.
        carry = current - static_cast<float>(last) - 1.0f;
        if (carry < 0.0f) carry = 0.0f;
    }
    // The count drops at the end of a pass. With repeat 3 it goes to 2 and 1, restarting the range
    // both times, and then to 0, which moves on to the queue.
    if (repeat != 0 && repeat != -1) --repeat;

    if ((repeat != 0 && repeat != -1) || (repeat == -1 && queue.empty())) {
        current = static_cast<float>(first);
        frameA = first;
        timeStamp = 0;
    } else if (!queue.empty()) {
        AnimRequest taken;
        // Interruptible requests are skipped as long as something waits behind them. The last one
        // in the queue is played even if it is interruptible.
        do {
            taken = queue.front();
            queue.pop_front();
        } while (Interruptible(taken) && !queue.empty());
        Play(taken.animation, taken.first, taken.last, taken.repeat);
    } else {
        Play(nullptr, 0, 0xFFFF, 0);
        current = 0.0f;
    }
    // The restart and Play have both zeroed the stamp. Putting it back keeps the clock continuous;
    // with nothing to play it stays 0.
    if (animation) timeStamp = stamp;
    target = animation;

    // The time past the end carries into the new range, wrapped into its length. A
    // range of one frame has no length to wrap into, so nothing carries.
    const float length = static_cast<float>(last - first);
    // For a range 0 to 9 the length is 9. A carry of 20 loses 9 * (3 - 1) = 18 and becomes 2, so a
    // long gap is wrapped in one step instead of many subtractions.
    if (length <= 0.0f) carry = 0.0f;
    else if (carry > length) carry -= length * (std::ceil(carry / length) - 1.0f);
    while (carry > length && length > 0.0f) carry -= length;
    current += carry;
    frameA = Truncate(current);
}

// The playing animation counts as queued too. A null argument therefore gives 1 when nothing is
// playing.
int AnimState::IsQueued(const ANIMATION* a) const {
    if (animation == a) return 1;
    for (const AnimRequest& r : queue)
        if (r.animation == a) return 1;
    return 0;
}

void SetAnimation(AnimState& state, ANIMATION* animation, int repeat) {
    if (animation) SetAnimationRange(state, animation, 0, animation->frameCount - 1, repeat);
    else SetAnimationRange(state, nullptr, 0, 0, repeat);
}

void SetAnimationRange(AnimState& state, ANIMATION* a, int first, int last, int repeat) {
    if (a) {
        // The range stays inside the animation's keys; an animation without keys
        // cannot be played at all.
        if (a->frameCount < 1) return;
        // The end is clamped first because the start is then clamped against it. With 20 frames,
        // 15 to 40 becomes 15 to 19, and 30 to 40 becomes 19 to 19.
        if (last > a->frameCount - 1) last = a->frameCount - 1;
        if (last < 0) last = 0;
        if (first > last) first = last;
        if (first < 0) first = 0;
    }
    if (!state.animation) {
        state.Play(a, first, last, repeat);
        return;
    }
    // An empty request does not stop an animation that is already playing.
    if (!a) return;
    const AnimRequest request{a, first, last, repeat};
    // During a blend a new request waits at the back, so the request being blended into keeps its
    // place ahead of it.
    if (state.blending) {
        state.queue.push_back(request);
        return;
    }
    while (!state.queue.empty() && Interruptible(state.queue.front())) state.queue.pop_front();
    if (!state.queue.empty()) {
        state.queue.push_back(request);
        return;
    }
    state.blendFrames = BlendLength(state.animation, a);
    // An animation that is not interruptible runs on. UpdateAnimation looks at the queue when the
    // range reaches its last frame and starts any blend there.
    if (!state.animation->interruptible) {
        state.queue.push_back(request);
    } else if (state.blendFrames == 0) {
        state.Play(a, first, last, repeat);
    } else {
        state.StartBlend(a, first, state.blendFrames);
        // StartBlend records just the target and its first frame. The request is queued as well so
        // that AdvanceToNext can find its range and repeat count after the blend.
        state.queue.push_back(request);
    }
}

void UpdateAnimation(AnimState& s) {
    const std::int32_t frame = static_cast<std::int32_t>(FrameState.frameStamp);
    // A second call in the same engine frame changes nothing, so the ended and reachedEnd flags
    // stay readable until the next frame.
    if (s.frameStamp == frame) return;
    s.frameStamp = frame;
    s.ended = 0;
    s.reachedEnd = 0;
    // Kept because AdvanceToNext may replace the animation further down in this step.
    s.startAnimation = s.animation;
    if (!s.animation) return;
    if (!s.blending) s.target = s.animation;

    const std::uint32_t now = GetTimer();
    if (s.timeStamp == 0) s.timeStamp = now;
    // Unsigned subtraction stays correct when the timer wraps: from 0xFFFFFFF0 to 0x10 is 32 ms,
    // or 0.96 frames at a rate of 0.03.
    const float delta = static_cast<float>(static_cast<std::uint32_t>(now - s.timeStamp)) * s.rate;

    if (s.playState == 1) {
        s.timeStamp = now;
        s.current += delta;
        s.frameA = Truncate(s.current);
        if (s.frameA >= s.last) {
            // Set as soon as the last frame is reached, whereas ended is set when AdvanceToNext
            // runs.
            s.reachedEnd = 1;
            while (s.queue.size() >= 2 && Interruptible(s.queue.front())) s.queue.pop_front();
            if (!s.blending) {
                s.blendFrames = 0;
                if (!s.queue.empty()) s.blendFrames = BlendLength(s.animation, s.queue.front().animation);
                if (s.blendFrames != 0 && !s.queue.empty() && s.queue.front().animation) {
                    // A long step may already have passed the end. Pulling back to the last frame
                    // makes the blend start from that pose and keeps the test below from advancing
                    // in this step.
                    s.frameA = s.last;
                    s.current = static_cast<float>(s.last);
                    s.StartBlend(s.queue.front().animation, s.queue.front().first, s.blendFrames);
                }
            }
        }
        if (s.frameA > s.last) s.AdvanceToNext();
        if (!s.blending) {
            s.frameB = s.frameA + 1;
            if (s.frameB > s.last) {
                // On the last frame, frame B is the first frame of the next request, so the two
                // ranges join smoothly. With nothing to play next, both frames are the last one
                // and the pose holds.
                if (s.queue.empty() || !s.queue.front().animation) {
                    s.frameB = s.last;
                } else {
                    s.target = s.queue.front().animation;
                    s.frameB = s.queue.front().first;
                }
            }
        }
        // Tested again rather than joined by an else, because AdvanceToNext above may have just
        // ended a blend.
        if (s.blending) {
            s.frameB = s.blendFirst;
            s.target = s.blendTarget;
            if (s.frameA >= s.blendEnd) s.AdvanceToNext();
        }
    } else if (s.playState == 3) {
        // While paused the stamp follows the clock, so resuming causes no jump. In the other
        // frozen states it stays put, and the time spent there is added on return to state 1.
        s.timeStamp = now;
    }
    s.fraction = s.current - static_cast<float>(s.frameA);
}

void AnimState::UpdateSimple() {
    const std::int32_t frame = static_cast<std::int32_t>(FrameState.frameStamp);
    if (frameStamp == frame) return;
    frameStamp = frame;
    ended = 0;
    reachedEnd = 0;
    if (!animation) return;
    const std::uint32_t now = GetTimer();
    if (timeStamp == 0) timeStamp = now;
    current += static_cast<float>(static_cast<std::uint32_t>(now - timeStamp)) * rate;
    if (playState == 1 || playState == 3) timeStamp = now;
    frameA = Truncate(current);
    // The end is the animation's, not the range's.
    if (current >= animation->frameCountF) AdvanceToNext();
    // Frame B stops at the end of the range, so the last frame is held instead of leading into a
    // queued animation.
    frameB = std::min(frameA + 1, last);
    fraction = current - static_cast<float>(frameA);
}

// ---- Root motion ---------------------------------------------------------------

namespace {

// The axes named by three option bits starting at first; none named means all three.
struct Axes {
    bool on[3];
    // The three bits follow one another as x, y, z. With first 0x4, option 0x8 selects y alone,
    // while none of 0x4, 0x8 and 0x10 selects all three.
    Axes(std::uint32_t options, std::uint32_t first) {
        const bool any = options & (first | first << 1 | first << 2);
        for (int i = 0; i < 3; ++i) on[i] = !any || (options & (first << i));
    }
};

// Returns a reference so that callers can write the component as well as read it.
float& Axis(VECTOR& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

}  // namespace

// Works in three stages on the same keys: fit them to the model's rest position, clear or rebase
// them, then move their motion into a table. The keys are changed in place, so a second call
// starts from the altered ones.
VECTOR* SetupMov(ANIMATION* a, std::uint32_t options, COMPLEX* model, const char* massObject) {
    if (!a) return nullptr;
    const char* animName = a->name ? a->name : "";
    AnimTrack* track = nullptr;
    if (massObject) {
        track = FindAnimationRecord(a, massObject);
        if (!track) {
            LogPrintf("\nERROR: SetupMov: Object %s not found in animation %s", massObject, animName);
            return nullptr;
        }
    } else {
        if (a->trackCount < 1 || !a->tracks) {
            LogPrintf("\nERROR: SetupMov: No Objects in animation %s", animName);
            return nullptr;
        }
        track = &a->tracks[0];
    }
    AnimKey* keys = track->keys;
    const int frames = a->frameCount;
    if (!keys || frames < 1) return nullptr;

    if (options & 0x3) {
        if (!model) {
            LogPrintf("\nERROR: SetupMov: Command Set present but don't indicated figure mode in animation %s", animName);
            return nullptr;
        }
        // Skinned models find their mass object among their vertex groups; a plain
        // model among its meshes.
        const OBJECT* mass = model->FindObject(track->name);
        if (!mass) {
            LogPrintf("\nWARNING: SetupMov: Not found mass object in FigureMode, using first object in animation %s",
                      animName);
            mass = model->objects;
        }
        if (!mass) {
            LogPrintf("\nERROR: SetupMov: No objects in figure mode in animation %s", animName);
            return nullptr;
        }
        a->restVector = mass->localMatrix.Translation();
        a->restLength = a->restVector.Length();
        // A rest vector of length zero gets length 1, so the inverse below does not divide by
        // zero.
        if (a->restLength == 0.0f) a->restLength = 1.0f;
        a->restLengthInverse = 1.0f / a->restLength;
        const Axes pin(options, 0x4);
        VECTOR d = keys[0].translation - a->restVector;
        for (int k = 0; k < frames; ++k) {
            for (int i = 0; i < 3; ++i) {
                if (!pin.on[i]) continue;
                // Bit 0x1 shifts the track and keeps its motion: with rest x 2 and first key x 5,
                // a later 9 becomes 6. With 0x2 alone, all keys get the rest value 2. If both are
                // set, 0x1 wins.
                if (options & 0x1) Axis(keys[k].translation, i) -= Axis(d, i);
                else Axis(keys[k].translation, i) = Axis(a->restVector, i);
            }
        }
    }

    const Axes clear(options, 0x80);
    if (options & 0x20) {
        for (int k = 0; k < frames; ++k)
            for (int i = 0; i < 3; ++i)
                if (clear.on[i]) Axis(keys[k].translation, i) = 0.0f;
    } else if (options & 0x40) {
        // A copy is needed, because the first pass of the loop turns key 0 itself into zero.
        VECTOR first = keys[0].translation;
        for (int k = 0; k < frames; ++k)
            for (int i = 0; i < 3; ++i)
                if (clear.on[i]) Axis(keys[k].translation, i) -= Axis(first, i);
    }

    // Null here is not a failure: the changes to the keys above stand, and an existing movement
    // table is left alone.
    if (!(options & 0xC00)) return nullptr;
    VECTOR base = (options & 0x800) ? keys[0].translation : VECTOR(0, 0, 0);
    FreeMov(a);
    // Zeroed memory gives the axes that are not moved a movement of 0.
    a->movement = static_cast<VECTOR*>(MemAllocZero(sizeof(VECTOR) * frames, "Orvane/Object", __LINE__));
    if (!a->movement) {
        LogPrintf("\nERROR: SetupMov: Error creating movement table in animation %s", animName);
        return nullptr;
    }
    const Axes move(options, 0x1000);
    for (int k = 0; k < frames; ++k) {
        for (int i = 0; i < 3; ++i) {
            if (!move.on[i]) continue;
            // Movement and remaining key still add up to the old key. With base x 2, a key x of 5
            // gives movement 3 and leaves 2 in the key.
            Axis(a->movement[k], i) = Axis(keys[k].translation, i) - Axis(base, i);
            Axis(keys[k].translation, i) = Axis(base, i);
        }
    }
    if ((options & 0x8000) && frames >= 2) {
        const Axes add(options, 0x10000);
        // The step between the last two entries is added to the whole table, so 0, 2, 4, 6 becomes
        // 2, 4, 6, 8. It is taken before the loop changes those entries.
        VECTOR step = a->movement[frames - 1] - a->movement[frames - 2];
        for (int k = 0; k < frames; ++k)
            for (int i = 0; i < 3; ++i)
                if (add.on[i]) Axis(a->movement[k], i) += Axis(step, i);
    }
    // The table stays owned by the animation, and a later call that builds a new one frees it.
    return a->movement;
}
