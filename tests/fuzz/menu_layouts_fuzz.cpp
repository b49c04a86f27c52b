// Menu2.INI and the credits file on arbitrary bytes: every section a screen
// reads, taken as layouts and as credit lines, with the buffers the screens
// use (a section cut to its buffer included).

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Orvane/Login.h"
#include "client/frontend/Menu.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LogSwitches.enabled = 0;
    EnterFuzzFolder("menu-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (FILE* f = std::fopen("DATA/CONFIG/Menu2.INI", "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const struct {
        const char* name;
        DWORD size;
    } sections[] = {{"MAINMENU", 1024}, {"CONEX_OK", 1024}, {"CREDITS", kCreditsSectionMax}, {"X", 16}};
    for (const auto& s : sections) {
        const MenuSection section = ReadMenuSection(s.name, s.size);
        DWORD offset = 0;
        int x, y, align;
        for (int i = 0; i < 8; ++i) {
            const char* name = ReadButtonLayout(section, offset, x, y, align);
            if (offset > section.bytes.size() || std::strlen(name) > s.size) __builtin_trap();
        }
        for (const char* line = GetSectionString(section, offset); *line; line = GetSectionString(section, offset))
            if (offset > section.bytes.size()) __builtin_trap();
    }
    return 0;
}
