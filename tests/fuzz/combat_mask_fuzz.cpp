// The combat wheel's mask file on arbitrary bytes: the first byte gives the
// number of entries on each page, the rest is the file. A mask that reads
// holds the width times height bytes after the file's sizes, and the wheel
// built on it hits only entries of its open page (wheel_check.h).

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Orvane/Login.h"
#include "client/gameplay/GameCombat.h"
#include "fuzz_folder.h"
#include "wheel_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterFuzzFolder("combat-mask-fuzz");
    LogSwitches.enabled = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    WriteBytes("Rueda.dat", data + 1, size - 1);
    BYTE* mask = nullptr;
    int w = 0, h = 0;
    if (!ReadCombatMask("Rueda.dat", mask, w, h)) {
        if (mask) std::abort();
        return 0;
    }
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (w < 1 || h < 1 || bytes + 9 > size || std::memcmp(mask, data + 9, bytes) != 0) std::abort();
    CheckWheel(mask, w, h, data[0] % 9);
    delete[] mask;
    return 0;
}
