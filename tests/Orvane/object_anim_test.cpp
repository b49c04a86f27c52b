#include <gtest/gtest.h>

#include "Orvane/Complex.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "debug_log.h"
#include "game_folder.h"
#include "platform/clock.h"
#include "platform/testing.h"

#include <string>

namespace {

// An animation controller driven by the test clock, one engine frame per step.
class Playback : public testing::Test {
protected:
    void SetUp() override { plat::SetTestClock(5000); }
    void TearDown() override {
        for (ANIMATION* a : made_) {
            a->Free();
            delete a;
        }
        plat::UseRealClock();
    }

    ANIMATION* Make(int frames, int interruptible = 0, int blendIn = 0, int blendOut = 0) {
        auto* a = new ANIMATION;
        EXPECT_EQ(a->Create("anim", frames, 1), 1);
        a->interruptible = interruptible;
        a->blendSwitch = blendIn || blendOut;
        a->blendInFrames = blendIn;
        a->blendOutFrames = blendOut;
        made_.push_back(a);
        return a;
    }

    // One engine frame after ms milliseconds.
    void Frame(DWORD ms) {
        plat::AdvanceTestClock(ms);
        ++FrameState.frameStamp;
        UpdateAnimation(s);
    }

    // One engine frame of the earlier, simpler step after ms milliseconds.
    void SimpleFrame(DWORD ms) {
        plat::AdvanceTestClock(ms);
        ++FrameState.frameStamp;
        s.UpdateSimple();
    }

    AnimState s;
    std::vector<ANIMATION*> made_;
};

}  // namespace

TEST_F(Playback, RunsAtThirtyFramesPerSecondOncePerFrame) {
    ANIMATION* a = Make(100);
    SetAnimation(s, a, 0);
    Frame(0);  // the first update after a start only stamps the clock
    EXPECT_EQ(s.current, 0.0f);
    Frame(1000);
    EXPECT_NEAR(s.current, 30.0f, 1e-3f);
    EXPECT_EQ(s.frameA, 30);
    EXPECT_EQ(s.frameB, 31);

    plat::AdvanceTestClock(500);
    UpdateAnimation(s);  // same engine frame: nothing moves
    EXPECT_EQ(s.frameA, 30);
    Frame(0);
    EXPECT_EQ(s.frameA, 45);
}

TEST_F(Playback, EndRepeatAndQueue) {
    ANIMATION* ten = Make(10);
    SetAnimation(s, ten, 0);
    Frame(0);
    Frame(400);  // frame 12 of a 0..9 range played once: idle again
    EXPECT_EQ(s.animation, nullptr);
    EXPECT_EQ(s.last, 65535);
    EXPECT_EQ(s.ended, 1);
    Frame(100);
    EXPECT_EQ(s.ended, 0);

    // Three plays, then the queued request.
    AnimState fresh;
    s = fresh;
    ANIMATION* next = Make(50);
    SetAnimation(s, ten, 3);
    SetAnimation(s, next, 0);  // waits: the playing animation cannot be interrupted
    Frame(0);
    int restarts = 0;
    for (int i = 0; i < 40 && s.animation == ten; ++i) {
        Frame(100);  // 3 frames at a time
        restarts += s.ended;
    }
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(s.animation, next);
    EXPECT_TRUE(s.queue.empty());
}

TEST_F(Playback, LoopingGivesWay) {
    const struct {
        int interruptible;
        bool startsAtOnce;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        AnimState fresh;
        s = fresh;
        ANIMATION* loop = Make(10, c.interruptible);
        ANIMATION* other = Make(20);
        SetAnimation(s, loop, -1);
        Frame(0);
        for (int i = 0; i < 10; ++i) Frame(100);  // loops on and on
        EXPECT_EQ(s.animation, loop);
        SetAnimation(s, other, 0);
        EXPECT_EQ(s.animation == other, c.startsAtOnce);
        EXPECT_EQ(s.IsQueued(other), 1);
        for (int i = 0; i < 4 && s.animation == loop; ++i) Frame(100);
        EXPECT_EQ(s.animation, other);  // at the latest at the end of the current loop
    }
}

// Loops and queued starts go on from the time the range ended: after two seconds
// the same frame is shown at any frame rate.
TEST_F(Playback, LoopsAndQueuedStartsLoseNoTime) {
    const struct {
        DWORD ms;
        int frames;
    } rates[] = {{100, 20}, {33, 60}, {10, 200}};
    for (const auto& r : rates) {
        SCOPED_TRACE(r.ms);
        AnimState fresh;
        s = fresh;
        ANIMATION* loop = Make(10);
        SetAnimation(s, loop, -1);
        Frame(0);
        int loops = 0;
        // 30 frames a second: 66 frames in 2.2 seconds, six loops of ten and six
        // frames of the seventh.
        for (int i = 0; i < r.frames * 11 / 10; ++i) {
            Frame(r.ms == 33 && i % 3 == 2 ? 34 : r.ms);
            loops += s.ended;
        }
        EXPECT_EQ(loops, 6);
        EXPECT_NEAR(s.current, 6.0f, 1e-2f);

        // A request that waits for the loop to end starts where the loop stopped.
        ANIMATION* next = Make(100);
        SetAnimation(s, next, 0);
        for (int i = 0; i < r.frames * 11 / 10; ++i) Frame(r.ms == 33 && i % 3 == 2 ? 34 : r.ms);
        EXPECT_EQ(s.animation, next);
        EXPECT_NEAR(s.current, 62.0f, 1e-2f) << "66 frames: 4 to end the loop, 62 of the next";
    }
}

// A waiting request for an interruptible animation is dropped by a later request.
TEST_F(Playback, InterruptibleWaitingRequestIsDropped) {
    ANIMATION* busy = Make(10);
    ANIMATION* dropped = Make(10, 1);
    ANIMATION* later = Make(10);
    SetAnimation(s, busy, 0);
    SetAnimation(s, dropped, 0);
    SetAnimation(s, later, 0);
    EXPECT_EQ(s.IsQueued(dropped), 0);
    Frame(0);
    Frame(400);
    EXPECT_EQ(s.animation, later);
}

TEST_F(Playback, BlendAtTheEnd) {
    ANIMATION* from = Make(10, 0, 0, 2);
    ANIMATION* to = Make(30, 0, 3, 0);
    SetAnimation(s, from, 0);
    SetAnimationRange(s, to, 4, 20, 0);
    Frame(0);
    Frame(300);  // frame 9 reached: blend over 2 + 3 frame-times
    EXPECT_EQ(s.blending, 1);
    EXPECT_EQ(s.reachedEnd, 1);
    EXPECT_FLOAT_EQ(s.rate, 0.03f / 5);
    EXPECT_EQ(s.frameA, 9);
    EXPECT_EQ(s.target, to);
    EXPECT_EQ(s.frameB, 4);
    Frame(100);
    EXPECT_NEAR(s.fraction, 0.6f, 1e-4f);
    Frame(100);  // five frame-times in all
    Frame(0);
    EXPECT_EQ(s.blending, 0);
    EXPECT_EQ(s.animation, to);
    EXPECT_EQ(s.frameA, 4);
    EXPECT_FLOAT_EQ(s.rate, 0.03f);
}

TEST_F(Playback, BlendAtOnce) {
    ANIMATION* from = Make(100, 1, 0, 2);
    ANIMATION* to = Make(30, 0, 2, 0);
    SetAnimation(s, from, 0);
    Frame(0);
    Frame(400);  // frame 12
    SetAnimation(s, to, 0);
    EXPECT_EQ(s.blending, 1);
    EXPECT_EQ(s.blendEnd, 13);
    EXPECT_EQ(s.current, 12.0f);
    Frame(0);
    for (int i = 0; i < 5 && s.animation == from; ++i) Frame(50);
    EXPECT_EQ(s.animation, to);
    EXPECT_EQ(s.blending, 0);
}

TEST_F(Playback, PausedAndFrozen) {
    const struct {
        int state;
        int frameAfter;
    } cases[] = {{3, 3}, {0, 153 - 100 - 1}};  // frozen: 150 frames at once, carried past the end of 0..100
    for (const auto& c : cases) {
        AnimState fresh;
        s = fresh;
        SetAnimation(s, Make(101), -1);
        Frame(0);
        Frame(100);
        s.playState = c.state;
        Frame(5000);
        EXPECT_EQ(s.frameA, 3);
        s.playState = 1;
        Frame(0);
        EXPECT_EQ(s.frameA, c.frameAfter) << c.state;
    }
}

TEST_F(Playback, SetFrame) {
    SetAnimation(s, Make(40), 0);
    s.SetFrame(12.7f);
    Frame(0);
    EXPECT_EQ(s.frameA, 12);
    EXPECT_NEAR(s.fraction, 0.7f, 1e-5f);
}

// The simpler step advances once per engine frame at the rate; frame B follows
// frame A up to the last frame of the range, and only the animation's own
// frame count ends it.
TEST_F(Playback, SimpleStepAdvancesOncePerFrame) {
    s.UpdateSimple();  // nothing playing: nothing happens
    EXPECT_EQ(s.animation, nullptr);
    ANIMATION* a = Make(100);
    SetAnimationRange(s, a, 0, 40, 0);
    SimpleFrame(0);  // the first step after a start only stamps the clock
    EXPECT_EQ(s.current, 0.0f);
    const struct {
        DWORD ms;
        int frameA, frameB;
        float fraction;
    } steps[] = {
        {500, 15, 16, 0.0f},
        {10, 15, 16, 0.3f},
        {1000, 45, 40, 0.3f},  // past the range's last frame, which holds frame B
        {1000, 75, 40, 0.3f},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(c.frameA);
        SimpleFrame(c.ms);
        EXPECT_EQ(s.frameA, c.frameA);
        EXPECT_EQ(s.frameB, c.frameB);
        EXPECT_NEAR(s.fraction, c.fraction, 1e-3f);
        EXPECT_EQ(s.animation, a);
        EXPECT_EQ(s.ended, 0);
    }
    plat::AdvanceTestClock(500);
    s.UpdateSimple();  // same engine frame: nothing moves
    EXPECT_EQ(s.frameA, 75);
}

// At the animation's frame count the step hands over as the full update does:
// stop, loop, or the queued request, with the time past the end carried.
TEST_F(Playback, SimpleStepEnds) {
    const struct {
        const char* what;
        int repeat;
        bool queued;
        bool playing;  // the ten-frame animation after the end
        int frameA;
    } cases[] = {
        {"once", 0, false, false, 2},
        {"loop", -1, false, true, 2},
        {"queued", 0, true, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnimState fresh;
        s = fresh;
        ANIMATION* ten = Make(10);
        ANIMATION* next = Make(50);
        SetAnimation(s, ten, c.repeat);
        if (c.queued) SetAnimation(s, next, 0);  // waits: ten cannot be interrupted
        SimpleFrame(0);
        SimpleFrame(300);  // frame 9: not yet
        EXPECT_EQ(s.ended, 0);
        SimpleFrame(100);  // frame 12 of 10 frames
        EXPECT_EQ(s.ended, 1);
        EXPECT_EQ(s.animation, c.playing ? ten : c.queued ? next : nullptr);
        EXPECT_EQ(s.frameA, c.frameA);
        EXPECT_EQ(s.last, c.playing ? 9 : c.queued ? 49 : 65535);
        SimpleFrame(0);
        EXPECT_EQ(s.ended, 0);
    }
}

// Time runs in every play state: paused it stamps the clock as running does;
// frozen it keeps the old stamp, so each step adds all the time since then.
TEST_F(Playback, SimpleStepInEveryPlayState) {
    const struct {
        int state;
        int first, second;  // frame A after two steps of a second
    } cases[] = {{1, 33, 63}, {3, 33, 63}, {0, 33, 93}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        AnimState fresh;
        s = fresh;
        SetAnimation(s, Make(1000), 0);
        SimpleFrame(0);
        SimpleFrame(100);
        s.playState = c.state;
        SimpleFrame(1000);
        EXPECT_EQ(s.frameA, c.first);
        SimpleFrame(1000);
        EXPECT_EQ(s.frameA, c.second);
    }
}

// Ranges beyond the keys are cut to the animation; a one-frame range ends and
// starts again without hanging on the carried time.
TEST_F(Playback, RangesStayInsideTheKeys) {
    ANIMATION* a = Make(10);
    SetAnimationRange(s, a, 4, 500, 0);
    EXPECT_EQ(s.first, 4);
    EXPECT_EQ(s.last, 9);
    AnimState other;
    SetAnimationRange(other, a, 50, 60, 0);
    EXPECT_EQ(other.first, 9);
    EXPECT_EQ(other.last, 9);

    AnimState one;
    SetAnimationRange(one, a, 3, 3, -1);
    ++FrameState.frameStamp;
    UpdateAnimation(one);
    plat::AdvanceTestClock(100000);
    ++FrameState.frameStamp;
    UpdateAnimation(one);
    EXPECT_EQ(one.animation, a);
    EXPECT_EQ(one.frameA, 3);
    EXPECT_EQ(one.ended, 1);

    ANIMATION empty;  // no keys: nothing to play
    AnimState idle;
    SetAnimation(idle, &empty, 0);
    EXPECT_EQ(idle.animation, nullptr);
}

TEST(Animation, CreateFindAndFree) {
    ANIMATION a;
    ASSERT_EQ(a.Create("walk", 5, 3), 1);
    EXPECT_EQ(a.frameCountF, 5.0f);
    a.tracks[1].name = StrDup("Bip01 Pelvis");
    EXPECT_EQ(FindAnimationRecord(&a, "BIP01 pelvis"), &a.tracks[1]);
    EXPECT_EQ(FindAnimationRecord(&a, "Bip01"), nullptr);
    EXPECT_EQ(a.tracks[2].keys[4].rotation.w, 1.0f);
    a.Free();
    EXPECT_EQ(a.trackCount, 0);
    EXPECT_EQ(a.name, nullptr);

    ANIMATION bad;
    EXPECT_EQ(bad.Create(nullptr, 0, 1), 0);
    EXPECT_EQ(bad.Create(nullptr, 1 << 30, 1), 0);
    bad.Free();
}

// Root motion from the mass object's track: pinning, the movement table and the
// last step added, as the game prepares its character animations.
TEST(Animation, SetupMov) {
    TempGameFolder folder;
    FreshDebugLog();
    const struct {
        std::uint32_t options;
        VECTOR keys[3];
        bool table;
        VECTOR movement[3];
    } cases[] = {
        {0x15, {{1, 2, 1}, {2, 2, 3}, {4, 2, 7}}, false, {}},
        {0x5415, {{0, 2, 0}, {0, 2, 0}, {0, 2, 0}}, true, {{1, 0, 1}, {2, 0, 3}, {4, 0, 7}}},
        {0x5D415, {{0, 2, 0}, {0, 2, 0}, {0, 2, 0}}, true, {{3, 0, 5}, {4, 0, 7}, {6, 0, 11}}},
        {0xC15, {{1, 2, 1}, {1, 2, 1}, {1, 2, 1}}, true, {{0, 0, 0}, {1, 0, 2}, {3, 0, 6}}},  // from the first key
        {0x22, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, false, {}},  // absolute pin, then cleared
        {0x40, {{0, 0, 0}, {1, 0, 2}, {3, 0, 6}}, false, {}},
    };
    for (const auto& c : cases) {
        COMPLEX model;
        model.NewObject("Bip01")->localMatrix.SetTranslation({1, 0, 1});
        ANIMATION a;
        ASSERT_EQ(a.Create("walk", 3, 1), 1);
        a.tracks[0].name = StrDup("bip01");
        const VECTOR keys[3] = {{1, 2, 3}, {2, 2, 5}, {4, 2, 9}};
        for (int k = 0; k < 3; ++k) a.tracks[0].keys[k].translation = keys[k];
        VECTOR* table = SetupMov(&a, c.options, &model, "BIP01");
        SCOPED_TRACE(c.options);
        EXPECT_EQ(table != nullptr, c.table);
        for (int k = 0; k < 3; ++k) {
            const VECTOR& t = a.tracks[0].keys[k].translation;
            EXPECT_FLOAT_EQ(t.x, c.keys[k].x);
            EXPECT_FLOAT_EQ(t.y, c.keys[k].y);
            EXPECT_FLOAT_EQ(t.z, c.keys[k].z);
            if (!table) continue;
            EXPECT_FLOAT_EQ(table[k].x, c.movement[k].x);
            EXPECT_FLOAT_EQ(table[k].y, c.movement[k].y);
            EXPECT_FLOAT_EQ(table[k].z, c.movement[k].z);
        }
        a.Free();
    }

    ANIMATION none;
    ASSERT_EQ(none.Create("idle", 2, 0), 1);
    EXPECT_EQ(SetupMov(&none, 0x400, nullptr, nullptr), nullptr);
    EXPECT_EQ(SetupMov(&none, 0x400, nullptr, "Bip01"), nullptr);
    none.Free();
    ANIMATION one;
    ASSERT_EQ(one.Create("idle", 2, 1), 1);
    EXPECT_EQ(SetupMov(&one, 0x1, nullptr, nullptr), nullptr);  // pinning needs a model
    one.Free();
    const std::string log = ReadDebugLog();
    EXPECT_NE(log.find("\nERROR: SetupMov: No Objects in animation idle"), std::string::npos);
    EXPECT_NE(log.find("\nERROR: SetupMov: Object Bip01 not found in animation idle"), std::string::npos);
    EXPECT_NE(log.find("don't indicated figure mode in animation idle"), std::string::npos);
}
