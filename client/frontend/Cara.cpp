// Composing the characters' face and clothes textures.

#include "client/frontend/Cara.h"

#include <new>

#include "Orvane/Login.h"

float AlphaTable[256];

void InitAlphaTable() {
    for (int i = 0; i < 256; ++i) AlphaTable[i] = static_cast<float>(i) / 255.0f;
}

namespace {

struct Colour {
    float r, g, b;
    void Blend(const std::uint8_t* v, std::uint8_t alpha) {
        const float w = AlphaTable[alpha], keep = 1.0f - w;
        r = keep * r + w * static_cast<float>(v[0]);
        g = keep * g + w * static_cast<float>(v[1]);
        b = keep * b + w * static_cast<float>(v[2]);
    }
    void Store(std::uint8_t* out) const {
        out[0] = static_cast<std::uint8_t>(r);
        out[1] = static_cast<std::uint8_t>(g);
        out[2] = static_cast<std::uint8_t>(b);
    }
};

// The result image of a composition: the held one when it matches the base, else a new one.
bmp* ResultFor(bmp*& held, const bmp& base) {
    if (held && held->pixels && held->width == base.width && held->height == base.height && held->format == base.format)
        return held;
    delete held;
    held = new (std::nothrow) bmp;
    if (held && !held->Allocate(base.width, base.height, kBmpRgb24)) {
        delete held;
        held = nullptr;
    }
    return held;
}

// A face layer's pixel under (x, y) of the base, or null when the layer does
// not cover it: strictly inside, so its outermost rows and columns are never drawn.
const std::uint8_t* LayerPixel(const Componente* layer, int bytes, int x, int y) {
    if (!layer || !layer->image || !layer->image->pixels || bmp::BytesPerPixel(layer->image->format) != bytes)
        return nullptr;
    const bmp& image = *layer->image;
    const long lx = static_cast<long>(x) - layer->x, ly = static_cast<long>(y) - layer->y;
    if (lx <= 0 || ly <= 0 || lx >= image.width - 1 || ly >= image.height - 1) return nullptr;
    return image.pixels + (static_cast<std::size_t>(ly) * image.width + static_cast<std::size_t>(lx)) * bytes;
}

// The colour of a palette index, or null outside the palette.
const std::uint8_t* PaletteColour(const bmp* palette, std::uint8_t index) {
    if (!palette || !palette->pixels || palette->format != kBmpRgb24 ||
        static_cast<long>(index) >= static_cast<long>(palette->width) * palette->height)
        return nullptr;
    return palette->pixels + static_cast<std::size_t>(index) * 3;
}

// An index layer's pixel blended through the palette (nothing for an index outside it).
void BlendIndexed(Colour& c, const std::uint8_t* pixel, const bmp* palette) {
    if (const std::uint8_t* colour = PaletteColour(palette, pixel[0])) c.Blend(colour, pixel[1]);
}

// Makes sure an image holds its pixels in its format (reloaded from its name
// when they were freed) and adds a use; false when it cannot be loaded.
bool TakeImage(bmp* image, int format) {
    if (!image->pixels) {
        const bool loaded =
            image->name && (format == kBmpRgba32 ? image->LoadRaw32(image->name) : image->LoadBMP(image->name));
        if (!loaded) {
            LogPrintf("\nERROR: Capa de ropa %s no cargada", image->name ? image->name : "(sin nombre)");
            return false;
        }
    }
    if (image->format != format) return false;
    image->AddRef();
    return true;
}

// The pixel of a clothes layer under column x of row y: layer 1 lies against the
// right edge of the base, layer 2 against the left edge.
const std::uint8_t* ClothesPixel(const bmp* layer, int baseWidth, bool right, int x, int y) {
    if (!layer) return nullptr;
    const int column = right ? x - (baseWidth - layer->width) : x;
    if (column < 0 || column >= layer->width || y >= layer->height) return nullptr;
    return layer->pixels + (static_cast<std::size_t>(y) * layer->width + static_cast<std::size_t>(column)) * 4;
}

}  // namespace

bool FaceTexture::ComposeFaceTexture(const Base* base, const Componente* hair, const Componente* eyebrows,
                                     const Componente* beard, const Componente* makeup, const bmp* palette) {
    if (!base) return false;
    const bmp* source = base->image;
    if (!source || !source->pixels || source->format != kBmpRgb24) {
        LogPrintf("%s", "\nERROR: Cara base sin imagen");
        return false;
    }
    bmp* result = ResultFor(image, *source);
    if (!result) return false;
    for (int y = 0; y < source->height; ++y) {
        for (int x = 0; x < source->width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * source->width + x) * 3;
            const std::uint8_t* p = source->pixels + at;
            Colour c{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
            // Of hair and beard the stronger one is drawn; the beard on equal alphas.
            const std::uint8_t* h = LayerPixel(hair, 2, x, y);
            const std::uint8_t* b = LayerPixel(beard, 2, x, y);
            if (h && b) {
                if (h[1] > b[1]) BlendIndexed(c, h, palette);
                else if (b[1] != 0) BlendIndexed(c, b, palette);
            } else if (h || b) {
                const std::uint8_t* one = h ? h : b;
                if (one[1] != 0) BlendIndexed(c, one, palette);
            }
            if (const std::uint8_t* e = LayerPixel(eyebrows, 2, x, y); e && e[1] != 0) BlendIndexed(c, e, palette);
            if (const std::uint8_t* m = LayerPixel(makeup, 4, x, y); m && m[3] > 10) c.Blend(m, m[3]);
            c.Store(result->pixels + at);
        }
    }
    return true;
}

void FaceTexture::Release() {
    delete image;
    image = nullptr;
}

bool ClothesTexture::ComposeClothesTexture(bmp* base, bmp* layer1, bmp* layer2) {
    if (!base || !TakeImage(base, kBmpRgb24)) return false;
    // A layer that cannot be loaded again, or is not 32-bit, is left out.
    if (layer1 && !TakeImage(layer1, kBmpRgba32)) layer1 = nullptr;
    if (layer2 && !TakeImage(layer2, kBmpRgba32)) layer2 = nullptr;
    bmp* result = ResultFor(image, *base);
    if (!result) return false;
    for (int y = 0; y < base->height; ++y) {
        for (int x = 0; x < base->width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * base->width + x) * 3;
            const std::uint8_t* p = base->pixels + at;
            Colour c{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
            if (const std::uint8_t* l = ClothesPixel(layer1, base->width, true, x, y)) c.Blend(l, l[3]);
            if (const std::uint8_t* l = ClothesPixel(layer2, base->width, false, x, y)) c.Blend(l, l[3]);
            c.Store(result->pixels + at);
        }
    }
    return true;
}

void ClothesTexture::Release() {
    delete image;
    image = nullptr;
}
