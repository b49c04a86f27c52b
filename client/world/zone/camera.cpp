// Zone cameras: switching, loading and unpacking each camera's background,
// depth image and overlay patches, and the screen-sized cache images.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Render.h"
#include "Orvane/Rla.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "client/services/settings.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/entity.h"
#include "client/world/vectorize.h"
#include "client/world/zone.h"
#include "client/world/zone/zone_internal.h"
#include "client/world/zsystem.h"

// Carries a zone's camera pictures from file to release. LoadCameraImages fills slot i with packed
// bytes (load mode 2) or finished blocks (mode 1); SetZoneCamera picks the current slot, and
// LoadZoneCameraImages unpacks what is still packed there. ImageShareSurface lends a block's
// system-memory copy to a screen-sized cache image, whose Upload writes it to video memory.
// RestoreZoneBlocks refills the surfaces later on, and FreeCameraImages releases the slots
// together with their arrays.
int ImageLoadMode = 2;
int DepthLoadMode = 2;
int VectorizeQuality = 1;
int VectorizeGridX = 4, VectorizeGridY = 4;
// In radians: 0.3490659 is 20 degrees, so these defaults equal level 1 of SetVectorizeQuality
// (grid 4, distance 100, budget 21835).
float VectorizeAngle = 0.3490659f;
float VectorizeDistance = 100.0f;
int VectorizeBudget = 21835;

// The creating functions below delete an image whose Create failed, so they leave either a working
// image or null here.
CacheImage* BackgroundCacheImage = nullptr;
CacheImage* ZBufferCacheImage = nullptr;

namespace {

// The one-letter name of camera n ('A' + n); false when n names no letter.
bool CameraLetter(int n, char out[2]) {
    if (n < 0 || n >= 26) return false;
    out[0] = static_cast<char>('A' + n);
    out[1] = 0;
    return true;
}

// Camera n of the zone among its own cameras, or null.
CAMERA* ZoneCamera(CAMERA* first, int count, int n) {
    char letter[2];
    if (!first || count < 1 || !CameraLetter(n, letter)) return nullptr;
    return first->FindInList(letter, count - 1);
}

// Copies a block's system-memory surface into its video surface by the
// processor after restoring the video surface; false (logged) when it cannot.
bool RefillVideoSurface(BLOCK* block) {
    // Restore gives a lost surface its memory back but not its pixels, so the copy from system
    // memory has to follow it.
    if (FAILED(block->surface->Restore())) {
        LogPrintf("\nFATAL ERROR: Block don't restored (NO LOCK ALLOWED) ");
        return false;
    }
    if (!CopySurfacePixels(block->copy, block->surface, block->width, block->height)) {
        LogPrintf("\nFATAL ERROR: !!!!Block don't restored (by software) ");
        return false;
    }
    return true;
}

// A decimal number of a patch name: digits only, at most 4095.
bool PatchNumber(const char* from, const char* to, std::int32_t* out) {
    // The length limit keeps v at 9999 or less, so it can't overflow before the range test. "4095"
    // passes, "4096" fails by value and "00012" fails by length.
    if (from == to || to - from > 4) return false;
    std::int32_t v = 0;
    for (const char* p = from; p < to; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
    }
    if (v > 4095) return false;
    *out = v;
    return true;
}

}  // namespace

// ---- Cache images ----------------------------------------------------------------------

bool CacheImage::Create(int width, int height, int bitDepth, DWORD flags) {
    // Dropping the old block first lets an image be created again at another size. If New fails,
    // the new block stays in place until the next Free.
    Free();
    block = new (std::nothrow) BLOCK;
    if (!block) return false;
    block->Prepare();
    int depth = bitDepth;
    return block->New(width, height, &depth, flags | BF_VIDEOMEMORY | BF_NOCOPY) != 0;
}

void CacheImage::Free() {
    FreeBlock(block);
    block = nullptr;
}

// Copies the system-memory surface into the video surface. It needs both surfaces, so it returns
// false until ImageShareSurface has lent a copy; when both are the same surface there is nothing
// to move and it succeeds at once.
bool CacheImage::Upload() {
    if (!block || !block->surface || !block->copy) return false;
    if (block->copy == block->surface) return true;
    // Source pixels in the colour key are skipped by this blit. If it fails, for instance because
    // the surface was lost, RefillVideoSurface restores the surface and copies by processor
    // instead.
    if (SUCCEEDED(block->surface->BltFast(0, 0, block->copy, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT)))
        return true;
    return RefillVideoSurface(block);
}

// Makes the cache image use the system-memory surface of image as its own source and uploads it. A
// surface that is already shared returns true without a new upload or a clock resync.
bool ImageShareSurface(CacheImage* cache, BLOCK* image) {
    if (!cache || !image || !cache->block || !image->copy) return false;
    BLOCK* b = cache->block;
    if (b->copy == image->copy) return true;
    // The test above has ruled out that old and new copy are the same, so this Release can't
    // destroy the surface taken next. The AddRef gives the cache its own reference, which lets
    // image be freed independently.
    if (b->copy) b->copy->Release();
    b->copy = image->copy;
    b->copy->AddRef();
    if (!cache->Upload()) return false;
    ResyncWorldAnimationClocks();
    return true;
}

void CreateCacheImage() {
    if (!CurrentVideo) return;
    const int width = CurrentVideo->renderWidth, height = CurrentVideo->renderHeight;
    LogPrintf("\nCurrent video mode is %dx%dx%d", width, height, CurrentVideo->GetPixelDepth());
    LogPrintf("\n*** Creating CACHE IMAGE (%dx%dxDEFAULT_BPP) ***", width, height);
    DeleteCacheImage();
    BackgroundCacheImage = new (std::nothrow) CacheImage;
    if (BackgroundCacheImage && BackgroundCacheImage->Create(width, height, 0, 0)) {
        // The same key is set on backgrounds in LoadCameraImages.
        BackgroundCacheImage->block->SetColorKey(0xFF00FF);
        LogPrintf("\nCACHE IMAGE created ***");
        return;
    }
    DeleteCacheImage();
    LogPrintf("\nERROR: Creando cache imagen");
}

void DeleteCacheImage() {
    if (!BackgroundCacheImage) return;
    LogPrintf("\n*** Deleting CACHE IMAGE ***");
    delete BackgroundCacheImage;
    BackgroundCacheImage = nullptr;
}

void DeleteCacheZBuffer() {
    if (!ZBufferCacheImage) return;
    LogPrintf("\n*** Deleting CACHE ZBuffer ***");
    delete ZBufferCacheImage;
    ZBufferCacheImage = nullptr;
}

void CreateCacheZBuffer() {
    // Only a hardware 3D mode gets a depth cache; otherwise the pointer stays as it was, so
    // callers must expect null.
    if (!CurrentVideo || !CurrentVideo->hardware3D) {
        LogPrintf("\nCACHE ZBuffer don't created (is version software) ***");
        return;
    }
    const int width = CurrentVideo->renderWidth, height = CurrentVideo->renderHeight;
    LogPrintf("\n*** Creating CACHE ZBuffer (%dx%dxDEFAULT_BPP) ***", width, height);
    DeleteCacheZBuffer();
    ZBufferCacheImage = new (std::nothrow) CacheImage;
    // The kind is used twice: as creation flags, and to choose the depth, 16 bits for
    // IDBLOCKZBUFFER and 0 for other kinds.
    if (ZBufferCacheImage && ZBufferCacheImage->Create(width, height, ZBufferCacheKind == IDBLOCKZBUFFER ? 16 : 0,
                                                       static_cast<DWORD>(ZBufferCacheKind))) {
        LogPrintf("\nCACHE ZBuffer created ***");
        return;
    }
    DeleteCacheZBuffer();
    LogPrintf("\nERROR: Creando cache zbuffer");
}

// ---- Quality of the depth meshes -------------------------------------------------------

void SetVectorizeQuality(int level) {
    struct Quality {
        int grid;
        float degrees;
        int budget;
    };
    static const Quality kLevels[7] = {{4, 20, 21835}, {5, 25, 15000}, {6, 30, 10000}, {7, 35, 8000},
                                       {8, 40, 6000},  {9, 40, 4000},  {10, 40, 2000}};
    // A level outside 1 to 7 changes nothing, so the previous settings stay in force as a
    // consistent set.
    if (level < 1 || level > 7) return;
    const Quality& q = kLevels[level - 1];
    VectorizeQuality = level;
    VectorizeGridX = VectorizeGridY = q.grid;
    // Level 3, for example, has 30 degrees, which becomes 0.5236 radians; ZoneCameraDepthMesh
    // takes the cosine, 0.866, as its flatness limit.
    VectorizeAngle = q.degrees * 3.14159265f / 180.0f;
    VectorizeDistance = 100.0f;
    VectorizeBudget = q.budget;
}

// ---- Cameras -----------------------------------------------------------------------------

void ZONE::SetZoneCamera(int n) {
    // The number is stored even when it names no camera. The world then gets a null camera,
    // currentSector becomes null, and LoadZoneCameraImages rejects the number by its own range
    // test.
    currentCamera = n;
    CAMERA* camera = ZoneCamera(firstCamera, cameraCount, n);
    if (ActiveWorld) ActiveWorld->SetCamera(camera);
    char letter[2];
    // A sector is the scene object with the same one-letter name as the camera, so camera 2 looks
    // for object "C".
    currentSector = scene && CameraLetter(n, letter) ? scene->FindObject(letter) : nullptr;
}

void ZONE::UpdateZoneFrame() {
    if (ActiveWorld) {
        // Bit 0 of flags chooses between the two colours. The bytes are split from the top down:
        // 0x102030 gives 0x10, 0x20 and 0x30 in ambient[1] to ambient[3], while ambient[0] is left
        // alone.
        const std::uint32_t c = (flags & 1) ? bgColour : bgColourAlt;
        ActiveWorld->ambient[1] = static_cast<std::uint8_t>(c >> 16);
        ActiveWorld->ambient[2] = static_cast<std::uint8_t>(c >> 8);
        ActiveWorld->ambient[3] = static_cast<std::uint8_t>(c);
    }
    DetectClientSector();
}

// Loads depth image, patches and background of slot i, skipping a part whose slot is already
// filled in the current load mode. On failure it shows an error box and returns false; what was
// loaded before stays in the slots for FreeCameraImages.
bool ZONE::LoadCameraImages(int i, int batchSize, int k, bool progress) {
    char base[kZoneNameMax + 16], file[96], other[96];
    // Slots count from 0 but files from 1, so slot 0 reads the files ending in 1.
    std::snprintf(base, sizeof base, "%s%d", name, i + 1);
    if ((DepthLoadMode == 2 && !packedDepth[i]) || (DepthLoadMode == 1 && !depthBlock[i])) {
        // Each camera takes two progress steps, depth then image: the second of a batch (k = 1)
        // reports steps 3 and 4.
        if (progress) DrawZoneProgress(batchSize, 2 * k + 1, 1);
        std::snprintf(file, sizeof file, "%s%s.RLZ", "GFX\\RLA\\", base);
        // Alternative depth goes through the packed form even in mode 1, because
        // ZoneCameraDepthMesh builds both the mesh and the depth block from packed bytes.
        if (DepthLoadMode == 2 || AlternativeDepth) {
            packedDepth[i] = LoadFileRLZ(file, &packedDepthSize[i], &depthHeader[i]);
            // A header the unpacking would refuse fails here, not at every frame.
            const RLZHeader& h = depthHeader[i];
            if (packedDepth[i] && (h.width < 1 || h.height < 1 || h.width > kRLZMaxSide || h.height > kRLZMaxSide)) {
                std::free(packedDepth[i]);
                packedDepth[i] = nullptr;
            }
            if (!packedDepth[i]) {
                ErrorBox("Error loading zbuffer (RLZ) %s <LoadZone>", file);
                return false;
            }
            if (DepthLoadMode == 1 && !ZoneCameraDepthMesh(i)) {
                ErrorBox("Error vectorizing zbuffer %s <LoadZone>", file);
                return false;
            }
        } else {
            // Direct loading tries the RLZ file first and falls back to an RLA file of the same
            // base name.
            depthBlock[i] = LoadRLZ(file);
            if (!depthBlock[i]) {
                std::snprintf(other, sizeof other, "%s%s.RLA", "GFX\\RLA\\", base);
                depthBlock[i] = LoadRLA(other);
                if (!depthBlock[i]) {
                    ErrorBox("Error loading zbuffer (RLZ/RLA) %s <LoadZone>", other);
                    return false;
                }
            }
        }
    }
    if ((ImageLoadMode == 2 && !packedImage[i]) || (ImageLoadMode == 1 && !background[i])) {
        if (progress) DrawZoneProgress(batchSize, 2 * k + 2, 1);
        LoadPatches(i);
        std::snprintf(file, sizeof file, "%s%s.JPG", "GFX\\FONDOS\\", base);
        if (ImageLoadMode == 2) {
            packedImage[i] = LoadJPGBytes(file, &packedImageSize[i]);
            if (!packedImage[i]) {
                ErrorBox("Error loading image (JPG) %s <LoadZone>", file);
                return false;
            }
        } else {
            background[i] = LoadJPG(file);
            if (!background[i]) {
                // The fallback name has no folder in front, unlike the JPG path.
                std::snprintf(other, sizeof other, "%s.PCX", base);
                background[i] = LoadBlock(other, BF_SYSTEMMEMORY);
            }
            if (!background[i]) {
                ErrorBox("Error loading image (JPG/PCX) %s <LoadZone>", file);
                return false;
            }
            background[i]->SetColorKey(0xFF00FF);
        }
    }
    return true;
}

// Lists the patch pictures of camera i and puts each well-formed one at the head of patches[i], so
// the list runs in reverse order of finding. Names that don't parse are skipped without an error.
void ZONE::LoadPatches(int i) {
    char base[kZoneNameMax + 16], pattern[96], file[600];
    std::snprintf(base, sizeof base, "%s%d", name, i + 1);
    std::snprintf(pattern, sizeof pattern, "GFX\\PARCHES\\%s_p*_x_*_*.pcx", base);
    datafind found;
    std::intptr_t search = PackSet.FindFirst(pattern, &found);
    PackedFile* pack = found.owner;
    const std::size_t baseLength = std::strlen(base);
    // The search goes on only in the pack that gave the first match, since its handle belongs to
    // that pack.
    for (int more = search != -1 ? 0 : -1; more == 0; more = pack ? pack->FindNext(&search, &found) : -1) {
        const char* text = found.name.Text();
        if (!text || std::strlen(text) <= baseLength + 1) continue;
        // base_NAME_KIND_X_Y.pcx
        const char* nameAt = text + baseLength + 1;
        // With base "X1", the name "X1_pwall_a_120_64.pcx" splits into name "pwall", kind 'A', x
        // 120 and y 64. A missing separator makes the later pointers null, so testing yEnd alone
        // covers them all.
        const char* nameEnd = std::strchr(nameAt, '_');
        const char* kindEnd = nameEnd ? std::strchr(nameEnd + 1, '_') : nullptr;
        const char* xEnd = kindEnd ? std::strchr(kindEnd + 1, '_') : nullptr;
        const char* yEnd = xEnd ? std::strchr(xEnd + 1, '.') : nullptr;
        auto* patch = new (std::nothrow) ZonePatch;
        if (!yEnd || nameEnd == nameAt || kindEnd == nameEnd + 1 || !patch ||
            !PatchNumber(kindEnd + 1, xEnd, &patch->x) || !PatchNumber(xEnd + 1, yEnd, &patch->y)) {
            delete patch;
            continue;
        }
        patch->name = StrDupN(nameAt, static_cast<int>(nameEnd - nameAt));
        // Only the first letter of the kind is kept, in upper case.
        patch->kind = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(nameEnd[1])));
        std::snprintf(file, sizeof file, "GFX\\PARCHES\\%s", text);
        // A picture that fails to load still leaves its patch in the list, so users must test
        // image for null, as RestoreZoneBlocks does.
        patch->image = LoadBlock(file, 0);
        patch->next = patches[i];
        patches[i] = patch;
    }
    if (search != -1 && pack) pack->FindClose(&search, &found);
}

// Turns the packed depth of camera n into a depth mesh and a depth block. The result depends on
// the block alone: when vectorizing fails, the function can still return true.
bool ZONE::ZoneCameraDepthMesh(int n) {
    if (n < 0 || n >= cameraCount || !packedDepth || !packedDepth[n]) return false;
    const RLZHeader header = depthHeader[n];
    std::uint16_t* depth = UncompressRLZData(packedDepth[n], packedDepthSize[n], &header);
    if (!depth) return false;
    // The packed bytes are given up only after unpacking has worked; a failed unpack leaves them
    // in the slot.
    std::free(packedDepth[n]);
    packedDepth[n] = nullptr;
    delete depthMesh[n];
    depthMesh[n] = new (std::nothrow) DepthMesh;
    DepthMesh* mesh = depthMesh[n];
    if (!mesh) {
        std::free(depth);
        return false;
    }
    char vcr[96];
    // The quality level is part of the file name, so a mesh stored for one level is not taken for
    // another. The camera number here counts from 0.
    std::snprintf(vcr, sizeof vcr, "%s%s%dq%d%s", "GFX\\VCR\\", name, n, VectorizeQuality, ".VCR");
    CVBManager* manager = CurrentRender ? CurrentRender->vertexBuffers : nullptr;
    // A mesh read from this file saves the costly vectorizing; otherwise the limits must be set
    // and the camera updated before the depth image is cut into cells.
    if (!mesh->LoadDepthMeshVCR(manager, vcr, depth, header.width, header.height)) {
        mesh->mergeDistance = VectorizeDistance;
        mesh->flatnessCosine = std::cos(VectorizeAngle);
        CAMERA* camera = ZoneCamera(firstCamera, cameraCount, n);
        if (camera) camera->Update();
        if (mesh->VectorizeDepthImage(manager, camera, depth, header.width, header.height, VectorizeGridX,
                                      VectorizeGridY, VectorizeBudget)) {
            mesh->MergeFlatCells();
            mesh->BuildDepthMeshVB(vcr);
        }
    }
    depthBlock[n] = CreateZBufferBlock(depth, header.width, header.height, header.scale);
    std::free(depth);
    return depthBlock[n] != nullptr;
}

// Unpacks what the current camera still holds packed; once both parts are done, further calls find
// nothing to do. It is meant for load mode 2, where packed bytes wait in the slots.
void ZONE::LoadZoneCameraImages() {
    const int c = currentCamera;
    if (c < 0 || c >= cameraCount || !packedDepth || !packedImage) return;
    // Noted beforehand because the pointers are cleared as the parts are unpacked, yet the clock
    // resync below depends on it.
    const bool packed = packedDepth[c] || packedImage[c];
    if (packedDepth[c]) {
        if (AlternativeDepth) {
            ZoneCameraDepthMesh(c);
        } else {
            BLOCK* block = UnCompressRLZ(packedDepth[c], packedDepthSize[c], &depthHeader[c]);
            // Returning here keeps the old block and the packed bytes, so a later call can try
            // again; the image part is then not reached either.
            if (!block) return;
            FreeBlock(depthBlock[c]);
            depthBlock[c] = block;
            std::free(packedDepth[c]);
            packedDepth[c] = nullptr;
        }
    }
    if (packedImage[c]) {
        BLOCK* block = DecodeJPGToSurface(packedImage[c], packedImageSize[c]);
        if (!block) return;
        FreeBlock(background[c]);
        background[c] = block;
        std::free(packedImage[c]);
        packedImage[c] = nullptr;
    }
    if (packed) ResyncWorldAnimationClocks();
}

// Restores the blocks of all cameras and then the cache images, which are uploaded again from the
// copies they share.
void ZONE::RestoreZoneBlocks() {
    for (int i = 0; depthBlock && i < cameraCount; ++i) {
        BLOCK* depth = depthBlock[i];
        // A camera without a depth block counts as restored. Otherwise, if the block's own Restore
        // fails, the processor copy is tried, provided that surface and copy are two different
        // surfaces.
        bool restored = !depth || depth->Restore();
        if (!restored && depth->surface && depth->copy && depth->surface != depth->copy)
            restored = RefillVideoSurface(depth);
        // When the depth can't be brought back, the background and patches of that camera are left
        // alone too.
        if (!restored) continue;
        if (background && background[i]) background[i]->Restore();
        for (ZonePatch* p = patches ? patches[i] : nullptr; p; p = p->next)
            if (p->image) p->image->Restore();
    }
    if (BackgroundCacheImage) BackgroundCacheImage->Upload();
    if (ZBufferCacheImage) ZBufferCacheImage->Upload();
}

// Releases the slots and their arrays. Each array is tested by itself, so it also works when only
// some were allocated, and as the pointers and cameraSlots end up cleared, a second call does
// nothing.
void ZONE::FreeCameraImages() {
    for (int i = 0; i < cameraSlots; ++i) {
        // Packed bytes go back through free, as elsewhere here, while meshes and patches come from
        // new and need delete.
        if (packedDepth) std::free(packedDepth[i]);
        if (depthBlock) FreeBlock(depthBlock[i]);
        if (depthMesh) delete depthMesh[i];
        if (packedImage) std::free(packedImage[i]);
        if (background) FreeBlock(background[i]);
        for (ZonePatch* p = patches ? patches[i] : nullptr; p;) {
            // The link must be read before the patch that holds it is deleted.
            ZonePatch* following = p->next;
            FreeBlock(p->image);
            StrFree(&p->name);
            delete p;
            p = following;
        }
    }
    delete[] packedDepth;
    delete[] packedDepthSize;
    delete[] depthHeader;
    delete[] packedImage;
    delete[] packedImageSize;
    delete[] depthMesh;
    delete[] background;
    delete[] depthBlock;
    delete[] patches;
    packedDepth = nullptr;
    packedDepthSize = nullptr;
    depthHeader = nullptr;
    packedImage = nullptr;
    packedImageSize = nullptr;
    depthMesh = nullptr;
    background = nullptr;
    depthBlock = nullptr;
    patches = nullptr;
    cameraSlots = 0;
}
