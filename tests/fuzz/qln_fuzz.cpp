// The QLN model loader on arbitrary bytes, with and without the load flags that
// take other paths through the chunks.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "Orvane/Engine.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/World.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/brenmoor-qln-fuzz-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    LogEnabled = 0;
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
    world.Delete();
    return 0;
}
