// The face and clothes composers: which layer covers which pixel, the order
// and weights of the blends, the reuse of the result image, and the clothes
// images reloaded after their pixels were freed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmp_writer.h"
#include "client/frontend/Cara.h"
#include "client/kernel/config.h"
#include "client_fixture.h"
#include "tools/tff/TffWriter.h"

namespace {

// One blend of a channel, as the composers weigh it.
float Blend(float c, int v, int a) { return (1.0f - AlphaTable[a]) * c + AlphaTable[a] * static_cast<float>(v); }

// A w x h 24-bit image of one colour.
bmp* Plain(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto* image = new bmp;
    EXPECT_TRUE(image->Allocate(w, h, kBmpRgb24));
    for (int i = 0; i < w * h; ++i) image->pixels[3 * i] = r, image->pixels[3 * i + 1] = g, image->pixels[3 * i + 2] = b;
    return image;
}

// An index layer of w x h pixels of one index and alpha, placed at (x, y).
void IndexLayer(Componente& layer, int x, int y, int w, int h, std::uint8_t index, std::uint8_t alpha) {
    // The pairs lie as index, then alpha, the layout given to Create as kBmpIndexAlpha. The buffer
    // comes from malloc and goes to the layer; nothing here frees it afterwards.
    auto* p = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(w) * h * 2));
    for (int i = 0; i < w * h; ++i) p[2 * i] = index, p[2 * i + 1] = alpha;
    ASSERT_TRUE(layer.Create(p, w, h, kBmpIndexAlpha));
    layer.x = x, layer.y = y;
}

// An RGBA image of w x h pixels of one colour.
bmp* Rgba(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    auto* p = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * h * 4));
    for (int i = 0; i < w * h; ++i) p[4 * i] = r, p[4 * i + 1] = g, p[4 * i + 2] = b, p[4 * i + 3] = a;
    return new bmp(p, w, h, kBmpRgba32);
}

// A palette whose colour i is (i, 255 - i, 7).
bmp* Palette() {
    auto* p = static_cast<std::uint8_t*>(std::malloc(768));
    for (int i = 0; i < 256; ++i) p[3 * i] = static_cast<std::uint8_t>(i), p[3 * i + 1] = static_cast<std::uint8_t>(255 - i), p[3 * i + 2] = 7;
    return new bmp(p, 256, 1, kBmpRgb24);
}

// Holds only for images of three bytes a pixel without padding between rows; the result points at
// red, with green at [1] and blue at [2]. Coordinates are not checked, so a test must stay inside
// the image.
const std::uint8_t* At(const bmp* image, int x, int y) { return image->pixels + (y * image->width + x) * 3; }

// Gives every test a grey 40 x 40 base and a full palette whose red and green tell which index was
// drawn. MantenerCapas outlives a test, so its value is kept in SetUp and put back in TearDown.
class CaraTest : public ClientFolderTest {
protected:
    void SetUp() override {
        ClientFolderTest::SetUp();
        // Blend reads the same AlphaTable for the expected colours, so the table has to be filled
        // before a test body runs.
        InitAlphaTable();
        base_.image = Plain(40, 40, 100, 100, 100);
        palette_.reset(Palette());
        kept_ = MantenerCapas;
    }
    void TearDown() override {
        MantenerCapas = kept_;
        ClientFolderTest::TearDown();
    }
    Base base_;
    std::unique_ptr<bmp> palette_;
    BYTE kept_ = 0;
};

// The blend tests take their expected values from this same table, where a wrong entry could shift
// both sides alike; here entries are held to fixed numbers.
TEST_F(CaraTest, TheBlendWeightsRunFromZeroToOne) {
    EXPECT_EQ(AlphaTable[0], 0.0f);
    EXPECT_EQ(AlphaTable[255], 1.0f);
    EXPECT_EQ(AlphaTable[11], 11.0f / 255.0f);
}

TEST_F(CaraTest, WithoutLayersTheFaceIsItsBase) {
    // The product wraps at 256 and 7 is odd, so the bytes repeat only after 256 steps; a copy
    // shifted by a pixel or a row would not compare equal.
    for (int i = 0; i < 40 * 40 * 3; ++i) base_.image->pixels[i] = static_cast<std::uint8_t>(i * 7);
    FaceTexture face;
    ASSERT_TRUE(face.ComposeFaceTexture(&base_, nullptr, nullptr, nullptr, nullptr, palette_.get()));
    EXPECT_EQ(0, std::memcmp(face.image->pixels, base_.image->pixels, 40 * 40 * 3));
    EXPECT_FALSE(face.ComposeFaceTexture(nullptr, nullptr, nullptr, nullptr, nullptr, palette_.get()));
    ASSERT_NE(face.image, nullptr);  // a null base leaves the holder as it was
    Base empty;
    EXPECT_FALSE(face.ComposeFaceTexture(&empty, nullptr, nullptr, nullptr, nullptr, palette_.get()));
}

TEST_F(CaraTest, ALayerNeverDrawsItsOutermostRowsAndColumns) {
    Componente hair;
    IndexLayer(hair, 10, 10, 20, 20, 200, 255);
    FaceTexture face;
    ASSERT_TRUE(face.ComposeFaceTexture(&base_, &hair, nullptr, nullptr, nullptr, palette_.get()));
    for (int x = 5; x < 35; ++x) {
        // The layer covers 10 to 29 and loses one pixel at each end, which leaves 11 to 28. Index
        // 200 is the colour (200, 55, 7), and alpha 255 replaces the base entirely: red is checked
        // along row 20, green down column 20.
        const bool drawn = x >= 11 && x <= 28;
        EXPECT_EQ(At(face.image, x, 20)[0], drawn ? 200 : 100) << x;
        EXPECT_EQ(At(face.image, 20, x)[1], drawn ? 55 : 100) << x;
    }
}

TEST_F(CaraTest, OfHairAndBeardTheStrongerIsDrawnTheBeardOnEqualAlphas) {
    const struct {
        int hairAlpha, beardAlpha;
        int shows;  // palette index blended, or -1 for the base
    } cases[] = {
        {200, 100, 10}, {100, 200, 20}, {150, 150, 20}, {0, 0, -1}, {90, 0, 10}, {0, 90, 20},
    };
    for (const auto& c : cases) {
        Componente hair, beard;
        IndexLayer(hair, 0, 0, 40, 40, 10, static_cast<std::uint8_t>(c.hairAlpha));
        IndexLayer(beard, 0, 0, 40, 40, 20, static_cast<std::uint8_t>(c.beardAlpha));
        FaceTexture face;
        ASSERT_TRUE(face.ComposeFaceTexture(&base_, &hair, nullptr, &beard, nullptr, palette_.get()));
        const int alpha = c.shows == 10 ? c.hairAlpha : c.beardAlpha;
        // The result is cut to a whole number, not rounded. For alphas 150 and 150 the beard gives
        // 100 * 105/255 + 20 * 150/255 = 52.9, so 52 is expected. The hair must not show through:
        // only one of the two layers is blended.
        const int red = c.shows < 0 ? 100 : static_cast<int>(Blend(100, c.shows, alpha));
        EXPECT_EQ(At(face.image, 5, 5)[0], red) << c.hairAlpha << " over " << c.beardAlpha;
    }
}

TEST_F(CaraTest, EyebrowsThenMakeUpAreBlendedOverHairInThatOrder) {
    Componente hair, eyebrows, makeup;
    IndexLayer(hair, 0, 0, 40, 40, 60, 128);
    IndexLayer(eyebrows, 0, 0, 40, 40, 30, 77);
    bmp* paint = Rgba(40, 40, 250, 10, 90, 11);
    makeup.image = paint;
    FaceTexture face;
    ASSERT_TRUE(face.ComposeFaceTexture(&base_, &hair, &eyebrows, nullptr, &makeup, palette_.get()));
    // The running colour stays a float through all three layers and is cut only at the end. Green
    // goes 147.69, 171.03, 164.09 and ends as 164; cutting after each layer would give 163.
    float r = Blend(100, 60, 128), g = Blend(100, 195, 128), b = Blend(100, 7, 128);
    r = Blend(r, 30, 77), g = Blend(g, 225, 77), b = Blend(b, 7, 77);
    r = Blend(r, 250, 11), g = Blend(g, 10, 11), b = Blend(b, 90, 11);
    EXPECT_EQ(At(face.image, 9, 9)[0], static_cast<int>(r));
    EXPECT_EQ(At(face.image, 9, 9)[1], static_cast<int>(g));
    EXPECT_EQ(At(face.image, 9, 9)[2], static_cast<int>(b));
    // Make-up with alpha 10 changes nothing.
    for (int i = 0; i < 40 * 40; ++i) paint->pixels[4 * i + 3] = 10;
    // A fresh face with make-up alone isolates the cutoff: blended at alpha 10, red would become
    // 105, while alpha 11 above still counts.
    FaceTexture plain;
    ASSERT_TRUE(plain.ComposeFaceTexture(&base_, nullptr, nullptr, nullptr, &makeup, palette_.get()));
    EXPECT_EQ(At(plain.image, 9, 9)[0], 100);
}

TEST_F(CaraTest, LayersOutsideTheBaseOrOfAnotherFormatOrIndexOutsideThePaletteDrawNothingAmiss) {
    Componente far, wrong, partly, beyond;
    IndexLayer(far, 1000, -1000, 30, 30, 1, 255);
    wrong.image = Rgba(40, 40, 1, 2, 3, 255);  // a 4-byte image given as hair
    IndexLayer(partly, 30, 30, 30, 30, 250, 255);
    FaceTexture face;
    // The 4-byte image goes in the eyebrows' place and the partly outside layer in the beard's.
    // That layer starts at (30, 30) and runs past the base's edge at 40, so (35, 35) is coloured
    // while (20, 20) keeps the base.
    ASSERT_TRUE(face.ComposeFaceTexture(&base_, &far, &wrong, &partly, nullptr, palette_.get()));
    EXPECT_EQ(At(face.image, 20, 20)[0], 100);
    EXPECT_EQ(At(face.image, 35, 35)[0], 250);
    // A palette of 16 colours colours nothing past index 15.
    auto* small = static_cast<std::uint8_t*>(std::malloc(48));
    // All 16 colours are black, so an index 16 wrapped or clamped into the palette would show as 0
    // instead of the base's 100.
    std::memset(small, 0, 48);
    bmp sixteen(small, 16, 1, kBmpRgb24);
    IndexLayer(beyond, 0, 0, 40, 40, 16, 255);
    ASSERT_TRUE(face.ComposeFaceTexture(&base_, &beyond, nullptr, nullptr, nullptr, &sixteen));
    EXPECT_EQ(At(face.image, 20, 20)[0], 100);
    // Without a palette an index layer has no colours to draw, yet the composition still succeeds
    // with the base.
    ASSERT_TRUE(face.ComposeFaceTexture(&base_, &beyond, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(At(face.image, 20, 20)[0], 100);
}

TEST_F(CaraTest, ComposingAgainAtTheSameSizeReusesTheImage) {
    FaceTexture face;
    ASSERT_TRUE(face.ComposeFaceTexture(&base_, nullptr, nullptr, nullptr, nullptr, palette_.get()));
    const bmp* first = face.image;
    const std::uint8_t* pixels = face.image->pixels;
    ASSERT_TRUE(face.ComposeFaceTexture(&base_, nullptr, nullptr, nullptr, nullptr, palette_.get()));
    // Both the bmp object and its pixel buffer must be the same, so a holder of either pointer
    // stays valid while the size does not change.
    EXPECT_EQ(face.image, first);
    EXPECT_EQ(face.image->pixels, pixels);
    Base bigger;
    bigger.image = Plain(64, 64, 1, 1, 1);
    ASSERT_TRUE(face.ComposeFaceTexture(&bigger, nullptr, nullptr, nullptr, nullptr, palette_.get()));
    EXPECT_EQ(face.image->width, 64);
    face.Release();
    EXPECT_EQ(face.image, nullptr);
}

TEST_F(CaraTest, ClothesLayerOneLiesAgainstTheRightEdgeAndLayerTwoOverItAgainstTheLeft) {
    std::unique_ptr<bmp> body(Plain(256, 8, 50, 50, 50));
    std::unique_ptr<bmp> trousers(Rgba(100, 8, 200, 0, 0, 255)), shirt(Rgba(180, 8, 0, 200, 0, 128));
    ClothesTexture clothes;
    ASSERT_TRUE(clothes.ComposeClothesTexture(body.get(), trousers.get(), nullptr));
    // The trousers are 100 wide on a base of 256, so they begin at 256 - 100 = 156; 155 is the
    // last column of bare body.
    for (const int x : {0, 155, 156, 255}) EXPECT_EQ(At(clothes.image, x, 3)[0], x >= 156 ? 200 : 50) << x;
    ASSERT_TRUE(clothes.ComposeClothesTexture(body.get(), trousers.get(), shirt.get()));
    // The shirt covers 0 to 179 and so overlaps the trousers from 156 to 179. There red is 200 *
    // 127/255, cut to 99; over the body it is 50 * 127/255, cut to 24; from 180 on the trousers
    // show unblended.
    for (const int x : {0, 100, 155, 156, 179, 180, 255}) {
        const float under = x >= 156 ? 200.0f : 50.0f;
        const int red = x < 180 ? static_cast<int>(Blend(under, 0, 128)) : static_cast<int>(under);
        EXPECT_EQ(At(clothes.image, x, 7)[0], red) << x;
    }
    EXPECT_FALSE(clothes.ComposeClothesTexture(nullptr, trousers.get(), shirt.get()));
    // Each composition added a use to every image it used.
    EXPECT_EQ(body->uses, 3);
    // Two successful compositions on top of the one use it had already; the shirt was in only one
    // of them. The failed call without a body counts nothing.
    EXPECT_EQ(trousers->uses, 3);
    EXPECT_EQ(shirt->uses, 2);
}

TEST_F(CaraTest, LayersShorterOrWiderThanTheBaseAreNotReadPastTheirPixels) {
    std::unique_ptr<bmp> body(Plain(64, 10, 50, 50, 50));
    std::unique_ptr<bmp> shorter(Rgba(20, 4, 200, 0, 0, 255)), wider(Rgba(80, 10, 0, 0, 200, 255));
    ClothesTexture clothes;
    // The short layer lies on columns 44 to 63 and rows 0 to 3; the wide one is cut at the base's
    // 64 columns. Each layer must be stepped through by its own width, not the base's.
    ASSERT_TRUE(clothes.ComposeClothesTexture(body.get(), shorter.get(), wider.get()));
    EXPECT_EQ(At(clothes.image, 63, 3)[2], 200);  // the wide layer covers all
    EXPECT_EQ(At(clothes.image, 63, 3)[0], 0);
    ASSERT_TRUE(clothes.ComposeClothesTexture(body.get(), shorter.get(), nullptr));
    EXPECT_EQ(At(clothes.image, 63, 3)[0], 200);
    EXPECT_EQ(At(clothes.image, 63, 4)[0], 50);  // below the short layer
}

TEST_F(CaraTest, ClothesImagesWhosePixelsWereFreedAreLoadedAgainFromTheirNames) {
    MantenerCapas = 0;
    // The three bytes of the colour are equal, so the channel order in the file cannot affect the
    // expected 0x30.
    Write("CUERPO.BMP", BmpFile24(16, 4, std::vector<std::uint32_t>(64, 0x303030)));
    std::vector<std::uint8_t> rgba(8 * 4 * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 240, rgba[i + 3] = 255;
    Write("ROPA.RGBA", tff::RawImage(8, 4, rgba));
    bmp body, layer;
    // The images get only a name; their pixels are first read from the files during the
    // composition.
    body.SetName("CUERPO.BMP");
    layer.SetName("ROPA.RGBA");
    ClothesTexture clothes;
    ASSERT_TRUE(clothes.ComposeClothesTexture(&body, &layer, nullptr));
    // The layer is 8 wide on a base of 16, so it covers columns 8 to 15 and column 0 stays body.
    EXPECT_EQ(At(clothes.image, 15, 0)[0], 240);
    EXPECT_EQ(At(clothes.image, 0, 0)[0], 0x30);
    EXPECT_EQ(body.uses, 1);
    // Release drops the pixels but the name must survive it, since the next composition finds the
    // file by that name.
    layer.Release();
    EXPECT_EQ(layer.pixels, nullptr);
    ASSERT_TRUE(clothes.ComposeClothesTexture(&body, &layer, nullptr));
    EXPECT_EQ(At(clothes.image, 15, 0)[0], 240);
    // An image that cannot be loaded again: the base fails the composition, a layer is left out.
    bmp lost, lostLayer;
    lost.SetName("NONE.BMP");
    lostLayer.SetName("NONE.RGBA");
    EXPECT_FALSE(clothes.ComposeClothesTexture(&lost, nullptr, nullptr));
    ASSERT_TRUE(clothes.ComposeClothesTexture(&body, &lostLayer, nullptr));
    // The face of the last success had 240 here, so 0x30 also shows that the result was drawn
    // afresh from the body. A layer left out gains no use.
    EXPECT_EQ(At(clothes.image, 15, 0)[0], 0x30);
    EXPECT_EQ(lostLayer.uses, 0);
}

}  // namespace
