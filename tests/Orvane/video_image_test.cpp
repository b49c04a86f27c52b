// PCX images: decoding (24-bit, 8-bit, odd widths, runs), hostile headers and
// short files, loading from a PAK archive into blocks, numbered frame series
// animated with a test clock; palette records and IDP files.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "debug_log.h"
#include "game_folder.h"
#include "pak_writer.h"
#include "pcx_writer.h"
#include "video_session.h"

namespace {

// A w x h image whose pixels differ in every channel.
std::vector<std::uint32_t> Pattern(int w, int h) {
    // The channels stay within a byte up to 7 x 5, the largest size used: red reaches 6 * 40 + 1 =
    // 241, green 4 * 50 + 2 = 202 and blue 42 + 12 + 200 = 254. A larger image would carry into
    // the neighbouring channel and needs smaller factors.
    std::vector<std::uint32_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(static_cast<std::uint32_t>((x * 40 + 1) << 16 | (y * 50 + 2) << 8 | (x * 7 + y * 3 + 200)));
    return p;
}

// The top byte is masked off, so the tests promise nothing about its content. The size comes from
// the caller, who must know that the image holds w * h pixels.
std::vector<std::uint32_t> Decoded(const DWORD* image, int w, int h) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < w * h; ++i) out.push_back(image[i] & 0xFFFFFF);
    return out;
}

// Decodes loose files without starting video. PackSet is global, so TearDown empties it for the
// next test; folder_ is built before SetUp and outlives TearDown.
class VideoPcx : public ::testing::Test {
protected:
    void SetUp() override {
        FreshDebugLog();
        PackSet.Add("LOOSE");  // no such archive: the set still opens loose files
    }
    void TearDown() override { PackSet.Clear(); }
    TempGameFolder folder_;
};

// Odd widths are here because PCX lines are normally padded to an even byte count, and the pad
// byte must not turn into a pixel. The one-pixel image has channels of 0xC0 and above, which the
// format can't store as plain bytes: they look like run markers and have to be written as runs of
// one.
TEST_F(VideoPcx, DecodesTrueColourAndIndexedImages) {
    const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xC0C0C1};
    const std::vector<std::uint8_t> indices = {1, 2, 3, 4, 4, 4, 0, 1, 2};  // runs and bytes >= 0xC0 in the palette
    const struct {
        const char* name;
        std::string file;
        int w, h;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"24-bit even width", WritePcx24(4, 3, Pattern(4, 3)), 4, 3, Pattern(4, 3)},
        {"24-bit odd width", WritePcx24(5, 2, Pattern(5, 2)), 5, 2, Pattern(5, 2)},
        {"24-bit one pixel", WritePcx24(1, 1, {0xC1C2C3}), 1, 1, {0xC1C2C3}},
        {"8-bit odd width", WritePcx8(3, 3, indices, palette), 3, 3,
         {0xFF0000, 0x00FF00, 0x0000FF, 0xC0C0C1, 0xC0C0C1, 0xC0C0C1, 0x000000, 0xFF0000, 0x00FF00}},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file. It is written in upper case and loaded in lower
        // case, so the lookup has to ignore case.
        folder_.Write("IMG.PCX", c.file);
        DWORD* image = LoadPCX("img.pcx");
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(Decoded(image, c.w, c.h), c.expected) << c.name;
        // Six bytes follow the pixels: the five letters and their closing zero. For the 4 x 3
        // image they start at byte 48, so the buffer must be larger than the picture alone.
        EXPECT_EQ(std::memcmp(reinterpret_cast<BYTE*>(image) + c.w * c.h * 4, "TALMO", 6), 0) << c.name;
        EXPECT_EQ(PcxHeader.planes, 3) << c.name;  // also after an 8-bit image
        // The image belongs to the caller and is released with free, not delete.
        std::free(image);
    }
}

// Image data that runs out is no error: the missing bytes read as 0xFF and the picture keeps the
// size given in the header. Only a damaged header or palette makes the load fail.
TEST_F(VideoPcx, ShortFilesDecodeToFullSize) {
    // All 256 entries are alike, so the expected colour doesn't depend on which index a missing
    // pixel ends up with.
    const std::vector<std::uint32_t> palette(256, 0x123456);
    std::vector<std::uint32_t> white(6, 0xFFFFFF);
    const std::string full24 = WritePcx24(3, 2, {1, 2, 3, 4, 5, 6});
    // An 8-bit file whose image data stops early: its palette is still the last 768 bytes.
    std::string indexed = WritePcx8(3, 2, {7, 7, 7, 7, 7, 7}, palette);
    // Takes two bytes from the start of the image data, just behind the 128-byte header. The
    // palette stays whole because it is found from the end of the file.
    indexed.erase(128, 2);
    const struct {
        const char* name;
        std::string file;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"24-bit after the header", full24.substr(0, 128), white},
        // The first red line is one run (2 bytes); everything after it reads as 0xFF.
        {"24-bit after one line", full24.substr(0, 128 + 2), {0x00FFFF, 0x00FFFF, 0x00FFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
        {"8-bit data short", indexed, std::vector<std::uint32_t>(6, 0x123456)},
    };
    for (const auto& c : cases) {
        folder_.Write("SHORT.PCX", c.file);
        DWORD* image = LoadPCX("SHORT.PCX");
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(Decoded(image, 3, 2), c.expected) << c.name;
        std::free(image);
    }
}

// The low six bits of a run marker are its length, so 0xC0 0x55 means no copies of 0x55. Both
// bytes must be consumed without output; a single 0x55 written here would push the real pixel out
// of place.
TEST_F(VideoPcx, ZeroCountRunWritesNothing) {
    std::string file = WritePcx24(1, 1, {0x102030});
    file.insert(128, std::string("\xC0\x55", 2));
    folder_.Write("RUN.PCX", file);
    DWORD* image = LoadPCX("RUN.PCX");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image[0] & 0xFFFFFF, 0x102030u);
    std::free(image);
}

// Each file breaks one rule, and the logged text shows which check refused it. The order of the
// cases doesn't matter, since file and log are renewed for each.
TEST_F(VideoPcx, HostileHeadersAreRefused) {
    const std::vector<std::uint32_t> one = {0};
    PcxOptions notPcx;
    notPcx.manufacturer = 9;
    PcxOptions fourPlanes;
    fourPlanes.planes = 4;
    PcxOptions zeroLine;
    zeroLine.bytesPerLine = 0;
    PcxOptions shortLine;
    shortLine.bytesPerLine = 2;
    PcxOptions negative;
    negative.xmax = -5;
    PcxOptions huge;
    huge.xmax = 30000;
    huge.ymax = 30000;
    // At least as long as the line needs, so the file is refused for its size and not for a short
    // line. The same holds for wide, where 8192 x 8192 would be over 67 million pixels.
    huge.bytesPerLine = 30002;
    PcxOptions wide;  // each side allowed, the area not
    wide.xmax = 8191;
    wide.ymax = 8191;
    wide.bytesPerLine = 8192;
    const struct {
        const char* name;
        std::string file;
        const char* logged;
    } cases[] = {
        {"not a PCX", WritePcx24(1, 1, one, notPcx), "\nError, File is not a PCX"},
        {"four planes", WritePcx24(1, 1, one, fourPlanes), "\nError, 4 Colour planes"},
        {"bytes per line 0", WritePcx24(4, 4, std::vector<std::uint32_t>(16), zeroLine), "\nError, PCX size"},
        {"line shorter than the width", WritePcx24(4, 4, std::vector<std::uint32_t>(16), shortLine), "\nError, PCX size"},
        {"negative size", WritePcx24(1, 1, one, negative), "\nError, PCX size"},
        {"huge", WritePcx24(1, 1, one, huge), "\nError, PCX size"},
        {"huge area", WritePcx24(1, 1, one, wide), "\nError, PCX size"},
        {"header cut", WritePcx24(1, 1, one).substr(0, 60), "\nError, File is not a PCX"},
        {"palette cut", WritePcx8(2, 2, {0, 1, 2, 3}, {}).substr(0, 128 + 700), "\nError, PCX palette missing"},
    };
    // A refusal has two parts, a null image and a line in the log. The cut palette leaves 700
    // bytes after the header, fewer than the 768 that 256 colours take; a header cut to 60 bytes
    // is reported like a file of another kind.
    for (const auto& c : cases) {
        FreshDebugLog();
        folder_.Write("BAD.PCX", c.file);
        EXPECT_EQ(LoadPCX("BAD.PCX"), nullptr) << c.name;
        EXPECT_NE(ReadDebugLog().find(c.logged), std::string::npos) << c.name;
    }
    EXPECT_EQ(LoadPCX("MISSING.PCX"), nullptr);
}

// Pixels of a row of the back buffer from x on.
std::vector<WORD> BackRow(int x, int y, int count) {
    // y moves in bytes through lPitch, x in pixels after the cast. x + count must stay within the
    // row. The pixels are copied out before the unlock, because the pointer is good only while the
    // surface is locked.
    DDSURFACEDESC2 d{};
    auto* base = static_cast<BYTE*>(SFCLock(BackBlock->surface, &d));
    if (!base) return {};
    const WORD* row = reinterpret_cast<const WORD*>(base + y * d.lPitch) + x;
    std::vector<WORD> out(row, row + count);
    SFCUnlock(BackBlock->surface);
    return out;
}

TEST_F(VideoPcx, MutatedFilesNeverReadOutOfBounds) {
    // Byte flips and cuts of valid files: each load gives an image or a refusal,
    // never a read or write outside its buffers (the sanitizers watch).
    const std::string seeds[] = {WritePcx24(7, 5, Pattern(7, 5)),
                                 WritePcx8(5, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                           std::vector<std::uint32_t>(256, 0x445566))};
    // A fixed start value makes each run try the same 300 files, so a failure can be repeated.
    unsigned state = 12345;
    // A small generator: the comma expression advances state and returns its bits 16 to 30, a
    // number from 0 to 32767.
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
    int loaded = 0;
    for (int round = 0; round < 300; ++round) {
        std::string file = seeds[round % 2];
        for (int flips = 1 + static_cast<int>(next() % 4); flips > 0; --flips)
            file[next() % file.size()] = static_cast<char>(next());
        // Every third round is also cut, to a length from 0 up to one byte less than the whole, so
        // empty files occur too. As 3 is odd, the cuts fall on both seeds in turn.
        if (round % 3 == 0) file.resize(next() % file.size());
        folder_.Write("FUZZ.PCX", file);
        if (DWORD* image = LoadPCX("FUZZ.PCX")) {
            ++loaded;
            std::free(image);
        }
    }
    // If each file were refused at the header, the loop would test nothing of the decoder.
    EXPECT_GT(loaded, 0);
}

TEST(VideoPcxBlocks, ImagesFromAnArchiveDrawKeyedScaledAndInPart) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    PakWriter pak;
    pak.Add("GFX\\SPRITE.PCX", WritePcx24(3, 1, {0xFF0000, 0x000000, 0x0000FF}), true);
    pak.Add("GFX\\ICON.PCX", WritePcx8(3, 2, {1, 2, 1, 2, 1, 0}, {0x000000, 0xFF0000, 0x00FF00}));
    // The archive has to be on disk before Add, which takes its name without the extension.
    pak.Write(session.folder().game() / "GFX.pak");
    ASSERT_EQ(PackSet.Add("GFX"), 1);
    BLOCK* sprite = LoadBlock("GFX\\SPRITE.PCX", 0);
    BLOCK* icon = LoadBlock("gfx\\icon.pcx", 0);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(sprite->name, "SPRITE.PCX");
    EXPECT_EQ(icon->width, 3);
    EXPECT_EQ(icon->height, 2);
    constexpr WORD r = 0xF800, g = 0x07E0, b = 0x001F, k = 0x0000, w = 0xFFFF;
    // White differs from black, so a pixel skipped by the key can be told from one drawn black.
    SFCClear(BackBlock->surface, 0xFFFFFF);
    sprite->Draw(10, 20, BackBlock, 1);
    icon->DrawScaled(100, 100, 6, 4, BackBlock, 0);
    // Takes two pixels from column 1 of the icon's second row, red and black. Black is the key, so
    // red appears at 200 and 201 keeps the white ground. The scaled draw above is unkeyed and does
    // show its black, as k k at the end of row 103.
    icon->DrawPart(1, 1, 2, 1, 200, 200, 2, 1, BackBlock, 1);
    const struct {
        const char* name;
        int x, y;
        std::vector<WORD> expected;
    } cases[] = {
        {"keyed", 9, 20, {w, r, w, b, w}},
        {"scaled top", 100, 100, {r, r, g, g, r, r}},
        {"scaled bottom", 100, 103, {g, g, r, r, k, k}},
        {"part keyed", 199, 200, {w, r, w, w}},
    };
    for (const auto& c : cases) EXPECT_EQ(BackRow(c.x, c.y, static_cast<int>(c.expected.size())), c.expected) << c.name;
    // Both blocks go before session leaves scope, while the video system they belong to still
    // runs.
    FreeBlock(sprite);
    FreeBlock(icon);
    EXPECT_EQ(LoadBlock("GFX\\NOTHERE.PCX", 0), nullptr);
    PackSet.Clear();
}

TEST(VideoPcxBlocks, NumberedFramesFormAnAnimatedChain) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    const DWORD colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    PakWriter pak;
    for (int k = 1; k <= 4; ++k)
        pak.Add("FX\\FIRE" + std::to_string(k) + ".PCX", WritePcx24(1, 1, {colours[k - 1]}));
    pak.Write(session.folder().game() / "FX.pak");
    ASSERT_EQ(PackSet.Add("FX"), 1);

    auto* head = new BLOCK();
    // The number goes between the name and the extension, and the given .TGA finds .PCX files. The
    // caller supplies the first block, and further frames are chained to it.
    ASSERT_EQ(LoadAniPCX("FX\\FIRE.TGA", head, 0), 1);  // the name's own file is absent
    ASSERT_EQ(head->CountFrames(), 4);
    TEXANIM anim;
    anim.SetBlock(head);
    std::vector<WORD> shown;
    // Six updates, from 1000 to 1170. The first shows frame 0 and starts the clock; each later one
    // adds 34 * 0.03 = 1.02 frames. The surplus of 0.02 reaches only 0.1 by the end, so no frame
    // is skipped, and the fifth picture is the first again.
    for (DWORD t = 1000; t <= 1000 + 5 * 34; t += 34) {  // 34 ms: a frame at 30 per second
        EngineTime = t;
        anim.Update();
        DDSURFACEDESC2 d{};
        shown.push_back(*static_cast<WORD*>(SFCLock(anim.surface, &d)));
        SFCUnlock(anim.surface);
    }
    EXPECT_EQ(shown, (std::vector<WORD>{0xF800, 0x07E0, 0x001F, 0xFFFF, 0xF800, 0x07E0}));
    FreeBlock(head);

    auto* none = new BLOCK();
    // Without a single numbered file the result is 0, and the block passed in still has to be
    // freed by the caller.
    EXPECT_EQ(LoadAniPCX("FX\\SMOKE.PCX", none, 0), 0);
    FreeBlock(none);
    PackSet.Clear();
}

TEST(VideoPalette, IdpFilesRoundTrip) {
    TempGameFolder folder;
    PackSet.Add("LOOSE");
    PALETTE p;
    // Red is the second member of an entry, not the first, so entry i gets red = i. The checks on
    // the cut file below rely on that.
    for (int i = 0; i < 256; ++i) p.entries[i] = {static_cast<BYTE>(i ^ 0x5A), static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7};
    p.Save("PAL.IDP");
    // 7 bytes of header and 256 entries of 4 bytes: 7 + 1024 = 1031.
    EXPECT_EQ(folder.Read("PAL.IDP").size(), 1031u);
    PALETTE q;
    ASSERT_EQ(q.Load("PAL.IDP"), 1);
    EXPECT_EQ(std::memcmp(p.entries, q.entries, sizeof p.entries), 0);
    EXPECT_EQ(q.Load("NONE.IDP"), 0);
    // A file that claims more entries than it holds keeps what it has.
    std::string cut = folder.Read("PAL.IDP").substr(0, 7 + 8);
    // Raises the entry count in the header while the file holds just two entries in its 8 bytes.
    // Load still succeeds: entry 1 is read, and entry 2 keeps the 0 it had before.
    cut[4] = 0x7F;
    folder.Write("CUT.IDP", cut);
    PALETTE r;
    EXPECT_EQ(r.Load("CUT.IDP"), 1);
    EXPECT_EQ(r.entries[1].red, 1);
    EXPECT_EQ(r.entries[2].red, 0);
    PackSet.Clear();
}

TEST(VideoPalette, RangeOperations) {
    // Entry i has red = i, so after an operation each red tells which entry it came from.
    auto make = [] {
        PALETTE p;
        for (int i = 0; i < 256; ++i) p.entries[i] = {0, static_cast<BYTE>(i), 0, 0};
        return p;
    };
    auto reds = [](const PALETTE& p) {
        return std::vector<int>{p.entries[10].red, p.entries[11].red, p.entries[12].red};
    };
    // Rotate moves the range by one place and brings the entry pushed off one end back in at the
    // other: 10, 11, 12 becomes 12, 10, 11. Spread copies one end over the whole range. Both ends
    // of a range are included, and one that passes 255 changes nothing.
    const struct {
        const char* name;
        void (*op)(PALETTE&);
        std::vector<int> expected;
    } cases[] = {
        {"rotate up", [](PALETTE& p) { p.Rotate(10, 12, 1); }, {12, 10, 11}},
        {"rotate down", [](PALETTE& p) { p.Rotate(10, 12, 0); }, {11, 12, 10}},
        {"spread up", [](PALETTE& p) { p.Spread(10, 12, 1); }, {10, 10, 10}},
        {"spread down", [](PALETTE& p) { p.Spread(10, 12, 0); }, {12, 12, 12}},
        {"out of range is ignored", [](PALETTE& p) { p.Rotate(250, 300, 1); }, {10, 11, 12}},
    };
    for (const auto& c : cases) {
        PALETTE p = make();
        c.op(p);
        EXPECT_EQ(reds(p), c.expected) << c.name;
    }
    PALETTE g;
    g.entries[255].red = 255;
    // Runs evenly from entry 255 down to entry 0. With red 255 at one end and 0 at the other, each
    // entry's red equals its index.
    g.Gradient(255, 0);
    EXPECT_EQ(g.entries[1].red, 1);
    EXPECT_EQ(g.entries[128].red, 128);
    PALETTE n;
    n.entries[5] = {0, 200, 0, 0};
    n.entries[6] = {0, 0, 200, 0};
    // Black matches many entries here, and the lowest index is returned.
    EXPECT_EQ(n.FindNearest(0, 0, 0), 0);
    EXPECT_EQ(n.FindNearest(0, 200, 0), 5);  // equal lengths: the first wins
}

}  // namespace
