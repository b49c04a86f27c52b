// PCX files loaded as textures of a material, on the headless 3D device: the
// first byte picks the load flags (mip levels, alpha), the quarter-size
// reduction and its filter, and whether the rest is one picture ("T.PCX") or
// two numbered frames ("T1.PCX", "T2.PCX" behind a T.PCX that is no picture;
// two bytes give the first frame's length). A second material of the same name
// shares the texture; the colour key is set and the animation stepped.
// A loaded texture's sizes match its block, and every frame has a surface.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Orvane/AppFrame.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "fuzz_video.h"
#include "platform/files.h"

namespace {

// The picture's declared size, so that the harness leaves out what the PCX
// reader would refuse anyway and keeps every run small.
bool SmallPicture(const std::uint8_t* data, std::size_t size) {
    if (size < 128) return true;  // refused by the reader at once
    auto s16 = [&](int at) { return static_cast<std::int16_t>(data[at] | data[at + 1] << 8); };
    const long w = s16(8) - s16(4) + 1, h = s16(10) - s16(6) + 1;
    return w <= 0 || h <= 0 || w * h <= 256L * 256L;
}

void WriteFile(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = GameFileOpen(name, "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "pcx_texture_fuzz: %s\n", what);
    std::abort();
}

// A loaded material's sizes agree with its texture (and, for one picture, with
// the picture), and every frame has a surface.
void CheckLoaded(const MATERIAL& m, bool onePicture) {
    const BLOCK* block = m.texture.Get();
    Check(block != nullptr, "a loaded material has no texture");
    Check(m.surface == block->surface && m.surface != nullptr, "the material's surface is not its texture's");
    Check(m.textureWidth == block->width && m.textureHeight == block->height, "texture size differs from the block");
    Check(m.textureWidth > 0 && m.textureHeight > 0, "empty texture");
    if (onePicture)
        Check(m.textureWidth <= m.imageWidth && m.textureHeight <= m.imageHeight, "texture larger than its picture");
    Check(m.animation != nullptr && m.animation->frameCount >= 1, "no animation record");
    int frames = 0;
    for (const BLOCK* b = m.animation->first; b; b = b->next, ++frames) Check(b->surface != nullptr, "frame without surface");
    Check(frames == m.animation->frameCount, "frame count differs from the chain");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = StartFuzzVideo("pcx-texture-fuzz", true);
    if (size < 1 || !started) return 0;
    const std::uint8_t options = data[0];
    ++data, --size;
    std::remove("T.PCX");
    std::remove("T1.PCX");
    std::remove("T2.PCX");
    if (options & 16) {
        if (size < 2) return 0;
        const std::size_t first = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
        const std::uint8_t* one = data + 2;
        const std::uint8_t* two = one + first;
        const std::size_t twoSize = size - 2 - first;
        if (!SmallPicture(one, first) || !SmallPicture(two, twoSize)) return 0;
        WriteFile("T.PCX", nullptr, 0);
        WriteFile("T1.PCX", one, first);
        WriteFile("T2.PCX", two, twoSize);
    } else {
        if (!SmallPicture(data, size)) return 0;
        WriteFile("T.PCX", data, size);
    }
    TextureShift = (options & 4) ? 2 : 0;
    TextureFiltering = (options & 8) ? 1 : 0;
    const DWORD flags = ((options & 1) ? BF_MIPMAP : 0) | ((options & 2) ? BF_ALPHA : 0);

    MATLIB library;
    // As the engine does: loaded first, then inserted into the library.
    SmartPtr<MATERIAL> m(MemNew<MATERIAL>("fuzz", __LINE__));
    m->library = &library;
    const int loaded = m->Load("T", flags);
    library.Insert(m);
    if (loaded == 1) {
        CheckLoaded(*m.Get(), !(options & 16));
        SmartPtr<MATERIAL> twin(MemNew<MATERIAL>("fuzz", __LINE__));
        twin->library = &library;
        Check(twin->Load("T", flags) == 1, "a loaded texture is not shared");
        library.Insert(twin);
        Check(twin->texture.Get() == m->texture.Get(), "the twin loaded its own texture");
        m->SetColorKey(options & 32 ? 0xFF00FF : 0);
        EngineTime += 100;
        m->animation->Update();
        m->animation->SetFrame(m->animation->frameCount - 1);
        library.TexturesOff();
        library.TexturesOn();
        m->Restore();
    }
    library.Delete();
    return 0;
}
