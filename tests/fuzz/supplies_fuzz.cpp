// The SUPPLIESINFO table and the word-coded supplies texts on arbitrary bytes.
// An accepted table's counts match its lists; a refused one leaves no supply.
// Texts written by the editor's writer read back as they were written.
// Input: a first byte whose value modulo 3 picks the table (0), the texts (1)
// or the writer (2, the bytes split into lines at LF and NUL), then the bytes.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkPackets/PacketIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::vector<BYTE> bytes(data + 1, data + size);
    if (data[0] % 3 == 2) {
        std::vector<std::string> lines(1);
        for (BYTE b : bytes) {
            if (b == '\n' || b == 0) lines.emplace_back();
            else lines.back().push_back(static_cast<char>(b));
        }
        std::vector<BYTE> coded;
        if (!BuildWordCodedFile(lines, &coded)) return 0;
        char** texts = nullptr;
        DWORD count = 0;
        if (ParseSuppliesTexts(coded.data(), coded.size(), &texts, &count) != SuppliesTextsResult::Ok) std::abort();
        if (count != lines.size()) std::abort();
        for (DWORD i = 0; i < count; ++i)
            if (lines[i] != texts[i]) std::abort();
        FreeSuppliesTextTable(texts, count);
        return 0;
    }
    if (data[0] % 3 == 1) {
        char** texts = nullptr;
        DWORD count = 0;
        const SuppliesTextsResult r = ParseSuppliesTexts(bytes.data(), bytes.size(), &texts, &count);
        if ((r == SuppliesTextsResult::Short || r == SuppliesTextsResult::TooLarge) && (texts || count)) std::abort();
        for (DWORD i = 0; i < count; ++i)
            if (!texts[i]) std::abort();
        FreeSuppliesTextTable(texts, count);
        return 0;
    }
    if (ReadSuppliesInfo(bytes.data(), bytes.size()) != PacketResult::Ok) {
        if (SupplyList || SupplyCount) std::abort();
        return 0;
    }
    DWORD supplies = 0;
    for (const SupplyInfo* s = SupplyList; s; s = s->next, ++supplies) {
        WORD objects = 0;
        for (const SupplyObject* o = s->objects; o; o = o->next, ++objects) {
            WORD components = 0;
            for (const SupplyComponent* c = o->components; c; c = c->next) ++components;
            if (components != o->componentCount || o->lastIndex != o->extraCount - 1) std::abort();
        }
        if (objects != s->objectCount) std::abort();
    }
    if (supplies != SupplyCount) std::abort();
    FreeSuppliesInfo();
    return 0;
}
