// The QLN readers on arbitrary bytes: the model loader, with and without the
// load flags that take other paths through the chunks, and the animation
// reader (alone and through a world).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "Orvane/Object.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Engine.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/World.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterFuzzFolder("qln-fuzz");
    LogSwitches.enabled = 0;
    EngineStartup();
    PackSet.Add("NONE");  // a set without archives still opens loose files
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen("F.QLN", "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    WORLD world;
    world.materialLibrary = MemNew<MATLIB>("fuzz", __LINE__);
    world.LoadComplex("F.QLN", 0);
    world.LoadComplex("F.QLN", 0x2000 | 0x10000);
    if (ANIMATION* animation = ReadQLNAnimation("F.QLN")) {
        animation->Free();
        MemDelete(animation);
    }
    LoadQLNAnimation(&world, "F.QLN");
    world.Delete();
    return 0;
}
