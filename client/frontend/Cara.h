#pragma once
// The face and clothes textures of the characters, composed in memory from
// small layers: a face base with hair, eyebrows, beard and make-up blended
// over it (the index layers coloured from a hair palette), and a body base
// with two clothes layers. Every blend weighs a layer's colour by its alpha
// through AlphaTable.

#include "client/toolkit/Base.h"
#include "client/toolkit/Componente.h"
#include "client/toolkit/bmp.h"

// -- The program: filled once by InitAlphaTable, never freed --
// 256 weights: entry i is i / 255 in single precision.
extern float AlphaTable[256];
// Fills AlphaTable (once, at start-up).
void InitAlphaTable();
// At the end of a game: the face and clothes textures composed for the room's
// characters leave BrenmoorWorld's material library (the next game composes
// them again); those of other worlds stay.
void ReleaseFaceImages();

// The last composed face; it owns its image.
class FaceTexture {
public:
    bmp* image = nullptr;

    FaceTexture() = default;
    ~FaceTexture() { Release(); }
    FaceTexture(const FaceTexture&) = delete;
    FaceTexture& operator=(const FaceTexture&) = delete;

    // Composes a face from a base and up to four layers (any may be null) into
    // the held image, reused while the base's size and format stay. Hair,
    // eyebrows and beard are index layers coloured from the 256-colour palette;
    // make-up carries its own colour. False without a base or its 24-bit image.
    bool ComposeFaceTexture(const Base* base, const Componente* hair, const Componente* eyebrows,
                            const Componente* beard, const Componente* makeup, const bmp* palette);
    // Deletes the held image.
    void Release();
};

// The last composed clothes texture; it owns its image.
class ClothesTexture {
public:
    bmp* image = nullptr;

    ClothesTexture() = default;
    ~ClothesTexture() { Release(); }
    ClothesTexture(const ClothesTexture&) = delete;
    ClothesTexture& operator=(const ClothesTexture&) = delete;

    // Composes a body base with layer 1 against its right edge and layer 2
    // against its left edge, above layer 1 (either may be null). Images whose
    // pixels were freed are loaded again from their names; each image used
    // gains a use. False without a base, or when the base cannot be loaded.
    bool ComposeClothesTexture(bmp* base, bmp* layer1, bmp* layer2);
    void Release();
};
