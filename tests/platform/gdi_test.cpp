/*
 * Checks GDI calls by the bytes they leave in memory. Most tests draw into a Canvas, which owns
 * the buffer behind a pixel DC: zeroed pixels surrounded by marker bytes, so a test can count the
 * pixels drawn, read them raw and see whether a call wrote outside. The bitmap tests go the other
 * way, from a file or a DIB section through a memory DC to GetPixel or a Canvas. Fonts and bitmaps
 * are normally taken out of their DC, or the DC is deleted, before the object itself is deleted;
 * two tests turn that order round on purpose.
 */
#include "platform/gdi.h"

#include "bmp_writer.h"
#include "game_folder.h"
#include "platform/byteorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

// A pixel buffer with a guard band: each row is wider than the DC and the buffer
// has spare rows, all filled with a marker, so writes outside the DC show up.
struct Canvas {
    // Not zero, because zero is the empty pixel: a stray write of black into the guard then shows
    // up too.
    static constexpr std::uint8_t kGuard = 0xA5;
    // The order of these members matters. They are initialised as declared: bytes from the format,
    // pitch from bytes, and memory from pitch.
    int width, height, bytes, pitch;
    std::vector<std::uint8_t> memory;
    HDC dc;

    // Both 16-bit formats take 2 bytes a pixel. A 4 by 4 canvas in Rgb565 has a pitch of 4 * 2 +
    // 16 = 24 and 24 * 6 = 144 bytes: one guard row, four pixel rows that each end in 16 guard
    // bytes, and one more guard row.
    Canvas(int w, int h, plat::DcFormat format)
        : width(w), height(h), bytes(format == plat::DcFormat::Xrgb8888 ? 4 : 2),
          pitch(w * bytes + 16), memory(static_cast<size_t>(pitch) * (h + 2), kGuard) {
        // Clears whole rows, guard bytes included, so the next line has to put the marker back at
        // each row's end.
        std::memset(first(), 0, static_cast<size_t>(pitch) * h);
        for (int y = 0; y < h; ++y) std::memset(first() + y * pitch + w * bytes, kGuard, 16);
        dc = plat::CreatePixelDC(first(), w, h, pitch, format);
    }
    // The DC goes first: memory is released only after this body has run, so the buffer is still
    // there while the DC is deleted.
    ~Canvas() { DeleteDC(dc); }
    std::uint8_t* first() { return memory.data() + pitch; }  // one guard row above

    // The first loop walks the guard row above from the front and the one below from the back of
    // the buffer, both at once; the second checks the tail of each pixel row.
    bool guardIntact() const {
        for (int i = 0; i < pitch; ++i)
            if (memory[i] != kGuard || memory[memory.size() - 1 - i] != kGuard) return false;
        for (int y = 0; y < height; ++y)
            for (int i = width * bytes; i < pitch; ++i)
                if (memory[static_cast<size_t>(pitch) * (y + 1) + i] != kGuard) return false;
        return true;
    }
    // Reads the pixel as stored, without GDI. Only the pixel's own bytes are copied over a zeroed
    // value, so on a little-endian host a 16-bit pixel comes back with its upper half zero. The
    // coordinates must be inside the canvas; y + 1 skips the guard row.
    std::uint32_t raw(int x, int y) const {
        std::uint32_t v = 0;
        std::memcpy(&v, memory.data() + static_cast<size_t>(pitch) * (y + 1) + x * bytes, bytes);
        return v;
    }
    // Pixels that are not black, with their bounding box.
    int inked(RECT* box = nullptr) const {
        int n = 0;
        // Starts inside out, so the first pixel found sets all four sides; with no ink it stays
        // that way. Right and bottom become the last inked column and row, not one past them as is
        // usual in a RECT.
        RECT b{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (raw(x, y) != 0) {
                    ++n;
                    b = {std::min<LONG>(b.left, x), std::min<LONG>(b.top, y), std::max<LONG>(b.right, x), std::max<LONG>(b.bottom, y)};
                }
        if (box) *box = b;
        return n;
    }
};

// A positive height asks for the cell, a negative one for the em. Antialiasing is off because the
// text test counts pixels of the exact text colour, and blended edges would be neither ink nor
// background. The caller deletes the font.
HFONT makeFont(int height, const char* face = "MS Sans Serif", int weight = FW_NORMAL) {
    return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       NONANTIALIASED_QUALITY, VARIABLE_PITCH, face);
}

// What a colour becomes in memory and what GetPixel reads back, per format.
TEST(Gdi, PixelPackingPerFormat) {
    struct Case { plat::DcFormat format; COLORREF colour; std::uint32_t memory; COLORREF readBack; };
    // RGB(8, 8, 8) in Rgb565 keeps 8 >> 3 = 1 for red and blue and 8 >> 2 = 2 for green, so 0x0800
    // + 0x0040 + 0x0001 = 0x0841. RGB(7, 7, 7) in Rgb555 loses all its bits, which shows that
    // channels are cut off and not rounded. Full channels must read back as 255, where shifting 31
    // left by 3 would give only 248.
    const Case cases[] = {
        {plat::DcFormat::Rgb565, RGB(255, 0, 0), 0xF800, RGB(255, 0, 0)},
        {plat::DcFormat::Rgb565, RGB(0, 255, 0), 0x07E0, RGB(0, 255, 0)},
        {plat::DcFormat::Rgb565, RGB(0, 0, 255), 0x001F, RGB(0, 0, 255)},
        {plat::DcFormat::Rgb565, RGB(255, 255, 0), 0xFFE0, RGB(255, 255, 0)},
        {plat::DcFormat::Rgb565, RGB(8, 8, 8), 0x0841, RGB(8, 8, 8)},
        {plat::DcFormat::Rgb555, RGB(255, 0, 0), 0x7C00, RGB(255, 0, 0)},
        {plat::DcFormat::Rgb555, RGB(0, 255, 0), 0x03E0, RGB(0, 255, 0)},
        {plat::DcFormat::Rgb555, RGB(255, 0, 255), 0x7C1F, RGB(255, 0, 255)},
        {plat::DcFormat::Rgb555, RGB(7, 7, 7), 0x0000, RGB(0, 0, 0)},
        {plat::DcFormat::Xrgb8888, RGB(0x12, 0x34, 0x56), 0x123456, RGB(0x12, 0x34, 0x56)},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4, c.format);
        // SetPixel returns the colour that was stored, not the one asked for, so it is held to the
        // same value as GetPixel.
        EXPECT_EQ(SetPixel(canvas.dc, 2, 1, c.colour), c.readBack);
        EXPECT_EQ(canvas.raw(2, 1), c.memory) << std::hex << c.colour;
        EXPECT_EQ(GetPixel(canvas.dc, 2, 1), c.readBack);
        // x = 4 is the first column past the canvas. Its bytes exist, as guard, so the refusal has
        // to come from the DC's width.
        EXPECT_EQ(GetPixel(canvas.dc, 4, 1), CLR_INVALID);
        EXPECT_EQ(SetPixel(canvas.dc, -1, 0, c.colour), CLR_INVALID);
        EXPECT_TRUE(canvas.guardIntact());
    }
}

TEST(Gdi, CreatePixelDCRejectsBadBuffers) {
    // 32 bytes, room for four rows of 8, on a 4-byte boundary, so the 32-bit case below is not
    // refused for its alignment.
    alignas(4) std::uint16_t pixels[16];
    EXPECT_EQ(plat::CreatePixelDC(nullptr, 4, 4, 8, plat::DcFormat::Rgb565), nullptr);
    EXPECT_EQ(plat::CreatePixelDC(pixels, 0, 4, 8, plat::DcFormat::Rgb565), nullptr);
    // Four pixels need 4 * 2 = 8 bytes, more than the pitch of 6. In 32 bits they need 16, more
    // than the 8 of the next case.
    EXPECT_EQ(plat::CreatePixelDC(pixels, 4, 4, 6, plat::DcFormat::Rgb565), nullptr);
    EXPECT_EQ(plat::CreatePixelDC(pixels, 4, 4, 8, plat::DcFormat::Xrgb8888), nullptr);
    // Three pixels take 6 bytes and fit in 7, so only the odd pitch is wrong: every second row
    // would start at an odd address.
    EXPECT_EQ(plat::CreatePixelDC(pixels, 3, 4, 7, plat::DcFormat::Rgb565), nullptr) << "odd pitch";
    // Two pixels fit in the pitch here; what is wrong is the start, one byte off a 16-bit
    // boundary.
    EXPECT_EQ(plat::CreatePixelDC(reinterpret_cast<char*>(pixels) + 1, 2, 2, 8, plat::DcFormat::Rgb565), nullptr);
}

// Fills and frames stay inside the DC and exclude right and bottom.
TEST(Gdi, FillsAndFramesAreClipped) {
    struct Case { RECT rect; bool frameOnly; int expectedPixels; };
    // {1, 1, 4, 3} covers 3 * 2 = 6 pixels, and {6, 6, 20, 20} keeps only 2 * 2 = 4 of the 8 by 8
    // canvas. Empty and inverted rectangles draw nothing. A frame is one pixel wide, so the whole
    // canvas gives 64 - 36 = 28. In the last case the frame follows the rectangle as given and is
    // clipped afterwards; clipping the rectangle first would draw 28 pixels instead of 0.
    const Case cases[] = {
        {{1, 1, 4, 3}, false, 6},
        {{-5, -5, 2, 2}, false, 4},
        {{6, 6, 20, 20}, false, 4},
        {{-100, -100, 100, 100}, false, 64},
        {{3, 3, 3, 9}, false, 0},
        {{5, 2, 1, 6}, false, 0},
        {{0, 0, 8, 8}, true, 28},
        {{2, 2, 5, 5}, true, 8},
        {{-1, -1, 9, 9}, true, 0},
    };
    for (const Case& c : cases) {
        Canvas canvas(8, 8, plat::DcFormat::Rgb565);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        // Both return 1 even when the rectangle is empty or none of it is visible.
        EXPECT_EQ(c.frameOnly ? FrameRect(canvas.dc, &c.rect, red) : FillRect(canvas.dc, &c.rect, red), 1);
        EXPECT_EQ(canvas.inked(), c.expectedPixels) << c.rect.left << "," << c.rect.top << " " << c.frameOnly;
        EXPECT_TRUE(canvas.guardIntact());
        // The brush was passed to the call and never selected, so it can be deleted without taking
        // it out of the DC.
        DeleteObject(red);
    }
}

TEST(Gdi, NullBrushAndPenDrawNothing) {
    Canvas canvas(8, 8, plat::DcFormat::Rgb565);
    const RECT all{0, 0, 8, 8};
    FillRect(canvas.dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    // Both have to be replaced: a new DC starts with a black pen and a white brush, and that brush
    // would fill the rectangle.
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    Rectangle(canvas.dc, 0, 0, 8, 8);
    EXPECT_EQ(canvas.inked(), 0);
    SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
    Rectangle(canvas.dc, 0, 0, 8, 8);
    // The null brush is still selected, so only the outline appears: 8 * 8 - 6 * 6 = 28.
    EXPECT_EQ(canvas.inked(), 28);
}

// A font's cell height follows the sign convention of CreateFontA.
TEST(Gdi, FontHeightConvention) {
    Canvas canvas(8, 8, plat::DcFormat::Rgb565);
    for (int height : {13, 18, 24, 40}) {
        HFONT cell = makeFont(height);
        // A negative height leaves out the internal leading, so the cell, ascent plus descent,
        // comes out taller than the number given.
        HFONT em = makeFont(-height);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(em, nullptr);
        TEXTMETRICA m{};
        SelectObject(canvas.dc, cell);
        ASSERT_TRUE(GetTextMetricsA(canvas.dc, &m));
        EXPECT_NEAR(m.tmHeight, height, 1) << height;
        EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
        EXPECT_GT(m.tmAveCharWidth, 0);
        SelectObject(canvas.dc, em);
        ASSERT_TRUE(GetTextMetricsA(canvas.dc, &m));
        EXPECT_GT(m.tmHeight, height) << "the cell of an em height is taller";
        // Selecting em above already let cell go. The stock font now releases em, so neither is in
        // use when it is deleted.
        SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(cell);
        DeleteObject(em);
    }
}

TEST(Gdi, FacesResolveThroughFontconfig) {
    // Asks only that some file is found, not which one: fontconfig answers an unknown or empty
    // name with its closest match, so a host without these faces can pass as well.
    for (const char* face : {"MS Sans Serif", "Comic Sans MS", "Arial", "", "No Such Face At All"})
        EXPECT_FALSE(plat::MatchFontFile(face, FW_NORMAL, false).empty()) << face;
}

// Transparent text only lays ink in the text colour inside its extent; opaque
// text fills the whole extent with the background first.
TEST(Gdi, TextOutInkAndBackground) {
    for (int mode : {TRANSPARENT, OPAQUE}) {
        Canvas canvas(120, 40, plat::DcFormat::Rgb565);
        HFONT font = makeFont(18, "Comic Sans MS");
        SelectObject(canvas.dc, font);
        SetTextColor(canvas.dc, RGB(255, 255, 0));
        SetBkColor(canvas.dc, RGB(0, 0, 255));
        // SetBkMode returns the previous mode. The canvas is new in each pass, so that is the
        // default, OPAQUE, both times.
        EXPECT_EQ(SetBkMode(canvas.dc, mode), OPAQUE);
        const char text[] = "Hola Señor";
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, text, 10, &size));
        EXPECT_GT(size.cx, 30);
        EXPECT_NEAR(size.cy, 18, 1);
        ASSERT_TRUE(TextOutA(canvas.dc, 5, 7, text, 10));

        RECT box{};
        const int n = canvas.inked(&box);
        EXPECT_GE(box.left, 5);
        EXPECT_GE(box.top, 7);
        // box.right is itself an inked column, so it must stay below the first column past the
        // extent.
        EXPECT_LT(box.right, 5 + size.cx);
        EXPECT_LT(box.bottom, 7 + size.cy);
        int yellow = 0, blue = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) {
                // Yellow and blue as Rgb565 stores them. Untouched pixels are 0, so text,
                // background and empty canvas can be told apart.
                yellow += canvas.raw(x, y) == 0xFFE0;
                blue += canvas.raw(x, y) == 0x001F;
            }
        EXPECT_GT(yellow, 20);
        if (mode == TRANSPARENT) {
            EXPECT_EQ(yellow, n) << "non-antialiased ink is the text colour only";
        } else {
            // Each pixel of the extent is either ink or background, with none left black. This
            // needs a canvas that holds the whole extent from (5, 7), or clipping would lower the
            // count.
            EXPECT_EQ(yellow + blue, size.cx * size.cy);
        }
        EXPECT_TRUE(canvas.guardIntact());
        SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
}

// Text is clipped to the DC; a long string far past the edge writes nothing outside.
TEST(Gdi, TextClipsAtTheEdges) {
    // Smaller than the text both ways: an em of 20 does not fit in 10 rows, and 20 letters run far
    // past 30 columns.
    Canvas canvas(30, 10, plat::DcFormat::Xrgb8888);
    HFONT font = makeFont(-20);
    SelectObject(canvas.dc, font);
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(1, 2, 3));
    // The negative origin cuts the text at the left and top, its size cuts it at the right and
    // bottom. Opaque mode sends the background fill through the same clipping.
    EXPECT_TRUE(TextOutA(canvas.dc, -7, -5, "WWWWWWWWWWWWWWWWWWWW", 20));
    // Text wholly outside and text of length 0 count as success; of these calls only the negative
    // length fails.
    EXPECT_TRUE(TextOutA(canvas.dc, 500, 500, "x", 1));
    EXPECT_TRUE(TextOutA(canvas.dc, 0, 0, "", 0));
    EXPECT_FALSE(TextOutA(canvas.dc, 0, 0, "x", -1));
    EXPECT_TRUE(canvas.guardIntact());
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// Line breaks, word wrap and alignment of DrawTextA, measured with DT_CALCRECT
// and with the ink it lays.
TEST(Gdi, DrawTextLayout) {
    Canvas canvas(200, 100, plat::DcFormat::Rgb565);
    HFONT font = makeFont(-11);
    SelectObject(canvas.dc, font);
    TEXTMETRICA m{};
    GetTextMetricsA(canvas.dc, &m);
    SIZE word{};
    // Measured so that the wrapping cases below follow the font the host supplies instead of a
    // fixed pixel width.
    GetTextExtentPoint32A(canvas.dc, "Texturas", 8, &word);

    struct Case { const char* text; int width; UINT format; int lines; };
    // In word.cx + 2 pixels "Texturas" takes a line by itself, then come "de baja" and "calidad":
    // three lines. The same width without DT_WORDBREAK stays at one. A carriage return with a line
    // feed makes one break, DT_SINGLELINE ignores breaks, a word wider than the rectangle is not
    // split, and an empty text still measures one line.
    const Case cases[] = {
        {"Texturas de baja calidad", 200, DT_LEFT, 1},
        {"Texturas de baja calidad\n(tarjetas)", 200, DT_LEFT, 2},
        {"Texturas de baja calidad\r\n(tarjetas)", 200, DT_LEFT, 2},
        {"Texturas de baja calidad\n(tarjetas)", 200, DT_SINGLELINE, 1},
        {"Texturas de baja calidad", word.cx + 2, DT_WORDBREAK, 3},
        {"Texturas de baja calidad", word.cx + 2, DT_LEFT, 1},
        {"Texturas", 3, DT_WORDBREAK, 1},
        {"", 100, DT_WORDBREAK, 1},
    };
    for (const Case& c : cases) {
        // The height starts at 0 and DT_CALCRECT fills it in. As the top is 0, bottom and the
        // returned height must agree.
        RECT r{0, 0, c.width, 0};
        EXPECT_EQ(DrawTextA(canvas.dc, c.text, -1, &r, c.format | DT_CALCRECT), c.lines * m.tmHeight) << c.text;
        EXPECT_EQ(r.bottom, c.lines * m.tmHeight);
    }
    EXPECT_EQ(canvas.inked(), 0) << "DT_CALCRECT draws nothing";

    // "&OK" shows as "OK" unless DT_NOPREFIX.
    RECT a{0, 0, 200, 20}, b{0, 0, 200, 20};
    DrawTextA(canvas.dc, "&OK", -1, &a, DT_CALCRECT);
    DrawTextA(canvas.dc, "OK", -1, &b, DT_CALCRECT);
    EXPECT_EQ(a.right, b.right);
    // By now a has been narrowed to the width of "OK". Without DT_WORDBREAK that width is no
    // limit, so it grows again to take in the ampersand.
    DrawTextA(canvas.dc, "&OK", -1, &a, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_GT(a.right, b.right);

    // Centred and right-aligned ink sits where the alignment puts it.
    struct Align { UINT format; int expectLeft; };
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkMode(canvas.dc, TRANSPARENT);
    SIZE okSize{};
    GetTextExtentPoint32A(canvas.dc, "OK", 2, &okSize);
    // If "OK" were 16 pixels wide, it would start at 0, at (200 - 16) / 2 = 92 and at 184. A new
    // canvas for each alignment keeps the ink of one out of the bounding box of the next.
    for (const Align& al : {Align{DT_LEFT, 0}, Align{DT_CENTER, (200 - okSize.cx) / 2}, Align{DT_RIGHT, 200 - okSize.cx}}) {
        Canvas fresh(200, 30, plat::DcFormat::Rgb565);
        SelectObject(fresh.dc, font);
        SetTextColor(fresh.dc, RGB(255, 255, 255));
        SetBkMode(fresh.dc, TRANSPARENT);
        RECT r{0, 0, 200, 30};
        // DT_VCENTER has an effect only together with DT_SINGLELINE.
        DrawTextA(fresh.dc, "OK", -1, &r, al.format | DT_SINGLELINE | DT_VCENTER);
        RECT box{};
        ASSERT_GT(fresh.inked(&box), 0);
        // The expected place is that of the text's extent. The ink begins a little off it,
        // depending on the glyph's own margin, hence the slack.
        EXPECT_NEAR(box.left, al.expectLeft, 3) << al.format;
        EXPECT_NEAR((box.top + box.bottom) / 2, 15, 3);
        SelectObject(fresh.dc, GetStockObject(SYSTEM_FONT));
    }
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// Deleting a font that a DC still uses keeps it alive until it is deselected.
TEST(Gdi, DeletingASelectedFontIsDeferred) {
    Canvas canvas(40, 20, plat::DcFormat::Rgb565);
    HFONT font = makeFont(12);
    SelectObject(canvas.dc, font);
    // Reports success though the font is in use, and the DC goes on drawing with it.
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(TextOutA(canvas.dc, 0, 0, "ok", 2));
    // The old handle comes back and is only compared. Deselecting the font completes its deletion,
    // so it must not be used or deleted again.
    EXPECT_EQ(SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT)), reinterpret_cast<HGDIOBJ>(font));
    EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT)));
    EXPECT_TRUE(TextOutA(canvas.dc, 0, 0, "ok", 2)) << "stock objects survive DeleteObject";
}

// Bitmap files load as DIB sections whose memory keeps the file's row order, and a
// memory DC reads them pixel for pixel.
TEST(GdiBitmap, LoadImageReadsBmpFiles) {
    TempGameFolder folder;
    // Colours are 0xRRGGBB with the top row first, whatever order the file uses. 0x123456 is the
    // fourth of six, so it begins the bottom row of the 3 by 2 picture; the byte check at the end
    // relies on that.
    const std::vector<std::uint32_t> rgb = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000001};
    const std::vector<std::uint32_t> palette = {0x000000, 0xFF8000, 0x2040FF};
    const std::vector<std::uint8_t> indices = {0, 1, 2, 1, 0, 2, 2, 1, 0, 1, 1, 1, 0, 0, 2};
    struct Case { const char* file; std::string bytes; int width, height, bits, stride; };
    // BMP rows are padded to a multiple of 4 bytes: 3 pixels of 3 bytes make 9, padded to 12, and
    // 5 pixels of 1 byte are padded to 8.
    const Case cases[] = {
        {"pics/bottom.bmp", BmpFile24(3, 2, rgb), 3, 2, 24, 12},
        {"pics/top.bmp", BmpFile24(3, 2, rgb, true), 3, 2, 24, 12},
        {"pics/pal.bmp", BmpFile8(5, 3, palette, indices), 5, 3, 8, 8},
    };
    for (const Case& c : cases) {
        folder.Write(c.file, c.bytes);
        std::string name = c.file;
        // "pics/bottom.bmp" becomes "PICS\BOTTOM.BMP" and must still find the file written in
        // lower case. The cast to unsigned char is needed because toupper is undefined for
        // negative values other than EOF.
        for (char& ch : name) ch = ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, name.c_str(), IMAGE_BITMAP, 0, 0,
                                                      LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr) << c.file;
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, c.height);
        EXPECT_EQ(bm.bmBitsPixel, c.bits);
        EXPECT_EQ(bm.bmWidthBytes, c.stride);

        HDC dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(SelectObject(dc, bitmap), nullptr) << "the memory DC's first bitmap comes back";
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint32_t want = c.bits == 8 ? palette[indices[y * c.width + x]] : rgb[y * c.width + x];
                // RGB puts red in the lowest byte, the reverse of 0xRRGGBB, so the channels are
                // taken apart and packed again.
                EXPECT_EQ(GetPixel(dc, x, y), RGB(want >> 16, (want >> 8) & 255, want & 255)) << c.file << " " << x << "," << y;
            }
        // Deleting the DC lets go of the bitmap but does not free it, so bm.bmBits can still be
        // read until DeleteObject below.
        DeleteDC(dc);
        if (c.bits == 24 && std::string(c.file) == "pics/bottom.bmp") {
            // The buffer starts with the bottom row, blue first.
            const auto* bytes = static_cast<const std::uint8_t*>(bm.bmBits);
            EXPECT_EQ(bytes[0], 0x56);
            EXPECT_EQ(bytes[1], 0x34);
            EXPECT_EQ(bytes[2], 0x12);
        }
        DeleteObject(bitmap);
    }
}

TEST(GdiBitmap, LoadImageRefusesBadFiles) {
    TempGameFolder folder;
    const std::string good = BmpFile24(4, 4, std::vector<std::uint32_t>(16, 0x808080));
    // Returns a copy of the good file with 2 or 4 bytes overwritten at one offset, so a case
    // differs from a loadable file in a single header field.
    auto patched = [&](size_t at, std::uint32_t value, int bytes) {
        std::string b = good;
        if (bytes == 2) plat::StoreU16(b.data() + at, static_cast<std::uint16_t>(value));
        else plat::StoreU32(b.data() + at, value);
        return b;
    };
    struct Case { const char* what; std::string bytes; };
    // The offsets are those of the BMP headers: 10 pixel offset, 14 header size, 18 width, 22
    // height, 28 bits per pixel, 30 compression. The two headers take 14 + 40 = 54 bytes, so a
    // file cut there has no pixels. The last case moves the pixel offset to 54, where the palette
    // begins; the explicit length 4 keeps the zero bytes, at which a C string would end.
    const Case cases[] = {
        {"empty", ""},
        {"not BM", "XY" + good.substr(2)},
        {"header only", good.substr(0, 54)},
        {"pixels cut short", good.substr(0, good.size() - 1)},
        {"compressed", patched(30, 1, 4)},
        {"four bits", patched(28, 4, 2)},
        {"huge width", patched(18, 0x7FFFFFFF, 4)},
        {"zero height", patched(22, 0, 4)},
        {"pixel offset past the end", patched(10, 0xFFFFFF00u, 4)},
        {"header size past the end", patched(14, 0x7FFFFFFF, 4)},
        {"palette over the pixels", BmpFile8(2, 2, {0, 1, 2}, {0, 1, 2, 0}).replace(10, 4, std::string("\x36\0\0\0", 4))},
    };
    for (const Case& c : cases) {
        folder.Write("bad.bmp", c.bytes);
        EXPECT_EQ(LoadImageA(nullptr, "bad.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr) << c.what;
    }
    // The unpatched file has to load, or the refusals above would prove nothing.
    folder.Write("good.bmp", good);
    EXPECT_EQ(LoadImageA(nullptr, "missing.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, "good.bmp", IMAGE_BITMAP, 0, 0, 0), nullptr) << "there are no resources";
    HANDLE loaded = LoadImageA(nullptr, "good.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    EXPECT_NE(loaded, nullptr);
    DeleteObject(static_cast<HBITMAP>(loaded));
}

// A DIB section's memory is where a memory DC draws; rows run from the bottom
// unless the height is negative.
TEST(GdiBitmap, DibSectionMemoryLayout) {
    struct Case { LONG height; int bits; size_t topLeftByte; std::uint32_t bytes; };
    // A row of 2 pixels takes 6 bytes padded to 8 in 24 bits, 8 in 32 and 4 in 16; the top row
    // starts there when it comes second in the buffer. The last number is how many bytes white
    // must set: 3 in 32 bits, as the fourth holds no colour.
    const Case cases[] = {
        {2, 24, 8, 3},    // bottom-up: the top row is the second row of the buffer (stride 8)
        {-2, 24, 0, 3},
        {2, 32, 8, 3},
        {2, 16, 4, 2},
    };
    for (const Case& c : cases) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, c.height, 1, static_cast<WORD>(c.bits), BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_NE(bits, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, bitmap);
        // Drawn through the DC and read back through the pointer, so both must reach the same
        // memory.
        SetPixel(dc, 0, 0, RGB(255, 255, 255));
        const auto* memory = static_cast<const std::uint8_t*>(bits);
        for (std::uint32_t i = 0; i < c.bytes; ++i)
            EXPECT_NE(memory[c.topLeftByte + i], 0) << c.height << " " << c.bits;
        EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 0));
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    BITMAPINFO bad{};
    bad.bmiHeader = {sizeof(BITMAPINFOHEADER), 0, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Not null beforehand, so the check below proves that a failed call clears the pointer.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    // With the width put right, the 4 bits per pixel are what is left to refuse.
    bad.bmiHeader.biWidth = 2;
    bad.bmiHeader.biBitCount = 4;
    EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

// BitBlt converts between layouts and stays inside both DCs.
TEST(GdiBitmap, BitBltCopiesAndClips) {
    TempGameFolder folder;
    std::vector<std::uint32_t> rgb(16);
    // Rows are four wide, so even columns are green and odd ones red in each row. No pixel is
    // black, so inked() counts exactly the pixels copied.
    for (int i = 0; i < 16; ++i) rgb[i] = i % 2 ? 0xFF0000 : 0x00FF00;
    folder.Write("p.bmp", BmpFile24(4, 4, rgb));
    auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, "p.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(bitmap, nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    SelectObject(source, bitmap);

    struct Case { int x, y, w, h, sx, sy; int expectedPixels; };
    // At (-2, -1) two columns and one row fall outside, which leaves 2 * 3 = 6. From (2, 2) the
    // source has only 2 * 2 = 4 pixels left, however large the size asked for. With sx = -3 only
    // the last of the four columns has a source pixel, which gives 1 * 4 = 4.
    const Case cases[] = {
        {0, 0, 4, 4, 0, 0, 16},
        {6, 6, 4, 4, 0, 0, 4},
        {-2, -1, 4, 4, 0, 0, 6},
        {0, 0, 10, 10, 2, 2, 4},
        {0, 0, 4, 4, -3, 0, 4},
        {9, 9, 4, 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        for (plat::DcFormat format : {plat::DcFormat::Rgb565, plat::DcFormat::Xrgb8888}) {
            Canvas canvas(8, 8, format);
            // Succeeds even when clipping leaves nothing to copy, as in the last case.
            EXPECT_TRUE(BitBlt(canvas.dc, c.x, c.y, c.w, c.h, source, c.sx, c.sy, SRCCOPY));
            EXPECT_EQ(canvas.inked(), c.expectedPixels) << c.x << "," << c.y << " from " << c.sx << "," << c.sy;
            EXPECT_TRUE(canvas.guardIntact());
        }
    }
    Canvas canvas(8, 8, plat::DcFormat::Rgb565);
    BitBlt(canvas.dc, 1, 1, 2, 1, source, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.raw(1, 1), 0x07E0u);
    EXPECT_EQ(canvas.raw(2, 1), 0xF800u);
    // Same layout both sides, overlapping: a row copy that moves left.
    Canvas copy(8, 1, plat::DcFormat::Rgb565);
    COLORREF stored[8];
    // Keeps what SetPixel says was stored, since five bits of red may not hold the value asked for
    // exactly.
    for (int x = 0; x < 8; ++x) stored[x] = SetPixel(copy.dc, x, 0, RGB(x * 32, 0, 0));
    BitBlt(copy.dc, 0, 0, 7, 1, copy.dc, 1, 0, SRCCOPY);
    // Each pixel takes its right neighbour's colour and the last keeps its own. A copy running
    // from the right end would overwrite pixels before reading them and spread stored[7] along the
    // row.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(GetPixel(copy.dc, x, 0), stored[std::min(x + 1, 7)]) << x;
    EXPECT_EQ(canvas.raw(0, 0), 0u);
    EXPECT_FALSE(BitBlt(canvas.dc, 0, 0, 4, 4, source, 0, 0, 0x00EE0086)) << "only SRCCOPY";

    // A bitmap goes into one memory DC at a time, and never into a pixel DC.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_EQ(SelectObject(canvas.dc, bitmap), nullptr);
    // Deleting it while selected waits for the DC.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(GetPixel(source, 1, 0), RGB(255, 0, 0));
    DeleteDC(other);
    // This DC still held the bitmap, so the delete asked for above is completed here.
    DeleteDC(source);
}

}  // namespace
