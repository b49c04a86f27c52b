// Image blocks on a started video system (both 16-bit displays): creation and
// copies, keyed, scaled and partial drawing, colour fill, loss and restore,
// release of frame chains, frame walks, pixel packing and texture animation.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "debug_log.h"
#include "platform/testing.h"
#include "video_session.h"

namespace {

using Rows = std::vector<std::vector<WORD>>;

// Rows of a block's drawn surface.
Rows ReadSurface(IDirectDrawSurface7* s, int w, int h) {
    // A failed lock gives an empty result, which can't equal a table of expected rows, so the
    // comparison that follows fails instead of reading through null.
    DDSURFACEDESC2 d{};
    Rows rows;
    auto* base = static_cast<BYTE*>(SFCLock(s, &d));
    if (!base) return rows;
    for (int y = 0; y < h; ++y) {
        // lPitch counts bytes and may exceed w * 2, so the row offset is added to the BYTE pointer
        // before the cast to WORD.
        const auto* row = reinterpret_cast<const WORD*>(base + y * d.lPitch);
        rows.emplace_back(row, row + w);
    }
    SFCUnlock(s);
    return rows;
}

// A block of the display format whose copy holds the given pixels (0x00RRGGBB).
BLOCK* MakeBlock(int w, int h, const std::vector<DWORD>& pixels, DWORD flags = 0) {
    // The caller owns the block. A depth of 0 asks New for the display's own depth.
    auto* b = new BLOCK();
    int depth = 0;
    EXPECT_EQ(b->New(w, h, &depth, flags), 1);
    // Reads w * h entries, so the vector must hold at least that many. Where the copy is a surface
    // of its own, the drawn surface shows these pixels only after the Restore below; where both
    // are one surface, they are already there.
    ConvertToSurface(b->copy, pixels.data(), w, h);
    b->Restore();
    return b;
}

// Runs each test twice: the parameter is true for a 5:5:5 display and false for 5:6:5. Blocks
// handed to Keep are freed in TearDown, which gtest runs before it destroys the fixture, so
// session_ is still alive when they go.
class VideoBlock : public ::testing::TestWithParam<bool> {
protected:
    VideoSession session_{false, GetParam()};
    // Expected pixels go through the packing of the display under test, so one table serves both
    // formats: red is 0x7C00 on 5:5:5 and 0xF800 on 5:6:5.
    WORD Pack(DWORD c) const { return GetParam() ? ColorTo555(c) : ColorTo565(c); }
    void TearDown() override {
        for (BLOCK* b : blocks_) FreeBlock(b);
    }
    // Takes over ownership and returns the same pointer, so a block can be made and kept in one
    // expression. A test must not free a kept block itself, or TearDown would free it a second
    // time.
    BLOCK* Keep(BLOCK* b) {
        blocks_.push_back(b);
        return b;
    }
    // A 4 x 3 destination block in video memory filled with one colour.
    BLOCK* Canvas(DWORD colour, DWORD flags = BF_VIDEOMEMORY) {
        BLOCK* b = Keep(MakeBlock(4, 3, std::vector<DWORD>(12, colour), flags));
        return b;
    }
    std::vector<BLOCK*> blocks_;
};

constexpr DWORD W = 0xFFFFFF, K = 0x000000, R = 0xFF0000, G = 0x00FF00;

// Compares the pointers to learn whether a block has a second surface. BS_COPY can't tell: it is
// set in all three cases, even where copy and surface are the same. BS_VIDEOMEMORY is likewise
// clear for the block made with BF_NOCOPY, although video memory was asked for.
TEST_P(VideoBlock, CopiesFollowWhereTheSurfaceLanded) {
    ASSERT_TRUE(session_.started());
    const struct {
        const char* name;
        DWORD flags;
        bool separateCopy, videoState;
    } cases[] = {
        {"video memory", BF_VIDEOMEMORY, true, true},
        {"system memory", BF_SYSTEMMEMORY, false, false},
        {"no copy wanted", BF_VIDEOMEMORY | BF_NOCOPY, false, false},
    };
    for (const auto& c : cases) {
        BLOCK* b = Keep(MakeBlock(2, 2, std::vector<DWORD>(4, R), c.flags));
        EXPECT_EQ(b->copy != b->surface, c.separateCopy) << c.name;
        EXPECT_EQ((b->state & BS_VIDEOMEMORY) != 0, c.videoState) << c.name;
        EXPECT_TRUE(b->state & BS_COPY) << c.name;
        EXPECT_EQ(b->bitDepth, GetParam() ? 15 : 16) << c.name;
    }
}

// Draws a 2 x 2 sprite on a white 4 x 3 canvas and compares the whole canvas, so a stray pixel
// outside the target also fails. Keyed at 1, 1, red lands on column 1 of row 1 and green on column
// 2 of row 2, while the two black pixels leave white. Scaled to 4 x 2, each source column is
// doubled, giving r r k k and k k g g.
TEST_P(VideoBlock, DrawingTable) {
    ASSERT_TRUE(session_.started());
    const WORD w = Pack(W), k = Pack(K), r = Pack(R), g = Pack(G);
    BLOCK* sprite = Keep(MakeBlock(2, 2, {R, K, K, G}));  // black is the default key
    const struct {
        const char* name;
        std::function<void(BLOCK*)> draw;
        Rows expected;
        // Left empty, it means that both roads give the same picture. Copy needs it: stretched
        // over three rows, canvas row y takes sprite row y * 2 / 3, so rows 0 and 1 show the red
        // line and row 2 the green one.
        Rows expectedByBlt = {};  // when it differs on the Blt road (system-memory destination)
    } cases[] = {
        {"keyed", [&](BLOCK* d) { sprite->Draw(1, 1, d, 1); }, {{w, w, w, w}, {w, r, w, w}, {w, w, g, w}}},
        {"unkeyed (keyed = 2)", [&](BLOCK* d) { sprite->Draw(1, 1, d, 2); }, {{w, w, w, w}, {w, r, k, w}, {w, k, g, w}}},
        {"scaled", [&](BLOCK* d) { sprite->DrawScaled(0, 0, 4, 2, d, 0); }, {{r, r, k, k}, {k, k, g, g}, {w, w, w, w}}},
        {"part", [&](BLOCK* d) { sprite->DrawPart(1, 1, 1, 1, 3, 2, 1, 1, d, 1); }, {{w, w, w, w}, {w, w, w, w}, {w, w, w, g}}},
        // Copy blits onto the whole destination: at 0, 0 by BltFast, stretched by Blt.
        {"copy", [&](BLOCK* d) { sprite->Copy(d, 1); }, {{r, w, w, w}, {w, g, w, w}, {w, w, w, w}},
         {{r, r, w, w}, {r, r, w, w}, {w, w, g, g}}},
        {"fill", [&](BLOCK* d) { SFCClearRect(d->surface, 2, 0, 2, 3, R); }, {{w, w, r, r}, {w, w, r, r}, {w, w, r, r}}},
    };
    for (DWORD flags : {BF_VIDEOMEMORY, BF_SYSTEMMEMORY}) {  // BltFast and Blt roads
        for (const auto& c : cases) {
            // A new canvas for each case and road keeps one drawing from showing through in the
            // next. They pile up in blocks_ until TearDown.
            BLOCK* canvas = Canvas(W, flags);
            c.draw(canvas);
            const Rows& expected = flags == BF_SYSTEMMEMORY && !c.expectedByBlt.empty() ? c.expectedByBlt : c.expected;
            EXPECT_EQ(ReadSurface(canvas->surface, 4, 3), expected) << c.name << " flags " << flags;
        }
    }
}

// The sprite is two wide, so at x = 3 it would cover columns 3 and 4 of a canvas that ends at
// column 3. The draw isn't clipped: column 3 stays white as well.
TEST_P(VideoBlock, DrawThatDoesNotFitIsSkippedAndLogged) {
    ASSERT_TRUE(session_.started());
    BLOCK* sprite = Keep(MakeBlock(2, 2, {R, R, R, R}));
    BLOCK* canvas = Canvas(W);
    // Emptied just before the draw, so the message found below must come from it.
    FreshDebugLog();
    sprite->Draw(3, 0, canvas, 0);  // one column past the edge: BltFast refuses
    EXPECT_EQ(ReadSurface(canvas->surface, 4, 3), Rows(3, std::vector<WORD>(4, Pack(W))));
    EXPECT_NE(ReadDebugLog().find("\nError transfering surface to other surface with BltFast"), std::string::npos);
}

// Recovery has two stages: CheckLostSurfaces brings the surfaces back, and Restore on a block then
// refills its pixels from the copy.
TEST_P(VideoBlock, LostBlocksAreRefilledFromTheirCopies) {
    ASSERT_TRUE(session_.started());
    BLOCK* kept = Keep(MakeBlock(2, 1, {R, G}, BF_VIDEOMEMORY));
    BLOCK* bare = Keep(MakeBlock(2, 1, {R, G}, BF_VIDEOMEMORY | BF_NOCOPY));
    plat::LoseSurfaces();
    // The first call reports the loss and deals with it; the second finds nothing lost and returns
    // 0.
    EXPECT_EQ(CheckLostSurfaces(), 1);  // the primary was lost too: everything is restored
    EXPECT_EQ(CheckLostSurfaces(), 0);
    // The surface can be locked again but doesn't hold its old picture yet. Drawing from it before
    // Restore would show the wrong pixels.
    EXPECT_NE(ReadSurface(kept->surface, 2, 1), (Rows{{Pack(R), Pack(G)}}));
    EXPECT_EQ(kept->Restore(), 1);
    EXPECT_EQ(ReadSurface(kept->surface, 2, 1), (Rows{{Pack(R), Pack(G)}}));
    EXPECT_EQ(bare->Restore(), 1);  // nothing to refill from
}

// An image block gets black as its source key without asking. A depth block must have none, and
// GetColorKey tells the two apart by its return value, since key still holds the 0 from the first
// call.
TEST_P(VideoBlock, ZBufferBlocksHaveNoColourKey) {
    ASSERT_TRUE(session_.started());
    BLOCK* image = Keep(MakeBlock(2, 2, {R, R, R, R}));
    DDCOLORKEY key{};
    EXPECT_EQ(image->surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
    // Z-buffer formats come from the Direct3D object.
    ASSERT_EQ(DDrawObject->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&D3DObject)), DD_OK);
    BLOCK* depth = Keep(new BLOCK());
    // Passed in as 0 and written by New: the block reports the depth of the format it picked, here
    // 16.
    int bits = 0;
    ASSERT_EQ(depth->New(4, 4, &bits, BF_ZBUFFER | BF_SYSTEMMEMORY), 1);
    EXPECT_EQ(bits, 16);
    EXPECT_TRUE(depth->state & BS_ZBUFFER);
    EXPECT_EQ(depth->surface->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
}

// Delete counts references first and releases only when the last one goes. It then works forward
// from its own block, so deleting the second of three frames takes the third with it and leaves
// the first.
TEST_P(VideoBlock, DeleteReleasesTheChainFromTheBlockOn) {
    ASSERT_TRUE(session_.started());
    BLOCK* frames[3];
    for (BLOCK*& f : frames) f = MakeBlock(1, 1, {R});
    frames[0]->AppendFrame(frames[1]);
    frames[0]->AppendFrame(frames[2]);
    // Stands for a second user of the frame: the first Delete takes the count from 2 to 1, the
    // second one releases.
    frames[1]->refs = 2;
    FreshDebugLog();
    frames[1]->Delete();  // only the count drops
    EXPECT_EQ(ReadDebugLog().find("Deleting block"), std::string::npos);
    frames[1]->Delete();  // the second and third go; the first is untouched
    EXPECT_NE(frames[0]->surface, nullptr);
    EXPECT_EQ(frames[1]->surface, nullptr);
    EXPECT_EQ(frames[2]->surface, nullptr);
    EXPECT_EQ(frames[2]->width, 0);
    // Cuts the link by hand, so that the last Delete handles the first frame alone and doesn't
    // walk on into the two already released. The count of three log lines below depends on this.
    frames[0]->next = nullptr;
    frames[0]->Delete();
    const std::string log = ReadDebugLog();
    size_t count = 0;
    // Searching again from at + 1 steps past the last hit; starting at the same place would find
    // it for ever.
    for (size_t at = log.find("\nDeleting block NO TEXTURE (size: "); at != std::string::npos;
         at = log.find("\nDeleting block NO TEXTURE (size: ", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
    // Delete empties a block but leaves the object itself, which came from new. These blocks were
    // not given to Keep, so the test has to free them.
    for (BLOCK* f : frames) delete f;
}

// The generator turns the parameter into a readable suffix, as in
// Display/VideoBlock.DrawingTable/Rgb555.
INSTANTIATE_TEST_SUITE_P(Display, VideoBlock, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Rgb555" : "Rgb565"; });

// Needs no video session: the blocks have links but no surfaces. Walks stop at both ends of the
// chain and return null there instead of wrapping round.
TEST(VideoFrames, ChainWalks) {
    BLOCK b[4];
    for (int i = 1; i < 4; ++i) b[0].AppendFrame(&b[i]);
    BLOCK outside;
    // The results are computed while the table is built, so they describe the chain of four before
    // the splice below. FrameIndex is signed, with -2 meaning two frames back; a block outside the
    // chain gives 65535, since -1 would be a real position.
    const struct {
        const char* name;
        long got, expected;
    } cases[] = {
        {"count from the middle", b[2].CountFrames(), 4},
        {"count of a single block", outside.CountFrames(), 1},
        {"next of the second", b[1].CountNext(), 2},
        {"prev of the last", b[3].CountPrev(), 3},
        {"first", b[2].FirstFrame() - b, 0},
        {"last", b[1].LastFrame() - b, 3},
        {"frame 0 is itself", b[2].GetFrame(0) - b, 2},
        {"frame -2", b[3].GetFrame(-2) - b, 1},
        {"frame -1 of the first is null", b[0].GetFrame(-1) == nullptr, 1},
        {"frame past the end is null", b[1].GetFrame(3) == nullptr, 1},
        {"index after", b[1].FrameIndex(&b[3]), 2},
        {"index before", b[2].FrameIndex(&b[0]), -2},
        {"index outside", b[2].FrameIndex(&outside), 65535},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
    BLOCK x[2];
    x[0].AppendFrame(&x[1]);
    // Puts the whole chain x between b[1] and b[2], which makes 4 + 2 = 6 frames. The far seam is
    // checked both ways, because a wrong prev link would only show on backward walks.
    b[1].InsertFrames(&x[0]);
    EXPECT_EQ(b[1].next, &x[0]);
    EXPECT_EQ(x[1].next, &b[2]);
    EXPECT_EQ(b[2].prev, &x[1]);
    EXPECT_EQ(b[0].CountFrames(), 6);
}

// Packing drops the low bits and doesn't round. For 0x808080 in 5:6:5 each channel is 128: 128 >>
// 3 = 16 for red and blue, 128 >> 2 = 32 for green, and 16 << 11 | 32 << 5 | 16 = 0x8410.
TEST(VideoPacking, ChannelsAreTruncated) {
    const struct {
        DWORD colour;
        WORD p565, p555, p444;
        BYTE p332;
    } cases[] = {
        {0xFFFFFF, 0xFFFF, 0x7FFF, 0x0FFF, 0xFF},
        {0xFF0000, 0xF800, 0x7C00, 0x0F00, 0xE0},
        {0x00FF00, 0x07E0, 0x03E0, 0x00F0, 0x1C},
        {0x0000FF, 0x001F, 0x001F, 0x000F, 0x03},
        {0x070307, 0x0000, 0x0000, 0x0000, 0x00},  // below one step of every channel
        {0x808080, 0x8410, 0x4210, 0x0888, 0x92},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorTo565(c.colour), c.p565) << std::hex << c.colour;
        EXPECT_EQ(ColorTo555(c.colour), c.p555) << std::hex << c.colour;
        EXPECT_EQ(ColorTo444(c.colour), c.p444) << std::hex << c.colour;
        EXPECT_EQ(ColorTo332(c.colour), c.p332) << std::hex << c.colour;
    }
    int r, g, b;
    // Unpacking only shifts back up: 31 << 3 = 248 and 63 << 2 = 252. White therefore doesn't
    // return as 255, and code comparing unpacked colours must allow for that.
    Unpack565(0xFFFF, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{248, 252, 248}));  // no low-bit replication
    Unpack555(0x7FFF, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{248, 248, 248}));
    // A depth of 0 is not kept as given but reads back as 1.1, while 2 comes back unchanged.
    SetDepth2D(0);
    EXPECT_FLOAT_EQ(GetDepth2D(), 1.1f);
    SetDepth2D(2);
    EXPECT_FLOAT_EQ(GetDepth2D(), 2.0f);
}

// A chain of n frames whose surfaces are told apart by their addresses.
struct Chain {
    // The surface pointers are markers, 0x1000 for frame 0, 0x1001 for frame 1 and so on, and must
    // not be called through. The vector gets its full size at once because the links hold
    // addresses of its elements, which growing would move.
    explicit Chain(int n) : blocks(static_cast<size_t>(n)) {
        for (int i = 0; i < n; ++i) {
            blocks[static_cast<size_t>(i)].surface = reinterpret_cast<IDirectDrawSurface7*>(0x1000 + i);
            if (i) blocks[0].AppendFrame(&blocks[static_cast<size_t>(i)]);
        }
    }
    int IndexOf(IDirectDrawSurface7* s) const { return static_cast<int>(reinterpret_cast<std::uintptr_t>(s) - 0x1000); }
    std::vector<BLOCK> blocks;
};

// Speed is in frames per millisecond, 0.03 by default, and the part of a frame left over is
// carried on. At 1067, 27 ms give 0.81, plus 0.2 makes 1.01: one step, 0.01 kept. At 1087 the sum
// is 0.61, so neither clock nor fraction changes. At 1107 the full 40 ms since 1067 count: 1.2 +
// 0.01 = 1.21.
TEST(VideoTexAnim, TimeCarriesFractionsOfFrames) {
    Chain chain(4);
    TEXANIM anim;
    anim.SetBlock(&chain.blocks[0]);
    const struct {
        DWORD time;
        int frame;
        float fraction;
    } steps[] = {
        {1000, 0, 0.0f},  // the first update only starts the clock
        {1040, 1, 0.2f},  // 40 ms at 0.03: 1.2 frames
        {1067, 2, 0.01f},
        {1087, 2, 0.01f},  // 0.61: nothing moves, the clock stays
        {1107, 3, 0.21f},
    };
    for (const auto& s : steps) {
        EngineTime = s.time;
        anim.Update();
        EXPECT_EQ(chain.IndexOf(anim.surface), s.frame) << s.time;
        EXPECT_EQ(anim.frameIndex, s.frame) << s.time;
        EXPECT_NEAR(anim.fraction, s.fraction, 1e-3) << s.time;
    }
}

// Ping-pong shows an end frame twice: the update that would pass it turns round instead and sets
// wrapped. Stop mode holds the last frame, so five steps from frame 2 end on 3. wrapped describes
// one update and drops back to 0 on the next that stays inside the chain.
TEST(VideoTexAnim, LoopModes) {
    const struct {
        const char* name;
        int loopMode, direction, steps;
        std::vector<int> frames;  // shown after each update of `steps` frames
        std::vector<int> wrapped;
    } cases[] = {
        {"loop", 1, 1, 1, {1, 2, 3, 0, 1}, {0, 0, 0, 1, 0}},
        {"ping-pong", 2, 1, 1, {1, 2, 3, 3, 2, 1, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0}},
        {"stop", 0, 1, 5, {3}, {1}},
        {"backward loop", 1, 2, 1, {3, 2}, {1, 0}},
    };
    for (const auto& c : cases) {
        Chain chain(4);
        TEXANIM anim;
        anim.SetBlock(&chain.blocks[0]);
        anim.loopMode = c.loopMode;
        anim.direction = c.direction;
        // Each update below advances the clock by 10 ms, so steps / 10 frames per millisecond
        // moves exactly the wanted number of frames.
        anim.speed = static_cast<float>(c.steps) / 10.0f;
        EngineTime = 100;
        // Spends the first update, which only starts the clock at 100. Without it the first row of
        // the table would show no movement.
        anim.Update();
        if (c.loopMode == 0) {  // start from frame 2, as the table of the stop case reads
            anim.SetFrame(2);
        }
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EngineTime += 10;
            anim.Update();
            EXPECT_EQ(chain.IndexOf(anim.surface), c.frames[i]) << c.name << " update " << i;
            EXPECT_EQ(anim.wrapped, c.wrapped[i]) << c.name << " update " << i;
        }
    }
}

// Neither direction 3 nor direction 4 moves a frame. With 3, Update leaves wrapped alone; with 4,
// it still takes over the time.
TEST(VideoTexAnim, StoppedAndHeldDirections) {
    Chain chain(3);
    TEXANIM anim;
    anim.SetBlock(&chain.blocks[0]);
    EngineTime = 10;
    anim.Update();
    // Set by hand, so that an Update which cleared it would be noticed.
    anim.wrapped = 1;
    anim.direction = 3;
    EngineTime = 1000;
    anim.Update();
    EXPECT_EQ(anim.wrapped, 1);  // untouched
    EXPECT_EQ(anim.frameIndex, 0);
    anim.direction = 4;
    anim.Update();
    EXPECT_EQ(anim.lastTime, 1000u);  // held: the clock follows, nothing steps
    anim.direction = 1;
    // 34 ms after the held clock of 1000 make 34 * 0.03 = 1.02, one step. Counted from the start
    // at 10, the same update would have been worth 30 steps.
    EngineTime = 1034;
    anim.Update();
    EXPECT_EQ(anim.frameIndex, 1);  // resumes without a jump
}

}  // namespace
