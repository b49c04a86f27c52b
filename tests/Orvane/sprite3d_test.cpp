#include "Orvane/Sprite3D.h"

#include <gtest/gtest.h>

#include <string>

#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "game_folder.h"

namespace {

// A 640 x 480 view whose projection gives w = z, so a sprite at depth z shrinks as 1 / z.
struct SpriteView {
    SpriteView() {
        saved = FrameState;
        MATRIX m;
        m.m[2][3] = 1.0f;
        m.m[3][3] = 0.0f;
        FrameState.viewProj = m;
        FrameState.projection = MATRIX();
        FrameState.halfWidth = 320, FrameState.halfHeight = 240;
        FrameState.centreX = 320, FrameState.centreY = 240;
        FrameState.fogStart = 2147450880.0f;
    }
    ~SpriteView() { FrameState = saved; }
    // Runs one frame of the sprite as the sprite pass does (only while it is
    // visible); true when it reached the frame's visible list.
    static bool Frame(SPRITE3D& s) {
        if (!(s.flags & SPR_VISIBLE)) return false;
        SPRITE3D* head = nullptr;
        FrameState.visibleSpriteTail = &head;
        s.Render();
        FrameState.visibleSpriteTail = nullptr;
        return head == &s;
    }
    // "S" for each frame the sprite was shown, "H" for each it was not.
    static std::string Frames(SPRITE3D& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += Frame(s) ? 'S' : 'H';
        return out;
    }
    FRAMESTATE saved;
};

SPRITE3D& At(SPRITE3D& s, float x, float y, float z) {
    s.position = {x, y, z};
    return s;
}

TEST(Sprite3D, BlinkShowsOnPlusOneAndHidesOffPlusOne) {
    SpriteView v;
    struct Case {
        int on, off;
        const char* frames;
    } cases[] = {{2, 1, "SSSHHSSSHH"}, {0, 0, "SHSHSHSHSH"}, {1, 3, "SSHHHHSSHH"}};
    for (const Case& c : cases) {
        SPRITE3D s;
        At(s, 0, 0, 5).SetBlink(c.on, c.off);
        EXPECT_EQ(SpriteView::Frames(s, 10), c.frames) << c.on << "/" << c.off;
    }
}

TEST(Sprite3D, ScaleAnimationsStepResetAndHide) {
    SpriteView v;
    struct Case {
        float speed, limit, reset;
        bool hideAtLimit;
        std::vector<float> scales;  // scaleX after each frame
        const char* frames;
    } cases[] = {
        {0.5f, 2.0f, 1.0f, false, {1.5f, 2.0f, 1.0f, 1.5f}, "SSSS"},     // growing past the limit resets
        {-0.25f, 0.5f, 1.0f, false, {0.75f, 0.5f, 1.0f, 0.75f}, "SSSS"}, // shrinking below it resets
        {0.5f, 2.0f, 1.0f, true, {1.5f, 2.0f, 2.0f, 2.0f}, "SHHH"},      // equal to the limit: hidden for good
        {-0.5f, 0.0f, 0.0f, false, {0.5f, 0.0f, 0.0f, 0.0f}, "SHHH"},    // a zero scale is not drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.limit << " " << c.hideAtLimit);
        SPRITE3D s;
        At(s, 0, 0, 5).SetScaleAnimation(c.speed, c.speed, c.limit, c.limit, c.reset, c.reset);
        if (c.hideAtLimit) s.flags |= SPR_HIDEATLIMIT;
        std::string frames;
        for (float expected : c.scales) {
            frames += SpriteView::Frame(s) ? 'S' : 'H';
            EXPECT_FLOAT_EQ(s.scaleX, expected);
        }
        EXPECT_EQ(frames, c.frames);
    }
}

TEST(Sprite3D, OneFrameSpriteIsDrawnOnce) {
    SpriteView v;
    SPRITE3D s;
    At(s, 0, 0, 5).flags |= SPR_ONEFRAME;
    EXPECT_EQ(SpriteView::Frames(s, 3), "SHH");
}

TEST(Sprite3D, PlacementSizeAndClipping) {
    SpriteView v;
    struct Case {
        VECTOR at;
        std::uint32_t set, clear;  // flags
        float width;               // on screen; 0 when not on screen
    } cases[] = {
        {{0, 0, 5}, 0, 0, 0.2f * 256 * 320},  // world units shrink as 1 / depth
        {{0, 0, 10}, 0, 0, 0.1f * 256 * 320},
        {{0, 0, 5}, SPR_PIXELS, 0, 256},      // pixels do not
        {{0, 0, 10}, SPR_PIXELS, 0, 256},
        {{-5.1f, 0, 5}, SPR_PIXELS, 0, 256},  // straddles the left edge
        {{-10, 0, 5}, SPR_PIXELS, 0, 0},      // wholly to its left
        {{0, 0, 1}, SPR_PIXELS, 0, 0},        // nearer than the near distance
        {{0, 0, 20000}, SPR_PIXELS, 0, 0},    // beyond the far distance
        {{0, 0, 20000}, SPR_PIXELS, SPR_FARCLIP, 256},
        {{0, 0, 5}, SPR_CLAMPSIZE, 0, 1000},  // clamped to the maximum
        {{0, 0, 5000}, SPR_CLAMPSIZE, 0, 50}, // and to the minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.z << " flags " << c.set << "/" << c.clear);
        SPRITE3D s;
        At(s, c.at.x, c.at.y, c.at.z);
        if (c.set & SPR_CLAMPSIZE) s.SetScreenLimits(50, 50, 1000, 1000);
        s.flags = (s.flags | c.set) & ~c.clear;
        const bool shown = SpriteView::Frame(s);
        EXPECT_EQ(shown, c.width > 0);
        if (shown) {
            EXPECT_NEAR(s.screenWidth, c.width, 0.01f);
        }
    }
}

// Deferred sprites are recorded back to back, chained; a full buffer takes no more.
TEST(Sprite3D, DeferredSpritesGoToTheSortBuffer) {
    SpriteView v;
    DeferredRecord records[2] = {};
    FrameState.sortCursor = reinterpret_cast<std::uint8_t*>(records);
    FrameState.sortEnd = reinterpret_cast<std::uint8_t*>(records + 2);
    SPRITE3D s[3];
    for (SPRITE3D& sprite : s) {
        At(sprite, 0, 0, 5).drawNow = 0;
        EXPECT_TRUE(SpriteView::Frame(sprite));  // on screen, whether recorded or not
    }
    EXPECT_EQ(records[0].item, &s[0]);
    EXPECT_EQ(records[0].next, &records[1]);
    EXPECT_EQ(records[1].item, &s[1]);
    EXPECT_EQ(FrameState.sortCursor, reinterpret_cast<std::uint8_t*>(records + 2));
}

TEST(Sprite3D, DeletingTheLastUserTakesTheMaterialFromTheLibrary) {
    struct Case {
        bool thirdHolder;
        bool staysInLibrary;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thirdHolder);
        WORLD world;
        world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
        SmartPtr<MATERIAL> handle(MemNew<MATERIAL>("test", __LINE__));
        handle->name = StrDup("SPARK");
        const int slot = world.materialLibrary->Insert(handle);
        SmartPtr<MATERIAL> third = c.thirdHolder ? handle : SmartPtr<MATERIAL>();
        handle.Reset();
        SPRITE3D* s = world.AddSprite3DByMaterial(world.materialLibrary->slots[slot]);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(world.sprite3DCount, 1u);
        EXPECT_EQ(world.sprite3DHead, s);
        world.DeleteSprites3D();
        EXPECT_EQ(world.sprite3DHead, nullptr);
        EXPECT_EQ(world.materialLibrary->slots[slot].Get() != nullptr, c.staysInLibrary);
        third.Reset();
        world.Delete();
    }
}

// A missing texture file gives an untextured material, which leaves the
// library again with the sprite.
TEST(Sprite3D, MissingTextureLeavesTheSpriteUntextured) {
    TempGameFolder folder;
    WORLD world;
    world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
    const int before = world.materialLibrary->count;
    SPRITE3D* s = world.AddSprite3D("NOWHERE.PCX", 0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->material.Get(), nullptr);
    EXPECT_EQ(s->material->texture.Get(), nullptr);
    EXPECT_EQ(s->flags & SPR_ANIMATED, 0u);
    EXPECT_EQ(world.materialLibrary->count, before + 1);
    EXPECT_EQ(world.sprite3DHead, s);
    world.RemoveSprite3D(s);
    EXPECT_EQ(world.sprite3DCount, 0u);
    MemDelete(s);
    EXPECT_EQ(world.materialLibrary->count, before);
    world.Delete();
}

TEST(Sprite3D, FlipsSwapTheTextureCorners) {
    SPRITE3D s;
    s.FlipU();
    s.FlipV();
    EXPECT_FLOAT_EQ(s.uLeft, 0.99f);
    EXPECT_FLOAT_EQ(s.vBottom, 0.01f);
}

}  // namespace
