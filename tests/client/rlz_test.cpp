// RLZ depth images: written by the room tools' writer, read back into z-buffer
// blocks of either kind; damaged files and bad sizes are refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "client/toolkit/LoadJPG.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/zsystem.h"
#include "block_pixels.h"
#include "debug_log.h"
#include "tools/roombaker/RoomFiles.h"
#include "video_session.h"

namespace {

// Round-trips depth images: a repeatable pattern from Depths is encoded by room::EncodeRlz,
// written into the session's folder, loaded by name through PackSet and compared with the values
// that went in. The global ZBufferBlockKind selects the kind of block a load creates, so the
// fixture saves it and puts it back. Refused input is checked by its null result, and mostly also
// by the debug log line that tells which step failed. The last test copies between two such blocks
// without any file.
std::vector<std::uint16_t> Depths(int width, int height) {
    std::vector<std::uint16_t> d(static_cast<std::size_t>(width) * height);
    // The product is taken before the shift, and the cast keeps its bits 7 to 22, which are the
    // same for a 32-bit or a 64-bit size_t. Index 0 gives 0 and index 1 gives 28403, so neighbours
    // differ widely and a shifted row or column shows up.
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
    return d;
}

// Headless video with the 3D device (its Z-buffer format), loose files through the pack set.
class RlzTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.started());
        ASSERT_EQ(Video3D.Init(), 1);
        PackSet.Add("LOOSE");
        // Read after Video3D.Init, so TearDown restores whatever value the global holds once the
        // device is up.
        savedKind_ = ZBufferBlockKind;
    }
    void TearDown() override {
        ZBufferBlockKind = savedKind_;
        PackSet.Clear();
        // The session is a member and is destroyed only after TearDown, so the device is released
        // while the video session still exists.
        ReleaseVideo3D();
    }
    void Write(const std::string& name, const std::string& bytes) { session_.folder().Write(name, bytes); }
    VideoSession session_;
    int savedKind_ = 0;
};

TEST_F(RlzTest, DepthImagesLoadIntoBlocksOfEitherKind) {
    const std::vector<std::uint16_t> depth = Depths(640, 480);
    std::string file = room::EncodeRlz(640, 480, depth, 1.0f);
    // Fifteen characters and the closing zero make exactly 16 bytes, so the width and height in
    // the header stay intact.
    std::memcpy(file.data(), "anything at all", 16);  // the magic is never looked at
    Write("GFX/RLA/SALA1.RLZ", file);
    struct Case {
        int kind;
        bool keyed;  // a plain surface gets the default (black) colour key
    };
    for (const Case c : {Case{IDBLOCKZBUFFER, false}, Case{IDBLOCKUNKNOWN, true}}) {
        ZBufferBlockKind = c.kind;
        BLOCK* block = LoadRLZ("GFX\\RLA\\SALA1.RLZ");
        ASSERT_NE(block, nullptr) << c.kind;
        EXPECT_EQ(block->width, 640);
        EXPECT_EQ(block->height, 480);
        EXPECT_EQ(BlockPixels(block), depth) << c.kind;
        DDCOLORKEY key{};
        // GetColorKey succeeds only on a surface that has a source key, so its result alone tells
        // the two kinds apart.
        EXPECT_EQ(block->copy->GetColorKey(DDCKEY_SRCBLT, &key) == DD_OK, c.keyed) << c.kind;
        if (c.keyed) {
            EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
        }
        FreeBlock(block);
    }
}

// The room's road: the packed bytes and header kept, unpacked later; the same
// values as a direct load.
TEST_F(RlzTest, PackedBytesUnpackLater) {
    // An odd width makes rows of 66 bytes, not a multiple of four, so mixing up surface pitch and
    // image width would skew the rows.
    const std::vector<std::uint16_t> depth = Depths(33, 7);
    Write("D.RLZ", room::EncodeRlz(33, 7, depth, 2.5f));
    RLZHeader header;
    std::uint32_t size = 0;
    std::uint8_t* packed = LoadFileRLZ("D.RLZ", &size, &header);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(header.width, 33);
    EXPECT_EQ(header.height, 7);
    EXPECT_EQ(header.scale, 2.5f);
    // Seven bytes take in the terminating zero after the six letters.
    EXPECT_EQ(std::memcmp(header.magic, "VKZRLZ", 7), 0);
    // The same packed buffer is unpacked twice, here and by UnCompressRLZ, so neither call may
    // free or alter it; the caller frees it at the end. The scale of 2.5 leaves the depths
    // unchanged.
    std::uint16_t* data = UncompressRLZData(packed, size, &header);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<std::uint16_t>(data, data + depth.size()), depth);
    std::free(data);
    BLOCK* block = UnCompressRLZ(packed, size, &header);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BlockPixels(block), depth);
    FreeBlock(block);
    std::free(packed);
}

TEST_F(RlzTest, BadFilesAndSizesAreRefused) {
    const std::vector<std::uint16_t> d = Depths(8, 4);
    const std::string good = room::EncodeRlz(8, 4, d);
    struct Case {
        const char* name;
        std::string bytes;
        const char* line;  // the log line that names the failure
    };
    // The cases fail at three stages: too few bytes, a size out of range, then the zlib stream.
    // For the stream lengths, d holds 32 values: a header of 8 by 3 has room for 24, and one of 8
    // by 5 wants 40.
    const Case cases[] = {
        {"zero width", room::EncodeRlz(0, 4, d), "\nERROR: Uncompressing RLZ"},
        {"negative height", room::EncodeRlz(8, -4, d), "\nERROR: Uncompressing RLZ"},
        {"width beyond the limit", room::EncodeRlz(100000, 1, d), "\nERROR: Uncompressing RLZ"},
        {"stream too long", room::EncodeRlz(8, 3, d), "\nError function uncompress"},
        {"stream too short", room::EncodeRlz(8, 5, d), "\nError function uncompress"},
        {"stream not zlib", good.substr(0, 36) + std::string(40, 'z'), "\nError function uncompress"},
        {"header only", good.substr(0, 36), "\nError: Loading bytes file RLZ R.RLZ"},
        {"shorter than the header", good.substr(0, 20), "\nError: Loading bytes file RLZ R.RLZ"},
        {"empty", std::string(), "\nError: Loading bytes file RLZ R.RLZ"},
    };
    for (const Case& c : cases) {
        Write("R.RLZ", c.bytes);
        // Several cases expect the same line, so the log starts afresh each time; otherwise an
        // earlier case's line could satisfy the search.
        FreshDebugLog();
        EXPECT_EQ(LoadRLZ("R.RLZ"), nullptr) << c.name;
        EXPECT_NE(ReadDebugLog().find(c.line), std::string::npos) << c.name;
    }
    FreshDebugLog();
    EXPECT_EQ(LoadRLZ("MISSING.RLZ"), nullptr);
    // The size and header pointers are null too, so the missing name must be refused before either
    // is written.
    EXPECT_EQ(LoadFileRLZ(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateZBufferBlock(nullptr, 8, 4, 1.0f), nullptr);
    const std::string log = ReadDebugLog();
    for (const char* line : {"\nLoading Bytes from RLZ file MISSING.RLZ\nERROR: Loading Bytes file .RLZ",
                             "\nError: Loading bytes file RLZ MISSING.RLZ", "\nERROR: LoadFileRLZ: no filename",
                             "\nERROR: No buffer for create zbuffer"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(RlzTest, AFileCutAnywhereIsRefused) {
    const std::string good = room::EncodeRlz(16, 8, Depths(16, 8));
    // The full length is left out, as that file is valid. The cuts run from an empty file through
    // the header to a stream lacking only its last byte, which zlib still reports as incomplete.
    for (std::size_t n = 0; n < good.size(); ++n) {
        Write("CUT.RLZ", good.substr(0, n));
        ASSERT_EQ(LoadRLZ("CUT.RLZ"), nullptr) << n;
    }
}

// The processor copy of the room view never reaches past the smaller surface.
TEST_F(RlzTest, SurfaceCopyStopsAtTheSmallerSurface) {
    ZBufferBlockKind = IDBLOCKUNKNOWN;
    const std::vector<std::uint16_t> small = Depths(20, 10), large(640 * 480, 7);
    BLOCK* from = CreateZBufferBlock(small.data(), 20, 10, 1.0f);
    BLOCK* to = CreateZBufferBlock(large.data(), 640, 480, 1.0f);
    ASSERT_TRUE(from && to);
    // The requested 640 by 480 exceeds the 20 by 10 source, so the copy has to clip to the source
    // by itself.
    EXPECT_EQ(CopySurfacePixels(from->copy, to->copy, 640, 480), 1);
    const std::vector<std::uint16_t> got = BlockPixels(to);
    // Two rows and two columns beyond the source are checked as well: pixel (19, 9) must equal
    // small[199], while (20, 9) must still be the filler 7.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 22; ++x)
            ASSERT_EQ(got[y * 640 + x], x < 20 && y < 10 ? small[y * 20 + x] : 7) << x << "," << y;
    FreshDebugLog();
    EXPECT_EQ(CopySurfacePixels(nullptr, to->copy, 10, 10), 0);
    EXPECT_NE(ReadDebugLog().find("\nERROR: Locking surface"), std::string::npos);
    FreeBlock(from);
    FreeBlock(to);
}

}  // namespace
