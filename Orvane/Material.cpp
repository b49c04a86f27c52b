// Materials share texture blocks by name; the library is a ring of 256 slots.
// Textures other than PCX are decoded here and created as managed 16-bit
// textures of the device (5:6:5, or 4:4:4:4 for an alpha file asked for alpha).

#include "Orvane/Material.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Ident.h"
#include "Orvane/Login.h"
#include "Orvane/PackedFile.h"
#include "Orvane/String.h"
#include "Orvane/TextureFile.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"

// The null ends the list, which is passed on without a length.
const char* const TextureExtensions[] = {"PCX", "TGA", "BMP", "DIB", "DDS", nullptr};
// FindHandle returns the address of this one handle for every miss, so it must stay empty: a
// material assigned through it would appear as the result of all later misses.
SmartPtr<MATERIAL> EmptyMaterialHandle;
// Each new MATERIAL takes this as its library, so it must be set before materials are to share
// textures by name.
MATLIB* DefaultMatLibPtr = nullptr;

namespace {

constexpr const char* kModule = "Orvane/Material";
// 64 MiB, or 67108864 bytes; ReadFile treats a larger file like an unreadable one.
constexpr std::uint32_t kMaxTextureFile = 64u << 20;

// The file part of a path without its extension, as a heap string.
char* BareName(const char* path) {
    // "walls/brick.tga" becomes "brick". As this is the key for sharing, files that differ only in
    // directory or extension count as the same texture. The caller owns the string.
    char* name = StrDup(StrFileName(path));
    if (name) StrCutExtension(name);
    return name;
}

// Reduces an image by 2^shift in each direction: box average or top-left texel.
std::uint32_t* Reduce(const std::uint32_t* src, int w, int h, int shift) {
    // Texels beyond the last full box are dropped: width 5 with shift 1 gives 2. The result comes
    // from calloc and is released with std::free.
    const int tw = w >> shift, th = h >> shift, f = 1 << shift;
    auto* out = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(tw) * th, 4));
    if (!out) return nullptr;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const std::uint32_t* box = src + static_cast<std::size_t>(y) * f * w + static_cast<std::size_t>(x) * f;
            if (!TextureFiltering) {
                out[static_cast<std::size_t>(y) * tw + x] = box[0];
                continue;
            }
            // The four 8-bit channels are summed apart so none carries into its neighbour. With
            // shift 1, values 10, 20, 30 and 40 add up to 100 and give 25; fractions are cut off.
            std::uint32_t sum[4] = {};
            for (int by = 0; by < f; ++by)
                for (int bx = 0; bx < f; ++bx)
                    for (int k = 0; k < 4; ++k) sum[k] += (box[static_cast<std::size_t>(by) * w + bx] >> (8 * k)) & 255;
            std::uint32_t v = 0;
            for (int k = 0; k < 4; ++k) v |= (sum[k] / static_cast<std::uint32_t>(f * f)) << (8 * k);
            out[static_cast<std::size_t>(y) * tw + x] = v;
        }
    return out;
}

// The whole file through the search path, or empty.
std::vector<std::uint8_t> ReadFile(const char* path) {
    std::vector<std::uint8_t> bytes;
    PFSTREAM* s = SearchPath.OpenFile(path, "rb");
    if (!s) return bytes;
    const std::uint32_t size = PFSize(s);
    if (size <= kMaxTextureFile) {
        bytes.resize(size);
        // A short read discards everything, so the caller never decodes a partial file.
        if (PFRead(bytes.data(), 1, size, s) != size) bytes.clear();
    }
    PFClose(s);
    return bytes;
}

// Shares the texture of a material of the same name in the library, when there is one.
bool ShareByName(MATERIAL& m) {
    if (!m.library) {
        LogPrintf("%s", "\nWARNING: El material no pertenece a ninguna libreria");
        return false;
    }
    const int slot = m.library->Find(m.name);
    // Find gives slot 0 for a null name, and that slot may be empty, hence the second test.
    if (slot < 0 || !m.library->slots[slot].Get()) return false;
    m.SetTexture(m.library->slots[slot]->texture);
    return true;
}

void ReleaseSlot(SmartPtr<MATERIAL>& slot) {
    if (slot.Get()) slot.Reset();
}

}  // namespace

void SmartPtrRelease<BLOCK>::Destroy(BLOCK* block) { FreeBlock(block); }

// Pairs with MemNew, so a material put in a handle must have been allocated that way.
void SmartPtrRelease<MATERIAL>::Destroy(MATERIAL* material) { MemDelete(material); }

IDirectDrawSurface7* MaterialSurface(const MATERIAL* material) { return material ? material->surface : nullptr; }

// ---- MATERIAL -------------------------------------------------------------------------------

MATERIAL::MATERIAL() : library(DefaultMatLibPtr) {}

MATERIAL::~MATERIAL() { Delete(); }

// Handles PCX files itself and passes every other type to LoadD3DX; returns 1 on success and 0 on
// failure. The found path is a heap string that each way out must free.
int MATERIAL::Load(const char* fileName, DWORD flagsIn) {
    if (!fileName) return 0;
    const DWORD f = flagsIn | BF_TEXTURE;
    char* path = SearchPath.FindWithExtensions(fileName, TextureExtensions);
    if (path && !StrEqualNoCase(StrExtension(path), "PCX")) {
        const int result = LoadD3DX(path, f);
        StrFree(&path);
        return result;
    }
    // A name set beforehand is kept and then decides which texture is shared.
    if (!name) name = BareName(fileName);
    if (!path) LogPrintf("\nLoading texture %s (not found in path, extent)", fileName);
    else LogPrintf("\nLoading texture %s what %s", fileName, path);
    // Tried even when no file was found, so a texture already in the library serves without its
    // file.
    if (ShareByName(*this)) {
        StrFree(&path);
        return 1;
    }
    if (!path) return 0;
    auto* block = new BLOCK;
    if (!LoadAniPCX(path, block, f)) {
        LogPrintf("\nError loading %s 16.8M", path);
        FreeBlock(block);
        StrFree(&path);
        return 0;
    }
    StrFree(&path);
    // The PCX bounds are inclusive, so 0 to 255 is 256 wide. They come from the global PcxHeader
    // and must be read before another PCX is loaded.
    imageWidth = PcxHeader.xmax - PcxHeader.xmin + 1;
    imageHeight = PcxHeader.ymax - PcxHeader.ymin + 1;
    // From here the handle owns the block; before this point each failure had to free it by hand.
    SetTexture(SmartPtr<BLOCK>(block));
    // Applies the stored key to the new texture, so it must follow SetTexture, which sets up the
    // frames.
    SetColorKey(colourKey);
    return 1;
}

int MATERIAL::LoadD3DX(const char* path, DWORD flagsIn) {
    LogPrintf("\nLoading texture %s", path);
    if (!name) name = BareName(path);
    if (ShareByName(*this)) return 1;
    std::vector<std::uint8_t> bytes = ReadFile(path);
    int w = 0, h = 0;
    bool alpha = false;  // what the file holds; the texture is 5:6:5 all the same
    std::uint32_t* pixels = bytes.empty() ? nullptr
                                          : DecodeTextureFile(bytes.data(), bytes.size(), StrExtension(path), &w, &h, &alpha);
    // Skipped when a side would shrink to 0: a 256x1 image with shift 1 stays at full size.
    if (pixels && TextureShift != 0 && (w >> TextureShift) != 0 && (h >> TextureShift) != 0) {
        std::uint32_t* reduced = Reduce(pixels, w, h, TextureShift);
        // The full image is freed even if Reduce failed; pixels is then null and the check below
        // reports the error.
        std::free(pixels);
        pixels = reduced;
        w >>= TextureShift;
        h >>= TextureShift;
    }
    if (!pixels) {
        LogPrintf("\nError loading %s", path);
        return 0;
    }
    auto* block = new BLOCK;
    int bits = 16;
    const DWORD f = BF_TEXTURE | (flagsIn & BF_MIPMAP);
    if (!block->New(w, h, &bits, f)) {
        LogPrintf("\nError loading %s", path);
        std::free(pixels);
        FreeBlock(block);
        return 0;
    }
    FillTextureLevels(block, reinterpret_cast<const DWORD*>(pixels));
    std::free(pixels);
    LastSurfaceMemory = GetSurfaceMemory(block->surface);
    LogPrintf("\n%s loaded in ", path);
    if (LastSurfaceMemory & 2) LogPrintf("video-memory %s", (LastSurfaceMemory & 8) ? "(no-local)" : "(local)");
    else LogPrintf("system-memory");
    LogPrintf(" (Flag: TEXTURE_MANAGE)");
    // These are the sizes after any reduction, as w and h were shifted with the image.
    imageWidth = w;
    imageHeight = h;
    SetTexture(SmartPtr<BLOCK>(block));
    SetColorKey(colourKey);
    return 1;
}

// Keeps surface, textureWidth and textureHeight in step with the block, so a texture should be
// changed through here. An empty handle sets them to null and 0.
void MATERIAL::SetTexture(const SmartPtr<BLOCK>& handle) {
    if (!texture.SharesWith(handle)) texture = handle;
    BLOCK* block = texture.Get();
    surface = block ? block->surface : nullptr;
    textureWidth = block ? block->width : 0;
    textureHeight = block ? block->height : 0;
    if (!block) return;
    if (!animation) animation = TEXANIM::New(block);
    else animation->SetBlock(block);
    if (animation && animation->frameCount > 1) flags |= MF_ANIMATED;
}

// The key is stored even without a texture, so that a later load can apply it. With an animation
// every frame gets it, not just the current block.
void MATERIAL::SetColorKey(DWORD rgb) {
    colourKey = rgb;
    if (animation && animation->first) {
        for (BLOCK* b = animation->first; b; b = b->next) b->SetColorKey(rgb);
    } else if (texture.Get()) {
        texture->SetColorKey(rgb);
    }
}

// Having no texture counts as success, since there is nothing to restore.
int MATERIAL::Restore() {
    LogPrintf("\nRestoring material %s", name ? name : "");
    if (!texture.Get()) return 1;
    return texture->Restore();
}

// Also run by the destructor, so it must tolerate a second call: the handle is tested and the
// pointers are cleared.
void MATERIAL::Delete() {
    if (name) LogPrintf("\nMATERIAL::Delete () --> Destruyendo material %s", name);
    else LogPrintf("\nMATERIAL::Delete () --> Destruyendo material without name");
    StrFree(&name);
    if (texture.Get()) texture.Reset();
    surface = nullptr;
    if (animation) {
        animation->Clear();
        delete animation;
        animation = nullptr;
    }
}

// ---- MATLIB ---------------------------------------------------------------------------------

MATLIB::MATLIB() {
    // A new library starts with one unnamed material; Insert makes this its library, whatever the
    // default was.
    SmartPtr<MATERIAL> first(MemNew<MATERIAL>(kModule, __LINE__));
    Insert(first);
}

MATLIB::~MATLIB() {
    for (auto& s : slots) ReleaseSlot(s);
    for (auto& s : extra) ReleaseSlot(s);
}

int MATLIB::Insert(const SmartPtr<MATERIAL>& handle) {
    if (!handle.Get()) return -1;
    // Returning ring++ can leave the index one past the end, so it is wrapped before use.
    if (ring > kSlots - 1) ring = 0;
    int passes = 0;
    // Two wraps guarantee a full round from any start: from slot 200 the first ends at the last
    // slot and the second covers them all.
    while (slots[ring].Get() && passes < 2) {
        if (++ring > kSlots - 1) ring = 0, ++passes;
    }
    if (passes == 2) {
        LogPrintf("************************* FATAL ERROR: MATERIAL NO INSERTADO PQ NO CABE ******************************%s",
                  std::string(102, '*').c_str());
        return -1;
    }
    slots[ring] = handle;
    ++count;
    handle->library = this;
    return ring++;
}

void MATLIB::Remove(int slot) {
    if (slot < 0 || slot >= kSlots || !slots[slot].Get()) return;
    ReleaseSlot(slots[slot]);
    --count;
}

// Leaves the extra handles alone, unlike Delete.
void MATLIB::Clear() {
    count = ring = 0;
    for (auto& s : slots) ReleaseSlot(s);
}

// A null material finds the first empty slot.
int MATLIB::IndexOf(const MATERIAL* material) const {
    for (int i = 0; i < kSlots; ++i)
        if (slots[i].Get() == material) return i;
    return -1;
}

int MATLIB::Find(const char* wanted) const {
    // A null name gives slot 0 and an unknown one -1; FindHandle turns null into a miss before it
    // gets here.
    if (!wanted) return 0;
    for (int i = 0; i < kSlots; ++i) {
        const MATERIAL* m = slots[i].Get();
        if (m && m->name && StrEqualNoCase(m->name, wanted)) return i;
    }
    return -1;
}

SmartPtr<MATERIAL>* MATLIB::FindHandle(const char* wanted) {
    const int slot = wanted ? Find(wanted) : -1;
    return slot >= 0 ? &slots[slot] : &EmptyMaterialHandle;
}

void MATLIB::Delete() {
    LogPrintf("\nMATLIB::Delete () --> Destruyendo libreria de materiales");
    // The device is made to let go of the bound texture before the materials are released, and
    // BoundTexture is cleared to match it.
    if (D3DDevice && BoundTexture) {
        BoundTexture = nullptr;
        D3DDevice->SetTexture(0, nullptr);
    }
    for (auto& s : slots) ReleaseSlot(s);
    count = ring = 0;
    for (auto& s : extra) ReleaseSlot(s);
}

void MATLIB::Restore() {
    LogPrintf("\nRestoring material's library");
    for (auto& s : slots)
        if (s.Get()) s->Restore();
}

// Clears only the cached surface; the texture handle keeps its block, so TexturesOn can bring the
// surface back without loading. The extra handles are not affected.
void MATLIB::TexturesOff() {
    LogPrintf("\nMATLIB:: --> Texturas desactivadas");
    for (auto& s : slots)
        if (s.Get()) s->surface = nullptr;
}

void MATLIB::TexturesOn() {
    LogPrintf("\nMATLIB:: --> Texturas activadas");
    for (auto& s : slots)
        if (s.Get()) s->surface = s->texture.Get() ? s->texture->surface : nullptr;
}
