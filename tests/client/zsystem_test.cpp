// The z-buffer system on the software device: the start-up test of the eight
// ways keeps the first that reproduces the test image exactly, and the way it
// keeps then carries every depth value of a room's depth image into the
// device's Z-buffer.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "block_pixels.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/toolkit/LoadJPG.h"
#include "client/world/zone.h"
#include "client/world/zsystem.h"
#include "debug_log.h"
#include "platform/testing.h"
#include "room_fixture.h"
#include "tools/roombaker/RoomFiles.h"

namespace {

// Depth values that differ along every row and column.
std::vector<std::uint16_t> TestDepth(int width, int height, int salt) {
    std::vector<std::uint16_t> depth(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            depth[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint16_t>(1000 + x * 37 + y * 101 + salt);
    return depth;
}

// The device's Z-buffer, row by row.
std::vector<std::uint16_t> DeviceDepth() {
    std::vector<std::uint16_t> out;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(Video3D.zBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return out;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch);
        out.insert(out.end(), row, row + desc.dwWidth);
    }
    Video3D.zBuffer->Unlock(nullptr);
    return out;
}

struct Board {
    const char* what;
    bool hardware;      // the hardware-class device (else the emulation device)
    bool refuseBlits;   // Z-buffers take no blits
    bool testImage;
    bool alternative;   // ALTERNATIVE_DEPTH
    int result;         // of ZSystemInit
    int mode;
    int blitter;
    int blockKind;
    bool cache;
};

// Names the board in the test's name (its bytes would hold a pointer).
void PrintTo(const Board& b, std::ostream* out) { *out << b.what; }

class ZSystemTest : public RoomTest, public ::testing::WithParamInterface<Board> {
protected:
    void SetUp() override {
        device_ = GetParam().hardware ? IID_IDirect3DHALDevice : IID_IDirect3DRGBDevice;
        RoomTest::SetUp();
    }
};

TEST_P(ZSystemTest, TheFirstWayThatReproducesTheTestImageIsKept) {
    const Board& b = GetParam();
    if (b.testImage) WriteFile("GFX\\RLA\\CELDA_A1.RLZ", room::EncodeRlz(640, 480, TestDepth(640, 480, 0)));
    plat::RefuseZBufferBlits(b.refuseBlits);
    AlternativeDepth = b.alternative;
    FreshDebugLog();
    if (b.alternative) {
        EXPECT_EQ(ReinitZBuffer(), 1);
        EXPECT_EQ(ZBufferMode, -1) << "no way is tested";
        EXPECT_NE(BackgroundCacheImage, nullptr);
        return;
    }
    EXPECT_EQ(ZSystemInit(), b.result);
    EXPECT_EQ(ZBufferMode, b.mode);
    EXPECT_EQ(ZBlitterMode, b.blitter);
    EXPECT_EQ(ZBufferTestBlock, nullptr) << "freed after the tests";
    EXPECT_EQ(ZBufferCacheImage != nullptr, b.cache);
    if (b.mode < 0) {
        EXPECT_NE(ReadDebugLog().find("\nERROR: Cargando GFX\\RLA\\CELDA_A1.RLZ"), std::string::npos);
        return;
    }
    EXPECT_EQ(ZBufferBlockKind, b.blockKind) << "the accepted way's, not the last tried";
    EXPECT_NE(ReadDebugLog().find("ACCEPT"), std::string::npos);
    EXPECT_EQ(ReadDebugLog().find("ERROR: Cargando"), std::string::npos);
    EXPECT_EQ(ReinitZBuffer(), 1);
    EXPECT_NE(BackgroundCacheImage, nullptr);

    // A room's depth image of the kind chosen reaches the Z-buffer whole, every
    // value exact, through the room view's per-frame transfer.
    const std::vector<std::uint16_t> depth = TestDepth(640, 480, 7);
    ZONE zone;
    zone.cameraCount = zone.cameraSlots = 1;
    zone.currentCamera = 0;
    zone.depthBlock = new BLOCK*[1]{CreateZBufferBlock(depth.data(), 640, 480, 1.0f)};
    ASSERT_NE(zone.depthBlock[0], nullptr);
    CurZone = &zone;
    Video3D.ClearZBuffer(1.0f);
    SwitchZBufferBlitter();
    EXPECT_EQ(ZBlitterMode, b.blitter) << "the way that passed the test works";
    EXPECT_TRUE(DeviceDepth() == depth);
    CurZone = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ZSystemTest,
    ::testing::Values(
        // A colour surface cannot be blitted into a Z-buffer, so the first way fails
        // and the cache of the Z-buffer's own format is kept.
        Board{"hardware", true, false, true, false, 2, 1, 1, IDBLOCKZBUFFER, true},
        Board{"emulation: no cache ways", false, false, true, false, 1, 5, 1, IDBLOCKZBUFFER, false},
        Board{"hardware refusing Z blits: the processor copies", true, true, true, false, 1, 6, 2, IDBLOCKUNKNOWN,
              false},
        Board{"emulation refusing Z blits", false, true, true, false, 1, 6, 2, IDBLOCKUNKNOWN, false},
        Board{"no test image: nothing is accepted", true, false, false, false, 1, -1, 2, 0, false},
        Board{"ALTERNATIVE_DEPTH: no test at all", true, false, false, true, 0, -1, 1, 0, false}),
    [](const ::testing::TestParamInfo<Board>& param) { return std::to_string(param.index); });

}  // namespace

namespace {

// The screen caches: an unchanged image costs no upload; after the display lost
// its surfaces they are filled again from the images they show.
class CacheImageTest : public RoomTest {};

TEST_F(CacheImageTest, CachesShareTheirImageAndAreRefilledAfterALoss) {
    WriteFile("GFX\\RLA\\CELDA_A1.RLZ", room::EncodeRlz(640, 480, TestDepth(640, 480, 0)));
    ASSERT_EQ(ReinitZBuffer(), 1);
    ASSERT_NE(ZBufferCacheImage, nullptr);
    ASSERT_NE(BackgroundCacheImage, nullptr);
    const std::vector<std::uint16_t> depth = TestDepth(640, 480, 3);
    ZONE zone;
    zone.cameraCount = zone.cameraSlots = 1;
    zone.currentCamera = 0;
    zone.depthBlock = new BLOCK*[1]{CreateZBufferBlock(depth.data(), 640, 480, 1.0f)};
    ASSERT_NE(zone.depthBlock[0], nullptr);
    CurZone = &zone;
    // The cache's own surface, read through a block that shares it.
    const auto cached = [](CacheImage* cache) {
        BLOCK view;
        view.surface = view.copy = cache->block->surface;
        view.width = cache->block->width, view.height = cache->block->height;
        std::vector<std::uint16_t> pixels = BlockPixels(&view);
        view.surface = view.copy = nullptr;
        return pixels;
    };
    ASSERT_TRUE(ImageShareSurface(ZBufferCacheImage, zone.depthBlock[0]));
    EXPECT_TRUE(cached(ZBufferCacheImage) == depth);
    // Already shown: nothing is uploaded (the cache keeps what it holds).
    plat::LoseSurfaces();
    EXPECT_TRUE(ImageShareSurface(ZBufferCacheImage, zone.depthBlock[0]));
    EXPECT_FALSE(cached(ZBufferCacheImage) == depth);
    zone.RestoreZoneBlocks();
    EXPECT_TRUE(cached(ZBufferCacheImage) == depth) << "refilled after the loss";
    EXPECT_FALSE(ImageShareSurface(ZBufferCacheImage, nullptr));
    CurZone = nullptr;
}

}  // namespace
