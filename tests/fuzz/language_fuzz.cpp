// The language file reader on arbitrary bytes, and every text it keeps used as
// a format against the argument lists callers pass.

#pragma clang diagnostic ignored "-Wformat-nonliteral"
#pragma clang diagnostic ignored "-Wformat-security"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Orvane/PackedFile.h"
#include "client/services/kernelvornhal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    PFSTREAM stream;
    stream.data = bytes.data();
    stream.size = static_cast<std::uint32_t>(bytes.size());
    TextTable table;
    long duplicate = 0, last = 0;
    ReadLanMessages(&stream, table, kLanMessageCount, &duplicate, &last);
    for (const auto& text : table) {
        if (!text) continue;
        if (std::strlen(text.get()) > static_cast<std::size_t>(kLanTextMax)) __builtin_trap();
        // A text that takes a caller's arguments is safe to format with them.
        const char* f = text.get();
        char out[256];
        if (SameConversions(f, "")) std::snprintf(out, sizeof out, f);
        if (SameConversions(f, "%s")) std::snprintf(out, sizeof out, f, "uno");
        if (SameConversions(f, "%d")) std::snprintf(out, sizeof out, f, 2);
        if (SameConversions(f, "%s%s")) std::snprintf(out, sizeof out, f, "uno", "dos");
        if (SameConversions(f, "%c%s")) std::snprintf(out, sizeof out, f, 'a', "dos");
        if (SameConversions(f, "%s%d%s%d%s")) std::snprintf(out, sizeof out, f, "uno", 2, "tres", 4, "cinco");
        if (SameConversions(f, "%f")) std::snprintf(out, sizeof out, f, 1.5);
        if (SameConversions(f, "%d%d%s")) std::snprintf(out, sizeof out, f, 1, 2, "tres");
        GetFormat(1, f);
    }
    return 0;
}
