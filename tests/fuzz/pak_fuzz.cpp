// The PAK directory reader on arbitrary bytes, then every entry opened and read
// to its end.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "Orvane/Login.h"
#include "Orvane/PackedFile.h"
#include "fuzz_folder.h"

// Each input becomes the file F.pak, overwritten on every run, because the directory reader takes
// a file name rather than a buffer.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterFuzzFolder("pak-fuzz");
    LogSwitches.enabled = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen("F.pak", "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes, so ReadDirectory sees the whole input.
    std::fclose(f);
    PackedFile pack;
    if (pack.ReadDirectory("F.pak")) {
        // The cap of 64 bounds a run however many entries the directory declares.
        for (std::uint32_t i = 0; i < pack.Count() && i < 64; ++i) {
            PFSTREAM* s = pack.Open(pack.Entry(i).name, "rb", false);
            if (!s) continue;
            std::uint8_t buf[64];
            // A short count ends the loop: 130 bytes read as 64, 64, 2.
            while (PFRead(buf, 1, sizeof buf, s) == sizeof buf) {
            }
            PFClose(s);
        }
        pack.FindEntry("A");
    }
    return 0;
}
