// The character catalogue's readers on arbitrary bytes: the input as a TFF
// layer pack of two and of four bytes a pixel and as a palette pack; as
// HGen.INI and MGen.INI (layer lists, model sets and their clothes choices) and as the
// animation attribute file; its first 11 bytes as an appearance checked
// against the lists just read, then named.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/kernel/Brenmoor.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LogSwitches.enabled = 0;
    EnterFuzzFolder("character-fuzz");
    PackSet.Add("NONE");
    BaseDir[0] = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Componente narrow[7], wide[8];
    bmp palettes[kHairPalettes];
    if (ReadTffLayerPack(data, size, 7, 2, narrow))
        for (const Componente& c : narrow) {
            if (!c.image) __builtin_trap();
            // The last pixel byte is read so that ASan sees a block shorter than its image.
            volatile std::uint8_t last = c.image->pixels[c.image->width * c.image->height * 2 - 1];
            (void)last;
        }
    ReadTffLayerPack(data, size, 7, 4, wide);
    const int read = ReadTffPalettePack(data, size, palettes);
    if (read > kHairPalettes) __builtin_trap();

    WriteBytes("DATA/CONFIG/HGen.INI", data, size);
    WriteBytes("DATA/CONFIG/MGen.INI", data, size);
    WriteBytes("DATA/CONFIG/animsatribs.txt", data, size);
    LoadAnimsAtribs();
    LoadBaseLayerImages();
    // The women's sets from the same lines (the men's need the start-up's camera).
    CargarListaPresas();
    AspectClothes probe;
    ReadHGenLayers("x", &probe);
    delete[] probe.list1;
    delete[] probe.list2;
    BYTE aspect[kAspectSize] = {};
    std::memcpy(aspect, data, size < kAspectSize ? size : kAspectSize);
    char face[64], clothes[64];
    for (BYTE sex : {0, 1}) {
        aspect[0] = sex;
        BYTE checked[kAspectSize];
        std::memcpy(checked, aspect, kAspectSize);
        ValidateAspect(checked);
        AspectFaceName(checked, face);
        AspectClothesName(checked, clothes);
        if (checked[5] > 6 || checked[7] > 40 || checked[3] > 19) __builtin_trap();
    }
    FreeModelosMendas();
    FreeModelosPibas();
    return 0;
}
