// The login server's blocks on arbitrary bytes: the class table and the
// block lists (the first byte is the block-list count).

#include <cstdint>

#include "Orvane/Login.h"
#include "client/net/GameNetworkConnect.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LogSwitches.enabled = 0;
    AddServer("Brenmoor I", "127.0.0.1", 2, 5, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LoginDataBlock block{{data, data + size}};
    LeechClassInfoPacket(&block);
    for (DWORD i = 0; i < ClassCount; ++i) ClassName(i, static_cast<BYTE>(i & 1));
    const LoginDataBlock lists{{data + (size ? 1 : 0), data + size}};
    LeechBlockListsInfoPacket(&lists, size ? data[0] : 0);
    FreeClassInfo();
    FreeBlockLists();
    return 0;
}
