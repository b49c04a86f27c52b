#pragma once
// Keyframe animations and the controller that plays them on a model instance.

#include <cstdint>
#include <deque>

#include "Orvane/Vector.h"

class COMPLEX;

// One key of a track: translation, then rotation.
struct AnimKey {
    VECTOR translation{0.0f, 0.0f, 0.0f};
    QUATERNION rotation;
};

// The keys of one mesh, one per frame.
struct AnimTrack {
    char* name = nullptr;           // the mesh the track animates
    AnimKey* keys = nullptr;        // frame count keys, owned
    AnimTrack* parent = nullptr;    // track of the mesh's parent
    MATRIX worldMatrix;             // the mesh's load-time world matrix
    MATRIX localMatrix;             // the mesh's local matrix
    VECTOR min{0, 0, 0}, max{0, 0, 0};  // the mesh's limits
    float length = 0.0f;            // length of the first key's translation
};

struct ANIMATION {
    char* name = nullptr;
    ANIMATION* next = nullptr;  // links of the world's animation list
    ANIMATION* prev = nullptr;
    float frameCountF = 0.0f;
    std::int32_t frameCount = 0;
    std::int32_t trackCount = 0;
    std::int32_t spare = 0;
    AnimTrack* tracks = nullptr;
    // Table from a model's mesh track index to the animation's track (built by
    // COMPLEX::MapAnimationTracks), freed with the animation.
    AnimTrack** trackTable = nullptr;
    std::int32_t trackTableLength = 0;
    std::int32_t interruptible = 0;  // gives way at once to a new request
    std::int32_t blendSwitch = 0;    // the two blend lengths apply
    std::int32_t blendInFrames = 0;
    std::int32_t blendOutFrames = 0;
    VECTOR* movement = nullptr;  // root motion per frame (SetupMov)
    VECTOR restVector{0, 0, 0};
    float restLength = 0.0f;
    float restLengthInverse = 0.0f;
    // Limits over the tracks (ComputeAnimationLimits).
    VECTOR min{0, 0, 0}, max{0, 0, 0}, size{0, 0, 0}, centre{0, 0, 0};
    float radius = 0.0f, radiusSquared = 0.0f;
    VECTOR recentre{0, 0, 0};

    // Names the animation (a copy; null allowed) and allocates track count tracks of
    // frame count keys each. 0 when a count is out of range or memory runs out (what
    // was allocated stays for Free).
    int Create(const char* name, int frameCount, int trackCount);
    // Frees the name, the tracks with their keys, the track table and the movement table.
    void Free();
};

// The track of a mesh name, or null.
AnimTrack* FindAnimationRecord(ANIMATION* animation, const char* meshName);
// Frees the movement table of SetupMov.
void FreeMov(ANIMATION* animation);

// A request waiting to play.
struct AnimRequest {
    ANIMATION* animation;
    std::int32_t first, last, repeat;
};

// Plays animations: turns the engine clock into a fractional frame, decides what
// follows the end of a range and publishes, once per engine frame, the two keyframes
// to interpolate between.
struct AnimState {
    std::deque<AnimRequest> queue;
    ANIMATION* animation = nullptr;  // playing; frame A belongs to it
    ANIMATION* target = nullptr;     // frame B belongs to it
    std::int32_t first = 0, last = 0;
    std::int32_t repeat = 0;  // 0/1 once, n times, -1 loop until another request waits
    float current = 0.0f;
    std::int32_t frameA = 0, frameB = 0;
    float rate = 0.03f;  // frames per millisecond
    float savedRate = 0.03f;
    std::uint32_t timeStamp = 0;  // 0: timing restarts at the next update
    std::int32_t playState = 1;   // 1 running, 3 paused, anything else frozen
    std::int32_t ended = 0;
    std::int32_t reachedEnd = 0;
    float fraction = 0.0f;
    ANIMATION* startAnimation = nullptr;
    std::int32_t blendFrames = 0;
    std::int32_t blending = 0;
    std::int32_t blendFirst = 0, blendEnd = 0;
    ANIMATION* blendTarget = nullptr;
    std::int32_t frameStamp = 0x7FFF7FFF;

    void SetFrame(float frame);
    void Play(ANIMATION* animation, int first, int last, int repeat);
    void StartBlend(ANIMATION* animation, int first, int frames);
    void AdvanceToNext();
    int IsQueued(const ANIMATION* animation) const;
};

// Plays the whole animation (null: an empty request).
void SetAnimation(AnimState& state, ANIMATION* animation, int repeat);
// Starts, queues or blends into a range of frames.
void SetAnimationRange(AnimState& state, ANIMATION* animation, int first, int last, int repeat);
// The per-frame step; once per engine frame.
void UpdateAnimation(AnimState& state);
