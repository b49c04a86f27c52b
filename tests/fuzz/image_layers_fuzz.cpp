// The character layers' image readers on arbitrary bytes: the file as a 24-bit
// BMP, as a raw "Tolvark" image of four and of two bytes a pixel, each loaded
// image trimmed to what it covers.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Orvane/Engine.h"
#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "client/kernel/config.h"
#include "client/toolkit/bmp.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterFuzzFolder("image-layers-fuzz");
    LogSwitches.enabled = 0;
    EngineStartup();
    PackSet.Add("NONE");  // a set without archives still opens loose files
    MantenerCapas = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen("F.IMG", "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::uint32_t sum = 0;
    bmp colour, wide, narrow;
    if (colour.LoadBMP("F.IMG"))
        for (int i = 0; i < colour.width * colour.height * 3; ++i) sum += colour.pixels[i];
    int x = 0, y = 0;
    if (wide.LoadRaw32("F.IMG")) wide.Trim(&x, &y);
    if (narrow.LoadRaw16("F.IMG")) narrow.Trim(&x, &y);
    if (wide.pixels) sum += wide.pixels[wide.width * wide.height * 4 - 1];
    if (narrow.pixels) sum += narrow.pixels[narrow.width * narrow.height * 2 - 1];
    if (sum == 0xFFFFFFFFu) std::abort();
    return 0;
}
