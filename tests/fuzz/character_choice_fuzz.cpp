// The character choice's info panel on arbitrary character records: the
// bytes fill the three slots (337 bytes each, the first byte of each slot
// forced to "used"), the panel values of each slot are made, and the server
// and class look-ups run on whatever the records name.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Orvane/Login.h"
#include "client/frontend/InfoModelos.h"
#include "client/net/GameNetworkConnect.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LogSwitches.enabled = 0;
    AddServer("Brenmoor I", "127.0.0.1", 2, 5, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t s = 0; s < CharacterRecord::kSlots; ++s) {
        CharacterRecord& r = CharacterSlots[s];
        r = CharacterRecord{};
        const std::size_t at = s * CharacterRecord::kSize;
        if (at < size) std::memcpy(r.bytes.data(), data + at, std::min(CharacterRecord::kSize, size - at));
        r.bytes[0] = 1;
        const CharacterInfoTexts t = CharacterInfoFor(static_cast<int>(s));
        if (t.name.size() > 11) __builtin_trap();
    }
    return 0;
}
