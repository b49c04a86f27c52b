// JPEG backgrounds: files made by libjpeg decode to libjpeg's own pixels packed
// to the display's 5:6:5 or 5:5:5; damaged files are refused.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "client/toolkit/LoadJPG.h"
#include "block_pixels.h"
#include "debug_log.h"
#include "pak_writer.h"
#include "tools/roombaker/RoomFiles.h"
#include "video_session.h"

namespace {

// A picture with gradients and a pattern, so that every channel and block varies.
std::vector<std::uint8_t> Picture(int width, int height) {
    // Rows follow each other without padding, three bytes to a pixel, the same layout Reference
    // returns.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Red climbs from 0 at the left edge to 255 at the right: at x 320 of 641 it is 320 *
            // 255 / 640 = 127. The max keeps a picture one pixel wide from dividing by zero.
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            // Blue alternates in squares of 8 pixels: (7, 0) gives 30, (8, 0) gives 220 and (8, 8)
            // gives 30 again.
            p[2] = static_cast<std::uint8_t>(((x / 8 + y / 8) & 1) ? 220 : 30);
        }
    return rgb;
}

std::string Jpeg(int width, int height, const room::JpegOptions& options = {}) {
    return room::EncodeJpeg(Picture(width, height), width, height, options);
}

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// libjpeg's own decode of a file to RGB rows without padding.
std::vector<std::uint8_t> Reference(const std::string& file, int* width, int* height) {
    jpeg_decompress_struct c{};
    jpeg_error_mgr errors{};
    // libjpeg's standard error handler ends the process on a fatal error, so Reference is fit only
    // for files known to be good.
    c.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, Bytes(file), file.size());
    jpeg_read_header(&c, TRUE);
    // The output colour space has to be chosen after the header is read, which sets a default, and
    // before decompression starts. Grayscale files then also come out as three equal channels, so
    // one comparison serves all kinds.
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    *width = static_cast<int>(c.output_width);
    *height = static_cast<int>(c.output_height);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(*width) * *height * 3);
    while (c.output_scanline < c.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row address is worked out afresh
        // before each call.
        JSAMPROW row = &rgb[static_cast<std::size_t>(c.output_scanline) * *width * 3];
        jpeg_read_scanlines(&c, &row, 1);
    }
    // Finishing is valid only once all scanlines have been read, which the loop above guarantees.
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return rgb;
}

// The low bits are cut off, not rounded. For (255, 128, 30) the 5:6:5 result is 31, 32 and 3,
// packed as 0xFC03; the 5:5:5 result is 31, 16 and 3, packed as 0x7E03.
std::uint16_t Pack(const std::uint8_t* p, bool rgb555) {
    return rgb555 ? static_cast<std::uint16_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3)
                  : static_cast<std::uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
}

// A named set of encoder options with a picture size. The defaults let a table row stop at its
// last unusual field, and tests that need only the options pass an empty name and a size of 0.
struct Kind {
    const char* name;
    int width, height;
    bool progressive = false, grayscale = false;
    int restartInterval = 0;
    bool fullChroma = false;
    const char* comment = "";
    room::JpegOptions Options() const {
        room::JpegOptions o;
        o.progressive = progressive, o.grayscale = grayscale, o.restartInterval = restartInterval;
        o.fullChroma = fullChroma, o.comment = comment;
        return o;
    }
};
// Sizes such as 97 x 61 and 33 x 17 are not multiples of the 8-pixel JPEG block, so blocks cut by
// the right and bottom edges are decoded as well.
const Kind kKinds[] = {
    {"baseline", 640, 480},
    {"progressive", 97, 61, true},
    {"grayscale", 33, 17, false, true},
    {"odd width", 641, 3},
    {"one pixel", 1, 1},
    {"restart markers", 200, 120, false, false, 3},
    {"no chroma subsampling", 45, 31, false, false, 0, true},
    {"progressive grayscale", 19, 23, true, true},
    {"comment segment", 64, 48, false, false, 0, false, "hecho por el horno de salas"},
};

// The video on a 5:6:5 (false) or 5:5:5 (true) display, loose files through the pack set.
class JpegDisplayTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.started());
        PackSet.Add("LOOSE");
    }
    // PackSet is global, so the packs a test added are removed before the next one looks up a
    // file.
    void TearDown() override { PackSet.Clear(); }
    VideoSession session_{false, GetParam()};
};

TEST_P(JpegDisplayTest, LibjpegFilesDecodeToLibjpegsPixelsPacked) {
    const bool rgb555 = GetParam();
    for (const Kind& k : kKinds) {
        const std::string file = Jpeg(k.width, k.height, k.Options());
        ASSERT_FALSE(file.empty()) << k.name;
        int w = 0, h = 0;
        const std::vector<std::uint8_t> ref = Reference(file, &w, &h);
        BLOCK* block = DecodeJPGToSurface(Bytes(file), static_cast<std::uint32_t>(file.size()));
        ASSERT_NE(block, nullptr) << k.name;
        EXPECT_EQ(block->width, k.width) << k.name;
        EXPECT_EQ(block->height, k.height) << k.name;
        EXPECT_EQ(block->bitDepth, rgb555 ? 15 : 16) << k.name;
        const std::vector<std::uint16_t> got = BlockPixels(block);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(w) * h) << k.name;
        int wrong = 0;
        // Both pictures are unpadded and row by row, so pixel i of the block matches bytes i * 3
        // onwards of the reference. Mismatches are counted to give one failure per file instead of
        // one per pixel.
        for (std::size_t i = 0; i < got.size(); ++i) wrong += got[i] != Pack(&ref[i * 3], rgb555);
        EXPECT_EQ(wrong, 0) << k.name;
        // Backgrounds are keyed on magenta, not on the default black.
        DDCOLORKEY key{};
        ASSERT_EQ(block->copy->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        // Magenta is full red and blue without green: 31 << 10 | 31 is 0x7C1F, and 31 << 11 | 31
        // is 0xF81F.
        EXPECT_EQ(key.dwColorSpaceLowValue, rgb555 ? 0x7C1Fu : 0xF81Fu) << k.name;
        FreeBlock(block);
    }
}

TEST_P(JpegDisplayTest, LoadJPGReadsLooseFilesAndPackEntries) {
    const std::string file = Jpeg(32, 24);
    session_.folder().Write("GFX/FONDOS/SALA1.JPG", file);
    PakWriter pak;
    pak.Add("GFX\\FONDOS\\SALA2.JPG", file, false);
    pak.Write(session_.folder().game() / "GFX.pak");
    ASSERT_EQ(PackSet.Add("GFX"), 1);
    // The first name reaches the loose file although it was written with forward slashes. The
    // second finds the pack entry although its case differs.
    for (const char* name : {"GFX\\FONDOS\\SALA1.JPG", "gfx\\fondos\\sala2.jpg"}) {
        BLOCK* block = LoadJPG(name);
        ASSERT_NE(block, nullptr) << name;
        EXPECT_EQ(block->width, 32);
        FreeBlock(block);
    }
    // The log is restarted here so that the text searched below comes from the two failing loads.
    FreshDebugLog();
    EXPECT_EQ(LoadJPG("GFX\\FONDOS\\SALA3.JPG"), nullptr);
    EXPECT_EQ(LoadJPG(nullptr), nullptr);
    const std::string log = ReadDebugLog();
    EXPECT_NE(log.find("\nLoading Bytes file .JPG GFX\\FONDOS\\SALA3.JPG\nERROR: Loading Bytes file .JPG"),
              std::string::npos);
    EXPECT_NE(log.find("\nERROR: LoadJPG: No filename"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Display, JpegDisplayTest, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Rgb555" : "Rgb565"; });

class JpegTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session_.started()); }
    VideoSession session_;
};

// Rows are padded to a multiple of 4 bytes with zeros; the record's width becomes
// the padded row length.
TEST_F(JpegTest, DecodeToBufferPadsRowsAndReportsTheRowLength) {
    // A row of 641 pixels takes 1923 bytes and is padded to 1924, so byte 1923 is the one padding
    // byte of each row.
    const std::string file = Jpeg(641, 3);
    JpegOutput probe;
    // Without a destination the call succeeds and reports the size in pixels, which lets a caller
    // size its buffer first. With a destination, width comes back as a row length in bytes.
    EXPECT_EQ(JpegDecodeToBuffer(Bytes(file), file.size(), &probe), 0);
    EXPECT_EQ(probe.width, 641u);
    EXPECT_EQ(probe.height, 3u);
    // The 16 extra bytes carry a marker value that would change if a row were written past the
    // stated capacity.
    std::vector<std::uint8_t> rows(3 * 1924 + 16, 0xAB);
    JpegOutput out;
    out.destination = rows.data();
    out.capacity = 3 * 1924;
    ASSERT_EQ(JpegDecodeToBuffer(Bytes(file), file.size(), &out), 0);
    EXPECT_EQ(out.width, 1924u);
    EXPECT_EQ(out.height, 3u);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(rows[y * 1924 + 1923], 0) << "padding of row " << y;
    EXPECT_EQ(rows[3 * 1924], 0xAB) << "nothing is written past the rows";
    // A destination too small for the image fails the decode before a row is written.
    std::vector<std::uint8_t> small(1924, 0xAB);
    JpegOutput tight;
    tight.destination = small.data();
    // One row fits here but the image has three. The decode must fail with 5 up front, which the
    // untouched first byte shows.
    tight.capacity = small.size();
    EXPECT_EQ(JpegDecodeToBuffer(Bytes(file), file.size(), &tight), 5);
    EXPECT_EQ(small[0], 0xAB);
}

TEST_F(JpegTest, PaletteModeQuantisesToTheColourMap) {
    const std::string file = Jpeg(40, 30);
    int w = 0, h = 0;
    const std::vector<std::uint8_t> ref = Reference(file, &w, &h);
    // Palette mode writes one byte per pixel, and 40 is already a multiple of 4, so the rows need
    // no padding.
    std::vector<std::uint8_t> rows(30 * 40);
    JpegOutput out;
    out.trueColour = 0;
    out.destination = rows.data();
    out.capacity = rows.size();
    ASSERT_EQ(JpegDecodeToBuffer(Bytes(file), file.size(), &out), 0);
    EXPECT_EQ(out.width, 40u);
    // Each index names a palette colour near the pixel.
    int far = 0;
    // The palette is an approximation, so a channel counts as a miss only when it is off by more
    // than 48. Fewer than 40 misses are accepted among the 3600 channels of the 1200 pixels.
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 3; ++c) far += std::abs(out.palette[rows[i]][c] - ref[i * 3 + c]) > 48;
    EXPECT_LT(far, 40);

    // A given palette of two colours, repeated over its 256 entries, gives two indexes.
    JpegOutput given;
    given.trueColour = 0;
    given.paletteGiven = 1;
    // Even entries are black and odd ones white, so each colour occurs 128 times. The check below
    // accepts only the first entry of each, 0 or 1.
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t v = (i & 1) ? 255 : 0;
        given.palette[i][0] = given.palette[i][1] = given.palette[i][2] = v;
    }
    given.destination = rows.data();
    given.capacity = rows.size();
    ASSERT_EQ(JpegDecodeToBuffer(Bytes(file), file.size(), &given), 0);
    for (std::uint8_t index : rows) ASSERT_LT(index, 2);
}

TEST_F(JpegTest, TheProbeReadsTheFirstFrameHeaderWithinTheBytes) {
    const std::string file = Jpeg(321, 123, Kind{"", 0, 0, true}.Options());
    // The file is progressive, so its frame header is marked FF C2; the baseline marker would be
    // FF C0.
    const std::size_t sof = file.find("\xFF\xC2");
    ASSERT_NE(sof, std::string::npos);
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t width, height;
    };
    // Marker, length, precision, height and width take 2 + 2 + 1 + 2 + 2 = 9 bytes. A cut at 8
    // loses the last byte of the width, and a cut at 9 is just enough. The literals with zero
    // bytes need their explicit lengths, or the strings would end at the first zero.
    const Case cases[] = {
        {"whole file", file, 321, 123},
        {"cut inside the frame header", file.substr(0, sof + 8), 0, 0},
        {"cut after the frame header", file.substr(0, sof + 9), 321, 123},
        {"no marker", std::string(100, 'x'), 0, 0},
        {"fill bytes before the marker", std::string("\xFF\xFF\xFF\xC0\x00\x11\x08\x00\x02\x00\x03", 11), 3, 2},
        {"segment length past the end", std::string("\xFF\xD8\xFF\xE0\xFF\xF0\x00", 7), 0, 0},
    };
    for (const Case& c : cases) {
        JpegOutput out;
        ProbeJpegSize(Bytes(c.bytes), c.bytes.size(), &out);
        EXPECT_EQ(out.width, c.width) << c.name;
        EXPECT_EQ(out.height, c.height) << c.name;
    }
}

// Damaged files never load: a cut anywhere, a frame header the decoder refuses, no JPEG at all.
TEST_F(JpegTest, DamagedFilesAreRefused) {
    const std::string good = Jpeg(64, 48, Kind{"", 0, 0, false, false, 2}.Options());
    std::string zeroWidth = good, huge = good, notJpeg(200, 'x');
    const std::size_t sof = good.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // From the marker, the height is at offsets 5 and 6 and the width at 7 and 8, high byte first.
    zeroWidth[sof + 7] = zeroWidth[sof + 8] = 0;
    huge[sof + 5] = huge[sof + 7] = '\xF0';  // 61440 x 61440: refused before any buffer
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {{"zero width", zeroWidth}, {"huge", huge}, {"not a JPEG", notJpeg},
                               {"two bytes", good.substr(0, 2)}, {"no end marker", good.substr(0, good.size() - 2)}};
    // Cuts every 37 bytes land in the headers as well as in the compressed data. The loop stops
    // short of the last two bytes, whose loss is the case \"no end marker\" above.
    for (std::size_t n = 3; n < good.size() - 2; n += 37) cases.push_back({"cut", good.substr(0, n)});
    for (const Case& c : cases) {
        // A fresh log for each case keeps an earlier error line from satisfying the search.
        FreshDebugLog();
        EXPECT_EQ(DecodeJPGToSurface(Bytes(c.bytes), static_cast<std::uint32_t>(c.bytes.size())), nullptr)
            << c.name << " " << c.bytes.size();
        EXPECT_NE(ReadDebugLog().find("\nERROR: Uncompressing file .JPG"), std::string::npos) << c.name;
    }
    // Missing data with a size, and good data with a size of 0, both give null.
    EXPECT_EQ(DecodeJPGToSurface(nullptr, 10), nullptr);
    EXPECT_EQ(DecodeJPGToSurface(Bytes(good), 0), nullptr);
}

}  // namespace
